/* WidgetSpriteRender: the render target, its refresh period and readback.
 */

#include <math.h>

#include "base/Log.h"
#include "engine/Engine.h"
#include "render/Render.h"
#include "render/RenderState.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetSpriteRender.h"

/******************************************************************************\
*
* Shared target handling
*
\******************************************************************************/

/*
 */
static int clamp_size(const char *owner,const char *what,int size) {
	int limit = (engine.render) ? engine.render->get_texture_size(size) : size;
	int ret = size;
	if(ret < 1) ret = 1;
	else if(limit >= 1 && ret > limit) ret = limit;
	if(ret != size) Log::error("%s::%s(): bad %s %d, clamped to %d\n",owner,owner,what,size,ret);
	return ret;
}

TextureRender *widget_sprite_create_target(const char *owner,int width,int height) {
	if(engine.render_manager == nullptr) return nullptr;
	width = clamp_size(owner,"width",width);
	height = clamp_size(owner,"height",height);
	TextureRender *target = engine.render_manager->createTextureRender2D(width,height,TEXTURE_RENDER_COLOR | TEXTURE_RENDER_DEPTH_24 | TEXTURE_RENDER_COLOR_RGBA8);
	RenderState *state = (engine.render) ? engine.render->getState() : nullptr;
	if(target && state) {
		const float zero[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
		target->enable();
		state->clearBuffer(RENDER_BUFFER_ALL,zero,1.0f,0);
		target->flush();
		target->disable();
	}
	return target;
}

void widget_sprite_read_target(TextureRender *target,Image &image) {
	Texture *texture = target->getColorTexture(0);
	if(texture) texture->getImage(image);
}

/******************************************************************************\
*
* WidgetSpriteRender
*
\******************************************************************************/

/*
 */
WidgetSpriteRender::WidgetSpriteRender(Gui *gui,int width,int height) : WidgetSprite(gui,nullptr), ifps(0.04f),
	render_time(0.0f), shadows(0) {
	setIFps(0.04f);
	setBlendFunc(GUI_BLEND_NONE,GUI_BLEND_NONE);
	render_target = widget_sprite_create_target("WidgetSpriteRender",width,height);
}

WidgetSpriteRender::~WidgetSpriteRender() {
	// layer 0 shows the target's texture: forget it before the target goes
	for(int i = 0; i < layers.size(); i++) {
		if(layers[i]->source.owned == 0) layers[i]->source.texture = nullptr;
	}
}

/*
 */
void WidgetSpriteRender::setIFps(float i) {
	ifps = (i > 1e-6f) ? i : 1e-6f;
}

void WidgetSpriteRender::update(float frame_ifps) {
	TextureRender *target = render_target.get();
	render_time += frame_ifps;
	if(render_time > ifps) {
		// missed periods are dropped, not caught up
		render_time -= ifps * floorf(render_time / ifps);
		if(target && engine.render) {
			target->enable();
			engine.render->renderViewport(projection,modelview,post_materials.get(),shadows);
			target->flush();
			target->disable();
		}
	}
	Texture *texture = target ? target->getColorTexture(0) : nullptr;
	if(texture) setRender(texture,texture->isRenderFlipped() == 0);
	WidgetSprite::update(frame_ifps);
}

void WidgetSpriteRender::renderImage(Image &image) {
	image.clear();
	TextureRender *target = render_target.get();
	if(target == nullptr || engine.render == nullptr) return;
	target->enable();
	engine.render->renderViewport(projection,modelview,post_materials.get(),shadows);
	target->flush();
	widget_sprite_read_target(target,image);
	target->disable();
}
