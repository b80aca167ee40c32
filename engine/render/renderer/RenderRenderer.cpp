/* RenderRenderer: construction, frame brackets, entry points, the camera and
 * its stack, the material lookup and the debug overlay.
 */

#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "base/String.h"
#include "engine/Engine.h"
#include "objects/Object.h"
#include "render/Render.h"
#include "render/RenderScene.h"
#include "render/RenderSort.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/materials/MaterialManager.h"
#include "render/renderer/RenderPostProcess.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
RenderRenderer::RenderRenderer(Render *r) : render(r), state(r ? r->getState() : nullptr), post_process(nullptr),
	view_scene(nullptr), secondary_scene(nullptr), node(0), stereo(0), viewport(0), reflection(0), reflection_mask(-1),
	znear(0.0f), zfar(0.0f), num_saved_states(0), last_pass(-1), last_material(nullptr),
	solid_color(0.0f,0.0f,0.0f,1.0f), camera_position(vec3_zero), camera_direction(vec3_zero),
	saved_camera_position(vec3_zero), saved_camera_direction(vec3_zero) {
	
	view_scene = new RenderScene();
	secondary_scene = new RenderScene();
	
	// room for four saved cameras; more are made when a frame nests deeper
	saved_states.reserve(4);
	for(int i = 0; i < 4; i++) saved_states.append(new State());
	
	light_direction = vec4_zero;
	for(int i = 0; i < 4; i++) {
		light_positions[i] = vec4_zero;
		light_colors[i] = vec4_zero;
		light_radius[i] = 1.0f;
		light_attenuation[i] = 1.0f;
		light_diffuse_scale[i] = 1.0f;
		light_specular_power[i] = 1.0f;
		light_specular_scale[i] = 1.0f;
		shadow_offsets[i] = vec4_zero;
	}
	for(int i = 0; i < 9; i++) light_coefficients[i] = vec4_zero;
	shadow_offset = vec4_zero;
	shadow_radius = 1.0f;
	shadow_ambient = 0.0f;
	shadow_softness = 0.0f;
	shadow_bias = 0.0f;
	shadow_slope = 0.0f;
	translucent_bias = 0.0f;
	shadow_depth_range[0] = 0.0f;
	shadow_depth_range[1] = 1.0f;
	
	InitLight();
	InitLightProb();
	InitSurfaceShader();
	InitSurfaceTrasparent();
	InitDecalShader();
	
	prob_lights.reserve(128);
	decal_nodes.reserve(1024);
	surface_indices.reserve(1024);
	deep_sorted = 0;
	for(int i = 0; i < 4; i++) {
		split_objects[i].reserve(1024);
		split_casters[i].reserve(1024);
	}
	Vector<ObjectSurface*> *surfaces[] = {
		&deferred_surfaces, &transparent_surfaces, &light_surfaces, &light_receive_surfaces, &light_no_receive_surfaces,
		&shadow_surfaces, &shadow_opacity_surfaces, &shadow_translucent_surfaces, &batch_surfaces, &two_sided_surfaces, &shadow_two_sided_surfaces, &deep_surfaces,
		&reflection_2d_surfaces, &reflection_cube_surfaces,
	};
	for(int i = 0; i < (int)(sizeof(surfaces) / sizeof(surfaces[0])); i++) surfaces[i]->reserve(1024);
	light_decals.reserve(1024);
	light_receive_decals.reserve(1024);
	light_no_receive_decals.reserve(1024);
	update_impostors.reserve(1024);
}

RenderRenderer::~RenderRenderer() {
	delete view_scene;
	delete secondary_scene;
	delete post_process;
	
	ShutdownLight();
	ShutdownLightProb();
	ShutdownSurfaceShader();
	ShutdownSurfaceTrasparent();
	ShutdownDecalShader();
	
	for(int i = 0; i < saved_states.size(); i++) delete saved_states[i];
}

void RenderRenderer::destroy() {
	if(post_process) post_process->destroy();
}

/******************************************************************************\
*
* Frame brackets and entry points
*
\******************************************************************************/

/*
 */
void RenderRenderer::beginFrame() {
	if(state) {
		state->beginFrame();
		state->clearStates();
		state->clearTextures();
	}
	node = 0;
	stereo = 0;
	viewport = 0;
	reflection = 0;
	reflection_mask = -1;
}

void RenderRenderer::endFrame() {
	if(state) {
		state->clearStates();
		state->clearTextures();
		state->endFrame();
	}
}

/*
 */
int RenderRenderer::renderWorld(const char *post_materials,int shadows) {
	return render_world(post_materials,shadows);
}

int RenderRenderer::renderStereo(const char *post_materials,int shadows) {
	return render_stereo(post_materials,shadows);
}

void RenderRenderer::renderMaterial(Material *material,Mesh *mesh) {
	render_material(material,mesh);
}

void RenderRenderer::renderNode(Node *n,int shadows) {
	render_node(n,nullptr,nullptr,shadows);
}

/* A viewport draws no debug overlay: that belongs to the main view.
 */
int RenderRenderer::renderViewport(const char *post_materials,int shadows) {
	Visualizer *visualizer = engine.visualizer;
	int enabled = (visualizer) ? visualizer->isEnabled() : 0;
	if(visualizer) visualizer->setEnabled(0);
	viewport = 1;
	int ret = render_world(post_materials,shadows);
	viewport = 0;
	if(visualizer) visualizer->setEnabled(enabled);
	return ret;
}

/******************************************************************************\
*
* Camera
*
\******************************************************************************/

/* An element 10 of +-1 is a projection without a finite depth range.
 */
void RenderRenderer::setProjection(const mat4 &p) {
	projection = p;
	float a = projection.mat[10];
	float b = projection.mat[14];
	if(fabsf(a + 1.0f) < 1e-6f || fabsf(a - 1.0f) < 1e-6f) {
		znear = -1e8f;
		zfar = 1e8f;
	} else {
		znear = b / (a - 1.0f);
		zfar = b / (a + 1.0f);
	}
}

/* The shader matrix drops the translation: shaders work relative to the
 * camera, which keeps far-away coordinates precise.
 */
void RenderRenderer::setModelview(const mat4 &m) {
	modelview = m;
	inverse(imodelview,modelview);
	modelview_projection = projection * modelview;
	mat4 rotation = modelview;
	rotation.mat[12] = 0.0f;
	rotation.mat[13] = 0.0f;
	rotation.mat[14] = 0.0f;
	shader_modelview_projection = projection * rotation;
	bound_frustum.set(projection,modelview);
	occluder.set(projection,modelview);
	scissor.set(projection,modelview);
	camera_position = imodelview.getColumn3(3);
	// a tiny axis is scaled up rather than divided by its length
	vec3 z = imodelview.getColumn3(2);
	float length2 = z.length2();
	camera_direction = (length2 < 1e-8f) ? z * -1e8f : z * (-1.0f / sqrtf(length2));
	camera_direction.w = 0.0f;
}

void RenderRenderer::saveCamera() {
	saved_camera_position = camera_position;
	saved_camera_direction = camera_direction;
}

void RenderRenderer::restoreCamera() {
	camera_position = saved_camera_position;
	camera_direction = saved_camera_direction;
}

/*
 */
void RenderRenderer::saveState() {
	if(num_saved_states == saved_states.size()) saved_states.append(new State());
	State *s = saved_states[num_saved_states++];
	s->projection = projection;
	s->modelview = modelview;
	s->imodelview = imodelview;
	s->modelview_projection = modelview_projection;
	s->shader_modelview_projection = shader_modelview_projection;
	s->znear = znear;
	s->zfar = zfar;
	s->bound_frustum = bound_frustum;
	s->occluder = occluder;
	s->scissor = scissor;
}

void RenderRenderer::restoreState() {
	if(num_saved_states == 0) {
		Log::error("RenderRenderer::restoreState(): stack is empty\n");
		return;
	}
	const State *s = saved_states[--num_saved_states];
	projection = s->projection;
	modelview = s->modelview;
	imodelview = s->imodelview;
	modelview_projection = s->modelview_projection;
	shader_modelview_projection = s->shader_modelview_projection;
	znear = s->znear;
	zfar = s->zfar;
	bound_frustum = s->bound_frustum;
	occluder = s->occluder;
	scissor = s->scissor;
	if(state) state->clearStates();
	camera_position = imodelview.getColumn3(3);
	vec3 z = imodelview.getColumn3(2);
	float length2 = z.length2();
	camera_direction = (length2 < 1e-8f) ? z * -1e8f : z * (-1.0f / sqrtf(length2));
	camera_direction.w = 0.0f;
}

/******************************************************************************\
*
* Materials
*
\******************************************************************************/

/*
 */
Material *RenderRenderer::get_material(const char *name) const {
	Material *material = (engine.material_manager && name) ? engine.material_manager->findMaterial(name) : nullptr;
	if(material == nullptr) Log::error("RenderRenderer::get_material(): can't find \"%s\" material\n",name ? name : "");
	return material;
}

/* Only commas split: a blank belongs to the name it stands in.
 */
void RenderRenderer::get_materials(const char *list,Vector<Material*> &materials) const {
	if(list == nullptr) return;
	String name;
	const char *s = list;
	while(1) {
		const char *end = strchr(s,',');
		int length = (end) ? (int)(end - s) : (int)strlen(s);
		if(length > 0) {
			name.clear();
			name.append(s,length);
			Material *material = get_material(name.get());
			if(material) materials.append(material);
		}
		if(end == nullptr) break;
		s = end + 1;
	}
}

/******************************************************************************\
*
* Wireframes
*
\******************************************************************************/

/* A queued surface draws alone with its wireframe shader: its pass-chain
 * links would let the object draw its neighbours too.
 */
void RenderRenderer::render_visualizer_surface(Object *object,int surface) {
	ObjectSurface *object_surface = object->getObjectSurface(surface);
	if(object_surface == nullptr) return;
	Shader *shader = object_surface->getShader(RENDER_PASS_WIREFRAME);
	if(shader == nullptr) return;
	object_surface->prev = nullptr;
	object_surface->next = nullptr;
	setObjectSurface(RENDER_PASS_WIREFRAME,0,object_surface,shader,object_surface->material);
	object_surface->render(RENDER_PASS_WIREFRAME);
}

/******************************************************************************\
*
* Debug overlay
*
\******************************************************************************/

/* The last drawing of a world frame. While the visualizer is off nothing is
 * drawn and its lists wait for the next frame that draws them.
 */
void RenderRenderer::render_visualizer(RenderScene *scene) {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == nullptr || visualizer->isEnabled() == 0) return;
	
	setProjection(visualizer->getProjection());
	setModelview(visualizer->getModelview());
	
	if(scene) {
		int triangles = render_show_triangles.get();
		if(triangles) {
			render_wireframe(scene->getOpacitySurfaces());
			render_wireframe(scene->getTransparentSurfaces());
		}
		if(triangles || render_show_decals.get()) {
			render_decal_wireframe(scene->getDecals());
		}
		if((triangles || render_show_impostors.get()) && render_force_no_impostors.get() == 0 && render && render->getImpostor()) {
			render_impostor_wireframe(scene->getImpostors());
		}
	}
	
	RenderState *state = (render) ? render->getState() : nullptr;
	
	// queued object surfaces as lines pulled towards the camera
	int num_records = visualizer->getNumObjectSurfaces();
	if(num_records) {
		if(state) {
			state->setBufferMask(RENDER_BUFFER_COLOR);
			state->setDepthFunc(RENDER_DEPTH_LEQUAL);
			state->setPolygonFill(RENDER_POLYGON_FILL_WIREFRAME);
			state->setPolygonOffset(-1.0f,-0.2f,nullptr);
			state->flushStates();
		}
		for(int i = 0; i < num_records; i++) {
			int surface = -1;
			Object *object = visualizer->getObjectSurface(i,surface,solid_color);
			// the records hold plain pointers: the object may be gone
			if(Node::isNode(object) == 0 || object->isEnabled() == 0) continue;
			object->updateLods(camera_position);
			int num_surfaces = object->getNumSurfaces();
			if(surface != -1 && (surface < 0 || surface >= num_surfaces)) continue;
			int begin = (surface == -1) ? 0 : surface;
			int end = (surface == -1) ? num_surfaces : begin + 1;
			for(int s = begin; s < end; s++) {
				if(object->isEnabled(s) == 0 || object->isLodEnabled(s) == 0) continue;
				if(object->getMaterial(s) == nullptr) continue;
				render_visualizer_surface(object,s);
			}
		}
		if(state) {
			state->setPolygonFill(RENDER_POLYGON_FILL_SOLID);
			state->setPolygonOffset(0.0f,0.0f,nullptr);
		}
	}
	
	if(state) state->clearStates();
	visualizer->renderPrimitives();
	visualizer->renderMessages();
	visualizer->clear();
}
