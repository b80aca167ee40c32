/* ObjectTerrain: the per-frame update, render passes, texture parameters,
 * bounds and intersections.
 */

#include "base/Log.h"
#include "engine/Engine.h"
#include "render/Render.h"
#include "render/RenderState.h"
#include "render/Texture.h"
#include "render/TextureClipmap.h"
#include "render/materials/Material.h"
#include "render/renderer/RenderRenderer.h"
#include "terrain/ObjectTerrain.h"
#include "terrain/Terrain.h"
#include "world/lights/Light.h"

/*
 */
void ObjectTerrain::update(float ifps) {
	if(needUpdate() == 0) return;
	Terrain *t = terrain.get();
	if(t) t->update();
	RenderManagedPtr<TextureClipmap> *clipmaps[3] = { &mask_texture_clipmap, &diffuse_texture_clipmap, &normal_texture_clipmap };
	for(int i = 0; i < 3; i++) {
		TextureClipmap *c = clipmaps[i]->get();
		if(c) c->update();
	}
	if(getNumSurfaces()) {
		Material *m = getMaterialInherit(0);
		if(m) {
			// the clip-maps' level counts, then whether each surface texture
			// is there, so that the shaders read only what the object has;
			// a state changes only when its value does, as a change makes the
			// material choose its shaders again
			static const char *names[6] = { "mask", "diffuse", "normal", "diffuse_texture", "normal_texture", "specular_texture" };
			const String *textures[3] = { &diffuse_texture_name, &normal_texture_name, &specular_texture_name };
			for(int i = 0; i < 6; i++) {
				int id = m->findState(names[i],2 + i);
				if(id == -1) continue;
				int value = 0;
				if(i < 3) {
					TextureClipmap *c = clipmaps[i]->get();
					value = (c) ? c->getNumTextures() : 0;
				} else {
					value = (textures[i - 3]->size() != 0);
				}
				if(m->getState(id) != value) m->setState(id,value);
			}
		}
	}
	frustum.clear();
	Node::update(ifps);
}

/******************************************************************************\
*
* Bounds and surfaces
*
\******************************************************************************/

const BoundBox &ObjectTerrain::getBoundBox() const {
	Terrain *t = terrain.get();
	return (t && t->isLoaded()) ? t->getBoundBox() : bound_box;
}

const BoundSphere &ObjectTerrain::getBoundSphere() const {
	Terrain *t = terrain.get();
	return (t && t->isLoaded()) ? t->getBoundSphere() : bound_sphere;
}

const BoundBox &ObjectTerrain::getBoundBox(int) const {
	Terrain *t = terrain.get();
	return (t) ? t->getBoundBox() : bound_box;
}

const BoundSphere &ObjectTerrain::getBoundSphere(int) const {
	Terrain *t = terrain.get();
	return (t) ? t->getBoundSphere() : bound_sphere;
}

int ObjectTerrain::getNumSurfaces() const {
	Terrain *t = terrain.get();
	return (t && t->isLoaded()) ? 1 : 0;
}

const char *ObjectTerrain::getSurfaceName(int surface) const {
	return (surface == 0) ? "terrain" : nullptr;
}

int ObjectTerrain::getNumTriangles(int surface) const {
	return (surface == 0) ? num_triangles : 0;
}

/*
 */
int ObjectTerrain::getIntersection(const vec3 &p0,const vec3 &p1,int) const {
	Terrain *t = terrain.get();
	return (t) ? t->getIntersection(p0,p1,1) : 0;
}

int ObjectTerrain::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int) const {
	Terrain *t = terrain.get();
	if(t == nullptr || t->getIntersection(p0,p1,1,point,plane) == 0) return 0;
	triangle = 0;
	return 1;
}

// the editor reaches the ground it is cutting holes into
int ObjectTerrain::getSolidIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int) const {
	Terrain *t = terrain.get();
	if(t == nullptr || t->getIntersection(p0,p1,0,point,plane) == 0) return 0;
	triangle = 0;
	return 1;
}

int ObjectTerrain::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int) const {
	Terrain *t = terrain.get();
	vec4 plane(0.0f,0.0f,0.0f,1.0f);
	if(t == nullptr || t->getIntersection(p0,p1,1,point,plane) == 0) return 0;
	normal = vec3(plane.x,plane.y,plane.z);
	texcoord = vec4(point.x / (t->getStep() * t->getSizeX()),point.y / (t->getStep() * t->getSizeY()),0.0f,0.0f);
	return 1;
}

/******************************************************************************\
*
* Passes
*
\******************************************************************************/

/* The terrain is clipped again only when the pass's view is not the one it
 * was last clipped for; shadow views keep their own LOD slot.
 */
int ObjectTerrain::update_terrain(int pass) {
	Terrain *t = terrain.get();
	Render *render = engine.render;
	RenderRenderer *renderer = (render) ? render->getRenderer() : nullptr;
	if(t == nullptr || material == nullptr || renderer == nullptr) {
		Log::error("ObjectTerrain::update_terrain(): terrain is not set\n");
		return 0;
	}
	t->setMaterial(material);
	const BoundFrustum &current = renderer->getBoundFrustum();
	if(frustum.isValid() == 0 || frustum.compare(current) == 0) {
		frustum = current;
		const mat4 &world = getWorldTransform();
		const mat4 &iworld = getIWorldTransform();
		mat4 modelview_projection = renderer->getModelviewProjection() * world;
		vec3 camera = iworld * renderer->getCameraPosition();
		BoundFrustum local(current);
		local.setTransform(iworld);
		occluder = renderer->getOccluder();
		occluder.setTransform(world);
		t->setLodIndex((pass == RENDER_PASS_SHADOW_OMNI || pass == RENDER_PASS_SHADOW_PROJ) ? 1 : 0);
		t->clip(modelview_projection,camera,local,occluder);
	}
	RenderState *state = render->getState();
	if(state) {
		int id = state->findShaderParameter("s_terrain_lod_distance",173);
		if(id != -1) state->setShaderParameterFloat1(id,t->getLodDistance());
	}
	return 1;
}

/* The camera in the terrain's texture space, the clip-map windows and the
 * units of the surface textures and clip-maps.
 */
void ObjectTerrain::set_texture_parameters(int pass) {
	Terrain *t = terrain.get();
	Render *render = engine.render;
	RenderRenderer *renderer = (render) ? render->getRenderer() : nullptr;
	RenderState *state = (render) ? render->getState() : nullptr;
	if(t == nullptr || renderer == nullptr || state == nullptr || t->isLoaded() == 0) return;
	vec3 camera = getIWorldTransform() * renderer->getCameraPosition();
	float u = camera.x / (t->getStep() * t->getSizeX());
	float v = camera.y / (t->getStep() * t->getSizeY());
	int id = state->findShaderParameter("s_terrain_texcoord",174);
	if(id != -1) state->setShaderParameterFloat2(id,u,v);
	if(pass != RENDER_PASS_AMBIENT && (pass < RENDER_PASS_LIGHT_SPOT || pass > RENDER_PASS_LIGHT_WORLD)) return;
	
	TextureClipmap *clipmaps[3] = { mask_texture_clipmap.get(), diffuse_texture_clipmap.get(), normal_texture_clipmap.get() };
	static const char *texcoord_names[3] = { "s_terrain_mask_texcoord", "s_terrain_diffuse_texcoord", "s_terrain_normal_texcoord" };
	static const char *texoffset_names[3] = { "s_terrain_mask_texoffset", "s_terrain_diffuse_texoffset", "s_terrain_normal_texoffset" };
	for(int i = 0; i < 3; i++) {
		TextureClipmap *c = clipmaps[i];
		if(c == nullptr) continue;
		c->setTexCoord(vec2(u,v));
		int n = c->getNumTextures();
		// the shader arrays hold 16 levels; deeper clip-maps give their first 16
		if(n > 16) {
			if(clipmap_warned == 0) Log::error("ObjectTerrain::set_texture_parameters(): clipmap has %d levels, only 16 are used\n",n);
			clipmap_warned = 1;
			n = 16;
		}
		vec4 texcoord[16],texoffset[16];
		for(int level = 0; level < n; level++) {
			texcoord[level] = c->getTexCoord(level);
			vec2 o = c->getTexOffset(level);
			texoffset[level] = vec4(o.x,o.y,o.x + texcoord[level].z,o.y + texcoord[level].w);
		}
		id = state->findShaderParameter(texcoord_names[i],175 + i * 2);
		if(id != -1 && n) state->setShaderParameterFloatArray(id,&texcoord[0].x,4,n);
		id = state->findShaderParameter(texoffset_names[i],176 + i * 2);
		if(id != -1 && n) state->setShaderParameterFloatArray(id,&texoffset[0].x,4,n);
	}
	Texture *diffuse = diffuse_texture.get();
	Texture *normal = normal_texture.get();
	Texture *specular = specular_texture.get();
	state->setTexture(4,0,(diffuse) ? diffuse : neutral_texture(0));
	state->setTexture(4,1,(normal) ? normal : neutral_texture(1));
	state->setTexture(4,2,(specular) ? specular : neutral_texture(2));
	if(diffuse) {
		id = state->findShaderParameter("s_terrain_texture_size",181);
		float w = diffuse->getWidth() * 0.125f,h = diffuse->getHeight() * 0.125f;
		if(id != -1) state->setShaderParameterFloat4(id,w,h,w,h);
	}
	if(clipmaps[0]) state->setTextureClipmap(4,3,clipmaps[0]);
	if(clipmaps[1]) state->setTextureClipmap(4,3,clipmaps[1]);
	if(clipmaps[2]) state->setTextureClipmap(4,7,clipmaps[2]);
}

/* A surface texture the object lacks is drawn as white tiles (diffuse and
 * specular: the material's colours alone) or flat ones (normal). Leaving
 * the unit alone would show whatever an earlier draw left there, a shadow
 * map or another terrain's tiles, which the shader can't tell apart.
 */
Texture *ObjectTerrain::neutral_texture(int index) {
	static const char *names[3] = { "core/textures/terrain_white.png", "core/textures/terrain_flat.png", "core/textures/terrain_white.png" };
	Texture *texture = neutral_textures[index].get();
	if(texture || engine.render_manager == nullptr) return texture;
	neutral_textures[index] = create_texture(names[index],index);
	return neutral_textures[index].get();
}

/*
 */
int ObjectTerrain::render(int pass,ObjectSurface *surface) {
	if(update_terrain(pass) == 0) return 0;
	set_texture_parameters(pass);
	Render *render = engine.render;
	render->getState()->flushStates();
	Terrain *t = terrain.get();
	num_triangles = t->render();
	render->addTriangles(num_triangles);
	render->addSurfaces(1);
	render->addDips(t->getNumDips());
	return 1;
}

int ObjectTerrain::render_limited(int pass,const BoundSphere &bs,int textures) {
	if(update_terrain(pass) == 0) return 0;
	if(textures) set_texture_parameters(pass);
	Render *render = engine.render;
	render->getState()->flushStates();
	Terrain *t = terrain.get();
	t->render(getIWorldTransform() * bs);
	render->addTriangles(t->getNumTriangles());
	render->addDips(t->getNumDips());
	return 1;
}

int ObjectTerrain::render(int pass,const Light *light,ObjectSurface *) {
	if(light == nullptr) return 0;
	return render_limited(pass,light->getWorldBoundSphere(),1);
}

int ObjectTerrain::render(int pass,const BoundSphere &bs,ObjectSurface *) {
	return render_limited(pass,bs,1);
}

int ObjectTerrain::renderShadow(int pass,ObjectSurface *) {
	if(update_terrain(pass) == 0) return 0;
	Render *render = engine.render;
	render->getState()->flushStates();
	Terrain *t = terrain.get();
	t->render();
	render->addTriangles(t->getNumTriangles());
	render->addDips(t->getNumDips());
	return 1;
}

int ObjectTerrain::renderShadow(int pass,const Light *light,ObjectSurface *) {
	if(light == nullptr) return 0;
	return render_limited(pass,light->getWorldBoundSphere(),0);
}

int ObjectTerrain::renderShadow(int pass,const BoundSphere &bs,ObjectSurface *) {
	return render_limited(pass,bs,0);
}
