/* ALSampleStatic, ALSampleStream: samples of the OpenAL back end.
 *
 * A static sample decodes its file whole into one AL buffer. A stream keeps
 * its decoder open and feeds one AL source through two queued buffers of half
 * a second each, refilled on the sound thread; it loops by rewinding the
 * decoder, and at the end of a file that does not loop it lets the source
 * play out what it has queued.
 */

#ifndef __VELMORA_AL_SAMPLE_H__
#define __VELMORA_AL_SAMPLE_H__

#include "sound/Sample.h"

class SoundFile;

/*
 */
class ALSampleStatic : public SampleStatic {
	public:
		explicit ALSampleStatic(const char *name);
		~ALSampleStatic() override;
		
		float getLength() const override { return length; }
		int getMemoryUsage() const override { return memory; }
		unsigned int getBufferID() const { return buffer; }
		
	private:
		float length;
		int memory;
		unsigned int buffer;
};

/*
 */
class ALSampleStream : public SampleStream {
	public:
		explicit ALSampleStream(const char *name);
		~ALSampleStream() override;
		
		// sound thread, under the sound lock
		void update() override;
		float getLength() const override { return length; }
		int getMemoryUsage() const override { return memory; }
		
		// main thread
		void setTime(float time);
		float getTime() const;
		void setLoop(int loop) { this->loop = loop; }
		int getLoop() const { return loop; }
		void setSourceID(unsigned int id) { source = id; }
		unsigned int getSourceID() const { return source; }
		int getChunkSize() const { return chunk_size; }
		
		// 1 when both buffers went onto the source
		int queueBuffers();
		void unqueueBuffers();
		// fills the next buffer: its name, or 0 without data
		unsigned int getBufferID();
		
	private:
		SoundFile *file;
		float length;
		int memory;
		int chunk_size;
		unsigned char *chunk;
		int loop;
		int ended;
		int format;
		unsigned int buffers[2];
		unsigned int source;
};

// the AL format of 16-bit samples with that many channels, 0 when refused
int al_sample_format(int channels);

#endif /* __VELMORA_AL_SAMPLE_H__ */
