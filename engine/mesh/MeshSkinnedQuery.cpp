/* MeshSkinned: the posed geometry of an instance.
 *
 * Bounds for culling come from the surface bones' spheres; exact positions,
 * triangle planes and intersections skin the coordinate vertices, only for
 * the surfaces asked for and once per change of the pose.
 */

#include "math/Simd.h"
#include "mesh/MeshSkinned.h"

/******************************************************************************\
*
* Skinning
*
\******************************************************************************/

/* Weights naming a bone outside the mesh, or no weights at all, leave the
 * result untouched.
 */
void MeshSkinned::skin_position(vec3 &ret,const Instance *i,const Weight *weights,int num) const {
	const mat4 *matrices[4];
	float w[4];
	int n = 0;
	for(int k = 0; k < num && k < 4; k++) {
		if(weights[k].bone < 0 || weights[k].bone >= i->skin_transforms.size()) continue;
		matrices[n] = &i->skin_transforms[weights[k].bone];
		w[n++] = weights[k].weight;
	}
	if(n == 0) return;
	vec3 p = ret;
	Simd::skinningMat4(ret,matrices,w,n,p);
}

void MeshSkinned::skin_direction(vec3 &ret,const Instance *i,const Weight *weights,int num) const {
	const mat4 *matrices[4];
	float w[4];
	int n = 0;
	for(int k = 0; k < num && k < 4; k++) {
		if(weights[k].bone < 0 || weights[k].bone >= i->skin_transforms.size()) continue;
		matrices[n] = &i->skin_transforms[weights[k].bone];
		w[n++] = weights[k].weight;
	}
	if(n == 0) return;
	vec3 d = ret;
	Simd::skinningMat3(ret,matrices,w,n,d);
}

/******************************************************************************\
*
* Surface updates
*
\******************************************************************************/

static void update_instance_bounds(MeshSkinned::Instance *i) {
	i->bound_box.clear();
	for(int s = 0; s < i->surfaces.size(); s++) i->bound_box.expand(i->surfaces[s].bound_box);
	i->bound_sphere.set(i->bound_box);
}

/* Exact positions, planes (unnormalised, twice the area long) and bounds.
 */
void MeshSkinned::update_surface(Instance *i,int surface) {
	InstanceSurface &is = i->surfaces[surface];
	if((is.flags & SURFACE_POSITIONS) == 0) return;
	is.flags &= ~(SURFACE_POSITIONS | SURFACE_BOUNDS);
	const Surface &s = surfaces[surface];
	for(int j = 0; j < s.num_cvertex; j++) {
		const CoordinateVertex &cv = s.cvertex[j];
		if(cv.num_weights <= 0) continue;
		vec3 p = cv.position;
		skin_position(p,i,cv.weights,cv.num_weights);
		is.positions[j] = p;
	}
	is.bound_box.set(is.positions,s.num_cvertex);
	is.bound_sphere.set(is.bound_box);
	for(int j = 0; j < s.num_triangles; j++) {
		const Triangle &t = s.triangles[j];
		const vec3 &q0 = is.positions[t.cv[0]];
		vec3 n = cross(is.positions[t.cv[1]] - q0,is.positions[t.cv[2]] - q0);
		is.planes[j] = vec4(n.x,n.y,n.z,-dot(n,q0));
	}
	update_instance_bounds(i);
}

/* Bounds from the bones' bind-space spheres carried along by the bones.
 */
void MeshSkinned::update_bounds(Instance *i,int surface) {
	InstanceSurface &is = i->surfaces[surface];
	if((is.flags & SURFACE_BOUNDS) == 0) return;
	is.flags &= ~SURFACE_BOUNDS;
	is.bound_box.clear();
	const Surface &s = surfaces[surface];
	for(int j = 0; j < s.bones.size(); j++) {
		int bone = s.bones[j].bone;
		if(bone < 0 || bone >= i->bone_transforms.size()) continue;
		BoundSphere bs = s.bones[j].bound_sphere;
		bs.setTransform(i->bone_transforms[bone]);
		is.bound_box.expand(bs);
	}
	is.bound_sphere.set(is.bound_box);
	update_instance_bounds(i);
}

/******************************************************************************\
*
* Updating queries
*
\******************************************************************************/

/*
 */
const BoundBox &MeshSkinned::getBoundBox() {
	Instance *i = instance();
	update_instance(i);
	for(int s = 0; s < surfaces.size(); s++) update_bounds(i,s);
	return i->bound_box;
}

const BoundSphere &MeshSkinned::getBoundSphere() {
	getBoundBox();
	return instance()->bound_sphere;
}

const BoundBox &MeshSkinned::getBoundBox(int surface) {
	Instance *i = instance();
	update_instance(i);
	update_bounds(i,surface);
	return i->surfaces[surface].bound_box;
}

const BoundSphere &MeshSkinned::getBoundSphere(int surface) {
	getBoundBox(surface);
	return instance()->surfaces[surface].bound_sphere;
}

const vec3 *MeshSkinned::getCoordinateVertexPositions(int instance,int surface) {
	Instance *i = instances[instance];
	update_instance(i);
	update_surface(i,surface);
	return i->surfaces[surface].positions;
}

const vec3 *MeshSkinned::getCoordinateVertexPositions(int surface) {
	return getCoordinateVertexPositions(current_instance,surface);
}

const vec4 *MeshSkinned::getTrianglePlanes(int instance,int surface) {
	Instance *i = instances[instance];
	update_instance(i);
	update_surface(i,surface);
	return i->surfaces[surface].planes;
}

const vec4 *MeshSkinned::getTrianglePlanes(int surface) {
	return getTrianglePlanes(current_instance,surface);
}

/******************************************************************************\
*
* Intersections
*
\******************************************************************************/

/* Nearest hit; at equal distance the later triangle wins. A segment in a
 * triangle's plane (v = 0) skips it: there is no fraction to divide out.
 */
int MeshSkinned::find_intersection(Instance *i,const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) {
	update_instance(i);
	update_surface(i,surface);
	const Surface &s = surfaces[surface];
	const InstanceSurface &is = i->surfaces[surface];
	vec3 d = p1 - p0;
	float h = 1.0f;
	for(int j = 0; j < s.num_triangles; j++) {
		const vec4 &pl = is.planes[j];
		vec3 n(pl.x,pl.y,pl.z);
		float v = dot(n,d);
		float w = -(dot(n,p0) + pl.w);
		if(v == 0.0f) continue;
		if(v > 0.0f) {
			if(w < 0.0f || w > v || w > h * v) continue;
		} else {
			if(w < v || w > 0.0f || w < h * v) continue;
		}
		const Triangle &t = s.triangles[j];
		if(rayTriangleIntersection(p0,d,is.positions[t.cv[0]],is.positions[t.cv[1]],is.positions[t.cv[2]]) == 0) continue;
		h = w / v;
		point = p0 + d * h;
		plane = pl;
		triangle = j;
	}
	return h < 1.0f;
}

int MeshSkinned::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) {
	return find_intersection(instance(),p0,p1,point,plane,triangle,surface);
}

int MeshSkinned::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) {
	Instance *i = instance();
	vec3 hit;
	vec4 plane;
	int index = -1;
	if(find_intersection(i,p0,p1,hit,plane,index,surface) == 0) return 0;
	const Surface &s = surfaces[surface];
	const InstanceSurface &is = i->surfaces[surface];
	const Triangle &t = s.triangles[index];
	float u = 0.0f;
	float v = 0.0f;
	pointTriangleCoordinates(hit,is.positions[t.cv[0]],is.positions[t.cv[1]],is.positions[t.cv[2]],u,v);
	vec3 a[3];
	for(int k = 0; k < 3; k++) {
		const Vertex &vertex = s.vertex[t.v[k]];
		a[k] = vertex.normal;
		skin_direction(a[k],i,vertex.weights,vertex.num_weights);
	}
	const vec4 &t0 = s.vertex[t.v[0]].texcoord;
	const vec4 &t1 = s.vertex[t.v[1]].texcoord;
	const vec4 &t2 = s.vertex[t.v[2]].texcoord;
	point = hit;
	normal = normalize(a[0] + (a[1] - a[0]) * u + (a[2] - a[0]) * v);
	texcoord = t0 + (t1 - t0) * u + (t2 - t0) * v;
	return 1;
}

int MeshSkinned::getIntersection(const vec3 &p0,const vec3 &p1,int surface) {
	Instance *i = instance();
	update_instance(i);
	update_surface(i,surface);
	const Surface &s = surfaces[surface];
	const InstanceSurface &is = i->surfaces[surface];
	vec3 d = p1 - p0;
	for(int j = 0; j < s.num_triangles; j++) {
		const vec4 &pl = is.planes[j];
		vec3 n(pl.x,pl.y,pl.z);
		float v = dot(n,d);
		float w = -(dot(n,p0) + pl.w);
		if(v == 0.0f) continue;
		if(v > 0.0f) {
			if(w < 0.0f || w > v) continue;
		} else {
			if(w < v || w > 0.0f) continue;
		}
		const Triangle &t = s.triangles[j];
		if(rayTriangleIntersection(p0,d,is.positions[t.cv[0]],is.positions[t.cv[1]],is.positions[t.cv[2]])) return 1;
	}
	return 0;
}

/******************************************************************************\
*
* Direct skinning
*
\******************************************************************************/

/*
 */
void MeshSkinned::getCoordinateVertexSurface(vec3 &position,int instance,int vertex,int surface) const {
	const CoordinateVertex &cv = surfaces[surface].cvertex[vertex];
	position = cv.position;
	skin_position(position,instances[instance],cv.weights,cv.num_weights);
}

void MeshSkinned::getCoordinateVertexSurface(vec3 &position,int vertex,int surface) const {
	getCoordinateVertexSurface(position,current_instance,vertex,surface);
}

void MeshSkinned::getVertexSurface(Vertex &vertex,int instance,int index,int surface) const {
	const Vertex &v = surfaces[surface].vertex[index];
	const Instance *i = instances[instance];
	vertex.position = v.position;
	skin_position(vertex.position,i,v.weights,v.num_weights);
	vertex.normal = v.normal;
	skin_direction(vertex.normal,i,v.weights,v.num_weights);
	vertex.texcoord = v.texcoord;
}

void MeshSkinned::getVertexSurface(Vertex &vertex,int index,int surface) const {
	getVertexSurface(vertex,current_instance,index,surface);
}

void MeshSkinned::getTriangleSurface(Vertex *vertices,int instance,int surface) const {
	const Surface &s = surfaces[surface];
	const Instance *i = instances[instance];
	for(int j = 0; j < s.num_triangles; j++) {
		for(int k = 0; k < 3; k++) {
			const Vertex &v = s.vertex[s.triangles[j].v[k]];
			Vertex &out = *vertices++;
			out.position = v.position;
			skin_position(out.position,i,v.weights,v.num_weights);
			out.normal = v.normal;
			skin_direction(out.normal,i,v.weights,v.num_weights);
			out.normal = normalize(out.normal);
			vec3 t(v.tangent.x,v.tangent.y,v.tangent.z);
			skin_direction(t,i,v.weights,v.num_weights);
			t = normalize(t);
			out.tangent = vec4(t.x,t.y,t.z,v.tangent.w);
			out.texcoord = v.texcoord;
		}
	}
}

void MeshSkinned::getTriangleSurface(Vertex *vertices,int surface) const {
	getTriangleSurface(vertices,current_instance,surface);
}
