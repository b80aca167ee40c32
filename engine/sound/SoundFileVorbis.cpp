/* SoundFileVorbis: Ogg Vorbis files, decoded by vorbisfile over the engine's
 * File.
 */

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "base/Log.h"
#include "filesystem/File.h"
#include "sound/SoundFileVorbis.h"

/* vorbisfile reads through these; the decoder object closes the file itself.
 */
static size_t vorbis_read(void *ptr,size_t size,size_t nmemb,void *datasource) {
	const File *file = (const File*)datasource;
	if(size == 0 || nmemb == 0) return 0;
	if(size > UINT_MAX || nmemb > UINT_MAX) return 0;
	int ret = file->read(ptr,(unsigned int)size,(unsigned int)nmemb);
	return (ret > 0) ? (size_t)ret : 0;
}

static int vorbis_seek(void *datasource,ogg_int64_t offset,int whence) {
	const File *file = (const File*)datasource;
	// the engine's files are int sized
	if(offset > INT_MAX || offset < INT_MIN) return -1;
	int ret = 0;
	switch(whence) {
		case SEEK_SET: ret = file->seekSet((int)offset); break;
		case SEEK_CUR: ret = file->seekCur((int)offset); break;
		case SEEK_END: ret = file->seekEnd((int)offset); break;
		default: return 0;
	}
	return ret ? 0 : -1;
}

static long vorbis_tell(void *datasource) {
	const File *file = (const File*)datasource;
	return file->tell();
}

/*
 */
SoundFileVorbis::SoundFileVorbis() : file(nullptr), info(nullptr), size(0) {
	memset(&vorbis,0,sizeof(vorbis));
}

SoundFileVorbis::~SoundFileVorbis() {
	release();
}

void SoundFileVorbis::release() {
	if(file == nullptr) return;
	file->close();
	delete file;
	file = nullptr;
	ov_clear(&vorbis);
	memset(&vorbis,0,sizeof(vorbis));
	info = nullptr;
	size = 0;
}

/*
 */
int SoundFileVorbis::load(const char *name) {
	release();
	file = new File();
	if(file->open(name,"rb") == 0) {
		Log::error("SoundFileVorbis::load(): can't open \"%s\" file\n",name);
		delete file;
		file = nullptr;
		return 0;
	}
	ov_callbacks callbacks;
	callbacks.read_func = vorbis_read;
	callbacks.seek_func = vorbis_seek;
	callbacks.close_func = nullptr;
	callbacks.tell_func = vorbis_tell;
	if(ov_open_callbacks(file,&vorbis,nullptr,0,callbacks) < 0) {
		// vorbisfile has released its own state on failure
		Log::error("SoundFileVorbis::load(): \"%s\" is not ogg bitstream\n",name);
		file->close();
		delete file;
		file = nullptr;
		memset(&vorbis,0,sizeof(vorbis));
		return 0;
	}
	info = ov_info(&vorbis,-1);
	// the header's rate is 32 bits unsigned; the engine's rates are ints
	if(info == nullptr || info->rate > INT_MAX) {
		Log::error("SoundFileVorbis::load(): can't open too high frequency in \"%s\" file\n",name);
		release();
		return 0;
	}
	// the length comes from the file: formed in 64 bits and capped at the
	// largest whole number of frames an int holds
	long long frame_size = (info && info->channels > 0) ? (long long)info->channels * 2 : 0;
	long long samples = ov_pcm_total(&vorbis,-1);
	long long bytes = (samples > 0 && frame_size > 0) ? samples : 0;
	if(frame_size > 0) {
		long long frames = INT_MAX / frame_size;
		if(bytes > frames) bytes = frames;
		bytes *= frame_size;
	}
	size = (int)bytes;
	return 1;
}

/*
 */
int SoundFileVorbis::getSize() const {
	return size;
}

int SoundFileVorbis::getNumChannels() const {
	return info ? info->channels : 0;
}

int SoundFileVorbis::getFrequency() const {
	return info ? (int)info->rate : 0;
}

/*
 */
int SoundFileVorbis::setTime(float time) {
	if(file == nullptr) return 0;
	return (ov_time_seek(&vorbis,time) == 0);
}

float SoundFileVorbis::getTime() const {
	if(file == nullptr) return 0.0f;
	return (float)ov_time_tell(const_cast<OggVorbis_File*>(&vorbis));
}

/* Vorbis orders the channels of 3 to 8 channel streams its own way (centre
 * second, LFE last); the multichannel upload formats take the wave order.
 * Output channel i comes from Vorbis channel order[i].
 */
static const unsigned char vorbis_wave_order[9][8] = {
	{ 0 },
	{ 0 },
	{ 0, 1 },
	{ 0, 2, 1 },
	{ 0, 1, 2, 3 },
	{ 0, 2, 1, 3, 4 },
	{ 0, 2, 1, 5, 3, 4 },
	{ 0, 2, 1, 6, 5, 3, 4 },
	{ 0, 2, 1, 7, 5, 6, 3, 4 },
};

static void vorbis_reorder(unsigned char *data,long bytes,int channels) {
	if(channels < 3 || channels > 8) return;
	const unsigned char *order = vorbis_wave_order[channels];
	int frame_size = channels * 2;
	unsigned char frame[16];
	for(long i = 0; i + frame_size <= bytes; i += frame_size) {
		memcpy(frame,data + i,(size_t)frame_size);
		for(int c = 0; c < channels; c++) {
			data[i + c * 2 + 0] = frame[order[c] * 2 + 0];
			data[i + c * 2 + 1] = frame[order[c] * 2 + 1];
		}
	}
}

/* ov_read gives whole frames of the logical stream it read from, whose
 * channel count a chained file may change.
 */
int SoundFileVorbis::read(unsigned char *data,unsigned int size) {
	if(file == nullptr) return 0;
	unsigned int done = 0;
	while(done < size) {
		unsigned int left = size - done;
		if(left > INT_MAX) left = INT_MAX;
		int stream = 0;
		long ret = ov_read(&vorbis,(char*)data + done,(int)left,0,2,1,&stream);
		if(ret <= 0) break;
		const vorbis_info *current = ov_info(&vorbis,stream);
		if(current) vorbis_reorder(data + done,ret,current->channels);
		done += (unsigned int)ret;
	}
	return (int)done;
}
