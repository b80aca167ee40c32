/* WidgetSpriteMaterial: a material on a box, a sphere or a dodecahedron.
 *
 * The preview is rendered into the sprite's own target every update and
 * shown on layer 0. A primitive outside the three previews the grey clear.
 */

#ifndef __VELMORA_WIDGET_SPRITE_MATERIAL_H__
#define __VELMORA_WIDGET_SPRITE_MATERIAL_H__

#include "gui/widgets/WidgetSpriteRender.h"

class Material;
class Mesh;

enum {
	WIDGET_SPRITE_MATERIAL_PRIMITIVE_BOX = 0,
	WIDGET_SPRITE_MATERIAL_PRIMITIVE_SPHERE,
	WIDGET_SPRITE_MATERIAL_PRIMITIVE_DODECAHEDRON,
};

/*
 */
class WidgetSpriteMaterial : public WidgetSprite {
	public:
		WidgetSpriteMaterial(Gui *gui,int width,int height);
		~WidgetSpriteMaterial() override;
		
		void setProjection(const mat4 &m) { projection = m; }
		const mat4 &getProjection() const { return projection; }
		void setModelview(const mat4 &m) { modelview = m; }
		const mat4 &getModelview() const { return modelview; }
		// borrowed
		void setMaterial(Material *m) { material = m; }
		Material *getMaterial() const { return material; }
		// any value is stored
		void setPrimitive(int p) { primitive = p; }
		int getPrimitive() const { return primitive; }
		// the shared mesh of the primitive, null outside the three
		Mesh *get_mesh() const;
		TextureRender *getTextureRender() const { return render_target.get(); }
		
		void update(float ifps) override;
		void render() override;
		void renderImage(Image &image);
		
	private:
		void render_preview();
		
		mat4 projection;
		mat4 modelview;
		Material *material;
		int primitive;
		RenderPtr<TextureRender> render_target;
};

#endif /* __VELMORA_WIDGET_SPRITE_MATERIAL_H__ */
