/* NULLGui: the GUI root of the do-nothing back end.
 *
 * Lays out, measures and runs callbacks as on OpenGL; fonts and textures
 * keep sizes only, and device state goes nowhere (to the GUI material when
 * one is set).
 */

#ifndef __VELMORA_NULL_GUI_H__
#define __VELMORA_NULL_GUI_H__

#include "gui/Gui.h"

/*
 */
class NULLGui : public Gui {
	public:
		NULLGui();
		NULLGui(const char *path);
		~NULLGui() override;
		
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
};

#endif /* __VELMORA_NULL_GUI_H__ */
