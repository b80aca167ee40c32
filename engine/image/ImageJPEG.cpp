/* Image: JPEG files through libjpeg.
 *
 * Reads grey pictures into R8 and colour ones into RGB8, and writes the same
 * two formats, feeding the library from the engine's File through 4096-byte
 * source and destination managers.
 *
 * libjpeg's own error exit ends the process; ours logs the library's text
 * and jumps back to the entry point, which destroys the library object and
 * frees the image. No C++ object with a destructor lives between the setjmp
 * and the library calls that may jump.
 *
 * A file that ends early gets an end marker supplied with the library's
 * warning, as usual, so a file that only lacks its final marker still loads;
 * a file whose scan data runs out is refused.
 */

#include <stdio.h>
#include <setjmp.h>
#include <jpeglib.h>
#include <jerror.h>

#include "base/Log.h"
#include "filesystem/FileSave.h"
#include "image/ImageCodec.h"

/*
 */
enum {
	JPEG_BUFFER_SIZE = 4096,
};

/* Everything the library's callbacks reach: the error manager comes first,
 * so that the library's error pointer is the context.
 */
struct JPEGContext {
	struct jpeg_error_mgr error;
	jmp_buf jump;
	const char *func;				// "Image::load_jpeg()" or "Image::save_jpeg()"
	const char *name;				// file name
	
	union {
		struct jpeg_source_mgr source;
		struct jpeg_destination_mgr destination;
	};
	const File *file;
	int start;						// nothing read yet
	JOCTET buffer[JPEG_BUFFER_SIZE];
};

/******************************************************************************\
*
* Errors
*
\******************************************************************************/

/*
 */
static void jpeg_error_exit_callback(j_common_ptr cinfo) {
	JPEGContext *context = (JPEGContext*)cinfo->err;
	char buffer[JMSG_LENGTH_MAX];
	(*cinfo->err->format_message)(cinfo,buffer);
	Log::error("%s: %s in \"%s\" file\n",context->func,buffer,context->name);
	longjmp(context->jump,1);
}

static void jpeg_output_message_callback(j_common_ptr cinfo) {
	JPEGContext *context = (JPEGContext*)cinfo->err;
	char buffer[JMSG_LENGTH_MAX];
	(*cinfo->err->format_message)(cinfo,buffer);
	Log::warning("%s: %s in \"%s\" file\n",context->func,buffer,context->name);
}

/* Warnings (level -1) are shown once per image; trace messages never.
 */
static void jpeg_emit_message_callback(j_common_ptr cinfo,int level) {
	JPEGContext *context = (JPEGContext*)cinfo->err;
	if(level >= 0) return;
	if(context->error.num_warnings == 0) (*cinfo->err->output_message)(cinfo);
	context->error.num_warnings++;
}

static void jpeg_set_error(JPEGContext &context,const char *func,const char *name) {
	jpeg_std_error(&context.error);
	context.error.error_exit = jpeg_error_exit_callback;
	context.error.output_message = jpeg_output_message_callback;
	context.error.emit_message = jpeg_emit_message_callback;
	context.func = func;
	context.name = name;
}

/******************************************************************************\
*
* Source and destination managers
*
\******************************************************************************/

/*
 */
static void jpeg_init_source_callback(j_decompress_ptr cinfo) {
	JPEGContext *context = (JPEGContext*)cinfo->err;
	context->start = 1;
}

static boolean jpeg_fill_input_buffer_callback(j_decompress_ptr cinfo) {
	JPEGContext *context = (JPEGContext*)cinfo->err;
	int size = context->file->read(context->buffer,1,JPEG_BUFFER_SIZE);
	if(size <= 0) {
		if(context->start) ERREXIT(cinfo,JERR_INPUT_EMPTY);
		WARNMS(cinfo,JWRN_JPEG_EOF);
		context->buffer[0] = (JOCTET)0xff;
		context->buffer[1] = (JOCTET)JPEG_EOI;
		size = 2;
	}
	context->source.next_input_byte = context->buffer;
	context->source.bytes_in_buffer = (size_t)size;
	context->start = 0;
	return TRUE;
}

static void jpeg_skip_input_data_callback(j_decompress_ptr cinfo,long bytes) {
	JPEGContext *context = (JPEGContext*)cinfo->err;
	if(bytes <= 0) return;
	while(bytes > (long)context->source.bytes_in_buffer) {
		bytes -= (long)context->source.bytes_in_buffer;
		jpeg_fill_input_buffer_callback(cinfo);
	}
	context->source.next_input_byte += bytes;
	context->source.bytes_in_buffer -= (size_t)bytes;
}

static void jpeg_term_source_callback(j_decompress_ptr cinfo) {
	
}

/*
 */
static void jpeg_init_destination_callback(j_compress_ptr cinfo) {
	JPEGContext *context = (JPEGContext*)cinfo->err;
	context->destination.next_output_byte = context->buffer;
	context->destination.free_in_buffer = JPEG_BUFFER_SIZE;
}

static boolean jpeg_empty_output_buffer_callback(j_compress_ptr cinfo) {
	JPEGContext *context = (JPEGContext*)cinfo->err;
	if(context->file->write(context->buffer,1,JPEG_BUFFER_SIZE) != JPEG_BUFFER_SIZE) ERREXIT(cinfo,JERR_FILE_WRITE);
	context->destination.next_output_byte = context->buffer;
	context->destination.free_in_buffer = JPEG_BUFFER_SIZE;
	return TRUE;
}

static void jpeg_term_destination_callback(j_compress_ptr cinfo) {
	JPEGContext *context = (JPEGContext*)cinfo->err;
	int size = JPEG_BUFFER_SIZE - (int)context->destination.free_in_buffer;
	if(size > 0 && context->file->write(context->buffer,1,(unsigned int)size) != size) ERREXIT(cinfo,JERR_FILE_WRITE);
}

/******************************************************************************\
*
* Reading
*
\******************************************************************************/

/* The library side of a load: 1, or 0 after a logged error with the
 * decompressor destroyed.
 */
static int jpeg_decode(Image &image,JPEGContext &context) {
	struct jpeg_decompress_struct cinfo;
	const char *name = context.name;
	cinfo.err = &context.error;
	if(setjmp(context.jump)) {
		jpeg_destroy_decompress(&cinfo);
		Log::error("Image::load_jpeg(): can't create jpeg decompress for \"%s\" file\n",name);
		return 0;
	}
	jpeg_create_decompress(&cinfo);
	
	// the buffers of progressive files are held to the image limit as well
	cinfo.mem->max_memory_to_use = (long)(Image::MAX_SIZE / 2);
	
	cinfo.src = &context.source;
	context.source.init_source = jpeg_init_source_callback;
	context.source.fill_input_buffer = jpeg_fill_input_buffer_callback;
	context.source.skip_input_data = jpeg_skip_input_data_callback;
	context.source.resync_to_restart = jpeg_resync_to_restart;
	context.source.term_source = jpeg_term_source_callback;
	context.source.bytes_in_buffer = 0;
	context.source.next_input_byte = nullptr;
	
	jpeg_read_header(&cinfo,TRUE);
	jpeg_calc_output_dimensions(&cinfo);
	int components = cinfo.output_components;
	int format = (components == 1) ? IMAGE_FORMAT_R8 : (components == 3) ? IMAGE_FORMAT_RGB8 : -1;
	if(format < 0) {
		jpeg_destroy_decompress(&cinfo);
		Log::error("Image::load_jpeg(): unsupported format in \"%s\" file\n",name);
		return 0;
	}
	int width = (int)cinfo.output_width;
	int height = (int)cinfo.output_height;
	if(width < 1 || height < 1 || image_codec_size(format,width,height,1,1,1) > Image::MAX_SIZE) {
		jpeg_destroy_decompress(&cinfo);
		Log::error("Image::load_jpeg(): too large %dx%d image in \"%s\" file\n",width,height,name);
		return 0;
	}
	
	// a Huffman-coded block takes at least one bit (its DC difference, in
	// the first scan of a progressive file): a file that cannot hold a fair
	// part of that is refused before the allocation. The arithmetic coder
	// packs an even plane past any useful bound; the size limit holds there
	size_t least = 0;
	if(cinfo.arith_code == FALSE) {
		for(int i = 0; i < cinfo.num_components; i++) {
			least += ((size_t)cinfo.comp_info[i].width_in_blocks * cinfo.comp_info[i].height_in_blocks + 7) / 8;
		}
	}
	size_t left = context.source.bytes_in_buffer + image_codec_remaining(*context.file);
	if(image_codec_can_hold(image_codec_size(format,width,height,1,1,1),least,left) == 0) {
		jpeg_destroy_decompress(&cinfo);
		Log::error("Image::load_jpeg(): %dx%d image is too large for the size of \"%s\" file\n",width,height,name);
		return 0;
	}
	
	// a file cut short still loads after the library's warning: past the
	// supplied end marker the library fills the rows itself
	jpeg_start_decompress(&cinfo);
	image.create2D(width,height,format,1,0);
	size_t row = (size_t)width * components;
	unsigned char *pixels = image.getPixels();
	while(cinfo.output_scanline < cinfo.output_height) {
		JSAMPROW rows[1] = { pixels + row * cinfo.output_scanline };
		if(jpeg_read_scanlines(&cinfo,rows,1) != 1) break;
	}
	if(cinfo.output_scanline < cinfo.output_height) {
		size_t done = row * cinfo.output_scanline;
		memset(pixels + done,0,row * (size_t)height - done);
		jpeg_destroy_decompress(&cinfo);
		return 1;
	}
	jpeg_finish_decompress(&cinfo);
	jpeg_destroy_decompress(&cinfo);
	return 1;
}

/*
 */
int Image::load_jpeg(const char *name) {
	clear();
	
	File file;
	if(file.open(name,"rb") == 0) {
		Log::error("Image::load_jpeg(): can't open \"%s\" file\n",name);
		return 0;
	}
	JPEGContext *context = (JPEGContext*)Memory::allocate(sizeof(JPEGContext));
	memset(context,0,sizeof(JPEGContext));
	jpeg_set_error(*context,"Image::load_jpeg()",name);
	context->file = &file;
	int ret = jpeg_decode(*this,*context);
	Memory::deallocate(context);
	if(ret == 0) clear();
	return ret;
}

/******************************************************************************\
*
* Writing
*
\******************************************************************************/

/* The library side of a save: 1, or 0 after a logged error with the
 * compressor destroyed.
 */
static int jpeg_encode(const Image &image,JPEGContext &context,int quality) {
	struct jpeg_compress_struct cinfo;
	const char *name = context.name;
	cinfo.err = &context.error;
	if(setjmp(context.jump)) {
		jpeg_destroy_compress(&cinfo);
		Log::error("Image::save_jpeg(): can't save \"%s\" file\n",name);
		return 0;
	}
	jpeg_create_compress(&cinfo);
	
	cinfo.image_width = (JDIMENSION)image.getWidth();
	cinfo.image_height = (JDIMENSION)image.getHeight();
	cinfo.input_components = image.getPixelSize();
	cinfo.in_color_space = (image.getFormat() == IMAGE_FORMAT_R8) ? JCS_GRAYSCALE : JCS_RGB;
	
	cinfo.dest = &context.destination;
	context.destination.init_destination = jpeg_init_destination_callback;
	context.destination.empty_output_buffer = jpeg_empty_output_buffer_callback;
	context.destination.term_destination = jpeg_term_destination_callback;
	
	jpeg_set_defaults(&cinfo);
	jpeg_set_quality(&cinfo,quality,TRUE);
	jpeg_start_compress(&cinfo,TRUE);
	
	// libjpeg takes non-const rows; it only reads them
	size_t row = (size_t)image.getWidth() * image.getPixelSize();
	unsigned char *pixels = (unsigned char*)image.getPixels();
	while(cinfo.next_scanline < cinfo.image_height) {
		JSAMPROW rows[1] = { pixels + row * cinfo.next_scanline };
		jpeg_write_scanlines(&cinfo,rows,1);
	}
	jpeg_finish_compress(&cinfo);
	jpeg_destroy_compress(&cinfo);
	return 1;
}

/*
 */
int Image::save_jpeg(const char *name,int quality) const {
	if(isLoaded() == 0) {
		Log::error("Image::save_jpeg(): image is not loaded\n");
		return 0;
	}
	if(type != IMAGE_2D) {
		Log::error("Image::save_jpeg(): bad image type %s\n",getTypeName());
		return 0;
	}
	if(format != IMAGE_FORMAT_R8 && format != IMAGE_FORMAT_RGB8) {
		Log::error("Image::save_jpeg(): can't save %s format into the \"%s\" file\n",getFormatName(),name);
		return 0;
	}
	
	FileSave file;
	if(file.open(name) == 0) {
		Log::error("Image::save_jpeg(): can't create \"%s\" file\n",name);
		return 0;
	}
	JPEGContext *context = (JPEGContext*)Memory::allocate(sizeof(JPEGContext));
	memset(context,0,sizeof(JPEGContext));
	jpeg_set_error(*context,"Image::save_jpeg()",name);
	context->file = &file;
	int ret = jpeg_encode(*this,*context,quality);
	Memory::deallocate(context);
	if(ret && file.commit() == 0) {
		Log::error("Image::save_jpeg(): can't write \"%s\" file\n",name);
		return 0;
	}
	return ret;
}
