/* VideoFileTheora: Ogg Theora video through libogg and the classic theora_*
 * decoding interface.
 *
 * A coded frame is at most 4096 x 4096 pixels, and the frames the decoder
 * allocates for it are paid from the load's budget (LoadBudget), which grows
 * with the file's bytes on disk: a header of a few kilobytes that declares a
 * picture no such file could fill is refused before anything is allocated.
 */

#ifndef __VELMORA_VIDEO_FILE_THEORA_H__
#define __VELMORA_VIDEO_FILE_THEORA_H__

#include <ogg/ogg.h>
#include <theora/theora.h>

#include "sound/video/VideoFile.h"

class File;

class VideoFileTheora : public VideoFile {
	public:
		VideoFileTheora();
		~VideoFileTheora() override;
		
		// 1 on success; 0 with the file released
		int load(const char *name);
		
		int getWidth() const override;
		int getHeight() const override;
		
		float getFps() const override;
		float getIFps() const override;
		
		int setTime(float time) override;
		float getTime() const override;
		
		int readYUV(unsigned char *data) override;
		int readRGB(unsigned char *data) override;
		int drop() override;
		
	private:
		
		int read_data();
		int init_theora();
		void read_headers();
		void shutdown_theora();
		int next_packet();
		int read_frame(unsigned char *data,int rgb);
		
		File *file;
		ogg_sync_state sync;
		ogg_page page;
		ogg_packet packet;
		ogg_stream_state stream;
		theora_info info;
		theora_comment comment;
		theora_state decoder;
		float fps;
		float ifps;
		
		// which of the Ogg and Theora states are live
		int sync_inited;
		int stream_inited;
		int info_inited;
		int decoder_inited;
};

#endif /* __VELMORA_VIDEO_FILE_THEORA_H__ */
