/* BodyFracture: splitting into pieces.
 *
 * Sections:
 *   clipping     a hull and a mesh cut by one plane, the mesh's cut capped
 *   pieces       new fracture bodies on the parts
 *   shatter      Voronoi cells around jittered grid points
 *   slice        one plane
 *   crack        radial cuts and rings around a point
 *
 * Every split works in the local frame of the body's shape, on the hull (the
 * pieces' collision shapes) and the dynamic mesh (their visible meshes) at
 * once. Random draws come from the game's generator in a fixed order, so a
 * split repeats from the game's seed.
 */

#include <float.h>
#include <math.h>

#include "base/Log.h"
#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "math/Convex.h"
#include "math/Geometry.h"
#include "math/Sort.h"
#include "mesh/MeshTriangulate.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyFracture.h"
#include "physics/bodies/BodyFractureSplit.h"
#include "physics/bodies/BodyRigid.h"

typedef ObjectMeshDynamic::RenderVertex RenderVertex;

namespace {

// pieces are kept in a list counted in 16 bits
const int MAX_PIECES = 32767;
// seed points a shatter may lay out before it thins them
const double MAX_SEEDS = 1 << 20;

inline float plane_value(const vec4 &plane,const vec3 &p) {
	return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

inline float side_value(const vec4 &plane,const vec3 &p,float on_plane) {
	float d = plane_value(plane,p);
	return (fabsf(d) <= on_plane) ? 0.0f : d;
}

inline vec3 to_vec3(const dvec3 &v) {
	return vec3((float)v.x,(float)v.y,(float)v.z);
}

// the position, both uv sets and the normal along the edge; a fresh tangent.
// Worked in doubles, so the ends come out exactly at t 0 and 1.
RenderVertex interpolate(const RenderVertex &a,const RenderVertex &b,double t) {
	RenderVertex ret;
	for(int i = 0; i < 3; i++) {
		ret.position.v[i] = (float)((double)a.position.v[i] + ((double)b.position.v[i] - (double)a.position.v[i]) * t);
		ret.normal.v[i] = (float)(a.normal.v[i] + (b.normal.v[i] - a.normal.v[i]) * t);
	}
	for(int i = 0; i < 4; i++) {
		ret.texcoord.v[i] = (float)(a.texcoord.v[i] + (b.texcoord.v[i] - a.texcoord.v[i]) * t);
	}
	ret.position.w = 0.0f;
	ret.normal.w = ret.position.z;
	ret.tangent = vec4(0.0f,0.0f,0.0f,1.0f);
	return ret;
}

/* The crossing of an edge, worked from the same end whichever triangle walks
 * it: the two triangles of an edge get the very same point, and the cap built
 * on such points meets both.
 */
RenderVertex crossing(const RenderVertex &v0,const RenderVertex &v1,float d0,float d1) {
	if(MeshPositionVertexCompare(v0,v1) > 0) return interpolate(v1,v0,(double)d1 / ((double)d1 - (double)d0));
	return interpolate(v0,v1,(double)d0 / ((double)d0 - (double)d1));
}

int names_equal(const char *a,const char *b) {
	return strcmp(a ? a : "",b ? b : "") == 0;
}

void delete_objects(Vector<ObjectMeshDynamic*,int> &objects) {
	for(int i = 0; i < objects.size(); i++) delete objects[i];
	objects.clear();
}

/* Three points that differ by more than the merge tolerance: a hull refused
 * on fewer is a part without volume, on more a failure.
 */
int has_three_points(const dvec3 *points,int count) {
	if(count <= 3) return 0;
	Vector<dvec3> sorted;
	sorted.resize(count);
	for(int i = 0; i < count; i++) sorted[i] = points[i];
	Convex::sort_vertex(sorted.get(),count);
	int distinct = 1;
	for(int i = 1, last = 0; i < count && distinct < 3; i++) {
		if(Convex::vertex_compare(sorted[i],sorted[last]) == 0) continue;
		last = i;
		distinct++;
	}
	return (distinct >= 3);
}

} // namespace

/* The points are sorted along a line of the plane and each is compared with
 * those that follow it within the weld's reach along that line. The line
 * lies at no simple angle to the plane's axes: a cut across an axis leaves
 * every point with one coordinate, a box's slice whole sides with another,
 * and a scan along such a coordinate would compare all of them with all.
 */
int BodyFractureWeldCutPoints(RenderVertex *points,int num,int *remap,const vec3 &normal,long long *comparisons) {
	if(comparisons) *comparisons = 0;
	if(num <= 0) return 0;
	vec3 tangent,binormal;
	orthoBasis(normal.v,tangent.v,binormal.v);
	double line[3];
	double reach = 0.0;
	for(int k = 0; k < 3; k++) {
		line[k] = (double)tangent.v[k] * 0.5403023058681398 + (double)binormal.v[k] * 0.8414709848078965;
		reach += fabs(line[k]);
	}
	Vector<int> order;
	Vector<int> root;
	Vector<double> key;
	order.resize(num);
	root.resize(num);
	key.resize(num);
	double scale = 0.0;
	for(int i = 0; i < num; i++) {
		order[i] = i;
		root[i] = i;
		const vec3 &p = points[i].position;
		key[i] = line[0] * p.x + line[1] * p.y + line[2] * p.z;
		for(int k = 0; k < 3; k++) scale = fmax(scale,fabs(p.v[k]));
	}
	// points within 1e-6 (as floats subtract) in each coordinate are within
	// this along the line, with room for the keys' rounding
	reach = reach * (1e-6f * (1.0 + 1e-6)) + scale * 1e-14;
	quick_sort(order.get(),num,[&key](int a,int b) { return key[a] < key[b]; });
	auto find = [&root](int i) {
		while(root[i] != i) {
			root[i] = root[root[i]];
			i = root[i];
		}
		return i;
	};
	long long compared = 0;
	for(int i = 0; i < num; i++) {
		double a = key[order[i]];
		for(int j = i + 1; j < num; j++) {
			if(key[order[j]] - a > reach) break;
			compared++;
			if(MeshCoordinateVertexCompare(points[order[i]],points[order[j]]) != 0) continue;
			int ra = find(order[i]);
			int rb = find(order[j]);
			if(ra < rb) root[rb] = ra;
			else root[ra] = rb;
		}
	}
	if(comparisons) *comparisons = compared;
	Vector<int> index;
	index.resize(num);
	int ret = 0;
	for(int i = 0; i < num; i++) {
		int r = find(i);
		if(r == i) {
			index[i] = ret;
			points[ret++] = points[i];
		}
		remap[i] = index[r];
	}
	return ret;
}

/******************************************************************************\
*
* Clipping
*
\******************************************************************************/

/* Vertices on the plane go to the negative side; points are merged by the
 * hull's tolerance. 0 when the hull of a part with points enough for one was
 * refused: that part is empty, not too small.
 */
int BodyFracture::clip_convex(const Convex &src,const vec4 &plane,Convex *positive,Convex *negative) const {
	VectorStack<dvec3,1024> points[2];
	for(int f = 0; f < src.getNumFaces(); f++) {
		int count = src.getNumFaceVertex(f);
		for(int i = 0; i < count; i++) {
			const dvec3 &v0 = src.getVertex(src.getFaceVertex(f,i));
			const dvec3 &v1 = src.getVertex(src.getFaceVertex(f,(i + 1) % count));
			float d0 = plane_value(plane,to_vec3(v0));
			float d1 = plane_value(plane,to_vec3(v1));
			if(d0 > 0.0f) {
				if(positive) points[0].append(v0);
			} else {
				if(negative) points[1].append(v0);
			}
			if((d0 > 0.0f) != (d1 > 0.0f)) {
				double t = (double)d0 / ((double)d0 - (double)d1);
				dvec3 p(v0.x + (v1.x - v0.x) * t,v0.y + (v1.y - v0.y) * t,v0.z + (v1.z - v0.z) * t);
				if(positive) points[0].append(p);
				if(negative) points[1].append(p);
			}
		}
	}
	int ret = 1;
	Convex *outputs[2] = { positive, negative };
	for(int k = 0; k < 2; k++) {
		if(outputs[k] == nullptr) continue;
		if(outputs[k]->create(points[k].get(),points[k].size(),error) == 0 && has_three_points(points[k].get(),points[k].size())) ret = 0;
	}
	return ret;
}

/* Triangles are split into polygons of whole vertices added as fans, so no
 * vertex is shared until the pieces weld them. Each crossing triangle gives
 * one edge of the cap's border, from where it leaves the positive side to
 * where it comes back: the positive part's border runs that way, the negative
 * part's the other way.
 */
int BodyFracture::clip_object(const ObjectMeshDynamic *src,const vec4 &plane,ObjectMeshDynamic *positive,ObjectMeshDynamic *negative) const {
	ObjectMeshDynamic *outputs[2] = { positive, negative };
	for(int k = 0; k < 2; k++) {
		if(outputs[k] == nullptr) continue;
		outputs[k]->clearSurfaces();
		outputs[k]->clearVertex();
		outputs[k]->clearIndices();
	}
	int ret = 1;
	const RenderVertex *vertex = src->getVertexArray();
	int num_vertex = src->getNumVertex();
	int num_indices = src->getNumIndices();
	int num_surfaces = src->getNumSurfaces();
	VectorStack<RenderVertex,1024> cut;
	// where the outputs hold each border point, to move it onto its welded point
	struct BorderVertex {
		int output;
		int vertex;
		int cut;
	};
	Vector<BorderVertex> border_vertices;
	// a vertex within rounding of the plane lies on it: a crossing a hair
	// from a vertex would round onto it and pinch the cap there
	float scale = 1.0f;
	for(int i = 0; i < num_vertex; i++) {
		for(int k = 0; k < 3; k++) {
			float c = fabsf(vertex[i].position.v[k]);
			if(c > scale) scale = c;
		}
	}
	float on_plane = 4.0f * FLT_EPSILON * scale * vec3(plane.x,plane.y,plane.z).length();
	for(int s = 0; s < num_surfaces; s++) {
		for(int t = src->getSurfaceBegin(s); t < src->getSurfaceEnd(s); t++) {
			if(t * 3 + 2 >= num_indices) break;
			int index[3];
			for(int k = 0; k < 3; k++) index[k] = src->getIndex(t * 3 + k);
			if(index[0] >= num_vertex || index[1] >= num_vertex || index[2] >= num_vertex) continue;
			RenderVertex polygons[2][4];
			// the border point a polygon vertex is, or -1
			int borders[2][4];
			int counts[2] = { 0, 0 };
			RenderVertex border[2];
			for(int k = 0; k < 3; k++) {
				const RenderVertex &v0 = vertex[index[k]];
				const RenderVertex &v1 = vertex[index[(k + 1) % 3]];
				float d0 = side_value(plane,v0.position,on_plane);
				float d1 = side_value(plane,v1.position,on_plane);
				int side = (d0 > 0.0f) ? 0 : 1;
				borders[side][counts[side]] = -1;
				polygons[side][counts[side]++] = v0;
				if((d0 > 0.0f) != (d1 > 0.0f)) {
					RenderVertex p = crossing(v0,v1,d0,d1);
					for(int j = 0; j < 2; j++) {
						borders[j][counts[j]] = side;
						polygons[j][counts[j]++] = p;
					}
					border[side] = p;
				}
			}
			int first_cut = cut.size();
			if(counts[0] && counts[1]) {
				cut.append(border[0]);
				cut.append(border[1]);
			}
			for(int k = 0; k < 2; k++) {
				ObjectMeshDynamic *o = outputs[k];
				if(o == nullptr || counts[k] == 0) continue;
				if(o->getNumVertex() + counts[k] > ObjectMeshDynamic::MAX_VERTEX) {
					ret = 0;
					continue;
				}
				for(int i = 0; i < counts[k]; i++) {
					if(borders[k][i] < 0) continue;
					BorderVertex b = { k, o->getNumVertex() + i, first_cut + borders[k][i] };
					border_vertices.append(b);
				}
				o->addFan(counts[k]);
				o->getMesh()->addVertexArray(polygons[k],counts[k]);
			}
		}
		for(int k = 0; k < 2; k++) {
			if(outputs[k]) outputs[k]->addSurface(src->getSurfaceName(s));
		}
	}
	
	// the cap: the border's points welded, its loops cut into triangles
	vec3 n(plane.x,plane.y,plane.z);
	float length = n.length();
	if(length > 0.0f) n *= 1.0f / length;
	vec3 tangent,binormal;
	orthoBasis(n.v,tangent.v,binormal.v);
	int join = names_equal(material.get(),src->getMaterialName(num_surfaces - 1)) && names_equal(property.get(),src->getPropertyName(num_surfaces - 1));
	int num_cut = cut.size();
	Vector<RenderVertex> points;
	points.resize(num_cut);
	for(int i = 0; i < num_cut; i++) points[i] = cut[i];
	Vector<int> remap;
	remap.resize(num_cut);
	// points within a millionth are one: crossings of one edge worked from
	// triangles of their own vertices round apart, and the border must close
	int num_points = BodyFractureWeldCutPoints(points.get(),num_cut,remap.get(),n);
	// the sides' border points go where the cap's are: slivers between points
	// of one chain fold flat, and the sides meet the cap edge for edge
	for(int i = 0; i < border_vertices.size(); i++) {
		const BorderVertex &b = border_vertices[i];
		outputs[b.output]->setVertex(b.vertex,points[remap[b.cut]].position);
	}
	MeshTriangulateLoops<RenderVertex> triangulate;
	if(num_points > 2) triangulate.create(points.get(),num_points,remap.get(),num_cut / 2,n);
	if(triangulate.getNumTriangles() > 0) {
		for(int i = 0; i < num_points; i++) {
			RenderVertex &v = points[i];
			float u = dot(v.position,tangent);
			float w = dot(v.position,binormal);
			v.texcoord = vec4(u,w,u,w);
			v.tangent = vec4(0.0f,0.0f,0.0f,1.0f);
			v.normal.w = v.position.z;
		}
		for(int k = 0; k < 2; k++) {
			ObjectMeshDynamic *o = outputs[k];
			if(o == nullptr) continue;
			int base = o->getNumVertex();
			if(base + num_points > ObjectMeshDynamic::MAX_VERTEX) {
				ret = 0;
				continue;
			}
			// the cap faces out of its part: against the normal on the positive side
			vec3 normal = (k == 0) ? -n : n;
			for(int i = 0; i < num_points; i++) {
				points[i].normal.x = normal.x;
				points[i].normal.y = normal.y;
				points[i].normal.z = normal.z;
			}
			o->getMesh()->addVertexArray(points.get(),num_points);
			// the loops run as the positive part's border: its cap turns the other way
			for(int i = 0; i < triangulate.getNumTriangles(); i++) {
				const int *t = triangulate.getTriangle(i).v;
				if(k == 0) {
					o->addIndex((unsigned short)(base + t[2]));
					o->addIndex((unsigned short)(base + t[1]));
					o->addIndex((unsigned short)(base + t[0]));
				} else {
					o->addIndex((unsigned short)(base + t[0]));
					o->addIndex((unsigned short)(base + t[1]));
					o->addIndex((unsigned short)(base + t[2]));
				}
			}
			if(join) o->updateSurfaces();
			else {
				o->addSurface("crack");
				if(material.size()) o->setMaterial(material.get(),num_surfaces);
				if(property.size()) o->setProperty(property.get(),num_surfaces);
			}
		}
	}
	
	for(int k = 0; k < 2; k++) {
		ObjectMeshDynamic *o = outputs[k];
		if(o == nullptr) continue;
		for(int s = 0; s < num_surfaces; s++) {
			o->setMaterial(src->getMaterialName(s),s);
			o->setProperty(src->getPropertyName(s),s);
		}
		if(src->getPropertyName()) o->Node::setProperty(src->getPropertyName());
		o->updateBounds();
	}
	return ret;
}

/******************************************************************************\
*
* Pieces
*
\******************************************************************************/

/* Pieces start at rest whatever the body's motion; they take the body's
 * settings, its shape's masks and surface parameters, and the shape's
 * density.
 */
int BodyFracture::create_pieces(Vector<Convex,int> &convexes,Vector<ObjectMeshDynamic*,int> &objects) {
	if(objects.size() != convexes.size() || pieces.size() + objects.size() > MAX_PIECES) {
		delete_objects(objects);
		return 0;
	}
	float density = getDensity();
	for(int i = 0; i < objects.size(); i++) {
		ObjectMeshDynamic *object = objects[i];
		object->updateBounds();
		object->updateIndices();
		object->updateTangents();
		
		BodyFracture *body = new BodyFracture();
		body->setPhysicalMask(getPhysicalMask());
		body->error = error;
		body->threshold = threshold;
		body->material = material;
		body->property = property;
		body->setTransform(transform);
		body->setLinearDamping(getLinearDamping());
		body->setAngularDamping(getAngularDamping());
		body->setMaxLinearVelocity(getMaxLinearVelocity());
		body->setMaxAngularVelocity(getMaxAngularVelocity());
		body->setFrozenLinearVelocity(getFrozenLinearVelocity());
		body->setFrozenAngularVelocity(getFrozenAngularVelocity());
		
		ShapeConvex *s = body->shape;
		s->setConvex(convexes[i]);
		s->setCollisionMask(getCollisionMask());
		s->setIntersectionMask(getIntersectionMask());
		s->setMass((float)convexes[i].getVolume() * density);
		s->setFriction(getFriction());
		s->setRestitution(getRestitution());
		body->rigid->updateShapes();
		
		object->setBody(body,0);
		body->flushTransform();
		body->setParent(this);
		pieces.append(object);
	}
	objects.clear();
	setBroken(1);
	return 1;
}

/******************************************************************************\
*
* Local frame
*
\******************************************************************************/

ObjectMeshDynamic *BodyFracture::get_split_object() const {
	Object *object = getObject();
	if(object == nullptr || object->getType() != Node::OBJECT_MESH_DYNAMIC || broken) return nullptr;
	float volume = shape->getVolume();
	if(!(volume > 0.0f) || volume < threshold) return nullptr;
	return static_cast<ObjectMeshDynamic*>(object);
}

// the shape's own vertices are in the local frame already
void BodyFracture::get_local_hull(Convex &hull,BoundBox &box) const {
	int num = shape->getNumVertex();
	Vector<vec3> points;
	points.resize(num);
	for(int i = 0; i < num; i++) points[i] = shape->getVertex(i);
	hull.create(points.get(),num,error);
	box.clear();
	if(num) box.set(points.get(),num);
}

mat4 BodyFracture::get_local_transform() const {
	return inverse(shape->getTransform());
}

/******************************************************************************\
*
* Shatter
*
\******************************************************************************/

int BodyFracture::createShatterPieces(int num) {
	ObjectMeshDynamic *object = get_split_object();
	if(object == nullptr || num < 2 || num > MAX_PIECES || engine.game == nullptr) return 0;
	Game *game = engine.game;
	Convex hull;
	BoundBox box;
	get_local_hull(hull,box);
	float size = cbrtf(shape->getVolume() / num);
	if(!(size > 0.0f) || box.isValid() == 0) return 0;
	const vec3 &min = box.getMin();
	const vec3 &max = box.getMax();
	// a grid too fine to lay out, or steps lost to rounding, ends the split
	double cells = 1.0;
	for(int i = 0; i < 3; i++) {
		cells *= ((double)max.v[i] - min.v[i]) / size + 2.0;
		if(min.v[i] - size + size == min.v[i] - size || max.v[i] + size == max.v[i]) return 0;
	}
	if(cells > MAX_SEEDS) return 0;
	
	// seeds on a jittered grid, those outside the box dropped, then thinned at random
	Vector<vec3> seeds;
	for(float z = min.z - size; z < max.z; z += size) {
		for(float y = min.y - size; y < max.y; y += size) {
			for(float x = min.x - size; x < max.x; x += size) {
				float r1 = game->getRandomFloat(0.0f,size);
				float r2 = game->getRandomFloat(0.0f,size);
				float r3 = game->getRandomFloat(0.0f,size);
				vec3 p(x + r1,y + r2,z + r3);
				if(box.inside(p)) seeds.append(p);
			}
		}
	}
	while(seeds.size() > num) seeds.remove(game->getRandomInt(0,seeds.size()),1);
	int count = seeds.size();
	if(count < 2) return 0;
	
	Vector<Convex,int> convexes;
	Vector<ObjectMeshDynamic*,int> objects;
	ObjectMeshDynamic *spare = nullptr;
	Vector<unsigned char> visited;
	visited.resize(count);
	Vector<vec4> planes;
	int ok = 1;
	for(int i = 0; i < count && ok; i++) {
		const vec3 &p = seeds[i];
		for(int j = 0; j < count; j++) visited[j] = 0;
		visited[i] = 1;
		Convex cell = hull;
		Convex clipped;
		planes.clear();
		int dropped = 0;
		for(int step = 0; step < count - 1; step++) {
			int nearest = -1;
			float distance = 1e8f;
			for(int j = 0; j < count; j++) {
				if(visited[j]) continue;
				float d = (seeds[j] - p).length2();
				if(d < distance) {
					distance = d;
					nearest = j;
				}
			}
			if(nearest < 0) break;
			visited[nearest] = 1;
			const vec3 &q = seeds[nearest];
			vec3 d = p - q;
			vec4 plane(d.x,d.y,d.z,-0.5f * dot(d,p + q));
			int crossed = 0;
			for(int k = 0; k < cell.getNumVertex() && crossed == 0; k++) {
				if(plane_value(plane,to_vec3(cell.getVertex(k))) <= 0.0f) crossed = 1;
			}
			if(crossed == 0) continue;
			// a cell whose hull was refused would go missing from the pieces
			if(clip_convex(cell,plane,&clipped,nullptr) == 0) {
				Log::error("BodyFracture::createShatterPieces(): can't create convex hull of a cell\n");
				ok = 0;
				break;
			}
			if(clipped.getVolume() < threshold || !(clipped.getVolume() > 0.0)) {
				dropped = 1;
				break;
			}
			cell = clipped;
			planes.append(plane);
		}
		if(ok == 0) break;
		if(dropped || planes.size() == 0 || !(cell.getVolume() > threshold)) continue;
		ObjectMeshDynamic *result = new ObjectMeshDynamic();
		ok = clip_object(object,planes[0],result,nullptr);
		for(int k = 1; k < planes.size() && ok; k++) {
			if(spare == nullptr) spare = new ObjectMeshDynamic();
			ok = clip_object(result,planes[k],spare,nullptr);
			ObjectMeshDynamic *swap = result;
			result = spare;
			spare = swap;
		}
		convexes.append(cell);
		objects.append(result);
	}
	delete spare;
	if(ok == 0 || objects.size() < 2) {
		delete_objects(objects);
		return 0;
	}
	return create_pieces(convexes,objects);
}

/******************************************************************************\
*
* Slice
*
\******************************************************************************/

int BodyFracture::createSlicePieces(const vec3 &point,const vec3 &normal) {
	ObjectMeshDynamic *object = get_split_object();
	if(object == nullptr) return 0;
	mat4 local = get_local_transform();
	vec3 p = local * point;
	vec3 n = mat3(local) * normal;
	vec4 plane(n.x,n.y,n.z,-dot(n,p));
	Convex hull;
	BoundBox box;
	get_local_hull(hull,box);
	Vector<Convex,int> convexes;
	convexes.resize(2);
	clip_convex(hull,plane,&convexes[0],&convexes[1]);
	for(int i = 0; i < 2; i++) {
		double volume = convexes[i].getVolume();
		if(volume < threshold || !(volume > 0.0)) return 0;
	}
	Vector<ObjectMeshDynamic*,int> objects;
	objects.append(new ObjectMeshDynamic());
	objects.append(new ObjectMeshDynamic());
	if(clip_object(object,plane,objects[0],objects[1]) == 0) {
		delete_objects(objects);
		return 0;
	}
	return create_pieces(convexes,objects);
}

/******************************************************************************\
*
* Crack
*
\******************************************************************************/

/* Sector k lies behind radial plane k and in front of plane k + 1; rings cut
 * each sector from the outside in, and a ring that fails after one has cut
 * ends the sector.
 */
int BodyFracture::createCrackPieces(const vec3 &point,const vec3 &normal,int num_cuts,int num_rings,float step) {
	ObjectMeshDynamic *object = get_split_object();
	if(object == nullptr || num_cuts <= 2 || engine.game == nullptr) return 0;
	if(num_rings < 0) num_rings = 0;
	if((long long)num_cuts * (num_rings + 1) > MAX_PIECES) return 0;
	Game *game = engine.game;
	mat4 local = get_local_transform();
	vec3 p = local * point;
	vec3 n = mat3(local) * normal;
	if(!(n.length2() > 0.0f)) return 0;
	n.normalize();
	vec3 t,b;
	orthoBasis(n.v,t.v,b.v);
	
	// radial planes at jittered angles
	float width = 360.0f / num_cuts;
	VectorStack<vec3,32> directions(num_cuts);
	VectorStack<vec4,32> radials(num_cuts);
	for(int k = 0; k < num_cuts; k++) {
		float angle = k * width + game->getRandomFloat(-width / 8.0f,width / 8.0f);
		directions[k] = rotate3(quat(n,angle)) * t;
		radials[k] = vec4(directions[k].x,directions[k].y,directions[k].z,-dot(directions[k],p));
	}
	
	Convex hull;
	BoundBox box;
	get_local_hull(hull,box);
	Vector<Convex,int> sectors;
	sectors.resize(num_cuts);
	Convex behind;
	for(int k = 0; k < num_cuts; k++) {
		clip_convex(hull,radials[k],nullptr,&behind);
		if(behind.getVolume() < threshold || !(behind.getVolume() > 0.0)) return 0;
		clip_convex(behind,radials[(k + 1) % num_cuts],&sectors[k],nullptr);
		if(sectors[k].getVolume() < threshold || !(sectors[k].getVolume() > 0.0)) return 0;
	}
	
	Vector<ObjectMeshDynamic*,int> sector_objects;
	ObjectMeshDynamic *temporary = new ObjectMeshDynamic();
	int ok = 1;
	for(int k = 0; k < num_cuts; k++) {
		ObjectMeshDynamic *sector = new ObjectMeshDynamic();
		sector_objects.append(sector);
		if(ok) ok = clip_object(object,radials[k],nullptr,temporary);
		if(ok) ok = clip_object(temporary,radials[(k + 1) % num_cuts],sector,nullptr);
	}
	delete temporary;
	
	// ring distances along each cut, then the rings
	Vector<float> distances;
	distances.resize(num_cuts * num_rings);
	for(int k = 0; k < num_cuts; k++) {
		float d = 0.0f;
		for(int j = 0; j < num_rings; j++) {
			d += step + game->getRandomFloat(-step / 4.0f,step / 4.0f);
			distances[k * num_rings + j] = d;
		}
	}
	VectorStack<vec3,32> lines(num_cuts);
	quat quarter(n,90.0f);
	for(int k = 0; k < num_cuts; k++) lines[k] = rotate3(quarter) * directions[k];
	
	Vector<Convex,int> convexes;
	Vector<ObjectMeshDynamic*,int> objects;
	Convex inner,outer;
	for(int k = 0; k < num_cuts && ok; k++) {
		int next = (k + 1) % num_cuts;
		int cut = 0;
		for(int j = num_rings - 1; j >= 0 && ok; j--) {
			vec3 a = p + lines[k] * distances[k * num_rings + j];
			vec3 c = p + lines[next] * distances[next * num_rings + j];
			vec3 m = cross(n,c - a);
			if(m.length2() < 1e-8f) m *= 1e8f;
			else m.normalize();
			vec4 plane(m.x,m.y,m.z,-dot(m,a));
			clip_convex(sectors[k],plane,&inner,&outer);
			int fits = (inner.getVolume() >= threshold && outer.getVolume() >= threshold && inner.getVolume() > 0.0 && outer.getVolume() > 0.0);
			if(fits == 0) {
				if(cut) break;
				continue;
			}
			ObjectMeshDynamic *in = new ObjectMeshDynamic();
			ObjectMeshDynamic *out = new ObjectMeshDynamic();
			ok = clip_object(sector_objects[k],plane,in,out);
			delete sector_objects[k];
			sector_objects[k] = in;
			convexes.append(outer);
			objects.append(out);
			sectors[k] = inner;
			cut = 1;
		}
		// the centre piece of the sector
		convexes.append(sectors[k]);
		objects.append(sector_objects[k]);
		sector_objects[k] = nullptr;
	}
	delete_objects(sector_objects);
	if(ok == 0) {
		delete_objects(objects);
		return 0;
	}
	return create_pieces(convexes,objects);
}
