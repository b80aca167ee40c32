/* Collider: tables, entries, appenders and the triangle walks.
 *
 * Sections:
 *   Registration and tables
 *   Entries
 *   Triangle walks
 *   Appenders and shared tests
 */

#include <math.h>
#include <string.h>

#include "physics/colliders/Collider.h"
#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "math/Geometry.h"
#include "math/Math.h"
#include "mesh/Mesh.h"
#include "mesh/MeshSkinned.h"
#include "objects/Object.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/Physics.h"
#include "terrain/ObjectTerrain.h"
#include "terrain/Terrain.h"

/******************************************************************************\
*
* Registration and tables
*
\******************************************************************************/

ShapeShapeColliderFunc Collider::shape_shape[Shape::NUM_SHAPES * Shape::NUM_SHAPES];
ShapeTriangleColliderFunc Collider::shape_triangle[Shape::NUM_SHAPES];

// defined beside init, so that a static link keeps every registration
static const ShapeShapeCollider sphere_sphere_collider(Shape::SHAPE_SPHERE,Shape::SHAPE_SPHERE,sphere_sphere_collider_func);
static const ShapeShapeCollider capsule_sphere_collider(Shape::SHAPE_CAPSULE,Shape::SHAPE_SPHERE,capsule_sphere_collider_func);
static const ShapeShapeCollider capsule_capsule_collider(Shape::SHAPE_CAPSULE,Shape::SHAPE_CAPSULE,capsule_capsule_collider_func);
static const ShapeShapeCollider cylinder_sphere_collider(Shape::SHAPE_CYLINDER,Shape::SHAPE_SPHERE,cylinder_sphere_collider_func);
static const ShapeShapeCollider cylinder_capsule_collider(Shape::SHAPE_CYLINDER,Shape::SHAPE_CAPSULE,cylinder_capsule_collider_func);
static const ShapeShapeCollider cylinder_cylinder_collider(Shape::SHAPE_CYLINDER,Shape::SHAPE_CYLINDER,cylinder_cylinder_collider_func);
static const ShapeShapeCollider cylinder_box_collider(Shape::SHAPE_CYLINDER,Shape::SHAPE_BOX,cylinder_box_collider_func);
static const ShapeShapeCollider cylinder_convex_collider(Shape::SHAPE_CYLINDER,Shape::SHAPE_CONVEX,cylinder_convex_collider_func);
static const ShapeShapeCollider box_sphere_collider(Shape::SHAPE_BOX,Shape::SHAPE_SPHERE,box_sphere_collider_func);
static const ShapeShapeCollider box_capsule_collider(Shape::SHAPE_BOX,Shape::SHAPE_CAPSULE,box_capsule_collider_func);
static const ShapeShapeCollider box_box_collider(Shape::SHAPE_BOX,Shape::SHAPE_BOX,box_box_collider_func);

static const ShapeShapeCollider convex_sphere_collider(Shape::SHAPE_CONVEX,Shape::SHAPE_SPHERE,convex_sphere_collider_func);
static const ShapeShapeCollider convex_capsule_collider(Shape::SHAPE_CONVEX,Shape::SHAPE_CAPSULE,convex_capsule_collider_func);
static const ShapeShapeCollider convex_box_collider(Shape::SHAPE_CONVEX,Shape::SHAPE_BOX,convex_box_collider_func);
static const ShapeShapeCollider convex_convex_collider(Shape::SHAPE_CONVEX,Shape::SHAPE_CONVEX,convex_convex_collider_func);

static const ShapeTriangleCollider sphere_triangle_collider(Shape::SHAPE_SPHERE,sphere_triangle_collider_func);
static const ShapeTriangleCollider capsule_triangle_collider(Shape::SHAPE_CAPSULE,capsule_triangle_collider_func);
static const ShapeTriangleCollider cylinder_triangle_collider(Shape::SHAPE_CYLINDER,cylinder_triangle_collider_func);
static const ShapeTriangleCollider box_triangle_collider(Shape::SHAPE_BOX,box_triangle_collider_func);
static const ShapeTriangleCollider convex_triangle_collider(Shape::SHAPE_CONVEX,convex_triangle_collider_func);

/*
 */
void Collider::init() {
	sphere_sphere_collider.init();
	capsule_sphere_collider.init();
	capsule_capsule_collider.init();
	cylinder_sphere_collider.init();
	cylinder_capsule_collider.init();
	cylinder_cylinder_collider.init();
	cylinder_box_collider.init();
	cylinder_convex_collider.init();
	box_sphere_collider.init();
	box_capsule_collider.init();
	box_box_collider.init();
	convex_sphere_collider.init();
	convex_capsule_collider.init();
	convex_box_collider.init();
	convex_convex_collider.init();
	sphere_triangle_collider.init();
	capsule_triangle_collider.init();
	cylinder_triangle_collider.init();
	box_triangle_collider.init();
	convex_triangle_collider.init();
}

/******************************************************************************\
*
* Entries
*
\******************************************************************************/

/* One order of each pair is in the table: the other runs it with the shapes
 * swapped and turns its normals round.
 */
void Collider::shapeShape(Shape *shape0,Object *object,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	int a = shape0->getType();
	int b = shape1->getType();
	int n = contacts.size();
	if(shape_shape[a * Shape::NUM_SHAPES + b]) {
		shape_shape[a * Shape::NUM_SHAPES + b](shape0,shape1,contacts,ifps);
	} else if(shape_shape[b * Shape::NUM_SHAPES + a]) {
		shape_shape[b * Shape::NUM_SHAPES + a](shape1,shape0,contacts,ifps);
		for(int i = n; i < contacts.size(); i++) {
			contacts[i].normal = -contacts[i].normal;
		}
	}
	for(int i = n; i < contacts.size(); i++) {
		Shape::Contact &c = contacts[i];
		c.shape0 = shape0;
		c.shape1 = shape1;
		c.object = object;
		c.surface = -1;
	}
}

/* A scaled object's triangles go to the collider in world space: the
 * vertices by the object's transform, the plane's normal by its inverse
 * transpose at unit length; a mirroring transform turns the winding back to
 * counter-clockwise about the normal.
 */
struct ColliderSpace {
	mat4 transform;
	mat3 itransform;		// the inverse of the turn and scale, for the normals
	int mirrored;
	BoundBox box;			// the shape's bound box in the object's space
};

static void triangle_call(ShapeTriangleColliderFunc func,const ColliderSpace *space,Shape *shape,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float ifps) {
	if(space == nullptr) {
		func(shape,vertices,flags,plane,key,first,contacts,ifps);
		return;
	}
	vec3 w[3];
	for(int i = 0; i < 3; i++) mul(w[i],space->transform,*vertices[i]);
	vec3 n;
	mul(n,vec3(plane),space->itransform);
	if(unitVector(n,n) == 0) return;
	const vec3 *v[3] = { &w[0], &w[1], &w[2] };
	char f[3] = { flags[0], flags[1], flags[2] };
	if(space->mirrored) {
		v[1] = &w[2];
		v[2] = &w[1];
		f[1] = flags[2];
		f[2] = flags[1];
	}
	func(shape,v,f,vec4(n,-dot(n,w[0])),key,first,contacts,ifps);
}

static inline const BoundBox &space_box(const Shape *shape,const ColliderSpace *space) {
	return (space) ? space->box : shape->getBoundBox();
}

/* The walk over a 16-bit triangle list whose positions lie stride bytes
 * apart (a dynamic mesh's vertex starts with its position).
 */
static inline vec4 triangle_plane(const vec3 &a,const vec3 &b,const vec3 &c);

static void triangles_walk(Shape *shape,const unsigned char *vertex,size_t stride,int num_vertex,const unsigned short *indices,int num_indices,Vector<Shape::Contact> &contacts,float ifps,const ColliderSpace *space) {
	ShapeTriangleColliderFunc func = Collider::shape_triangle[shape->getType()];
	if(func == nullptr || vertex == nullptr || indices == nullptr) return;
	int first = contacts.size();
	static const char flags[3] = { 1, 1, 1 };
	int num_triangles = num_indices / 3;
	for(int i = 0; i < num_triangles; i++) {
		const unsigned short *t = indices + i * 3;
		if(t[0] >= num_vertex || t[1] >= num_vertex || t[2] >= num_vertex) continue;
		const vec3 *v[3] = {
			(const vec3*)(vertex + stride * t[0]),
			(const vec3*)(vertex + stride * t[1]),
			(const vec3*)(vertex + stride * t[2]),
		};
		vec4 plane = triangle_plane(*v[0],*v[1],*v[2]);
		triangle_call(func,space,shape,v,flags,plane,i,first,contacts,ifps);
	}
}

/*
 */
int Collider::isObjectSpace(const Object *object) {
	if(object->isWorldBounds()) return 0;
	vec3 scale;
	if(Shape::getScale(object->getWorldTransform(),scale) == 0) return 0;
	return (scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f);
}

void Collider::shapeObject(Shape *shape,Object *object,int surface,Vector<Shape::Contact> &contacts,float ifps) {
	if(shape_triangle[shape->getType()] == nullptr || object == nullptr) return;
	int first = contacts.size();
	ColliderSpace world;
	const ColliderSpace *space = nullptr;
	if(object->isWorldBounds() == 0 && isObjectSpace(object) == 0) {
		world.transform = object->getWorldTransform();
		world.itransform = inverse(mat3(world.transform));
		world.mirrored = (determinant(mat3(world.transform)) < 0.0f);
		world.box = object->getIWorldTransform() * shape->getBoundBox();
		space = &world;
	}
	switch(object->getType()) {
		case Node::OBJECT_MESH: {
			shapeMesh(shape,static_cast<ObjectMesh*>(object)->getMesh(),surface,contacts,ifps,space);
			break;
		}
		case Node::OBJECT_MESH_DYNAMIC: {
			// the whole index list, whatever the surface
			const MeshDynamic *mesh = static_cast<ObjectMeshDynamic*>(object)->getMesh();
			if(mesh == nullptr) return;
			triangles_walk(shape,mesh->getVertex(),sizeof(ObjectMeshDynamic::RenderVertex),mesh->getNumVertex(),mesh->getIndices(),mesh->getNumIndices(),contacts,ifps,space);
			break;
		}
		case Node::OBJECT_MESH_SKINNED: {
			ObjectMeshSkinned *skinned = static_cast<ObjectMeshSkinned*>(object);
			MeshSkinned *mesh = skinned->getMesh();
			if(mesh == nullptr) return;
			shapeMeshSkinned(shape,mesh,skinned->getInstance(),surface,contacts,ifps,space);
			break;
		}
		case Node::OBJECT_TERRAIN: {
			shapeTerrain(shape,static_cast<ObjectTerrain*>(object)->getTerrain(),contacts,ifps,space);
			break;
		}
		default: return;
	}
	const mat4 &transform = object->getWorldTransform();
	for(int i = first; i < contacts.size(); i++) {
		Shape::Contact &c = contacts[i];
		c.shape0 = shape;
		c.shape1 = nullptr;
		c.object = object;
		c.surface = surface;
		if(space) continue;
		vec3 point,normal;
		mul(point,transform,c.point);
		mul3(normal,transform,c.normal);
		c.point = point;
		c.normal = normal * Math::rsqrtf(length2(normal));
	}
}

/******************************************************************************\
*
* Triangle walks
*
\******************************************************************************/

static inline vec4 triangle_plane(const vec3 &a,const vec3 &b,const vec3 &c) {
	vec3 n = cross(b - a,c - a);
	n = n * Math::fastRsqrtf(length2(n));
	return vec4(n,-dot(n,a));
}

/* Up to 128 triangles are collected without an allocation.
 */
void Collider::shapeMesh(Shape *shape,const Mesh *mesh,int surface,Vector<Shape::Contact> &contacts,float ifps,const ColliderSpace *space) {
	ShapeTriangleColliderFunc func = shape_triangle[shape->getType()];
	if(func == nullptr || mesh == nullptr || surface < 0 || surface >= mesh->getNumSurfaces()) return;
	int first = contacts.size();
	VectorStack<Mesh::Triangle*,128> triangles;
	if(mesh->getCollision(space_box(shape,space),triangles,surface) == 0) return;
	const vec3 *vertex = mesh->getCoordinateVertex(surface);
	const Mesh::Triangle *base = mesh->getTriangles(surface);
	for(int i = 0; i < triangles.size(); i++) {
		const Mesh::Triangle *t = triangles[i];
		const vec3 *v[3] = { &vertex[t->cv[0]], &vertex[t->cv[1]], &vertex[t->cv[2]] };
		char flags[3] = { (char)t->fl[0], (char)t->fl[1], (char)t->fl[2] };
		triangle_call(func,space,shape,v,flags,t->plane,(int)(t - base),first,contacts,ifps);
	}
}

/* Every triangle of the surface in the instance's pose; no culling.
 */
void Collider::shapeMeshSkinned(Shape *shape,MeshSkinned *mesh,int instance,int surface,Vector<Shape::Contact> &contacts,float ifps,const ColliderSpace *space) {
	ShapeTriangleColliderFunc func = shape_triangle[shape->getType()];
	if(func == nullptr || mesh == nullptr || surface < 0 || surface >= mesh->getNumSurfaces()) return;
	int first = contacts.size();
	int num_triangles = mesh->getNumTriangles(surface);
	if(num_triangles == 0) return;
	const vec3 *positions = (instance >= 0) ? mesh->getCoordinateVertexPositions(instance,surface) : mesh->getCoordinateVertexPositions(surface);
	const vec4 *planes = (instance >= 0) ? mesh->getTrianglePlanes(instance,surface) : mesh->getTrianglePlanes(surface);
	const MeshSkinned::Triangle *triangles = mesh->getTriangles(surface);
	if(positions == nullptr || planes == nullptr || triangles == nullptr) return;
	static const char flags[3] = { 1, 1, 1 };
	for(int i = 0; i < num_triangles; i++) {
		const MeshSkinned::Triangle &t = triangles[i];
		const vec3 *v[3] = { &positions[t.cv[0]], &positions[t.cv[1]], &positions[t.cv[2]] };
		vec4 plane = planes[i] * Math::fastRsqrtf(length2(vec3(planes[i])));
		triangle_call(func,space,shape,v,flags,plane,i,first,contacts,ifps);
	}
}

/* Two triangles per grid cell of the window under the shape's box; a cell
 * with a hole at a corner has none. The window belongs to this query, so
 * that collision jobs on one terrain never interleave. Keys are computed in
 * unsigned arithmetic: large grids and the complemented second key are
 * defined.
 */
void Collider::shapeTerrain(Shape *shape,const Terrain *terrain,Vector<Shape::Contact> &contacts,float ifps,const ColliderSpace *space) {
	ShapeTriangleColliderFunc func = shape_triangle[shape->getType()];
	if(func == nullptr || terrain == nullptr) return;
	Terrain::Window window;
	if(terrain->getCollision(space_box(shape,space),window) == 0) return;
	int first = contacts.size();
	float step = terrain->getStep();
	int columns = window.x1 - window.x0;
	const float *h = window.heights.get();
	const char *holes = (window.holes.size()) ? window.holes.get() : nullptr;
	static const char flags[3] = { 1, 1, 1 };
	for(int y = window.y0; y < window.y1 - 1; y++) {
		for(int x = window.x0; x < window.x1 - 1; x++) {
			int i = (y - window.y0) * columns + (x - window.x0);
			if(holes && (holes[i] || holes[i + 1] || holes[i + columns] || holes[i + columns + 1])) continue;
			vec3 a((float)x * step,(float)y * step,h[i]);
			vec3 b((float)(x + 1) * step,(float)y * step,h[i + 1]);
			vec3 c((float)(x + 1) * step,(float)(y + 1) * step,h[i + columns + 1]);
			vec3 d((float)x * step,(float)(y + 1) * step,h[i + columns]);
			unsigned int k = (unsigned int)(y + window.y0) * 32768u + (unsigned int)(x + window.x0);
			const vec3 *t0[3] = { &a, &b, &c };
			triangle_call(func,space,shape,t0,flags,triangle_plane(a,b,c),(int)k,first,contacts,ifps);
			const vec3 *t1[3] = { &c, &d, &a };
			triangle_call(func,space,shape,t1,flags,triangle_plane(c,d,a),(int)~k,first,contacts,ifps);
		}
	}
}

/* A triangle list by 16-bit indices, as a dynamic mesh keeps it; a triangle
 * naming a vertex past the array is skipped.
 */
void Collider::shapeTriangles(Shape *shape,const vec3 *vertex,int num_vertex,const unsigned short *indices,int num_indices,Vector<Shape::Contact> &contacts,float ifps,const ColliderSpace *space) {
	triangles_walk(shape,(const unsigned char*)vertex,sizeof(vec3),num_vertex,indices,num_indices,contacts,ifps,space);
}

/******************************************************************************\
*
* Appenders and shared tests
*
\******************************************************************************/

/*
 */
void addShapeContact(int id,const vec3 &point,const vec3 &normal,float time,float depth,Vector<Shape::Contact> &contacts) {
	if(depth < 0.0f) return;
	Shape::Contact c;
	c.id = id;
	c.point = point;
	c.normal = normal;
	c.time = time;
	c.depth = depth;
	c.shape0 = nullptr;
	c.shape1 = nullptr;
	c.object = nullptr;
	c.surface = -1;
	contacts.append(c);
}

void addTriangleContact(int id,const vec3 &point,const vec3 &normal,float time,float depth,int first,Vector<Shape::Contact> &contacts) {
	if(depth < 0.0f) return;
	for(int i = (first > 0) ? first : 0; i < contacts.size(); i++) {
		const Shape::Contact &c = contacts[i];
		if(fabsf(c.point.x - point.x) < 1e-6f && fabsf(c.point.y - point.y) < 1e-6f && fabsf(c.point.z - point.z) < 1e-6f &&
			fabsf(c.normal.x - normal.x) < 1e-6f && fabsf(c.normal.y - normal.y) < 1e-6f && fabsf(c.normal.z - normal.z) < 1e-6f &&
			fabsf(c.time - time) < 1e-6f) return;
	}
	addShapeContact(id,point,normal,time,depth,contacts);
}

/* The tolerance applies to the unnormalised product: it scales with the edge
 * length and the normal's length.
 */
int Collider::pointPolygonInside(const vec3 &point,const vec3 *vertices,const unsigned short *indices,int count,const vec3 &normal) {
	for(int i = 0; i < count; i++) {
		const vec3 &v0 = vertices[indices[i]];
		const vec3 &v1 = vertices[indices[(i + 1 == count) ? 0 : i + 1]];
		if(dot(cross(v1 - v0,normal),point - v0) > 1e-6f) return 0;
	}
	return 1;
}

/* Which side of the edge a -> b the point lies on, seen along the normal.
 * The ends are taken in one fixed order whichever way a triangle runs along
 * the edge, so the triangle on its other side gets exactly the negated value.
 */
static inline float edge_side(const vec3 &a,const vec3 &b,const vec3 &point,const vec3 &normal) {
	int swap = (a.x != b.x) ? (a.x > b.x) : ((a.y != b.y) ? (a.y > b.y) : (a.z > b.z));
	if(swap) return -dot(cross(a - b,point - b),normal);
	return dot(cross(b - a,point - a),normal);
}

/* The plain test first; in float it can leave a point on a shared edge to
 * neither triangle, which the edge sides above cannot: two triangles that
 * share an edge and a normal never both reject a point on it.
 */
int Collider::triangleInside(const vec3 &point,const vec3 **vertices,const vec3 &normal) {
	const vec3 &v0 = *vertices[0];
	const vec3 &v1 = *vertices[1];
	const vec3 &v2 = *vertices[2];
	if(pointTriangleInside(point,v0,v1,v2,normal)) return 1;
	float s0 = edge_side(v0,v1,point,normal);
	float s1 = edge_side(v1,v2,point,normal);
	float s2 = edge_side(v2,v0,point,normal);
	// either winding about the normal; a degenerate triangle has no inside
	if(s0 >= 0.0f && s1 >= 0.0f && s2 >= 0.0f) return (s0 + s1 + s2 > 0.0f);
	if(s0 <= 0.0f && s1 <= 0.0f && s2 <= 0.0f) return (s0 + s1 + s2 < 0.0f);
	return 0;
}

/* Half a radius per sample. A body moves no faster than the speed limit, so
 * the count that speed needs bounds the work: a sphere beyond it (a velocity
 * set between steps, or a query) is sampled as at the limit, and never more
 * coarsely than a fixed count. Without a physics root only the ceiling
 * bounds the count, which a zero radius also meets. A velocity that is not
 * finite has no path, and even its first sample (centre + velocity x 0) is
 * not a number: nothing is sampled.
 */
int Collider::getSweptSamples(const vec3 &velocity,float radius,float ifps) {
	if(!isfinite(velocity.x) || !isfinite(velocity.y) || !isfinite(velocity.z)) return 0;
	float speed = length(velocity);
	float n = 2.0f * speed * ifps / radius;
	if(!(n >= 1.0f)) return 1;
	const Physics *physics = engine.physics;
	if(physics && speed > physics->getMaxLinearVelocity()) {
		float limit = 2.0f * physics->getMaxLinearVelocity() * ifps / radius;
		if(!(limit >= (float)FAST_SWEPT_SAMPLES)) limit = (float)FAST_SWEPT_SAMPLES;
		if(n > limit) n = limit;
	}
	if(n >= (float)MAX_SWEPT_SAMPLES) return MAX_SWEPT_SAMPLES;
	return (int)n;
}
