/* Image: TGA files.
 *
 * Reads colour-mapped (1, 9), true-colour (2, 10) and grey (3, 11) files,
 * plain or run-length coded, into 2D R8, RG8, RGB8 or RGBA8 images; writes
 * the same four formats uncompressed, top row first.
 */

#include "base/Log.h"
#include "filesystem/FileSave.h"
#include "image/ImageCodec.h"

/*
 */
enum {
	TGA_HEADER_SIZE = 18,
	TGA_TOP_FIRST = 0x20,
};

/* Run-length packets: a header byte h, then one element repeated
 * (h & 0x7f) + 1 times when bit 7 is set, or (h & 0x7f) + 1 elements.
 * Returns 1, 0 when the data ends early (done holds the elements decoded),
 * -1 when a packet passes the end of the image.
 */
static int tga_decode_rle(ImageCodecData &src,unsigned char *dest,size_t count,size_t size,size_t &done) {
	size_t &n = done;
	n = 0;
	while(n < count) {
		int h = src.getByte();
		if(h < 0) return 0;
		size_t run = (size_t)(h & 0x7f) + 1;
		if(run > count - n) return -1;
		unsigned char *d = dest + n * size;
		if(h & 0x80) {
			if(src.left() < size) return 0;
			const unsigned char *s = src.current();
			if(size == 1) memset(d,s[0],run);
			else for(size_t i = 0; i < run; i++) memcpy(d + i * size,s,size);
			src.skip(size);
		} else {
			if(src.left() / size < run) return 0;
			memcpy(d,src.current(),run * size);
			src.skip(run * size);
		}
		n += run;
	}
	return 1;
}

/* B, G, R(, A) to R, G, B(, A) in place.
 */
static void tga_swap_red_blue(unsigned char *data,size_t count,size_t pixel) {
	if(pixel == 4) {
		unsigned int *p = (unsigned int*)data;
		for(size_t i = 0; i < count; i++) {
			unsigned int v = p[i];
			p[i] = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
		}
	} else {
		for(size_t i = 0; i < count; i++, data += 3) {
			unsigned char b = data[0];
			data[0] = data[2];
			data[2] = b;
		}
	}
}

/*
 */
int Image::load_tga(const char *name) {
	clear();
	
	File file;
	if(file.open(name,"rb") == 0) {
		Log::error("Image::load_tga(): can't open \"%s\" file\n",name);
		return 0;
	}
	
	unsigned char header[TGA_HEADER_SIZE];
	if(file.read(header,1,TGA_HEADER_SIZE) != TGA_HEADER_SIZE) {
		Log::error("Image::load_tga(): truncated data in \"%s\" file\n",name);
		return 0;
	}
	int id_length = header[0];
	int image_type = header[2];
	int colormap_length = header[5] | (header[6] << 8);
	int colormap_size = header[7];
	int image_width = header[12] | (header[13] << 8);
	int image_height = header[14] | (header[15] << 8);
	int pixel_size = header[16];
	int descriptor = header[17];
	
	// the format and the stored size of one element (pixel or palette index)
	int image_format = -1;
	size_t element = 0;
	switch(image_type) {
		case 1:
		case 9:
			if(colormap_size == 24) image_format = IMAGE_FORMAT_RGB8;
			else if(colormap_size == 32) image_format = IMAGE_FORMAT_RGBA8;
			else {
				Log::error("Image::load_tga(): unsupported colormap size %d in \"%s\" file\n",colormap_size,name);
				return 0;
			}
			element = 1;
			break;
		case 2:
		case 10:
			if(pixel_size == 24) image_format = IMAGE_FORMAT_RGB8;
			else if(pixel_size == 32) image_format = IMAGE_FORMAT_RGBA8;
			element = (size_t)pixel_size / 8;
			break;
		case 3:
		case 11:
			if(pixel_size == 8) image_format = IMAGE_FORMAT_R8;
			else if(pixel_size == 16) image_format = IMAGE_FORMAT_RG8;
			element = (size_t)pixel_size / 8;
			break;
		default:
			Log::error("Image::load_tga(): unsupported type %d in \"%s\" file\n",image_type,name);
			return 0;
	}
	if(image_format < 0) {
		Log::error("Image::load_tga(): unsupported pixel size %d in \"%s\" file\n",pixel_size,name);
		return 0;
	}
	if(image_width == 0 || image_height == 0) {
		Log::error("Image::load_tga(): bad size %dx%d in \"%s\" file\n",image_width,image_height,name);
		return 0;
	}
	size_t count = (size_t)image_width * (size_t)image_height;
	if(image_codec_size(image_format,image_width,image_height,1,1,1) > Image::MAX_SIZE) {
		Log::error("Image::load_tga(): too large %dx%d image in \"%s\" file\n",image_width,image_height,name);
		return 0;
	}
	
	// a file too short for its pixels still loads: what it does not supply
	// is zero; one that could not hold a fair part of them even at the best
	// a run-length packet packs (128 elements) is refused before the
	// allocation
	int short_data = 0;
	size_t palette_bytes = (image_type == 1 || image_type == 9) ? (size_t)colormap_size / 8 * (size_t)colormap_length : 0;
	size_t least = (image_type >= 9) ? (count + 127) / 128 * (1 + element) : count * element;
	least += (size_t)id_length + palette_bytes;
	if(image_codec_can_hold(image_codec_size(image_format,image_width,image_height,1,1,1),least,image_codec_remaining(file)) == 0) {
		Log::error("Image::load_tga(): %dx%d image is too large for the size of \"%s\" file\n",image_width,image_height,name);
		return 0;
	}
	create2D(image_width,image_height,image_format,1,0);
	size_t bytes = count * element * ((image_type == 1 || image_type == 9) ? (size_t)colormap_size / 8 : 1);
	
	int top_first = (descriptor & TGA_TOP_FIRST);
	if(image_type == 2 || image_type == 3) {
		// plain pixels go straight into their rows, which are put in order
		// while they are still in the cache
		unsigned char id[256];
		if(id_length && file.read(id,1,(unsigned int)id_length) != id_length) short_data = 1;
		size_t row = element * image_width;
		for(int y = 0; y < image_height; y++) {
			unsigned char *dest = data + row * (top_first ? y : image_height - 1 - y);
			size_t got = 0;
			if(short_data == 0) {
				int n = file.read(dest,1,(unsigned int)row);
				got = (n > 0) ? (size_t)n : 0;
			}
			if(got < row) {
				memset(dest + got,0,row - got);
				short_data = 1;
			}
			if(image_type == 2) tga_swap_red_blue(dest,(size_t)image_width,element);
		}
		if(short_data) Log::warning("Image::load_tga(): truncated data in \"%s\" file\n",name);
		return 1;
	} else {
		ImageCodecData src;
		if(src.read(file) == 0) {
			Log::error("Image::load_tga(): truncated data in \"%s\" file\n",name);
			clear();
			return 0;
		}
		int ret = 1;
		size_t done = 0;
		if(src.skip((size_t)id_length) == 0 || src.left() < palette_bytes) ret = 0;
		const unsigned char *palette = src.current();
		if(ret == 1) src.skip(palette_bytes);
		
		if(ret == 0) {
			// the palette is cut: no pixel has a colour
		} else if(image_type == 10 || image_type == 11) {
			ret = tga_decode_rle(src,data,count,element,done);
			done *= element;
		} else {
			// coded indices are expanded into a block of their own first;
			// plain ones are looked up where they lie
			unsigned char *indices = nullptr;
			const unsigned char *index = nullptr;
			size_t num = count;
			if(image_type == 9) {
				indices = (unsigned char*)Memory::allocate((unsigned int)count);
				ret = tga_decode_rle(src,indices,count,1,num);
				index = indices;
			} else {
				index = src.current();
				if(src.left() < count) {
					num = src.left();
					ret = 0;
				}
			}
			if(ret >= 0) {
				size_t entry = (size_t)colormap_size / 8;
				unsigned char *d = data;
				for(size_t i = 0; i < num; i++, d += entry) {
					int k = index[i];
					if(k >= colormap_length) {
						Log::error("Image::load_tga(): bad colormap index %d in \"%s\" file\n",k,name);
						Memory::deallocate(indices);
						clear();
						return 0;
					}
					const unsigned char *p = palette + entry * k;
					d[0] = p[2];
					d[1] = p[1];
					d[2] = p[0];
					if(entry == 4) d[3] = p[3];
				}
				done = num * entry;
			}
			Memory::deallocate(indices);
		}
		if(ret < 0) {
			Log::error("Image::load_tga(): run past the end of the image in \"%s\" file\n",name);
			clear();
			return 0;
		}
		if(ret == 0) {
			memset(data + done,0,bytes - done);
			Log::warning("Image::load_tga(): truncated data in \"%s\" file\n",name);
		}
	}
	
	// true-colour files store B, G, R(, A)
	if(image_type == 10) tga_swap_red_blue(data,count,element);
	if(top_first == 0) flip();
	
	return 1;
}

/*
 */
int Image::save_tga(const char *name) const {
	if(isLoaded() == 0) {
		Log::error("Image::save_tga(): image is not loaded\n");
		return 0;
	}
	if(type != IMAGE_2D) {
		Log::error("Image::save_tga(): bad image type %s\n",getTypeName());
		return 0;
	}
	// the low bits of the descriptor count the alpha bits of a pixel:
	// readers take a pixel without them as having no alpha
	int image_type = 0;
	int descriptor = TGA_TOP_FIRST;
	switch(format) {
		case IMAGE_FORMAT_R8: image_type = 3; break;
		case IMAGE_FORMAT_RG8: image_type = 3; descriptor |= 8; break;
		case IMAGE_FORMAT_RGB8: image_type = 2; break;
		case IMAGE_FORMAT_RGBA8: image_type = 2; descriptor |= 8; break;
		default:
			Log::error("Image::save_tga(): can't save %s format into the \"%s\" file\n",getFormatName(),name);
			return 0;
	}
	// the header keeps 16-bit sizes
	if(width > 65535 || height > 65535) {
		Log::error("Image::save_tga(): can't save %dx%d image into the \"%s\" file\n",width,height,name);
		return 0;
	}
	
	FileSave file;
	if(file.open(name) == 0) {
		Log::error("Image::save_tga(): can't create \"%s\" file\n",name);
		return 0;
	}
	
	int pixel = getPixelSize();
	unsigned char header[TGA_HEADER_SIZE];
	memset(header,0,sizeof(header));
	header[2] = (unsigned char)image_type;
	header[12] = (unsigned char)(width & 0xff);
	header[13] = (unsigned char)(width >> 8);
	header[14] = (unsigned char)(height & 0xff);
	header[15] = (unsigned char)(height >> 8);
	header[16] = (unsigned char)(pixel * 8);
	header[17] = (unsigned char)descriptor;
	int ret = (file.write(header,1,TGA_HEADER_SIZE) == TGA_HEADER_SIZE);
	
	size_t row = (size_t)pixel * width;
	if(ret && image_type == 3) {
		ret = (file.write(data,1,(unsigned int)(row * height)) == (int)(row * height));
	} else if(ret) {
		// B, G, R(, A) rows from a copy: the image stays as it is
		unsigned char *buffer = (unsigned char*)Memory::allocate((unsigned int)row);
		for(int y = 0; ret && y < height; y++) {
			const unsigned char *s = data + row * y;
			for(size_t i = 0; i < row; i += pixel) {
				buffer[i + 0] = s[i + 2];
				buffer[i + 1] = s[i + 1];
				buffer[i + 2] = s[i + 0];
				if(pixel == 4) buffer[i + 3] = s[i + 3];
			}
			ret = (file.write(buffer,1,(unsigned int)row) == (int)row);
		}
		Memory::deallocate(buffer);
	}
	if(ret) ret = file.commit();
	if(ret == 0) {
		Log::error("Image::save_tga(): can't write \"%s\" file\n",name);
		return 0;
	}
	return 1;
}
