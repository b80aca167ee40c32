/* ShapeConvex: hull building, derived data, tests and persistence.
 *
 * Sections:
 *   Construction and hull input
 *   Derived data
 *   Tests and drawing
 *   Persistence
 */

#include <math.h>
#include <string.h>

#include "physics/shapes/ShapeConvex.h"
#include "physics/colliders/Collider.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/VectorStack.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Convex.h"
#include "math/Geometry.h"
#include "math/Simd.h"
#include "math/Sort.h"
#include "mesh/Mesh.h"
#include "mesh/MeshSkinned.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "render/renderer/Visualizer.h"

/******************************************************************************\
*
* Construction and hull input
*
\******************************************************************************/

/*
 */
ShapeConvex::ShapeConvex() : Shape(SHAPE_CONVEX), volume(0.0f), inertia(0.0f) {
	
}

ShapeConvex::ShapeConvex(Object *object,int surface) : Shape(SHAPE_CONVEX), volume(0.0f), inertia(0.0f) {
	setObject(object,surface,0.01f);
}

ShapeConvex::ShapeConvex(Body *b,Object *object,int surface) : Shape(SHAPE_CONVEX), volume(0.0f), inertia(0.0f) {
	setObject(object,surface,0.01f);
	setBody(b);
}

ShapeConvex::~ShapeConvex() {
	clear();
}

/*
 */
void ShapeConvex::clear() {
	vertex.destroy();
	world_vertex.destroy();
	edges.destroy();
	faces.destroy();
	planes.destroy();
	world_planes.destroy();
	bound_box.clear();
	bound_sphere.clear();
	area = vec3_zero;
	volume = 0.0f;
	inertia = mat3(0.0f);
	center_of_mass = vec3_zero;
}

static void face_clear(ShapeConvex::Face &face) {
	memset(&face,0,sizeof(face));
}

/* A hull face larger than the record is split into a fan of coplanar convex
 * pieces of at most 16 vertices, all sharing the face's first vertex.
 */
int ShapeConvex::setConvex(const Convex &convex) {
	clear();
	int num_vertex = convex.getNumVertex();
	if(num_vertex > MAX_VERTEX) {
		Log::error("ShapeConvex::setConvex(): too many vertices %d\n",num_vertex);
		update_parameters();
		update_transform();
		return 0;
	}
	vertex.resize(num_vertex);
	world_vertex.resize(num_vertex);
	for(int i = 0; i < num_vertex; i++) {
		vertex[i] = vec3(convex.getVertex(i));
	}
	for(int i = 0; i < convex.getNumFaces(); i++) {
		int count = convex.getNumFaceVertex(i);
		if(count < 3) continue;
		for(int start = 1; start + 1 < count; start += MAX_FACE_VERTEX - 2) {
			Face face;
			face_clear(face);
			face.vertex[face.num_vertex++] = (unsigned short)convex.getFaceVertex(i,0);
			for(int j = start; j < count && face.num_vertex < MAX_FACE_VERTEX; j++) {
				face.vertex[face.num_vertex++] = (unsigned short)convex.getFaceVertex(i,j);
			}
			faces.append(face);
		}
	}
	planes.resize(faces.size());
	world_planes.resize(faces.size());
	int ret = update_convex();
	update_parameters();
	update_transform();
	return ret;
}

int ShapeConvex::setVertex(const vec3 *points,int count,float error) {
	Convex convex;
	if(points == nullptr || count <= 0 || convex.create(points,count,error) == 0) {
		clear();
		Log::error("ShapeConvex::setVertex(): can't create convex hull\n");
		update_parameters();
		update_transform();
		return 0;
	}
	return setConvex(convex);
}

/* The coordinate vertices of one surface, or of every enabled surface for a
 * negative number, appended in surface order; 0 for a surface the mesh lacks.
 */
template <class Positions>
static int append_surfaces(const Object *object,int surface,int num_surfaces,VectorStack<vec3,128> &points,Positions positions) {
	if(surface >= num_surfaces) return 0;
	for(int i = 0; i < num_surfaces; i++) {
		if(surface >= 0 && i != surface) continue;
		if(surface < 0 && object->isEnabled(i) == 0) continue;
		int num = 0;
		const vec3 *p = positions(i,num);
		for(int j = 0; p && j < num; j++) {
			points.append(p[j]);
		}
	}
	return 1;
}

/* Only the mesh kinds give vertices; the skinned one its current pose, the
 * dynamic one every vertex it holds, as its one surface covers them all.
 */
int ShapeConvex::setObject(Object *object,int surface,float error) {
	clear();
	if(object == nullptr) return 0;
	VectorStack<vec3,128> points;
	int type = object->getType();
	if(type == Node::OBJECT_MESH) {
		Mesh *mesh = static_cast<ObjectMesh*>(object)->getMesh();
		if(mesh == nullptr) return 0;
		if(append_surfaces(object,surface,mesh->getNumSurfaces(),points,[mesh](int i,int &num) {
			num = mesh->getNumCoordinateVertex(i);
			return (const vec3*)mesh->getCoordinateVertex(i);
		}) == 0) return 0;
	} else if(type == Node::OBJECT_MESH_SKINNED) {
		MeshSkinned *mesh = static_cast<ObjectMeshSkinned*>(object)->getMesh();
		if(mesh == nullptr) return 0;
		if(append_surfaces(object,surface,mesh->getNumSurfaces(),points,[mesh](int i,int &num) {
			num = mesh->getNumCoordinateVertex(i);
			return mesh->getCoordinateVertexPositions(i);
		}) == 0) return 0;
	} else if(type == Node::OBJECT_MESH_DYNAMIC) {
		ObjectMeshDynamic *dynamic = static_cast<ObjectMeshDynamic*>(object);
		if(surface == -1 && object->isEnabled(0) == 0) return 0;
		int num = dynamic->getNumVertex();
		for(int i = 0; i < num; i++) {
			points.append(dynamic->getVertex(i));
		}
	} else {
		return 0;
	}
	return setVertex(points.get(),points.size(),error);
}

/******************************************************************************\
*
* Derived data
*
\******************************************************************************/

/* Descending by the smaller index, then by the larger.
 */
struct ShapeConvexEdgeCompare {
	inline int operator()(const ShapeConvex::Edge &e0,const ShapeConvex::Edge &e1) const {
		if(e0.v0 != e1.v0) return (e0.v0 > e1.v0);
		return (e0.v1 > e1.v1);
	}
};

/*
 */
int ShapeConvex::update_convex() {
	
	// unique edges
	Vector<Edge> list;
	for(int i = 0; i < faces.size(); i++) {
		const Face &face = faces[i];
		if(face.num_vertex < 2) continue;
		for(int j = 0; j < face.num_vertex; j++) {
			unsigned short a = face.vertex[j];
			unsigned short b = face.vertex[(j + 1 == face.num_vertex) ? 0 : j + 1];
			if(a == b) continue;
			Edge e;
			e.v0 = (a < b) ? a : b;
			e.v1 = (a < b) ? b : a;
			list.append(e);
		}
	}
	quick_sort(list.get(),list.size(),ShapeConvexEdgeCompare());
	edges.clear();
	for(int i = 0; i < list.size(); i++) {
		if(edges.size() && edges[edges.size() - 1].v0 == list[i].v0 && edges[edges.size() - 1].v1 == list[i].v1) continue;
		edges.append(list[i]);
	}
	if(edges.size() > MAX_EDGES) {
		Log::error("ShapeConvex::update_convex(): too many edges %d\n",edges.size());
		clear();
		return 0;
	}
	
	// edges touching each face
	for(int i = 0; i < faces.size(); i++) {
		Face &face = faces[i];
		face.num_edges = 0;
		for(int j = 0; j < edges.size() && face.num_edges < MAX_FACE_EDGES; j++) {
			const Edge &e = edges[j];
			for(int k = 0; k < face.num_vertex; k++) {
				if(face.vertex[k] == e.v0 || face.vertex[k] == e.v1) {
					face.edges[face.num_edges++] = (unsigned short)j;
					break;
				}
			}
		}
	}
	
	// local planes
	planes.resize(faces.size());
	world_planes.resize(faces.size());
	for(int i = 0; i < faces.size(); i++) {
		const Face &face = faces[i];
		if(face.num_vertex < 3) {
			planes[i] = vec4(0.0f,0.0f,0.0f,0.0f);
			continue;
		}
		// exact normalisation: a small face's cross product lies below 1e-8
		// and would otherwise be scaled up instead of made unit
		const vec3 &a = vertex[face.vertex[0]];
		dvec3 da = dvec3(a);
		dvec3 db = dvec3(vertex[face.vertex[1]]);
		dvec3 dc = dvec3(vertex[face.vertex[2]]);
		dvec3 e0 = db - da,e1 = dc - da;
		dvec3 dn(e0.y * e1.z - e0.z * e1.y,e0.z * e1.x - e0.x * e1.z,e0.x * e1.y - e0.y * e1.x);
		double l = sqrt(dn.x * dn.x + dn.y * dn.y + dn.z * dn.z);
		vec3 n = (l > 0.0) ? vec3((float)(dn.x / l),(float)(dn.y / l),(float)(dn.z / l)) : vec3_zero;
		planes[i] = vec4(n,-dot(n,a));
	}
	
	// mass properties: per-triangle terms in float, sums in double
	vec3 a_sum = vec3_zero;
	double j1 = 0.0,jx = 0.0,jy = 0.0,jz = 0.0,jxx = 0.0,jyy = 0.0,jzz = 0.0,jxy = 0.0,jyz = 0.0,jzx = 0.0;
	for(int i = 0; i < faces.size(); i++) {
		const Face &face = faces[i];
		if(face.num_vertex < 3) continue;
		const vec3 &p0 = vertex[face.vertex[0]];
		for(int j = 2; j < face.num_vertex; j++) {
			const vec3 &p1 = vertex[face.vertex[j - 1]];
			const vec3 &p2 = vertex[face.vertex[j]];
			vec3 d = cross(p1 - p0,p2 - p0);
			a_sum += vec3(fabsf(d.x),fabsf(d.y),fabsf(d.z));
			float f1[3],f2[3],f3[3],g0[3],g1[3],g2[3];
			for(int k = 0; k < 3; k++) {
				float w0 = p0.v[k];
				float w1 = p1.v[k];
				float w2 = p2.v[k];
				f1[k] = w0 + w1 + w2;
				f2[k] = w0 * w0 + w1 * (w0 + w1) + w2 * f1[k];
				f3[k] = w0 * w0 * w0 + w1 * (w0 * w0 + w1 * (w0 + w1)) + w2 * f2[k];
				g0[k] = f2[k] + w0 * (f1[k] + w0);
				g1[k] = f2[k] + w1 * (f1[k] + w1);
				g2[k] = f2[k] + w2 * (f1[k] + w2);
			}
			j1 += d.x * f1[0];
			jx += d.x * f2[0];
			jy += d.y * f2[1];
			jz += d.z * f2[2];
			jxx += d.x * f3[0];
			jyy += d.y * f3[1];
			jzz += d.z * f3[2];
			jxy += d.x * (p0.y * g0[0] + p1.y * g1[0] + p2.y * g2[0]);
			jyz += d.y * (p0.z * g0[1] + p1.z * g1[1] + p2.z * g2[1]);
			jzx += d.z * (p0.x * g0[2] + p1.x * g1[2] + p2.x * g2[2]);
		}
	}
	if(!(j1 >= 1e-6)) {
		clear();
		return 0;
	}
	area = a_sum * 0.25f;
	double v = j1 / 6.0;
	double s = 1.0 / v;
	volume = (float)v;
	center_of_mass = vec3((float)(s * jx / 24.0),(float)(s * jy / 24.0),(float)(s * jz / 24.0));
	inertia = mat3(0.0f);
	inertia.setDiagonal(vec3((float)(s * (jyy + jzz) / 60.0),(float)(s * (jxx + jzz) / 60.0),(float)(s * (jxx + jyy) / 60.0)));
	inertia.m01 = inertia.m10 = (float)(-s * jxy / 120.0);
	inertia.m02 = inertia.m20 = (float)(-s * jzx / 120.0);
	inertia.m12 = inertia.m21 = (float)(-s * jyz / 120.0);
	return 1;
}

/*
 */
void ShapeConvex::update_transform() {
	int num_vertex = vertex.size();
	int num_faces = planes.size();
	world_vertex.resize(num_vertex);
	world_planes.resize(num_faces);
	if(num_vertex) Simd::mulMat4Vec3(world_vertex.get(),sizeof(vec3),transform,vertex.get(),sizeof(vec3),num_vertex);
	if(num_faces) Simd::mulMat3Vec3(world_planes.get(),sizeof(vec4),transform,planes.get(),sizeof(vec4),num_faces);
	vec3 translation = transform.getColumn3(3);
	vec3 scale;
	int square = get_scale(scale);
	if(num_faces && (square == 0 || scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f)) {
		// a scaled hull's vertices follow the matrix, but its normals go by
		// the inverse transpose and are unit again
		mat3 inv = inverse(mat3(transform));
		for(int i = 0; i < num_faces; i++) {
			vec3 n = vec3(planes[i]);
			vec3 point = transform * (n * -planes[i].w);
			vec3 m;
			mul(m,n,inv);
			if(unitVector(m,m) == 0) m = vec3_zero;
			world_planes[i] = vec4(m,-dot(m,point));
		}
	} else {
		for(int i = 0; i < num_faces; i++) {
			vec4 &p = world_planes[i];
			p.w = planes[i].w - (p.x * translation.x + p.y * translation.y + p.z * translation.z);
		}
	}
	vec3 min = vec3(1e8f);
	vec3 max = vec3(-1e8f);
	if(num_vertex) Simd::minMaxVec3(min,max,world_vertex.get(),sizeof(vec3),num_vertex);
	vec3 eps = vec3(1e-6f);
	bound_box.set(min - eps,max + eps);
	bound_sphere.set(bound_box);
}

mat3 ShapeConvex::getInertia() const {
	return inertia * mass;
}

/******************************************************************************\
*
* Tests and drawing
*
\******************************************************************************/

/*
 */
int ShapeConvex::getIntersection(const vec3 &p0,const vec3 &p1) const {
	vec3 point,normal;
	return getIntersection(p0,p1,point,normal);
}

/* Whether the line passes through the face loop, edges included: the
 * loop's edge sides in the line's frame are all of one sign. Two faces that
 * share an edge get exactly opposite sides there, so a segment through the
 * edge enters one of them, which the tolerance of the point test alone
 * does not promise far from the origin or on large faces.
 */
static int line_face_inside(const LineFrame &frame,const vec3 *vertex,const unsigned short *indices,int count) {
	if(count < 3) return 0;
	float positive = 0.0f,negative = 0.0f;
	vec3 first = frame.place(vertex[indices[0]]);
	vec3 v0 = first;
	for(int i = 0; i < count; i++) {
		vec3 v1 = (i + 1 == count) ? first : frame.place(vertex[indices[i + 1]]);
		float side = lineEdgeSide(v0,v1);
		if(side > 0.0f) positive += side;
		else if(side < 0.0f) negative += side;
		else if(side != 0.0f) return 0;	// not a number
		v0 = v1;
	}
	return (positive > 0.0f && negative == 0.0f) || (negative < 0.0f && positive == 0.0f);
}

int ShapeConvex::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &ret_point,vec3 &ret_normal) const {
	vec3 d = p1 - p0;
	LineFrame frame;
	int framed = frame.set(p0,d);
	for(int i = 0; i < faces.size() && i < world_planes.size(); i++) {
		const vec4 &plane = world_planes[i];
		vec3 n = vec3(plane);
		float s0 = dot(n,p0) + plane.w;
		float f = dot(n,d);
		if(s0 >= 0.0f && f <= 0.0f && s0 + f <= 0.0f) {
			if(f == 0.0f) continue;
			vec3 x = p0 + d * (-s0 / f);
			const Face &face = faces[i];
			if(Collider::pointPolygonInside(x,world_vertex.get(),face.vertex,face.num_vertex,n) ||
				(framed && line_face_inside(frame,world_vertex.get(),face.vertex,face.num_vertex))) {
				ret_point = x;
				ret_normal = n;
				return 1;
			}
		}
	}
	return 0;
}

/* Each fan triangle clipped against the liquid, summed as tetrahedra
 * towards the bound sphere's centre projected onto the surface.
 */
float ShapeConvex::getBuoyancy(const vec4 &plane,vec3 &ret) const {
	if(faces.size() == 0 || world_vertex.size() != vertex.size()) return 0.0f;
	vec3 n = vec3(plane);
	const vec3 &c = bound_sphere.getCenter();
	vec3 apex = c - n * (dot(n,c) + plane.w);
	VectorStack<float,1024> distances;
	distances.resize(world_vertex.size());
	for(int i = 0; i < world_vertex.size(); i++) {
		distances[i] = dot(n,world_vertex[i]) + plane.w;
	}
	ret = vec3_zero;
	float total = 0.0f;
	for(int i = 0; i < faces.size(); i++) {
		const Face &face = faces[i];
		if(face.num_vertex < 3) continue;
		int a = face.vertex[0];
		for(int j = 2; j < face.num_vertex; j++) {
			int b = face.vertex[j - 1];
			int e = face.vertex[j];
			total += get_buoyancy(distances[a],distances[b],distances[e],world_vertex[a],world_vertex[b],world_vertex[e],apex,ret);
		}
	}
	// nothing submerged leaves the zero centre rather than 0 / 0
	if(total != 0.0f) ret = ret * (1.0f / total);
	return total;
}

/*
 */
void ShapeConvex::renderVisualizer(const vec4 &color) {
	if(engine.visualizer == nullptr || world_vertex.size() != vertex.size()) return;
	for(int i = 0; i < faces.size(); i++) {
		const Face &face = faces[i];
		if(face.num_vertex < 2) continue;
		for(int j = 0; j < face.num_vertex; j++) {
			int k = (j + 1 == face.num_vertex) ? 0 : j + 1;
			engine.visualizer->renderLine3D(world_vertex[face.vertex[j]],world_vertex[face.vertex[k]],color);
		}
	}
}

/*
 */
Shape *ShapeConvex::clone() const {
	return copy(new ShapeConvex());
}

ShapeConvex *ShapeConvex::copy(ShapeConvex *shape) const {
	shape->vertex = vertex;
	shape->world_vertex = world_vertex;
	shape->edges = edges;
	shape->faces = faces;
	shape->planes = planes;
	shape->world_planes = world_planes;
	shape->area = area;
	shape->volume = volume;
	shape->inertia = inertia;
	shape->center_of_mass = center_of_mass;
	shape->update_parameters();
	shape->update_transform();
	Shape::copy(shape);
	return shape;
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/* Missing face arrays keep the vertices just read, without faces or mass.
 */
void ShapeConvex::keep_vertex(int has_vertex,const Vector<vec3> &new_vertex) {
	Vector<vec3> kept;
	kept = (has_vertex) ? new_vertex : vertex;
	clear();
	vertex = kept;
	update_parameters();
	update_transform();
}

/* Counts and indices are checked before anything is stored: a face record
 * holds 16 vertices and 32 edges, and every index must name an element.
 */
int ShapeConvex::loadWorld(const Xml *xml) {
	const Xml *x_vertex = get_child(xml,"vertex");
	const Xml *x_faces = get_child(xml,"faces");
	
	Vector<vec3> new_vertex;
	int has_vertex = (x_vertex != nullptr);
	if(x_vertex) {
		int num_vertex = x_vertex->getIntArg("num_vertex");
		if(num_vertex < 0 || num_vertex > MAX_VERTEX) {
			Log::error("ShapeConvex::loadWorld(): bad number of vertices %d\n",num_vertex);
			clear();
			return 0;
		}
		Vector<float> data;
		x_vertex->getFloatArrayData(data);
		if(data.size() < num_vertex * 3) {
			Log::error("ShapeConvex::loadWorld(): vertex array is shorter than %d vertices\n",num_vertex);
			clear();
			return 0;
		}
		new_vertex.resize(num_vertex);
		for(int i = 0; i < num_vertex; i++) {
			new_vertex[i] = vec3(data[i * 3 + 0],data[i * 3 + 1],data[i * 3 + 2]);
		}
	}
	
	Vector<Face> new_faces;
	int has_faces = (x_faces != nullptr);
	if(x_faces) {
		const Xml *x_num = get_child(x_faces,"num_vertex");
		if(x_num == nullptr) {
			Log::error("ShapeConvex::loadWorld(): can't find num_vertex array\n");
			keep_vertex(has_vertex,new_vertex);
			return 0;
		}
		const Xml *x_index = get_child(x_faces,"vertex");
		if(x_index == nullptr) {
			Log::error("ShapeConvex::loadWorld(): can't find vertex array\n");
			keep_vertex(has_vertex,new_vertex);
			return 0;
		}
		int num_vertex = (has_vertex) ? new_vertex.size() : vertex.size();
		int num_faces = x_faces->getIntArg("num_faces");
		if(num_faces < 0 || num_faces > MAX_FACES) {
			Log::error("ShapeConvex::loadWorld(): bad number of faces %d\n",num_faces);
			clear();
			return 0;
		}
		Vector<int> counts;
		Vector<int> indices;
		x_num->getIntArrayData(counts);
		x_index->getIntArrayData(indices);
		if(counts.size() < num_faces) {
			Log::error("ShapeConvex::loadWorld(): num_vertex array is shorter than %d faces\n",num_faces);
			clear();
			return 0;
		}
		int offset = 0;
		new_faces.resize(num_faces);
		for(int i = 0; i < num_faces; i++) {
			Face &face = new_faces[i];
			face_clear(face);
			int count = counts[i];
			if(count < 0 || count > MAX_FACE_VERTEX) {
				Log::error("ShapeConvex::loadWorld(): face %d has %d vertices, at most %d\n",i,count,MAX_FACE_VERTEX);
				clear();
				return 0;
			}
			if(indices.size() - offset < count) {
				Log::error("ShapeConvex::loadWorld(): vertex array is shorter than the faces\n");
				clear();
				return 0;
			}
			for(int j = 0; j < count; j++) {
				int index = indices[offset++];
				if(index < 0 || index >= num_vertex) {
					Log::error("ShapeConvex::loadWorld(): face %d vertex index %d is out of %d vertices\n",i,index,num_vertex);
					clear();
					return 0;
				}
				face.vertex[j] = (unsigned short)index;
			}
			face.num_vertex = count;
		}
	}
	
	// new vertices drop faces that named the old ones
	if(has_vertex) {
		vertex = new_vertex;
		if(has_faces == 0) faces.clear();
	}
	if(has_faces) faces = new_faces;
	update_convex();
	update_parameters();
	update_transform();
	return Shape::loadWorld(xml);
}

int ShapeConvex::saveWorld(Xml *xml) const {
	if(vertex.size()) {
		Xml *x = xml->addChild("vertex");
		x->setIntArg("num_vertex",vertex.size());
		Vector<float> data;
		data.resize(vertex.size() * 3);
		for(int i = 0; i < vertex.size(); i++) {
			data[i * 3 + 0] = vertex[i].x;
			data[i * 3 + 1] = vertex[i].y;
			data[i * 3 + 2] = vertex[i].z;
		}
		x->setFloatArrayData(data);
	}
	if(faces.size()) {
		Xml *x = xml->addChild("faces");
		x->setIntArg("num_faces",faces.size());
		Vector<int> counts;
		Vector<int> indices;
		for(int i = 0; i < faces.size(); i++) {
			counts.append(faces[i].num_vertex);
			for(int j = 0; j < faces[i].num_vertex; j++) {
				indices.append(faces[i].vertex[j]);
			}
		}
		x->addChild("num_vertex")->setIntArrayData(counts);
		x->addChild("vertex")->setIntArrayData(indices);
	}
	return Shape::saveWorld(xml);
}

/*
 */
int ShapeConvex::saveState(const Stream &stream) const {
	stream.writeInt(vertex.size());
	for(int i = 0; i < vertex.size(); i++) {
		stream.writeFloatArray(vertex[i].v,3);
	}
	stream.writeInt(edges.size());
	for(int i = 0; i < edges.size(); i++) {
		unsigned short e[2] = { edges[i].v0, edges[i].v1 };
		stream.writeUShortArray(e,2);
	}
	stream.writeInt(faces.size());
	for(int i = 0; i < faces.size(); i++) {
		const Face &face = faces[i];
		stream.writeUChar((unsigned char)face.num_vertex);
		stream.writeUShortArray(face.vertex,face.num_vertex);
		stream.writeUChar((unsigned char)face.num_edges);
		stream.writeUShortArray(face.edges,face.num_edges);
	}
	for(int i = 0; i < planes.size(); i++) {
		stream.writeFloatArray(planes[i].v,4);
	}
	stream.writeFloatArray(area.v,3);
	stream.writeFloat(volume);
	stream.writeFloatArray(inertia.get(),12);
	stream.writeFloatArray(center_of_mass.v,3);
	return Shape::saveState(stream);
}

/* Read into temporaries that grow with the data actually present, so that a
 * large count in a short record costs nothing.
 */
int ShapeConvex::restore_convex(const Stream &stream) {
	int num_vertex = stream.readInt();
	if(num_vertex < 0 || num_vertex > MAX_VERTEX) {
		Log::error("ShapeConvex::restoreState(): bad number of vertices %d\n",num_vertex);
		return 0;
	}
	Vector<vec3> new_vertex;
	for(int i = 0; i < num_vertex; i++) {
		vec3 v;
		if(stream.readFloatArray(v.v,3) == 0) {
			Log::error("ShapeConvex::restoreState(): can't read %d vertices\n",num_vertex);
			return 0;
		}
		new_vertex.append(v);
	}
	int num_edges = stream.readInt();
	if(num_edges < 0 || num_edges > MAX_EDGES) {
		Log::error("ShapeConvex::restoreState(): bad number of edges %d\n",num_edges);
		return 0;
	}
	Vector<Edge> new_edges;
	for(int i = 0; i < num_edges; i++) {
		unsigned short e[2] = { 0, 0 };
		if(stream.readUShortArray(e,2) == 0) {
			Log::error("ShapeConvex::restoreState(): can't read %d edges\n",num_edges);
			return 0;
		}
		if(e[0] >= num_vertex || e[1] >= num_vertex) {
			Log::error("ShapeConvex::restoreState(): edge %d vertex index is out of %d vertices\n",i,num_vertex);
			return 0;
		}
		Edge edge;
		edge.v0 = e[0];
		edge.v1 = e[1];
		new_edges.append(edge);
	}
	int num_faces = stream.readInt();
	if(num_faces < 0 || num_faces > MAX_FACES) {
		Log::error("ShapeConvex::restoreState(): bad number of faces %d\n",num_faces);
		return 0;
	}
	Vector<Face> new_faces;
	for(int i = 0; i < num_faces; i++) {
		Face face;
		face_clear(face);
		int count = stream.readUChar();
		if(count > MAX_FACE_VERTEX) {
			Log::error("ShapeConvex::restoreState(): face %d has %d vertices, at most %d\n",i,count,MAX_FACE_VERTEX);
			return 0;
		}
		if(stream.readUShortArray(face.vertex,count) == 0) {
			Log::error("ShapeConvex::restoreState(): can't read %d faces\n",num_faces);
			return 0;
		}
		face.num_vertex = count;
		for(int j = 0; j < count; j++) {
			if(face.vertex[j] >= num_vertex) {
				Log::error("ShapeConvex::restoreState(): face %d vertex index %d is out of %d vertices\n",i,face.vertex[j],num_vertex);
				return 0;
			}
		}
		count = stream.readUChar();
		if(count > MAX_FACE_EDGES) {
			Log::error("ShapeConvex::restoreState(): face %d has %d edges, at most %d\n",i,count,MAX_FACE_EDGES);
			return 0;
		}
		if(stream.readUShortArray(face.edges,count) == 0) {
			Log::error("ShapeConvex::restoreState(): can't read %d faces\n",num_faces);
			return 0;
		}
		face.num_edges = count;
		for(int j = 0; j < count; j++) {
			if(face.edges[j] >= num_edges) {
				Log::error("ShapeConvex::restoreState(): face %d edge index %d is out of %d edges\n",i,face.edges[j],num_edges);
				return 0;
			}
		}
		new_faces.append(face);
	}
	Vector<vec4> new_planes;
	for(int i = 0; i < num_faces; i++) {
		vec4 p;
		if(stream.readFloatArray(p.v,4) == 0) {
			Log::error("ShapeConvex::restoreState(): can't read %d planes\n",num_faces);
			return 0;
		}
		new_planes.append(p);
	}
	vec3 new_area;
	mat3 new_inertia;
	vec3 new_center;
	float new_volume = 0.0f;
	if(stream.readFloatArray(new_area.v,3) == 0 || stream.read(&new_volume,sizeof(float),1) != 1 ||
		stream.readFloatArray(new_inertia.get(),12) == 0 || stream.readFloatArray(new_center.v,3) == 0) {
		Log::error("ShapeConvex::restoreState(): can't read mass properties\n");
		return 0;
	}
	vertex = new_vertex;
	edges = new_edges;
	faces = new_faces;
	planes = new_planes;
	area = new_area;
	volume = new_volume;
	inertia = new_inertia;
	center_of_mass = new_center;
	return 1;
}

int ShapeConvex::restoreState(const Stream &stream) {
	clear();
	if(restore_convex(stream) == 0) {
		clear();
		update_parameters();
		update_transform();
		return 0;
	}
	update_parameters();
	update_transform();
	return Shape::restoreState(stream);
}
