/* Image: PSD files.
 *
 * Reads and writes the flattened picture of a paint file: grey and RGB
 * pictures of 1 to 4 channels become 2D images, any other channel count a 3D
 * image with one slice per channel. 8-bit files may be PackBits coded.
 * Every number in the file is big-endian.
 */

#include "base/Log.h"
#include "filesystem/FileSave.h"
#include "image/ImageCodec.h"

/*
 */
enum {
	// The version, channel count, height, width, depth and mode sit at fixed offsets inside these
	// 26 bytes. The load and save code below use the same offsets, so a change to one side needs
	// the same change in the other.
	PSD_HEADER_SIZE = 26,
	PSD_MODE_GREY = 1,
	PSD_MODE_RGB = 3,
	PSD_MODE_MULTICHANNEL = 7,
};

static unsigned int psd_get16(const unsigned char *p) {
	return ((unsigned int)p[0] << 8) | p[1];
}

static unsigned int psd_get32(const unsigned char *p) {
	// Each byte is widened to unsigned before the shift, because a top byte of 0x80 or more
	// shifted by 24 as a signed int would reach the sign bit. The bytes 00 00 01 2C give 256 + 44
	// = 300 on a host of either byte order.
	return ((unsigned int)p[0] << 24) | ((unsigned int)p[1] << 16) | ((unsigned int)p[2] << 8) | p[3];
}

static void psd_put16(unsigned char *p,unsigned int value) {
	// Bits above the low 16 are dropped silently, so the caller has to check the range first;
	// save_psd() does so for its channel count.
	p[0] = (unsigned char)(value >> 8);
	p[1] = (unsigned char)value;
}

static void psd_put32(unsigned char *p,unsigned int value) {
	p[0] = (unsigned char)(value >> 24);
	p[1] = (unsigned char)(value >> 16);
	p[2] = (unsigned char)(value >> 8);
	p[3] = (unsigned char)value;
}

/* PackBits: a signed count n, then n + 1 bytes as stored (0 to 127) or one
 * byte repeated 1 - n times (-1 to -127); -128 is a no-op. Returns 1, 0 when
 * the data ends early, -1 when a run passes the end of the plane.
 */
static int psd_decode_packbits(ImageCodecData &src,unsigned char *dest,size_t size) {
	// Invariant: n bytes of dest are filled and n never exceeds size, so size - n cannot wrap
	// below zero. Reading starts at the current position of src and stops as soon as the plane is
	// full, which lets the next call carry on with the next channel.
	size_t n = 0;
	while(n < size) {
		int count = src.getByte();
		if(count < 0) return 0;
		// The count byte is read unsigned, so the signed rule becomes three cases: 2 copies 3
		// bytes, 254 (-2) repeats the next byte 257 - 254 = 3 times, and 128 matches neither
		// branch and only uses up its own byte.
		if(count < 128) {
			size_t run = (size_t)count + 1;
			if(run > size - n) return -1;
			if(src.get(dest + n,run) == 0) return 0;
			n += run;
		} else if(count > 128) {
			size_t run = 257 - (size_t)count;
			// The length is checked before memset() writes anything, so a run that is too long
			// leaves the bytes past the plane untouched.
			if(run > size - n) return -1;
			int value = src.getByte();
			if(value < 0) return 0;
			memset(dest + n,value,run);
			n += run;
		}
	}
	return 1;
}

/*
 */
int Image::load_psd(const char *name) {
	// The previous picture is dropped before the file is even opened, so a failed load leaves the
	// image empty and not with its old contents.
	clear();
	
	File file;
	if(file.open(name,"rb") == 0) {
		Log::error("Image::load_psd(): can't open \"%s\" file\n",name);
		return 0;
	}
	ImageCodecData src;
	if(src.read(file) == 0) {
		Log::error("Image::load_psd(): truncated data in \"%s\" file\n",name);
		return 0;
	}
	// From here on all parsing works on the bytes held by src, so the file handle is no longer
	// needed.
	file.close();
	
	// The size test must come first, since memcmp() reads four bytes. A file shorter than that is
	// reported as a wrong signature, not as truncated.
	if(src.size < 4 || memcmp(src.data,"8BPS",4) != 0) {
		Log::error("Image::load_psd(): wrong signature in \"%s\" file\n",name);
		return 0;
	}
	if(src.size < PSD_HEADER_SIZE) {
		Log::error("Image::load_psd(): truncated data in \"%s\" file\n",name);
		return 0;
	}
	const unsigned char *header = src.data;
	int version = (int)psd_get16(header + 4);
	int channels = (int)psd_get16(header + 12);
	// Height is stored before width.
	unsigned int image_height = psd_get32(header + 14);
	unsigned int image_width = psd_get32(header + 18);
	int bits = (int)psd_get16(header + 22);
	int mode = (int)psd_get16(header + 24);
	src.skip(PSD_HEADER_SIZE);
	
	if(version != 1) {
		Log::error("Image::load_psd(): wrong version %d in \"%s\" file\n",version,name);
		return 0;
	}
	if(bits != 8 && bits != 16) {
		Log::error("Image::load_psd(): unsupported depth %d in \"%s\" file\n",bits,name);
		return 0;
	}
	if(mode != PSD_MODE_GREY && mode != PSD_MODE_RGB && mode != PSD_MODE_MULTICHANNEL) {
		Log::error("Image::load_psd(): unsupported color mode %d in \"%s\" file\n",mode,name);
		return 0;
	}
	if(channels == 0) {
		Log::error("Image::load_psd(): bad channel count %d in \"%s\" file\n",channels,name);
		return 0;
	}
	// The upper limit keeps both values positive when they are converted to int below.
	if(image_width == 0 || image_height == 0 || image_width > 0x7fffffffu || image_height > 0x7fffffffu) {
		Log::error("Image::load_psd(): bad size %ux%u in \"%s\" file\n",image_width,image_height,name);
		return 0;
	}
	int w = (int)image_width;
	int h = (int)image_height;
	
	// colour-mode data, image resources, layers and masks
	for(int i = 0; i < 3; i++) {
		unsigned char length[4];
		// Each of the three sections starts with its own 32-bit length, which is read and then
		// used to step over the contents. Nothing in them is interpreted.
		if(src.get(length,4) == 0 || src.skip(psd_get32(length)) == 0) {
			Log::error("Image::load_psd(): truncated data in \"%s\" file\n",name);
			return 0;
		}
	}
	unsigned char word[2];
	if(src.get(word,2) == 0) {
		Log::error("Image::load_psd(): truncated data in \"%s\" file\n",name);
		return 0;
	}
	int coded = (psd_get16(word) != 0);
	if(coded && bits == 16) {
		Log::error("Image::load_psd(): unsupported 16 bits compression in \"%s\" file\n",name);
		return 0;
	}
	// the row byte counts: runs are decoded across rows without them
	if(coded && src.skip((size_t)channels * h * 2) == 0) {
		Log::error("Image::load_psd(): truncated data in \"%s\" file\n",name);
		return 0;
	}
	
	int image_format;
	int image_type = IMAGE_2D;
	if(bits == 8) {
		static const int formats[4] = { IMAGE_FORMAT_R8, IMAGE_FORMAT_RG8, IMAGE_FORMAT_RGB8, IMAGE_FORMAT_RGBA8 };
		// The index cannot go below 0, because a channel count of zero was refused above.
		if(channels <= 4) image_format = formats[channels - 1];
		else { image_format = IMAGE_FORMAT_R8; image_type = IMAGE_3D; }
	} else {
		static const int formats[4] = { IMAGE_FORMAT_R16, IMAGE_FORMAT_RG16, IMAGE_FORMAT_RGB16, IMAGE_FORMAT_RGBA16 };
		if(channels <= 4) image_format = formats[channels - 1];
		else { image_format = IMAGE_FORMAT_R16; image_type = IMAGE_3D; }
	}
	int depth = (image_type == IMAGE_3D) ? channels : 1;
	if(image_codec_size(image_format,w,h,depth,1,1) > Image::MAX_SIZE) {
		Log::error("Image::load_psd(): too large %dx%dx%d image in \"%s\" file\n",w,h,channels,name);
		return 0;
	}
	
	// a file that cannot hold its planes is refused before anything is
	// allocated; a PackBits pair gives at most 128 bytes
	size_t samples = (size_t)w * h;
	size_t sample = (size_t)bits / 8;
	// Here samples counts the texels of one channel and plane its bytes: 640x480 at 16 bits gives
	// 307200 samples and 614400 bytes.
	size_t plane = samples * sample;
	// Coded data is 8-bit at this point, so samples is also the byte count. For 1000 samples (1000
	// + 127) / 128 = 8 pairs, so at least 16 bytes per channel. This is only a lower bound; the
	// decoder still has to detect data that ends early.
	size_t needed = coded ? (samples + 127) / 128 * 2 * channels : plane * channels;
	if(src.left() < needed) {
		Log::error("Image::load_psd(): truncated data in \"%s\" file\n",name);
		return 0;
	}
	
	if(image_type == IMAGE_3D) create3D(w,h,depth,image_format,1,0);
	else create2D(w,h,image_format,1,0);
	
	unsigned char *buffer = nullptr;
	if(coded && mode != PSD_MODE_MULTICHANNEL) buffer = (unsigned char*)Memory::allocate((unsigned int)plane);
	
	int ret = 1;
	for(int c = 0; c < channels && ret == 1; c++) {
		// the plane of channel c
		const unsigned char *s;
		if(coded) {
			unsigned char *d = (mode == PSD_MODE_MULTICHANNEL) ? data + plane * c : buffer;
			ret = psd_decode_packbits(src,d,plane);
			if(ret != 1) break;
			if(mode == PSD_MODE_MULTICHANNEL) continue;
			s = buffer;
		} else {
			if(src.left() < plane) {
				ret = 0;
				break;
			}
			// The pointer refers straight into the file data without a copy, and has to be taken
			// before skip() moves the position on to the next plane.
			s = src.current();
			src.skip(plane);
		}
		
		// whole planes for multichannel files, interleaved channels otherwise
		if(sample == 1) {
			if(mode == PSD_MODE_MULTICHANNEL) memcpy(data + plane * c,s,plane);
			else {
				// Channel c starts at sample c and advances by a whole texel: with 3 channels,
				// channel 1 fills samples 1, 4, 7 and so on.
				unsigned char *d = data + c;
				for(size_t i = 0; i < samples; i++, d += channels) *d = s[i];
			}
		} else {
			unsigned short *d = (unsigned short*)data;
			if(mode == PSD_MODE_MULTICHANNEL) {
				d += samples * c;
				for(size_t i = 0; i < samples; i++) d[i] = (unsigned short)psd_get16(s + i * 2);
			} else {
				d += c;
				for(size_t i = 0; i < samples; i++, d += channels) *d = (unsigned short)psd_get16(s + i * 2);
			}
		}
	}
	Memory::deallocate(buffer);
	
	// Both failures happen after the image was created and perhaps partly filled, so it is cleared
	// again before returning.
	if(ret == 0) {
		Log::error("Image::load_psd(): truncated data in \"%s\" file\n",name);
		clear();
		return 0;
	}
	if(ret < 0) {
		Log::error("Image::load_psd(): run past the end of the channel in \"%s\" file\n",name);
		clear();
		return 0;
	}
	return 1;
}

/*
 */
int Image::save_psd(const char *name) const {
	if(isLoaded() == 0) {
		Log::error("Image::save_psd(): image is not loaded\n");
		return 0;
	}
	if(type != IMAGE_2D && type != IMAGE_3D) {
		Log::error("Image::save_psd(): bad image type %s\n",getTypeName());
		return 0;
	}
	int channels = 0;
	int bits = 0;
	int mode = 0;
	if(type == IMAGE_2D) {
		switch(format) {
			case IMAGE_FORMAT_R8: channels = 1; bits = 8; mode = PSD_MODE_GREY; break;
			case IMAGE_FORMAT_RG8: channels = 2; bits = 8; mode = PSD_MODE_GREY; break;
			case IMAGE_FORMAT_RGB8: channels = 3; bits = 8; mode = PSD_MODE_RGB; break;
			case IMAGE_FORMAT_RGBA8: channels = 4; bits = 8; mode = PSD_MODE_RGB; break;
			case IMAGE_FORMAT_R16: channels = 1; bits = 16; mode = PSD_MODE_GREY; break;
			case IMAGE_FORMAT_RG16: channels = 2; bits = 16; mode = PSD_MODE_GREY; break;
			case IMAGE_FORMAT_RGB16: channels = 3; bits = 16; mode = PSD_MODE_RGB; break;
			case IMAGE_FORMAT_RGBA16: channels = 4; bits = 16; mode = PSD_MODE_RGB; break;
		}
	} else {
		if(format == IMAGE_FORMAT_R8) bits = 8;
		else if(format == IMAGE_FORMAT_R16) bits = 16;
		channels = depth;
		mode = PSD_MODE_MULTICHANNEL;
	}
	// Zero bits means that no case above matched the format. This is tested before the file is
	// created, so an unsupported format does not touch the disk.
	if(bits == 0) {
		Log::error("Image::save_psd(): can't save %s format into the \"%s\" file\n",getFormatName(),name);
		return 0;
	}
	// the channel count is a 16-bit field
	if(channels > 65535) {
		Log::error("Image::save_psd(): can't save %d channels into the \"%s\" file\n",channels,name);
		return 0;
	}
	
	FileSave file;
	if(file.open(name) == 0) {
		Log::error("Image::save_psd(): can't create \"%s\" file\n",name);
		return 0;
	}
	
	unsigned char header[PSD_HEADER_SIZE + 3 * 4 + 2];
	// The zeros are meaningful: after the 26 header bytes they form three empty section lengths
	// and a compression word of 0, which load_psd() reads as uncoded data.
	memset(header,0,sizeof(header));
	memcpy(header,"8BPS",4);
	psd_put16(header + 4,1);
	psd_put16(header + 12,(unsigned int)channels);
	psd_put32(header + 14,(unsigned int)height);
	psd_put32(header + 18,(unsigned int)width);
	psd_put16(header + 22,(unsigned int)bits);
	psd_put16(header + 24,(unsigned int)mode);
	int ret = (file.write(header,1,sizeof(header)) == (int)sizeof(header));
	
	// one row of one channel at a time
	size_t sample = (size_t)bits / 8;
	size_t row = sample * width;
	size_t samples = (size_t)width * height;
	int stride = (type == IMAGE_3D) ? 1 : channels;
	unsigned char *buffer = (unsigned char*)Memory::allocate((unsigned int)row);
	for(int c = 0; c < channels && ret; c++) {
		size_t first = (type == IMAGE_3D) ? samples * c : (size_t)c;
		for(int y = 0; y < height && ret; y++) {
			// The offset counts samples, not bytes, as it is added to a typed pointer. In an RGB
			// image 4 texels wide, row 2 of channel 1 starts at 1 + 2 * 4 * 3 = 25. In a 3D image
			// the stride is 1 and first skips whole slices.
			size_t base = first + (size_t)y * width * stride;
			if(sample == 1) {
				const unsigned char *s = data + base;
				for(int x = 0; x < width; x++) buffer[x] = s[(size_t)x * stride];
			} else {
				const unsigned short *s = (const unsigned short*)data + base;
				for(int x = 0; x < width; x++) psd_put16(buffer + x * 2,s[(size_t)x * stride]);
			}
			ret = (file.write(buffer,1,(unsigned int)row) == (int)row);
		}
	}
	Memory::deallocate(buffer);
	
	// The commit is reached only when the header and every row were written in full.
	if(ret) ret = file.commit();
	if(ret == 0) {
		Log::error("Image::save_psd(): can't write \"%s\" file\n",name);
		return 0;
	}
	return 1;
}
