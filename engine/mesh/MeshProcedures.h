/* Mesh preparation shared by the static and the skinned meshes.
 *
 * Sections:
 *   comparisons      three-way compares with a 1e-6 tolerance per component
 *   welding          sort, then merge each key with one of the last eight distinct ones
 *   tangents         per-triangle basis and per-vertex sums
 *   cache order      fans grown from the vertex with the most cached neighbours,
 *                    then clusters ordered so that outward-facing parts come first
 *
 * The tangent and cache templates need of a vertex: position (vec3), normal
 * (vec3), tangent (vec4, handedness in w), texcoord (vec4); of a triangle: its
 * first member is an array of three int vertex indices named v.
 */

#ifndef __VELMORA_MESH_PROCEDURES_H__
#define __VELMORA_MESH_PROCEDURES_H__

#include "base/Vector.h"
#include "math/MathLib.h"
#include "math/Sort.h"

/******************************************************************************\
*
* Comparisons
*
\******************************************************************************/

// 1, -1 or 0 on the first component that differs by more than 1e-6
inline int mesh_compare_float(float a,float b) {
	float d = a - b;
	if(d > 1e-6f) return 1;
	if(d < -1e-6f) return -1;
	return 0;
}

int MeshVectorCompare(const vec3 &a,const vec3 &b);

/******************************************************************************\
*
* Welding
*
\******************************************************************************/

/* Sorts keys, then moves the distinct ones to the front in sorted order.
 * remap gets, for every input position, the index of its distinct key.
 * Only the last eight distinct keys are searched for a match.
 * Returns the number of distinct keys.
 */
template <class T,class Compare> int MeshWeld(T *keys,int num,int *remap,Compare compare) {
	if(num <= 0) return 0;
	if(num == 1) {
		remap[0] = 0;
		return 1;
	}
	int *index = new int[num];
	for(int i = 0; i < num; i++) index[i] = i;
	quick_double_sort_2(keys,index,num,compare);
	remap[index[0]] = 0;
	int u = 1;
	for(int p = 1; p < num; p++) {
		int found = -1;
		for(int k = u - 1; k >= 0 && k >= u - 8; k--) {
			if(compare(keys[p],keys[k]) == 0) {
				found = k;
				break;
			}
		}
		if(found < 0) {
			if(u != p) keys[u] = keys[p];
			found = u++;
		}
		remap[index[p]] = found;
	}
	delete [] index;
	return u;
}

/******************************************************************************\
*
* Tangents
*
\******************************************************************************/

template <class Vertex> void MeshCalculateTangentBasis(const Vertex *vertex0,const Vertex *vertex1,const Vertex *vertex2,float *tangent) {
	const vec3 &p0 = vertex0->position;
	vec3 e1 = vertex1->position - p0;
	vec3 e2 = vertex2->position - p0;
	vec3 n = cross(e1,e2);
	float l = n.length();
	if(l > 1e-6f) n *= 1.0f / l;
	
	// a frame from the normal alone, for texture coordinates that give none
	vec3 t(1.0f,0.0f,0.0f);
	vec3 b(0.0f,1.0f,0.0f);
	if(fabsf(n.z) <= 0.7f) {
		l = sqrtf(n.x * n.x + n.y * n.y);
		if(l > 1e-6f) {
			t = vec3(-n.y / l,n.x / l,0.0f);
			b = vec3(-n.z * t.y,n.z * t.x,l);
		}
	} else {
		l = sqrtf(n.y * n.y + n.z * n.z);
		if(l > 1e-6f) {
			t = vec3(0.0f,-n.z / l,n.y / l);
			b = vec3(l,-n.x * t.z,n.x * t.y);
		}
	}
	
	float ds1 = vertex1->texcoord.x - vertex0->texcoord.x;
	float dt1 = vertex1->texcoord.y - vertex0->texcoord.y;
	float ds2 = vertex2->texcoord.x - vertex0->texcoord.x;
	float dt2 = vertex2->texcoord.y - vertex0->texcoord.y;
	if(ds1 != 0.0f || dt1 != 0.0f || ds2 != 0.0f || dt2 != 0.0f) {
		float det = ds1 * dt2 - ds2 * dt1;
		if(fabsf(det) > 1e-6f) {
			float idet = 1.0f / det;
			t = (e1 * dt2 - e2 * dt1) * idet;
			b = (e2 * ds1 - e1 * ds2) * idet;
		}
	}
	
	l = t.length();
	if(l > 1e-6f) t *= 1.0f / l;
	l = b.length();
	if(l > 1e-6f) b *= 1.0f / l;
	
	float w = (dot(cross(t,b),n) < 0.0f) ? -1.0f : 1.0f;
	
	t = cross(n,cross(t,n));
	l = t.length();
	if(l > 1e-6f) t *= 1.0f / l;
	
	tangent[0] = t.x;
	tangent[1] = t.y;
	tangent[2] = t.z;
	tangent[3] = w;
}

template <class Vertex,class Triangle> void MeshCalculateTangent(Vertex *vertex,int num_vertex,const Triangle *triangles,int num_triangles,int normalize) {
	for(int i = 0; i < num_vertex; i++) {
		vertex[i].tangent = vec4(0.0f,0.0f,0.0f,0.0f);
	}
	for(int i = 0; i < num_triangles; i++) {
		const Triangle &t = triangles[i];
		float basis[4];
		MeshCalculateTangentBasis(&vertex[t.v[0]],&vertex[t.v[1]],&vertex[t.v[2]],basis);
		for(int k = 0; k < 3; k++) {
			vec4 &tangent = vertex[t.v[k]].tangent;
			tangent.x += basis[0];
			tangent.y += basis[1];
			tangent.z += basis[2];
			tangent.w += basis[3];
		}
	}
	for(int i = 0; i < num_vertex; i++) {
		Vertex &v = vertex[i];
		vec3 t(v.tangent.x,v.tangent.y,v.tangent.z);
		float w = v.tangent.w;
		// no direction, or handedness votes that cancel
		if(t.length2() < 1e-6f || fabsf(w) < 1e-6f) {
			if(fabsf(v.normal.z) >= 0.5f) t = vec3(1.0f,0.0f,0.0f);
			else t = vec3(0.0f,0.0f,1.0f);
			w = 1.0f;
			// the fallback takes the perpendicular step twice: with a normal
			// left unnormalised it carries the normal's squared length once more
			t = cross(cross(v.normal,t),v.normal);
		}
		t = cross(cross(v.normal,t),v.normal);
		if(normalize) {
			v.normal = ::normalize(v.normal);
			t = ::normalize(t);
		}
		v.tangent = vec4(t.x,t.y,t.z,(w >= 0.0f) ? 1.0f : -1.0f);
	}
}

/******************************************************************************\
*
* Vertex-cache order
*
\******************************************************************************/

struct mvco_Surface {
	int num_indices;
	int *indices;
	float key;
};

template <class Vertex,class Triangle> void MeshVertexCacheOptimize(const Vertex *vertex,int num_vertex,Triangle *triangles,int num_triangles,int reverse,int cache_size) {
	if(num_vertex <= 0 || num_triangles <= 0) return;
	int K = cache_size;
	
	// live counts and per-vertex triangle lists in triangle order
	int *live = new int[num_vertex];
	int *offsets = new int[num_vertex + 1];
	int *stamps = new int[num_vertex];
	int *adjacency = new int[num_triangles * 3];
	unsigned char *emitted = new unsigned char[num_triangles];
	for(int i = 0; i < num_vertex; i++) {
		live[i] = 0;
		stamps[i] = 0;
	}
	for(int i = 0; i < num_triangles; i++) {
		emitted[i] = 0;
		for(int k = 0; k < 3; k++) live[triangles[i].v[k]]++;
	}
	offsets[0] = 0;
	for(int i = 0; i < num_vertex; i++) offsets[i + 1] = offsets[i] + live[i];
	int *fill = new int[num_vertex];
	for(int i = 0; i < num_vertex; i++) fill[i] = offsets[i];
	for(int i = 0; i < num_triangles; i++) {
		for(int k = 0; k < 3; k++) {
			int v = triangles[i].v[k];
			// a vertex named twice in one triangle lists it twice; the emitted mark skips the repeat
			adjacency[fill[v]++] = i;
		}
	}
	delete [] fill;
	
	Vector<mvco_Surface> clusters;
	Vector<int> current;
	current.reserve(256);
	int s = K + 1;
	int f = 0;
	int lowest = 0;
	while(f != -1) {
		current.clear();
		int misses = 0;
		int count = 0;
		for(;;) {
			for(int j = offsets[f]; j < offsets[f + 1]; j++) {
				int t = adjacency[j];
				if(emitted[t]) continue;
				emitted[t] = 1;
				for(int k = 0; k < 3; k++) {
					int v = triangles[t].v[k];
					live[v]--;
					current.append(v);
					if(s - stamps[v] > K) {
						stamps[v] = s;
						s++;
						misses++;
					}
				}
				count++;
			}
			if(current.size() == 0) {
				f = -1;
				break;
			}
			int best = 0;
			int next = -1;
			for(int j = 0; j < current.size(); j++) {
				int v = current[j];
				if(live[v] <= 0) continue;
				int priority = s - stamps[v];
				if(priority + 2 * live[v] > K) priority = 0;
				if(priority > best) {
					best = priority;
					next = v;
				}
			}
			f = next;
			if(f == -1 || (float)misses / (float)count < 1.0f) break;
		}
		mvco_Surface cluster;
		cluster.num_indices = current.size();
		cluster.indices = nullptr;
		cluster.key = 0.0f;
		if(cluster.num_indices) {
			cluster.indices = new int[cluster.num_indices];
			for(int j = 0; j < cluster.num_indices; j++) cluster.indices[j] = current[j];
		}
		clusters.append(cluster);
		
		f = -1;
		while(lowest < num_vertex && live[lowest] <= 0) lowest++;
		if(lowest < num_vertex) f = lowest;
		s += K + 1;
	}
	
	// keys: how far each cluster lies along its mean facing from the mesh centre
	vec3 min_mesh = vertex[0].position;
	vec3 max_mesh = vertex[0].position;
	for(int i = 1; i < num_vertex; i++) {
		min_mesh = min(min_mesh,vertex[i].position);
		max_mesh = max(max_mesh,vertex[i].position);
	}
	vec3 center_mesh = (min_mesh + max_mesh) * 0.5f;
	for(int i = 0; i < clusters.size(); i++) {
		mvco_Surface &cluster = clusters[i];
		if(cluster.num_indices == 0) continue;
		vec3 min_c = vertex[cluster.indices[0]].position;
		vec3 max_c = min_c;
		for(int j = 1; j < cluster.num_indices; j++) {
			min_c = min(min_c,vertex[cluster.indices[j]].position);
			max_c = max(max_c,vertex[cluster.indices[j]].position);
		}
		vec3 center = (min_c + max_c) * 0.5f;
		vec3 normal(0.0f,0.0f,0.0f);
		for(int j = 0; j + 2 < cluster.num_indices; j += 3) {
			const vec3 &p0 = vertex[cluster.indices[j + 0]].position;
			vec3 n = cross(vertex[cluster.indices[j + 1]].position - p0,vertex[cluster.indices[j + 2]].position - p0);
			float l = n.length();
			if(l > 1e-6f) normal += n * (1.0f / l);
		}
		float l = normal.length();
		if(l > 1e-6f) normal *= 1.0f / l;
		cluster.key = dot(center - center_mesh,normal);
		if(reverse) cluster.key = -cluster.key;
	}
	
	quick_sort(clusters.get(),clusters.size(),[](const mvco_Surface &a,const mvco_Surface &b) { return (int)(a.key > b.key); });
	
	int t = 0;
	for(int i = 0; i < clusters.size(); i++) {
		const mvco_Surface &cluster = clusters[i];
		for(int j = 0; j + 2 < cluster.num_indices && t < num_triangles; j += 3, t++) {
			triangles[t].v[0] = cluster.indices[j + 0];
			triangles[t].v[1] = cluster.indices[j + 1];
			triangles[t].v[2] = cluster.indices[j + 2];
		}
		delete [] cluster.indices;
	}
	
	delete [] live;
	delete [] offsets;
	delete [] stamps;
	delete [] adjacency;
	delete [] emitted;
}

#endif /* __VELMORA_MESH_PROCEDURES_H__ */
