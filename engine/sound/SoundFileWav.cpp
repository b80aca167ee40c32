/* SoundFileWav: RIFF WAVE files holding 16-bit PCM.
 *
 * The chunk walk only moves forward and ends at the end of the file, so a
 * damaged size can neither loop the walk nor send it past the data.
 */

#include <limits.h>
#include <math.h>

#include "base/Log.h"
#include "filesystem/File.h"
#include "sound/SoundFileWav.h"

// chunk identifiers as little-endian uint32 values
#define WAV_ID(A,B,C,D) ((unsigned int)(A) | ((unsigned int)(B) << 8) | ((unsigned int)(C) << 16) | ((unsigned int)(D) << 24))

enum {
	WAV_RIFF = WAV_ID('R','I','F','F'),
	WAV_WAVE = WAV_ID('W','A','V','E'),
	WAV_FMT = WAV_ID('f','m','t',' '),
	WAV_DATA = WAV_ID('d','a','t','a'),
	WAV_FORMAT_PCM = 1,
};

static unsigned short wav_ushort(const unsigned char *p) {
	return (unsigned short)(p[0] | (p[1] << 8));
}

static unsigned int wav_uint(const unsigned char *p) {
	return (unsigned int)p[0] | ((unsigned int)p[1] << 8) | ((unsigned int)p[2] << 16) | ((unsigned int)p[3] << 24);
}

/*
 */
SoundFileWav::SoundFileWav() : file(nullptr), format(0), channels(0), frequency(0), byte_rate(0),
	block_align(0), bits(0), data_size(0), data_offset(0) {
	
}

SoundFileWav::~SoundFileWav() {
	if(file) {
		file->close();
		delete file;
	}
}

/*
 */
int SoundFileWav::load(const char *name) {
	if(file) {
		file->close();
		delete file;
	}
	file = new File();
	if(file->open(name,"rb") == 0) {
		Log::error("SoundFileWav::load(): can't open \"%s\" file\n",name);
		delete file;
		file = nullptr;
		return 0;
	}
	try {
		read_header();
	} catch(const char *message) {
		Log::error("SoundFileWav::load(): %s in \"%s\" file\n",message,name);
		file->close();
		delete file;
		file = nullptr;
		return 0;
	}
	return 1;
}

/*
 */
void SoundFileWav::read_header() {
	format = channels = block_align = bits = 0;
	frequency = byte_rate = 0;
	data_size = data_offset = 0;
	
	unsigned int header[3] = { 0, 0, 0 };
	if(file->read(header,sizeof(unsigned int),3) != 3 || header[0] != WAV_RIFF) throw "wrong main chunk";
	if(header[2] != WAV_WAVE) throw "unknown file format";
	
	long long file_size = file->getSize();
	unsigned int data_chunk = 0;
	int found = 0;
	for(;;) {
		unsigned int chunk[2];
		if(file->read(chunk,sizeof(unsigned int),2) != 2) break;
		long long position = file->tell();
		if(chunk[0] == WAV_DATA) {
			data_chunk = chunk[1];
			found = 1;
			break;
		}
		if(chunk[0] == WAV_FMT) {
			// a chunk cut short by the end of the file reads as zeros
			unsigned char fields[16] = { 0 };
			file->read(fields,1,sizeof(fields));
			format = wav_ushort(fields + 0);
			channels = wav_ushort(fields + 2);
			frequency = wav_uint(fields + 4);
			byte_rate = wav_uint(fields + 8);
			block_align = wav_ushort(fields + 12);
			bits = wav_ushort(fields + 14);
		}
		// a chunk that runs past the end of the file ends the walk
		long long next = position + chunk[1];
		if(next > file_size || file->seekSet((int)next) == 0) break;
	}
	
	if(found) {
		// the bytes that are there: a writer to a pipe claims 0xFFFFFFFF,
		// a cut file claims what it lost; data_offset + data_size stays
		// within int
		long long offset = file->tell();
		if(offset < 0) offset = 0;
		long long size = data_chunk;
		if(size > file_size - offset) size = file_size - offset;
		if(size > INT_MAX - offset) size = INT_MAX - offset;
		if(size < 0) size = 0;
		data_offset = (int)offset;
		data_size = (int)size;
	}
	
	if(channels == 0) throw "can't find format chunk";
	if(format != WAV_FORMAT_PCM) throw "can`t open compressed waveform data";
	if(bits != 16) throw "can't open not 16 bits per sample format";
	if(frequency == 0) throw "can't open zero frequency format";
	if(frequency > INT_MAX) throw "can't open too high frequency format";
	// whole frames only: the sound library refuses a buffer that ends
	// inside one
	data_size -= data_size % (channels * 2);
	if(data_size == 0 || data_offset == 0) throw "can't find data chunk";
}

/*
 */
int SoundFileWav::getSize() const {
	return data_size;
}

int SoundFileWav::getNumChannels() const {
	return channels;
}

int SoundFileWav::getFrequency() const {
	return (int)frequency;
}

int SoundFileWav::getDataOffset() const {
	return data_offset;
}

long long SoundFileWav::get_bytes_per_second() const {
	return (long long)channels * 2 * frequency;
}

/*
 */
int SoundFileWav::setTime(float time) {
	if(file == nullptr) return 0;
	// the start of the sample frame at time, kept inside the data chunk
	double frames = floor((double)frequency * time);
	if(frames != frames || frames < 0.0) frames = 0.0;
	long long frame_size = (long long)channels * 2;
	double offset = frames * (double)frame_size;
	if(offset > (double)data_size) offset = (double)(data_size - data_size % frame_size);
	return file->seekSet(data_offset + (int)offset);
}

float SoundFileWav::getTime() const {
	if(file == nullptr) return 0.0f;
	return (float)((double)(file->tell() - data_offset) / (double)get_bytes_per_second());
}

/*
 */
int SoundFileWav::read(unsigned char *data,unsigned int size) {
	if(file == nullptr || size == 0) return 0;
	long long left = (long long)data_offset + data_size - file->tell();
	if(left <= 0) return 0;
	unsigned int count = size;
	if((unsigned long long)left < count) count = (unsigned int)left;
	int ret = file->read(data,1,count);
	if(ret < 0) ret = 0;
	if((unsigned int)ret < count) Log::error("SoundFileWav::read(): can't read %d bytes from \"%s\" file\n",(int)count,file->getName());
	return ret;
}
