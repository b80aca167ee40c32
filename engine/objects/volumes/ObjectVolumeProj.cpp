/* ObjectVolumeProj: settings and bounds, persistence, the slices and the
 * batched drawing of a run of projected volumes.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "math/Math.h"
#include "mesh/MeshDynamic.h"
#include "objects/ObjectSurface.h"
#include "objects/volumes/ObjectVolume.h"
#include "objects/volumes/ObjectVolumeProj.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"

/*
 */
static FactoryCreator<Node,ObjectVolumeProj> object_volume_proj_creator(Node::OBJECT_VOLUME_PROJ);

// position and fade, texture coordinates, alpha and half-size: 32 bytes
static const MeshDynamic::Attribute proj_attributes[] = {
	{ 0, MeshDynamic::TYPE_FLOAT, 4, 4 },
	{ 16, MeshDynamic::TYPE_FLOAT, 4, 4 },
};

static_assert(sizeof(ObjectVolumeProj::Vertex) == 32,"the projected volume vertex is the mesh's 32-byte vertex");

// NaN takes the lower bound
static float clampf(float v,float lo,float hi) {
	if(!(v > lo)) return lo;
	return (v > hi) ? hi : v;
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

/*
 */
ObjectVolumeProj::ObjectVolumeProj() : Object(OBJECT_VOLUME_PROJ) {
	init(0.01f,1.0f,60.0f);
}

ObjectVolumeProj::ObjectVolumeProj(float s,float r,float f) : Object(OBJECT_VOLUME_PROJ) {
	init(s,r,f);
}

ObjectVolumeProj::~ObjectVolumeProj() {
	
}

void ObjectVolumeProj::init(float s,float r,float f) {
	size = 0.01f;
	radius = 1.0f;
	fov = 60.0f;
	step = 0.2f;
	num_triangles = 0;
	update_surfaces();
	size = clampf(s,0.001f,1e30f);
	radius = clampf(r,0.0f,1e30f);
	fov = clampf(f,10.0f,90.0f);
	update_bounds();
	setVelocity(0.0f);
	setRotation(0.0f);
}

void ObjectVolumeProj::setSize(float s) { size = clampf(s,0.001f,1e30f); update_bounds(); }
void ObjectVolumeProj::setRadius(float r) { radius = clampf(r,0.0f,1e30f); update_bounds(); }
void ObjectVolumeProj::setFov(float f) { fov = clampf(f,10.0f,90.0f); update_bounds(); }
void ObjectVolumeProj::setStep(float s) { step = clampf(s,0.1f,1.0f); update_bounds(); }

/*
 */
float ObjectVolumeProj::getGrowth(float step,float fov) {
	return 1.0f + step * tanf(fov * 3.14159265f / 360.0f);
}

int ObjectVolumeProj::getNumSlices(float size,float radius,float fov,float step) {
	float u = getGrowth(step,fov);
	float n = logf((u - 1.0f) * (radius / step) / size + 1.0f) / logf(u);
	if(!(n > 0.0f)) return 0;
	if(n > (float)MAX_SLICES) return MAX_SLICES;
	return (int)n;
}

void ObjectVolumeProj::update_bounds() {
	bound_box.set(vec3(-size),vec3(size));
	int n = getNumSlices(size,radius,fov,step);
	float u = getGrowth(step,fov);
	float l = 0.0f, g = size;
	for(int k = 1; k < n; k++) {
		l += step * g;
		g *= u;
		bound_box.expand(BoundBox(vec3(-g,-g,l - g),vec3(g,g,l + g)));
		if(l + g > radius) break;
	}
	bound_sphere.set(bound_box);
}

void ObjectVolumeProj::update_position() {
	update_world_sector_center();
}

void ObjectVolumeProj::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(1.0f,1.0f,1.0f,1.0f));
}

/*
 */
Node *ObjectVolumeProj::clone() const {
	return copy(new ObjectVolumeProj(size,radius,fov));
}

ObjectVolumeProj *ObjectVolumeProj::copy(ObjectVolumeProj *dest) const {
	dest->setStep(step);
	dest->setVelocity(velocity);
	dest->setRotation(rotation);
	dest->fading = fading;
	Object::copy(dest);
	return dest;
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

namespace {

const char *keys[9] = { "size", "radius", "fov", "step", "velocity", "rotation", "visible_distance", "fade_distance", "fade_attenuation" };

// the setter of setting i, in the order of the keys
void set_value(ObjectVolumeProj *v,int i,float value) {
	switch(i) {
		case 0: v->setSize(value); break;
		case 1: v->setRadius(value); break;
		case 2: v->setFov(value); break;
		case 3: v->setStep(value); break;
		case 4: v->setVelocity(value); break;
		case 5: v->setRotation(value); break;
		case 6: v->setVisibleDistance(value); break;
		case 7: v->setFadeDistance(value); break;
		default: v->setFadeAttenuation(value); break;
	}
}

}

int ObjectVolumeProj::loadWorld(const Xml *xml) {
	for(int i = 0; i < 9; i++) {
		if(xml->isChild(keys[i])) set_value(this,i,xml->getChild(keys[i])->getFloatData());
	}
	return Object::loadWorld(xml);
}

int ObjectVolumeProj::saveWorld(Xml *xml) const {
	const float values[9] = { size, radius, fov, step, velocity, rotation, fading.visible_distance, fading.fade_distance, fading.fade_attenuation };
	for(int i = 0; i < 9; i++) xml->addChild(keys[i])->setFloatData(values[i]);
	return Object::saveWorld(xml);
}

int ObjectVolumeProj::saveState(const Stream &stream) const {
	const float values[9] = { size, radius, fov, step, velocity, rotation, fading.visible_distance, fading.fade_distance, fading.fade_attenuation };
	stream.writeFloatArray(values,9);
	return Object::saveState(stream);
}

int ObjectVolumeProj::restoreState(const Stream &stream) {
	float v[9];
	if(stream.readFloatArray(v,9) == 0) {
		Log::error("ObjectVolumeProj::restoreState(): can't read state\n");
		return 0;
	}
	for(int i = 0; i < 9; i++) set_value(this,i,v[i]);
	return Object::restoreState(stream);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

/*
 */
static vec3 camera_position() {
	RenderRenderer *renderer = engine.render ? engine.render->getRenderer() : nullptr;
	return renderer ? renderer->getCameraPosition() : vec3(0.0f,0.0f,0.0f);
}

float ObjectVolumeProj::getFade() const {
	float d = getWorldBoundSphere().distance(camera_position());
	return fading.get(d);
}

void ObjectVolumeProj::create_mesh(ObjectVolumeProj *drawer,MeshDynamic *m) {
	if(drawer != this && mesh.getID() != drawer->mesh.getID()) mesh = drawer->mesh;
	ObjectVolume::flushBatch(m,MAX_VERTEX);
	float fade = getFade();
	if(fade < 1e-6f) return;
	const mat4 &transform = getWorldTransform();
	vec3 p = transform.getColumn3(3);
	vec3 dir = ObjectVolume::direction(transform.getColumn3(2));
	float u = getGrowth(step,fov);
	int n = getNumSlices(size,radius,fov,step);
	if(n <= 0) {
		num_triangles = 0;
		return;
	}
	// the phase in double: the game time keeps its fraction after days
	double time = engine.game ? engine.game->getTime() : 0.0;
	double x = time * velocity / (double)n;
	float f = (float)(x - floor(x));
	// a time or speed far out of range scrolls nothing
	if(!(f >= 0.0f && f < 1.0f)) f = 0.0f;
	float e = powf(u,f);
	float B = (e - 1.0f) / (u - 1.0f);
	vec3 camera = camera_position();
	int before = m->getNumIndices() / 3;
	float l = 0.0f, g = size;
	for(int i = 0; ; i++) {
		float d = l + B * step * g;
		float h = g * e;
		float alpha = (radius > 0.0f) ? (d + h) / radius : 1.0f;
		alpha = (alpha < 0.0f) ? 0.0f : (alpha > 1.0f) ? 1.0f : alpha;
		vec3 c = p + dir * d;
		vec3 v = camera - c;
		vec3 side = ObjectVolume::normalize(cross(dir,v));
		vec3 up = ObjectVolume::normalize(cross(v,side));
		float s, k;
		Math::sincosFast(rotation * ((float)i + f) / (float)n * 3.14159265f / 180.0f,s,k);
		const vec3 corners[4] = {
			c - (((side - up) * k) - ((side + up) * s)) * h,
			c - (((side + up) * k) + ((side - up) * s)) * h,
			c + (((side - up) * k) - ((side + up) * s)) * h,
			c + (((side + up) * k) + ((side - up) * s)) * h,
		};
		const float st[4][2] = { { 0.0f, 1.0f }, { 1.0f, 1.0f }, { 1.0f, 0.0f }, { 0.0f, 0.0f } };
		Vertex vertex[4];
		for(int j = 0; j < 4; j++) {
			vertex[j].xyz[0] = corners[j].x;
			vertex[j].xyz[1] = corners[j].y;
			vertex[j].xyz[2] = corners[j].z;
			vertex[j].xyz[3] = fade;
			vertex[j].texcoord[0] = st[j][0];
			vertex[j].texcoord[1] = st[j][1];
			vertex[j].texcoord[2] = alpha;
			vertex[j].texcoord[3] = h;
		}
		m->addQuads(1);
		m->addVertexArray(vertex,4);
		l += step * g;
		g *= u;
		if(l + g > radius || i + 1 >= n) break;
	}
	num_triangles = m->getNumIndices() / 3 - before;
}

MeshDynamic *ObjectVolumeProj::get_mesh() {
	return ObjectVolume::getMesh(mesh,1,"object_volume_proj",proj_attributes,2);
}

static void add_to_run(Object *object,Object *drawer,MeshDynamic *m) {
	static_cast<ObjectVolumeProj*>(object)->create_mesh(static_cast<ObjectVolumeProj*>(drawer),m);
}

int ObjectVolumeProj::render(int pass,ObjectSurface *surface) {
	(void)pass;
	MeshDynamic *m = get_mesh();
	if(m == nullptr) return 1;
	return ObjectVolume::renderRun(this,surface,m,add_to_run);
}
