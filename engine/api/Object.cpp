/* Velmora::Object, ObjectMeshSkinned and ObjectMeshDynamic: the forwarding
 * wrappers of engine objects.
 */

#include "api/Object.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "objects/Object.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "world/Node.h"

namespace Velmora {

namespace {

inline ::mat4 engine_mat4(const mat4 &m) {
	::mat4 ret;
	for(int i = 0; i < 16; i++) ret.mat[i] = m.mat[i];
	return ret;
}

inline mat4 public_mat4(const ::mat4 &m) {
	return mat4(m.mat);
}

// the engine's fourth word is 0 on the way in and dropped on the way out
inline ::vec3 engine_vec3(const vec3 &v) { return ::vec3(v.x,v.y,v.z); }
inline vec3 public_vec3(const ::vec3 &v) { return vec3(v.x,v.y,v.z); }
inline ::vec4 engine_vec4(const vec4 &v) { return ::vec4(v.x,v.y,v.z,v.w); }
inline vec4 public_vec4(const ::vec4 &v) { return vec4(v.x,v.y,v.z,v.w); }

::Node *engine_node(Node *node) {
	return GetNodeInterface(node);
}

} // namespace

/******************************************************************************\
*
* Object
*
\******************************************************************************/

/*
 */
Object::~Object() {
	
}

Object *Object::create_object(Node *node) {
	::Node *n = engine_node(node);
	if(n == nullptr || n->isObject() == 0) return nullptr;
	return new ObjectInterface(static_cast<::Object*>(n));
}

void Object::release(Object *object) {
	delete object;
}

/*
 */
ObjectInterface::ObjectInterface(::Object *o) : NodeInterface(o), object(o) {
	
}

ObjectInterface::~ObjectInterface() {
	
}

int ObjectInterface::getNumSurfaces() const { return object->getNumSurfaces(); }
int ObjectInterface::findSurface(const char *name) const { return object->findSurface(name); }
const char *ObjectInterface::getSurfaceName(int surface) const {
	if(surface < 0 || surface >= object->getNumSurfaces()) return nullptr;
	return object->getSurfaceName(surface);
}

void ObjectInterface::setMaterial(const char *name,int surface) { object->setMaterial(name,surface); }
const char *ObjectInterface::getMaterialName(int surface) const { return object->getMaterialName(surface); }
void ObjectInterface::setProperty(const char *name,int surface) { object->setProperty(name,surface); }
const char *ObjectInterface::getPropertyName(int surface) const { return object->getPropertyName(surface); }

/******************************************************************************\
*
* ObjectMeshSkinned
*
\******************************************************************************/

/*
 */
ObjectMeshSkinned::~ObjectMeshSkinned() {
	
}

ObjectMeshSkinned *ObjectMeshSkinned::create_object(Node *node) {
	::Node *n = engine_node(node);
	if(n == nullptr || n->getType() != ::Node::OBJECT_MESH_SKINNED) return nullptr;
	return new ObjectMeshSkinnedInterface(static_cast<::ObjectMeshSkinned*>(n));
}

void ObjectMeshSkinned::release(ObjectMeshSkinned *object) {
	delete object;
}

/*
 */
ObjectMeshSkinnedInterface::ObjectMeshSkinnedInterface(::ObjectMeshSkinned *s) : ObjectInterface(s), skinned(s) {
	
}

ObjectMeshSkinnedInterface::~ObjectMeshSkinnedInterface() {
	
}

int ObjectMeshSkinnedInterface::is_bone(int bone) const {
	return (bone >= 0 && bone < skinned->getNumBones());
}

int ObjectMeshSkinnedInterface::addLayer() { return skinned->addLayer(); }
void ObjectMeshSkinnedInterface::removeLayer(int layer) { skinned->removeLayer(layer); }
void ObjectMeshSkinnedInterface::setNumLayers(int num) { skinned->setNumLayers(num); }
int ObjectMeshSkinnedInterface::getNumLayers() const { return skinned->getNumLayers(); }
void ObjectMeshSkinnedInterface::setLayer(int layer) { skinned->setLayer(layer); }
int ObjectMeshSkinnedInterface::getLayer() const { return skinned->getLayer(); }
void ObjectMeshSkinnedInterface::setWeight(float weight) { skinned->setWeight(weight); }
float ObjectMeshSkinnedInterface::getWeight() const { return skinned->getWeight(); }

int ObjectMeshSkinnedInterface::addBuffer() { return skinned->addBuffer(); }
void ObjectMeshSkinnedInterface::removeBuffer(int buffer) { skinned->removeBuffer(buffer); }
void ObjectMeshSkinnedInterface::setNumBuffers(int num) { skinned->setNumBuffers(num); }
int ObjectMeshSkinnedInterface::getNumBuffers() const { return skinned->getNumBuffers(); }
void ObjectMeshSkinnedInterface::setBuffer(int buffer,int layer) { skinned->setBuffer(buffer,layer); }
void ObjectMeshSkinnedInterface::getBuffer(int buffer,int layer) { skinned->getBuffer(buffer,layer); }
void ObjectMeshSkinnedInterface::clearBuffer(int buffer) { skinned->clearBuffer(buffer); }
void ObjectMeshSkinnedInterface::copyBuffer(int dest,int src) { skinned->copyBuffer(dest,src); }
void ObjectMeshSkinnedInterface::inverseBuffer(int dest,int src) { skinned->inverseBuffer(dest,src); }
void ObjectMeshSkinnedInterface::lerpBuffer(int dest,int src0,int src1,float weight) { skinned->lerpBuffer(dest,src0,src1,weight); }
void ObjectMeshSkinnedInterface::mulBuffer(int dest,int src0,int src1,float weight) { skinned->mulBuffer(dest,src0,src1,weight); }

int ObjectMeshSkinnedInterface::setAnimation(const char *name) { return skinned->setAnimation(name); }
const char *ObjectMeshSkinnedInterface::getAnimation() const { return skinned->getAnimation(); }
int ObjectMeshSkinnedInterface::getNumFrames() const { return skinned->getNumFrames(); }
void ObjectMeshSkinnedInterface::setFrame(float time,int from,int to) { skinned->setFrame(time,from,to); }
float ObjectMeshSkinnedInterface::getFrameTime() const { return skinned->getFrameTime(); }
int ObjectMeshSkinnedInterface::getFrameFrom() const { return skinned->getFrameFrom(); }
int ObjectMeshSkinnedInterface::getFrameTo() const { return skinned->getFrameTo(); }

int ObjectMeshSkinnedInterface::getNumBones() const { return skinned->getNumBones(); }
int ObjectMeshSkinnedInterface::findBone(const char *name) const { return skinned->findBone(name); }
const char *ObjectMeshSkinnedInterface::getBoneName(int bone) const { return is_bone(bone) ? skinned->getBoneName(bone) : nullptr; }
int ObjectMeshSkinnedInterface::getBoneParent(int bone) const { return is_bone(bone) ? skinned->getBoneParent(bone) : -1; }
int ObjectMeshSkinnedInterface::getNumBoneChilds(int bone) const { return is_bone(bone) ? skinned->getNumBoneChilds(bone) : 0; }
int ObjectMeshSkinnedInterface::getBoneChild(int bone,int child) const {
	if(is_bone(bone) == 0 || child < 0 || child >= skinned->getNumBoneChilds(bone)) return -1;
	return skinned->getBoneChild(bone,child);
}
void ObjectMeshSkinnedInterface::setBoneTransform(int bone,const mat4 &transform) { if(is_bone(bone)) skinned->setBoneTransform(bone,engine_mat4(transform)); }
mat4 ObjectMeshSkinnedInterface::getBoneTransform(int bone) const { return is_bone(bone) ? public_mat4(skinned->getBoneTransform(bone)) : mat4(); }
void ObjectMeshSkinnedInterface::setWorldBoneTransform(int bone,const mat4 &transform) { if(is_bone(bone)) skinned->setWorldBoneTransform(bone,engine_mat4(transform)); }
mat4 ObjectMeshSkinnedInterface::getWorldBoneTransform(int bone) const { return is_bone(bone) ? public_mat4(skinned->getWorldBoneTransform(bone)) : mat4(); }
void ObjectMeshSkinnedInterface::setFrameBoneTransform(int bone,const mat4 &transform) { if(is_bone(bone)) skinned->setFrameBoneTransform(bone,engine_mat4(transform)); }
mat4 ObjectMeshSkinnedInterface::getFrameBoneTransform(int bone) const { return is_bone(bone) ? public_mat4(skinned->getFrameBoneTransform(bone)) : mat4(); }
int ObjectMeshSkinnedInterface::isFrameBoneTransform(int bone) const { return is_bone(bone) ? skinned->isFrameBoneTransform(bone) : 0; }

/******************************************************************************\
*
* ObjectMeshDynamic
*
\******************************************************************************/

/*
 */
ObjectMeshDynamic::~ObjectMeshDynamic() {
	
}

ObjectMeshDynamic *ObjectMeshDynamic::create_object(Node *node) {
	::Node *n = engine_node(node);
	if(n == nullptr || n->getType() != ::Node::OBJECT_MESH_DYNAMIC) return nullptr;
	return new ObjectMeshDynamicInterface(static_cast<::ObjectMeshDynamic*>(n));
}

void ObjectMeshDynamic::release(ObjectMeshDynamic *object) {
	delete object;
}

/*
 */
ObjectMeshDynamicInterface::ObjectMeshDynamicInterface(::ObjectMeshDynamic *d) : ObjectInterface(d), dynamic(d) {
	
}

ObjectMeshDynamicInterface::~ObjectMeshDynamicInterface() {
	
}

int ObjectMeshDynamicInterface::is_vertex(int num) const {
	return (num >= 0 && num < dynamic->getNumVertex());
}

int ObjectMeshDynamicInterface::load(const char *name) { return dynamic->load(name); }
int ObjectMeshDynamicInterface::save(const char *name) const { return dynamic->save(name); }

void ObjectMeshDynamicInterface::clearSurfaces() { dynamic->clearSurfaces(); }
void ObjectMeshDynamicInterface::updateSurfaces() { dynamic->updateSurfaces(); }
int ObjectMeshDynamicInterface::addSurface(const char *name) {
	dynamic->addSurface(name);
	return dynamic->getNumSurfaces() - 1;
}
int ObjectMeshDynamicInterface::getSurfaceBegin(int surface) const { return dynamic->getSurfaceBegin(surface); }
int ObjectMeshDynamicInterface::getSurfaceEnd(int surface) const { return dynamic->getSurfaceEnd(surface); }

void ObjectMeshDynamicInterface::clearVertex() { dynamic->clearVertex(); }
int ObjectMeshDynamicInterface::getNumVertex() const { return dynamic->getNumVertex(); }
void ObjectMeshDynamicInterface::addVertex(const vec3 &vertex) { dynamic->addVertex(engine_vec3(vertex)); }
void ObjectMeshDynamicInterface::setVertex(int num,const vec3 &vertex) { if(is_vertex(num)) dynamic->setVertex(num,engine_vec3(vertex)); }
vec3 ObjectMeshDynamicInterface::getVertex(int num) const { return is_vertex(num) ? public_vec3(dynamic->getVertex(num)) : vec3(); }
void ObjectMeshDynamicInterface::addTexCoord(const vec4 &texcoord) { dynamic->addTexCoord(engine_vec4(texcoord)); }
void ObjectMeshDynamicInterface::setTexCoord(int num,const vec4 &texcoord) { if(is_vertex(num)) dynamic->setTexCoord(num,engine_vec4(texcoord)); }
vec4 ObjectMeshDynamicInterface::getTexCoord(int num) const { return is_vertex(num) ? public_vec4(dynamic->getTexCoord(num)) : vec4(); }
void ObjectMeshDynamicInterface::addNormal(const vec3 &normal) { dynamic->addNormal(engine_vec3(normal)); }
void ObjectMeshDynamicInterface::setNormal(int num,const vec3 &normal) { if(is_vertex(num)) dynamic->setNormal(num,engine_vec3(normal)); }
vec3 ObjectMeshDynamicInterface::getNormal(int num) const { return is_vertex(num) ? public_vec3(dynamic->getNormal(num)) : vec3(); }

void ObjectMeshDynamicInterface::clearIndices() { dynamic->clearIndices(); }
int ObjectMeshDynamicInterface::getNumIndices() const { return dynamic->getNumIndices(); }
void ObjectMeshDynamicInterface::addIndex(unsigned short index) { dynamic->addIndex(index); }
void ObjectMeshDynamicInterface::setIndex(int num,unsigned short index) {
	if(num >= 0 && num < dynamic->getNumIndices()) dynamic->setIndex(num,index);
}
int ObjectMeshDynamicInterface::getIndex(int num) const {
	if(num < 0 || num >= dynamic->getNumIndices()) return 0;
	return dynamic->getIndex(num);
}

void ObjectMeshDynamicInterface::addFan(int num) { dynamic->addFan(num); }
void ObjectMeshDynamicInterface::addStrip(int num) { dynamic->addStrip(num); }
void ObjectMeshDynamicInterface::addQuads(int num) { dynamic->addQuads(num); }
void ObjectMeshDynamicInterface::addTriangles(int num) { dynamic->addTriangles(num); }

void ObjectMeshDynamicInterface::updateBounds() { dynamic->updateBounds(); }
void ObjectMeshDynamicInterface::updateNormals() { dynamic->updateNormals(); }
void ObjectMeshDynamicInterface::updateTangents() { dynamic->updateTangents(); }
void ObjectMeshDynamicInterface::updateIndices() { dynamic->updateIndices(); }
void ObjectMeshDynamicInterface::flush() { dynamic->flush(); }

} /* namespace Velmora */
