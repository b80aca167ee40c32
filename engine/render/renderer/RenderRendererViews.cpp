/* RenderRenderer: the views besides the world frame.
 *
 * render_node draws one node with the lights that reach it (impostor
 * pictures, node previews); render_material draws a material on the first
 * surface of a mesh under a light at the camera; render_stereo draws the
 * two eyes of a stereo pair and lets the last post material combine them.
 * Each leaves the pools, the deferred textures of the render state, the
 * background colour and the visualizer as it found them.
 */

#include <math.h>

#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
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
#include "world/Node.h"

/******************************************************************************\
*
* Node view
*
\******************************************************************************/

/* The node flag keeps queries, reflections, occlusion and scattering out.
 */
void RenderRenderer::render_node(Node *n,Texture *deferred_texture,TextureRender *deferred_target,int shadows) {
	state->clearStates();
	if(n == nullptr) {
		static const float clear_color[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
		state->clearBuffer(RENDER_BUFFER_COLOR_DEPTH,clear_color,1.0f,0);
		return;
	}
	
	secondary_scene->getIntersection(n);
	
	node = 1;
	Visualizer *visualizer = engine.visualizer;
	int enabled = (visualizer) ? visualizer->isEnabled() : 0;
	if(visualizer) visualizer->setEnabled(0);
	vec4 background = render->getBackgroundColor();
	render->setBackgroundColor(vec4_zero);
	
	render_scene(secondary_scene,deferred_texture,deferred_target,0,shadows);
	
	render->setBackgroundColor(background);
	if(visualizer) visualizer->setEnabled(enabled);
	node = 0;
}

/******************************************************************************\
*
* Material view
*
\******************************************************************************/

namespace {

const vec4 identity_rows[3] = {
	vec4(1.0f,0.0f,0.0f,0.0f),
	vec4(0.0f,1.0f,0.0f,0.0f),
	vec4(0.0f,0.0f,1.0f,0.0f),
};

} // namespace

/* The first surface of the mesh with identity transforms; a two-sided
 * material's light pass draws it again with the front faces culled.
 */
void RenderRenderer::render_preview_mesh(Material *material,Mesh *mesh,int light) {
	set_shader_transform_parameter(identity_rows);
	set_shader_mesh_instances_parameter(identity_rows);
	state->flushStates();
	if(mesh == nullptr || mesh->getNumSurfaces() == 0) return;
	mesh->bind();
	mesh->enable();
	if(material->getTessellation()) mesh->setTessellation(1);
	if(render->getInstancing()) mesh->renderInstancedSurface(1,0);
	else mesh->renderSurface(0);
	if(light && material->getTwoSided()) {
		state->setPolygonCull(RENDER_POLYGON_CULL_FRONT);
		set_shader_light_parameters(RENDER_PASS_LIGHT_OMNI);
		state->flushStates();
		if(render->getInstancing()) mesh->renderInstancedSurface(1,0);
	else mesh->renderSurface(0);
	}
	mesh->setTessellation(0);
	mesh->disable();
	mesh->unbind();
}

/*
 */
void RenderRenderer::render_material(Material *material,Mesh *mesh) {
	static const float grey[4] = { 0.5f, 0.5f, 0.5f, 1.0f };
	state->clearBuffer(RENDER_BUFFER_COLOR_DEPTH,grey,1.0f,0);
	if(material == nullptr) return;
	
	// an unshadowed omni light at the camera
	light_positions[0] = vec4(camera_position,camera_position.w);
	light_colors[0] = vec4(1.0f,1.0f,1.0f,1.0f);
	for(int i = 0; i < 4; i++) {
		light_radius[i] = 100.0f;
		light_attenuation[i] = 1.0f;
	}
	light_diffuse_scale[0] = 1.0f;
	light_specular_power[0] = 1.0f;
	light_specular_scale[0] = 1.0f;
	light_transform = mat4_identity;
	shadow_offset = vec4(camera_position,camera_position.w);
	shadow_radius = 100.0f;
	shadow_ambient = 0.0f;
	shadow_softness = 1.0f;
	shadow_depth_range[0] = 4.99f;
	shadow_depth_range[1] = 1.002004f;
	
	Shader *ambient = material->getShader(RENDER_PASS_AMBIENT,Node::OBJECT_MESH);
	Shader *light = material->getShader(RENDER_PASS_LIGHT_OMNI,Node::OBJECT_MESH);
	if(ambient == nullptr && light == nullptr) {
		state->clearStates();
		return;
	}
	
	material->setLightImageTexture(render->getWhiteCubeTexture());
	material->setLightColorTexture(render->getLightColorOmniTexture());
	material->setLightDepthTexture(render->getLightDepthOmniTexture());
	
	int width = state->getWidth();
	int height = state->getHeight();
	Texture *deferred_texture = render->getDeferredTexture(width,height);
	TextureRender *deferred_target = render->getDeferredTextureRender(width,height);
	
	// the deferred pass
	deferred_target->setColorTexture(0,deferred_texture);
	saveState();
	deferred_target->enable();
	state->clearStates();
	state->setBufferMask(RENDER_BUFFER_COLOR_DEPTH);
	static const float deferred_color[4] = { 0.0f, 0.0f, 1.0f, 0.0f };
	state->clearBuffer(RENDER_BUFFER_COLOR_DEPTH,deferred_color,1.0f,0);
	Shader *deferred = material->getShader(RENDER_PASS_DEFERRED,Node::OBJECT_MESH);
	if(deferred) {
		state->setDepthFunc(RENDER_DEPTH_LEQUAL);
		setBufferMask(RENDER_PASS_DEFERRED,material);
		setPolygonCull(RENDER_PASS_DEFERRED,material);
		setMaterial(RENDER_PASS_DEFERRED,material);
		setShader(RENDER_PASS_DEFERRED,deferred);
		render_preview_mesh(material,mesh,0);
	}
	deferred_target->flush();
	deferred_target->disable();
	restoreState();
	
	state->setDeferredColorTexture(deferred_texture);
	state->setDeferredDepthTexture(deferred_target->getDepthTexture());
	render->releaseTextureRender(deferred_target);
	
	// the ambient pass
	if(ambient) {
		state->setDepthFunc(RENDER_DEPTH_LEQUAL);
		setBufferMask(RENDER_PASS_AMBIENT,material);
		setBlendFunc(RENDER_PASS_AMBIENT,material);
		setAlphaFunc(RENDER_PASS_AMBIENT,material);
		setPolygonCull(RENDER_PASS_AMBIENT,material);
		setPolygonOffset(RENDER_PASS_AMBIENT,material);
		setMaterial(RENDER_PASS_AMBIENT,material);
		setShader(RENDER_PASS_AMBIENT,ambient);
		render_preview_mesh(material,mesh,0);
	}
	
	// the light pass; a two-sided material is lit from the back as well
	if(light) {
		state->setDepthFunc(RENDER_DEPTH_LEQUAL);
		state->setBufferMask(RENDER_BUFFER_COLOR);
		setBlendFunc(RENDER_PASS_LIGHT_OMNI,material);
		setAlphaFunc(RENDER_PASS_LIGHT_OMNI,material);
		setPolygonOffset(RENDER_PASS_LIGHT_OMNI,material);
		state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
		setMaterial(RENDER_PASS_LIGHT_OMNI,material);
		setShader(RENDER_PASS_LIGHT_OMNI,light);
		render_preview_mesh(material,mesh,1);
	}
	
	material->setLightImageTexture(nullptr);
	material->setLightColorTexture(nullptr);
	material->setLightDepthTexture(nullptr);
	state->setDeferredColorTexture(nullptr);
	state->setDeferredDepthTexture(nullptr);
	render->releaseTexture(deferred_texture);
	state->clearStates();
}

/******************************************************************************\
*
* Stereo view
*
\******************************************************************************/

/* The reflection textures of a prepared scene go back once both eyes are
 * drawn; cube maps shared through the root stay where they are.
 */
void RenderRenderer::release_reflection_textures() {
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

/* The scene is gathered, sorted and reflected once; shadow maps are drawn
 * for the first eye and reused by the second. The last post material
 * combines the eyes, so without one the pair is an ordinary frame.
 */
int RenderRenderer::render_stereo(const char *post_materials,int shadows) {
	RenderScene *scene = view_scene;
	Vector<Node*> exclude;
	scene->getIntersection(bound_frustum,occluder,exclude);
	VectorStack<Material*,128> materials;
	get_materials(post_materials,materials);
	if(render_skip_post_processing.get() || materials.size() == 0) return render_world(post_materials,shadows);
	
	stereo = 1;
	float radius = render->getStereoRadius();
	float offset = render->getStereoOffset();
	float distance = render->getStereoDistance();
	float angle = atan2f(radius,distance) * 57.29578f;
	mat4 eyes[2];
	eyes[0] = translate(0.0f,0.0f,offset) * rotateY(angle) * translate(radius,0.0f,-offset) * modelview;
	eyes[1] = translate(0.0f,0.0f,offset) * rotateY(-angle) * translate(-radius,0.0f,-offset) * modelview;
	
	if(render_force_no_impostors.get() == 0 && render->getImpostor()) render_impostors(scene);
	
	int width = state->getWidth();
	int height = state->getHeight();
	
	// deferred buffers, auxiliary and refraction per eye
	Texture *deferred[2] = { nullptr, nullptr };
	TextureRender *deferred_targets[2] = { nullptr, nullptr };
	for(int i = 0; i < 2; i++) {
		deferred[i] = render->getDeferredTexture(width,height);
		deferred_targets[i] = render->getDeferredTextureRender(width,height);
	}
	int auxiliary_wanted = (render->getAuxiliary() && render_skip_auxiliary.get() == 0 && get_auxiliary_surfaces(scene));
	int refraction_wanted = (render->getRefraction() && render_skip_refraction.get() == 0 && get_refraction_surfaces(scene));
	Texture *auxiliary[2] = { nullptr, nullptr };
	Texture *refraction[2] = { nullptr, nullptr };
	for(int i = 0; i < 2; i++) {
		setModelview(eyes[i]);
		render_deferred_buffer(scene,deferred[i],deferred_targets[i],(i == 0));
		if(auxiliary_wanted) render_auxiliary(scene,deferred[i],deferred_targets[i],auxiliary[i]);
		if(refraction_wanted) render_refraction(scene,deferred[i],deferred_targets[i],refraction[i]);
	}
	
	Texture *screen[2];
	for(int i = 0; i < 2; i++) screen[i] = (render->getHDR()) ? render->getScreenHDRTexture(width,height) : render->getScreenLDRTexture(width,height);
	TextureRender *screen_target = render->getScreenTextureRender(width,height);
	
	// the scene once, with the last eye's camera
	UpdateTessellation(scene->getOpacitySurfaces(),camera_position);
	UpdateTessellation(scene->getTransparentSurfaces(),camera_position);
	SortLight(scene->getLights());
	SortLight(scene->getDeferredLights());
	SortLight(scene->getForwardLights());
	SortSurfaceShader(scene->getOpacitySurfaces(),RENDER_PASS_AMBIENT);
	SortSurfaceTransparent(scene->getTransparentSurfaces(),camera_position);
	int reflected = (render->getReflection() && render_skip_reflection.get() == 0);
	if(reflected) {
		reflection_2d_surfaces.clear();
		reflection_cube_surfaces.clear();
		render_reflections(scene);
	}
	for(int i = 0; i < scene->getNumLights(); i++) {
		scene->getLight(i)->setColorTexture(nullptr);
		scene->getLight(i)->setDepthTexture(nullptr);
	}
	
	// the screen passes per eye
	for(int i = 0; i < 2; i++) {
		setModelview(eyes[i]);
		screen_target->setColorTexture(0,screen[i]);
		state->setDeferredColorTexture(deferred[i]);
		state->setDeferredDepthTexture(deferred_targets[i]->getDepthTexture());
		saveState();
		screen_target->enable();
		state->clearStates();
		state->setBufferMask(RENDER_BUFFER_ALL);
		state->clearBuffer(RENDER_BUFFER_COLOR_DEPTH,render->getBackgroundColor().v,1.0f,0);
		render_screen(scene,deferred[i],deferred_targets[i],(shadows && i == 0));
		screen_target->flush();
		screen_target->disable();
		restoreState();
		state->setDeferredColorTexture(nullptr);
		state->setDeferredDepthTexture(nullptr);
	}
	render->releaseTextureRender(screen_target);
	for(int i = 0; i < scene->getNumLights(); i++) {
		Light *light = scene->getLight(i);
		render->releaseTexture(light->getColorTexture());
		render->releaseTexture(light->getDepthTexture());
		light->setColorTexture(nullptr);
		light->setDepthTexture(nullptr);
	}
	if(reflected) release_reflection_textures();
	
	// screen effects per eye
	Texture *glow[2] = { nullptr, nullptr };
	Texture *dof[2] = { nullptr, nullptr };
	Texture *luminance[2] = { nullptr, nullptr };
	Texture *bright[2] = { nullptr, nullptr };
	if(render->getGlow() && get_emission_glow_surfaces(scene)) {
		for(int i = 0; i < 2; i++) post_process->renderGlow(screen[i],deferred[i],glow[i]);
	}
	if(render->getDOF()) {
		for(int i = 0; i < 2; i++) post_process->renderDOF(screen[i],deferred[i],dof[i]);
	}
	if(render->getHDR()) {
		Light *sun = scene->getLightWorld();
		for(int i = 0; i < 2; i++) {
			setModelview(eyes[i]);
			post_process->renderHDR(sun,screen[i],deferred[i],glow[i],luminance[i],bright[i]);
		}
	}
	
	// composite and the post chain but the last material, per eye
	int num = materials.size();
	Texture *ldr[2];
	Texture *latest[2];
	for(int i = 0; i < 2; i++) ldr[i] = render->getScreenLDRTexture(width,height);
	TextureRender *post_target = render->getPostTextureRender(width,height);
	for(int j = 0; j < 2; j++) {
		setModelview(eyes[j]);
		post_target->setColorTexture(0,ldr[j]);
		for(int i = 0; i < num; i++) post_process->setCameraParameters(materials[i],screen[j]);
		saveState();
		post_target->enable();
		state->clearStates();
		post_process->renderComposite(screen[j],deferred[j],auxiliary[j],refraction[j],glow[j],dof[j],luminance[j],bright[j]);
		post_target->flush();
		Texture *src = ldr[j];
		Texture *dst = screen[j];
		for(int i = 0; i < num - 1; i++) {
			state->clearTextures();
			post_target->setColorTexture(0,dst);
			post_process->renderPostMaterial2d(materials[i],src,deferred[j],auxiliary[j]);
			post_target->flush();
			Texture *t = src;
			src = dst;
			dst = t;
		}
		latest[j] = src;
		// the overlay belongs to the first eye's image
		if(j == 0) {
			render_visualizer(scene);
			post_target->flush();
		}
		post_target->disable();
		restoreState();
	}
	
	// the last material combines the eyes into the current target
	Material *last = materials[num - 1];
	saveState();
	RenderPostProcess::PTexture textures[7] = {
		{ "color_0", latest[0] },
		{ "color_1", latest[1] },
		{ "deferred_0", deferred[0] },
		{ "deferred_1", deferred[1] },
		{ "auxiliary_0", auxiliary[0] },
		{ "auxiliary_1", auxiliary[1] },
		{ nullptr, nullptr },
	};
	int num_textures = last->getNumTextures();
	if(num_textures == 2) textures[2].name = nullptr;
	else if(num_textures == 4) textures[4].name = nullptr;
	post_process->renderPostMaterial2d(last,textures);
	restoreState();
	post_process->renderFade(latest[0]);
	state->clearStates();
	
	for(int i = 0; i < 2; i++) {
		render->releaseTexture(ldr[i]);
		render->releaseTexture(screen[i]);
		render->releaseTexture(deferred[i]);
		render->releaseTextureRender(deferred_targets[i]);
	}
	render->releaseTextureRender(post_target);
	stereo = 0;
	return 1;
}
