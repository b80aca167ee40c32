/* Render: frame start and end, restart, reload and release.
 *
 * The pools are emptied here as a whole; the settings survive everything but
 * the destructor. Restarts run between frames: the console runs its commands
 * in the engine's update, before the frame starts.
 */

#include "base/Log.h"
#include "engine/Engine.h"
#include "objects/Object.h"
#include "objects/ObjectImpostor.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "render/materials/MaterialManager.h"

/******************************************************************************\
*
* Frame
*
\******************************************************************************/

/*
 */
void Render::beginFrame() {
	
	if(state) {
		static const float zero[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
		state->clearBuffer(RENDER_BUFFER_ALL,zero,1.0f,0);
	}
	
	String defines;
	getShaderDefines(defines);
	render_shader_defines.set(defines);
	
	create_resources();
	create_textures();
	
	getQueryMesh();
	
	clear_counters();
}

/* Every taken buffer is free again; the luminance ring moves on by one set,
 * so set 1 is what was set 0 three frames ago.
 */
void Render::endFrame() {
	
	taken_textures.clear();
	taken_texturerenders.clear();
	drop_idle_textures();
	
	for(int i = 0; i + 1 < hdr_luminance_textures.size(); i++) {
		Vector<Texture*> set = hdr_luminance_textures[i];
		hdr_luminance_textures[i] = hdr_luminance_textures[i + 1];
		hdr_luminance_textures[i + 1] = set;
	}
	
	update_reflections();
	update_queries();
}

/******************************************************************************\
*
* Restart, reload, release
*
\******************************************************************************/

/* Takes the feature variables that changed; only what depends on them is
 * dropped or reloaded. Stereo is read every frame, yet it is also a shader
 * define: a change of it reloads the shaders too.
 */
void Render::render_restart() {
	
	int srgb_changed = (srgb != render_srgb.get());
	int stereo_changed = (stereo != render_stereo.get());
	stereo = (signed char)render_stereo.get();
	
	if(srgb_changed || shaders != render_shaders.get() || deferred != render_deferred.get() || translucent != render_translucent.get() ||
		parallax != render_parallax.get() || occlusion != render_occlusion.get() || reflection != render_reflection.get()) {
		srgb = (signed char)render_srgb.get();
		shaders = (signed char)render_shaders.get();
		deferred = (signed char)render_deferred.get();
		translucent = (signed char)render_translucent.get();
		parallax = (signed char)render_parallax.get();
		occlusion = (signed char)render_occlusion.get();
		reflection = (signed char)render_reflection.get();
		if(state) state->flushRender();
		if(engine.material_manager) engine.material_manager->reloadShaders();
		delete_resources();
		delete_textures(1);
	} else if(stereo_changed) {
		if(state) state->flushRender();
		if(engine.material_manager) engine.material_manager->reloadShaders();
	}
	
	if(srgb_changed || textures != render_textures.get()) {
		textures = (signed char)render_textures.get();
		if(state) state->flushRender();
		// named textures follow the new quality and colour space
		if(engine.render_manager) engine.render_manager->reloadTextures();
		delete_textures(1);
	}
	
	if(impostor != render_impostor.get() || hdr != render_hdr.get()) {
		impostor = (signed char)render_impostor.get();
		hdr = (signed char)render_hdr.get();
		if(state) state->flushRender();
		delete_textures();
	}
	
	// read by the frame renderer every frame: nothing to drop
	auxiliary = (signed char)render_auxiliary.get();
	refraction = (signed char)render_refraction.get();
	scattering = (signed char)render_scattering.get();
	volumetric = (signed char)render_volumetric.get();
	glow = (signed char)render_glow.get();
	dof = (signed char)render_dof.get();
}

/*
 */
void Render::render_reload() {
	if(state) state->flushRender();
	if(engine.material_manager) engine.material_manager->reloadShaders();
	delete_resources();
	delete_textures(1);
	delete_queries();
}

/*
 */
void Render::destroy() {
	if(state) state->destroy();
	destroy_resources();
	destroy_textures();
	destroy_queries();
}

/*
 */
void Render::create_textures() {
	if(getHDR() && hdr_luminance_textures.size() == 0) {
		hdr_luminance_textures.resize(4);
		for(int i = 0; i < 4; i++) hdr_luminance_textures[i].clear();
	}
	if(getImpostor() && impostor_textures.size() == 0) create_impostors();
}

/* Materials keep no deleted reflection map: a reflecting material would
 * read its freed texture on the next frame. After a lost context the frame
 * renderer finds that a material's map is no longer a reflection texture
 * instead, without touching it.
 */
void Render::delete_textures(int keep_luminance) {
	release_textures(0,keep_luminance);
	Object::clearObjectReflections();
}

void Render::destroy_textures() {
	release_textures(1);
}

/* Deletes pools 1 to 16, the luminance ring, then the rest, as the report
 * table lists them.
 */
void Render::release_textures(int destroy,int keep_luminance) {
	for(int i = 0; i < NUM_POOLS; i++) {
		const PoolInfo &info = pool_info[i];
		if(info.textures) {
			Vector<Texture*> &pool = this->*info.textures;
			for(int j = 0; j < pool.size(); j++) {
				if(pool[j] == nullptr) continue;
				if(destroy) pool[j]->destroy();
				delete pool[j];
			}
			pool.clear();
		} else {
			Vector<TextureRender*> &pool = this->*info.texturerenders;
			for(int j = 0; j < pool.size(); j++) {
				if(pool[j] == nullptr) continue;
				if(destroy) pool[j]->destroy();
				delete pool[j];
			}
			pool.clear();
		}
		// the ring comes after the HDR pool
		if(info.textures == &Render::hdr_textures && keep_luminance == 0) {
			for(int j = 0; j < hdr_luminance_textures.size(); j++) {
				Vector<Texture*> &set = hdr_luminance_textures[j];
				for(int k = 0; k < set.size(); k++) {
					if(set[k] == nullptr) continue;
					if(destroy) set[k]->destroy();
					delete set[k];
				}
				set.clear();
			}
			hdr_luminance_textures.clear();
		}
	}
	
	// impostors holding a tile need a new one from the next atlases
	for(int i = 0; i < impostors.size(); i++) {
		Set<ObjectImpostor*> &set = impostors[i].impostors;
		for(Set<ObjectImpostor*>::Iterator it = set.begin(); it != set.end(); ++it) {
			it->key->setTexture(-1);
			it->key->setPosition(-1);
		}
	}
	impostors.clear();
	
	reflections.clear();
	taken_textures.clear();
	taken_texturerenders.clear();
	pool_frames.clear();
}
