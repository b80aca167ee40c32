/* MeshSkinned: lifecycle, bones and frames, surface building and the slots.
 *
 * Sections:
 *   lifecycle     construction, clear, drawing shortcuts and slots
 *   bones         bones, frames, child lists and offset transforms
 *   surfaces      welding, coordinate vertices, surface bones, GPU packing
 */

#include <new>
#include <string.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "mesh/MeshProcedures.h"
#include "mesh/MeshSkinned.h"

static_assert(sizeof(MeshSkinned::RenderVertex) == 48,"the skinned GPU vertex is 48 bytes");

/*
 */
static void copy_name(char *dest,const char *src) {
	if(src == nullptr) src = "";
	strncpy(dest,src,127);
	dest[127] = '\0';
}

/*
 */
void MeshSkinned::Animation::clear() {
	for(int i = 0; i < frames.size(); i++) delete [] frames[i];
	frames.destroy();
	bones.destroy();
	bone_map.destroy();
	name[0] = '\0';
}

/******************************************************************************\
*
* Lifecycle
*
\******************************************************************************/

/*
 */
MeshSkinned::MeshSkinned() : dual_quaternion(0), current_instance(0) {
	
}

MeshSkinned::MeshSkinned(const char *name) : dual_quaternion(0), current_instance(0) {
	load(name);
}

MeshSkinned::~MeshSkinned() {
	MeshSkinned::clear();
}

/*
 */
void MeshSkinned::clear() {
	current_instance = 0;
	animation.clear();
	for(auto it = animations.begin(); it != animations.end(); ++it) delete it->data;
	animations.clear();
	offsets.destroy();
	free_surfaces();
	free_instances();
}

void MeshSkinned::free_surfaces() {
	for(int i = 0; i < surfaces.size(); i++) {
		Surface &s = surfaces[i];
		delete [] s.vertex;
		delete [] s.cvertex;
		delete [] s.triangles;
	}
	surfaces.destroy();
}

void MeshSkinned::free_instances() {
	for(int i = 0; i < instances.size(); i++) {
		Instance *instance = instances[i];
		for(int j = 0; j < instance->surfaces.size(); j++) {
			InstanceSurface &s = instance->surfaces[j];
			delete [] s.transforms;
			delete [] s.positions;
			delete [] s.planes;
		}
		delete instance;
	}
	instances.destroy();
}

/*
 */
int MeshSkinned::render(int surface) {
	bind();
	enable();
	int ret = renderSurface(surface);
	disable();
	unbind();
	return ret;
}

int MeshSkinned::render(int instance,int surface) {
	bind();
	enable();
	int ret = renderSurface(instance,surface);
	disable();
	unbind();
	return ret;
}

int MeshSkinned::renderInstanced(int instance,int surface) {
	bind();
	enable();
	int ret = renderInstancedSurface(instance,surface);
	disable();
	unbind();
	return ret;
}

/* What a back end overrides; the base draws nothing.
 */
void MeshSkinned::destroy() { }
void MeshSkinned::flush() { }
void MeshSkinned::setDualQuaternion(int mode) { dual_quaternion = mode; }
int MeshSkinned::getDualQuaternion() const { return dual_quaternion; }
int MeshSkinned::createSurface(int,int) { return 0; }
int MeshSkinned::createSurface(int,int,int) { return 0; }
int MeshSkinned::createInstancedSurface(const int*,int,int,int) { return 0; }
void MeshSkinned::setTessellation(int) { }
int MeshSkinned::getTessellation() const { return 0; }
void MeshSkinned::bind() { }
void MeshSkinned::unbind() { }
void MeshSkinned::enable() { }
void MeshSkinned::disable() { }
int MeshSkinned::renderSurface(int) { return 0; }
int MeshSkinned::renderSurface(int,int) { return 0; }
int MeshSkinned::renderInstancedSurface(int,int) { return 0; }
int MeshSkinned::getMemoryUsage() const { return 0; }

/******************************************************************************\
*
* Bones and frames
*
\******************************************************************************/

/*
 */
int MeshSkinned::findBone(const char *name) const {
	if(name == nullptr) return -1;
	for(int i = 0; i < animation.bones.size(); i++) {
		if(strcmp(animation.bones[i].name,name) == 0) return i;
	}
	return -1;
}

void MeshSkinned::addBone(const char *name,int parent) {
	Bone bone;
	copy_name(bone.name,name);
	bone.parent = parent;
	animation.bones.append(bone);
	animation.bone_map.append(animation.bones.size() - 1);
	offsets.append(mat4_identity);
}

void MeshSkinned::addFrame(const Frame *frames) {
	int num_bones = animation.bones.size();
	Frame *copy = new Frame[num_bones > 0 ? num_bones : 1];
	for(int i = 0; i < num_bones; i++) copy[i] = frames[i];
	animation.frames.append(copy);
	if(animation.frames.size() == 1) {
		create_childs(&animation);
		create_offsets();
	}
}

MeshSkinned::Frame *MeshSkinned::getFrame(int frame) const {
	int num_bones = animation.bones.size();
	Frame *ret = (Frame*)Memory::allocate(sizeof(Frame) * (num_bones > 0 ? num_bones : 1));
	for(int i = 0; i < num_bones; i++) {
		new(ret + i) Frame();
		if(animation.frames.size()) ret[i] = animation.frames[0][i];
	}
	const Instance *inst = (current_instance >= 0 && current_instance < instances.size()) ? instances[current_instance] : nullptr;
	if(inst && inst->layer >= 0 && inst->layer < inst->layers.size()) {
		const Animation *a = inst->layers[inst->layer].animation;
		if(a && frame >= 0 && frame < a->frames.size()) {
			for(int i = 0; i < a->bone_map.size(); i++) {
				int bone = a->bone_map[i];
				if(bone >= 0 && bone < num_bones) ret[bone] = a->frames[frame][i];
			}
		}
	}
	return ret;
}

/* Child lists in bone order; the readers have refused parents out of range.
 */
void MeshSkinned::create_childs(Animation *a) {
	for(int i = 0; i < a->bones.size(); i++) a->bones[i].childs.clear();
	for(int i = 0; i < a->bones.size(); i++) {
		int parent = a->bones[i].parent;
		if(parent >= 0 && parent < a->bones.size()) a->bones[parent].childs.append(i);
	}
}

/* The inverse of each bone's bind pose in mesh space, parents first.
 */
void MeshSkinned::create_offsets() {
	int num_bones = animation.bones.size();
	offsets.resize(num_bones);
	for(int i = 0; i < num_bones; i++) offsets[i] = mat4_identity;
	if(animation.frames.size() == 0) return;
	const Frame *bind = animation.frames[0];
	Vector<int> stack;
	for(int root = 0; root < num_bones; root++) {
		if(animation.bones[root].parent != -1) continue;
		stack.append(root);
		while(stack.size()) {
			int bone = stack[stack.size() - 1];
			stack.resize(stack.size() - 1);
			mat4 m;
			composeTransform(m,bind[bone].position,bind[bone].rotation);
			int parent = animation.bones[bone].parent;
			if(parent == -1) offsets[bone] = inverse(m);
			else offsets[bone] = inverse(m) * offsets[parent];
			const Vector<int,short> &childs = animation.bones[bone].childs;
			for(int i = childs.size() - 1; i >= 0; i--) stack.append(childs[i]);
		}
	}
}

/******************************************************************************\
*
* Surfaces
*
\******************************************************************************/

/*
 */
int MeshSkinned::findSurface(const char *name) const {
	if(name == nullptr) return -1;
	for(int i = 0; i < surfaces.size(); i++) {
		if(strcmp(surfaces[i].name,name) == 0) return i;
	}
	return -1;
}

MeshSkinned::Surface &MeshSkinned::append_surface(const char *name) {
	surfaces.append(Surface());
	Surface &s = surfaces[surfaces.size() - 1];
	copy_name(s.name,name);
	s.bones.clear();
	return s;
}

/*
 */
void MeshSkinned::addTriangleSurface(const char *name,const Vertex *vertex,int num_vertex,int optimize) {
	if(surfaces.size() >= 32767) {
		Log::error("MeshSkinned::addTriangleSurface(): too many surfaces\n");
		return;
	}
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

void MeshSkinned::addMeshSurface(const char *name,const MeshSkinned *mesh,int surface) {
	if(surfaces.size() >= 32767) {
		Log::error("MeshSkinned::addMeshSurface(): too many surfaces\n");
		return;
	}
	const Surface &src = mesh->surfaces[surface];
	int num_vertex = src.num_vertex;
	int num_triangles = src.num_triangles;
	Vertex *vertex = num_vertex ? new Vertex[num_vertex] : nullptr;
	for(int i = 0; i < num_vertex; i++) vertex[i] = src.vertex[i];
	Triangle *triangles = num_triangles ? new Triangle[num_triangles] : nullptr;
	for(int i = 0; i < num_triangles; i++) {
		for(int k = 0; k < 3; k++) triangles[i].v[k] = src.triangles[i].v[k];
	}
	// the source may be this mesh: its arrays are copied before the list can move
	Surface &s = append_surface(name);
	s.num_vertex = num_vertex;
	s.vertex = vertex;
	s.num_triangles = num_triangles;
	s.triangles = triangles;
	create_surface(&s);
}

/* Per-triangle tangents first, so that the weld keeps mirror seams apart.
 */
void MeshSkinned::create_triangle_surface(Surface *s) {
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
	int num_distinct = MeshWeld(s->vertex,num_vertex,remap,MeshSkinnedVertexCompare);
	Vertex *welded = new Vertex[num_distinct];
	for(int i = 0; i < num_distinct; i++) welded[i] = s->vertex[i];
	delete [] s->vertex;
	s->vertex = welded;
	s->num_vertex = num_distinct;
	s->triangles = new Triangle[s->num_triangles];
	for(int i = 0; i < s->num_triangles; i++) {
		for(int k = 0; k < 3; k++) s->triangles[i].v[k] = remap[i * 3 + k];
	}
	delete [] remap;
}

/*
 */
void MeshSkinned::create_surface(Surface *s) {
	delete [] s->cvertex;
	s->cvertex = nullptr;
	s->num_cvertex = 0;
	s->bones.clear();
	int num_vertex = s->num_vertex;
	if(num_vertex == 0) {
		s->num_triangles = 0;
		return;
	}
	
	// coordinate vertices: equal positions with equal weights
	CoordinateVertex *cvertex = new CoordinateVertex[num_vertex];
	for(int i = 0; i < num_vertex; i++) {
		const Vertex &v = s->vertex[i];
		cvertex[i].position = v.position;
		cvertex[i].num_weights = v.num_weights;
		for(int k = 0; k < 4; k++) cvertex[i].weights[k] = v.weights[k];
	}
	int *remap = new int[num_vertex];
	int num_cvertex = MeshWeld(cvertex,num_vertex,remap,MeshSkinnedCoordinateVertexCompare);
	s->cvertex = new CoordinateVertex[num_cvertex];
	for(int i = 0; i < num_cvertex; i++) s->cvertex[i] = cvertex[i];
	s->num_cvertex = num_cvertex;
	delete [] cvertex;
	
	int num_triangles = 0;
	for(int i = 0; i < s->num_triangles; i++) {
		Triangle t = s->triangles[i];
		for(int k = 0; k < 3; k++) t.cv[k] = remap[t.v[k]];
		if(t.cv[0] == t.cv[1] || t.cv[1] == t.cv[2] || t.cv[2] == t.cv[0]) continue;
		s->triangles[num_triangles++] = t;
	}
	s->num_triangles = num_triangles;
	delete [] remap;
	
	// the bones in order of first use, with bounds in each bone's bind space
	int num_bones = offsets.size();
	for(int i = 0; i < s->num_cvertex; i++) {
		const CoordinateVertex &cv = s->cvertex[i];
		for(int k = 0; k < cv.num_weights; k++) {
			int bone = cv.weights[k].bone;
			int index = -1;
			for(int j = 0; j < s->bones.size(); j++) {
				if(s->bones[j].bone == bone) {
					index = j;
					break;
				}
			}
			if(index == -1) {
				SurfaceBone sb;
				sb.bone = bone;
				sb.bound_box.clear();
				s->bones.append(sb);
				index = s->bones.size() - 1;
			}
			const mat4 &offset = (bone >= 0 && bone < num_bones) ? offsets[bone] : mat4_identity;
			s->bones[index].bound_box.expand(offset * cv.position);
		}
	}
	for(int i = 0; i < s->bones.size(); i++) {
		s->bones[i].bound_sphere.set(s->bones[i].bound_box);
	}
	
	MeshCalculateTangent(s->vertex,s->num_vertex,s->triangles,s->num_triangles,1);
}

/*
 */
int MeshSkinned::find_bone(const Surface *s,int bone) const {
	for(int i = 0; i < s->bones.size(); i++) {
		if(s->bones[i].bone == bone) return i;
	}
	return 0;
}

int MeshSkinned::create_mesh(const Surface *s,RenderVertex *vertex,int *indices,int offset) const {
	for(int i = 0; i < s->num_vertex; i++) {
		const Vertex &v = s->vertex[i];
		RenderVertex &r = vertex[i];
		r.xy[0] = v.position.x;
		r.xy[1] = v.position.y;
		for(int k = 0; k < 4; k++) {
			if(k < v.num_weights) {
				r.bones[k].setFloat((float)(find_bone(s,v.weights[k].bone) * 2));
				r.weights[k].setFloat(v.weights[k].weight);
			} else {
				r.bones[k].setFloat(0.0f);
				r.weights[k].setFloat(0.0f);
			}
			r.texcoord[k].setFloat(v.texcoord[k]);
			r.tangent[k].setFloat(v.tangent[k]);
		}
		r.normal[0].setFloat(v.normal.x);
		r.normal[1].setFloat(v.normal.y);
		r.normal[2].setFloat(v.normal.z);
		r.normal[3].setFloat(v.position.z);
	}
	for(int i = 0; i < s->num_triangles; i++) {
		for(int k = 0; k < 3; k++) *indices++ = s->triangles[i].v[k] + offset;
	}
	return 1;
}

/******************************************************************************\
*
* Comparisons
*
\******************************************************************************/

static int compare_weights(int num_a,const MeshSkinned::Weight *a,int num_b,const MeshSkinned::Weight *b) {
	if(num_a != num_b) return (num_a > num_b) ? 1 : -1;
	for(int k = 0; k < num_a && k < 4; k++) {
		if(a[k].bone != b[k].bone) return (a[k].bone > b[k].bone) ? 1 : -1;
		int ret = mesh_compare_float(a[k].weight,b[k].weight);
		if(ret) return ret;
	}
	return 0;
}

int MeshSkinnedVertexCompare(const MeshSkinned::Vertex &a,const MeshSkinned::Vertex &b) {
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
	return compare_weights(a.num_weights,a.weights,b.num_weights,b.weights);
}

int MeshSkinnedCoordinateVertexCompare(const MeshSkinned::CoordinateVertex &a,const MeshSkinned::CoordinateVertex &b) {
	int ret = MeshVectorCompare(a.position,b.position);
	if(ret) return ret;
	return compare_weights(a.num_weights,a.weights,b.num_weights,b.weights);
}
