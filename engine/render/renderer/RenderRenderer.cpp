/* RenderRenderer: the camera and the debug overlay.
 */

#include <math.h>

#include "engine/Engine.h"
#include "render/Render.h"
#include "render/RenderScene.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"

/*
 */
RenderRenderer::RenderRenderer(Render *r) : render(r),
	camera_position(vec3_zero), camera_direction(0.0f,0.0f,-1.0f), solid_color(0.0f,0.0f,0.0f,1.0f) {
	projection.setIdentity();
	modelview.setIdentity();
	imodelview.setIdentity();
	modelview_projection.setIdentity();
	camera_direction.w = 0.0f;
}

RenderRenderer::~RenderRenderer() {
	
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
	
	// the queued object surfaces join with the objects' surfaces
	
	RenderState *state = (render) ? render->getState() : NULL;
	if(state) state->clearStates();
	visualizer->renderPrimitives();
	visualizer->renderMessages();
	visualizer->clear();
}
