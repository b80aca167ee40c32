/* Image: PNG files through libpng.
 *
 * Reads grey, grey-alpha, RGB and RGBA pictures of 8 or 16 bits (palettes,
 * low bit depths and transparency chunks are expanded) from a File or from
 * memory, and writes the same eight formats. 16-bit samples are kept in the
 * machine's order in the image.
 *
 * libpng reports every error through a callback that must not return: ours
 * logs the library's text and jumps back to the entry point, which frees the
 * library structures and the image. No C++ object with a destructor lives
 * between the setjmp and the library calls that may jump.
 */

#include <png.h>

#include "base/Log.h"
#include "filesystem/FileSave.h"
#include "image/ImageCodec.h"

/*
 */
enum {
	PNG_SIGNATURE_SIZE = 8,
	// no deflate stream expands by more than 1032:1
	PNG_MAX_INFLATE_RATIO = 1032,
};

/* State shared with the library's callbacks.
 */
struct PNGContext {
	const char *func;				// "Image::load_png()" or "Image::save_png()"
	const char *name;				// file name, null for memory data
	const File *file;				// the file read or written, or null
	const unsigned char *data;		// memory data and the read position
	size_t size;
	size_t pos;
	png_bytep *rows;				// row pointers, freed after a jump
};

/*
 */
static void png_error_callback(png_structp png,png_const_charp message) {
	PNGContext *context = (PNGContext*)png_get_error_ptr(png);
	if(context->name) Log::error("%s: %s in \"%s\" file\n",context->func,message,context->name);
	else Log::error("%s: %s\n",context->func,message);
	png_longjmp(png,1);
}

static void png_warning_callback(png_structp png,png_const_charp message) {
	PNGContext *context = (PNGContext*)png_get_error_ptr(png);
	if(context->name) Log::warning("%s: %s in \"%s\" file\n",context->func,message,context->name);
	else Log::warning("%s: %s\n",context->func,message);
}

static void png_read_file(png_structp png,png_bytep dest,png_size_t size) {
	PNGContext *context = (PNGContext*)png_get_io_ptr(png);
	if(context->file->read(dest,1,(unsigned int)size) != (int)size) png_error(png,"truncated data");
}

static void png_read_memory(png_structp png,png_bytep dest,png_size_t size) {
	PNGContext *context = (PNGContext*)png_get_io_ptr(png);
	if(size > context->size - context->pos) png_error(png,"truncated data");
	memcpy(dest,context->data + context->pos,size);
	context->pos += size;
}

static void png_write_file(png_structp png,png_bytep src,png_size_t size) {
	PNGContext *context = (PNGContext*)png_get_io_ptr(png);
	if(context->file->write(src,1,(unsigned int)size) != (int)size) png_error(png,"write error");
}

static void png_flush_file(png_structp png) {
	PNGContext *context = (PNGContext*)png_get_io_ptr(png);
	context->file->flush();
}

/* Image formats against colour types and depths; -1 for other pairs.
 */
static int png_get_image_format(int color,int depth) {
	if(depth != 8 && depth != 16) return -1;
	int wide = (depth == 16);
	switch(color) {
		case PNG_COLOR_TYPE_GRAY: return wide ? IMAGE_FORMAT_R16 : IMAGE_FORMAT_R8;
		case PNG_COLOR_TYPE_GRAY_ALPHA: return wide ? IMAGE_FORMAT_RG16 : IMAGE_FORMAT_RG8;
		case PNG_COLOR_TYPE_RGB: return wide ? IMAGE_FORMAT_RGB16 : IMAGE_FORMAT_RGB8;
		case PNG_COLOR_TYPE_RGB_ALPHA: return wide ? IMAGE_FORMAT_RGBA16 : IMAGE_FORMAT_RGBA8;
	}
	return -1;
}

static int png_get_color_type(int format,int &depth) {
	depth = Image::isUShortFormat(format) ? 16 : 8;
	switch(format) {
		case IMAGE_FORMAT_R8: case IMAGE_FORMAT_R16: return PNG_COLOR_TYPE_GRAY;
		case IMAGE_FORMAT_RG8: case IMAGE_FORMAT_RG16: return PNG_COLOR_TYPE_GRAY_ALPHA;
		case IMAGE_FORMAT_RGB8: case IMAGE_FORMAT_RGB16: return PNG_COLOR_TYPE_RGB;
		case IMAGE_FORMAT_RGBA8: case IMAGE_FORMAT_RGBA16: return PNG_COLOR_TYPE_RGB_ALPHA;
	}
	return -1;
}

/* The library side of a load after the signature: 1, or 0 after a logged
 * error with everything the library allocated freed.
 */
static int png_decode(Image &image,PNGContext &context,png_rw_ptr read,size_t available) {
	const char *name = context.name;
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING,&context,png_error_callback,png_warning_callback);
	if(png == nullptr) {
		if(name) Log::error("Image::load_png(): can't create read struct for \"%s\" file\n",name);
		else Log::error("Image::load_png(): can't create read struct\n");
		return 0;
	}
	png_infop info = png_create_info_struct(png);
	if(info == nullptr) {
		png_destroy_read_struct(&png,nullptr,nullptr);
		if(name) Log::error("Image::load_png(): can't create info struct for \"%s\" file\n",name);
		else Log::error("Image::load_png(): can't create info struct\n");
		return 0;
	}
	context.rows = nullptr;
	if(setjmp(png_jmpbuf(png))) {
		png_destroy_read_struct(&png,&info,nullptr);
		Memory::deallocate(context.rows);
		context.rows = nullptr;
		return 0;
	}
	
	png_set_read_fn(png,&context,read);
	png_set_sig_bytes(png,PNG_SIGNATURE_SIZE);
	png_read_info(png,info);
	
	png_uint_32 width = 0;
	png_uint_32 height = 0;
	int depth = 0;
	int color = 0;
	png_get_IHDR(png,info,&width,&height,&depth,&color,nullptr,nullptr,nullptr);
	
	// a file that cannot inflate to its rows is refused before anything is
	// allocated for them
	size_t raw = (size_t)height * ((((size_t)width * depth * png_get_channels(png,info)) + 7) / 8 + 1);
	if(raw / PNG_MAX_INFLATE_RATIO > available) png_error(png,"truncated data");
	
	if(depth < 8 || color == PNG_COLOR_TYPE_PALETTE || png_get_valid(png,info,PNG_INFO_tRNS)) png_set_expand(png);
	double gamma = 0.0;
	if(png_get_gAMA(png,info,&gamma)) png_set_gamma(png,2.2,gamma);
	if(depth == 16) png_set_swap(png);
	png_set_interlace_handling(png);
	png_read_update_info(png,info);
	
	png_get_IHDR(png,info,&width,&height,&depth,&color,nullptr,nullptr,nullptr);
	int format = png_get_image_format(color,depth);
	if(format < 0) {
		png_destroy_read_struct(&png,&info,nullptr);
		if(name) Log::error("Image::load_png(): unsupported format %d %d in \"%s\" file\n",color,depth,name);
		else Log::error("Image::load_png(): unsupported format %d %d\n",color,depth);
		return 0;
	}
	if(width > 0x7fffffffu || height > 0x7fffffffu || image_codec_size(format,(int)width,(int)height,1,1,1) > Image::MAX_SIZE) {
		png_error(png,"image too large");
	}
	size_t row = (size_t)width * Image::getPixelSize(format);
	if(png_get_rowbytes(png,info) != row) png_error(png,"unexpected row size");
	
	image.create2D((int)width,(int)height,format,1,0);
	context.rows = (png_bytep*)Memory::allocate((unsigned int)(sizeof(png_bytep) * height));
	unsigned char *pixels = image.getPixels();
	for(png_uint_32 y = 0; y < height; y++) context.rows[y] = pixels + row * y;
	png_read_image(png,context.rows);
	png_read_end(png,nullptr);
	
	png_destroy_read_struct(&png,&info,nullptr);
	Memory::deallocate(context.rows);
	context.rows = nullptr;
	return 1;
}

/*
 */
int Image::load_png(const char *name) {
	clear();
	
	File file;
	if(file.open(name,"rb") == 0) {
		Log::error("Image::load_png(): can't open \"%s\" file\n",name);
		return 0;
	}
	unsigned char signature[PNG_SIGNATURE_SIZE];
	if(file.read(signature,1,PNG_SIGNATURE_SIZE) != PNG_SIGNATURE_SIZE || png_sig_cmp(signature,0,PNG_SIGNATURE_SIZE) != 0) {
		Log::error("Image::load_png(): wrong signature in \"%s\" file\n",name);
		return 0;
	}
	
	PNGContext context;
	memset(&context,0,sizeof(context));
	context.func = "Image::load_png()";
	context.name = name;
	context.file = &file;
	if(png_decode(*this,context,png_read_file,image_codec_remaining(file)) == 0) {
		clear();
		return 0;
	}
	return 1;
}

int Image::load_png(const unsigned char *src,int size) {
	clear();
	
	if(src == nullptr || size < PNG_SIGNATURE_SIZE) {
		Log::error("Image::load_png(): wrong source\n");
		return 0;
	}
	if(png_sig_cmp(src,0,PNG_SIGNATURE_SIZE) != 0) {
		Log::error("Image::load_png(): wrong signature\n");
		return 0;
	}
	
	PNGContext context;
	memset(&context,0,sizeof(context));
	context.func = "Image::load_png()";
	context.data = src;
	context.size = (size_t)size;
	context.pos = PNG_SIGNATURE_SIZE;
	if(png_decode(*this,context,png_read_memory,context.size - context.pos) == 0) {
		clear();
		return 0;
	}
	return 1;
}

/* The library side of a save: 1, or 0 after a logged error.
 */
static int png_encode(const Image &image,PNGContext &context,int color,int depth) {
	const char *name = context.name;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING,&context,png_error_callback,png_warning_callback);
	if(png == nullptr) {
		Log::error("Image::save_png(): can't create write struct for \"%s\" file\n",name);
		return 0;
	}
	png_infop info = png_create_info_struct(png);
	if(info == nullptr) {
		png_destroy_write_struct(&png,nullptr);
		Log::error("Image::save_png(): can't create info struct for \"%s\" file\n",name);
		return 0;
	}
	context.rows = nullptr;
	if(setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png,&info);
		Memory::deallocate(context.rows);
		context.rows = nullptr;
		return 0;
	}
	
	int width = image.getWidth();
	int height = image.getHeight();
	png_set_IHDR(png,info,(png_uint_32)width,(png_uint_32)height,depth,color,PNG_INTERLACE_NONE,PNG_COMPRESSION_TYPE_DEFAULT,PNG_FILTER_TYPE_DEFAULT);
	png_set_write_fn(png,&context,png_write_file,png_flush_file);
	png_write_info(png,info);
	if(depth == 16) png_set_swap(png);
	
	// libpng takes non-const rows; it only reads them
	size_t row = (size_t)width * image.getPixelSize();
	unsigned char *pixels = (unsigned char*)image.getPixels();
	context.rows = (png_bytep*)Memory::allocate((unsigned int)(sizeof(png_bytep) * height));
	for(int y = 0; y < height; y++) context.rows[y] = pixels + row * y;
	png_write_image(png,context.rows);
	png_write_end(png,info);
	
	png_destroy_write_struct(&png,&info);
	Memory::deallocate(context.rows);
	context.rows = nullptr;
	return 1;
}

int Image::save_png(const char *name) const {
	if(isLoaded() == 0) {
		Log::error("Image::save_png(): image is not loaded\n");
		return 0;
	}
	if(type != IMAGE_2D) {
		Log::error("Image::save_png(): bad image type %s\n",getTypeName());
		return 0;
	}
	int depth = 0;
	int color = png_get_color_type(format,depth);
	if(color < 0) {
		Log::error("Image::save_png(): can't save %s format into the \"%s\" file\n",getFormatName(),name);
		return 0;
	}
	
	FileSave file;
	if(file.open(name) == 0) {
		Log::error("Image::save_png(): can't create \"%s\" file\n",name);
		return 0;
	}
	PNGContext context;
	memset(&context,0,sizeof(context));
	context.func = "Image::save_png()";
	context.name = name;
	context.file = &file;
	if(png_encode(*this,context,color,depth) == 0) return 0;
	if(file.commit() == 0) {
		Log::error("Image::save_png(): can't write \"%s\" file\n",name);
		return 0;
	}
	return 1;
}
