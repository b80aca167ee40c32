/* Physics: ray queries against bodies' shapes and objects' surfaces, and the
 * scene requests forwarded to the scene.
 */

#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "game/Property.h"
#include "math/Mat4.h"
#include "objects/Object.h"
#include "physics/bodies/Body.h"
#include "physics/Physics.h"
#include "physics/PhysicsScene.h"
#include "world/World.h"

namespace {

int is_excluded(const Vector<Node*> &exclude,const Object *object) {
	for(int i = 0; i < exclude.size(); i++) {
		if(exclude[i] == (const Node*)object) return 1;
	}
	return 0;
}

// the five filters of a surface that rays may hit
int is_hittable(const Object *object,int surface,int mask) {
	if(object->isEnabled(surface) == 0 || object->getIntersection(surface) == 0) return 0;
	if((object->getIntersectionMask(surface) & mask) == 0) return 0;
	if(object->getMaterial(surface) == nullptr) return 0;
	const Property *property = object->getProperty(surface);
	return (property && property->getIntersection());
}

mat4 object_space(const Object *object) {
	return (object->isWorldBounds()) ? mat4_identity : object->getWorldTransform();
}

}

/******************************************************************************\
*
* Rays
*
\******************************************************************************/

Object *Physics::getIntersection(const vec3 &p0,const vec3 &p1,int mask,const Vector<Node*> &exclude,int &surface,Shape *&shape) {
	VectorStack<Object*,1024> objects;
	if(engine.world == nullptr || engine.world->getIntersection(p0,p1,objects) == 0 || objects.size() == 0) return nullptr;
	surface = -1;
	shape = nullptr;
	for(int i = 0; i < objects.size(); i++) {
		Object *object = objects[i];
		if(is_excluded(exclude,object)) continue;
		Body *body = object->getBody();
		if(body) {
			Shape *hit = body->getIntersection(p0,p1,mask);
			if(hit) {
				shape = hit;
				return object;
			}
			continue;
		}
		mat4 itransform = inverse(object_space(object));
		vec3 l0 = itransform * p0;
		vec3 l1 = itransform * p1;
		VectorStack<int,1024> surfaces;
		object->getCollision(l0,l1,surfaces);
		for(int j = 0; j < surfaces.size(); j++) {
			int s = surfaces[j];
			if(is_hittable(object,s,mask) == 0) continue;
			if(object->getIntersection(l0,l1,s)) {
				surface = s;
				shape = nullptr;
				return object;
			}
		}
	}
	return nullptr;
}

Object *Physics::getIntersection(const vec3 &p0,const vec3 &p1,int mask,int &surface,Shape *&shape) {
	Vector<Node*> exclude;
	return getIntersection(p0,p1,mask,exclude,surface,shape);
}

/* Later objects' surfaces are tested up to the nearest hit so far; a
 * body's shapes always against the whole segment.
 */
Object *Physics::getIntersection(const vec3 &p0,const vec3 &p1,int mask,const Vector<Node*> &exclude,vec3 &point,vec3 &normal,int &surface,Shape *&shape) {
	VectorStack<Object*,1024> objects;
	if(engine.world == nullptr || engine.world->getCollision(p0,p1,objects) == 0 || objects.size() == 0) return nullptr;
	point = p1;
	normal = vec3_zero;
	surface = -1;
	shape = nullptr;
	Object *ret = nullptr;
	for(int i = 0; i < objects.size(); i++) {
		Object *object = objects[i];
		if(is_excluded(exclude,object)) continue;
		Body *body = object->getBody();
		if(body) {
			vec3 hit_point,hit_normal;
			Shape *hit = body->getIntersection(p0,p1,mask,hit_point,hit_normal);
			if(hit && length2(hit_point - p0) < length2(point - p0)) {
				point = hit_point;
				normal = hit_normal;
				surface = -1;
				shape = hit;
				ret = object;
			}
			continue;
		}
		mat4 transform = object_space(object);
		mat4 itransform = inverse(transform);
		vec3 l0 = itransform * p0;
		VectorStack<int,1024> surfaces;
		object->getCollision(l0,itransform * point,surfaces);
		for(int j = 0; j < surfaces.size(); j++) {
			int s = surfaces[j];
			if(is_hittable(object,s,mask) == 0) continue;
			vec3 hit_point;
			vec4 hit_plane;
			int triangle = -1;
			if(object->getIntersection(l0,itransform * point,hit_point,hit_plane,triangle,s) == 0) continue;
			vec3 world_point = transform * hit_point;
			if(length2(world_point - p0) < length2(point - p0)) {
				point = world_point;
				normal = mat3(transform) * vec3(hit_plane.x,hit_plane.y,hit_plane.z);
				surface = s;
				shape = nullptr;
				ret = object;
			}
		}
	}
	return ret;
}

Object *Physics::getIntersection(const vec3 &p0,const vec3 &p1,int mask,vec3 &point,vec3 &normal,int &surface,Shape *&shape) {
	Vector<Node*> exclude;
	return getIntersection(p0,p1,mask,exclude,point,normal,surface,shape);
}

/******************************************************************************\
*
* Scene requests
*
\******************************************************************************/

void Physics::addUpdateNode(Node *node) {
	scene->addUpdateNode(node);
}

void Physics::addUpdateNodes(Vector<Node*> &nodes) {
	scene->addUpdateNodes(nodes);
}

int Physics::saveScene() {
	return scene->saveScene();
}

/* The bodies write their restored poses to their nodes without feeding
 * them back.
 */
int Physics::restoreScene(int id) {
	int flag = flush_flag;
	flush_flag = 1;
	int ret = scene->restoreScene(id,time);
	flush_flag = flag;
	return ret;
}

int Physics::removeScene(int id) {
	return scene->removeScene(id);
}
