/* SoundFileVorbis: Ogg Vorbis files, decoded by vorbisfile over the engine's
 * File.
 */

#ifndef __VELMORA_SOUND_FILE_VORBIS_H__
#define __VELMORA_SOUND_FILE_VORBIS_H__

#include <vorbis/vorbisfile.h>

#include "sound/SoundFile.h"

class File;

class SoundFileVorbis : public SoundFile {
	public:
		SoundFileVorbis();
		~SoundFileVorbis() override;
		
		// 1 on success; 0 with the file released
		int load(const char *name);
		
		int getSize() const override;
		int getNumChannels() const override;
		int getFrequency() const override;
		
		int setTime(float time) override;
		float getTime() const override;
		
		int read(unsigned char *data,unsigned int size) override;
		
	private:
		
		void release();
		
		File *file;
		OggVorbis_File vorbis;			// valid while file is set
		vorbis_info *info;				// of the current logical stream
		int size;
};

#endif /* __VELMORA_SOUND_FILE_VORBIS_H__ */
