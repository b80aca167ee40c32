/* WidgetSpriteShader: the sprite's quads through a material's post shader.
 */

#include "base/Log.h"
#include "engine/Engine.h"
#include "render/Ffp.h"
#include "render/Render.h"
#include "render/RenderState.h"
#include "render/renderer/RenderRenderer.h"
#include "render/materials/Material.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetSpriteShader.h"

/*
 */
static const int post_pass = 16;

static RenderState *render_state() {
	return engine.render ? engine.render->getState() : nullptr;
}

/*
 */
void WidgetSpriteShaderGuiMaterial::setTransform(const mat4 &transform) {
	RenderState *state = render_state();
	if(state == nullptr) return;
	int id = state->findShaderParameter("s_modelviewprojection");
	if(id != -1) state->setShaderParameterFloat(id,transform.get(),16);
	state->flushStates();
}

/*
 */
WidgetSpriteShader::WidgetSpriteShader(Gui *gui,const char *name) : WidgetSprite(gui,name), material(nullptr) {
	gui_material = new WidgetSpriteShaderGuiMaterial();
}

WidgetSpriteShader::~WidgetSpriteShader() {
	delete gui_material;
}

/*
 */
void WidgetSpriteShader::render() {
	if(gui == nullptr) return;
	if(material == nullptr) {
		WidgetSprite::render();
		return;
	}
	Shader *shader = material->getShader(post_pass);
	if(shader == nullptr) {
		Log::error("WidgetSpriteShader::render(): can't find post shader in \"%s\" material\n",material->getName());
		return;
	}
	RenderState *state = render_state();
	RenderRenderer *renderer = engine.render ? engine.render->getRenderer() : nullptr;
	GuiMaterialBase *previous = gui->getMaterial();
	Ffp *ffp = Ffp::get();
	int screen = (previous == nullptr);
	if(screen) {
		// the drawer's vertex stream stays, its own program goes
		if(ffp) ffp->disable();
		if(state) state->clearStates();
	}
	// through the renderer, so that the post shader gets the view's and the
	// material's parameters; the GUI's matrices replace the modelview
	if(renderer) {
		renderer->saveState();
		renderer->setModelview(mat4_identity);
		renderer->setMaterial(post_pass,material);
		renderer->setShader(post_pass,shader);
	} else if(state) {
		state->setMaterial(post_pass,material);
		state->setShader(shader);
	}
	gui->setMaterial(gui_material);
	WidgetSprite::render();
	gui->setMaterial(previous);
	if(renderer) renderer->restoreState();
	else if(state) state->clearStates();
	if(screen) {
		// the Gui forgets its blend, so the next widget's reaches the device
		gui->set_blend_func(GUI_BLEND_NONE,GUI_BLEND_NONE);
		if(state) state->clearStates();
		if(ffp) ffp->enable(0);
	}
}
