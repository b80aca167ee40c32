/* GLTexture: formats, creation, sampler state and binding.
 */

#include "base/Log.h"
#include "image/Image.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLTexture.h"

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
GLTexture::GLTexture() : target(0), internal_format(0), pixel_format(0), pixel_type(0), texture_id(0) {
	
}

GLTexture::GLTexture(int width,int height,int format,int flags) : GLTexture() {
	create2D(width,height,format,flags);
}

GLTexture::GLTexture(const char *name,int flags) : GLTexture() {
	load(name,flags);
}

GLTexture::GLTexture(Image &image,int flags) : GLTexture() {
	create(image,flags);
}

GLTexture::~GLTexture() {
	GLTexture::clear();
}

/* The mip offset belongs to the user of the texture and survives a clear.
 */
void GLTexture::clear() {
	if(texture_id && dlglIsTexture(texture_id)) dlglDeleteTextures(1,&texture_id);
	texture_id = 0;
	int offset = mip_offset;
	clear_description();
	mip_offset = offset;
	target = 0;
	internal_format = 0;
	pixel_format = 0;
	pixel_type = 0;
}

void GLTexture::destroy() {
	texture_id = 0;
}

/* Changes go through a binding of their own; the texture state around it
 * comes back afterwards.
 */
void GLTexture::begin_change() {
	dlglPushAttrib(GL_TEXTURE_BIT);
	dlglBindTexture(target,texture_id);
}

void GLTexture::end_change() {
	dlglPopAttrib();
}

/******************************************************************************\
*
* Formats
*
\******************************************************************************/

/* One row per colour format: luminance forms, R/RG forms, pixel type.
 */
struct GLTextureFormat {
	GLenum luminance_internal;
	GLenum rg_internal;
	GLenum luminance_format;
	GLenum rg_format;
	GLenum type;
};

static const GLTextureFormat gl_texture_formats[] = {
	{ GL_LUMINANCE8, GL_R8, GL_LUMINANCE, GL_RED, GL_UNSIGNED_BYTE },							// R8
	{ GL_LUMINANCE8_ALPHA8, GL_RG8, GL_LUMINANCE_ALPHA, GL_RG, GL_UNSIGNED_BYTE },				// RG8
	{ GL_RGB8, GL_RGB8, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE },										// RGB8
	{ GL_RGBA8, GL_RGBA8, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE },									// RGBA8
	{ GL_LUMINANCE16, GL_R16, GL_LUMINANCE, GL_RED, GL_UNSIGNED_SHORT },						// R16
	{ GL_LUMINANCE16_ALPHA16, GL_RG16, GL_LUMINANCE_ALPHA, GL_RG, GL_UNSIGNED_SHORT },			// RG16
	{ GL_RGB16, GL_RGB16, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT },									// RGB16
	{ GL_RGBA16, GL_RGBA16, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT },								// RGBA16
	{ GL_LUMINANCE16F_ARB, GL_R16F, GL_LUMINANCE, GL_RED, GL_HALF_FLOAT },						// R16F
	{ GL_LUMINANCE_ALPHA16F_ARB, GL_RG16F, GL_LUMINANCE_ALPHA, GL_RG, GL_HALF_FLOAT },			// RG16F
	{ GL_RGB16F, GL_RGB16F, GL_RGB, GL_RGB, GL_HALF_FLOAT },									// RGB16F
	{ GL_RGBA16F, GL_RGBA16F, GL_RGBA, GL_RGBA, GL_HALF_FLOAT },								// RGBA16F
	{ GL_LUMINANCE32F_ARB, GL_R32F, GL_LUMINANCE, GL_RED, GL_FLOAT },							// R32F
	{ GL_LUMINANCE_ALPHA32F_ARB, GL_RG32F, GL_LUMINANCE_ALPHA, GL_RG, GL_FLOAT },				// RG32F
	{ GL_RGB32F, GL_RGB32F, GL_RGB, GL_RGB, GL_FLOAT },											// RGB32F
	{ GL_RGBA32F, GL_RGBA32F, GL_RGBA, GL_RGBA, GL_FLOAT },										// RGBA32F
	{ GL_RGB5, GL_RGB5, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5 },								// R5G6B5
	{ GL_RGBA4, GL_RGBA4, GL_BGRA, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV },					// RGBA4
	{ GL_RGB5_A1, GL_RGB5_A1, GL_BGRA, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV },				// RGB5A1
	{ GL_RGB10_A2, GL_RGB10_A2, GL_RGBA, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV },				// RGB10A2
	{ GL_R11F_G11F_B10F, GL_R11F_G11F_B10F, GL_RGB, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV },	// RG11B10F
};

// the signed twins of the 8- and 16-bit image formats
static const GLTextureFormat gl_texture_signed_formats[] = {
	{ GL_LUMINANCE8_SNORM, GL_R8_SNORM, GL_LUMINANCE, GL_RED, GL_BYTE },
	{ GL_LUMINANCE8_ALPHA8_SNORM, GL_RG8_SNORM, GL_LUMINANCE_ALPHA, GL_RG, GL_BYTE },
	{ GL_RGB8_SNORM, GL_RGB8_SNORM, GL_RGB, GL_RGB, GL_BYTE },
	{ GL_RGBA8_SNORM, GL_RGBA8_SNORM, GL_RGBA, GL_RGBA, GL_BYTE },
	{ GL_LUMINANCE16_SNORM, GL_R16_SNORM, GL_LUMINANCE, GL_RED, GL_SHORT },
	{ GL_LUMINANCE16_ALPHA16_SNORM, GL_RG16_SNORM, GL_LUMINANCE_ALPHA, GL_RG, GL_SHORT },
	{ GL_RGB16_SNORM, GL_RGB16_SNORM, GL_RGB, GL_RGB, GL_SHORT },
	{ GL_RGBA16_SNORM, GL_RGBA16_SNORM, GL_RGBA, GL_RGBA, GL_SHORT },
};

/* Blank textures, by engine format.
 */
int GLTexture::update_format(int f,int flags) {
	if(flags & TEXTURE_SIGNED) {
		Log::error("GLTexture::update_format(): can't create signed texture\n");
		return 0;
	}
	int rg = (flags & TEXTURE_DEVICE_RG) != 0;
	if(f >= TEXTURE_FORMAT_R8 && f <= TEXTURE_FORMAT_RG11B10F) {
		const GLTextureFormat &row = gl_texture_formats[f];
		internal_format = (rg) ? row.rg_internal : row.luminance_internal;
		pixel_format = (rg) ? row.rg_format : row.luminance_format;
		pixel_type = row.type;
		if(flags & TEXTURE_SRGB) {
			if(f == TEXTURE_FORMAT_RGB8) internal_format = GL_SRGB8;
			if(f == TEXTURE_FORMAT_RGBA8) internal_format = GL_SRGB8_ALPHA8;
		}
		return 1;
	}
	switch(f) {
		case TEXTURE_FORMAT_D16: internal_format = GL_DEPTH_COMPONENT16; pixel_format = GL_DEPTH_COMPONENT; pixel_type = GL_UNSIGNED_SHORT; return 1;
		case TEXTURE_FORMAT_D24: internal_format = GL_DEPTH_COMPONENT24; pixel_format = GL_DEPTH_COMPONENT; pixel_type = GL_UNSIGNED_INT; return 1;
		case TEXTURE_FORMAT_D24S8: internal_format = GL_DEPTH24_STENCIL8; pixel_format = GL_DEPTH_STENCIL; pixel_type = GL_UNSIGNED_INT_24_8; return 1;
		case TEXTURE_FORMAT_D32F: internal_format = GL_DEPTH_COMPONENT32F; pixel_format = GL_DEPTH_COMPONENT; pixel_type = GL_FLOAT; return 1;
		case TEXTURE_FORMAT_D32FS8: internal_format = GL_DEPTH32F_STENCIL8; pixel_format = GL_DEPTH_STENCIL; pixel_type = GL_FLOAT_32_UNSIGNED_INT_24_8_REV; return 1;
	}
	Log::error("GLTexture::update_format(): unknown texture format %d\n",f);
	return 0;
}

/* Textures from images, by image format. The signed forms need both the
 * signed flag and the device's signed formats.
 */
int GLTexture::update_format(const Image &image,int flags) {
	int f = image.getFormat();
	int rg = (flags & TEXTURE_DEVICE_RG) != 0;
	int is_signed = (flags & TEXTURE_SIGNED) && (flags & TEXTURE_DEVICE_SNORM);
	int srgb = (flags & TEXTURE_SRGB) != 0;
	if(f >= IMAGE_FORMAT_R8 && f <= IMAGE_FORMAT_RGB10A2) {
		const GLTextureFormat &row = (is_signed && f <= IMAGE_FORMAT_RGBA16) ? gl_texture_signed_formats[f] : gl_texture_formats[f];
		internal_format = (rg) ? row.rg_internal : row.luminance_internal;
		pixel_format = (rg) ? row.rg_format : row.luminance_format;
		pixel_type = row.type;
		return 1;
	}
	pixel_format = 0;
	pixel_type = 0;
	switch(f) {
		case IMAGE_FORMAT_DXT1: internal_format = (srgb) ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT : GL_COMPRESSED_RGBA_S3TC_DXT1_EXT; return 1;
		case IMAGE_FORMAT_DXT3: internal_format = (srgb) ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT; return 1;
		case IMAGE_FORMAT_DXT5: internal_format = (srgb) ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT; return 1;
		case IMAGE_FORMAT_ATI1: internal_format = (is_signed) ? GL_COMPRESSED_SIGNED_RED_RGTC1 : GL_COMPRESSED_RED_RGTC1; pixel_format = GL_RED; return 1;
		case IMAGE_FORMAT_ATI2: internal_format = (is_signed) ? GL_COMPRESSED_SIGNED_RG_RGTC2 : GL_COMPRESSED_RG_RGTC2; pixel_format = GL_RG; return 1;
	}
	Log::error("GLTexture::update_format(): unknown image format %s\n",image.getFormatName());
	return 0;
}

/*
 */
static const struct {
	GLenum format;
	const char *name;
} gl_texture_format_names[] = {
#define GL_TEXTURE_NAME(NAME) { NAME, #NAME }
	GL_TEXTURE_NAME(GL_LUMINANCE8), GL_TEXTURE_NAME(GL_LUMINANCE8_ALPHA8), GL_TEXTURE_NAME(GL_R8), GL_TEXTURE_NAME(GL_RG8),
	GL_TEXTURE_NAME(GL_RGB8), GL_TEXTURE_NAME(GL_RGBA8), GL_TEXTURE_NAME(GL_LUMINANCE8_SNORM), GL_TEXTURE_NAME(GL_LUMINANCE8_ALPHA8_SNORM),
	GL_TEXTURE_NAME(GL_R8_SNORM), GL_TEXTURE_NAME(GL_RG8_SNORM), GL_TEXTURE_NAME(GL_RGB8_SNORM), GL_TEXTURE_NAME(GL_RGBA8_SNORM),
	GL_TEXTURE_NAME(GL_LUMINANCE16), GL_TEXTURE_NAME(GL_LUMINANCE16_ALPHA16), GL_TEXTURE_NAME(GL_R16), GL_TEXTURE_NAME(GL_RG16),
	GL_TEXTURE_NAME(GL_RGB16), GL_TEXTURE_NAME(GL_RGBA16), GL_TEXTURE_NAME(GL_LUMINANCE16_SNORM), GL_TEXTURE_NAME(GL_LUMINANCE16_ALPHA16_SNORM),
	GL_TEXTURE_NAME(GL_R16_SNORM), GL_TEXTURE_NAME(GL_RG16_SNORM), GL_TEXTURE_NAME(GL_RGB16_SNORM), GL_TEXTURE_NAME(GL_RGBA16_SNORM),
	GL_TEXTURE_NAME(GL_LUMINANCE16F_ARB), GL_TEXTURE_NAME(GL_LUMINANCE_ALPHA16F_ARB), GL_TEXTURE_NAME(GL_R16F), GL_TEXTURE_NAME(GL_RG16F),
	GL_TEXTURE_NAME(GL_RGB16F), GL_TEXTURE_NAME(GL_RGBA16F), GL_TEXTURE_NAME(GL_LUMINANCE32F_ARB), GL_TEXTURE_NAME(GL_LUMINANCE_ALPHA32F_ARB),
	GL_TEXTURE_NAME(GL_R32F), GL_TEXTURE_NAME(GL_RG32F), GL_TEXTURE_NAME(GL_RGB32F), GL_TEXTURE_NAME(GL_RGBA32F),
	GL_TEXTURE_NAME(GL_RGBA4), GL_TEXTURE_NAME(GL_RGB5_A1), GL_TEXTURE_NAME(GL_RGB10_A2), GL_TEXTURE_NAME(GL_R11F_G11F_B10F),
	GL_TEXTURE_NAME(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT), GL_TEXTURE_NAME(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT),
	GL_TEXTURE_NAME(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT), GL_TEXTURE_NAME(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT),
	GL_TEXTURE_NAME(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT), GL_TEXTURE_NAME(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT),
	GL_TEXTURE_NAME(GL_COMPRESSED_RED_RGTC1), GL_TEXTURE_NAME(GL_COMPRESSED_RG_RGTC2),
	GL_TEXTURE_NAME(GL_COMPRESSED_SIGNED_RED_RGTC1), GL_TEXTURE_NAME(GL_COMPRESSED_SIGNED_RG_RGTC2),
	GL_TEXTURE_NAME(GL_DEPTH_COMPONENT16), GL_TEXTURE_NAME(GL_DEPTH_COMPONENT24), GL_TEXTURE_NAME(GL_DEPTH24_STENCIL8),
	GL_TEXTURE_NAME(GL_DEPTH_COMPONENT32F),
#undef GL_TEXTURE_NAME
};

const char *GLTexture::getInternalFormatName(GLenum f) {
	for(size_t i = 0; i < sizeof(gl_texture_format_names) / sizeof(gl_texture_format_names[0]); i++) {
		if(gl_texture_format_names[i].format == f) return gl_texture_format_names[i].name;
	}
	Log::error("GLTexture::getInternalFormatName(): unknown texture internal format 0x%04x\n",f);
	return "";
}

const char *GLTexture::getInternalFormatName() const {
	return getInternalFormatName(internal_format);
}

/******************************************************************************\
*
* Creation
*
\******************************************************************************/

/*
 */
int GLTexture::create(Image &image,int f) {
	clear();
	dlglGenTextures(1,&texture_id);
	
	width = image.getWidth();
	height = image.getHeight();
	depth = image.getDepth();
	num_mipmaps = image.getNumMipmaps();
	num_layers = image.getNumLayers();
	
	switch(image.getType()) {
		case IMAGE_2D: type = TEXTURE_2D; target = GL_TEXTURE_2D; break;
		case IMAGE_3D:
			if(f & TEXTURE_ARRAY) {
				type = TEXTURE_2D_ARRAY;
				target = GL_TEXTURE_2D_ARRAY;
				num_layers = depth;
				depth = 1;
			} else {
				type = TEXTURE_3D;
				target = GL_TEXTURE_3D;
			}
			break;
		case IMAGE_CUBE:
			type = (f & TEXTURE_ARRAY) ? TEXTURE_2D_ARRAY : TEXTURE_CUBE;
			target = (f & TEXTURE_ARRAY) ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_CUBE_MAP;
			num_layers = 6;
			break;
		case IMAGE_2D_ARRAY: type = TEXTURE_2D_ARRAY; target = GL_TEXTURE_2D_ARRAY; break;
		default:
			Log::error("GLTexture::create(): unknown image type %s\n",image.getTypeName());
			return 0;
	}
	
	if(image.isCompressedFormat()) {
		int fmt = image.getFormat();
		int keep = 0;
		if(fmt == IMAGE_FORMAT_DXT1 || fmt == IMAGE_FORMAT_DXT3 || fmt == IMAGE_FORMAT_DXT5) keep = (f & TEXTURE_DEVICE_DXT) != 0;
		else if(fmt == IMAGE_FORMAT_ATI1 || fmt == IMAGE_FORMAT_ATI2) keep = (f & TEXTURE_DEVICE_ATI) != 0;
		else {
			Log::error("GLTexture::create(): unknown image format %s\n",image.getFormatName());
			return 0;
		}
		if(keep == 0 && image.decompress() == 0) return 0;
	}
	format = getImageFormat(image.getFormat());
	
	setFlags(f);
	if(update_format(image,f) == 0) return 0;
	
	begin_change();
	if(num_mipmaps == 1 && (f & (TEXTURE_FILTER_BILINEAR | TEXTURE_FILTER_TRILINEAR))) {
		dlglTexParameteri(target,GL_GENERATE_MIPMAP,1);
	}
	if(update_image(image) == 0) {
		end_change();
		return 0;
	}
	update_parameters();
	end_change();
	get_memory_usage();
	return 1;
}

/* Level 0 only, no data; the multisample targets take their sample count.
 */
static int gl_texture_samples(int flags) {
	if(flags & TEXTURE_MULTISAMPLE_2) return 2;
	if(flags & TEXTURE_MULTISAMPLE_4) return 4;
	if(flags & TEXTURE_MULTISAMPLE_8) return 8;
	return 0;
}

int GLTexture::create2D(int w,int h,int f,int fl) {
	clear();
	type = TEXTURE_2D;
	format = f;
	width = w;
	height = h;
	int samples = gl_texture_samples(fl);
	target = (samples) ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
	dlglGenTextures(1,&texture_id);
	setFlags(fl);
	if(update_format(f,fl) == 0) return 0;
	begin_change();
	if(samples) glTexImage2DMultisample(target,samples,internal_format,width,height,GL_TRUE);
	else dlglTexImage2D(target,0,internal_format,width,height,0,pixel_format,pixel_type,nullptr);
	update_parameters();
	end_change();
	get_memory_usage();
	return 1;
}

int GLTexture::create3D(int w,int h,int d,int f,int fl) {
	clear();
	type = TEXTURE_3D;
	format = f;
	width = w;
	height = h;
	depth = d;
	target = GL_TEXTURE_3D;
	dlglGenTextures(1,&texture_id);
	setFlags(fl);
	if(update_format(f,fl) == 0) return 0;
	begin_change();
	glTexImage3D(target,0,internal_format,width,height,depth,0,pixel_format,pixel_type,nullptr);
	update_parameters();
	end_change();
	get_memory_usage();
	return 1;
}

int GLTexture::createCube(int w,int h,int f,int fl) {
	clear();
	type = TEXTURE_CUBE;
	format = f;
	width = w;
	height = h;
	num_layers = 6;
	target = GL_TEXTURE_CUBE_MAP;
	dlglGenTextures(1,&texture_id);
	setFlags(fl);
	if(update_format(f,fl) == 0) return 0;
	begin_change();
	for(int i = 0; i < 6; i++) {
		dlglTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i,0,internal_format,width,height,0,pixel_format,pixel_type,nullptr);
	}
	update_parameters();
	end_change();
	get_memory_usage();
	return 1;
}

int GLTexture::create2DArray(int w,int h,int layers,int f,int fl) {
	clear();
	type = TEXTURE_2D_ARRAY;
	format = f;
	width = w;
	height = h;
	num_layers = layers;
	int samples = gl_texture_samples(fl);
	target = (samples) ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_ARRAY;
	dlglGenTextures(1,&texture_id);
	setFlags(fl);
	if(update_format(f,fl) == 0) return 0;
	begin_change();
	if(samples) glTexImage3DMultisample(target,samples,internal_format,width,height,num_layers,GL_TRUE);
	else glTexImage3D(target,0,internal_format,width,height,num_layers,0,pixel_format,pixel_type,nullptr);
	update_parameters();
	end_change();
	get_memory_usage();
	return 1;
}

/* Luminance samples as (l, 0, 0, 1) and luminance-alpha as (l, a, 0, 1),
 * the channels of the R and RG formats; depth comparison for shadows.
 */
void GLTexture::update_parameters() {
	if(pixel_format == GL_LUMINANCE) {
		dlglTexParameteri(target,GL_TEXTURE_SWIZZLE_R,GL_RED);
		dlglTexParameteri(target,GL_TEXTURE_SWIZZLE_G,GL_ZERO);
		dlglTexParameteri(target,GL_TEXTURE_SWIZZLE_B,GL_ZERO);
		dlglTexParameteri(target,GL_TEXTURE_SWIZZLE_A,GL_ONE);
	} else if(pixel_format == GL_LUMINANCE_ALPHA) {
		dlglTexParameteri(target,GL_TEXTURE_SWIZZLE_R,GL_RED);
		dlglTexParameteri(target,GL_TEXTURE_SWIZZLE_G,GL_ALPHA);
		dlglTexParameteri(target,GL_TEXTURE_SWIZZLE_B,GL_ZERO);
		dlglTexParameteri(target,GL_TEXTURE_SWIZZLE_A,GL_ONE);
	}
	if(flags & TEXTURE_DEPTH_COMPARE) {
		dlglTexParameteri(target,GL_TEXTURE_COMPARE_MODE,GL_COMPARE_R_TO_TEXTURE);
		dlglTexParameteri(target,GL_TEXTURE_COMPARE_FUNC,GL_LEQUAL);
	}
}

/******************************************************************************\
*
* Sampler state
*
\******************************************************************************/

/*
 */
void GLTexture::setFlags(int f) {
	flags = f;
	if(texture_id == 0) return;
	begin_change();
	if((f & TEXTURE_MULTISAMPLE_MASK) == 0) {
		static const GLenum wraps[3] = { GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R };
		for(int i = 0; i < 3; i++) {
			GLint wrap = GL_REPEAT;
			if(f & (TEXTURE_CLAMP_S << i)) wrap = GL_CLAMP_TO_EDGE;
			else if(f & (TEXTURE_BORDER_S << i)) wrap = GL_CLAMP_TO_BORDER;
			dlglTexParameteri(target,wraps[i],wrap);
		}
		float one = (f & TEXTURE_BORDER_ONE) ? 1.0f : 0.0f;
		const float border[4] = { one, one, one, one };
		dlglTexParameterfv(target,GL_TEXTURE_BORDER_COLOR,border);
		
		if(f & TEXTURE_FILTER_POINT) {
			dlglTexParameteri(target,GL_TEXTURE_MIN_FILTER,GL_NEAREST);
			dlglTexParameteri(target,GL_TEXTURE_MAG_FILTER,GL_NEAREST);
		} else if(f & TEXTURE_FILTER_LINEAR) {
			dlglTexParameteri(target,GL_TEXTURE_MIN_FILTER,GL_LINEAR);
			dlglTexParameteri(target,GL_TEXTURE_MAG_FILTER,GL_LINEAR);
		} else if(f & TEXTURE_FILTER_BILINEAR) {
			dlglTexParameteri(target,GL_TEXTURE_MIN_FILTER,GL_LINEAR_MIPMAP_NEAREST);
			dlglTexParameteri(target,GL_TEXTURE_MAG_FILTER,GL_LINEAR);
		} else if(f & TEXTURE_FILTER_TRILINEAR) {
			dlglTexParameteri(target,GL_TEXTURE_MIN_FILTER,GL_LINEAR_MIPMAP_LINEAR);
			dlglTexParameteri(target,GL_TEXTURE_MAG_FILTER,GL_LINEAR);
		}
		
		int anisotropy = 1;
		if((f & TEXTURE_FILTER_POINT) == 0) {
			if(f & TEXTURE_ANISOTROPY_2) anisotropy = 2;
			else if(f & TEXTURE_ANISOTROPY_4) anisotropy = 4;
			else if(f & TEXTURE_ANISOTROPY_8) anisotropy = 8;
			else if(f & TEXTURE_ANISOTROPY_16) anisotropy = 16;
		}
		dlglTexParameteri(target,GL_TEXTURE_MAX_ANISOTROPY_EXT,anisotropy);
	}
	end_change();
}

void GLTexture::setMipOffset(int offset) {
	mip_offset = offset;
	if(texture_id == 0) return;
	begin_change();
	dlglTexParameteri(target,GL_TEXTURE_BASE_LEVEL,offset);
	end_change();
}

int GLTexture::isRenderFlipped() const {
	return 0;
}

/******************************************************************************\
*
* Binding
*
\******************************************************************************/

/*
 */
void GLTexture::bind() {
	dlglBindTexture(target,texture_id);
}

void GLTexture::unbind() {
	dlglBindTexture(GL_TEXTURE_2D,0);
}

void GLTexture::enable() {
	dlglEnable(target);
}

void GLTexture::disable() {
	dlglDisable(target);
}

void GLTexture::bind(int unit) {
	if(unit == 0) return bind();
	glActiveTexture(GL_TEXTURE0 + unit);
	bind();
	glActiveTexture(GL_TEXTURE0);
}

void GLTexture::unbind(int unit) {
	if(unit == 0) return unbind();
	glActiveTexture(GL_TEXTURE0 + unit);
	unbind();
	glActiveTexture(GL_TEXTURE0);
}

void GLTexture::enable(int unit) {
	if(unit == 0) return enable();
	glActiveTexture(GL_TEXTURE0 + unit);
	enable();
	glActiveTexture(GL_TEXTURE0);
}

void GLTexture::disable(int unit) {
	if(unit == 0) return disable();
	glActiveTexture(GL_TEXTURE0 + unit);
	disable();
	glActiveTexture(GL_TEXTURE0);
}

GLenum GLTexture::getTarget() const {
	return target;
}

GLenum GLTexture::getInternalFormat() const {
	return internal_format;
}

GLenum GLTexture::getPixelFormat() const {
	return pixel_format;
}

GLenum GLTexture::getPixelType() const {
	return pixel_type;
}

GLuint GLTexture::getTextureID() const {
	return texture_id;
}
