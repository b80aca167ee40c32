/* WidgetSpriteShader: a sprite drawn through the post shader of a material.
 *
 * While it draws, its own Gui material turns every Gui matrix into the
 * shader's "s_modelviewprojection"; the material's render state decides
 * blending and masks. Without a material it is a plain sprite.
 */

#ifndef __VELMORA_WIDGET_SPRITE_SHADER_H__
#define __VELMORA_WIDGET_SPRITE_SHADER_H__

#include "gui/GuiMaterialBase.h"
#include "gui/widgets/WidgetSprite.h"

class Material;

/*
 */
class WidgetSpriteShaderGuiMaterial : public GuiMaterialBase {
	public:
		WidgetSpriteShaderGuiMaterial() { }
		~WidgetSpriteShaderGuiMaterial() override { }
		void setTransform(const mat4 &transform) override;
};

/*
 */
class WidgetSpriteShader : public WidgetSprite {
	public:
		WidgetSpriteShader(Gui *gui,const char *name = nullptr);
		~WidgetSpriteShader() override;
		
		// borrowed; it must outlive its use by the sprite
		void setMaterial(Material *m) { material = m; }
		Material *getMaterial() const { return material; }
		
		void render() override;
		
	private:
		Material *material;
		GuiMaterialBase *gui_material;
};

#endif /* __VELMORA_WIDGET_SPRITE_SHADER_H__ */
