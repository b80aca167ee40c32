/* VideoFile: a frame-by-frame decoder of one video file.
 *
 * Frames come out as height rows of width pixels of 3 bytes, Y, U, V or
 * R, G, B, with no padding between rows. The file is read through the
 * engine's File, so videos may lie in packages.
 */

#ifndef __VELMORA_VIDEO_FILE_H__
#define __VELMORA_VIDEO_FILE_H__

class VideoFile {
	public:
		virtual ~VideoFile();
		
		virtual int getWidth() const = 0;
		virtual int getHeight() const = 0;
		
		// frames per second and seconds per frame
		virtual float getFps() const = 0;
		virtual float getIFps() const = 0;
		
		// decodes from the start up to time; nonzero on success
		virtual int setTime(float time) = 0;
		// time of the frame decoded last
		virtual float getTime() const = 0;
		
		// the next frame; 0 at the end of the stream
		virtual int readYUV(unsigned char *data) = 0;
		virtual int readRGB(unsigned char *data) = 0;
		virtual int drop() = 0;
		
		// a new decoder owned by the caller, or null
		static VideoFile *load(const char *name);
};

#endif /* __VELMORA_VIDEO_FILE_H__ */
