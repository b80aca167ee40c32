/* GLTextureClipmap: level textures, block writes, flags and binding.
 */

#include "image/Image.h"
#include "render/Texture.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLTexture.h"
#include "render/opengl/GLTextureClipmap.h"

/*
 */
GLTextureClipmap::GLTextureClipmap() : array_layout(0) {
	
}

// The base's create runs in this body because virtual calls such as create_textures reach this
// class only once the base part has been constructed.
GLTextureClipmap::GLTextureClipmap(Image &image,int clip,int flags) : array_layout(0) {
	TextureClipmap::create(image,clip,flags);
}

GLTextureClipmap::GLTextureClipmap(const char *name,int flags) : array_layout(0) {
	TextureClipmap::load(name,flags);
}

// The textures must go here, since the base destructor can no longer reach this class's overrides
// or its list.
GLTextureClipmap::~GLTextureClipmap() {
	GLTextureClipmap::clear();
}

/*
 */
void GLTextureClipmap::delete_textures(int forget) {
	// With forget set, destroy() zeroes the texture name first, so the GLTexture destructor frees
	// the object without calling glDeleteTextures on a name that is no longer ours.
	for(int i = 0; i < textures.size(); i++) {
		if(forget) textures[i]->destroy();
		delete textures[i];
	}
	textures.clear();
}

void GLTextureClipmap::clear() {
	TextureClipmap::clear();
	delete_textures(0);
}

// the base builds the textures again through create_textures
void GLTextureClipmap::destroy() {
	// Must precede the base call: a rebuild enters create_textures, which starts with
	// delete_textures(0) and would delete the old names in GL if they were still listed.
	delete_textures(1);
	TextureClipmap::destroy();
}

int GLTextureClipmap::getMemoryUsage() const {
	int ret = 0;
	for(int i = 0; i < textures.size(); i++) ret += textures[i]->getMemoryUsage();
	return ret;
}

/* Only the device's RGTC bit lets ATI data stay compressed: 0x4 merely tells
 * the base to keep its images compressed, which a device without RGTC
 * cannot sample.
 */
int GLTextureClipmap::getTextureFlags(int f) {
	int ret = 0;
	if(f & TEXTURE_CLIPMAP_SRGB) ret |= TEXTURE_SRGB;
	if(f & TEXTURE_CLIPMAP_DXT) ret |= TEXTURE_DEVICE_DXT;
	if(f & TEXTURE_CLIPMAP_DEVICE_ATI) ret |= TEXTURE_DEVICE_ATI;
	if(f & TEXTURE_CLIPMAP_DEVICE_RG) ret |= TEXTURE_DEVICE_RG;
	if(f & TEXTURE_CLIPMAP_DEVICE_SNORM) ret |= TEXTURE_DEVICE_SNORM;
	return ret;
}

/* Clip levels first, zero-filled, then the last level from the base's image.
 */
void GLTextureClipmap::create_textures() {
	delete_textures(0);
	int num_levels = mipmaps.size();
	if(num_levels <= 0) return;
	
	int texture_flags = getTextureFlags(flags);
	int image_format = get_image_format();
	// With 4 levels, the array layout gives two textures (an array of 3 layers, then the last
	// level); otherwise there are four. A single level never uses an array.
	array_layout = (num_levels >= 2 && (flags & TEXTURE_CLIPMAP_DEVICE_ARRAY));
	
	if(num_levels >= 2) {
		if(array_layout) {
			Image image;
			// The depth becomes the layer count: TEXTURE_ARRAY makes GLTexture::create turn a 3D
			// image into a 2D array.
			image.create3D(clip,clip,num_levels - 1,image_format,1);
			GLTexture *texture = new GLTexture();
			texture->create(image,texture_flags | TEXTURE_ARRAY | TEXTURE_FILTER_LINEAR);
			textures.append(texture);
		} else {
			for(int i = 0; i < num_levels - 1; i++) {
				Image image;
				image.create2D(clip,clip,image_format,1);
				GLTexture *texture = new GLTexture();
				texture->create(image,texture_flags | TEXTURE_FILTER_LINEAR);
				textures.append(texture);
			}
		}
	}
	
	Image last;
	Image *source = get_last_image();
	// A separate Image object is passed on because GLTexture::create may decompress its argument
	// in place.
	if(source) last = *source;
	GLTexture *texture = new GLTexture();
	if(last.isLoaded()) texture->create(last,texture_flags | TEXTURE_FILTER_BILINEAR | TEXTURE_CLAMP);
	// Appended even when there is no image, so that the last entry stands for the last level in
	// every case.
	textures.append(texture);
}

// The index is a position in the list, not a level: in the array layout 0 is the whole array and 1
// the last level.
Texture *GLTextureClipmap::get_texture(int index) const {
	if(index < 0 || index >= textures.size()) return nullptr;
	return textures[index];
}

/* The last level is the last entry in either layout.
 */
void GLTextureClipmap::copy_texture(int level,Image &image) const {
	if(textures.size() == 0) return;
	int index = (level >= mipmaps.size() - 1) ? textures.size() - 1 : ((array_layout) ? 0 : level);
	// setImage replaces a whole texture, so it cannot fill one layer; layers are written by the
	// block overload below.
	if(array_layout && index == 0 && level < mipmaps.size() - 1) return;
	textures[index]->setImage(image);
}

/* One streamed block at (x, y) of a clip level; compressed blocks go in as
 * they are where the texture kept compression, else decompressed.
 */
void GLTextureClipmap::copy_texture(int level,int x,int y,Image &image) const {
	if(level < 0 || level >= mipmaps.size() - 1) return;
	int index = (array_layout) ? 0 : level;
	if(index >= textures.size()) return;
	GLTexture *texture = textures[index];
	if(texture->getTextureID() == 0) return;
	
	GLenum target = texture->getTarget();
	dlglPushAttrib(GL_TEXTURE_BIT);
	dlglBindTexture(target,texture->getTextureID());
	dlglPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
	// Rows are read without padding; at the default alignment of 4, a 3-pixel RGB8 row of 9 bytes
	// would be read as 12.
	dlglPixelStorei(GL_UNPACK_ALIGNMENT,1);
	
	// The texture is uncompressed when create had to decompress its image for the device, even
	// though streamed blocks may still arrive compressed.
	if(texture->isCompressedFormat() == 0) {
		Image decompressed;
		const Image *src = &image;
		if(image.isCompressedFormat()) {
			decompressed = image;
			decompressed.decompress();
			src = &decompressed;
		}
		const unsigned char *data = src->getPixels();
		// The clip level selects the layer through the z offset; the mip level stays 0.
		if(array_layout) glTexSubImage3D(target,0,x,y,level,src->getWidth(),src->getHeight(),1,texture->getPixelFormat(),texture->getPixelType(),data);
		else dlglTexSubImage2D(target,0,x,y,src->getWidth(),src->getHeight(),texture->getPixelFormat(),texture->getPixelType(),data);
	} else {
		int size = (int)image.getSize(0);
		const unsigned char *data = image.getPixels();
		if(array_layout) glCompressedTexSubImage3D(target,0,x,y,level,image.getWidth(),image.getHeight(),1,texture->getInternalFormat(),size,data);
		else glCompressedTexSubImage2D(target,0,x,y,image.getWidth(),image.getHeight(),texture->getInternalFormat(),size,data);
	}
	
	dlglPopClientAttrib();
	dlglPopAttrib();
}

/*
 */
void GLTextureClipmap::set_flags(int level_flags,int last_flags) const {
	for(int i = 0; i < textures.size(); i++) {
		textures[i]->setFlags((i == textures.size() - 1) ? last_flags : level_flags);
	}
}

void GLTextureClipmap::bind(int unit) const {
	// In the array layout, unit 2 gets the array and unit 3 the last level; with separate
	// textures, 4 levels take units 2 to 5.
	for(int i = 0; i < textures.size(); i++) textures[i]->bind(unit + i);
}

void GLTextureClipmap::unbind(int unit) const {
	for(int i = 0; i < textures.size(); i++) textures[i]->unbind(unit + i);
}
