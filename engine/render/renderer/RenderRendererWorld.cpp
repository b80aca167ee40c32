/* RenderRenderer: the frame of one camera.
 *
 * render_world gathers the visible set, fills the deferred buffer, draws the
 * scene into a screen texture, runs the screen effects and the camera's post
 * materials and ends with the fade and the overlay; render_scene prepares a
 * view around the screen passes of render_screen. Every texture and target
 * comes from the root's pools and goes back before the call returns, and
 * every saveState has its restoreState.
 */

#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "render/Render.h"
#include "render/RenderScene.h"
#include "render/RenderSort.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "render/materials/Material.h"
#include "render/renderer/RenderPostProcess.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"
#include "world/lights/Light.h"
#include "world/lights/LightWorld.h"

/* The deferred buffer of a view: cleared to "nothing here" (blue 1, depth 1)
 * and filled by the deferred passes.
 */
void RenderRenderer::render_deferred_buffer(RenderScene *scene,Texture *texture,TextureRender *target,int queries) {
	target->setColorTexture(0,texture);
	saveState();
	target->enable();
	state->clearStates();
	if(queries == 0) state->clearTextures();
	state->setBufferMask(RENDER_BUFFER_COLOR_DEPTH);
	static const float clear_color[4] = { 0.0f, 0.0f, 1.0f, 0.0f };
	state->clearBuffer(RENDER_BUFFER_COLOR_DEPTH,clear_color,1.0f,0);
	
	if(render_skip_deferred.get() == 0) {
		render_deferred(scene->getOpacitySurfaces(),0);
		render_deferred(scene->getTransparentSurfaces(),0);
		render_decal_deferred(scene->getDecals());
		if(render_force_no_impostors.get() == 0 && render->getImpostor()) render_impostor_deferred(scene->getImpostors());
	}
	
	if(queries && render_use_queries.get() && viewport == 0 && reflection == 0) render_query_deferred(scene);
	
	target->flush();
	target->disable();
	restoreState();
}

/*
 */
void RenderRenderer::render_composite(Texture *screen,Texture *deferred,Texture *auxiliary,Texture *refraction,Texture *glow,Texture *dof,Texture *luminance,Texture *bright) {
	render->beginProfiler("Composite",nullptr);
	post_process->renderComposite(screen,deferred,auxiliary,refraction,glow,dof,luminance,bright);
	render->endProfiler();
}

/******************************************************************************\
*
* render_world
*
\******************************************************************************/

/*
 */
int RenderRenderer::render_world(const char *post_materials,int shadows) {
	RenderScene *scene = view_scene;
	
	// gather
	Vector<Node*> exclude;
	scene->getIntersection(bound_frustum,occluder,exclude);
	
	VectorStack<Material*,128> materials;
	get_materials(post_materials,materials);
	
	if(render_force_no_impostors.get() == 0 && render->getImpostor()) render_impostors(scene);
	
	int width = state->getWidth();
	int height = state->getHeight();
	
	// deferred buffer and queries
	Texture *deferred_texture = render->getDeferredTexture(width,height);
	TextureRender *deferred_target = render->getDeferredTextureRender(width,height);
	render_deferred_buffer(scene,deferred_texture,deferred_target,1);
	
	if(render_skip_post_processing.get()) {
		state->clearStates();
		render_scene(scene,deferred_texture,deferred_target,1,shadows);
		post_process->renderFade(deferred_texture);
		render_visualizer(scene);
		state->clearStates();
		render->releaseTexture(deferred_texture);
		render->releaseTextureRender(deferred_target);
		return 1;
	}
	
	Texture *auxiliary = nullptr;
	Texture *refraction = nullptr;
	Texture *glow = nullptr;
	Texture *dof = nullptr;
	Texture *luminance = nullptr;
	Texture *bright = nullptr;
	
	if(render->getAuxiliary() && render_skip_auxiliary.get() == 0 && get_auxiliary_surfaces(scene)) {
		render_auxiliary(scene,deferred_texture,deferred_target,auxiliary);
	}
	if(render->getRefraction() && render_skip_refraction.get() == 0 && get_refraction_surfaces(scene)) {
		render_refraction(scene,deferred_texture,deferred_target,refraction);
	}
	
	// the scene into the screen texture
	Texture *screen = (render->getHDR()) ? render->getScreenHDRTexture(width,height) : render->getScreenLDRTexture(width,height);
	TextureRender *screen_target = render->getScreenTextureRender(width,height);
	screen_target->setColorTexture(0,screen);
	saveState();
	screen_target->enable();
	state->clearStates();
	render_scene(scene,deferred_texture,deferred_target,1,shadows);
	screen_target->flush();
	screen_target->disable();
	restoreState();
	render->releaseTextureRender(screen_target);
	
	// screen effects
	if(render->getGlow() && get_emission_glow_surfaces(scene)) {
		render->beginProfiler("Glow",nullptr);
		post_process->renderGlow(screen,deferred_texture,glow);
		render->endProfiler();
	}
	if(render->getDOF()) {
		render->beginProfiler("DOF",nullptr);
		post_process->renderDOF(screen,deferred_texture,dof);
		render->endProfiler();
	}
	if(render->getHDR()) {
		render->beginProfiler("HDR",nullptr);
		post_process->renderHDR(scene->getLightWorld(),screen,deferred_texture,glow,luminance,bright);
		render->endProfiler();
	}
	
	// the overlay needs an intermediate image the copy brings to the target
	Visualizer *visualizer = engine.visualizer;
	int overlay = (render_show_triangles.get() || render_show_decals.get() || render_show_impostors.get());
	if(visualizer && visualizer->isEnabled() && (visualizer->getNumObjectSurfaces() || visualizer->getNumPrimitives())) overlay = 1;
	
	int num = materials.size();
	Texture *ldr = nullptr;
	if(num == 0 && overlay == 0) {
		render_composite(screen,deferred_texture,auxiliary,refraction,glow,dof,luminance,bright);
		post_process->renderFade(screen);
		render_visualizer(scene);
	} else if(num == 0) {
		Texture *texture = (render->getHDR()) ? render->getScreenHDRTexture(width,height) : render->getScreenLDRTexture(width,height);
		TextureRender *target = render->getScreenTextureRender(width,height);
		target->setColorTexture(0,texture);
		saveState();
		target->enable();
		state->clearStates();
		render_composite(screen,deferred_texture,auxiliary,refraction,glow,dof,luminance,bright);
		post_process->renderFade(screen);
		render_visualizer(scene);
		target->flush();
		target->disable();
		restoreState();
		render->releaseTextureRender(target);
		post_process->renderPostMaterial2d("render_copy","color",texture);
		render->releaseTexture(texture);
	} else {
		// the composite is the first input; the materials ping-pong between
		// the LDR texture and the screen texture, the last one draws out
		ldr = render->getScreenLDRTexture(width,height);
		TextureRender *post_target = render->getPostTextureRender(width,height);
		post_target->setColorTexture(0,ldr);
		for(int i = 0; i < num; i++) post_process->setCameraParameters(materials[i],screen);
		saveState();
		post_target->enable();
		state->clearStates();
		render_composite(screen,deferred_texture,auxiliary,refraction,glow,dof,luminance,bright);
		post_target->flush();
		Texture *src = ldr;
		Texture *dst = screen;
		for(int i = 0; i < num - 1; i++) {
			state->clearTextures();
			post_target->setColorTexture(0,dst);
			post_process->renderPostMaterial2d(materials[i],src,deferred_texture,auxiliary);
			post_target->flush();
			Texture *t = src;
			src = dst;
			dst = t;
		}
		post_target->disable();
		restoreState();
		render->releaseTextureRender(post_target);
		
		Material *last = materials[num - 1];
		if(overlay == 0) {
			post_process->renderPostMaterial2d(last,src,deferred_texture,auxiliary);
			post_process->renderFade(dst);
			render_visualizer(scene);
		} else {
			TextureRender *target = render->getScreenTextureRender(width,height);
			target->setColorTexture(0,dst);
			saveState();
			target->enable();
			state->clearStates();
			post_process->renderPostMaterial2d(last,src,deferred_texture,auxiliary);
			post_process->renderFade(dst);
			render_visualizer(scene);
			target->flush();
			target->disable();
			restoreState();
			render->releaseTextureRender(target);
			post_process->renderPostMaterial2d("render_copy","color",dst);
		}
	}
	
	state->clearStates();
	render->releaseTexture(screen);
	if(ldr) render->releaseTexture(ldr);
	render->releaseTexture(deferred_texture);
	render->releaseTextureRender(deferred_target);
	return 1;
}

/******************************************************************************\
*
* render_scene and render_screen
*
\******************************************************************************/

/*
 */
void RenderRenderer::render_scene(RenderScene *scene,Texture *deferred_texture,TextureRender *deferred_target,int reflections,int shadows) {
	UpdateTessellation(scene->getOpacitySurfaces(),camera_position);
	UpdateTessellation(scene->getTransparentSurfaces(),camera_position);
	SortLight(scene->getLights());
	SortLight(scene->getDeferredLights());
	SortLight(scene->getForwardLights());
	SortSurfaceShader(scene->getOpacitySurfaces(),RENDER_PASS_AMBIENT);
	SortSurfaceTransparent(scene->getTransparentSurfaces(),camera_position);
	
	Texture *old_color = state->getDeferredColorTexture();
	Texture *old_depth = state->getDeferredDepthTexture();
	
	int reflected = (reflections && render->getReflection() && render_skip_reflection.get() == 0);
	if(reflected) {
		reflection_2d_surfaces.clear();
		reflection_cube_surfaces.clear();
		render_reflections(scene);
	}
	
	// a caller's buffer stays the caller's: the world frame reads it in its
	// screen effects and post materials, where a view drawn meanwhile (by a
	// material's expression) would otherwise be handed the same texture
	int own_deferred = (deferred_texture == nullptr);
	if(own_deferred) {
		deferred_texture = render->getDeferredTexture(state->getWidth(),state->getHeight());
		deferred_target = render->getDeferredTextureRender(state->getWidth(),state->getHeight());
		render_deferred_buffer(scene,deferred_texture,deferred_target,0);
	}
	
	state->setDeferredColorTexture(deferred_texture);
	state->setDeferredDepthTexture(deferred_target->getDepthTexture());
	state->setBufferMask(RENDER_BUFFER_ALL);
	state->clearBuffer(RENDER_BUFFER_COLOR_DEPTH,render->getBackgroundColor().v,1.0f,0);
	
	render_screen(scene,deferred_texture,deferred_target,shadows);
	
	// the light passes' shadow maps live until here
	for(int i = 0; i < scene->getNumLights(); i++) {
		Light *light = scene->getLight(i);
		render->releaseTexture(light->getColorTexture());
		render->releaseTexture(light->getDepthTexture());
		light->setColorTexture(nullptr);
		light->setDepthTexture(nullptr);
	}
	
	if(reflected) {
		for(int i = 0; i < reflection_2d_surfaces.size(); i++) {
			Material *material = reflection_2d_surfaces[i]->material;
			if(material == nullptr) continue;
			render->releaseTexture(material->getReflection2DTexture());
			material->setReflection2DTexture(nullptr);
		}
		for(int i = 0; i < reflection_cube_surfaces.size(); i++) {
			Material *material = reflection_cube_surfaces[i]->material;
			if(material == nullptr) continue;
			Texture *texture = material->getReflectionCubeTexture();
			if(render->isReflectionTexture(texture)) continue;
			render->releaseReflectionTexture(texture);
			material->setReflectionCubeTexture(nullptr);
		}
	}
	
	if(own_deferred) {
		render->releaseTexture(deferred_texture);
		render->releaseTextureRender(deferred_target);
	}
	state->setDeferredColorTexture(old_color);
	state->setDeferredDepthTexture(old_depth);
}

/* The light pass of a light kind with fixed maps; 0 for the others.
 */
static int light_pass(const Light *light) {
	switch(light->getType()) {
		case Node::LIGHT_OMNI: return RENDER_PASS_LIGHT_OMNI;
		case Node::LIGHT_PROJ: return RENDER_PASS_LIGHT_PROJ;
		case Node::LIGHT_WORLD: return RENDER_PASS_LIGHT_WORLD;
	}
	return 0;
}

/*
 */
void RenderRenderer::render_screen(RenderScene *scene,Texture *deferred_texture,TextureRender *deferred_target,int shadows) {
	// the second eye of a stereo pair reuses the first eye's shadow maps
	if(stereo == 0) {
		for(int i = 0; i < scene->getNumLights(); i++) {
			scene->getLight(i)->setColorTexture(nullptr);
			scene->getLight(i)->setDepthTexture(nullptr);
		}
	}
	// the root makes the maps of a light without shadows on first use and
	// resets the draw states as it does: inside a light pass that left its
	// surfaces drawn without the depth test
	for(int i = 0; i < scene->getNumLights(); i++) {
		int pass = light_pass(scene->getLight(i));
		render->getLightColorTexture(pass);
		render->getLightDepthTexture(pass);
	}
	
	Texture *light_texture = nullptr;
	if(render->getDeferred() && scene->getNumDeferredLights()) {
		render_deferred_light(scene,deferred_texture,deferred_target,light_texture,shadows);
		state->setDeferredLightTexture(light_texture);
	}
	
	if(render_skip_opacity_ambient.get() == 0) render_ambient(scene->getOpacitySurfaces());
	
	if(render->getDeferred()) {
		state->setDeferredLightTexture(nullptr);
		render->releaseTexture(light_texture);
	}
	
	if(render_skip_opacity_light.get() == 0) render_forward_lights(scene,scene->getOpacitySurfaces(),scene->getExclude(),shadows);
	if(render_skip_decal_ambient.get() == 0) render_decal_ambient(scene->getDecals());
	if(render_skip_decal_light.get() == 0) render_decal_lights(scene,scene->getDecals());
	if(render_force_no_impostors.get() == 0 && render->getImpostor()) render_impostor_ambient(scene->getImpostors());
	
	if(render->getOcclusion() && render_skip_occlusion.get() == 0 && node == 0 && viewport == 0 && reflection == 0) {
		render->beginProfiler("Occlusion",nullptr);
		post_process->renderOcclusion(deferred_texture,deferred_target);
		render->endProfiler();
		if(render_show_occlusion.get()) return;
	}
	
	// objects update view-dependent material state in getOrder
	for(int i = 0; i < scene->getNumTransparentSurfaces(); i++) {
		ObjectSurface *surface = scene->getTransparentSurface(i);
		surface->object->getOrder(camera_position,surface->surface);
	}
	
	render_transparent(scene,deferred_texture,deferred_target,0);
	
	Light *sun = scene->getLightWorld();
	if(render_skip_scattering.get() == 0 && render->getScattering() && node == 0 && sun) {
		post_process->renderScattering(sun,deferred_texture,deferred_target);
	}
	
	render_transparent(scene,deferred_texture,deferred_target,1);
	
	if(render_skip_scattering.get() == 0 && render->getVolumetric() && node == 0 && viewport == 0 && reflection == 0 && sun) {
		post_process->renderVolumetric(sun,deferred_texture,deferred_target);
	}
	
	if(render_show_queries.get() && render_use_queries.get() && node == 0 && viewport == 0 && reflection == 0) {
		render_query_ambient(scene);
	}
}
