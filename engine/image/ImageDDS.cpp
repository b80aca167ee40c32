/* Image: DDS files.
 *
 * The one format that carries every image type with its whole mip chain and
 * every pixel format but RGB16, RGB16F and RGB32F. The pixel data of a file
 * is the image's data block as it is; only 8-bit colour and RGB10A2 pixels
 * are reordered by the file's channel masks.
 *
 * Sections: header reading, loading (whole, without the top levels, header
 * only), writing.
 */

#include "base/Log.h"
#include "filesystem/FileSave.h"
#include "image/ImageCodec.h"

/*
 */
#define DDS_FOURCC(A,B,C,D) ((unsigned int)(A) | ((unsigned int)(B) << 8) | ((unsigned int)(C) << 16) | ((unsigned int)(D) << 24))

enum {
	DDS_MAGIC = DDS_FOURCC('D','D','S',' '),
	
	DDSD_CAPS = 0x1,
	DDSD_HEIGHT = 0x2,
	DDSD_WIDTH = 0x4,
	DDSD_PITCH = 0x8,
	DDSD_PIXELFORMAT = 0x1000,
	DDSD_MIPMAPCOUNT = 0x20000,
	DDSD_LINEARSIZE = 0x80000,
	DDSD_DEPTH = 0x800000,
	
	DDPF_ALPHAPIXELS = 0x1,
	DDPF_FOURCC = 0x4,
	DDPF_RGB = 0x40,
	DDPF_LUMINANCE = 0x20000,
	
	DDSCAPS_COMPLEX = 0x8,
	DDSCAPS_TEXTURE = 0x1000,
	DDSCAPS_MIPMAP = 0x400000,
	
	DDSCAPS2_CUBEMAP = 0x200,
	DDSCAPS2_CUBEMAP_ALL_FACES = 0xfe00,
	DDSCAPS2_VOLUME = 0x200000,
	
	DDS_DIMENSION_TEXTURE2D = 3,
};

/*
 */
struct DDSHeader {
	unsigned int magic;
	unsigned int size;
	unsigned int flags;
	unsigned int height;
	unsigned int width;
	unsigned int pitch;
	unsigned int depth;
	unsigned int mipmaps;
	unsigned int reserved[11];
	unsigned int pf_size;
	unsigned int pf_flags;
	unsigned int fourcc;
	unsigned int bits;
	unsigned int r_mask;
	unsigned int g_mask;
	unsigned int b_mask;
	unsigned int a_mask;
	unsigned int caps;
	unsigned int caps2;
	unsigned int caps3;
	unsigned int caps4;
	unsigned int reserved2;
};

struct DDSHeader10 {
	unsigned int format;
	unsigned int dimension;
	unsigned int misc;
	unsigned int array_size;
	unsigned int reserved;
};

static_assert(sizeof(DDSHeader) == 128,"DDS header is 32 words");
static_assert(sizeof(DDSHeader10) == 20,"DDS extension is 5 words");

/* Extension format codes and the image formats they stand for.
 */
static const struct {
	unsigned int code;
	int format;
} dds_dx10_formats[] = {
	{ 2, IMAGE_FORMAT_RGBA32F },
	{ 10, IMAGE_FORMAT_RGBA16F },
	{ 11, IMAGE_FORMAT_RGBA16 },
	{ 16, IMAGE_FORMAT_RG32F },
	{ 24, IMAGE_FORMAT_RGB10A2 },
	{ 28, IMAGE_FORMAT_RGBA8 },
	{ 34, IMAGE_FORMAT_RG16F },
	{ 35, IMAGE_FORMAT_RG16 },
	{ 41, IMAGE_FORMAT_R32F },
	{ 49, IMAGE_FORMAT_RG8 },
	{ 54, IMAGE_FORMAT_R16F },
	{ 56, IMAGE_FORMAT_R16 },
	{ 61, IMAGE_FORMAT_R8 },
	{ 71, IMAGE_FORMAT_DXT1 },
	{ 74, IMAGE_FORMAT_DXT3 },
	{ 77, IMAGE_FORMAT_DXT5 },
	{ 80, IMAGE_FORMAT_ATI1 },
	{ 83, IMAGE_FORMAT_ATI2 },
	{ 85, IMAGE_FORMAT_R5G6B5 },
	{ 86, IMAGE_FORMAT_RGB5A1 },
};

/******************************************************************************\
*
* Header reading
*
\******************************************************************************/

/*
 */
static int dds_get_format(const File &file,const DDSHeader &header,DDSHeader10 &header10,const char *name) {
	if(header.pf_flags & DDPF_FOURCC) {
		switch(header.fourcc) {
			case 34: return IMAGE_FORMAT_RG16;
			case 36: return IMAGE_FORMAT_RGBA16;
			case 111: return IMAGE_FORMAT_R16F;
			case 112: return IMAGE_FORMAT_RG16F;
			case 113: return IMAGE_FORMAT_RGBA16F;
			case 114: return IMAGE_FORMAT_R32F;
			case 115: return IMAGE_FORMAT_RG32F;
			case 116: return IMAGE_FORMAT_RGBA32F;
			case DDS_FOURCC('D','X','T','1'): return IMAGE_FORMAT_DXT1;
			case DDS_FOURCC('D','X','T','3'): return IMAGE_FORMAT_DXT3;
			case DDS_FOURCC('D','X','T','5'): return IMAGE_FORMAT_DXT5;
			case DDS_FOURCC('A','T','I','1'): return IMAGE_FORMAT_ATI1;
			case DDS_FOURCC('A','T','I','2'): return IMAGE_FORMAT_ATI2;
			case DDS_FOURCC('D','X','1','0'): {
				if(file.read(&header10,sizeof(header10),1) != 1) {
					Log::error("dds_read_header(): truncated header in \"%s\" file\n",name);
					return -1;
				}
				if(header10.dimension != DDS_DIMENSION_TEXTURE2D) {
					Log::error("dds_get_format(): unsupported resource dimension %d in \"%s\" file\n",(int)header10.dimension,name);
					return -1;
				}
				for(size_t i = 0; i < sizeof(dds_dx10_formats) / sizeof(dds_dx10_formats[0]); i++) {
					if(dds_dx10_formats[i].code == header10.format) return dds_dx10_formats[i].format;
				}
				Log::error("dds_get_format(): unsupported format %d in \"%s\" file\n",(int)header10.format,name);
				return -1;
			}
		}
	} else {
		unsigned int r = header.r_mask;
		unsigned int g = header.g_mask;
		unsigned int b = header.b_mask;
		unsigned int a = header.a_mask;
		switch(header.bits) {
			case 8:
				if(r == 0xff || a == 0xff) return IMAGE_FORMAT_R8;
				break;
			case 16:
				if(r == 0xffff) return IMAGE_FORMAT_R16;
				if(r == 0xff && a == 0xff00) return IMAGE_FORMAT_RG8;
				if(r == 0xf800 && g == 0x7e0 && b == 0x1f) return IMAGE_FORMAT_R5G6B5;
				if(r == 0xf00 && g == 0xf0 && b == 0xf && a == 0xf000) return IMAGE_FORMAT_RGBA4;
				if(r == 0x7c00 && g == 0x3e0 && b == 0x1f && a == 0x8000) return IMAGE_FORMAT_RGB5A1;
				break;
			case 24:
				if(r == 0xff0000 && g == 0xff00 && b == 0xff) return IMAGE_FORMAT_RGB8;
				if(r == 0xff && g == 0xff00 && b == 0xff0000) return IMAGE_FORMAT_RGB8;
				break;
			case 32:
				if(r == 0xffff && g == 0xffff0000u && b == 0) return IMAGE_FORMAT_RG16;
				if(r == 0xff && g == 0xff00 && b == 0xff0000 && (a == 0 || a == 0xff000000u)) return IMAGE_FORMAT_RGBA8;
				if(r == 0xff0000 && g == 0xff00 && b == 0xff && (a == 0 || a == 0xff000000u)) return IMAGE_FORMAT_RGBA8;
				if(r == 0x3ff && g == 0xffc00 && b == 0x3ff00000 && a == 0xc0000000u) return IMAGE_FORMAT_RGB10A2;
				if(r == 0x3ff00000 && g == 0xffc00 && b == 0x3ff && a == 0xc0000000u) return IMAGE_FORMAT_RGB10A2;
				break;
		}
	}
	Log::error("dds_get_format(): unsupported format in \"%s\" file\ndwFlags %d\ndwFourCC %d\ndwRGBBitCount %d\ndwRBitMask 0x%08x\ndwGBitMask 0x%08x\ndwBBitMask 0x%08x\ndwABitMask 0x%08x\n",
		name,(int)header.pf_flags,(int)header.fourcc,(int)header.bits,header.r_mask,header.g_mask,header.b_mask,header.a_mask);
	return -1;
}

/* Reads and checks the header (and extension); the image format, or -1
 * after a logged error. On success the header's depth and mip count are
 * the ones to use and every size is within the image limits.
 */
static int dds_read_header(const File &file,DDSHeader &header,DDSHeader10 &header10,const char *name) {
	memset(&header10,0,sizeof(header10));
	if(file.read(&header,sizeof(header),1) != 1) {
		memset(&header,0,sizeof(header));
		// a file too short for the header still gets the magic test first
		file.seekSet(0);
		unsigned int magic = 0;
		if(file.read(&magic,4,1) != 1 || magic != DDS_MAGIC) Log::error("dds_read_header(): wrong magic in \"%s\" file\n",name);
		else Log::error("dds_read_header(): truncated header in \"%s\" file\n",name);
		return -1;
	}
	if(header.magic != DDS_MAGIC) {
		Log::error("dds_read_header(): wrong magic in \"%s\" file\n",name);
		return -1;
	}
	int format = dds_get_format(file,header,header10,name);
	if(format < 0) return -1;
	
	if((header.flags & DDSD_DEPTH) == 0) header.depth = 1;
	if((header.flags & DDSD_MIPMAPCOUNT) == 0 || (header.caps & (DDSCAPS_COMPLEX | DDSCAPS_MIPMAP)) != (DDSCAPS_COMPLEX | DDSCAPS_MIPMAP)) header.mipmaps = 1;
	
	// only a volume uses its depth
	unsigned int depth = (header.caps2 & DDSCAPS2_VOLUME) ? header.depth : 1;
	if(header.width == 0 || header.height == 0 || depth == 0 || header.width > 0x7fffffffu || header.height > 0x7fffffffu || depth > 0x7fffffffu) {
		Log::error("dds_read_header(): bad size %ux%ux%u in \"%s\" file\n",header.width,header.height,depth,name);
		return -1;
	}
	int levels = image_codec_num_levels((int)header.width,(int)header.height,(int)depth);
	if(header.mipmaps == 0 || header.mipmaps > (unsigned int)levels) {
		Log::error("dds_read_header(): bad mipmap count %u for %ux%ux%u image in \"%s\" file\n",header.mipmaps,header.width,header.height,depth,name);
		return -1;
	}
	if(header10.array_size > 0x7fffffffu) {
		Log::error("dds_read_header(): bad array size %u in \"%s\" file\n",header10.array_size,name);
		return -1;
	}
	return format;
}

/* The image description of a header: type, depth and layer count.
 */
static void dds_get_type(const DDSHeader &header,const DDSHeader10 &header10,int &type,int &depth,int &layers) {
	depth = 1;
	layers = 1;
	if(header.caps2 & DDSCAPS2_VOLUME) {
		type = IMAGE_3D;
		depth = (int)header.depth;
	} else if(header.caps2 & DDSCAPS2_CUBEMAP) {
		type = IMAGE_CUBE;
		layers = 6;
	} else if(header10.array_size >= 2) {
		type = IMAGE_2D_ARRAY;
		layers = (int)header10.array_size;
	} else {
		type = IMAGE_2D;
	}
}

/* 8-bit colour pixels are placed by the file's masks (a missing alpha reads
 * as 255); RGB10A2 with red in the high bits gets red moved to bits 0-9.
 * Files with the extension are stored in the image's own order.
 */
static void dds_reorder(unsigned char *data,size_t size,int format,const DDSHeader &header) {
	if(header.fourcc == DDS_FOURCC('D','X','1','0') && (header.pf_flags & DDPF_FOURCC)) return;
	if(format == IMAGE_FORMAT_RGB8 || format == IMAGE_FORMAT_RGBA8) {
		size_t pixel = (format == IMAGE_FORMAT_RGB8) ? 3 : 4;
		int offsets[4] = {
			dds_get_offset((int)header.r_mask),
			dds_get_offset((int)header.g_mask),
			dds_get_offset((int)header.b_mask),
			(pixel == 4) ? dds_get_offset((int)header.a_mask) : -1,
		};
		int identity = 1;
		for(size_t c = 0; c < pixel; c++) {
			if(offsets[c] != (int)c) identity = 0;
		}
		if(identity) return;
		for(size_t i = 0; i + pixel <= size; i += pixel) {
			unsigned char p[4] = { data[i], data[i + 1], data[i + 2], (pixel == 4) ? data[i + 3] : (unsigned char)0 };
			for(size_t c = 0; c < pixel; c++) {
				int offset = offsets[c];
				data[i + c] = (offset < 0 || (size_t)offset >= pixel) ? 255 : p[offset];
			}
		}
	} else if(format == IMAGE_FORMAT_RGB10A2 && header.r_mask == 0x3ff00000) {
		unsigned int *p = (unsigned int*)data;
		for(size_t i = 0; i < size / 4; i++) {
			unsigned int v = p[i];
			p[i] = (v & 0xc00ffc00u) | ((v >> 20) & 0x3ffu) | ((v & 0x3ffu) << 20);
		}
	}
}

/******************************************************************************\
*
* Loading
*
\******************************************************************************/

/*
 */
int Image::load_dds(const char *name) {
	clear();
	
	File file;
	if(file.open(name,"rb") == 0) {
		Log::error("Image::load_dds(): can't open \"%s\" file\n",name);
		return 0;
	}
	DDSHeader header;
	DDSHeader10 header10;
	int image_format = dds_read_header(file,header,header10,name);
	if(image_format < 0) return 0;
	
	int image_type,image_depth,image_layers;
	dds_get_type(header,header10,image_type,image_depth,image_layers);
	int w = (int)header.width;
	int h = (int)header.height;
	int mipmaps = (int)header.mipmaps;
	
	size_t size = image_codec_size(image_format,w,h,image_depth,mipmaps,image_layers);
	if(size > Image::MAX_SIZE) {
		Log::error("Image::load_dds(): too large %dx%dx%d image with %d layers in \"%s\" file\n",w,h,image_depth,image_layers,name);
		return 0;
	}
	if(image_codec_remaining(file) < size) {
		Log::error("Image::load_dds(): truncated data in \"%s\" file\n",name);
		return 0;
	}
	
	switch(image_type) {
		case IMAGE_3D: create3D(w,h,image_depth,image_format,mipmaps,0); break;
		case IMAGE_CUBE: createCube(w,h,image_format,mipmaps,0); break;
		case IMAGE_2D_ARRAY: create2DArray(w,h,image_layers,image_format,mipmaps,0); break;
		default: create2D(w,h,image_format,mipmaps,0); break;
	}
	if(file.read(data,1,(unsigned int)size) != (int)size) {
		Log::error("Image::load_dds(): truncated data in \"%s\" file\n",name);
		clear();
		return 0;
	}
	dds_reorder(data,size,image_format,header);
	return 1;
}

/*
 */
int Image::load_dds(const char *name,int offset) {
	clear();
	
	File file;
	if(file.open(name,"rb") == 0) {
		Log::error("Image::load_dds(): can't open \"%s\" file\n",name);
		return 0;
	}
	DDSHeader header;
	DDSHeader10 header10;
	int image_format = dds_read_header(file,header,header10,name);
	if(image_format < 0) return 0;
	
	int mipmaps = (int)header.mipmaps;
	if(offset < 0 || offset >= mipmaps || (header.caps2 & (DDSCAPS2_VOLUME | DDSCAPS2_CUBEMAP)) || header10.array_size > 1) {
		Log::error("Image::load_dds(): can't skip mipmaps in \"%s\" file\n",name);
		return 0;
	}
	
	// the levels above level offset of the full chain are skipped
	int w = (int)header.width;
	int h = (int)header.height;
	size_t skip = (offset > 0) ? image_codec_size(image_format,w,h,1,offset,1) : 0;
	int level_w = (w >> offset) > 0 ? (w >> offset) : 1;
	int level_h = (h >> offset) > 0 ? (h >> offset) : 1;
	size_t size = image_codec_size(image_format,level_w,level_h,1,mipmaps - offset,1);
	if(size > Image::MAX_SIZE || skip > Image::MAX_SIZE) {
		Log::error("Image::load_dds(): too large %dx%d image in \"%s\" file\n",w,h,name);
		return 0;
	}
	size_t remaining = image_codec_remaining(file);
	if(remaining < skip || remaining - skip < size) {
		Log::error("Image::load_dds(): truncated data in \"%s\" file\n",name);
		return 0;
	}
	if(skip && file.seekCur((int)skip) == 0) {
		Log::error("Image::load_dds(): truncated data in \"%s\" file\n",name);
		return 0;
	}
	
	create2D(level_w,level_h,image_format,mipmaps - offset,0);
	if(file.read(data,1,(unsigned int)size) != (int)size) {
		Log::error("Image::load_dds(): truncated data in \"%s\" file\n",name);
		clear();
		return 0;
	}
	dds_reorder(data,size,image_format,header);
	return 1;
}

/*
 */
int Image::info_dds(const char *name) {
	clear();
	
	File file;
	if(file.open(name,"rb") == 0) {
		Log::error("Image::info_dds(): can't open \"%s\" file\n",name);
		return 0;
	}
	DDSHeader header;
	DDSHeader10 header10;
	int image_format = dds_read_header(file,header,header10,name);
	if(image_format < 0) return 0;
	
	int image_type,image_depth,image_layers;
	dds_get_type(header,header10,image_type,image_depth,image_layers);
	type = image_type;
	format = image_format;
	width = (int)header.width;
	height = (int)header.height;
	depth = image_depth;
	num_mipmaps = (int)header.mipmaps;
	num_layers = image_layers;
	return 1;
}

/******************************************************************************\
*
* Writing
*
\******************************************************************************/

/* The pixel format of a 2D, 3D or cube image: flags, FourCC, bits, masks.
 */
static int dds_set_pixel_format(DDSHeader &header,int format) {
	static const struct {
		int format;
		unsigned int flags,fourcc,bits,r,g,b,a;
	} table[] = {
		{ IMAGE_FORMAT_R8, DDPF_LUMINANCE, 0, 8, 0xff, 0, 0, 0 },
		{ IMAGE_FORMAT_RG8, DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 0, 16, 0xff, 0, 0, 0xff00 },
		{ IMAGE_FORMAT_RGB8, DDPF_RGB, 0, 24, 0xff0000, 0xff00, 0xff, 0 },
		{ IMAGE_FORMAT_RGBA8, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000u },
		{ IMAGE_FORMAT_R16, DDPF_LUMINANCE, 0, 16, 0xffff, 0, 0, 0 },
		{ IMAGE_FORMAT_RG16, DDPF_RGB, 0, 32, 0xffff, 0xffff0000u, 0, 0 },
		{ IMAGE_FORMAT_RGBA16, DDPF_FOURCC, 36, 0, 0, 0, 0, 0 },
		{ IMAGE_FORMAT_R16F, DDPF_FOURCC, 111, 0, 0, 0, 0, 0 },
		{ IMAGE_FORMAT_RG16F, DDPF_FOURCC, 112, 0, 0, 0, 0, 0 },
		{ IMAGE_FORMAT_RGBA16F, DDPF_FOURCC, 113, 0, 0, 0, 0, 0 },
		{ IMAGE_FORMAT_R32F, DDPF_FOURCC, 114, 0, 0, 0, 0, 0 },
		{ IMAGE_FORMAT_RG32F, DDPF_FOURCC, 115, 0, 0, 0, 0, 0 },
		{ IMAGE_FORMAT_RGBA32F, DDPF_FOURCC, 116, 0, 0, 0, 0, 0 },
		{ IMAGE_FORMAT_R5G6B5, DDPF_RGB, 0, 16, 0xf800, 0x7e0, 0x1f, 0 },
		{ IMAGE_FORMAT_RGBA4, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0xf00, 0xf0, 0xf, 0xf000 },
		{ IMAGE_FORMAT_RGB5A1, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0x7c00, 0x3e0, 0x1f, 0x8000 },
		// red lives in bits 0-9 of the image's RGB10A2 word
		{ IMAGE_FORMAT_RGB10A2, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0x3ff, 0xffc00, 0x3ff00000, 0xc0000000u },
		{ IMAGE_FORMAT_DXT1, DDPF_FOURCC, DDS_FOURCC('D','X','T','1'), 0, 0, 0, 0, 0 },
		{ IMAGE_FORMAT_DXT3, DDPF_FOURCC, DDS_FOURCC('D','X','T','3'), 0, 0, 0, 0, 0 },
		{ IMAGE_FORMAT_DXT5, DDPF_FOURCC, DDS_FOURCC('D','X','T','5'), 0, 0, 0, 0, 0 },
		{ IMAGE_FORMAT_ATI1, DDPF_FOURCC, DDS_FOURCC('A','T','I','1'), 0, 0, 0, 0, 0 },
		{ IMAGE_FORMAT_ATI2, DDPF_FOURCC, DDS_FOURCC('A','T','I','2'), 0, 0, 0, 0, 0 },
	};
	for(size_t i = 0; i < sizeof(table) / sizeof(table[0]); i++) {
		if(table[i].format != format) continue;
		header.pf_flags = table[i].flags;
		header.fourcc = table[i].fourcc;
		header.bits = table[i].bits;
		header.r_mask = table[i].r;
		header.g_mask = table[i].g;
		header.b_mask = table[i].b;
		header.a_mask = table[i].a;
		return 1;
	}
	return 0;
}

/*
 */
int Image::save_dds(const char *name) const {
	if(isLoaded() == 0) {
		Log::error("Image::save_dds(): image is not loaded\n");
		return 0;
	}
	
	DDSHeader header;
	DDSHeader10 header10;
	memset(&header,0,sizeof(header));
	memset(&header10,0,sizeof(header10));
	
	int ok = 0;
	if(type == IMAGE_2D_ARRAY) {
		for(size_t i = 0; i < sizeof(dds_dx10_formats) / sizeof(dds_dx10_formats[0]); i++) {
			if(dds_dx10_formats[i].format != format) continue;
			header.pf_flags = DDPF_FOURCC;
			header.fourcc = DDS_FOURCC('D','X','1','0');
			header10.format = dds_dx10_formats[i].code;
			header10.dimension = DDS_DIMENSION_TEXTURE2D;
			header10.array_size = (unsigned int)num_layers;
			ok = 1;
			break;
		}
	} else {
		ok = dds_set_pixel_format(header,format);
	}
	if(ok == 0) {
		Log::error("Image::save_dds(): can't save %s format into the \"%s\" file\n",getFormatName(),name);
		return 0;
	}
	
	size_t size = getSize();
	header.magic = DDS_MAGIC;
	header.size = 124;
	header.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
	header.flags |= isCompressedFormat() ? DDSD_LINEARSIZE : DDSD_PITCH;
	if(num_mipmaps > 1) header.flags |= DDSD_MIPMAPCOUNT;
	if(type == IMAGE_3D) header.flags |= DDSD_DEPTH;
	header.height = (unsigned int)height;
	header.width = (unsigned int)width;
	header.pitch = isCompressedFormat() ? (unsigned int)size : (unsigned int)(getPixelSize() * width);
	header.depth = (type == IMAGE_3D) ? (unsigned int)depth : 0;
	header.mipmaps = (num_mipmaps > 1) ? (unsigned int)num_mipmaps : 0;
	header.pf_size = 32;
	header.caps = DDSCAPS_TEXTURE;
	if(num_mipmaps > 1) header.caps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
	if(type == IMAGE_3D || type == IMAGE_CUBE) header.caps |= DDSCAPS_COMPLEX;
	if(type == IMAGE_3D) header.caps2 = DDSCAPS2_VOLUME;
	if(type == IMAGE_CUBE) header.caps2 = DDSCAPS2_CUBEMAP_ALL_FACES;
	
	FileSave file;
	if(file.open(name) == 0) {
		Log::error("Image::save_dds(): can't create \"%s\" file\n",name);
		return 0;
	}
	int ret = (file.write(&header,sizeof(header),1) == 1);
	if(ret && type == IMAGE_2D_ARRAY) ret = (file.write(&header10,sizeof(header10),1) == 1);
	
	if(ret && type != IMAGE_2D_ARRAY && (format == IMAGE_FORMAT_RGB8 || format == IMAGE_FORMAT_RGBA8)) {
		// B, G, R(, A) through a buffer: the image stays as it is
		size_t pixel = (size_t)getPixelSize();
		size_t chunk = pixel * 16384;
		unsigned char *buffer = (unsigned char*)Memory::allocate((unsigned int)chunk);
		for(size_t offset = 0; ret && offset < size; offset += chunk) {
			size_t bytes = (size - offset < chunk) ? size - offset : chunk;
			const unsigned char *s = data + offset;
			for(size_t i = 0; i < bytes; i += pixel) {
				buffer[i + 0] = s[i + 2];
				buffer[i + 1] = s[i + 1];
				buffer[i + 2] = s[i + 0];
				if(pixel == 4) buffer[i + 3] = s[i + 3];
			}
			ret = (file.write(buffer,1,(unsigned int)bytes) == (int)bytes);
		}
		Memory::deallocate(buffer);
	} else if(ret) {
		ret = (file.write(data,1,(unsigned int)size) == (int)size);
	}
	if(ret) ret = file.commit();
	if(ret == 0) {
		Log::error("Image::save_dds(): can't write \"%s\" file\n",name);
		return 0;
	}
	return 1;
}
