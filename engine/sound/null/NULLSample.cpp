/* NULLSampleStatic, NULLSampleStream.
 */

#include "base/Log.h"
#include "sound/SoundFile.h"
#include "sound/null/NULLSample.h"

/* Seconds of the file's PCM, or -1 when it can't be opened.
 */
static float get_file_length(const char *name) {
	SoundFile *file = SoundFile::load(name);
	if(file == nullptr) return -1.0f;
	// PCM is counted as 16-bit, two bytes a sample: 2 channels at 44100 Hz make 176400 bytes a
	// second, so 352800 bytes last 2 seconds. The product is taken in double, so a large rate
	// can't overflow an int.
	double bytes_per_second = (double)file->getNumChannels() * 2.0 * (double)file->getFrequency();
	// A zero rate or channel count gives length 0 instead of a division by zero.
	float length = (bytes_per_second > 0.0) ? (float)((double)file->getSize() / bytes_per_second) : 0.0f;
	delete file;
	return length;
}

/*
 */
NULLSampleStatic::NULLSampleStatic(const char *name) : length(0.0f) {
	if(name == nullptr) name = "";
	float l = get_file_length(name);
	// A failed load is only logged: length keeps its initial 0 and the object stays usable.
	if(l < 0.0f) Log::error("NULLSampleStatic::NULLSampleStatic(): can't load \"%s\" file\n",name);
	else length = l;
}

NULLSampleStatic::~NULLSampleStatic() {
	
}

float NULLSampleStatic::getLength() const {
	return length;
}

int NULLSampleStatic::getMemoryUsage() const {
	return 0;
}

/*
 */
NULLSampleStream::NULLSampleStream(const char *name) : length(0.0f) {
	if(name == nullptr) name = "";
	float l = get_file_length(name);
	if(l < 0.0f) Log::error("NULLSampleStream::NULLSampleStream(): can't load \"%s\" file\n",name);
	else length = l;
}

NULLSampleStream::~NULLSampleStream() {
	
}

void NULLSampleStream::update() {
	
}

float NULLSampleStream::getLength() const {
	return length;
}

int NULLSampleStream::getMemoryUsage() const {
	return 0;
}
