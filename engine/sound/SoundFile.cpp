/* SoundFile: the decoder chosen by the file's name.
 */

#include <string.h>

#include "base/Log.h"
#include "sound/SoundFileVorbis.h"
#include "sound/SoundFileWav.h"
#include "sound/SoundFile.h"

/*
 */
SoundFile::~SoundFile() {
	
}

/*
 */
template <class Type> static SoundFile *sound_file_load(const char *name) {
	Type *file = new Type();
	if(file->load(name) == 0) {
		delete file;
		return nullptr;
	}
	return file;
}

// the name is searched for substrings, so "music.ogg.bak" is still Vorbis
SoundFile *SoundFile::load(const char *name) {
	if(name == nullptr) name = "";
	if(strstr(name,".ogg") || strstr(name,".OGG") || strstr(name,".oga") || strstr(name,".OGA")) {
		return sound_file_load<SoundFileVorbis>(name);
	}
	if(strstr(name,".wav") || strstr(name,".WAV")) {
		return sound_file_load<SoundFileWav>(name);
	}
	Log::error("SoundFile::load(): unknown type of \"%s\" file\n",name);
	return nullptr;
}
