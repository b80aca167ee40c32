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
		~GLGui() override;
		
		void render(int x,int y,int buttons,int show) override;
		
		Font *create_font(const char *name) const override;
		Texture *create_texture(Image &image) const override;
		
		void set_buffer_mask(int mask) override;
		void set_blend_func(int src,int dest) override;
		
		void stencil_begin() override;
		void stencil_end() override;
		void stencil_enable() override;
		void stencil_disable() override;
		void stencil_ref_incr_begin() override;
		void stencil_ref_decr_begin() override;
		void stencil_ref_end() override;
		
		void render_quad_begin(Texture *texture) override;
		void render_quad_end() override;
		void render_line_begin() override;
		void render_line_end() override;
		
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
