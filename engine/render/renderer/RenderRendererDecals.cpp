/* RenderRenderer: object decals.
 *
 * Decals go through the same passes as surfaces with loops of their own:
 * deferred, ambient, one forward pass per light (even where surfaces are
 * lit deferred) and the wireframe overlay. Each loop chains the list for
 * its pass and draws a chain head with the decals that follow it.
 */

#include "engine/Engine.h"
#include "objects/decals/ObjectDecal.h"
#include "render/Render.h"
#include "render/RenderScene.h"
#include "render/RenderSort.h"
#include "render/RenderState.h"
#include "render/Texture.h"
#include "render/materials/Material.h"
#include "render/renderer/RenderRenderer.h"
#include "world/lights/Light.h"
#include "world/Node.h"

// the per-material states of the light passes
#define VELMORA_DECAL_LIGHT_STATES \
	static const StateFunc light_states[] = { \
		&RenderRenderer::setBlendFunc, &RenderRenderer::setAlphaFunc, &RenderRenderer::setPolygonOffset, \
	};

/* Light textures are set only around a chain head's drawing when given.
 */
void RenderRenderer::render_decals(Vector<ObjectDecal*> &decals,int pass,const StateFunc *states,int num_states,Light *light,int no_receive) {
	MakeDecalChain(decals,pass);
	int skip = 0;
	int index = 0;
	for(int i = 0; i < decals.size(); i++) {
		ObjectDecal *decal = decals[i];
		Shader *shader = decal->getShader(pass);
		if(shader == nullptr) continue;
		// Tested after the shader check, so decals without a shader for this pass do not use up
		// the count.
		if(skip > 0) {
			skip--;
			continue;
		}
		Material *material = decal->getMaterial();
		// When the chain predecessor has the same material, its states are still in force and need
		// no new setup.
		if(decal->getPrev() == nullptr || decal->getPrev()->getMaterial() != material) {
			for(int j = 0; j < num_states; j++) (this->*states[j])(pass,material);
			state->flushStates();
		}
		if(light && material) {
			material->setLightImageTexture(light->getImageTexture());
			Texture *lit_color = render->getLightColorTexture(pass);
			Texture *unoccluded = render->getLightDepthTexture(pass);
			if(no_receive) {
				material->setLightColorTexture(lit_color);
				material->setLightDepthTexture(unoccluded);
			} else {
				// The light's translucent colour map needs both the map and the material's
				// consent; otherwise the pass default stands in, so the slot is filled either way.
				Texture *color = (light->getColorTexture() && material->getReceiveTranslucent()) ? light->getColorTexture() : lit_color;
				material->setLightColorTexture(color);
				material->setLightDepthTexture(light->getDepthTexture() ? light->getDepthTexture() : unoccluded);
			}
		}
		// index counts the draws made, not the position in the list, since skipped decals do not
		// advance it.
		setObjectDecal(pass,index++,decal,shader,material);
		int drawn = decal->render();
		// render() reports how many decals it drew, this one included: 3 leaves the next 2 to
		// skip, while 0 or 1 leaves none.
		skip = (drawn > 1) ? drawn - 1 : 0;
		// Same condition as the binding above, so the material does not keep this light's textures
		// for later draws.
		if(light && material) {
			material->setLightImageTexture(nullptr);
			material->setLightColorTexture(nullptr);
			material->setLightDepthTexture(nullptr);
		}
	}
}

/*
 */
void RenderRenderer::render_decal_deferred(Vector<ObjectDecal*> &decals) {
	if(decals.size() == 0) return;
	static const StateFunc states[] = {
		&RenderRenderer::setBufferMask, &RenderRenderer::setPolygonCull, &RenderRenderer::setPolygonOffset,
	};
	// Sorted before chaining, because render_decals() compares materials only with the chain
	// predecessor.
	SortDecalShader(decals,RENDER_PASS_DEFERRED);
	state->setDepthFunc(RENDER_DEPTH_LEQUAL);
	render_decals(decals,RENDER_PASS_DEFERRED,states,3,nullptr,0);
	// Puts back what the per-material setters may have left behind. The buffer mask and depth
	// function stay as they are, since the other decal passes set both themselves.
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
	state->setPolygonOffset(0.0f,0.0f,nullptr);
}

void RenderRenderer::render_decal_ambient(Vector<ObjectDecal*> &decals) {
	if(decals.size() == 0) return;
	static const StateFunc states[] = {
		&RenderRenderer::setBufferMask, &RenderRenderer::setBlendFunc, &RenderRenderer::setAlphaFunc,
		&RenderRenderer::setPolygonCull, &RenderRenderer::setPolygonOffset,
	};
	state->setDepthFunc(RENDER_DEPTH_LEQUAL);
	render_decals(decals,RENDER_PASS_AMBIENT,states,5,nullptr,0);
	state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
	state->setAlphaFunc(RENDER_ALPHA_NONE);
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
	state->setPolygonOffset(0.0f,0.0f,nullptr);
}

void RenderRenderer::render_decal_light_decals(Vector<ObjectDecal*> &decals,int pass) {
	// No light is handed on: the batch's parameters are already set by
	// set_light_spot_parameters(), and spots bind no light textures here.
	VELMORA_DECAL_LIGHT_STATES
	render_decals(decals,pass,light_states,3,nullptr,0);
}

void RenderRenderer::render_decal_light_receive_decals(Light *light,Vector<ObjectDecal*> &decals,int pass) {
	VELMORA_DECAL_LIGHT_STATES
	render_decals(decals,pass,light_states,3,light,0);
}

/* The receive option is off for the pass, so the shader variant without
 * shadow lookups is chosen; the override goes again afterwards.
 */
void RenderRenderer::render_decal_light_no_receive_decals(Light *light,Vector<ObjectDecal*> &decals,int pass) {
	// The option must change before render_decals() asks for shaders, and the cached shader is
	// dropped per decal because several decals can share one material.
	for(int i = 0; i < decals.size(); i++) {
		if(decals[i]->getMaterial()) decals[i]->getMaterial()->setRenderReceiveShadow(pass,0);
		decals[i]->setShader(nullptr);
	}
	VELMORA_DECAL_LIGHT_STATES
	render_decals(decals,pass,light_states,3,light,1);
	// Dropping the shaders again keeps the variant without lookups from being reused once the
	// option is back on.
	for(int i = 0; i < decals.size(); i++) {
		if(decals[i]->getMaterial()) decals[i]->getMaterial()->setRenderReceiveShadow(pass,1);
		decals[i]->setShader(nullptr);
	}
}

/* Decals are lit forward by every light of the view; the setup's result is
 * not consulted, so nothing is scissored.
 */
void RenderRenderer::render_decal_lights(RenderScene *scene,Vector<ObjectDecal*> &decals) {
	if(decals.size() == 0) return;
	// Set once for the whole light loop; the per-material setters of the light passes touch only
	// blending, alpha test and polygon offset.
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->setDepthFunc(RENDER_DEPTH_LEQUAL);
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
	
	Vector<Light*> &lights = scene->getLights();
	for(int c = 0; c < lights.size(); c++) {
		Light *light = lights[c];
		int type = light->getType();
		if(type == Node::LIGHT_SPOT) {
			int num = scene->getNumSpotLights(c);
			// Kept between 1 and the lights left, so the loop advances and the batch stays inside
			// the list. With 5 lights, c = 3 and a reported 4, num becomes 2.
			if(num < 1) num = 1;
			if(num > lights.size() - c) num = lights.size() - c;
			set_light_spot_parameters(&lights[c],num);
			light_decals.clear();
			for(int i = 0; i < decals.size(); i++) {
				ObjectDecal *decal = decals[i];
				if(decal->getMaterial() == nullptr) continue;
				if(check_light_mask(light,decal) && check_light_mask(light,decal->getMaterial())) light_decals.append(decal);
			}
			render_decal_light_decals(light_decals,RENDER_PASS_LIGHT_SPOT);
			// The loop's own c++ steps over the first light of the batch, so only the rest is
			// added here: a batch of 3 adds 2.
			c += num - 1;
			continue;
		}
		int pass = 0;
		if(type == Node::LIGHT_OMNI) {
			set_light_omni_parameters(light);
			pass = RENDER_PASS_LIGHT_OMNI;
		} else if(type == Node::LIGHT_PROJ) {
			set_light_proj_parameters(light);
			pass = RENDER_PASS_LIGHT_PROJ;
		} else if(type == Node::LIGHT_WORLD) {
			set_light_world_parameters(light);
			pass = RENDER_PASS_LIGHT_WORLD;
		} else {
			// Other light types have no decal pass here.
			continue;
		}
		// These member lists are refilled for each light, so both draws must finish before the
		// next light is handled.
		light_receive_decals.clear();
		light_no_receive_decals.clear();
		for(int i = 0; i < decals.size(); i++) {
			ObjectDecal *decal = decals[i];
			Material *material = decal->getMaterial();
			// Must come first, as the mask and receive tests below use the material.
			if(material == nullptr) continue;
			if(check_light_mask(light,decal) == 0 || check_light_mask(light,material) == 0) continue;
			// The choice depends on the material alone, so decals sharing a material land in the
			// same list and the override made for non-receivers does not reach the receiving ones.
			if(material->getRenderReceiveShadow(pass)) light_receive_decals.append(decal);
			else light_no_receive_decals.append(decal);
		}
		render_decal_light_receive_decals(light,light_receive_decals,pass);
		render_decal_light_no_receive_decals(light,light_no_receive_decals,pass);
	}
	
	// Undoes the last material's states, so later passes do not inherit its blending or offset.
	state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
	state->setAlphaFunc(RENDER_ALPHA_NONE);
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
	state->setPolygonOffset(0.0f,0.0f,nullptr);
}

/*
 */
void RenderRenderer::render_decal_wireframe(Vector<ObjectDecal*> &decals) {
	solid_color = vec4(1.0f,1.0f,1.0f,1.0f);
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->setDepthFunc(RENDER_DEPTH_LEQUAL);
	state->setPolygonFill(RENDER_POLYGON_FILL_WIREFRAME);
	// With the less-or-equal depth test, the negative offset pulls the lines in front of the faces
	// they coincide with.
	state->setPolygonOffset(-1.0f,-0.2f,nullptr);
	state->flushStates();
	// No setters are passed, as a per-material polygon offset would replace the one set above.
	render_decals(decals,RENDER_PASS_WIREFRAME,nullptr,0,nullptr,0);
	state->setPolygonFill(RENDER_POLYGON_FILL_SOLID);
	state->setPolygonOffset(0.0f,0.0f,nullptr);
}
