/* Texture: names, format classes, memory estimate and screen quads.
 */

#include <limits.h>

#include "base/Log.h"
#include "image/Image.h"
#include "render/Ffp.h"
#include "render/Texture.h"

/******************************************************************************\
*
* Tables
*
\******************************************************************************/

/*
 */
static const char *const type_names[TEXTURE_NUM_TYPES] = {
	"2D", "3D", "Cube", "2D_Array",
};

static const char *const format_names[TEXTURE_NUM_FORMATS] = {
	"R8", "RG8", "RGB8", "RGBA8",
	"R16", "RG16", "RGB16", "RGBA16",
	"R16F", "RG16F", "RGB16F", "RGBA16F",
	"R32F", "RG32F", "RGB32F", "RGBA32F",
	"R5G6B5", "RGBA4", "RGB5A1", "RGB10A2",
	"RG11B10F",
	"DXT1", "DXT3", "DXT5", "ATI1", "ATI2",
	"D16", "D24", "D24S8", "D32F", "D32FS8",
};

// estimated GPU bytes per texel, doubled so that the 4-bit block formats are whole
// (RGB8 is padded to four bytes on the device)
static const int format_half_bytes[TEXTURE_NUM_FORMATS] = {
	2, 4, 8, 8,
	4, 8, 12, 16,
	4, 8, 12, 16,
	8, 16, 24, 32,
	4, 4, 4, 8,
	8,
	1, 2, 2, 1, 2,
	4, 8, 8, 8, 16,
};

// format classes as bits per format
enum {
	CLASS_RAW = 1 << 0,
	CLASS_UCHAR = 1 << 1,
	CLASS_USHORT = 1 << 2,
	CLASS_HALF = 1 << 3,
	CLASS_FLOAT = 1 << 4,
	CLASS_COMBINED = 1 << 5,
	CLASS_COMPRESSED = 1 << 6,
	CLASS_COLOR = 1 << 7,
	CLASS_DEPTH = 1 << 8,
};

static const int format_classes[TEXTURE_NUM_FORMATS] = {
	CLASS_RAW | CLASS_UCHAR | CLASS_COLOR,
	CLASS_RAW | CLASS_UCHAR | CLASS_COLOR,
	CLASS_RAW | CLASS_UCHAR | CLASS_COLOR,
	CLASS_RAW | CLASS_UCHAR | CLASS_COLOR,
	CLASS_RAW | CLASS_USHORT | CLASS_COLOR,
	CLASS_RAW | CLASS_USHORT | CLASS_COLOR,
	CLASS_RAW | CLASS_USHORT | CLASS_COLOR,
	CLASS_RAW | CLASS_USHORT | CLASS_COLOR,
	CLASS_RAW | CLASS_HALF | CLASS_COLOR,
	CLASS_RAW | CLASS_HALF | CLASS_COLOR,
	CLASS_RAW | CLASS_HALF | CLASS_COLOR,
	CLASS_RAW | CLASS_HALF | CLASS_COLOR,
	CLASS_RAW | CLASS_FLOAT | CLASS_COLOR,
	CLASS_RAW | CLASS_FLOAT | CLASS_COLOR,
	CLASS_RAW | CLASS_FLOAT | CLASS_COLOR,
	CLASS_RAW | CLASS_FLOAT | CLASS_COLOR,
	CLASS_RAW | CLASS_COMBINED | CLASS_COLOR,
	CLASS_RAW | CLASS_COMBINED | CLASS_COLOR,
	CLASS_RAW | CLASS_COMBINED | CLASS_COLOR,
	CLASS_RAW | CLASS_COMBINED | CLASS_COLOR,
	CLASS_RAW | CLASS_COMBINED | CLASS_COLOR,
	CLASS_UCHAR | CLASS_COMPRESSED | CLASS_COLOR,
	CLASS_UCHAR | CLASS_COMPRESSED | CLASS_COLOR,
	CLASS_UCHAR | CLASS_COMPRESSED | CLASS_COLOR,
	CLASS_UCHAR | CLASS_COMPRESSED | CLASS_COLOR,
	CLASS_UCHAR | CLASS_COMPRESSED | CLASS_COLOR,
	CLASS_RAW | CLASS_DEPTH,
	CLASS_RAW | CLASS_DEPTH,
	CLASS_RAW | CLASS_DEPTH,
	CLASS_RAW | CLASS_DEPTH,
	CLASS_RAW | CLASS_DEPTH,
};

static int get_format_class(int format) {
	if((unsigned int)format >= (unsigned int)TEXTURE_NUM_FORMATS) return 0;
	return format_classes[format];
}

/******************************************************************************\
*
* Texture
*
\******************************************************************************/

/*
 */
Texture::Texture() {
	clear_description();
}

Texture::~Texture() {
	
}

void Texture::clear_description() {
	type = TEXTURE_2D;
	format = TEXTURE_FORMAT_RGBA8;
	flags = 0;
	mip_offset = 0;
	width = 1;
	height = 1;
	depth = 1;
	num_mipmaps = 1;
	num_layers = 1;
	memory_usage = 0;
}

/*
 */
const char *Texture::getTypeName() const {
	return getTypeName(type);
}

const char *Texture::getFormatName() const {
	return getFormatName(format);
}

const char *Texture::getTypeName(int type) {
	if((unsigned int)type >= (unsigned int)TEXTURE_NUM_TYPES) return "Unknown";
	return type_names[type];
}

const char *Texture::getFormatName(int format) {
	if((unsigned int)format >= (unsigned int)TEXTURE_NUM_FORMATS) return "Unknown";
	return format_names[format];
}

/*
 */
int Texture::isRawFormat() const {
	return ((get_format_class(format) & CLASS_RAW) != 0);
}

int Texture::isUCharFormat() const {
	return ((get_format_class(format) & CLASS_UCHAR) != 0);
}

int Texture::isUShortFormat() const {
	return ((get_format_class(format) & CLASS_USHORT) != 0);
}

int Texture::isHalfFormat() const {
	return ((get_format_class(format) & CLASS_HALF) != 0);
}

int Texture::isFloatFormat() const {
	return ((get_format_class(format) & CLASS_FLOAT) != 0);
}

int Texture::isCombinedFormat() const {
	return ((get_format_class(format) & CLASS_COMBINED) != 0);
}

int Texture::isCompressedFormat() const {
	return ((get_format_class(format) & CLASS_COMPRESSED) != 0);
}

int Texture::isColorFormat() const {
	return ((get_format_class(format) & CLASS_COLOR) != 0);
}

int Texture::isDepthFormat() const {
	return ((get_format_class(format) & CLASS_DEPTH) != 0);
}

/*
 */
int Texture::getMultisample(int flags) {
	if(flags & TEXTURE_MULTISAMPLE_2) return 2;
	if(flags & TEXTURE_MULTISAMPLE_4) return 4;
	if(flags & TEXTURE_MULTISAMPLE_8) return 8;
	return 0;
}

/*
 */
int Texture::getImageType(int image_type) {
	switch(image_type) {
		case IMAGE_2D: return TEXTURE_2D;
		case IMAGE_3D: return TEXTURE_3D;
		case IMAGE_CUBE: return TEXTURE_CUBE;
		case IMAGE_2D_ARRAY: return TEXTURE_2D_ARRAY;
	}
	return -1;
}

int Texture::getImageFormat(int image_format) {
	if(image_format >= IMAGE_FORMAT_R8 && image_format <= IMAGE_FORMAT_RGB10A2) return image_format;
	if(image_format >= IMAGE_FORMAT_DXT1 && image_format <= IMAGE_FORMAT_ATI2) return image_format - IMAGE_FORMAT_DXT1 + TEXTURE_FORMAT_DXT1;
	return -1;
}

/******************************************************************************\
*
* Memory estimate
*
\******************************************************************************/

/* Counted in 64 bits and saturated, so that a huge description reports the
 * largest int instead of a wrapped or negative size.
 */
static unsigned long long mul_sat(unsigned long long a,unsigned long long b) {
	unsigned long long ret;
	if(__builtin_mul_overflow(a,b,&ret)) return ~0ull;
	return ret;
}

static unsigned long long add_sat(unsigned long long a,unsigned long long b) {
	unsigned long long ret;
	if(__builtin_add_overflow(a,b,&ret)) return ~0ull;
	return ret;
}

static int halve(int size,int level) {
	if(level > 30) return 1;
	int ret = size >> level;
	return (ret > 0) ? ret : 1;
}

int Texture::getMemoryUsage(int type,int format,int flags,int width,int height,int depth,int mipmaps,int layers) {
	(void)type;
	if((unsigned int)format >= (unsigned int)TEXTURE_NUM_FORMATS) return 0;
	if(width < 1) width = 1;
	if(height < 1) height = 1;
	if(depth < 1) depth = 1;
	if(layers < 1) layers = 1;
	// past the 1x1x1 level every level is one texel, so the loop stops there
	unsigned long long texels = 0;
	for(int level = 0; level < mipmaps; level++) {
		int w = halve(width,level);
		int h = halve(height,level);
		int d = halve(depth,level);
		if(w == 1 && h == 1 && d == 1) {
			texels = add_sat(texels,(unsigned long long)(mipmaps - level));
			break;
		}
		texels = add_sat(texels,mul_sat(mul_sat((unsigned long long)w,(unsigned long long)h),(unsigned long long)d));
	}
	unsigned long long size = mul_sat(texels,(unsigned long long)layers);
	size = mul_sat(size,(unsigned long long)format_half_bytes[format]) / 2;
	int multisample = getMultisample(flags);
	if(multisample) size = mul_sat(size,(unsigned long long)multisample);
	if(size > (unsigned long long)INT_MAX) return INT_MAX;
	return (int)size;
}

int Texture::get_memory_usage() {
	memory_usage = getMemoryUsage(type,format,flags,width,height,depth,num_mipmaps,num_layers);
	return memory_usage;
}

/******************************************************************************\
*
* Screen quads
*
\******************************************************************************/

/* One vertex at z = 0 with its texture coordinates.
 */
static void add_vertex(Ffp *ffp,float x,float y,float s,float t,float p,float q) {
	ffp->addVertex(x,y,0.0f);
	ffp->setTexCoord(s,t,p,q);
}

/*
 */
void Texture::render2D(float x0,float y0,float x1,float y1) {
	if(type != TEXTURE_2D) {
		Log::error("Texture::render2D(): bad texture type %s\n",getTypeName());
		return;
	}
	Ffp *ffp = Ffp::get();
	if(ffp == nullptr) return;
	ffp->beginTriangles();
	ffp->addQuads(1);
	add_vertex(ffp,x0,y0,0.0f,0.0f,0.0f,1.0f);
	add_vertex(ffp,x1,y0,1.0f,0.0f,0.0f,1.0f);
	add_vertex(ffp,x1,y1,1.0f,1.0f,0.0f,1.0f);
	add_vertex(ffp,x0,y1,0.0f,1.0f,0.0f,1.0f);
	ffp->endTriangles();
}

/* One triangle twice the rectangle's size, so that the rectangle is covered
 * without a diagonal seam.
 */
void Texture::render2DScreen(float x0,float y0,float x1,float y1) {
	if(type != TEXTURE_2D) {
		Log::error("Texture::render2DScreen(): bad texture type %s\n",getTypeName());
		return;
	}
	Ffp *ffp = Ffp::get();
	if(ffp == nullptr) return;
	ffp->beginTriangles();
	ffp->addTriangles(1);
	add_vertex(ffp,x0,y0,0.0f,0.0f,0.0f,1.0f);
	add_vertex(ffp,x1 * 2.0f - x0,y0,2.0f,0.0f,0.0f,1.0f);
	add_vertex(ffp,x0,y1 * 2.0f - y0,0.0f,2.0f,0.0f,1.0f);
	ffp->endTriangles();
}

/* Direction vectors of the corners of each cube face, in the corner order
 * (x0, y0), (x1, y0), (x1, y1), (x0, y1).
 */
static const float cube_directions[6][4][3] = {
	{ {  1.0f,  1.0f,  1.0f }, {  1.0f,  1.0f, -1.0f }, {  1.0f, -1.0f, -1.0f }, {  1.0f, -1.0f,  1.0f } },
	{ { -1.0f,  1.0f, -1.0f }, { -1.0f,  1.0f,  1.0f }, { -1.0f, -1.0f,  1.0f }, { -1.0f, -1.0f, -1.0f } },
	{ { -1.0f,  1.0f, -1.0f }, {  1.0f,  1.0f, -1.0f }, {  1.0f,  1.0f,  1.0f }, { -1.0f,  1.0f,  1.0f } },
	{ { -1.0f, -1.0f,  1.0f }, {  1.0f, -1.0f,  1.0f }, {  1.0f, -1.0f, -1.0f }, { -1.0f, -1.0f, -1.0f } },
	{ { -1.0f,  1.0f,  1.0f }, {  1.0f,  1.0f,  1.0f }, {  1.0f, -1.0f,  1.0f }, { -1.0f, -1.0f,  1.0f } },
	{ {  1.0f,  1.0f, -1.0f }, { -1.0f,  1.0f, -1.0f }, { -1.0f, -1.0f, -1.0f }, {  1.0f, -1.0f, -1.0f } },
};

void Texture::renderCube(int face,float x0,float y0,float x1,float y1) {
	if(type != TEXTURE_CUBE) {
		Log::error("Texture::renderCube(): bad texture type %s\n",getTypeName());
		return;
	}
	if(face < 0 || face > 5) {
		Log::error("Texture::renderCube(): bad face %d\n",face);
		return;
	}
	Ffp *ffp = Ffp::get();
	if(ffp == nullptr) return;
	const float (*d)[3] = cube_directions[face];
	float q = (float)face;
	ffp->beginTriangles();
	ffp->addQuads(1);
	add_vertex(ffp,x0,y0,d[0][0],d[0][1],d[0][2],q);
	add_vertex(ffp,x1,y0,d[1][0],d[1][1],d[1][2],q);
	add_vertex(ffp,x1,y1,d[2][0],d[2][1],d[2][2],q);
	add_vertex(ffp,x0,y1,d[3][0],d[3][1],d[3][2],q);
	ffp->endTriangles();
}

void Texture::render2DArray(float layer,float x0,float y0,float x1,float y1) {
	if(type != TEXTURE_2D_ARRAY) {
		Log::error("Texture::render2DArray(): bad texture type %s\n",getTypeName());
		return;
	}
	Ffp *ffp = Ffp::get();
	if(ffp == nullptr) return;
	ffp->beginTriangles();
	ffp->addQuads(1);
	add_vertex(ffp,x0,y0,0.0f,0.0f,layer,1.0f);
	add_vertex(ffp,x1,y0,1.0f,0.0f,layer,1.0f);
	add_vertex(ffp,x1,y1,1.0f,1.0f,layer,1.0f);
	add_vertex(ffp,x0,y1,0.0f,1.0f,layer,1.0f);
	ffp->endTriangles();
}
