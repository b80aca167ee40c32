/* MeshSkinned: instances, layers, evaluation, pose buffers and saved state.
 *
 * Sections:
 *   instances     adding, reusing and removing
 *   layers        layer list, animations by name, posing a layer
 *   evaluation    blend of the layers, hierarchy, per-surface bone transforms,
 *                 bone overrides
 *   buffers       capture, injection and arithmetic of poses
 *   state         the instance's record in a saved game
 *
 * Setters only mark an instance stale; getters that need a result bring it up
 * to date. Operations on a layer or a buffer that does not exist do nothing.
 */

#include <string.h>

#include "base/Buffer.h"
#include "base/Log.h"
#include "base/VectorStack.h"
#include "filesystem/File.h"
#include "mesh/MeshSkinned.h"

/******************************************************************************\
*
* Instances
*
\******************************************************************************/

/*
 */
int MeshSkinned::addInstance() {
	for(int i = 0; i < instances.size(); i++) {
		Instance *instance = instances[i];
		if((instance->flags & INSTANCE_FREE) == 0) continue;
		instance->flags = INSTANCE_FRAMES | INSTANCE_HIERARCHY;
		instance->layer = 0;
		current_instance = i;
		setNumLayers(1);
		setFrame(0.0f,-1,-1);
		return i;
	}
	int num_bones = animation.bones.size();
	Instance *instance = new Instance();
	instance->frames.resize(num_bones);
	for(int i = 0; i < num_bones; i++) instance->frames[i] = Frame();
	instance->weights.resize(num_bones);
	instance->frame_flags.resize(num_bones);
	for(int i = 0; i < num_bones; i++) {
		instance->weights[i] = 0.0f;
		instance->frame_flags[i] = 0;
	}
	instance->bone_transforms.resize(num_bones);
	instance->skin_transforms.resize(num_bones);
	for(int i = 0; i < num_bones; i++) {
		instance->bone_transforms[i] = mat4_identity;
		instance->skin_transforms[i] = mat4_identity;
	}
	instance->surfaces.resize(surfaces.size());
	for(int i = 0; i < surfaces.size(); i++) {
		const Surface &s = surfaces[i];
		InstanceSurface &is = instance->surfaces[i];
		is = InstanceSurface();
		int num_transforms = s.bones.size() * 2;
		is.transforms = new vec4[num_transforms > 0 ? num_transforms : 1];
		for(int j = 0; j < num_transforms; j++) is.transforms[j] = vec4(0.0f,0.0f,0.0f,1.0f);
		is.positions = new vec3[s.num_cvertex > 0 ? s.num_cvertex : 1];
		for(int j = 0; j < s.num_cvertex; j++) is.positions[j] = vec3(0.0f,0.0f,0.0f);
		is.planes = new vec4[s.num_triangles > 0 ? s.num_triangles : 1];
		for(int j = 0; j < s.num_triangles; j++) is.planes[j] = vec4(0.0f,0.0f,0.0f,1.0f);
		is.bound_box.clear();
		is.bound_sphere.clear();
	}
	instance->bound_box.clear();
	instance->bound_sphere.clear();
	instances.append(instance);
	current_instance = instances.size() - 1;
	setNumLayers(1);
	setFrame(0.0f,-1,-1);
	return current_instance;
}

void MeshSkinned::removeInstance(int instance) {
	if(instance < 0 || instance >= instances.size()) return;
	instances[instance]->flags |= INSTANCE_FREE;
}

void MeshSkinned::setNumInstances(int count) {
	while(instances.size() < count) addInstance();
}

/******************************************************************************\
*
* Layers
*
\******************************************************************************/

/* Weight 0, no frame range, the own animation, the pose kept and unset.
 */
void MeshSkinned::reset_layer(Layer &l) {
	int num_bones = animation.bones.size();
	l.weight = 0.0f;
	l.time = 0.0f;
	l.from = -1;
	l.to = -1;
	l.animation = &animation;
	int old = l.frames.size();
	l.frames.resize(num_bones);
	for(int i = old; i < num_bones; i++) l.frames[i] = Frame();
	l.flags.resize(num_bones);
	for(int i = 0; i < num_bones; i++) l.flags[i] = 0;
}

/*
 */
void MeshSkinned::setNumLayers(int count) {
	if(current_instance < 0 || current_instance >= instances.size()) return;
	Instance *i = instance();
	if(count < 0) count = 0;
	if(count > 32767) count = 32767;
	// the storage past the count still holds layers removed or cut off
	// before, with their poses: the new ones start from default frames
	int old = i->layers.size();
	i->layers.resize(count);
	for(int j = old; j < i->layers.size(); j++) i->layers[j] = Layer();
	for(int j = 0; j < i->layers.size(); j++) reset_layer(i->layers[j]);
	i->layer = 0;
	if(i->layers.size()) i->layers[0].weight = 1.0f;
	i->flags |= INSTANCE_FRAMES;
}

int MeshSkinned::getNumLayers() const {
	return instance()->layers.size();
}

int MeshSkinned::addLayer() {
	Instance *i = instance();
	if(i->layers.size() >= 32767) return -1;
	i->layers.append(Layer());
	int index = i->layers.size() - 1;
	reset_layer(i->layers[index]);
	if(i->layers.size() == 1) {
		i->layer = 0;
		i->layers[0].weight = 1.0f;
	}
	i->flags |= INSTANCE_FRAMES;
	return index;
}

void MeshSkinned::removeLayer(int index) {
	Instance *i = instance();
	if(index < 0 || index >= i->layers.size()) return;
	i->layers.remove(index,1);
	i->flags |= INSTANCE_FRAMES;
}

void MeshSkinned::setLayer(int index) {
	instance()->layer = index;
}

int MeshSkinned::getLayer() const {
	return instance()->layer;
}

// the current layer of the current instance, or nullptr past the list
#define CURRENT_LAYER(RET) \
	Instance *inst = instance(); \
	if(inst->layer < 0 || inst->layer >= inst->layers.size()) return RET; \
	Layer &l = inst->layers[inst->layer];

void MeshSkinned::setWeight(float weight) {
	CURRENT_LAYER()
	l.weight = (weight > 0.0f) ? weight : 0.0f;
}

float MeshSkinned::getWeight() const {
	CURRENT_LAYER(0.0f)
	return l.weight;
}

/*
 */
int MeshSkinned::setAnimation(const char *name) {
	CURRENT_LAYER(0)
	if(name == nullptr) {
		l.animation = &animation;
		return 1;
	}
	if(l.animation && strcmp(l.animation->name,name) == 0) return 1;
	if(strcmp(animation.name,name) == 0) {
		l.animation = &animation;
		return 1;
	}
	auto it = animations.find(String(name));
	if(it != animations.end()) {
		l.animation = it->data;
		return 1;
	}
	// failed names are not kept, so the next call tries the file again
	Animation *a = new Animation();
	if(load_animation(name,a) == 0) {
		l.animation = &animation;
		delete a;
		return 0;
	}
	int matched = 0;
	a->bone_map.resize(a->bones.size());
	for(int i = 0; i < a->bones.size(); i++) {
		a->bone_map[i] = findBone(a->bones[i].name);
		if(a->bone_map[i] != -1) matched++;
	}
	if(matched == 0) {
		Log::error("MeshSkinned::setAnimation(): can't find bones in \"%s\" animation\n",name);
		l.animation = &animation;
		delete a;
		return 0;
	}
	animations.append(String(name),a);
	l.animation = a;
	return 1;
}

const char *MeshSkinned::getAnimation() const {
	CURRENT_LAYER(nullptr)
	return l.animation ? l.animation->name : animation.name;
}

int MeshSkinned::getNumFrames() const {
	CURRENT_LAYER(0)
	return l.animation ? l.animation->frames.size() : 0;
}

/* Frames from up to (not including) to, looped; a negative time blends from
 * the layer's pose towards frame from as it runs from -1 to 0.
 */
void MeshSkinned::setFrame(float time,int from,int to) {
	CURRENT_LAYER()
	inst->flags |= INSTANCE_FRAMES;
	l.time = time;
	l.from = (from < 0) ? -1 : from;
	l.to = (to < 0) ? -1 : to;
	const Animation *a = l.animation;
	int n = a ? a->frames.size() : 0;
	if(n == 0) return;
	for(int i = 0; i < l.flags.size(); i++) l.flags[i] = 0;
	int f = (l.from == -1) ? 0 : l.from;
	if(f > n - 1) f = n - 1;
	int e = (l.to == -1) ? n : l.to;
	if(e > n) e = n;
	if(f >= e) e = f + 1;
	// a layer made before bones were added holds fewer frames than the mesh has bones
	int num_bones = animation.bones.size();
	if(num_bones > l.frames.size()) num_bones = l.frames.size();
	if(num_bones > l.flags.size()) num_bones = l.flags.size();
	int num_map = a->bone_map.size();
	if(time >= 0.0f && time == time) {
		int range = e - f;
		float floor_time = floorf(time);
		// every float is a whole double and fmod is exact, so the frame is
		// right at any time; an infinite one has no frame in the range and
		// plays its first
		int ia = 0,ib = 0;
		float k = 0.0f;
		if(time < INFINITY) {
			ia = (int)fmod((double)floor_time,(double)range);
			ib = (int)fmod((double)ceilf(time),(double)range);
			k = time - floor_time;
		}
		const Frame *fa = a->frames[f + ia];
		const Frame *fb = a->frames[f + ib];
		for(int i = 0; i < num_map; i++) {
			int h = a->bone_map[i];
			if(h < 0 || h >= num_bones) continue;
			if(a->bones[i].parent == -1 && animation.bones[h].parent != -1) continue;
			Frame &dest = l.frames[h];
			dest.position = fa[i].position + (fb[i].position - fa[i].position) * k;
			dest.rotation = slerp(fa[i].rotation,fb[i].rotation,k);
			l.flags[h] = 1;
		}
	} else {
		float w = time + 1.0f;
		if(!(w > 0.0f)) w = 0.0f;
		if(w > 1.0f) w = 1.0f;
		const Frame *p = a->frames[f];
		for(int i = 0; i < num_map; i++) {
			int h = a->bone_map[i];
			if(h < 0 || h >= num_bones) continue;
			if(a->bones[i].parent == -1 && animation.bones[h].parent != -1) continue;
			Frame &dest = l.frames[h];
			dest.position = dest.position + (p[i].position - dest.position) * w;
			dest.rotation = slerp(dest.rotation,p[i].rotation,w);
			l.flags[h] = 1;
		}
	}
}

float MeshSkinned::getFrameTime() const {
	CURRENT_LAYER(0.0f)
	return l.time;
}

int MeshSkinned::getFrameFrom() const {
	CURRENT_LAYER(-1)
	return l.from;
}

int MeshSkinned::getFrameTo() const {
	CURRENT_LAYER(-1)
	return l.to;
}

void MeshSkinned::setFrameBoneTransform(int bone,const mat4 &transform) {
	CURRENT_LAYER()
	if(bone < 0 || bone >= l.frames.size()) return;
	decomposeTransform(transform,l.frames[bone].position,l.frames[bone].rotation);
	l.flags[bone] = 1;
	inst->flags |= INSTANCE_FRAMES;
}

mat4 MeshSkinned::getFrameBoneTransform(int bone) const {
	CURRENT_LAYER(mat4_identity)
	if(bone < 0 || bone >= l.frames.size()) return mat4_identity;
	mat4 ret;
	composeTransform(ret,l.frames[bone].position,l.frames[bone].rotation);
	return ret;
}

int MeshSkinned::isFrameBoneTransform(int bone) const {
	CURRENT_LAYER(0)
	if(bone < 0 || bone >= l.flags.size()) return 0;
	return l.flags[bone];
}

#undef CURRENT_LAYER

/******************************************************************************\
*
* Evaluation
*
\******************************************************************************/

/* A running weighted mean of the layers that set each bone.
 */
void MeshSkinned::update_frames(Instance *i) {
	if((i->flags & INSTANCE_FRAMES) == 0) return;
	i->flags &= ~INSTANCE_FRAMES;
	i->flags |= INSTANCE_HIERARCHY;
	int num_bones = i->frames.size();
	for(int b = 0; b < num_bones; b++) i->frame_flags[b] = 0;
	int num_layers = i->layers.size();
	int num_active = 0;
	int active = -1;
	for(int j = 0; j < num_layers; j++) {
		if(i->layers[j].weight >= 1e-6f) {
			num_active++;
			if(active == -1) active = j;
		}
	}
	if(num_layers == 1) active = 0;
	if(num_layers == 1 || num_active == 1) {
		const Layer &l = i->layers[active];
		for(int b = 0; b < num_bones && b < l.flags.size(); b++) {
			if(l.flags[b] == 0) continue;
			i->frames[b] = l.frames[b];
			i->frame_flags[b] = 1;
		}
	} else if(num_active > 1) {
		for(int b = 0; b < num_bones; b++) i->weights[b] = 0.0f;
		for(int j = 0; j < num_layers; j++) {
			const Layer &l = i->layers[j];
			if(l.weight < 1e-6f) continue;
			for(int b = 0; b < num_bones && b < l.flags.size(); b++) {
				if(l.flags[b] == 0) continue;
				Frame &f = i->frames[b];
				if(i->weights[b] < 1e-6f) {
					i->weights[b] = l.weight;
					f = l.frames[b];
				} else {
					i->weights[b] += l.weight;
					float k = l.weight / i->weights[b];
					f.position = f.position + (l.frames[b].position - f.position) * k;
					f.rotation = slerp(f.rotation,l.frames[b].rotation,k);
				}
				i->frame_flags[b] = 1;
			}
		}
	}
	for(int j = 0; j < num_layers; j++) {
		Layer &l = i->layers[j];
		for(int b = 0; b < l.flags.size(); b++) l.flags[b] = 0;
	}
}

/* Roots first, each bone after its parent.
 */
void MeshSkinned::update_hierarchy(Instance *i) {
	if((i->flags & INSTANCE_HIERARCHY) == 0) return;
	i->flags &= ~INSTANCE_HIERARCHY;
	int num_bones = animation.bones.size();
	if(i->frames.size() < num_bones || i->bone_transforms.size() < num_bones) num_bones = 0;
	VectorStack<int,64> stack;
	for(int root = 0; root < num_bones; root++) {
		if(animation.bones[root].parent != -1) continue;
		stack.append(root);
		while(stack.size()) {
			int bone = stack[stack.size() - 1];
			stack.resize(stack.size() - 1);
			mat4 m;
			composeTransform(m,i->frames[bone].position,i->frames[bone].rotation);
			int parent = animation.bones[bone].parent;
			if(parent == -1) i->bone_transforms[bone] = m;
			else i->bone_transforms[bone] = i->bone_transforms[parent] * m;
			i->skin_transforms[bone] = i->bone_transforms[bone] * offsets[bone];
			const Vector<int,short> &childs = animation.bones[bone].childs;
			for(int c = childs.size() - 1; c >= 0; c--) stack.append(childs[c]);
		}
	}
	for(int s = 0; s < i->surfaces.size(); s++) i->surfaces[s].flags |= SURFACE_ALL;
}

void MeshSkinned::update_instance(Instance *i) {
	update_frames(i);
	update_hierarchy(i);
}

/*
 */
void MeshSkinned::update_transforms(Instance *i,int surface) {
	InstanceSurface &is = i->surfaces[surface];
	if((is.flags & SURFACE_TRANSFORMS) == 0) return;
	is.flags &= ~SURFACE_TRANSFORMS;
	const Surface &s = surfaces[surface];
	for(int j = 0; j < s.bones.size(); j++) {
		int bone = s.bones[j].bone;
		const mat4 &m = (bone >= 0 && bone < i->skin_transforms.size()) ? i->skin_transforms[bone] : mat4_identity;
		if(dual_quaternion) {
			quat real,dual;
			decomposeTransform(m,real,dual);
			is.transforms[j * 2 + 0] = vec4(real.x,real.y,real.z,real.w);
			is.transforms[j * 2 + 1] = vec4(dual.x,dual.y,dual.z,dual.w);
		} else {
			vec4 position;
			quat rotation;
			decomposeTransform(m,position,rotation);
			is.transforms[j * 2 + 0] = position;
			is.transforms[j * 2 + 1] = vec4(rotation.x,rotation.y,rotation.z,rotation.w);
		}
	}
}

const vec4 *MeshSkinned::getBoneTransforms(int instance,int surface) {
	Instance *i = instances[instance];
	update_instance(i);
	update_transforms(i,surface);
	return i->surfaces[surface].transforms;
}

const vec4 *MeshSkinned::getBoneTransforms(int surface) {
	return getBoneTransforms(current_instance,surface);
}

/*
 */
mat4 MeshSkinned::getBoneTransform(int bone) {
	Instance *i = instance();
	update_instance(i);
	if(bone < 0 || bone >= i->bone_transforms.size()) return mat4_identity;
	return i->bone_transforms[bone];
}

void MeshSkinned::setBoneTransform(int bone,const mat4 &transform) {
	Instance *i = instance();
	update_instance(i);
	if(bone < 0 || bone >= i->bone_transforms.size()) return;
	i->bone_transforms[bone] = transform;
	i->skin_transforms[bone] = transform * offsets[bone];
	for(int s = 0; s < surfaces.size() && s < i->surfaces.size(); s++) {
		const Vector<SurfaceBone,short> &bones = surfaces[s].bones;
		for(int j = 0; j < bones.size(); j++) {
			if(bones[j].bone == bone) {
				i->surfaces[s].flags |= SURFACE_ALL;
				break;
			}
		}
	}
}

/* The subtree moves rigidly: every bone below takes the change of this one.
 */
void MeshSkinned::setBoneChildsTransform(int bone,const mat4 &transform) {
	Instance *i = instance();
	update_instance(i);
	if(bone < 0 || bone >= i->bone_transforms.size()) return;
	mat4 delta = transform * inverse(i->bone_transforms[bone]);
	setBoneTransform(bone,transform);
	VectorStack<int,64> stack;
	const Vector<int,short> &childs = animation.bones[bone].childs;
	for(int c = childs.size() - 1; c >= 0; c--) stack.append(childs[c]);
	while(stack.size()) {
		int b = stack[stack.size() - 1];
		stack.resize(stack.size() - 1);
		setBoneTransform(b,delta * i->bone_transforms[b]);
		const Vector<int,short> &c = animation.bones[b].childs;
		for(int j = c.size() - 1; j >= 0; j--) stack.append(c[j]);
	}
}

/******************************************************************************\
*
* Buffers
*
\******************************************************************************/

// a buffer of the current instance, or a return past the list
#define BUFFER(NAME,INDEX) \
	if((INDEX) < 0 || (INDEX) >= inst->buffers.size()) return; \
	Buffer &NAME = inst->buffers[INDEX];

int MeshSkinned::getNumBuffers() const {
	return instance()->buffers.size();
}

void MeshSkinned::setNumBuffers(int count) {
	Instance *inst = instance();
	if(count < 0) count = 0;
	if(count > 32767) count = 32767;
	int num_bones = animation.bones.size();
	// as with layers: buffers past the old count start empty
	int old = inst->buffers.size();
	inst->buffers.resize(count);
	for(int j = old; j < inst->buffers.size(); j++) inst->buffers[j] = Buffer();
	for(int j = 0; j < inst->buffers.size(); j++) {
		Buffer &b = inst->buffers[j];
		int old = b.frames.size();
		b.frames.resize(num_bones);
		for(int k = old; k < num_bones; k++) b.frames[k] = Frame();
		b.flags.resize(num_bones);
		for(int k = 0; k < num_bones; k++) b.flags[k] = 0;
	}
}

int MeshSkinned::addBuffer() {
	Instance *inst = instance();
	if(inst->buffers.size() >= 32767) return -1;
	int num_bones = animation.bones.size();
	inst->buffers.append(Buffer());
	Buffer &b = inst->buffers[inst->buffers.size() - 1];
	b.frames.resize(num_bones);
	b.flags.resize(num_bones);
	for(int k = 0; k < num_bones; k++) {
		b.frames[k] = Frame();
		b.flags[k] = 0;
	}
	return inst->buffers.size() - 1;
}

void MeshSkinned::removeBuffer(int buffer) {
	Instance *inst = instance();
	if(buffer < 0 || buffer >= inst->buffers.size()) return;
	inst->buffers.remove(buffer,1);
}

void MeshSkinned::clearBuffer(int buffer) {
	Instance *inst = instance();
	BUFFER(b,buffer)
	for(int k = 0; k < b.flags.size(); k++) b.flags[k] = 0;
}

/*
 */
void MeshSkinned::getBuffer(int buffer,int index) {
	Instance *inst = instance();
	BUFFER(b,buffer)
	const Vector<Frame,short> *frames;
	const Vector<unsigned char,short> *flags;
	if(index == -1) {
		update_frames(inst);
		frames = &inst->frames;
		flags = &inst->frame_flags;
	} else {
		if(index < 0 || index >= inst->layers.size()) return;
		frames = &inst->layers[index].frames;
		flags = &inst->layers[index].flags;
	}
	for(int k = 0; k < b.flags.size() && k < flags->size(); k++) {
		b.flags[k] = (*flags)[k];
		if(b.flags[k]) b.frames[k] = (*frames)[k];
	}
}

void MeshSkinned::setBuffer(int buffer,int index) {
	Instance *inst = instance();
	BUFFER(b,buffer)
	Vector<Frame,short> *frames;
	Vector<unsigned char,short> *flags;
	if(index == -1) {
		inst->flags &= ~INSTANCE_FRAMES;
		inst->flags |= INSTANCE_HIERARCHY;
		frames = &inst->frames;
		flags = &inst->frame_flags;
	} else {
		if(index < 0 || index >= inst->layers.size()) return;
		inst->flags |= INSTANCE_FRAMES;
		frames = &inst->layers[index].frames;
		flags = &inst->layers[index].flags;
	}
	for(int k = 0; k < b.flags.size() && k < flags->size(); k++) {
		(*flags)[k] = b.flags[k];
		if(b.flags[k]) (*frames)[k] = b.frames[k];
	}
}

void MeshSkinned::copyBuffer(int destination,int source) {
	Instance *inst = instance();
	BUFFER(d,destination)
	BUFFER(s,source)
	for(int k = 0; k < d.flags.size() && k < s.flags.size(); k++) {
		if(s.flags[k] == 0) continue;
		d.frames[k] = s.frames[k];
		d.flags[k] = 1;
	}
}

void MeshSkinned::lerpBuffer(int destination,int first,int second,float k) {
	Instance *inst = instance();
	BUFFER(d,destination)
	BUFFER(a,first)
	BUFFER(b,second)
	for(int i = 0; i < d.flags.size() && i < a.flags.size() && i < b.flags.size(); i++) {
		Frame fa = a.frames[i];
		Frame fb = b.frames[i];
		if(a.flags[i] && b.flags[i]) {
			d.frames[i].position = fa.position + (fb.position - fa.position) * k;
			d.frames[i].rotation = slerp(fa.rotation,fb.rotation,k);
		} else if(a.flags[i]) {
			d.frames[i] = fa;
		} else if(b.flags[i]) {
			d.frames[i] = fb;
		} else {
			continue;
		}
		d.flags[i] = 1;
	}
}

void MeshSkinned::mulBuffer(int destination,int first,int second,float k) {
	Instance *inst = instance();
	BUFFER(d,destination)
	BUFFER(a,first)
	BUFFER(b,second)
	for(int i = 0; i < d.flags.size() && i < a.flags.size() && i < b.flags.size(); i++) {
		Frame fa = a.frames[i];
		Frame fb = b.frames[i];
		if(a.flags[i] && b.flags[i]) {
			Frame &f = d.frames[i];
			if(fabsf(k - 1.0f) < 1e-6f) {
				f.position = vec4(fa.position.x + fb.position.x,fa.position.y + fb.position.y,fa.position.z + fb.position.z,fa.position.w * fb.position.w);
				f.rotation = fa.rotation * fb.rotation;
			} else {
				f.position = vec4(fa.position.x + fb.position.x * k,fa.position.y + fb.position.y * k,fa.position.z + fb.position.z * k,
					fa.position.w + (fa.position.w * fb.position.w - fa.position.w) * k);
				f.rotation = slerp(fa.rotation,fa.rotation * fb.rotation,k);
			}
		} else if(a.flags[i]) {
			d.frames[i] = fa;
		} else if(b.flags[i]) {
			d.frames[i] = fb;
		} else {
			continue;
		}
		d.flags[i] = 1;
	}
}

void MeshSkinned::inverseBuffer(int destination,int source) {
	Instance *inst = instance();
	BUFFER(d,destination)
	BUFFER(s,source)
	for(int i = 0; i < d.flags.size() && i < s.flags.size(); i++) {
		if(s.flags[i] == 0) continue;
		Frame f = s.frames[i];
		d.frames[i].position = vec4(-f.position.x,-f.position.y,-f.position.z,1.0f / f.position.w);
		d.frames[i].rotation = inverse(f.rotation);
		d.flags[i] = 1;
	}
}

#undef BUFFER

/******************************************************************************\
*
* State
*
\******************************************************************************/

namespace {
	
	struct StateError {
		const char *message;
	};
	
	// the bytes a stream still holds, or -1 when it does not tell
	long long stream_left(const Stream &stream) {
		if(const File *file = dynamic_cast<const File*>(&stream)) return (long long)file->getSize() - file->tell();
		if(const Buffer *buffer = dynamic_cast<const Buffer*>(&stream)) return (long long)buffer->getSize() - buffer->tell();
		return -1;
	}
	
	void read_bytes(const Stream &stream,void *data,unsigned int size) {
		if(size && stream.read(data,1,size) != (int)size) throw StateError { "MeshSkinned::restoreState(): truncated state\n" };
	}
	
	int read_int(const Stream &stream) {
		int v = 0;
		read_bytes(stream,&v,4);
		return v;
	}
	
	float read_float(const Stream &stream) {
		float v = 0.0f;
		read_bytes(stream,&v,4);
		return v;
	}
	
	void read_frame(const Stream &stream,MeshSkinned::Frame &frame) {
		float f[8];
		read_bytes(stream,f,sizeof(f));
		frame.position = vec4(f[0],f[1],f[2],f[3]);
		frame.rotation = quat::fromComponents(f[4],f[5],f[6],f[7]);
	}
	
	void write_frame(const Stream &stream,const MeshSkinned::Frame &frame) {
		float f[8] = { frame.position.x,frame.position.y,frame.position.z,frame.position.w,frame.rotation.x,frame.rotation.y,frame.rotation.z,frame.rotation.w };
		stream.writeFloatArray(f,8);
	}
	
	// a count of records of at least record_size bytes that the stream must still hold
	int read_count(const Stream &stream,long long record_size,const char *message) {
		int num = read_int(stream);
		long long left = stream_left(stream);
		if(num < 0 || num > 32767 || (left >= 0 && (long long)num * record_size > left)) throw StateError { message };
		return num;
	}
}

/*
 */
int MeshSkinned::saveState(const Stream &stream) const {
	const Instance *i = instance();
	stream.writeInt(i->layers.size());
	for(int j = 0; j < i->layers.size(); j++) {
		const Layer &l = i->layers[j];
		stream.writeFloat(l.weight);
		stream.writeString(l.animation ? l.animation->name : animation.name);
		stream.writeFloat(l.time);
		stream.writeInt(l.from);
		stream.writeInt(l.to);
		stream.writeInt(l.frames.size());
		for(int k = 0; k < l.frames.size(); k++) {
			write_frame(stream,l.frames[k]);
			stream.writeChar((char)l.flags[k]);
		}
	}
	stream.writeInt(i->layer);
	stream.writeInt(i->buffers.size());
	for(int j = 0; j < i->buffers.size(); j++) {
		const Buffer &b = i->buffers[j];
		for(int k = 0; k < b.frames.size(); k++) {
			write_frame(stream,b.frames[k]);
			stream.writeChar((char)b.flags[k]);
		}
	}
	stream.writeInt(i->frames.size());
	for(int k = 0; k < i->frames.size(); k++) write_frame(stream,i->frames[k]);
	for(int k = 0; k < i->bone_transforms.size(); k++) {
		stream.writeFloatArray(i->bone_transforms[k].mat,16);
	}
	return 1;
}

/* Counts and the current layer are checked before use: a saved game is
 * outside data like any file.
 */
int MeshSkinned::restoreState(const Stream &stream) {
	if(current_instance < 0 || current_instance >= instances.size()) {
		Log::error("MeshSkinned::restoreState(): no instance\n");
		return 0;
	}
	Instance *i = instance();
	int num_bones = animation.bones.size();
	try {
		// weight, name, time, from, to, count and the frames
		int num_layers = read_count(stream,25 + (long long)num_bones * 33,"MeshSkinned::restoreState(): bad layers number\n");
		setNumLayers(num_layers);
		for(int j = 0; j < num_layers; j++) {
			i->layer = j;
			Layer &l = i->layers[j];
			l.weight = read_float(stream);
			char name[4096];
			if(stream.readString(name,sizeof(name)) == 0) throw StateError { "MeshSkinned::restoreState(): bad animation name\n" };
			if(setAnimation(name) == 0) {
				Log::error("MeshSkinned::restoreState(): can't restore \"%s\" animation\n",name);
				return 0;
			}
			l.time = read_float(stream);
			l.from = read_int(stream);
			l.to = read_int(stream);
			int num_frames = read_int(stream);
			if(num_frames != l.frames.size()) throw StateError { "MeshSkinned::restoreState(): bad frames number\n" };
			for(int k = 0; k < num_frames; k++) {
				read_frame(stream,l.frames[k]);
				char flag = 0;
				read_bytes(stream,&flag,1);
				l.flags[k] = (unsigned char)flag;
			}
		}
		int layer = read_int(stream);
		if(layer < 0 || layer >= i->layers.size()) {
			if(!(layer == 0 && i->layers.size() == 0)) throw StateError { "MeshSkinned::restoreState(): bad current layer\n" };
		}
		i->layer = layer;
		int num_buffers = read_count(stream,(long long)num_bones * 33,"MeshSkinned::restoreState(): bad buffers number\n");
		setNumBuffers(num_buffers);
		for(int j = 0; j < num_buffers; j++) {
			Buffer &b = i->buffers[j];
			for(int k = 0; k < num_bones; k++) {
				read_frame(stream,b.frames[k]);
				char flag = 0;
				read_bytes(stream,&flag,1);
				b.flags[k] = (unsigned char)flag;
			}
		}
		int num_frames = read_int(stream);
		if(num_frames != num_bones || i->frames.size() != num_bones) throw StateError { "MeshSkinned::restoreState(): bad frames number\n" };
		for(int k = 0; k < num_frames; k++) read_frame(stream,i->frames[k]);
		i->flags |= INSTANCE_FRAMES;
		update_instance(i);
		for(int k = 0; k < num_bones; k++) {
			float m[16];
			read_bytes(stream,m,sizeof(m));
			memcpy(i->bone_transforms[k].mat,m,sizeof(m));
			i->skin_transforms[k] = i->bone_transforms[k] * offsets[k];
		}
		for(int s = 0; s < i->surfaces.size(); s++) i->surfaces[s].flags |= SURFACE_ALL;
	}
	catch(const StateError &error) {
		Log::error("%s",error.message);
		return 0;
	}
	return 1;
}
