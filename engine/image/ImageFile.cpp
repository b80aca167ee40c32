/* Image: image files.
 *
 * The file codecs are not part of this build yet: every entry point clears
 * the image (as a load does), logs that image files are not available and
 * fails, so callers take their ordinary failure path.
 */

#include "base/Log.h"
#include "image/Image.h"

/*
 */
Image::Image(const char *name) : data(0) {
	clear();
	load(name);
}

Image::Image(const unsigned char *data,int size) : data(0) {
	clear();
	load(data,size);
}

/*
 */
int Image::info(const char *name) {
	clear();
	Log::error("Image::info(): image files are not available yet, can't read \"%s\" file\n",name ? name : "");
	return 0;
}

int Image::load(const char *name) {
	clear();
	Log::error("Image::load(): image files are not available yet, can't load \"%s\" file\n",name ? name : "");
	return 0;
}

int Image::load(const char *name,int offset) {
	clear();
	Log::error("Image::load(): image files are not available yet, can't load \"%s\" file\n",name ? name : "");
	return 0;
}

int Image::load(const unsigned char *data,int size) {
	clear();
	Log::error("Image::load(): image files are not available yet, can't decode %d bytes\n",size);
	return 0;
}

int Image::save(const char *name) const {
	if(isLoaded() == 0) {
		Log::error("Image::save(): image is not loaded\n");
		return 0;
	}
	Log::error("Image::save(): image files are not available yet, can't save \"%s\" file\n",name ? name : "");
	return 0;
}
