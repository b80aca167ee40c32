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
		virtual ~NULLGui();
		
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
};

#endif /* __VELMORA_NULL_GUI_H__ */
