/* RenderRenderer: binding shaders, materials, object surfaces and decals,
 * the states derived from a material for a pass, and the mask tests.
 *
 * The object binders keep the pass and material of their last binding, so
 * a sorted, chained list pays one flush for each surface that repeats them.
 */

#include <string.h>

#include "engine/Engine.h"
#include "objects/Object.h"
#include "objects/decals/ObjectDecal.h"
#include "objects/ObjectSurface.h"
#include "render/Render.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/Shader.h"
#include "render/Texture.h"
#include "render/materials/Material.h"
#include "render/renderer/RenderRenderer.h"
#include "world/lights/Light.h"

/******************************************************************************\
*
* Shader and material
*
\******************************************************************************/

/*
 */
void RenderRenderer::setShader(int pass,Shader *shader) const {
	state->setShader(shader);
	if(shader == nullptr) return;
	render->addShaders(1);
	set_shader_parameters();
	set_shader_transform_parameter(nullptr);
	set_shader_light_parameters(pass);
	set_shader_material_parameters(pass);
	set_shader_material_ambient_parameters(pass);
	set_shader_material_light_parameters(pass);
	state->flushStates();
}

void RenderRenderer::setMaterial(int pass,Material *material) const {
	state->setMaterial(pass,material);
	if(material) render->addMaterials(1);
}

/* The debug views swap diffuse images for a mip-level chart or plain grey;
 * units follow the material's own assignment.
 */
static void set_debug_textures(Render *render,RenderState *state,int pass,Material *material) {
	int unit = 0;
	int num = material->getNumTextures();
	for(int i = 0; i < num; i++) {
		if(material->isTexturePass(i,pass) == 0) continue;
		int explicit_unit = material->getTextureUnit(i);
		if(explicit_unit != -1) unit = explicit_unit;
		if(unit >= RenderState::NUM_UNITS) break;
		if(material->getTextureType(i) == RENDER_MATERIAL_TEXTURE_IMAGE) {
			const char *name = material->getTextureName(i);
			Texture *image = material->getImageTexture(i);
			if(name && strstr(name,"diffuse") && image && image->getType() == TEXTURE_2D) {
				Texture *texture = (render_show_mipmaps.get()) ? render->getMipmap2DTexture(image->getWidth(),image->getHeight()) : render->getGray2DTexture();
				state->setTexture(4,unit,texture);
			}
		}
		unit++;
	}
}

/* Index 0 starts a list and always binds; along a chain the transform is
 * sent again only where another object begins.
 */
void RenderRenderer::setObjectSurface(int pass,int index,ObjectSurface *surface,Shader *shader,Material *material) {
	const vec4 *transform = (surface->world_render) ? nullptr : surface->transform;
	
	if(index != 0 && state->getShader() == shader) {
		if(transform && (surface->prev == nullptr || surface->prev->object != surface->object)) {
			set_shader_transform_parameter(transform);
		}
	} else {
		state->setShader(shader);
		if(shader) {
			render->addShaders(1);
			set_shader_parameters();
			set_shader_transform_parameter(transform);
			if(pass >= RENDER_PASS_LIGHT_PROB && pass <= RENDER_PASS_TRANSLUCENT_WORLD) set_shader_light_parameters(pass);
			last_material = nullptr;
		}
	}
	
	if(index != 0 && pass == last_pass && material == last_material) {
		state->flushStates();
		return;
	}
	
	// shadow maps of opaque casters read no texture
	if(pass >= RENDER_PASS_SHADOW_OMNI && pass <= RENDER_PASS_SHADOW_WORLD && material &&
		material->getAlphaTest() == 0 && material->getTessellation() == 0) {
		state->setMaterial(material);
	} else {
		state->setMaterial(pass,material);
		if(material) render->addMaterials(1);
	}
	
	if(material != last_material) set_shader_material_parameters(pass);
	if(pass == RENDER_PASS_AMBIENT) set_shader_material_ambient_parameters(pass);
	else if(pass >= RENDER_PASS_LIGHT_PROB && pass <= RENDER_PASS_LIGHT_WORLD) set_shader_material_light_parameters(pass);
	
	if((render_show_mipmaps.get() || render_show_normals.get()) && material && material->isTransparent() == 0) {
		set_debug_textures(render,state,pass,material);
	}
	
	last_pass = pass;
	last_material = material;
	state->flushStates();
}

void RenderRenderer::setObjectDecal(int pass,int index,ObjectDecal *decal,Shader *shader,Material *material) {
	(void)decal;
	if(index == 0 || state->getShader() != shader) {
		state->setShader(shader);
		if(shader) {
			render->addShaders(1);
			set_shader_parameters();
			if(pass >= RENDER_PASS_LIGHT_PROB && pass <= RENDER_PASS_TRANSLUCENT_WORLD) set_shader_light_parameters(pass);
			last_material = nullptr;
		}
	}
	
	if(index != 0 && pass == last_pass && material == last_material) {
		state->flushStates();
		return;
	}
	
	state->setMaterial(pass,material);
	if(material) render->addMaterials(1);
	if(material != last_material) set_shader_material_parameters(pass);
	if(pass == RENDER_PASS_AMBIENT) set_shader_material_ambient_parameters(pass);
	else if(pass >= RENDER_PASS_LIGHT_PROB && pass <= RENDER_PASS_LIGHT_WORLD) set_shader_material_light_parameters(pass);
	
	last_pass = pass;
	last_material = material;
	state->flushStates();
}

/******************************************************************************\
*
* Derived states
*
\******************************************************************************/

/*
 */
void RenderRenderer::setAlphaFunc(int pass,Material *material) const {
	if(pass < RENDER_PASS_AMBIENT || pass > RENDER_PASS_LIGHT_WORLD) return;
	state->setAlphaFunc((material && material->getAlphaTest()) ? RENDER_ALPHA_TEST : RENDER_ALPHA_NONE);
}

void RenderRenderer::setPolygonOffset(int pass,Material *material) const {
	(void)pass;
	int offset = (material) ? material->getOffset() : 0;
	state->setPolygonOffset((offset) ? (float)offset * -0.1f : 0.0f,0.0f,nullptr);
}

void RenderRenderer::setPolygonCull(int pass,Material *material) const {
	(void)pass;
	state->setPolygonCull((material && material->getTwoSided()) ? RENDER_POLYGON_CULL_NONE : RENDER_POLYGON_CULL_BACK);
}

/* Light passes always add; only the source factor follows the material.
 */
void RenderRenderer::setBlendFunc(int pass,Material *material) const {
	int src = (material) ? material->getBlendSrcFunc() : 0;
	int dest = (material) ? material->getBlendDestFunc() : 0;
	if(pass == RENDER_PASS_AMBIENT) {
		if(src && dest) state->setBlendFunc(src,dest);
		else state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
	} else if(pass >= RENDER_PASS_LIGHT_PROB && pass <= RENDER_PASS_LIGHT_WORLD) {
		int func = RENDER_BLEND_ONE;
		if(src && dest) {
			if(src == RENDER_BLEND_SRC_ALPHA) func = RENDER_BLEND_SRC_ALPHA;
			else if(dest == RENDER_BLEND_ONE_MINUS_SRC_ALPHA) func = RENDER_BLEND_ONE_MINUS_SRC_ALPHA;
		}
		state->setBlendFunc(func,RENDER_BLEND_ONE);
	}
}

void RenderRenderer::setBufferMask(int pass,Material *material) const {
	int mask = 0;
	if(material && pass == RENDER_PASS_DEFERRED) {
		if(material->getParallaxMask()) mask |= RENDER_BUFFER_RED | RENDER_BUFFER_GREEN;
		if(material->getGlowMask()) mask |= RENDER_BUFFER_ALPHA;
		if(material->getDepthMask()) {
			mask |= RENDER_BUFFER_BLUE;
			if(material->isOpacity() || material->getPostDeferred()) mask |= RENDER_BUFFER_DEPTH;
		}
	} else if(material && pass == RENDER_PASS_AMBIENT) {
		mask = (material->getDepthMask()) ? RENDER_BUFFER_COLOR_DEPTH : RENDER_BUFFER_COLOR;
	}
	state->setBufferMask(mask);
}

/******************************************************************************\
*
* Masks
*
\******************************************************************************/

/*
 */
int RenderRenderer::check_light_mask(Light *light,Material *material) const {
	return (light->getLightMask() & material->getLightMask()) != 0;
}

int RenderRenderer::check_light_mask(Light *light,ObjectSurface *surface) const {
	return (light->getLightMask() & surface->object->getLightMask(surface->surface)) != 0;
}

/* The decal's own mask, handed down from its decal node; the callers test
 * its material's mask as well.
 */
int RenderRenderer::check_light_mask(Light *light,ObjectDecal *decal) const {
	return (light->getLightMask() & decal->getLightMask()) != 0;
}

int RenderRenderer::check_reflection_mask(Material *material) const {
	return (reflection_mask & material->getLightMask()) != 0;
}

int RenderRenderer::check_reflection_mask(ObjectSurface *surface) const {
	return (reflection_mask & surface->object->getLightMask(surface->surface)) != 0;
}
