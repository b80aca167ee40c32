/* RenderRenderer: the camera and the debug overlay.
 */

#include <math.h>

#include "engine/Engine.h"
#include "objects/Object.h"
#include "render/Render.h"
#include "render/RenderScene.h"
#include "render/RenderSort.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/renderer/RenderPostProcess.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"

/*
 */
RenderRenderer::RenderRenderer(Render *r) : render(r), scene(new RenderScene()), post_process(0), reflection(0), reflection_mask(0),
	camera_position(vec3_zero), camera_direction(0.0f,0.0f,-1.0f), solid_color(0.0f,0.0f,0.0f,1.0f) {
	projection.setIdentity();
	modelview.setIdentity();
	imodelview.setIdentity();
	modelview_projection.setIdentity();
	camera_direction.w = 0.0f;
	
	InitLight();
	InitLightProb();
	InitSurfaceShader();
	InitSurfaceTrasparent();
	InitDecalShader();
}

RenderRenderer::~RenderRenderer() {
	delete post_process;
	delete scene;
	
	ShutdownLight();
	ShutdownLightProb();
	ShutdownSurfaceShader();
	ShutdownSurfaceTrasparent();
	ShutdownDecalShader();
}

void RenderRenderer::destroy() {
	if(post_process) post_process->destroy();
}

/*
 */
void RenderRenderer::setProjection(const mat4 &p) {
	projection = p;
}

void RenderRenderer::setModelview(const mat4 &m) {
	modelview = m;
	inverse(imodelview,modelview);
	modelview_projection = projection * modelview;
	camera_position = imodelview.getColumn3(3);
	// a tiny axis is scaled up rather than divided by its length
	vec3 z = imodelview.getColumn3(2);
	float length2 = z.length2();
	camera_direction = (length2 < 1e-8f) ? z * -1e8f : z * (-1.0f / sqrtf(length2));
	camera_direction.w = 0.0f;
}

/* The shader parameter joins with the surface binding of the pipeline.
 */
void RenderRenderer::set_shader_transform_parameter(const vec4 *transform) {
	(void)transform;
}

/******************************************************************************\
*
* Wireframes
*
\******************************************************************************/

/* The scene passes fill these in.
 */
void RenderRenderer::render_wireframe(Vector<ObjectSurface*> &surfaces) {
	(void)surfaces;
}

void RenderRenderer::render_decal_wireframe(Vector<ObjectDecal*> &decals) {
	(void)decals;
}

void RenderRenderer::render_impostor_wireframe(Vector<ObjectImpostor*> &impostors) {
	(void)impostors;
}

/* The wireframe shader and the surface binding join with the objects'
 * surface records.
 */
void RenderRenderer::render_visualizer_surface(Object *object,int surface) {
	(void)object;
	(void)surface;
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
	if(visualizer == NULL || visualizer->isEnabled() == 0) return;
	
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
	
	RenderState *state = (render) ? render->getState() : NULL;
	
	// queued object surfaces as lines pulled towards the camera
	int num_records = visualizer->getNumObjectSurfaces();
	if(num_records) {
		if(state) {
			state->setBufferMask(RENDER_BUFFER_COLOR);
			state->setDepthFunc(RENDER_DEPTH_LEQUAL);
			state->setPolygonFill(RENDER_POLYGON_FILL_WIREFRAME);
			state->setPolygonOffset(-1.0f,-0.2f,NULL);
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
				if(object->getMaterial(s) == NULL) continue;
				render_visualizer_surface(object,s);
			}
		}
		if(state) {
			state->setPolygonFill(RENDER_POLYGON_FILL_SOLID);
			state->setPolygonOffset(0.0f,0.0f,NULL);
		}
	}
	
	if(state) state->clearStates();
	visualizer->renderPrimitives();
	visualizer->renderMessages();
	visualizer->clear();
}
