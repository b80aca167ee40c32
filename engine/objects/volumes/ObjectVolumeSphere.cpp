/* ObjectVolumeSphere: settings, persistence, the unit sphere and drawing
 * from outside or inside.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "mesh/MeshDynamic.h"
#include "objects/volumes/ObjectVolume.h"
#include "objects/volumes/ObjectVolumeSphere.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/RenderState.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"

/*
 */
static FactoryCreator<Node,ObjectVolumeSphere> object_volume_sphere_creator(Node::OBJECT_VOLUME_SPHERE);

// the unit sphere position, 12 bytes a vertex
static const MeshDynamic::Attribute sphere_attributes[] = {
	{ 0, MeshDynamic::TYPE_FLOAT, 3, 4 },
};

struct SphereVertex {
	float xyz[3];
};

static_assert(sizeof(SphereVertex) == 12,"the unit sphere vertex is the mesh's 12-byte vertex");

static float at_least(float v,float least) {
	return (v > least) ? v : least;
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

/*
 */
ObjectVolumeSphere::ObjectVolumeSphere() : Object(OBJECT_VOLUME_SPHERE), num_triangles(0) {
	update_surfaces();
	setRadius(vec3(1.0f,1.0f,1.0f));
}

ObjectVolumeSphere::ObjectVolumeSphere(const vec3 &r) : Object(OBJECT_VOLUME_SPHERE), num_triangles(0) {
	update_surfaces();
	setRadius(r);
}

ObjectVolumeSphere::~ObjectVolumeSphere() {
	
}

void ObjectVolumeSphere::setRadius(const vec3 &r) {
	radius = vec3(at_least(r.x,0.0f),at_least(r.y,0.0f),at_least(r.z,0.0f));
	update_bounds();
}


void ObjectVolumeSphere::update_bounds() {
	bound_box.set(-radius,radius);
	float r = radius.x;
	if(r < radius.y) r = radius.y;
	if(r < radius.z) r = radius.z;
	bound_sphere.set(vec3(0.0f,0.0f,0.0f),r);
}

void ObjectVolumeSphere::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(1.0f,1.0f,1.0f,1.0f));
}

int ObjectVolumeSphere::getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity,int surface) {
	(void)surface;
	vec3 p(0.0f,0.0f,0.0f);
	// without a game clock the centre, which lies inside
	for(int i = 0; engine.game && i < 1000; i++) {
		float x = engine.game->getRandomFloat(-1.0f,1.0f);
		float y = engine.game->getRandomFloat(-1.0f,1.0f);
		float z = engine.game->getRandomFloat(-1.0f,1.0f);
		if(x * x + y * y + z * z < 1.0f) {
			p = vec3(x,y,z);
			break;
		}
	}
	point = vec3(p.x * radius.x,p.y * radius.y,p.z * radius.z);
	normal = vec3(0.0f,0.0f,0.0f);
	velocity = vec3(0.0f,0.0f,0.0f);
	return 1;
}

/*
 */
Node *ObjectVolumeSphere::clone() const {
	return copy(new ObjectVolumeSphere(radius));
}

ObjectVolumeSphere *ObjectVolumeSphere::copy(ObjectVolumeSphere *dest) const {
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
int ObjectVolumeSphere::loadWorld(const Xml *xml) {
	vec3 r = radius;
	if(xml->isChild("radius")) xml->getChild("radius")->getFloatArrayData(&r.x,3);
	setRadius(r);
	fading.load(xml);
	return Object::loadWorld(xml);
}

int ObjectVolumeSphere::saveWorld(Xml *xml) const {
	xml->addChild("radius")->setFloatArrayData(&radius.x,3);
	fading.save(xml);
	return Object::saveWorld(xml);
}

int ObjectVolumeSphere::saveState(const Stream &stream) const {
	const float values[6] = { radius.x, radius.y, radius.z, fading.visible_distance, fading.fade_distance, fading.fade_attenuation };
	stream.writeFloatArray(values,6);
	return Object::saveState(stream);
}

int ObjectVolumeSphere::restoreState(const Stream &stream) {
	float v[6];
	if(stream.readFloatArray(v,6) == 0) {
		Log::error("ObjectVolumeSphere::restoreState(): can't read state\n");
		return 0;
	}
	setRadius(vec3(v[0],v[1],v[2]));
	setVisibleDistance(v[3]);
	setFadeDistance(v[4]);
	setFadeAttenuation(v[5]);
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

float ObjectVolumeSphere::getFade() const {
	float d = getWorldBoundSphere().distance(camera_position());
	return fading.get(d);
}

int ObjectVolumeSphere::isInside(const vec3 &c) const {
	vec3 t(c.x / radius.x,c.y / radius.y,c.z / radius.z);
	return (dot(t,t) <= 1.1f);
}

void ObjectVolumeSphere::createSphere(MeshDynamic *m) {
	if(m->getNumVertexAttributes() != 1) m->setVertexFormat(sphere_attributes,1);
	// indices first, ring by ring, leaving out the triangles at the poles
	for(int i = 0; i < 16; i++) {
		for(int j = 0; j < 32; j++) {
			int v = 33 * i + j;
			if(i != 0) {
				m->addIndex((unsigned short)(v + 33));
				m->addIndex((unsigned short)(v + 1));
				m->addIndex((unsigned short)v);
			}
			if(i != 15) {
				m->addIndex((unsigned short)(v + 1));
				m->addIndex((unsigned short)(v + 33));
				m->addIndex((unsigned short)(v + 34));
			}
		}
	}
	const float pi = 3.14159265f;
	for(int i = 0; i <= 16; i++) {
		float a = i * pi / 16.0f - pi / 2.0f;
		for(int j = 0; j <= 32; j++) {
			float b = j * pi / 16.0f - pi / 2.0f;
			m->addVertexFloat3(0,cosf(b) * cosf(a),-sinf(b) * cosf(a),sinf(a));
		}
	}
}

MeshDynamic *ObjectVolumeSphere::get_mesh() {
	return ObjectVolume::getMesh(mesh,0,"object_volume_sphere",sphere_attributes,1);
}

int ObjectVolumeSphere::render(int pass,ObjectSurface *surface) {
	(void)surface;
	MeshDynamic *m = get_mesh();
	if(m == nullptr) return 1;
	if(m->getNumVertex() == 0) createSphere(m);
	// a flat ellipsoid draws nothing, like a faded one: its inside test and
	// equation would be infinite
	if(radius.x <= 0.0f || radius.y <= 0.0f || radius.z <= 0.0f) return 1;
	float fade = getFade();
	if(fade < 1e-6f) return 1;
	Render *render = engine.render;
	RenderState *state = render ? render->getState() : nullptr;
	int depth_func = state ? state->getDepthFunc() : 0;
	int polygon_front = state ? state->getPolygonFront() : 0;
	vec3 c = inverse(getWorldTransform()) * camera_position();
	int inside = isInside(c);
	if(state) {
		if(inside) {
			if(pass == 4) state->setDepthFunc(8);
			state->setPolygonFront(2);
		}
		vec3 r2(radius.x * radius.x,radius.y * radius.y,radius.z * radius.z);
		int id = state->findShaderParameter("s_volume_radius",SLOT_RADIUS);
		if(id != -1) state->setShaderParameterFloat3(id,radius.x,radius.y,radius.z);
		id = state->findShaderParameter("s_volume_icamera_position",SLOT_ICAMERA_POSITION);
		if(id != -1) state->setShaderParameterFloat4(id,c.x,c.y,c.z,inside ? 0.0f : 1.0f);
		id = state->findShaderParameter("s_volume_intersection",SLOT_INTERSECTION);
		if(id != -1) state->setShaderParameterFloat4(id,2.0f * r2.y * r2.z,2.0f * r2.x * r2.z,2.0f * r2.x * r2.y,-2.0f * r2.x * r2.y * r2.z);
		id = state->findShaderParameter("s_volume_plane",SLOT_PLANE);
		if(id != -1) state->setShaderParameterFloat4(id,0.0f,0.0f,1.0f,radius.z);
		id = state->findShaderParameter("s_volume_fade",SLOT_FADE);
		if(id != -1) state->setShaderParameterFloat1(id,fade);
		state->flushStates();
	}
	m->bind();
	m->enable();
	num_triangles = m->renderSurface();
	if(render) {
		render->addTriangles(num_triangles);
		render->addSurfaces(1);
		render->addDips(1);
	}
	m->disable();
	m->unbind();
	if(state) {
		state->setDepthFunc(depth_func);
		state->setPolygonFront(polygon_front);
	}
	return 1;
}
