/* VideoFile: the decoder chosen by the file's name.
 */

#include <string.h>

#include "base/Log.h"
#include "sound/video/VideoFileTheora.h"
#include "sound/video/VideoFile.h"

/*
 */
VideoFile::~VideoFile() {
	
}

/*
 */
VideoFile *VideoFile::load(const char *name) {
	// strstr() and the %s below need a real string, so null is replaced first.
	if(name == nullptr) name = "";
	// The match is case-exact and anywhere in the name: "a.ogv.bak" passes, "a.Ogv" does not.
	if(strstr(name,".ogg") || strstr(name,".OGG") || strstr(name,".ogv") || strstr(name,".OGV")) {
		VideoFileTheora *file = new VideoFileTheora();
		if(file->load(name) == 0) {
			delete file;
			return nullptr;
		}
		return file;
	}
	Log::error("VideoFile::load(): unknown type of \"%s\" file\n",name);
	return nullptr;
}
