/* ImageCodec: pieces shared by the image file codecs.
 *
 * Every size a codec reads from a file is checked before it is used: the
 * byte size of the described image is computed in 64 bits (saturating), held
 * against Image::MAX_SIZE and against what the file can still hold, so that
 * a hostile header can neither make a huge allocation nor a loop that runs
 * past a buffer.
 */

#ifndef __VELMORA_IMAGE_CODEC_H__
#define __VELMORA_IMAGE_CODEC_H__

#include <string.h>

#include "base/Base.h"
#include "base/Memory.h"
#include "filesystem/File.h"
#include "image/Image.h"

// the codecs store 16-bit and float samples by copying bytes
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,"image codecs expect a little-endian machine");

/* Bytes of an image description (all layers, all levels), saturating at
 * SIZE_MAX; the same sum as Image::getSize, usable before the image exists.
 */
size_t image_codec_size(int format,int width,int height,int depth,int mipmaps,int layers);

/* Number of levels of a full mip chain down to 1x1x1.
 */
int image_codec_num_levels(int width,int height,int depth);

/* The bytes that remain in an open file after its current position.
 */
size_t image_codec_remaining(const File &file);

/* 1 when a file whose pixel data holds `left` bytes can stand for an image
 * of `bytes` bytes, whose pixels take at least `least` bytes of file at the
 * best compression of the format. A file cut short still loads what it
 * holds, but one that holds less than an eighth of even that packed form is
 * refused before its pixels are allocated: what a file can make the engine
 * allocate stays bounded by its own size. Images up to 16 MB always pass.
 */
int image_codec_can_hold(size_t bytes,size_t least,size_t left);

/* The rest of a file in one block, read with bounds-checked accessors.
 */
class ImageCodecData {
	public:
		ImageCodecData() : data(nullptr), size(0), pos(0) { }
		~ImageCodecData() { Memory::deallocate(data); }
		
		// reads everything from the file's position on; 0 on a short read
		int read(const File &file);
		
		size_t left() const { return size - pos; }
		const unsigned char *current() const { return data + pos; }
		int skip(size_t bytes) {
			if(bytes > size - pos) return 0;
			pos += bytes;
			return 1;
		}
		int get(void *dest,size_t bytes) {
			if(bytes > size - pos) return 0;
			memcpy(dest,data + pos,bytes);
			pos += bytes;
			return 1;
		}
		int getByte() {
			if(pos >= size) return -1;
			return data[pos++];
		}
		
		unsigned char *data;
		size_t size;
		size_t pos;
		
	private:
		ImageCodecData(const ImageCodecData&) = delete;
		ImageCodecData &operator=(const ImageCodecData&) = delete;
};

#endif /* __VELMORA_IMAGE_CODEC_H__ */
