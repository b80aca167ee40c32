/* SoundFile: a decoder of one sound file into interleaved signed 16-bit
 * little-endian PCM.
 *
 * The sample classes of the sound back ends open every sound through
 * SoundFile::load, which picks the reader by the file's name; files are read
 * through the engine's File, so sounds may lie in packages.
 */

#ifndef __VELMORA_SOUND_FILE_H__
#define __VELMORA_SOUND_FILE_H__

class SoundFile {
	public:
		virtual ~SoundFile();
		
		// bytes of decoded PCM in the whole file
		virtual int getSize() const = 0;
		virtual int getNumChannels() const = 0;
		virtual int getFrequency() const = 0;
		
		// read position in seconds; setTime returns nonzero on success
		virtual int setTime(float time) = 0;
		virtual float getTime() const = 0;
		
		// decodes up to size bytes; returns the bytes produced, 0 at the end
		virtual int read(unsigned char *data,unsigned int size) = 0;
		
		// a new decoder owned by the caller, or null
		static SoundFile *load(const char *name);
};

#endif /* __VELMORA_SOUND_FILE_H__ */
