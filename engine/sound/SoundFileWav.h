/* SoundFileWav: RIFF WAVE files holding 16-bit PCM.
 */

#ifndef __VELMORA_SOUND_FILE_WAV_H__
#define __VELMORA_SOUND_FILE_WAV_H__

#include "sound/SoundFile.h"

class File;

class SoundFileWav : public SoundFile {
	public:
		SoundFileWav();
		~SoundFileWav() override;
		
		// 1 on success; 0 with the file released
		int load(const char *name);
		
		int getSize() const override;
		int getNumChannels() const override;
		int getFrequency() const override;
		
		int setTime(float time) override;
		float getTime() const override;
		
		int read(unsigned char *data,unsigned int size) override;
		
		int getDataOffset() const;
		
	private:
		
		void read_header();
		
		// bytes of one second of PCM
		long long get_bytes_per_second() const;
		
		File *file;						// positioned inside the data chunk
		unsigned short format;
		unsigned short channels;
		unsigned int frequency;
		unsigned int byte_rate;
		unsigned short block_align;
		unsigned short bits;
		int data_size;					// whole frames the file holds, at most the chunk's claim
		int data_offset;
};

#endif /* __VELMORA_SOUND_FILE_WAV_H__ */
