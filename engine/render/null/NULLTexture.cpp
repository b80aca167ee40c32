/* NULLTexture: description-only creation and loading.
 */

#include "base/Log.h"
#include "image/Image.h"
#include "render/null/NULLTexture.h"

/*
 */
NULLTexture::NULLTexture() {
	
}

NULLTexture::NULLTexture(int width,int height,int format,int flags) {
	create2D(width,height,format,flags);
}

NULLTexture::NULLTexture(const char *name,int flags) {
	load(name,flags);
}

NULLTexture::NULLTexture(Image &image,int flags) {
	create(image,flags);
}

NULLTexture::~NULLTexture() {
	clear();
}

/******************************************************************************\
*
* Creation
*
\******************************************************************************/

/* The sizes are taken before the type and format are checked, so a refused
 * image still leaves them in the record.
 */
int NULLTexture::create(Image &image,int flags) {
	clear();
	width = image.getWidth();
	height = image.getHeight();
	depth = image.getDepth();
	num_mipmaps = image.getNumMipmaps();
	num_layers = image.getNumLayers();
	int texture_type = getImageType(image.getType());
	if(texture_type == -1) {
		Log::error("NULLTexture::create(): unknown image type %s\n",image.getTypeName());
		return 0;
	}
	type = texture_type;
	int texture_format = getImageFormat(image.getFormat());
	if(texture_format == -1) {
		Log::error("NULLTexture::create(): unknown image format %s\n",image.getFormatName());
		return 0;
	}
	format = texture_format;
	setFlags(flags);
	get_memory_usage();
	return 1;
}

/* A size below 1 or a format outside the table is refused: a real device
 * refuses them too, and the record would otherwise describe impossible storage.
 */
int NULLTexture::create_storage(const char *func,int type,int width,int height,int depth,int layers,int format,int flags) {
	clear();
	if((unsigned int)format >= (unsigned int)TEXTURE_NUM_FORMATS) {
		Log::error("NULLTexture::%s(): unknown format %d\n",func,format);
		return 0;
	}
	if(width < 1 || height < 1 || depth < 1 || layers < 1) {
		Log::error("NULLTexture::%s(): bad size %dx%dx%d with %d layers\n",func,width,height,depth,layers);
		return 0;
	}
	this->type = type;
	this->format = format;
	this->width = width;
	this->height = height;
	this->depth = depth;
	this->num_layers = layers;
	setFlags(flags);
	get_memory_usage();
	return 1;
}

int NULLTexture::create2D(int width,int height,int format,int flags) {
	return create_storage("create2D",TEXTURE_2D,width,height,1,1,format,flags);
}

int NULLTexture::create3D(int width,int height,int depth,int format,int flags) {
	return create_storage("create3D",TEXTURE_3D,width,height,depth,1,format,flags);
}

int NULLTexture::createCube(int width,int height,int format,int flags) {
	return create_storage("createCube",TEXTURE_CUBE,width,height,1,6,format,flags);
}

int NULLTexture::create2DArray(int width,int height,int layers,int format,int flags) {
	return create_storage("create2DArray",TEXTURE_2D_ARRAY,width,height,1,layers,format,flags);
}

/* A missing or broken file becomes a small transparent black texture; the
 * image loader has already reported why.
 */
int NULLTexture::load(const char *name,int flags) {
	Image image;
	if(name == nullptr || image.load(name) == 0) {
		if(image.create2D(2,2,IMAGE_FORMAT_RGBA8,1,1) == 0) return 0;
	}
	return create(image,flags);
}

/******************************************************************************\
*
* Contents and state
*
\******************************************************************************/

/*
 */
int NULLTexture::setImage(Image &image) {
	(void)image;
	return 1;
}

int NULLTexture::getImage(Image &image) {
	(void)image;
	return 0;
}

void NULLTexture::clear() {
	clear_description();
}

void NULLTexture::destroy() {
	
}

void NULLTexture::setFlags(int flags) {
	this->flags = flags;
}

void NULLTexture::setMipOffset(int offset) {
	mip_offset = offset;
}

/*
 */
int NULLTexture::copy2D(int x_offset,int y_offset,int x,int y,int width,int height) {
	(void)x_offset;
	(void)y_offset;
	(void)x;
	(void)y;
	(void)width;
	(void)height;
	return 1;
}

int NULLTexture::copyCube(int face,int x_offset,int y_offset,int x,int y,int width,int height) {
	(void)face;
	(void)x_offset;
	(void)y_offset;
	(void)x;
	(void)y;
	(void)width;
	(void)height;
	return 1;
}

int NULLTexture::isRenderFlipped() const {
	return 0;
}
