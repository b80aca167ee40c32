/* ObjectGuiMaterial: how the Gui of a GUI object draws into the scene.
 *
 * The GUI's pixel matrix is mapped onto the object's rectangle through the
 * shader parameter "s_gui_transform"; in the deferred pass the GUI's mask
 * and blend requests are left out.
 */

#ifndef __VELMORA_OBJECT_GUI_MATERIAL_H__
#define __VELMORA_OBJECT_GUI_MATERIAL_H__

#include "gui/GuiMaterialBase.h"

class ObjectGui;

/*
 */
class ObjectGuiMaterial : public GuiMaterialBase {
	public:
		explicit ObjectGuiMaterial(ObjectGui *object) : pass(-1), object(object) { }
		~ObjectGuiMaterial() override { }
		
		void setBufferMask(int mask) override;
		void setBlendFunc(int src,int dest) override;
		void setTransform(const mat4 &transform) override;
		
		void setPass(int p) { pass = p; }
		int getPass() const { return pass; }
		
		enum {
			// cache slot of "s_gui_transform"
			SLOT_TRANSFORM = 173,
		};
		
		// writes the first three rows of a world matrix into "s_gui_transform"
		static void set_transform(const mat4 &world);
		
	private:
		int pass;
		ObjectGui *object;
};

#endif /* __VELMORA_OBJECT_GUI_MATERIAL_H__ */
