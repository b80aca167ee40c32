/* GLGui: the OpenGL back end of the GUI root.
 *
 * Makes OpenGL fonts and textures, and keeps the colour mask, the blend
 * pair and the depth of nested stencil regions in a small cache, so that
 * repeated requests make no GL call. The cache is reset at every render
 * to what the frame starts with; with a GUI material the mask and blend
 * requests go to the material.
 */

#ifndef __VELMORA_GL_GUI_H__
#define __VELMORA_GL_GUI_H__

#include "gui/Gui.h"

/*
 */
class GLGui : public Gui {
	public:
		GLGui();
		GLGui(const char *path);
		virtual ~GLGui();
		
		virtual void render(int x,int y,int buttons,int show);
		
		virtual Font *create_font(const char *name) const;
		virtual Texture *create_texture(Image &image) const;
		
		virtual void set_buffer_mask(int mask);
		virtual void set_blend_func(int src,int dest);
		
		virtual void stencil_begin();
		virtual void stencil_end();
		virtual void stencil_enable();
		virtual void stencil_disable();
		virtual void stencil_ref_incr_begin();
		virtual void stencil_ref_decr_begin();
		virtual void stencil_ref_end();
		
		virtual void render_quad_begin(Texture *texture);
		virtual void render_quad_end();
		virtual void render_line_begin();
		virtual void render_line_end();
		
		// a TrueType font for null or a name holding ".ttf" or ".TTF"
		static int is_ttf_name(const char *name);
		
		int getStencilDepth() const { return stencil_depth; }
		
	private:
		void reset_cache();
		
		int buffer_mask;
		int blend_src;
		int blend_dest;
		int stencil_depth;
};

#endif /* __VELMORA_GL_GUI_H__ */
