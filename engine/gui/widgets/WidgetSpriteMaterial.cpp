/* WidgetSpriteMaterial: the preview render and the sRGB drawing.
 */

#include "engine/Engine.h"
#include "render/Ffp.h"
#include "render/Render.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetSpriteMaterial.h"

/*
 */
WidgetSpriteMaterial::WidgetSpriteMaterial(Gui *gui,int width,int height) : WidgetSprite(gui,nullptr), material(nullptr),
	primitive(WIDGET_SPRITE_MATERIAL_PRIMITIVE_BOX) {
	setBlendFunc(GUI_BLEND_NONE,GUI_BLEND_NONE);
	// This stays null without a render manager, and the other methods check for that.
	render_target = widget_sprite_create_target("WidgetSpriteMaterial",width,height);
}

// The members go before the base class deletes its layers, so a layer still pointing at the
// target's texture would be left with a dangling pointer.
WidgetSpriteMaterial::~WidgetSpriteMaterial() {
	for(int i = 0; i < layers.size(); i++) {
		if(layers[i]->source.owned == 0) layers[i]->source.texture = nullptr;
	}
}

/*
 */
Mesh *WidgetSpriteMaterial::get_mesh() const {
	if(engine.render == nullptr) return nullptr;
	switch(primitive) {
		case WIDGET_SPRITE_MATERIAL_PRIMITIVE_BOX: return engine.render->getBoxMesh();
		case WIDGET_SPRITE_MATERIAL_PRIMITIVE_SPHERE: return engine.render->getSphereMesh();
		case WIDGET_SPRITE_MATERIAL_PRIMITIVE_DODECAHEDRON: return engine.render->getDodecahedronMesh();
	}
	// An unknown primitive ends here, since setPrimitive() stores whatever it is given.
	return nullptr;
}

// Draws into whichever target is enabled, so update() and renderImage() enable theirs first.
void WidgetSpriteMaterial::render_preview() {
	Mesh *mesh = get_mesh();
	// no mesh reaches the renderer with a material: the grey clear shows
	engine.render->renderMaterial(projection,modelview,mesh ? material : nullptr,mesh);
}

void WidgetSpriteMaterial::update(float ifps) {
	TextureRender *target = render_target.get();
	if(target && engine.render) {
		target->enable();
		render_preview();
		target->flush();
		target->disable();
	}
	// Without a target the layer gets no texture here, and render_layers() skips layers that have
	// none.
	Texture *texture = target ? target->getColorTexture(0) : nullptr;
	// drawn like the live view, so it is shown the same way up
	if(texture) setRender(texture,texture->isRenderFlipped() == 0);
	WidgetSprite::update(ifps);
}

void WidgetSpriteMaterial::render() {
	Ffp *ffp = Ffp::get();
	if(ffp == nullptr || engine.render == nullptr || engine.render->getSRGB() == 0) {
		WidgetSprite::render();
		return;
	}
	// every layer through the gamma mode
	ffp->disable();
	// The mode covers everything the base class draws, and mode 0 is put back afterwards so that
	// later widgets are not drawn with it.
	ffp->enable(4);
	WidgetSprite::render();
	ffp->disable();
	ffp->enable(0);
}

void WidgetSpriteMaterial::renderImage(Image &image) {
	// Cleared first, so a caller gets an empty image rather than old pixels when there is no
	// target or renderer.
	image.clear();
	TextureRender *target = render_target.get();
	if(target == nullptr || engine.render == nullptr) return;
	target->enable();
	// Renders afresh instead of reading the last update's picture, so a material or matrix set
	// just before the call already shows.
	render_preview();
	target->flush();
	// The readback comes after the flush, once the preview's drawing has been submitted.
	widget_sprite_read_target(target,image);
	target->disable();
}
