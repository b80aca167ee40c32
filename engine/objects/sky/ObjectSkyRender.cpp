/* ObjectSky: drawing of the dome, the cloud slices and the cloud shadow,
 * and the scattering inputs of their shaders.
 *
 * Sections: helpers; dome; clouds; shadow.
 */

#include "engine/Engine.h"
#include "math/Transform.h"
#include "mesh/MeshDynamic.h"
#include "objects/sky/ObjectSky.h"
#include "objects/ObjectSurface.h"
#include "objects/sky/SkyScattering.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/RenderState.h"
#include "render/materials/Material.h"
#include "render/renderer/RenderRenderer.h"

// the dome's 12-byte vertex and the slices' 16-byte one
static const MeshDynamic::Attribute sphere_attribute[] = { { 0, MeshDynamic::TYPE_FLOAT, 3, 4 } };
static const MeshDynamic::Attribute clouds_attribute[] = { { 0, MeshDynamic::TYPE_FLOAT, 4, 4 } };

/******************************************************************************\
*
* Helpers
*
\******************************************************************************/

/*
 */
static MeshDynamic *resolve(RenderManagedPtr<MeshDynamic> &handle,int mode,const char *name,const MeshDynamic::Attribute *attribute) {
	MeshDynamic *mesh = handle.get();
	if(mesh == nullptr) {
		if(engine.render_manager == nullptr) return nullptr;
		handle = engine.render_manager->createMeshDynamic(mode,name);
		mesh = handle.get();
		if(mesh == nullptr) return nullptr;
	}
	if(mesh->getNumVertexAttributes() != 1) mesh->setVertexFormat(attribute,1);
	return mesh;
}

static void set_vector(RenderState *state,const char *name,int slot,const vec3 &v) {
	int id = state->findShaderParameter(name,slot);
	if(id != -1) state->setShaderParameterFloat3(id,v.x,v.y,v.z);
}

static void set_matrix(RenderState *state,const char *name,int slot,const mat4 &m) {
	int id = state->findShaderParameter(name,slot);
	if(id != -1) state->setShaderParameterFloat(id,m.get(),16);
}

static float plane_value(const vec4 &plane,const vec3 &p) {
	return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// the view's rotation: the camera looking down -z
static mat4 view_rotation(const RenderRenderer *renderer) {
	const mat4 &modelview = renderer->getModelview();
	return lookAt(vec3(0.0f,0.0f,0.0f),-modelview.getRow3(2),modelview.getRow3(1));
}

static vec3 unproject(const mat4 &m,float x,float y,float z) {
	vec4 q = m * vec4(x,y,z,1.0f);
	return vec3(q.x,q.y,q.z) * (1.0f / q.w);
}

/*
 */
void ObjectSky::set_scattering_parameters() const {
	if(engine.render == nullptr) return;
	RenderState *state = engine.render->getState();
	RenderRenderer *renderer = engine.render->getRenderer();
	if(state == nullptr || renderer == nullptr) return;
	SkyScattering sky;
	sky.compute(SkyScattering::getSettings(*engine.render),renderer->getCameraPosition(),renderer->getZFar(),sun_direction);
	sky.apply(state);
}

int ObjectSky::clip_polygon(vec3 *out,const vec3 *in,int count,const vec4 &plane) {
	if(count < 1) return 0;
	int num = 0;
	for(int i = 0; i < count; i++) {
		const vec3 &p0 = in[i];
		const vec3 &p1 = in[(i + 1 == count) ? 0 : i + 1];
		float d0 = plane_value(plane,p0);
		float d1 = plane_value(plane,p1);
		if(d0 > 0.0f) out[num++] = p0;
		if((d0 > 0.0f) != (d1 > 0.0f)) {
			vec3 p = p0 + (p1 - p0) * (d0 / (d0 - d1));
			out[num].x = p.x;
			out[num].y = p.y;
			out[num].z = p.z;
			num++;
		}
	}
	return num;
}

int ObjectSky::get_num_slices(float height,float thickness,int halved) {
	float c = (fabsf(height) - thickness) / thickness;
	if(!(c > 0.0f)) c = 0.0f;
	if(c > 1.0f) c = 1.0f;
	int n = (int)(256.0f + 256.0f * c);
	int b = n & ~31;
	if(halved) b /= 2;
	return b;
}

// far to near, densest close to the camera: b / 2 + b + 1 slices
int ObjectSky::get_slice_factors(int b,float *factors) {
	if(b < 1) return 0;
	if(b > 512) b = 512;
	int num = 0;
	for(int e = 2 * b; e >= 0;) {
		float t = (float)e / (float)b;
		float f = t * t;
		factors[num++] = f * f;
		e -= (e > b) ? 2 : 1;
	}
	return num;
}

/*
 */
int ObjectSky::render(int pass,ObjectSurface *surface) {
	(void)pass;
	if(engine.render == nullptr || surface == nullptr) return 1;
	if(surface->surface == SURFACE_SPHERE) render_sphere();
	else if(surface->surface == SURFACE_CLOUDS) render_clouds();
	else if(surface->surface == SURFACE_SHADOW) render_shadow();
	return 1;
}

/******************************************************************************\
*
* Dome
*
\******************************************************************************/

/*
 */
void ObjectSky::create_sphere(MeshDynamic *mesh) {
	mesh->clearVertex();
	mesh->clearIndices();
	for(int i = 0; i < 16; i++) {
		for(int j = 0; j < 64; j++) {
			int v0 = i * 65 + j;
			mesh->addIndex((unsigned short)v0);
			mesh->addIndex((unsigned short)(v0 + 1));
			mesh->addIndex((unsigned short)(v0 + 65));
			// the zenith ring is one point: the top band has one triangle a segment
			if(i < 15) {
				mesh->addIndex((unsigned short)(v0 + 66));
				mesh->addIndex((unsigned short)(v0 + 65));
				mesh->addIndex((unsigned short)(v0 + 1));
			}
		}
	}
	for(int i = 0; i <= 16; i++) {
		float theta = (sqrtf((float)i * 0.0625f) + 1.0f) * 1.5707964f - 1.5707964f;
		for(int j = 0; j <= 64; j++) {
			float a = (float)j * 0.09817477f - 1.5707964f;
			mesh->addVertexFloat3(0,cosf(a) * cosf(theta),-sinf(a) * cosf(theta),sinf(theta));
		}
	}
}

void ObjectSky::render_sphere() {
	RenderState *state = engine.render->getState();
	if(state == nullptr) return;
	MeshDynamic *mesh = resolve(sphere_mesh,0,"object_sky_sphere",sphere_attribute);
	if(mesh == nullptr) return;
	if(mesh->getNumVertex() == 0) create_sphere(mesh);
	const mat4 &transform = getWorldTransform();
	set_vector(state,"s_sky_tangent",SLOT_0,transform.getColumn3(0));
	set_vector(state,"s_sky_binormal",SLOT_1,transform.getColumn3(1));
	if(scattering) set_scattering_parameters();
	state->flushStates();
	mesh->bind();
	mesh->enable();
	triangles[SURFACE_SPHERE] = mesh->renderSurface();
	engine.render->addTriangles(triangles[SURFACE_SPHERE]);
	engine.render->addSurfaces(1);
	engine.render->addDips(1);
	mesh->disable();
	mesh->unbind();
}

/******************************************************************************\
*
* Clouds
*
\******************************************************************************/

/*
 */
void ObjectSky::render_clouds() {
	RenderState *state = engine.render->getState();
	RenderRenderer *renderer = engine.render->getRenderer();
	if(state == nullptr || renderer == nullptr) return;
	MeshDynamic *mesh = resolve(clouds_mesh,1,"object_sky_clouds",clouds_attribute);
	if(mesh == nullptr) return;
	mesh->clearVertex();
	mesh->clearIndices();
	triangles[SURFACE_CLOUDS] = 0;
	// a flat or empty layer has no texture mapping
	if(!(size.x > 0.0f) || !(size.y > 0.0f) || !(size.z > 0.0f)) return;
	
	mat4 view = view_rotation(renderer);
	mat4 iviewprojection = inverse(renderer->getProjection() * view);
	
	// the frustum's corners and its near-to-far edges, camera-relative
	vec3 corners[8];
	for(int k = 0; k < 8; k++) {
		corners[k] = unproject(iviewprojection,(k & 1) ? 1.0f : -1.0f,((k & 3) < 2) ? -1.0f : 1.0f,(k < 4) ? -1.0f : 1.0f);
	}
	vec3 edges[4];
	float znear = renderer->getZNear();
	for(int j = 0; j < 4; j++) {
		edges[j] = corners[j + 4] - corners[j];
		corners[j] += normalize(edges[j]) * znear;
	}
	
	// the layer's bottom and top, facing into it
	mat4 w = getIWorldTransform() * translate(renderer->getCameraPosition());
	vec4 bottom = vec4(0.0f,0.0f,1.0f,size.z * 0.5f) * w;
	vec4 top = vec4(0.0f,0.0f,-1.0f,size.z * 0.5f) * w;
	
	vec3 r = w * vec3(0.0f,0.0f,1.0f);
	int b = get_num_slices(r.z,size.z,renderer->isViewport() || renderer->isReflection());
	
	float factors[MAX_SLICES];
	int num = get_slice_factors(b,factors);
	for(int i = 0; i < num; i++) {
		float f = factors[i];
		vec3 quad[4] = { corners[0] + edges[0] * f, corners[1] + edges[1] * f, corners[3] + edges[3] * f, corners[2] + edges[2] * f };
		vec3 clipped[8], result[8];
		int k = clip_polygon(clipped,quad,4,bottom);
		k = clip_polygon(result,clipped,k,top);
		if(k > 0) {
			mesh->addFan(k);
			for(int j = 0; j < k; j++) {
				const float v[4] = { result[j].x, result[j].y, result[j].z, 0.0f };
				mesh->addVertexArray(v,1);
			}
		}
	}
	if(mesh->getNumVertex() == 0) return;
	
	if(renderer->isReflection()) {
		Material *m = getMaterialInherit(SURFACE_CLOUDS);
		int reflection = m ? m->findState("reflection",4) : -1;
		if(reflection != -1) {
			m->setState(reflection,1);
			renderer->setShader(RENDER_PASS_AMBIENT,m->getShader(RENDER_PASS_AMBIENT,OBJECT_SKY));
			m->setState(reflection,0);
		}
	}
	
	set_matrix(state,"s_sky_modelview",SLOT_0,view);
	set_matrix(state,"s_sky_imodelview",SLOT_1,renderer->getIModelview());
	set_matrix(state,"s_sky_texcoord",SLOT_2,translate(0.5f,0.5f,0.5f) * scale(1.0f / size.x,1.0f / size.y,1.0f / size.z) * getIWorldTransform());
	if(scattering) set_scattering_parameters();
	state->flushStates();
	triangles[SURFACE_CLOUDS] = mesh->render(1);
	engine.render->addTriangles(triangles[SURFACE_CLOUDS]);
	engine.render->addSurfaces(1);
	engine.render->addDips(1);
}

/******************************************************************************\
*
* Shadow
*
\******************************************************************************/

/*
 */
void ObjectSky::render_shadow() {
	RenderState *state = engine.render->getState();
	RenderRenderer *renderer = engine.render->getRenderer();
	if(state == nullptr || renderer == nullptr) return;
	MeshDynamic *mesh = resolve(shadow_mesh,1,"object_sky_shadow",sphere_attribute);
	if(mesh == nullptr) return;
	mesh->clearVertex();
	mesh->clearIndices();
	int src = state->getBlendSrcFunc();
	int dest = state->getBlendDestFunc();
	
	mat4 view = view_rotation(renderer);
	mat4 viewprojection = renderer->getProjection() * view;
	mat4 iviewprojection = inverse(viewprojection);
	mesh->addQuads(1);
	const float xy[4][2] = { { -1.0f, -1.0f }, { 1.0f, -1.0f }, { 1.0f, 1.0f }, { -1.0f, 1.0f } };
	for(int i = 0; i < 4; i++) {
		vec3 p = unproject(iviewprojection,xy[i][0],xy[i][1],-1.0f);
		mesh->addVertexFloat(0,&p.x,3);
	}
	
	// the destination is multiplied by the shader's alpha
	state->setBlendFunc(RENDER_BLEND_ZERO,RENDER_BLEND_SRC_ALPHA);
	set_matrix(state,"s_sky_modelviewprojection",SLOT_0,hardwareProjection(viewprojection,state->getWidth(),state->getHeight()));
	const mat4 &transform = getWorldTransform();
	set_vector(state,"s_sky_tangent",SLOT_1,transform.getColumn3(0));
	set_vector(state,"s_sky_binormal",SLOT_2,transform.getColumn3(1));
	state->flushStates();
	triangles[SURFACE_SHADOW] = mesh->render(1);
	engine.render->addTriangles(triangles[SURFACE_SHADOW]);
	engine.render->addSurfaces(1);
	engine.render->addDips(1);
	state->setBlendFunc(RENDER_BLEND_ONE,RENDER_BLEND_ONE);
	state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
	state->setBlendFunc(src,dest);
}
