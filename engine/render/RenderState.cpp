/* RenderState: the back-end-independent cache of the GPU pipeline state.
 */

#include "base/Log.h"
#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "render/Render.h"
#include "render/Shader.h"
#include "render/RenderState.h"

/*
 */
RenderStateMaterialHooks RenderState::material_hooks = { nullptr, nullptr };

/*
 */
RenderState::RenderState() {
	// The winding and the deferred textures get their first values here because clear_states()
	// leaves them alone. A later clear therefore keeps whatever winding is current.
	polygon_front = RENDER_POLYGON_FRONT_CCW;
	deferred_color_texture = nullptr;
	deferred_depth_texture = nullptr;
	deferred_light_texture = nullptr;
	clear_states();
}

RenderState::~RenderState() {
	
}

/*
 */
void RenderState::destroy() {
	clear_states();
}

// Only the three deferred pointers are dropped. The cached states, shader, material and texture
// table carry over into the frame.
void RenderState::beginFrame() {
	deferred_color_texture = nullptr;
	deferred_depth_texture = nullptr;
	deferred_light_texture = nullptr;
}

void RenderState::endFrame() {
	deferred_color_texture = nullptr;
	deferred_depth_texture = nullptr;
	deferred_light_texture = nullptr;
}

/*
 */
void RenderState::clear_states() {
	// These are plain writes to the cache, so the device matches them only if the caller brings it
	// to the same state. The material pointer is cleared too, so setting the same material
	// afterwards counts as a change and runs the update hook again.
	scissor_test = 0;
	buffer_mask = RENDER_BUFFER_ALL;
	depth_func = RENDER_DEPTH_NONE;
	blend_src_func = RENDER_BLEND_NONE;
	blend_dest_func = RENDER_BLEND_NONE;
	alpha_func = RENDER_ALPHA_NONE;
	polygon_cull = RENDER_POLYGON_CULL_NONE;
	polygon_fill = RENDER_POLYGON_FILL_SOLID;
	polygon_bias = 0.0f;
	polygon_slope = 0.0f;
	shader = nullptr;
	material = nullptr;
	for(int i = 0; i < NUM_STAGES; i++) {
		for(int j = 0; j < NUM_UNITS; j++) {
			textures[i][j] = nullptr;
		}
	}
}

/*
 */
Texture *RenderState::getTexture(int stage,int unit) const {
	// The check must come before the read, since the table is a plain array with no bounds of its
	// own.
	if(isTextureSlot(stage,unit) == 0) {
		Log::error("RenderState::getTexture(): bad stage %d or unit %d\n",stage,unit);
		return nullptr;
	}
	return textures[stage][unit];
}

/*
 */
void RenderState::setMaterialHooks(const RenderStateMaterialHooks *hooks) {
	// The struct is copied, so the caller's copy need not outlive the call. The hooks are static
	// and so shared by every RenderState object.
	if(hooks) material_hooks = *hooks;
	else {
		material_hooks.update = nullptr;
		material_hooks.getTextures = nullptr;
	}
}

/*
 */
void RenderState::setMaterial(Material *m) {
	// Setting the same pointer again does not run the update hook. A null material is cached
	// without calling it.
	if(material == m) return;
	material = m;
	if(material && material_hooks.update) material_hooks.update(material);
}

// Updates the material if it changed, asks the hook for its textures in this pass, lays them out
// in a local table and then binds whole stages through setTexture().
void RenderState::setMaterial(int pass,Material *m) {
	
	if(material != m) {
		material = m;
		// A null material returns before any binding, so textures already bound stay as they are.
		if(material == nullptr) return;
		if(material_hooks.update) material_hooks.update(material);
	} else if(material == nullptr) {
		return;
	}
	
	// an unchanged material is bound again in full
	if(material_hooks.getTextures == nullptr) return;
	
	VectorStack<RenderStateMaterialHooks::Slot,32> slots;
	material_hooks.getTextures(material,pass,slots);
	
	// Collecting everything here first means each unit is set once. If two slots name the same
	// stage and unit, the later one with a texture wins.
	Texture *table[NUM_STAGES][NUM_UNITS];
	int marked[NUM_STAGES];
	for(int i = 0; i < NUM_STAGES; i++) {
		marked[i] = 0;
		for(int j = 0; j < NUM_UNITS; j++) {
			table[i][j] = nullptr;
		}
	}
	
	// the renderer's own textures and the black fallbacks come from the root
	Render *render = engine.render;
	
	// The counter runs across all slots and does not restart when the stage changes. Slots with
	// units -1, -1, 5, -1 land on units 0, 1, 5 and 6.
	int unit = 0;
	for(int i = 0; i < slots.size(); i++) {
		const RenderStateMaterialHooks::Slot &slot = slots[i];
		
		Texture *texture = nullptr;
		switch(slot.type) {
			case RENDER_MATERIAL_TEXTURE_IMAGE:
			case RENDER_MATERIAL_TEXTURE_LIGHT_IMAGE:
			case RENDER_MATERIAL_TEXTURE_LIGHT_COLOR:
			case RENDER_MATERIAL_TEXTURE_LIGHT_DEPTH:
				texture = slot.texture;
				break;
			case RENDER_MATERIAL_TEXTURE_ENVIRONMENT:
				// Without a renderer root the texture stays null, and the slot only uses up its
				// unit.
				if(render) texture = render->getEnvironmentTexture();
				break;
			case RENDER_MATERIAL_TEXTURE_LIGHT_NOISE:
				if(render) texture = render->getLightNoiseTexture();
				break;
			case RENDER_MATERIAL_TEXTURE_LIGHT_VCUBE:
				if(render) texture = render->getLightVCubeTexture();
				break;
			case RENDER_MATERIAL_TEXTURE_DEFERRED_COLOR:
				texture = deferred_color_texture;
				break;
			case RENDER_MATERIAL_TEXTURE_DEFERRED_DEPTH:
				// With no separate depth texture set, the deferred colour texture takes its place.
				// If both are null, nothing is placed.
				texture = (deferred_depth_texture) ? deferred_depth_texture : deferred_color_texture;
				break;
			case RENDER_MATERIAL_TEXTURE_DEFERRED_LIGHT:
				texture = deferred_light_texture;
				// The fallback keeps a material that reads the light buffer on a black texture
				// when none has been set.
				if(texture == nullptr && render) texture = render->getBlack2DTexture();
				break;
			case RENDER_MATERIAL_TEXTURE_REFLECTION_2D:
				texture = slot.texture;
				if(texture == nullptr && render) texture = render->getBlack2DTexture();
				break;
			case RENDER_MATERIAL_TEXTURE_REFLECTION_CUBE:
				texture = slot.texture;
				if(texture == nullptr && render) texture = render->getBlackCubeTexture();
				break;
			default:
				break;
		}
		
		// An explicit unit also moves the counter, so the slots after it continue from there.
		if(slot.unit != -1) unit = slot.unit;
		
		if(texture) {
			// a unit carried past the last one has no place: the texture is dropped
			if(isTextureSlot(slot.stage,unit)) {
				table[slot.stage][unit] = texture;
				// A stage is marked only once a texture has been placed in it. A stage whose slots
				// all came up empty is skipped below and keeps its earlier bindings.
				marked[slot.stage] = 1;
			} else {
				Log::error("RenderState::setMaterial(): bad stage %d or unit %d\n",slot.stage,unit);
			}
		}
		
		// procedural and missing textures still take their unit
		unit++;
	}
	
	// every unit of a used stage is set, so no texture of the previous material stays visible
	for(int i = 0; i < NUM_STAGES; i++) {
		if(marked[i] == 0) continue;
		for(int j = 0; j < NUM_UNITS; j++) {
			// Null entries are passed on as well, since they are what clears units the material
			// does not use.
			setTexture(i,j,table[i][j]);
		}
	}
}

/*
 */
void RenderState::setDeferredColorTexture(Texture *texture) {
	deferred_color_texture = texture;
}

void RenderState::setDeferredDepthTexture(Texture *texture) {
	deferred_depth_texture = texture;
}

void RenderState::setDeferredLightTexture(Texture *texture) {
	deferred_light_texture = texture;
}

/*
 */
int RenderState::findShaderParameter(const char *name) {
	// The answer -1 lets callers look up names before a shader is set. The setters below instead
	// log an error and return.
	if(shader == nullptr) return -1;
	return shader->findParameter(name);
}

int RenderState::findShaderParameter(const char *name,int index) {
	if(shader == nullptr) return -1;
	return shader->findParameter(name,index);
}

// setting a parameter without a shader is the caller's fault; it is dropped, not crashed on
#define RENDER_STATE_SHADER(FUNC) \
	if(shader == nullptr) { \
		Log::error("RenderState::" FUNC "(): no shader is set\n"); \
		return; \
	}

// The macro holds a return, so it must stand before the forwarding call, which would otherwise go
// through a null shader. Its argument has to be a string literal, because it is joined to the
// message text at compile time.
void RenderState::setShaderParameterBool(int id,int value) {
	RENDER_STATE_SHADER("setShaderParameterBool")
	shader->setParameterBool(id,value);
}

void RenderState::setShaderParameterInt(int id,const int *values,int count) {
	RENDER_STATE_SHADER("setShaderParameterInt")
	shader->setParameterInt(id,values,count);
}

void RenderState::setShaderParameterFloat(int id,const float *values,int count) {
	RENDER_STATE_SHADER("setShaderParameterFloat")
	shader->setParameterFloat(id,values,count);
}

void RenderState::setShaderParameterFloatArray(int id,const float *values,int size,int count) {
	RENDER_STATE_SHADER("setShaderParameterFloatArray")
	shader->setParameterFloatArray(id,values,size,count);
}

void RenderState::setShaderParameterFloat1(int id,float x) {
	RENDER_STATE_SHADER("setShaderParameterFloat1")
	shader->setParameterFloat1(id,x);
}

void RenderState::setShaderParameterFloat2(int id,float x,float y) {
	RENDER_STATE_SHADER("setShaderParameterFloat2")
	shader->setParameterFloat2(id,x,y);
}

void RenderState::setShaderParameterFloat3(int id,float x,float y,float z) {
	RENDER_STATE_SHADER("setShaderParameterFloat3")
	shader->setParameterFloat3(id,x,y,z);
}

void RenderState::setShaderParameterFloat4(int id,float x,float y,float z,float w) {
	RENDER_STATE_SHADER("setShaderParameterFloat4")
	shader->setParameterFloat4(id,x,y,z,w);
}

void RenderState::setShaderParameterInt1(int id,int x) {
	RENDER_STATE_SHADER("setShaderParameterInt1")
	shader->setParameterInt1(id,x);
}

void RenderState::setShaderParameterInt2(int id,int x,int y) {
	RENDER_STATE_SHADER("setShaderParameterInt2")
	shader->setParameterInt2(id,x,y);
}

void RenderState::setShaderParameterInt3(int id,int x,int y,int z) {
	RENDER_STATE_SHADER("setShaderParameterInt3")
	shader->setParameterInt3(id,x,y,z);
}

void RenderState::setShaderParameterInt4(int id,int x,int y,int z,int w) {
	RENDER_STATE_SHADER("setShaderParameterInt4")
	shader->setParameterInt4(id,x,y,z,w);
}

#undef RENDER_STATE_SHADER
