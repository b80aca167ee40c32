/* Velmora::Object, Velmora::ObjectMeshSkinned and Velmora::ObjectMeshDynamic:
 * the engine's renderable objects as a host program sees them.
 *
 * Like Velmora::Node, each wrapper borrows its engine object and forwards to
 * the operation of the same name; create_object makes a wrapper only for a
 * node of the matching kind. Numbers of vertices, indices and bones that lie
 * outside the object read as zero and change nothing.
 *
 * The order of the virtual operations is fixed: compiled hosts rely on it.
 */

#ifndef __VELMORA_API_OBJECT_H__
#define __VELMORA_API_OBJECT_H__

#include "api/Node.h"

// the engine's own objects, behind the public ones
class Object;
class ObjectMeshSkinned;
class ObjectMeshDynamic;

namespace Velmora {

/*
 */
class VELMORA_API Object : public virtual Node {
		
	public:
		
		virtual ~Object();
		
		// a new wrapper when the node is an object, else null
		static Object *create_object(Node *node);
		static void release(Object *object);
		
		virtual int getNumSurfaces() const = 0;
		virtual int findSurface(const char *name) const = 0;
		virtual const char *getSurfaceName(int surface) const = 0;
		
		virtual void setMaterial(const char *name,int surface) = 0;
		virtual const char *getMaterialName(int surface) const = 0;
		virtual void setProperty(const char *name,int surface) = 0;
		virtual const char *getPropertyName(int surface) const = 0;
		
		using Node::setProperty;
		using Node::getPropertyName;
};

/*
 */
class VELMORA_API ObjectMeshSkinned : public virtual Object {
		
	public:
		
		virtual ~ObjectMeshSkinned();
		
		// a new wrapper when the node is a skinned mesh object, else null
		static ObjectMeshSkinned *create_object(Node *node);
		static void release(ObjectMeshSkinned *object);
		
		virtual int addLayer() = 0;
		virtual void removeLayer(int layer) = 0;
		virtual void setNumLayers(int num) = 0;
		virtual int getNumLayers() const = 0;
		virtual void setLayer(int layer) = 0;
		virtual int getLayer() const = 0;
		virtual void setWeight(float weight) = 0;
		virtual float getWeight() const = 0;
		
		virtual int addBuffer() = 0;
		virtual void removeBuffer(int buffer) = 0;
		virtual void setNumBuffers(int num) = 0;
		virtual int getNumBuffers() const = 0;
		virtual void setBuffer(int buffer,int layer) = 0;
		virtual void getBuffer(int buffer,int layer) = 0;
		virtual void clearBuffer(int buffer) = 0;
		virtual void copyBuffer(int dest,int src) = 0;
		virtual void inverseBuffer(int dest,int src) = 0;
		virtual void lerpBuffer(int dest,int src0,int src1,float weight) = 0;
		virtual void mulBuffer(int dest,int src0,int src1,float weight) = 0;
		
		// the animation's number, and the current animation's file name
		virtual int setAnimation(const char *name) = 0;
		virtual const char *getAnimation() const = 0;
		virtual int getNumFrames() const = 0;
		virtual void setFrame(float time,int from,int to) = 0;
		virtual float getFrameTime() const = 0;
		virtual int getFrameFrom() const = 0;
		virtual int getFrameTo() const = 0;
		
		virtual int getNumBones() const = 0;
		virtual int findBone(const char *name) const = 0;
		virtual const char *getBoneName(int bone) const = 0;
		virtual int getBoneParent(int bone) const = 0;
		virtual int getNumBoneChilds(int bone) const = 0;
		virtual int getBoneChild(int bone,int child) const = 0;
		virtual void setBoneTransform(int bone,const mat4 &transform) = 0;
		virtual mat4 getBoneTransform(int bone) const = 0;
		virtual void setWorldBoneTransform(int bone,const mat4 &transform) = 0;
		virtual mat4 getWorldBoneTransform(int bone) const = 0;
		virtual void setFrameBoneTransform(int bone,const mat4 &transform) = 0;
		virtual mat4 getFrameBoneTransform(int bone) const = 0;
		virtual int isFrameBoneTransform(int bone) const = 0;
};

/*
 */
class VELMORA_API ObjectMeshDynamic : public virtual Object {
		
	public:
		
		virtual ~ObjectMeshDynamic();
		
		// a new wrapper when the node is a dynamic mesh object, else null
		static ObjectMeshDynamic *create_object(Node *node);
		static void release(ObjectMeshDynamic *object);
		
		virtual int load(const char *name) = 0;
		virtual int save(const char *name) const = 0;
		
		virtual void clearSurfaces() = 0;
		virtual void updateSurfaces() = 0;
		// the new surface's number
		virtual int addSurface(const char *name) = 0;
		virtual int getSurfaceBegin(int surface) const = 0;
		virtual int getSurfaceEnd(int surface) const = 0;
		
		virtual void clearVertex() = 0;
		virtual int getNumVertex() const = 0;
		virtual void addVertex(const vec3 &vertex) = 0;
		virtual void setVertex(int num,const vec3 &vertex) = 0;
		virtual vec3 getVertex(int num) const = 0;
		virtual void addTexCoord(const vec4 &texcoord) = 0;
		virtual void setTexCoord(int num,const vec4 &texcoord) = 0;
		virtual vec4 getTexCoord(int num) const = 0;
		virtual void addNormal(const vec3 &normal) = 0;
		virtual void setNormal(int num,const vec3 &normal) = 0;
		virtual vec3 getNormal(int num) const = 0;
		
		virtual void clearIndices() = 0;
		virtual int getNumIndices() const = 0;
		virtual void addIndex(unsigned short index) = 0;
		virtual void setIndex(int num,unsigned short index) = 0;
		virtual int getIndex(int num) const = 0;
		
		virtual void addFan(int num) = 0;
		virtual void addStrip(int num) = 0;
		virtual void addQuads(int num) = 0;
		virtual void addTriangles(int num) = 0;
		
		virtual void updateBounds() = 0;
		virtual void updateNormals() = 0;
		virtual void updateTangents() = 0;
		virtual void updateIndices() = 0;
		virtual void flush() = 0;
};

/* The wrappers.
 */
class VELMORA_API ObjectInterface : public NodeInterface, public virtual Object {
		
	public:
		
		explicit ObjectInterface(::Object *object);
		virtual ~ObjectInterface();
		
		virtual int getNumSurfaces() const;
		virtual int findSurface(const char *name) const;
		virtual const char *getSurfaceName(int surface) const;
		
		virtual void setMaterial(const char *name,int surface);
		virtual const char *getMaterialName(int surface) const;
		virtual void setProperty(const char *name,int surface);
		virtual const char *getPropertyName(int surface) const;
		virtual void setProperty(const char *name) { NodeInterface::setProperty(name); }
		virtual const char *getPropertyName() const { return NodeInterface::getPropertyName(); }
		
	private:
		
		::Object *object;
};

/*
 */
class VELMORA_API ObjectMeshSkinnedInterface : public ObjectInterface, public ObjectMeshSkinned {
		
	public:
		
		explicit ObjectMeshSkinnedInterface(::ObjectMeshSkinned *skinned);
		virtual ~ObjectMeshSkinnedInterface();
		
		virtual int addLayer();
		virtual void removeLayer(int layer);
		virtual void setNumLayers(int num);
		virtual int getNumLayers() const;
		virtual void setLayer(int layer);
		virtual int getLayer() const;
		virtual void setWeight(float weight);
		virtual float getWeight() const;
		
		virtual int addBuffer();
		virtual void removeBuffer(int buffer);
		virtual void setNumBuffers(int num);
		virtual int getNumBuffers() const;
		virtual void setBuffer(int buffer,int layer);
		virtual void getBuffer(int buffer,int layer);
		virtual void clearBuffer(int buffer);
		virtual void copyBuffer(int dest,int src);
		virtual void inverseBuffer(int dest,int src);
		virtual void lerpBuffer(int dest,int src0,int src1,float weight);
		virtual void mulBuffer(int dest,int src0,int src1,float weight);
		
		virtual int setAnimation(const char *name);
		virtual const char *getAnimation() const;
		virtual int getNumFrames() const;
		virtual void setFrame(float time,int from,int to);
		virtual float getFrameTime() const;
		virtual int getFrameFrom() const;
		virtual int getFrameTo() const;
		
		virtual int getNumBones() const;
		virtual int findBone(const char *name) const;
		virtual const char *getBoneName(int bone) const;
		virtual int getBoneParent(int bone) const;
		virtual int getNumBoneChilds(int bone) const;
		virtual int getBoneChild(int bone,int child) const;
		virtual void setBoneTransform(int bone,const mat4 &transform);
		virtual mat4 getBoneTransform(int bone) const;
		virtual void setWorldBoneTransform(int bone,const mat4 &transform);
		virtual mat4 getWorldBoneTransform(int bone) const;
		virtual void setFrameBoneTransform(int bone,const mat4 &transform);
		virtual mat4 getFrameBoneTransform(int bone) const;
		virtual int isFrameBoneTransform(int bone) const;
		
	private:
		
		int is_bone(int bone) const;
		
		::ObjectMeshSkinned *skinned;
};

/*
 */
class VELMORA_API ObjectMeshDynamicInterface : public ObjectInterface, public ObjectMeshDynamic {
		
	public:
		
		explicit ObjectMeshDynamicInterface(::ObjectMeshDynamic *dynamic);
		virtual ~ObjectMeshDynamicInterface();
		
		virtual int load(const char *name);
		virtual int save(const char *name) const;
		
		virtual void clearSurfaces();
		virtual void updateSurfaces();
		virtual int addSurface(const char *name);
		virtual int getSurfaceBegin(int surface) const;
		virtual int getSurfaceEnd(int surface) const;
		
		virtual void clearVertex();
		virtual int getNumVertex() const;
		virtual void addVertex(const vec3 &vertex);
		virtual void setVertex(int num,const vec3 &vertex);
		virtual vec3 getVertex(int num) const;
		virtual void addTexCoord(const vec4 &texcoord);
		virtual void setTexCoord(int num,const vec4 &texcoord);
		virtual vec4 getTexCoord(int num) const;
		virtual void addNormal(const vec3 &normal);
		virtual void setNormal(int num,const vec3 &normal);
		virtual vec3 getNormal(int num) const;
		
		virtual void clearIndices();
		virtual int getNumIndices() const;
		virtual void addIndex(unsigned short index);
		virtual void setIndex(int num,unsigned short index);
		virtual int getIndex(int num) const;
		
		virtual void addFan(int num);
		virtual void addStrip(int num);
		virtual void addQuads(int num);
		virtual void addTriangles(int num);
		
		virtual void updateBounds();
		virtual void updateNormals();
		virtual void updateTangents();
		virtual void updateIndices();
		virtual void flush();
		
	private:
		
		int is_vertex(int num) const;
		
		::ObjectMeshDynamic *dynamic;
};

} /* namespace Velmora */

#endif /* __VELMORA_API_OBJECT_H__ */
