/* World: the spatial queries and the segment intersections against object
 * surfaces.
 */

#include "world/World.h"
#include "world/spatial/WorldSpatial.h"
#include "world/Node.h"
#include "base/VectorStack.h"
#include "game/Property.h"
#include "math/BoundBox.h"
#include "math/BoundFrustum.h"
#include "world/nodes/WorldSector.h"
#include "world/nodes/WorldCluster.h"
#include "objects/Object.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"
#include "objects/Object.h"

/******************************************************************************\
*
* Spatial queries
*
\******************************************************************************/

/* The node queries without a type feed the update list.
 */
int World::getIntersection(const BoundBox &bb,Vector<Node*> &nodes) {
	if(spatial->getIntersection(bb,nodes) == 0) return 0;
	addUpdateNodes(nodes);
	return 1;
}

/* Reached sectors bring their nodes and objects into this frame's update.
 */
int World::getIntersection(const BoundFrustum &bf,Vector<Node*> &nodes) {
	if(spatial->getIntersection(bf,nodes) == 0) return 0;
	addUpdateNodes(nodes);
	for(int i = 0; i < nodes.size(); i++) {
		if(nodes[i]->getType() == Node::WORLD_CLUSTER) {
			add_cluster(static_cast<WorldCluster*>(nodes[i]),bf);
			continue;
		}
		if(nodes[i]->getType() != Node::WORLD_SECTOR) continue;
		WorldSector *sector = dynamic_cast<WorldSector*>(nodes[i]);
		if(sector == nullptr) continue;
		for(int j = 0; j < sector->getNumNodes(); j++) addUpdateNode(sector->getNode(j));
		Object *last = nullptr;
		for(int j = 0; j < sector->getNumObjectSurfaces(); j++) {
			int surface = 0;
			Object *object = sector->getObjectSurface(j,surface);
			if(object != last) addUpdateNode(object);
			last = object;
		}
	}
	return 1;
}

int World::getIntersection(const BoundSphere &bs,Vector<Node*> &nodes) {
	if(spatial->getIntersection(bs,nodes) == 0) return 0;
	addUpdateNodes(nodes);
	return 1;
}

int World::getIntersection(const vec3 &p0,const vec3 &p1,Vector<Object*> &objects) { return spatial->getIntersection(p0,p1,objects); }
int World::getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,int type,Vector<Node*> &nodes) { return spatial->getIntersection(bf,camera,distance,type,nodes); }
int World::getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,Vector<Object*> &objects) { return spatial->getIntersection(bf,camera,distance,objects); }
int World::getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,Vector<Decal*> &decals) { return spatial->getIntersection(bf,camera,distance,decals); }
int World::getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,Vector<Node*> &nodes) { return spatial->getIntersection(bf,camera,distance,nodes); }
int World::getIntersection(const BoundFrustum &bf,int type,Vector<Node*> &nodes) { return spatial->getIntersection(bf,type,nodes); }
int World::getIntersection(const BoundFrustum &bf,Vector<Object*> &objects) { return spatial->getIntersection(bf,objects); }
int World::getIntersection(const BoundFrustum &bf,Vector<Decal*> &decals) { return spatial->getIntersection(bf,decals); }
int World::getIntersection(const BoundSphere &bs,int type,Vector<Node*> &nodes) { return spatial->getIntersection(bs,type,nodes); }
int World::getIntersection(const BoundSphere &bs,Vector<Physical*> &physicals) { return spatial->getIntersection(bs,physicals); }
int World::getIntersection(const BoundSphere &bs,Vector<Object*> &objects) { return spatial->getIntersection(bs,objects); }
int World::getIntersection(const BoundSphere &bs,Vector<Decal*> &decals) { return spatial->getIntersection(bs,decals); }
int World::getIntersection(const BoundSphere &bs,Vector<Light*> &lights) { return spatial->getIntersection(bs,lights); }
int World::getIntersection(const BoundBox &bb,int type,Vector<Node*> &nodes) { return spatial->getIntersection(bb,type,nodes); }
int World::getIntersection(const BoundBox &bb,Vector<Physical*> &physicals) { return spatial->getIntersection(bb,physicals); }
int World::getIntersection(const BoundBox &bb,Vector<Object*> &objects) { return spatial->getIntersection(bb,objects); }
int World::getCollision(const vec3 &p0,const vec3 &p1,Vector<Object*> &objects) { return spatial->getCollision(p0,p1,objects); }
int World::getCollision(const BoundSphere &bs,Vector<Object*> &objects) { return spatial->getCollision(bs,objects); }
int World::getCollision(const BoundBox &bb,Vector<Object*> &objects) { return spatial->getCollision(bb,objects); }

/******************************************************************************\
*
* Segment intersections
*
\******************************************************************************/

namespace {

int is_excluded(const Vector<Node*> &exclude,const Object *object) {
	for(int i = 0; i < exclude.size(); i++) {
		if(exclude[i] == object) return 1;
	}
	return 0;
}

// a surface that would take part in intersections
int is_hittable(const Object *object,int surface,int mask) {
	if(object->isEnabled(surface) == 0) return 0;
	if(object->getIntersection(surface) == 0) return 0;
	if((object->getIntersectionMask(surface) & mask) == 0) return 0;
	if(object->getMaterial(surface) == nullptr) return 0;
	const Property *property = object->getProperty(surface);
	return property && property->getIntersection();
}

// world-bounds objects are tested without transformation
void get_transforms(const Object *object,mat4 &world,mat4 &iworld) {
	if(object->isWorldBounds()) {
		world = mat4();
		iworld = mat4();
	} else {
		world = object->getWorldTransform();
		iworld = object->getIWorldTransform();
	}
}

float distance2(const vec3 &a,const vec3 &b) {
	vec3 d = a - b;
	return d.x * d.x + d.y * d.y + d.z * d.z;
}

} // namespace

/*
 */
Object *World::getIntersection(const vec3 &p0,const vec3 &p1,int mask,const Vector<Node*> &exclude,int &surface) {
	VectorStack<Object*,1024> objects;
	if(spatial->getIntersection(p0,p1,objects) == 0) return nullptr;
	surface = -1;
	VectorStack<int,1024> surfaces;
	for(int i = 0; i < objects.size(); i++) {
		Object *object = objects[i];
		if(is_excluded(exclude,object)) continue;
		mat4 world,iworld;
		get_transforms(object,world,iworld);
		vec3 l0 = iworld * p0;
		vec3 l1 = iworld * p1;
		object->getCollision(l0,l1,surfaces);
		for(int j = 0; j < surfaces.size(); j++) {
			int s = surfaces[j];
			if(is_hittable(object,s,mask) == 0) continue;
			if(object->getIntersection(l0,l1,s)) {
				surface = s;
				return object;
			}
		}
	}
	return nullptr;
}

Object *World::getIntersection(const vec3 &p0,const vec3 &p1,int mask,int &surface) {
	Vector<Node*> exclude;
	return getIntersection(p0,p1,mask,exclude,surface);
}

/* Each test ends at the nearest point so far, so every accepted hit lies
 * strictly nearer; at equal distance the earlier one stays.
 */
Object *World::getIntersection(const vec3 &p0,const vec3 &p1,int mask,const Vector<Node*> &exclude,vec3 &point,vec3 &normal,int &surface) {
	VectorStack<Object*,1024> objects;
	if(spatial->getIntersection(p0,p1,objects) == 0) return nullptr;
	point = p1;
	normal = vec3_zero;
	surface = -1;
	Object *ret = nullptr;
	VectorStack<int,1024> surfaces;
	for(int i = 0; i < objects.size(); i++) {
		Object *object = objects[i];
		if(is_excluded(exclude,object)) continue;
		mat4 world,iworld;
		get_transforms(object,world,iworld);
		vec3 l0 = iworld * p0;
		object->getCollision(l0,iworld * point,surfaces);
		for(int j = 0; j < surfaces.size(); j++) {
			int s = surfaces[j];
			if(is_hittable(object,s,mask) == 0) continue;
			vec3 hit;
			vec4 plane;
			int triangle = -1;
			if(object->getIntersection(l0,iworld * point,hit,plane,triangle,s) == 0) continue;
			hit = world * hit;
			if(distance2(hit,p0) < distance2(point,p0)) {
				point = hit;
				mul3(normal,world,vec3(plane.x,plane.y,plane.z));
				surface = s;
				ret = object;
			}
		}
	}
	return ret;
}

Object *World::getIntersection(const vec3 &p0,const vec3 &p1,int mask,vec3 &point,vec3 &normal,int &surface) {
	Vector<Node*> exclude;
	return getIntersection(p0,p1,mask,exclude,point,normal,surface);
}

Object *World::getIntersection(const vec3 &p0,const vec3 &p1,int mask,const Vector<Node*> &exclude,vec3 &point,vec3 &normal,vec4 &texcoord,int &surface) {
	VectorStack<Object*,1024> objects;
	if(spatial->getIntersection(p0,p1,objects) == 0) return nullptr;
	point = p1;
	normal = vec3_zero;
	texcoord = vec4(0.0f,0.0f,0.0f,0.0f);
	surface = -1;
	Object *ret = nullptr;
	VectorStack<int,1024> surfaces;
	for(int i = 0; i < objects.size(); i++) {
		Object *object = objects[i];
		if(is_excluded(exclude,object)) continue;
		mat4 world,iworld;
		get_transforms(object,world,iworld);
		vec3 l0 = iworld * p0;
		object->getCollision(l0,iworld * point,surfaces);
		for(int j = 0; j < surfaces.size(); j++) {
			int s = surfaces[j];
			if(is_hittable(object,s,mask) == 0) continue;
			vec3 hit,n;
			vec4 t;
			if(object->getIntersection(l0,iworld * point,hit,n,t,s) == 0) continue;
			hit = world * hit;
			if(distance2(hit,p0) < distance2(point,p0)) {
				point = hit;
				mul3(normal,world,n);
				texcoord = t;
				surface = s;
				ret = object;
			}
		}
	}
	return ret;
}

Object *World::getIntersection(const vec3 &p0,const vec3 &p1,int mask,vec3 &point,vec3 &normal,vec4 &texcoord,int &surface) {
	Vector<Node*> exclude;
	return getIntersection(p0,p1,mask,exclude,point,normal,texcoord,surface);
}
