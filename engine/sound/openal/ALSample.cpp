/* ALSampleStatic, ALSampleStream: decoding, upload and the refill.
 */

#include <limits.h>
#include <stdlib.h>

#include "base/Log.h"
#include "sound/SoundFile.h"
#include "sound/openal/ALExt.h"
#include "sound/openal/ALSample.h"
#include "sound/openal/ALWrapper.h"

namespace {

// a static sample reads its decoder in portions of this many bytes
const int READ_PORTION = 1 << 16;

float get_length(const SoundFile *file) {
	double bytes_per_second = (double)file->getNumChannels() * 2.0 * (double)file->getFrequency();
	return (bytes_per_second > 0.0) ? (float)((double)file->getSize() / bytes_per_second) : 0.0f;
}

} // namespace

int al_sample_format(int channels) {
	switch(channels) {
		case 1: return AL_FORMAT_MONO16;
		case 2: return AL_FORMAT_STEREO16;
		case 4: return AL_FORMAT_QUAD16;
		case 6: return AL_FORMAT_51CHN16;
		case 7: return AL_FORMAT_61CHN16;
		case 8: return AL_FORMAT_71CHN16;
	}
	return 0;
}

/******************************************************************************\
*
* ALSampleStatic
*
\******************************************************************************/

/* The decoder is read in portions until it ends: a header may claim more
 * (or much more) than the file holds.
 */
ALSampleStatic::ALSampleStatic(const char *name) : length(0.0f), memory(0), buffer(0) {
	if(name == nullptr) name = "";
	SoundFile *file = SoundFile::load(name);
	if(file == nullptr) {
		Log::error("ALSampleStatic::ALSampleStatic(): can't load \"%s\" file\n",name);
		return;
	}
	int format = al_sample_format(file->getNumChannels());
	if(format == 0) {
		Log::error("ALSampleStatic::ALSampleStatic(): bad number of channels %d in \"%s\" file\n",file->getNumChannels(),name);
		delete file;
		return;
	}
	dlalGetError();
	dlalGenBuffers(1,&buffer);
	if(ALExt::error()) {
		buffer = 0;
		delete file;
		return;
	}
	length = get_length(file);
	
	unsigned char *data = nullptr;
	int size = 0;
	int capacity = 0;
	for(;;) {
		if(capacity - size < READ_PORTION) {
			if(capacity > INT_MAX / 2 - READ_PORTION) break;
			int c = capacity * 2 + READ_PORTION;
			unsigned char *d = (unsigned char*)realloc(data,(size_t)c);
			if(d == nullptr) break;
			data = d;
			capacity = c;
		}
		int n = file->read(data + size,READ_PORTION);
		if(n <= 0) break;
		size += n;
	}
	memory = size;
	dlalGetError();
	dlalBufferData(buffer,format,data,size,file->getFrequency());
	ALExt::error();
	free(data);
	delete file;
}

ALSampleStatic::~ALSampleStatic() {
	if(buffer && dlalIsBuffer(buffer)) {
		dlalGetError();
		dlalDeleteBuffers(1,&buffer);
		ALExt::error();
	}
}

/******************************************************************************\
*
* ALSampleStream
*
\******************************************************************************/

/* Half a second of 16-bit samples a chunk, in whole frames (the library
 * refuses a buffer that ends inside one), and never more than the file's
 * whole PCM, so an absurd rate in a small file takes no more memory than the
 * file. Sized in 64 bits: a chunk too large for an int fails the load.
 */
ALSampleStream::ALSampleStream(const char *name) : file(nullptr), length(0.0f), memory(0), chunk_size(0), chunk(nullptr), loop(0), ended(0), format(0), source(0) {
	buffers[0] = 0;
	buffers[1] = 0;
	if(name == nullptr) name = "";
	file = SoundFile::load(name);
	if(file == nullptr) {
		Log::error("ALSampleStream::ALSampleStream(): can't load \"%s\" file\n",name);
		return;
	}
	format = al_sample_format(file->getNumChannels());
	if(format == 0) {
		Log::error("ALSampleStream::ALSampleStream(): bad number of channels %d in \"%s\" file\n",file->getNumChannels(),name);
		delete file;
		file = nullptr;
		return;
	}
	long long frame_size = (long long)file->getNumChannels() * 2;
	long long size = ((long long)file->getFrequency() + 1) / 2 * frame_size;
	long long whole = ((long long)file->getSize() + frame_size - 1) / frame_size * frame_size;
	if(whole > 0 && size > whole) size = whole;
	if(size <= 0 || size > INT_MAX / 2) {
		Log::error("ALSampleStream::ALSampleStream(): bad chunk size in \"%s\" file\n",name);
		delete file;
		file = nullptr;
		return;
	}
	dlalGetError();
	dlalGenBuffers(2,buffers);
	if(ALExt::error()) {
		buffers[0] = buffers[1] = 0;
		delete file;
		file = nullptr;
		return;
	}
	length = get_length(file);
	chunk_size = (int)size;
	chunk = (unsigned char*)malloc((size_t)chunk_size);
	memory = chunk_size * 2;
}

ALSampleStream::~ALSampleStream() {
	delete file;
	free(chunk);
	if(buffers[0] && dlalIsBuffer(buffers[0])) {
		dlalGetError();
		dlalDeleteBuffers(2,buffers);
		ALExt::error();
	}
}

/*
 */
void ALSampleStream::setTime(float time) {
	ended = 0;
	if(file) file->setTime(time);
}

float ALSampleStream::getTime() const {
	return (file) ? file->getTime() : 0.0f;
}

/*
 */
unsigned int ALSampleStream::getBufferID() {
	if(file == nullptr || chunk == nullptr) return 0;
	int size = file->read(chunk,(unsigned int)chunk_size);
	if(size <= 0) return 0;
	dlalGetError();
	dlalBufferData(buffers[0],format,chunk,size,file->getFrequency());
	if(ALExt::error()) return 0;
	unsigned int id = buffers[0];
	buffers[0] = buffers[1];
	buffers[1] = id;
	return id;
}

/* A looping file shorter than one chunk rewinds for the second buffer as a
 * refill does, so the source never runs dry at the first wrap.
 */
int ALSampleStream::queueBuffers() {
	int ret = 0;
	for(int i = 0; i < 2; i++) {
		unsigned int id = getBufferID();
		if(id == 0 && loop && file) {
			file->setTime(0.0f);
			id = getBufferID();
		}
		if(id == 0) return ret;
		dlalGetError();
		dlalSourceQueueBuffers(source,1,&id);
		ret = (ALExt::error() == 0);
	}
	return ret;
}

void ALSampleStream::unqueueBuffers() {
	ALint queued = 0;
	dlalGetSourcei(source,AL_BUFFERS_QUEUED,&queued);
	if(queued == 1) {
		dlalSourceUnqueueBuffers(source,1,&buffers[1]);
	} else if(queued == 2) {
		dlalSourceUnqueueBuffers(source,1,&buffers[0]);
		dlalSourceUnqueueBuffers(source,1,&buffers[1]);
	}
	ALExt::error();
}

/* One processed buffer is refilled and queued again. Without more data a
 * looping stream rewinds; another one lets its source play out the buffer
 * still queued, and the source stops by itself. The ended stream unqueues
 * nothing more, so the buffer still queued keeps its name field.
 */
void ALSampleStream::update() {
	if(source == 0 || ended) return;
	ALint processed = 0;
	dlalGetSourcei(source,AL_BUFFERS_PROCESSED,&processed);
	if(processed != 1) return;
	dlalGetError();
	dlalSourceUnqueueBuffers(source,1,&buffers[0]);
	ALExt::error();
	unsigned int id = getBufferID();
	if(id == 0 && loop && file) {
		file->setTime(0.0f);
		id = getBufferID();
	}
	if(id == 0) {
		ended = 1;
		return;
	}
	dlalGetError();
	dlalSourceQueueBuffers(source,1,&id);
	ALExt::error();
}
