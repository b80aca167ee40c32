/* Mesh: surfaces, their derived data and the drawing slots.
 *
 * Sections:
 *   construction, drawing slots, accessors
 *   building      triangle soups, copies of other surfaces, transforms
 *   derived data  coordinate vertices, planes, edge flags, tangents, bounds
 *   packing       the GPU vertex and index arrays
 */

#include <string.h>

#include "base/Log.h"
#include "mesh/Mesh.h"
#include "mesh/MeshProcedures.h"

static_assert(sizeof(Mesh::RenderVertex) == 32,"the GPU vertex is 32 bytes");

/*
 */
Mesh::Surface::Surface() : num_vertex(0), vertex(nullptr), num_cvertex(0), cvertex(nullptr), num_triangles(0), triangles(nullptr) {
	name[0] = '\0';
}

/******************************************************************************\
*
* Construction and drawing slots
*
\******************************************************************************/

/*
 */
Mesh::Mesh() : tree_lock(0) {
	bound_box.clear();
	bound_sphere.clear();
}

Mesh::Mesh(const char *name) : tree_lock(0) {
	bound_box.clear();
	bound_sphere.clear();
	load(name);
}

Mesh::~Mesh() {
	Mesh::clear();
	surfaces.destroy();
}

/*
 */
int Mesh::render(int surface) {
	int ret = 0;
	bind();
	enable();
	if(surface == -1) {
		for(int i = 0; i < surfaces.size(); i++) ret += renderSurface(i);
	} else {
		ret = renderSurface(surface);
	}
	disable();
	unbind();
	return ret;
}

int Mesh::renderInstanced(int num,int surface) {
	int ret = 0;
	bind();
	enable();
	if(surface == -1) {
		for(int i = 0; i < surfaces.size(); i++) ret += renderInstancedSurface(num,i);
	} else {
		ret = renderInstancedSurface(num,surface);
	}
	disable();
	unbind();
	return ret;
}

/* What a back end overrides; the base draws nothing.
 */
void Mesh::destroy() { }
void Mesh::flush() { }
void Mesh::setTessellation(int) { }
int Mesh::getTessellation() const { return 0; }
void Mesh::bind() { }
void Mesh::unbind() { }
void Mesh::enable() { }
void Mesh::disable() { }
int Mesh::renderSurface(int) { return 0; }
int Mesh::renderSurface(int,const BoundSphere&,int) { return 0; }
int Mesh::renderInstancedSurface(int,int) { return 0; }
int Mesh::renderInstancedSurface(int,int,const BoundSphere&,int) { return 0; }
int Mesh::isEmptyRenderSurface(int,const BoundSphere&,int) { return 0; }
int Mesh::getMemoryUsage() const { return 0; }

/*
 */
void Mesh::clear() {
	for(int i = 0; i < surfaces.size(); i++) {
		Surface &s = surfaces[i];
		delete [] s.vertex;
		delete [] s.cvertex;
		delete [] s.triangles;
		s.vertex = nullptr;
		s.cvertex = nullptr;
		s.triangles = nullptr;
		s.num_vertex = 0;
		s.num_cvertex = 0;
		s.num_triangles = 0;
		s.tree.clear();
		s.leaves.clear();
	}
	surfaces.clear();
	tree.clear();
	leaves.clear();
	bound_box.clear();
	bound_sphere.clear();
}

/*
 */
int Mesh::findSurface(const char *name) const {
	if(name == nullptr) return -1;
	for(int i = 0; i < surfaces.size(); i++) {
		if(strcmp(surfaces[i].name,name) == 0) return i;
	}
	return -1;
}

int Mesh::getTriangleSurface(Vertex *out,int surface) const {
	const Surface &s = surfaces[surface];
	for(int i = 0; i < s.num_triangles; i++) {
		const Triangle &t = s.triangles[i];
		for(int k = 0; k < 3; k++) *out++ = s.vertex[t.v[k]];
	}
	return s.num_triangles;
}

/******************************************************************************\
*
* Building
*
\******************************************************************************/

/* A fresh record at the end; one left by clear() is reused without its trees.
 */
Mesh::Surface &Mesh::append_surface(const char *name) {
	surfaces.append(Surface());
	Surface &s = surfaces[surfaces.size() - 1];
	s.tree.clear();
	s.leaves.clear();
	if(name == nullptr) name = "";
	strncpy(s.name,name,sizeof(s.name) - 1);
	s.name[sizeof(s.name) - 1] = '\0';
	s.bound_box.clear();
	s.bound_sphere.clear();
	return s;
}

/*
 */
void Mesh::addTriangleSurface(const char *name,const Vertex *vertex,int num_vertex,int optimize) {
	if(surfaces.size() >= 32767) {
		Log::error("Mesh::addTriangleSurface(): too many surfaces\n");
		return;
	}
	// vertices past the last whole triangle belong to no triangle
	if(vertex == nullptr || num_vertex < 0) num_vertex = 0;
	num_vertex -= num_vertex % 3;
	Surface &s = append_surface(name);
	s.num_vertex = num_vertex;
	if(num_vertex) {
		s.vertex = new Vertex[num_vertex];
		for(int i = 0; i < num_vertex; i++) s.vertex[i] = vertex[i];
	}
	create_triangle_surface(&s);
	if(optimize) MeshVertexCacheOptimize(s.vertex,s.num_vertex,s.triangles,s.num_triangles,0,12);
	create_surface(&s);
}

/* Per-triangle tangents first, so that the weld keeps mirror seams apart.
 */
void Mesh::create_triangle_surface(Surface *s) {
	int num_vertex = s->num_vertex;
	s->num_triangles = num_vertex / 3;
	if(s->num_triangles == 0) {
		delete [] s->vertex;
		s->vertex = nullptr;
		s->num_vertex = 0;
		return;
	}
	for(int i = 0; i < num_vertex; i += 3) {
		float basis[4];
		MeshCalculateTangentBasis(&s->vertex[i + 0],&s->vertex[i + 1],&s->vertex[i + 2],basis);
		vec4 tangent(basis[0],basis[1],basis[2],basis[3]);
		for(int k = 0; k < 3; k++) s->vertex[i + k].tangent = tangent;
	}
	int *remap = new int[num_vertex];
	int num_distinct = MeshWeld(s->vertex,num_vertex,remap,MeshVertexCompare);
	Vertex *welded = new Vertex[num_distinct];
	for(int i = 0; i < num_distinct; i++) welded[i] = s->vertex[i];
	delete [] s->vertex;
	s->vertex = welded;
	s->num_vertex = num_distinct;
	s->triangles = new Triangle[s->num_triangles];
	for(int i = 0; i < s->num_triangles; i++) {
		Triangle &t = s->triangles[i];
		for(int k = 0; k < 3; k++) t.v[k] = remap[i * 3 + k];
	}
	delete [] remap;
}

/*
 */
void Mesh::addMeshSurface(const char *name,const Mesh *mesh,int surface) {
	if(surfaces.size() >= 32767) {
		Log::error("Mesh::addMeshSurface(): too many surfaces\n");
		return;
	}
	// the source may be this mesh: copy its arrays before the list can move
	const Surface src = mesh->surfaces[surface];
	Surface &s = append_surface(name);
	s.num_vertex = src.num_vertex;
	if(s.num_vertex) {
		s.vertex = new Vertex[s.num_vertex];
		for(int i = 0; i < s.num_vertex; i++) s.vertex[i] = src.vertex[i];
	}
	s.num_triangles = src.num_triangles;
	if(s.num_triangles) {
		s.triangles = new Triangle[s.num_triangles];
		for(int i = 0; i < s.num_triangles; i++) {
			for(int k = 0; k < 3; k++) s.triangles[i].v[k] = src.triangles[i].v[k];
		}
	}
	create_surface(&s);
}

/* Normals turn with the rotation part, not its inverse transpose.
 */
void Mesh::setTransform(const mat4 &transform,int surface) {
	Surface &s = surfaces[surface];
	mat4 r = rotation(transform);
	for(int i = 0; i < s.num_vertex; i++) {
		Vertex &v = s.vertex[i];
		v.position = transform * v.position;
		v.normal = normalize(r * v.normal);
		vec3 t = normalize(r * vec3(v.tangent.x,v.tangent.y,v.tangent.z));
		v.tangent = vec4(t.x,t.y,t.z,v.tangent.w);
	}
	for(int i = 0; i < s.num_cvertex; i++) {
		s.cvertex[i] = transform * s.cvertex[i];
	}
	for(int i = 0; i < s.num_triangles; i++) {
		Triangle &t = s.triangles[i];
		const vec3 &c0 = s.cvertex[t.cv[0]];
		vec3 n = normalize(cross(s.cvertex[t.cv[1]] - c0,s.cvertex[t.cv[2]] - c0));
		t.plane = vec4(n.x,n.y,n.z,-dot(n,c0));
	}
	create_bounds(&s);
}

/******************************************************************************\
*
* Derived data
*
\******************************************************************************/

namespace {
	
	// the smaller and the larger coordinate vertex of edge k of a triangle
	inline void mcs_edge_vertices(const Mesh::Triangle &t,int k,int &a,int &b) {
		a = t.cv[(k + 1) % 3];
		b = t.cv[(k + 2) % 3];
		if(a > b) {
			int c = a;
			a = b;
			b = c;
		}
	}
	
	/* Sets the edge flags of the triangles: an edge shared by two or more
	 * triangles takes, in the first two that use it (by triangle order), the
	 * flag of that pair: 1 where the second bends below the first's plane.
	 * Other edges keep the flag they have.
	 *
	 * The edges are grouped by their smaller vertex in one counting pass, each
	 * group ordered by the larger vertex and the edge number: equal edges then
	 * stand together in the order their triangles claim them, and no edge
	 * search or copy of the edges is needed.
	 */
	void mcs_flag_edges(Mesh::Triangle *triangles,int num_triangles,const vec3 *cvertex,int num_cvertex) {
		int num_edges = num_triangles * 3;
		int *start = new int[num_cvertex + 1];
		for(int i = 0; i <= num_cvertex; i++) start[i] = 0;
		for(int i = 0; i < num_triangles; i++) {
			for(int k = 0; k < 3; k++) {
				int a,b;
				mcs_edge_vertices(triangles[i],k,a,b);
				start[a]++;
			}
		}
		for(int i = 0; i < num_cvertex; i++) start[i + 1] += start[i];
		// filled from the last edge down, so that each group ends in edge order
		// and start[] comes back to the group starts
		int *edges = new int[num_edges];
		for(int e = num_edges - 1; e >= 0; e--) {
			int a,b;
			mcs_edge_vertices(triangles[e / 3],e % 3,a,b);
			edges[--start[a]] = e;
		}
		
		// a group's edges as the larger vertex above the edge number
		const int SMALL = 32;
		uint64_t small[SMALL];
		uint64_t *items = small;
		int capacity = SMALL;
		for(int v = 0; v < num_cvertex; v++) {
			int num = start[v + 1] - start[v];
			if(num < 2) continue;
			if(num > capacity) {
				if(items != small) delete [] items;
				items = new uint64_t[num];
				capacity = num;
			}
			const int *group = edges + start[v];
			for(int i = 0; i < num; i++) {
				int a,b;
				mcs_edge_vertices(triangles[group[i] / 3],group[i] % 3,a,b);
				items[i] = ((uint64_t)(unsigned int)b << 32) | (unsigned int)group[i];
			}
			if(num <= 16) {
				for(int i = 1; i < num; i++) {
					uint64_t item = items[i];
					int j = i;
					for(; j > 0 && items[j - 1] > item; j--) items[j] = items[j - 1];
					items[j] = item;
				}
			} else {
				quick_sort(items,num);
			}
			
			for(int begin = 0; begin < num;) {
				unsigned int b = (unsigned int)(items[begin] >> 32);
				int end = begin + 1;
				while(end < num && (unsigned int)(items[end] >> 32) == b) end++;
				int first = (int)(unsigned int)items[begin] / 3;
				int second = -1;
				for(int i = begin + 1; i < end && second == -1; i++) {
					int t = (int)(unsigned int)items[i] / 3;
					if(t != first) second = t;
				}
				if(second != -1) {
					const Mesh::Triangle &ta = triangles[first];
					const Mesh::Triangle &tb = triangles[second];
					vec3 na(ta.plane.x,ta.plane.y,ta.plane.z);
					vec3 nb(tb.plane.x,tb.plane.y,tb.plane.z);
					int flag = 0;
					if(dot(na,nb) < 0.999999f) {
						for(int j = 0; j < 3; j++) {
							if(dot(na,cvertex[tb.cv[j]]) + ta.plane.w < -1e-6f) flag = 1;
						}
					}
					for(int i = begin; i < end; i++) {
						int e = (int)(unsigned int)items[i];
						int t = e / 3;
						if(t == first || t == second) triangles[t].fl[e % 3] = (unsigned char)flag;
					}
				}
				begin = end;
			}
		}
		if(items != small) delete [] items;
		delete [] edges;
		delete [] start;
	}
}

/*
 */
void Mesh::create_surface(Surface *s) {
	if(s->num_vertex == 0) return;
	
	// coordinate vertices: one per group of equal positions
	int num_vertex = s->num_vertex;
	vec3 *positions = new vec3[num_vertex];
	for(int i = 0; i < num_vertex; i++) positions[i] = s->vertex[i].position;
	int *remap = new int[num_vertex];
	int num_cvertex = MeshWeld(positions,num_vertex,remap,MeshVectorCompare);
	delete [] s->cvertex;
	s->cvertex = new vec3[num_cvertex];
	for(int i = 0; i < num_cvertex; i++) s->cvertex[i] = positions[i];
	s->num_cvertex = num_cvertex;
	delete [] positions;
	
	// triangles: degenerate ones drop out, the rest keep their order
	int num_triangles = 0;
	for(int i = 0; i < s->num_triangles; i++) {
		Triangle t = s->triangles[i];
		for(int k = 0; k < 3; k++) {
			t.cv[k] = remap[t.v[k]];
			t.fl[k] = 1;
		}
		if(t.cv[0] == t.cv[1] || t.cv[1] == t.cv[2] || t.cv[2] == t.cv[0]) continue;
		const vec3 &c0 = s->cvertex[t.cv[0]];
		vec3 n = cross(s->cvertex[t.cv[1]] - c0,s->cvertex[t.cv[2]] - c0);
		if(n.length2() < 1e-12f) continue;
		n = normalize(n);
		t.plane = vec4(n.x,n.y,n.z,-dot(n,c0));
		s->triangles[num_triangles++] = t;
	}
	s->num_triangles = num_triangles;
	delete [] remap;
	
	// edges: the first two triangles on each decide its flag
	if(num_triangles) mcs_flag_edges(s->triangles,num_triangles,s->cvertex,s->num_cvertex);
	
	MeshCalculateTangent(s->vertex,s->num_vertex,s->triangles,s->num_triangles,1);
	
	create_bounds(s);
}

/*
 */
void Mesh::create_bounds(Surface *s) {
	s->bound_box.set(s->cvertex,s->num_cvertex);
	s->bound_sphere.set(s->cvertex,s->num_cvertex);
	bound_box.clear();
	bound_sphere.clear();
	for(int i = 0; i < surfaces.size(); i++) {
		bound_box.expand(surfaces[i].bound_box);
		bound_sphere.expand(surfaces[i].bound_sphere);
	}
}

/******************************************************************************\
*
* Packing
*
\******************************************************************************/

/*
 */
int Mesh::create_mesh(const Surface *s,RenderVertex *vertex,int *indices,int base) const {
	for(int i = 0; i < s->num_vertex; i++) {
		const Vertex &v = s->vertex[i];
		RenderVertex &r = vertex[i];
		r.xy[0] = v.position.x;
		r.xy[1] = v.position.y;
		for(int k = 0; k < 4; k++) r.texcoord[k].setFloat(v.texcoord[k]);
		for(int k = 0; k < 3; k++) r.normal[k].setFloat(v.normal[k]);
		r.z.setFloat(v.position.z);
		for(int k = 0; k < 4; k++) r.tangent[k].setFloat(v.tangent[k]);
	}
	for(int i = 0; i < s->num_triangles; i++) {
		const Triangle &t = s->triangles[i];
		for(int k = 0; k < 3; k++) *indices++ = t.v[k] + base;
	}
	return 1;
}

/******************************************************************************\
*
* Comparisons
*
\******************************************************************************/

/*
 */
int MeshVectorCompare(const vec3 &a,const vec3 &b) {
	int ret = mesh_compare_float(a.x,b.x);
	if(ret) return ret;
	ret = mesh_compare_float(a.y,b.y);
	if(ret) return ret;
	return mesh_compare_float(a.z,b.z);
}

/* Equal attributes merge only when the tangents are less than 90 degrees apart
 * and of one handedness; any other pair compares as greater in both orders.
 */
int MeshVertexCompare(const Mesh::Vertex &a,const Mesh::Vertex &b) {
	int ret = MeshVectorCompare(a.position,b.position);
	if(ret) return ret;
	ret = MeshVectorCompare(a.normal,b.normal);
	if(ret) return ret;
	for(int k = 0; k < 4; k++) {
		ret = mesh_compare_float(a.texcoord[k],b.texcoord[k]);
		if(ret) return ret;
	}
	float d = a.tangent.x * b.tangent.x + a.tangent.y * b.tangent.y + a.tangent.z * b.tangent.z;
	if(d < 1e-6f || a.tangent.w * b.tangent.w < 1e-6f) return 1;
	return 0;
}
