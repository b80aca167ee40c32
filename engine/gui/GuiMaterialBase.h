/* GuiMaterialBase: what a Gui drawn onto a 3D surface draws through.
 *
 * Transforms, the colour mask and the blend function go here instead of to
 * the device. The base operations do nothing; object materials and the
 * sprite shader provide the real ones.
 */

#ifndef __VELMORA_GUI_MATERIAL_BASE_H__
#define __VELMORA_GUI_MATERIAL_BASE_H__

#include "math/Mat4.h"

/*
 */
class GuiMaterialBase {
	public:
		GuiMaterialBase() { }
		virtual ~GuiMaterialBase() { }
		
		virtual void destroy() { }
		virtual void enable() { }
		virtual void disable() { }
		virtual void setBufferMask(int mask) { (void)mask; }
		virtual void setBlendFunc(int src,int dest) { (void)src; (void)dest; }
		virtual void setTransform(const mat4 &transform) { (void)transform; }
		
	private:
		GuiMaterialBase(const GuiMaterialBase&) = delete;
		GuiMaterialBase &operator=(const GuiMaterialBase&) = delete;
};

#endif /* __VELMORA_GUI_MATERIAL_BASE_H__ */
