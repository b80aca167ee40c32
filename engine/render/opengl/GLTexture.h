/* GLTexture: one OpenGL texture object.
 *
 * Chooses the internal format, pixel format and pixel type from the engine
 * format (blank textures) or from an image, uploads every level and layer,
 * turns the flag word into sampler state and reads level 0 back. An
 * operation that binds the texture to change it saves and restores the
 * texture state, so the binding of the active unit is the same afterwards;
 * the copies from the frame buffer leave the texture bound.
 *
 * The source is split by topic:
 *   GLTexture.cpp        formats, creation, sampler state, binding
 *   GLTextureImage.cpp   uploads, read-back, copies
 */

#ifndef __VELMORA_GL_TEXTURE_H__
#define __VELMORA_GL_TEXTURE_H__

#include "render/Texture.h"
#include "render/opengl/GLTypes.h"

/*
 */
class GLTexture : public Texture {
	public:
		GLTexture();
		GLTexture(int width,int height,int format,int flags);
		GLTexture(const char *name,int flags);
		GLTexture(Image &image,int flags);
		~GLTexture() override;
		
		// the image may be changed in place: decompressed, or made signed
		int create(Image &image,int flags) override;
		int create2D(int width,int height,int format,int flags) override;
		int create3D(int width,int height,int depth,int format,int flags) override;
		int createCube(int width,int height,int format,int flags) override;
		int create2DArray(int width,int height,int layers,int format,int flags) override;
		
		// a file that cannot be loaded gives a 2x2 texture of zeros
		int load(const char *name,int flags) override;
		// same size, layers and internal format: uploads into the same texture
		int setImage(Image &image) override;
		// level 0
		int getImage(Image &image) override;
		
		void clear() override;
		void destroy() override;
		
		void setFlags(int flags) override;
		void setMipOffset(int offset) override;
		
		int copy2D(int x_offset,int y_offset,int x,int y,int width,int height) override;
		int copyCube(int face,int x_offset,int y_offset,int x,int y,int width,int height) override;
		
		int isRenderFlipped() const override;
		
		// unbind always clears the 2D target, whatever this texture's is
		void bind();
		void unbind();
		void enable();
		void disable();
		// on a unit; GL_TEXTURE0 is active again afterwards
		void bind(int unit);
		void unbind(int unit);
		void enable(int unit);
		void disable(int unit);
		
		GLenum getTarget() const;
		GLenum getInternalFormat() const;
		GLenum getPixelFormat() const;
		GLenum getPixelType() const;
		GLuint getTextureID() const;
		
		// the internal format's OpenGL name, "" for one not in the list
		const char *getInternalFormatName() const;
		static const char *getInternalFormatName(GLenum internal_format);
		
	private:
		
		int update_format(int format,int flags);
		int update_format(const Image &image,int flags);
		int update_image(Image &image);
		void update_parameters();
		void begin_change();
		void end_change();
		
		GLenum target;
		GLenum internal_format;
		GLenum pixel_format;
		GLenum pixel_type;
		GLuint texture_id;
};

#endif /* __VELMORA_GL_TEXTURE_H__ */
