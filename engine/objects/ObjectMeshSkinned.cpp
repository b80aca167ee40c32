/* ObjectMeshSkinned: the instance, playback, layers, buffers and bones.
 *
 * Drawing, queries and persistence are in ObjectMeshSkinnedRender.cpp.
 */

#include <math.h>

#include "base/Log.h"
#include "engine/Engine.h"
#include "mesh/MeshSkinned.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/bodies/BodyRagDoll.h"
#include "render/RenderManager.h"

static FactoryCreator<Node,ObjectMeshSkinned> object_mesh_skinned_creator(Node::OBJECT_MESH_SKINNED);

/*
 */
ObjectMeshSkinned::ObjectMeshSkinned() : Object(OBJECT_MESH_SKINNED), instance_id(-1), loop(0), speed(1.0f),
	controlled(0), state(STATE_STOP), time(0.0f), control_parent(nullptr) {
	
}

ObjectMeshSkinned::ObjectMeshSkinned(const char *name) : Object(OBJECT_MESH_SKINNED), mesh_file(name ? name : ""), instance_id(-1),
	loop(0), speed(1.0f), controlled(0), state(STATE_STOP), time(0.0f), control_parent(nullptr) {
	bind_mesh();
	MeshSkinned *mesh = get_instance();
	if(mesh) mesh->setFrame(0.0f,-1,-1);
	update_surfaces();
}

ObjectMeshSkinned::~ObjectMeshSkinned() {
	MeshSkinned *mesh = get_mesh();
	if(mesh && instance_id != -1) mesh->removeInstance(instance_id);
}

/* The old instance leaves its mesh before the new one comes, so reloading an
 * object never leaves a dead instance behind.
 */
void ObjectMeshSkinned::bind_mesh() {
	MeshSkinned *old = get_mesh();
	if(old && instance_id != -1) old->removeInstance(instance_id);
	instance_id = -1;
	control_parent = nullptr;
	bone_map.clear();
	if(engine.render_manager == nullptr) {
		mesh_handle = RenderManagedPtr<MeshSkinned>();
		return;
	}
	RenderManagedPtr<MeshSkinned> handle = engine.render_manager->createMeshSkinned(mesh_file.get());
	mesh_handle = handle;
	MeshSkinned *mesh = get_mesh();
	if(mesh) {
		instance_id = mesh->addInstance();
		mesh->setInstance(instance_id);
	}
}

MeshSkinned *ObjectMeshSkinned::get_mesh() const {
	return mesh_handle.get();
}

MeshSkinned *ObjectMeshSkinned::get_instance() const {
	if(instance_id == -1) return nullptr;
	MeshSkinned *mesh = mesh_handle.get();
	if(mesh) mesh->setInstance(instance_id);
	return mesh;
}

MeshSkinned *ObjectMeshSkinned::getMesh() const {
	MeshSkinned *mesh = get_mesh();
	if(mesh && instance_id != -1) mesh->setInstance(instance_id);
	return mesh;
}

/******************************************************************************\
*
* Playback
*
\******************************************************************************/

/* A state outside the three known ones (from a file) stays until stop.
 */
void ObjectMeshSkinned::play() {
	if(state == STATE_PAUSE || state == STATE_STOP) state = STATE_PLAY;
}

void ObjectMeshSkinned::pause() {
	if(state == STATE_PLAY) state = STATE_PAUSE;
	else if(state == STATE_PAUSE) state = STATE_PLAY;
	else if(state == STATE_STOP) state = STATE_PAUSE;
}

void ObjectMeshSkinned::stop() {
	state = STATE_STOP;
	time = 0.0f;
}

void ObjectMeshSkinned::setSpeed(float s) {
	if((speed > 0.0f) != (s > 0.0f)) time = (float)(getNumFrames() - 1) - time;
	speed = s;
}

void ObjectMeshSkinned::setControlled(int c) {
	controlled = c;
	control_parent = nullptr;
	bone_map.clear();
}

/* The frame first, then the bones of a controlling parent, then a ragdoll.
 */
void ObjectMeshSkinned::update(float ifps) {
	if(needUpdate() == 0) return;
	
	int num_frames = getNumFrames();
	if(state == STATE_PLAY && num_frames - 1 > 0) {
		float last = (float)(num_frames - 1);
		time += fabsf(speed) * ifps;
		// a time no arithmetic can bring back starts over
		if(!isfinite(time)) time = 0.0f;
		if(time > last) {
			// time - last x floor(time / last), in double where it is exact:
			// in float a large time wraps to a wrong frame
			if(loop) time = (float)fmod((double)time,(double)last);
			else stop();
		}
		if(state == STATE_PLAY) {
			if(speed > 0.0f) setFrame(time,-1,-1);
			else setFrame(last - time,-1,-1);
		}
	}
	
	if(controlled) update_bones();
	
	Body *body = getBody();
	if(body && body->getType() == BodyRagDoll::TYPE) static_cast<BodyRagDoll*>(body)->updateBones();
	
	Object::update(ifps);
}

void ObjectMeshSkinned::update_bones() {
	Node *p = getParent();
	if(p != control_parent) {
		control_parent = nullptr;
		bone_map.clear();
		if(p && Node::isNode(p) && p->getType() == OBJECT_MESH_SKINNED) {
			control_parent = static_cast<ObjectMeshSkinned*>(p);
			int num = getNumBones();
			if(num > 32767) num = 32767;
			bone_map.resize(num);
			for(int i = 0; i < num; i++) bone_map[i] = control_parent->findBone(getBoneName(i));
		}
	}
	if(control_parent == nullptr) return;
	for(int i = 0; i < bone_map.size(); i++) {
		if(bone_map[i] != -1) setBoneTransform(i,control_parent->getBoneTransform(bone_map[i]));
	}
}

/******************************************************************************\
*
* Animation, layers and buffers
*
\******************************************************************************/

#define FORWARD(RET,CALL) \
	MeshSkinned *mesh = get_instance(); \
	if(mesh == nullptr) return RET; \
	return mesh->CALL;

#define FORWARD_VOID(CALL) \
	MeshSkinned *mesh = get_instance(); \
	if(mesh == nullptr) return; \
	mesh->CALL;

int ObjectMeshSkinned::setAnimation(const char *name) const { FORWARD(0,setAnimation(name)) }
const char *ObjectMeshSkinned::getAnimation() const { FORWARD(mesh_file.get(),getAnimation()) }
int ObjectMeshSkinned::getNumFrames() const { FORWARD(0,getNumFrames()) }
float ObjectMeshSkinned::getFrameTime() const { FORWARD(0.0f,getFrameTime()) }
int ObjectMeshSkinned::getFrameFrom() const { FORWARD(-1,getFrameFrom()) }
int ObjectMeshSkinned::getFrameTo() const { FORWARD(-1,getFrameTo()) }
void ObjectMeshSkinned::setNumLayers(int num) const { FORWARD_VOID(setNumLayers(num)) }
int ObjectMeshSkinned::getNumLayers() const { FORWARD(0,getNumLayers()) }
int ObjectMeshSkinned::addLayer() const { FORWARD(-1,addLayer()) }
void ObjectMeshSkinned::removeLayer(int layer) const { FORWARD_VOID(removeLayer(layer)) }
void ObjectMeshSkinned::setLayer(int layer) const { FORWARD_VOID(setLayer(layer)) }
int ObjectMeshSkinned::getLayer() const { FORWARD(0,getLayer()) }
void ObjectMeshSkinned::setWeight(float weight) const { FORWARD_VOID(setWeight(weight)) }
float ObjectMeshSkinned::getWeight() const { FORWARD(0.0f,getWeight()) }
void ObjectMeshSkinned::setNumBuffers(int num) const { FORWARD_VOID(setNumBuffers(num)) }
int ObjectMeshSkinned::getNumBuffers() const { FORWARD(0,getNumBuffers()) }
int ObjectMeshSkinned::addBuffer() const { FORWARD(-1,addBuffer()) }
void ObjectMeshSkinned::removeBuffer(int buffer) const { FORWARD_VOID(removeBuffer(buffer)) }
void ObjectMeshSkinned::clearBuffer(int buffer) const { FORWARD_VOID(clearBuffer(buffer)) }
void ObjectMeshSkinned::copyBuffer(int dest,int src) const { FORWARD_VOID(copyBuffer(dest,src)) }
void ObjectMeshSkinned::getBuffer(int buffer,int layer) const { FORWARD_VOID(getBuffer(buffer,layer)) }
void ObjectMeshSkinned::setBuffer(int buffer,int layer) const { FORWARD_VOID(setBuffer(buffer,layer)) }
void ObjectMeshSkinned::inverseBuffer(int dest,int src) const { FORWARD_VOID(inverseBuffer(dest,src)) }
void ObjectMeshSkinned::lerpBuffer(int dest,int src0,int src1,float k) const { FORWARD_VOID(lerpBuffer(dest,src0,src1,k)) }
void ObjectMeshSkinned::mulBuffer(int dest,int src0,int src1,float k) const { FORWARD_VOID(mulBuffer(dest,src0,src1,k)) }

void ObjectMeshSkinned::setFrame(float t,int from,int to) {
	MeshSkinned *mesh = get_instance();
	if(mesh == nullptr) return;
	mesh->setFrame(t,from,to);
	updateObjectDecals();
}

/******************************************************************************\
*
* Bones
*
\******************************************************************************/

/*
 */
int ObjectMeshSkinned::getNumBones() const {
	MeshSkinned *mesh = get_mesh();
	return mesh ? mesh->getNumBones() : 0;
}

int ObjectMeshSkinned::findBone(const char *name) const {
	MeshSkinned *mesh = get_mesh();
	return mesh ? mesh->findBone(name ? name : "") : -1;
}

const char *ObjectMeshSkinned::getBoneName(int bone) const {
	MeshSkinned *mesh = get_mesh();
	if(mesh == nullptr || bone < 0 || bone >= mesh->getNumBones()) return nullptr;
	return mesh->getBoneName(bone);
}

int ObjectMeshSkinned::getBoneParent(int bone) const {
	MeshSkinned *mesh = get_mesh();
	if(mesh == nullptr || bone < 0 || bone >= mesh->getNumBones()) return -1;
	return mesh->getBoneParent(bone);
}

int ObjectMeshSkinned::getNumBoneChilds(int bone) const {
	MeshSkinned *mesh = get_mesh();
	if(mesh == nullptr || bone < 0 || bone >= mesh->getNumBones()) return 0;
	return mesh->getNumBoneChilds(bone);
}

int ObjectMeshSkinned::getBoneChild(int bone,int child) const {
	MeshSkinned *mesh = get_mesh();
	if(mesh == nullptr || bone < 0 || bone >= mesh->getNumBones()) return -1;
	if(child < 0 || child >= mesh->getNumBoneChilds(bone)) return -1;
	return mesh->getBoneChild(bone,child);
}

mat4 ObjectMeshSkinned::getBoneTransform(int bone) const {
	MeshSkinned *mesh = get_instance();
	if(mesh == nullptr) return mat4_identity;
	return mesh->getBoneTransform(bone);
}

void ObjectMeshSkinned::setBoneTransform(int bone,const mat4 &transform) {
	MeshSkinned *mesh = get_instance();
	if(mesh == nullptr) return;
	mesh->setBoneTransform(bone,transform);
	updateObjectDecals();
}

void ObjectMeshSkinned::setBoneChildsTransform(int bone,const mat4 &transform) {
	MeshSkinned *mesh = get_instance();
	if(mesh == nullptr) return;
	mesh->setBoneChildsTransform(bone,transform);
	updateObjectDecals();
}

mat4 ObjectMeshSkinned::getWorldBoneTransform(int bone) const {
	return getWorldTransform() * getBoneTransform(bone);
}

void ObjectMeshSkinned::setWorldBoneTransform(int bone,const mat4 &transform) {
	setBoneTransform(bone,getIWorldTransform() * transform);
}

void ObjectMeshSkinned::setWorldBoneChildsTransform(int bone,const mat4 &transform) {
	setBoneChildsTransform(bone,getIWorldTransform() * transform);
}

mat4 ObjectMeshSkinned::getFrameBoneTransform(int bone) const {
	MeshSkinned *mesh = get_instance();
	if(mesh == nullptr) return mat4_identity;
	return mesh->getFrameBoneTransform(bone);
}

void ObjectMeshSkinned::setFrameBoneTransform(int bone,const mat4 &transform) {
	MeshSkinned *mesh = get_instance();
	if(mesh == nullptr) return;
	mesh->setFrameBoneTransform(bone,transform);
	updateObjectDecals();
}

int ObjectMeshSkinned::isFrameBoneTransform(int bone) const {
	MeshSkinned *mesh = get_instance();
	if(mesh == nullptr) return 0;
	return mesh->isFrameBoneTransform(bone);
}
