/* GLTexture: uploads, image replacement, read-back and frame-buffer copies.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "image/Image.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLTexture.h"

/******************************************************************************\
*
* Uploads
*
\******************************************************************************/

/*
 */
static int gl_texture_is_signed(GLenum f) {
	switch(f) {
		case GL_R8_SNORM: case GL_RG8_SNORM: case GL_RGB8_SNORM: case GL_RGBA8_SNORM:
		case GL_R16_SNORM: case GL_RG16_SNORM: case GL_RGB16_SNORM: case GL_RGBA16_SNORM:
		case GL_LUMINANCE8_SNORM: case GL_LUMINANCE8_ALPHA8_SNORM: case GL_LUMINANCE16_SNORM: case GL_LUMINANCE16_ALPHA16_SNORM:
		case GL_COMPRESSED_SIGNED_RED_RGTC1: case GL_COMPRESSED_SIGNED_RG_RGTC2:
			return 1;
	}
	return 0;
}

// byte sizes fit the entry points' int; an image this large cannot be sent whole
static int gl_texture_size(size_t size) {
	return (size > 0x7fffffff) ? 0x7fffffff : (int)size;
}

/* Every level of the image into the bound texture.
 */
int GLTexture::update_image(Image &image) {
	if(gl_texture_is_signed(internal_format)) image.expand();
	
	int compressed = image.isCompressedFormat();
	int image_type = image.getType();
	int ret = 1;
	
	dlglPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
	dlglPixelStorei(GL_UNPACK_ALIGNMENT,1);
	
	if(image_type == IMAGE_2D && type == TEXTURE_2D) {
		for(int i = 0; i < image.getNumMipmaps(); i++) {
			const unsigned char *data = image.getPixels2D(i);
			if(compressed) glCompressedTexImage2D(target,i,internal_format,image.getWidth(i),image.getHeight(i),0,gl_texture_size(image.getSize(i)),data);
			else dlglTexImage2D(target,i,internal_format,image.getWidth(i),image.getHeight(i),0,pixel_format,pixel_type,data);
		}
	} else if(image_type == IMAGE_3D && type == TEXTURE_3D) {
		for(int i = 0; i < image.getNumMipmaps(); i++) {
			const unsigned char *data = image.getPixels3D(i);
			if(compressed) glCompressedTexImage3D(target,i,internal_format,image.getWidth(i),image.getHeight(i),image.getDepth(i),0,gl_texture_size(image.getSize(i)),data);
			else glTexImage3D(target,i,internal_format,image.getWidth(i),image.getHeight(i),image.getDepth(i),0,pixel_format,pixel_type,data);
		}
	} else if(image_type == IMAGE_3D && type == TEXTURE_2D_ARRAY) {
		// the slices become layers; only level 0 goes up
		const unsigned char *data = image.getPixels3D(0);
		if(compressed) glCompressedTexImage3D(target,0,internal_format,image.getWidth(),image.getHeight(),image.getDepth(),0,gl_texture_size(image.getSize(0)),data);
		else glTexImage3D(target,0,internal_format,image.getWidth(),image.getHeight(),image.getDepth(),0,pixel_format,pixel_type,data);
		num_mipmaps = 1;
	} else if(image_type == IMAGE_CUBE && type == TEXTURE_CUBE) {
		for(int f = 0; f < 6; f++) {
			for(int i = 0; i < image.getNumMipmaps(); i++) {
				const unsigned char *data = image.getPixelsCube(f,i);
				GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X + f;
				if(compressed) glCompressedTexImage2D(face,i,internal_format,image.getWidth(i),image.getHeight(i),0,gl_texture_size(image.getSize(i)),data);
				else dlglTexImage2D(face,i,internal_format,image.getWidth(i),image.getHeight(i),0,pixel_format,pixel_type,data);
			}
		}
	} else if((image_type == IMAGE_CUBE || image_type == IMAGE_2D_ARRAY) && type == TEXTURE_2D_ARRAY) {
		// the layers of one level, one after the other
		int layers = image.getNumLayers();
		size_t size = image.getSize(0) * (size_t)layers;
		unsigned char *buffer = (size <= 0xffffffffu) ? (unsigned char*)Memory::allocate((unsigned int)size) : nullptr;
		if(buffer == nullptr) {
			Log::error("GLTexture::update_image(): can't allocate %llu bytes\n",(unsigned long long)size);
			ret = 0;
		}
		for(int i = 0; buffer && i < image.getNumMipmaps(); i++) {
			size_t level = image.getSize(i);
			for(int l = 0; l < layers; l++) {
				const unsigned char *src = (image_type == IMAGE_CUBE) ? image.getPixelsCube(l,i) : image.getPixels2DArray(l,i);
				memcpy(buffer + level * l,src,level);
			}
			if(compressed) glCompressedTexImage3D(target,i,internal_format,image.getWidth(i),image.getHeight(i),layers,0,gl_texture_size(level * layers),buffer);
			else glTexImage3D(target,i,internal_format,image.getWidth(i),image.getHeight(i),layers,0,pixel_format,pixel_type,buffer);
		}
		Memory::deallocate(buffer);
	} else {
		Log::error("GLTexture::update_image(): unknown texture type %s\n",getTypeName());
		ret = 0;
	}
	
	dlglPopClientAttrib();
	return ret;
}

/* The same storage takes an image of the same size, layers and internal
 * format; anything else makes the texture anew.
 */
int GLTexture::setImage(Image &image) {
	GLenum old_internal_format = internal_format;
	GLenum old_pixel_format = pixel_format;
	GLenum old_pixel_type = pixel_type;
	if(update_format(image,flags) == 0) {
		internal_format = old_internal_format;
		pixel_format = old_pixel_format;
		pixel_type = old_pixel_type;
		return 0;
	}
	int layers = image.getNumLayers();
	if(image.getType() == IMAGE_3D && type == TEXTURE_2D_ARRAY) layers = image.getDepth();
	int same_depth = (type == TEXTURE_2D_ARRAY && image.getType() == IMAGE_3D) || image.getDepth() == depth;
	if(texture_id && image.getWidth() == width && image.getHeight() == height && same_depth &&
		layers == num_layers && internal_format == old_internal_format) {
		begin_change();
		int ret = update_image(image);
		end_change();
		return ret;
	}
	return create(image,flags);
}

/* A missing file is no failure: a 2x2 texture of zeros stands in.
 */
int GLTexture::load(const char *name,int f) {
	Image image;
	if(name == nullptr || image.load(name) == 0) {
		image.create2D(2,2,IMAGE_FORMAT_RGBA8);
		memset(image.getPixels(),0,image.getSize());
	}
	return create(image,f);
}

/******************************************************************************\
*
* Read-back
*
\******************************************************************************/

/*
 */
static int gl_texture_image_format(GLenum f) {
	switch(f) {
		case GL_LUMINANCE8: case GL_R8: case GL_R8_SNORM: case GL_LUMINANCE8_SNORM: return IMAGE_FORMAT_R8;
		case GL_LUMINANCE8_ALPHA8: case GL_RG8: case GL_RG8_SNORM: case GL_LUMINANCE8_ALPHA8_SNORM: return IMAGE_FORMAT_RG8;
		case GL_RGB8: case GL_RGB8_SNORM: return IMAGE_FORMAT_RGB8;
		case GL_RGBA8: case GL_RGBA8_SNORM: return IMAGE_FORMAT_RGBA8;
		case GL_LUMINANCE16: case GL_R16: case GL_R16_SNORM: case GL_LUMINANCE16_SNORM: return IMAGE_FORMAT_R16;
		case GL_LUMINANCE16_ALPHA16: case GL_RG16: case GL_RG16_SNORM: case GL_LUMINANCE16_ALPHA16_SNORM: return IMAGE_FORMAT_RG16;
		case GL_RGB16: case GL_RGB16_SNORM: return IMAGE_FORMAT_RGB16;
		case GL_RGBA16: case GL_RGBA16_SNORM: return IMAGE_FORMAT_RGBA16;
		case GL_R16F: case GL_LUMINANCE16F_ARB: return IMAGE_FORMAT_R16F;
		case GL_RG16F: case GL_LUMINANCE_ALPHA16F_ARB: return IMAGE_FORMAT_RG16F;
		case GL_RGB16F: return IMAGE_FORMAT_RGB16F;
		case GL_RGBA16F: return IMAGE_FORMAT_RGBA16F;
		case GL_R32F: case GL_LUMINANCE32F_ARB: return IMAGE_FORMAT_R32F;
		case GL_RG32F: case GL_LUMINANCE_ALPHA32F_ARB: return IMAGE_FORMAT_RG32F;
		case GL_RGB32F: return IMAGE_FORMAT_RGB32F;
		case GL_RGBA32F: return IMAGE_FORMAT_RGBA32F;
		case GL_RGB5: return IMAGE_FORMAT_R5G6B5;
		case GL_RGBA4: return IMAGE_FORMAT_RGBA4;
		case GL_RGB5_A1: return IMAGE_FORMAT_RGB5A1;
		case GL_RGB10_A2: return IMAGE_FORMAT_RGB10A2;
	}
	return -1;
}

int GLTexture::getImage(Image &image) {
	int image_format = gl_texture_image_format(internal_format);
	if(image_format < 0) {
		Log::error("GLTexture::getImage(): unknown texture format %s\n",getFormatName());
		return 0;
	}
	if(type != TEXTURE_2D && type != TEXTURE_3D && type != TEXTURE_CUBE && type != TEXTURE_2D_ARRAY) {
		Log::error("GLTexture::getImage(): unknown texture type %s\n",getTypeName());
		return 0;
	}
	// multisample storage cannot be read back as an image
	if(target == GL_TEXTURE_2D_MULTISAMPLE || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY) {
		Log::error("GLTexture::getImage(): unknown texture type %s\n",getTypeName());
		return 0;
	}
	
	int ret = 0;
	switch(type) {
		case TEXTURE_2D: ret = image.create2D(width,height,image_format,1,0); break;
		case TEXTURE_3D: ret = image.create3D(width,height,depth,image_format,1,0); break;
		case TEXTURE_CUBE: ret = image.createCube(width,height,image_format,1,0); break;
		case TEXTURE_2D_ARRAY: ret = image.create2DArray(width,height,num_layers,image_format,1,0); break;
	}
	if(ret == 0) return 0;
	
	begin_change();
	dlglPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
	dlglPixelStorei(GL_PACK_ALIGNMENT,1);
	if(type == TEXTURE_CUBE) {
		for(int f = 0; f < 6; f++) dlglGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f,0,pixel_format,pixel_type,image.getPixelsCube(f,0));
	} else {
		dlglGetTexImage(target,0,pixel_format,pixel_type,image.getPixels());
	}
	dlglPopClientAttrib();
	end_change();
	return 1;
}

/******************************************************************************\
*
* Copies from the frame buffer
*
\******************************************************************************/

/*
 */
int GLTexture::copy2D(int x_offset,int y_offset,int x,int y,int w,int h) {
	if(type != TEXTURE_2D || target != GL_TEXTURE_2D) {
		Log::error("GLTexture::copy2D(): bad texture type %s\n",getTypeName());
		return 0;
	}
	if(w < 0) w = width;
	if(h < 0) h = height;
	bind();
	dlglCopyTexSubImage2D(target,0,x_offset,y_offset,x,y,w,h);
	return 1;
}

int GLTexture::copyCube(int face,int x_offset,int y_offset,int x,int y,int w,int h) {
	if(type != TEXTURE_CUBE) {
		Log::error("GLTexture::copyCube(): bad texture type %s\n",getTypeName());
		return 0;
	}
	// a face outside 0 to 5 would name another target
	if(face < 0 || face > 5) {
		Log::error("GLTexture::copyCube(): bad face %d\n",face);
		return 0;
	}
	if(w < 0) w = width;
	if(h < 0) h = height;
	bind();
	dlglCopyTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,0,x_offset,y_offset,x,y,w,h);
	return 1;
}
