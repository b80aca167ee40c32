/* Collider: contact generation between shapes and against static geometry.
 *
 * Colliders are stateless functions reached through two tables: one per pair
 * of shape types (one order of each pair filled; the entry reverses the other)
 * and one per shape type against a single triangle. They only append
 * contacts; every normal points from the second party towards the first
 * shape, depths are never negative, and time is 0 for a resting overlap or
 * the time of impact within the step.
 *
 * The tables are written by init, before the collision jobs start; up to four
 * jobs then read them at once, each with its own contact vector.
 *
 * Sources:
 *   Collider.cpp          tables, entries, appenders, mesh walks
 *   ColliderGeometry.cpp  closest features of segments, polygons and circles
 *   ColliderSphere.cpp    sphere-sphere and sphere-triangle
 *   ColliderCapsule.cpp   capsule-sphere, capsule-capsule, capsule-triangle
 *   ColliderCylinder.cpp  cylinder-sphere, cylinder-capsule
 *   ColliderCylinderFlat.cpp  cylinder-box, cylinder-convex, cylinder-triangle, cylinder-cylinder
 *   ColliderBox.cpp       box-sphere, box-capsule, box-triangle, box-box
 *   ColliderConvex.cpp    convex against sphere, capsule, box, convex, triangle
 */

#ifndef __VELMORA_COLLIDER_H__
#define __VELMORA_COLLIDER_H__

#include "base/Base.h"
#include "base/Vector.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "physics/shapes/Shape.h"

class Mesh;
class MeshSkinned;
class Object;
class ShapeBox;
class ShapeConvex;
class ShapeCylinder;
class Terrain;

// a scaled object's triangles on their way into world space (Collider.cpp)
struct ColliderSpace;

typedef void (*ShapeShapeColliderFunc)(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
typedef void (*ShapeTriangleColliderFunc)(Shape *shape,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float ifps);

/*
 */
class VELMORA_API Collider {
	public:
		
		// fills the tables from the registration objects
		static void init();
		
		// contacts between two shapes; object owns the second shape's body and is only stamped
		static void shapeShape(Shape *shape0,Object *object,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
		
		// contacts between a shape and one surface of the object: the shape
		// expressed in the object's local space where isObjectSpace, else in
		// world space
		static void shapeObject(Shape *shape,Object *object,int surface,Vector<Shape::Contact> &contacts,float ifps);
		
		// 1 when shapeObject takes the shape in the object's space; a scaled
		// object's triangles are taken into world space instead, where the
		// shape keeps its own size and its contacts their true depths
		static int isObjectSpace(const Object *object);
		
		// the triangle walks behind shapeObject, in the mesh's space; the
		// contacts stay in that space, or in world space for a space given
		static void shapeMesh(Shape *shape,const Mesh *mesh,int surface,Vector<Shape::Contact> &contacts,float ifps,const ColliderSpace *space = nullptr);
		static void shapeMeshSkinned(Shape *shape,MeshSkinned *mesh,int instance,int surface,Vector<Shape::Contact> &contacts,float ifps,const ColliderSpace *space = nullptr);
		static void shapeTerrain(Shape *shape,const Terrain *terrain,Vector<Shape::Contact> &contacts,float ifps,const ColliderSpace *space = nullptr);
		static void shapeTriangles(Shape *shape,const vec3 *vertex,int num_vertex,const unsigned short *indices,int num_indices,Vector<Shape::Contact> &contacts,float ifps,const ColliderSpace *space = nullptr);
		
		// 1 when the point lies inside the loop vertices[indices[i]], counter-clockwise
		// seen from the tip of the normal; points within the tolerance outside count as inside
		static int pointPolygonInside(const vec3 &point,const vec3 *vertices,const unsigned short *indices,int count,const vec3 &normal);
		
		// 1 when the point, seen along the normal, lies inside the triangle or on
		// its border; a point on an edge two triangles share is inside one of them
		static int triangleInside(const vec3 &point,const vec3 **vertices,const vec3 &normal);
		
		// samples of a sweep over the step: the path in steps of half the radius;
		// beyond the physics speed limit as at the limit, or FAST_SWEPT_SAMPLES
		// where that is more; never more than MAX_SWEPT_SAMPLES; none for a
		// velocity that is not finite
		enum {
			FAST_SWEPT_SAMPLES = 256,
			MAX_SWEPT_SAMPLES = 65536,
		};
		static int getSweptSamples(const vec3 &velocity,float radius,float ifps);
		
		static ShapeShapeColliderFunc shape_shape[Shape::NUM_SHAPES * Shape::NUM_SHAPES];
		static ShapeTriangleColliderFunc shape_triangle[Shape::NUM_SHAPES];
		
	private:
		
		Collider() = delete;
};

/* Registration records of the colliders: global objects whose init writes
 * their function into the tables.
 */
class VELMORA_API ShapeShapeCollider {
	public:
		ShapeShapeCollider(int type0,int type1,ShapeShapeColliderFunc func) : type0(type0), type1(type1), func(func) { }
		virtual ~ShapeShapeCollider() { }
		void init() const { Collider::shape_shape[type0 * Shape::NUM_SHAPES + type1] = func; }
	private:
		int type0;
		int type1;
		ShapeShapeColliderFunc func;
};

class VELMORA_API ShapeTriangleCollider {
	public:
		ShapeTriangleCollider(int type,ShapeTriangleColliderFunc func) : type(type), func(func) { }
		virtual ~ShapeTriangleCollider() { }
		void init() const { Collider::shape_triangle[type] = func; }
	private:
		int type;
		ShapeTriangleColliderFunc func;
};

/* Appenders: a negative depth appends nothing. The triangle form also drops a
 * contact equal in point, normal and time within 1e-6 to one from index first on.
 */
VELMORA_API void addShapeContact(int id,const vec3 &point,const vec3 &normal,float time,float depth,Vector<Shape::Contact> &contacts);
VELMORA_API void addTriangleContact(int id,const vec3 &point,const vec3 &normal,float time,float depth,int first,Vector<Shape::Contact> &contacts);

/* Closest features. Segments run from their first end (t = 0) to their
 * second (t = 1); planes are unit normals with offsets; polygons are loops
 * counter-clockwise seen from the tip of the plane normal.
 */
VELMORA_API void getClosestPointOnLine(const vec3 &point,const vec3 &p0,const vec3 &p1,vec3 &ret);
VELMORA_API void getClosestPointsOnLineAndLine(const vec3 &p0,const vec3 &p1,const vec3 &q0,const vec3 &q1,vec3 &ret_p,vec3 &ret_q);
// the part of a segment that lies over a face, or one point on its nearest edge
VELMORA_API void getClosestLineOnPolygon(const vec3 &p0,const vec3 &p1,const vec3 *vertices,const unsigned short *indices,int count,const vec4 &plane,vec3 &ret0,vec3 &ret1);
VELMORA_API void getClosestLineOnTriangle(const vec3 &p0,const vec3 &p1,const vec3 **vertices,const vec4 &plane,vec3 &ret0,vec3 &ret1);
VELMORA_API void getClosestLineOnQuad(const vec3 &p0,const vec3 &p1,const vec3 **vertices,const vec4 **planes,const vec4 &plane,vec3 &ret0,vec3 &ret1);
// circles: centre, unit axis and radius; inside is the infinite cylinder around the axis
VELMORA_API int pointCircleInside(const vec3 &point,const vec3 &center,const vec3 &axis,float radius);
VELMORA_API void getClosestPointOnCircle(const vec3 &point,const vec3 &center,const vec3 &axis,float radius,vec3 &ret);
VELMORA_API void getClosestPointsOnLineAndCircle(const vec3 &p0,const vec3 &p1,const vec3 &center,const vec3 &axis,float radius,vec3 &ret_line,vec3 &ret_circle);
// the part of a segment over a disc; the output ends come in the opposite order
VELMORA_API void getClosestLineOnCircle(const vec3 &p0,const vec3 &p1,const vec3 &center,const vec4 &plane,float radius,vec3 &ret0,vec3 &ret1);

/* Sphere colliders, resting and swept. Velocities are per second; a swept
 * contact's time lies within the step.
 */
VELMORA_API void sphereSphereCollider(const vec3 &center0,float radius0,const vec3 &center1,float radius1,int id,Vector<Shape::Contact> &contacts);
VELMORA_API void sphereSphereCollider(const vec3 &center0,const vec3 &velocity0,float radius0,const vec3 &center1,const vec3 &velocity1,float radius1,int id,Vector<Shape::Contact> &contacts,float ifps);
VELMORA_API void sphereTriangleCollider(const vec3 &center,float radius,const vec3 **vertices,const char *flags,const vec4 &plane,int triangle,int first,Vector<Shape::Contact> &contacts);
VELMORA_API void sphereTriangleCollider(const vec3 &center,const vec3 &velocity,float radius,const vec3 **vertices,const char *flags,const vec4 &plane,int triangle,int first,Vector<Shape::Contact> &contacts,float ifps);

/* Box colliders against a sphere: resting, and sampled along the path.
 */
VELMORA_API void boxSphereCollider(const ShapeBox *box,const vec3 &center,float radius,int id,Vector<Shape::Contact> &contacts);
VELMORA_API void boxSphereCollider(const ShapeBox *box,const vec3 &center,const vec3 &velocity,float radius,int id,Vector<Shape::Contact> &contacts,float ifps);

/* Cylinder against a sphere: resting, and sampled along the path.
 */
VELMORA_API void cylinderSphereCollider(const ShapeCylinder *cylinder,const vec3 &center,float radius,int id,Vector<Shape::Contact> &contacts);
VELMORA_API void cylinderSphereCollider(const ShapeCylinder *cylinder,const vec3 &center,const vec3 &velocity,float radius,int id,Vector<Shape::Contact> &contacts,float ifps);

/* Convex shape against a sphere: resting, and sampled along the path.
 */
VELMORA_API void convexSphereCollider(const ShapeConvex *convex,const vec3 &center,float radius,int id,Vector<Shape::Contact> &contacts);
VELMORA_API void convexSphereCollider(const ShapeConvex *convex,const vec3 &center,const vec3 &velocity,float radius,int id,Vector<Shape::Contact> &contacts,float ifps);

// box face tables: corners around each face, its four bordering planes and their axes
extern VELMORA_API const int box_face_corners[6][4];
extern VELMORA_API const int box_face_side_planes[6][4];
extern VELMORA_API const int box_face_side_axes[6][4];

/* The table entries.
 */
void sphere_sphere_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
void capsule_sphere_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
void capsule_capsule_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
void cylinder_sphere_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
void cylinder_capsule_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
void cylinder_cylinder_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
void cylinder_box_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
void cylinder_convex_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
void cylinder_triangle_collider_func(Shape *shape,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float ifps);
void box_sphere_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
void box_capsule_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
void box_box_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
void convex_sphere_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
void convex_capsule_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
void convex_box_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
void convex_convex_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps);
void convex_triangle_collider_func(Shape *shape,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float ifps);
void sphere_triangle_collider_func(Shape *shape,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float ifps);
void capsule_triangle_collider_func(Shape *shape,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float ifps);
void box_triangle_collider_func(Shape *shape,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float ifps);

// contact ids from keys: unsigned shifts, the same bits wherever the signed ones are defined
inline int collider_id(int key,int shift,int low) {
	return (int)(((unsigned int)key << shift) | (unsigned int)low);
}

#endif /* __VELMORA_COLLIDER_H__ */
