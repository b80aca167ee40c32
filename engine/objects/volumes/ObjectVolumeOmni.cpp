/* ObjectVolumeOmni: settings, persistence, the camera-facing skirt and the
 * batched drawing of a run of omni volumes.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "mesh/MeshDynamic.h"
#include "objects/ObjectSurface.h"
#include "objects/volumes/ObjectVolume.h"
#include "objects/volumes/ObjectVolumeOmni.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"

/*
 */
static FactoryCreator<Node,ObjectVolumeOmni> object_volume_omni_creator(Node::OBJECT_VOLUME_OMNI);

// position, corner, intensity and radius: 32 bytes a vertex
static const MeshDynamic::Attribute omni_attributes[] = {
	{ 0, MeshDynamic::TYPE_FLOAT, 3, 4 },
	{ 12, MeshDynamic::TYPE_FLOAT, 3, 4 },
	{ 24, MeshDynamic::TYPE_FLOAT, 2, 4 },
};

static_assert(sizeof(ObjectVolumeOmni::Vertex) == 32,"the omni volume vertex is the mesh's 32-byte vertex");

static float at_least(float v,float least) {
	// NaN takes the least value too
	return (v > least) ? v : least;
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

/*
 */
ObjectVolumeOmni::ObjectVolumeOmni() : Object(OBJECT_VOLUME_OMNI) {
	init(1.0f,1.0f,1.0f);
}

ObjectVolumeOmni::ObjectVolumeOmni(float w,float h,float r) : Object(OBJECT_VOLUME_OMNI) {
	init(w,h,r);
}

ObjectVolumeOmni::~ObjectVolumeOmni() {
	
}

void ObjectVolumeOmni::init(float w,float h,float r) {
	width = height = radius = 1.0f;
	num_triangles = 0;
	update_surfaces();
	setSize(w,h);
	setRadius(r);
	setAttenuation(1.0f);
}

void ObjectVolumeOmni::setSize(float w,float h) {
	width = at_least(w,0.0f);
	height = at_least(h,0.0f);
	update_bounds();
}

void ObjectVolumeOmni::setRadius(float r) {
	radius = at_least(r,0.0f);
	update_bounds();
}

void ObjectVolumeOmni::setAttenuation(float a) { attenuation = at_least(a,1e-6f); }

void ObjectVolumeOmni::update_bounds() {
	vec3 extent(width * 0.5f + radius,height * 0.5f + radius,radius);
	bound_box.set(-extent,extent);
	bound_sphere.set(bound_box);
}

void ObjectVolumeOmni::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(1.0f,1.0f,1.0f,1.0f));
}

/*
 */
Node *ObjectVolumeOmni::clone() const {
	return copy(new ObjectVolumeOmni(width,height,radius));
}

ObjectVolumeOmni *ObjectVolumeOmni::copy(ObjectVolumeOmni *dest) const {
	dest->setAttenuation(attenuation);
	dest->fading = fading;
	Object::copy(dest);
	return dest;
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/*
 */
int ObjectVolumeOmni::loadWorld(const Xml *xml) {
	float w = width, h = height;
	if(xml->isChild("width")) w = xml->getChild("width")->getFloatData();
	if(xml->isChild("height")) h = xml->getChild("height")->getFloatData();
	setSize(w,h);
	if(xml->isChild("radius")) setRadius(xml->getChild("radius")->getFloatData());
	if(xml->isChild("attenuation")) setAttenuation(xml->getChild("attenuation")->getFloatData());
	fading.load(xml);
	return Object::loadWorld(xml);
}

int ObjectVolumeOmni::saveWorld(Xml *xml) const {
	xml->addChild("width")->setFloatData(width);
	xml->addChild("height")->setFloatData(height);
	xml->addChild("radius")->setFloatData(radius);
	xml->addChild("attenuation")->setFloatData(attenuation);
	fading.save(xml);
	return Object::saveWorld(xml);
}

int ObjectVolumeOmni::saveState(const Stream &stream) const {
	const float values[7] = { width, height, radius, attenuation, fading.visible_distance, fading.fade_distance, fading.fade_attenuation };
	stream.writeFloatArray(values,7);
	return Object::saveState(stream);
}

int ObjectVolumeOmni::restoreState(const Stream &stream) {
	float v[7];
	if(stream.readFloatArray(v,7) == 0) {
		Log::error("ObjectVolumeOmni::restoreState(): can't read state\n");
		return 0;
	}
	setSize(v[0],v[1]);
	setRadius(v[2]);
	setAttenuation(v[3]);
	setVisibleDistance(v[4]);
	setFadeDistance(v[5]);
	setFadeAttenuation(v[6]);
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

float ObjectVolumeOmni::getFade() const {
	float d = getWorldBoundSphere().distance(camera_position());
	return fading.get(d);
}

void ObjectVolumeOmni::create_mesh(ObjectVolumeOmni *drawer,MeshDynamic *m) {
	if(drawer != this && mesh.getID() != drawer->mesh.getID()) mesh = drawer->mesh;
	ObjectVolume::flushBatch(m,MAX_VERTEX);
	
	const mat4 &transform = getWorldTransform();
	vec3 c = inverse(transform) * camera_position();
	vec3 dir = ObjectVolume::direction(c);
	// a camera at or behind the rectangle's plane sees nothing
	if(dir.z < 1e-6f) return;
	float fade = getFade();
	if(fade < 1e-6f) return;
	float intensity = powf(dir.z,attenuation) * fade;
	float R = radius * 1.4142135f;
	
	float w = width * 0.5f, h = height * 0.5f;
	const vec3 C[4] = { vec3(-w,-h,0.0f), vec3(w,-h,0.0f), vec3(w,h,0.0f), vec3(-w,h,0.0f) };
	// outward: a to -X for corners 0 and 3, b to -Y for corners 0 and 1
	const float ax[4] = { -1.0f, 1.0f, 1.0f, -1.0f };
	const float by[4] = { -1.0f, -1.0f, 1.0f, 1.0f };
	vec3 WC[4], WX[4], WY[4], WS[4];
	for(int k = 0; k < 4; k++) {
		vec3 v = c - C[k];
		vec3 a = ObjectVolume::normalize(cross(v,vec3(0.0f,1.0f,0.0f)));
		vec3 b = ObjectVolume::normalize(cross(v,vec3(1.0f,0.0f,0.0f)));
		if(a.x * ax[k] < 0.0f) a = -a;
		if(b.y * by[k] < 0.0f) b = -b;
		WC[k] = transform * C[k];
		WX[k] = transform * (C[k] + a * R);
		WY[k] = transform * (C[k] + b * R);
	}
	for(int k = 0; k < 4; k++) WS[k] = WC[k] + ObjectVolume::normalize((WX[k] + WY[k]) * 0.5f - WC[k]) * R;
	
	int before = m->getNumIndices() / 3;
	auto quad = [&](const vec3 &p0,int c0,const vec3 &p1,int c1,const vec3 &p2,int c2,const vec3 &p3,int c3) {
		const vec3 *p[4] = { &p0, &p1, &p2, &p3 };
		const int corner[4] = { c0, c1, c2, c3 };
		Vertex v[4];
		for(int i = 0; i < 4; i++) {
			const vec3 &q = *p[i];
			const vec3 &o = WC[corner[i]];
			v[i].xyz[0] = q.x; v[i].xyz[1] = q.y; v[i].xyz[2] = q.z;
			v[i].corner[0] = o.x; v[i].corner[1] = o.y; v[i].corner[2] = o.z;
			v[i].param[0] = intensity;
			v[i].param[1] = radius;
		}
		m->addQuads(1);
		m->addVertexArray(v,4);
	};
	quad(WC[0],0,WC[1],1,WC[2],2,WC[3],3);
	quad(WC[1],1,WC[0],0,WY[0],0,WY[1],1);
	quad(WC[2],2,WC[1],1,WX[1],1,WX[2],2);
	quad(WC[3],3,WC[2],2,WY[2],2,WY[3],3);
	quad(WC[0],0,WC[3],3,WX[3],3,WX[0],0);
	quad(WC[0],0,WX[0],0,WS[0],0,WY[0],0);
	quad(WC[1],1,WY[1],1,WS[1],1,WX[1],1);
	quad(WC[2],2,WX[2],2,WS[2],2,WY[2],2);
	quad(WC[3],3,WY[3],3,WS[3],3,WX[3],3);
	num_triangles = m->getNumIndices() / 3 - before;
}

MeshDynamic *ObjectVolumeOmni::get_mesh() {
	return ObjectVolume::getMesh(mesh,1,"object_volume_omni",omni_attributes,3);
}

static void add_to_run(Object *object,Object *drawer,MeshDynamic *m) {
	static_cast<ObjectVolumeOmni*>(object)->create_mesh(static_cast<ObjectVolumeOmni*>(drawer),m);
}

int ObjectVolumeOmni::render(int pass,ObjectSurface *surface) {
	(void)pass;
	MeshDynamic *m = get_mesh();
	if(m == nullptr) return 1;
	return ObjectVolume::renderRun(this,surface,m,add_to_run);
}
