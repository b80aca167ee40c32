/* ObjectGuiMaterial: the GUI's matrix onto the object's rectangle, and the
 * mask and blend requests outside the deferred pass.
 */

#include "engine/Engine.h"
#include "math/Transform.h"
#include "objects/gui/ObjectGui.h"
#include "objects/gui/ObjectGuiMaterial.h"
#include "render/Render.h"
#include "render/RenderState.h"
#include "render/renderer/RenderRenderer.h"

/*
 */
static RenderState *get_state() {
	return engine.render ? engine.render->getState() : nullptr;
}

// Pass 1 drops the request, as does a missing render state. The pass starts at -1, so requests go
// through until setPass(1) is called.
void ObjectGuiMaterial::setBufferMask(int mask) {
	RenderState *state = get_state();
	if(pass == 1 || state == nullptr) return;
	state->setBufferMask(mask);
	state->flushStates();
}

void ObjectGuiMaterial::setBlendFunc(int src,int dest) {
	RenderState *state = get_state();
	if(pass == 1 || state == nullptr) return;
	state->setBlendFunc(src,dest);
	state->flushStates();
}

void ObjectGuiMaterial::set_transform(const mat4 &world) {
	RenderState *state = get_state();
	if(state == nullptr) return;
	// An id of -1 means the parameter was not found; the upload is then skipped, but the states
	// are still flushed at the end.
	int id = state->findShaderParameter("s_gui_transform",SLOT_TRANSFORM);
	if(id != -1) {
		float rows[12];
		// Row i fills rows[i * 4] to rows[i * 4 + 3], with the translation in the last element.
		// The fourth row is left out because an affine matrix has 0, 0, 0, 1 there.
		for(int i = 0; i < 3; i++) {
			vec4 r = world.getRow(i);
			rows[i * 4 + 0] = r.x;
			rows[i * 4 + 1] = r.y;
			rows[i * 4 + 2] = r.z;
			rows[i * 4 + 3] = r.w;
		}
		state->setShaderParameterFloatArray(id,rows,4,3);
	}
	state->flushStates();
}

// With a 2 x 1 rectangle, a 200 x 100 screen and identity m, pixel (0, 0) moves to (-1, -0.5) and
// the half turn about x makes it (-1, 0.5), the top-left corner; pixel (200, 100) ends at (1,
// -0.5).
void ObjectGuiMaterial::setTransform(const mat4 &m) {
	if(object == nullptr) return;
	float w = object->physical_width;
	float h = object->physical_height;
	// Both sizes are 0 without a Gui, and the scale then becomes 0 instead of dividing by zero.
	int sw = object->getScreenWidth();
	int sh = object->getScreenHeight();
	// GUI pixels onto the rectangle, y pointing down from its top-left corner
	mat4 M = rotateX(180.0f) * translate(-w * 0.5f,-h * 0.5f,0.0f) *
		scale((sw > 0) ? w / (float)sw : 0.0f,(sh > 0) ? h / (float)sh : 0.0f,1.0f) * m;
	RenderRenderer *renderer = engine.render ? engine.render->getRenderer() : nullptr;
	set_transform(object->get_frame(renderer ? renderer->getIModelview() : mat4_identity) * M);
}
