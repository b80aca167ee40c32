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
// These stay at global scope, so inside the namespace the engine's classes need the leading :: to
// be told from the public classes of the same name. Pointers to them need no full definition here;
// the downcasts in create_object do.
class ObjectMeshSkinned;
class ObjectMeshDynamic;

namespace Velmora {

/*
 */
class VELMORA_API Object : public virtual Node {
		
	public:
		
		~Object() override;
		
		// a new wrapper when the node is an object, else null
		static Object *create_object(Node *node);
		// Ends only this wrapper. The Node wrapper that was given to create_object is a separate
		// object and still needs its own release.
		static void release(Object *object);
		
		virtual int getNumSurfaces() const = 0;
		virtual int findSurface(const char *name) const = 0;
		// Null for a number outside 0 to getNumSurfaces() - 1.
		virtual const char *getSurfaceName(int surface) const = 0;
		
		// The surface number goes to the engine object as given, here and in the three operations
		// below.
		virtual void setMaterial(const char *name,int surface) = 0;
		virtual const char *getMaterialName(int surface) const = 0;
		// On its own this two-argument form would hide the one-argument setProperty of Node; the
		// using declarations below keep both callable on an Object.
		virtual void setProperty(const char *name,int surface) = 0;
		virtual const char *getPropertyName(int surface) const = 0;
		
		using Node::setProperty;
		using Node::getPropertyName;
};

/*
 */
class VELMORA_API ObjectMeshSkinned : public virtual Object {
		
	public:
		
		~ObjectMeshSkinned() override;
		
		// a new wrapper when the node is a skinned mesh object, else null
		static ObjectMeshSkinned *create_object(Node *node);
		// The parameter type differs from that of Object::release, which this one hides when
		// called by this class's name.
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
		// Nothing comes back to the caller: the result is void, and both numbers are passed on in
		// the same order as for setBuffer, buffer first.
		virtual void getBuffer(int buffer,int layer) = 0;
		virtual void clearBuffer(int buffer) = 0;
		// The destination comes first in this and the three operations below.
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
		// Null for a bone number outside the skeleton.
		virtual const char *getBoneName(int bone) const = 0;
		// Gives -1 for a bone number outside the skeleton.
		virtual int getBoneParent(int bone) const = 0;
		virtual int getNumBoneChilds(int bone) const = 0;
		// The bone is tested before the child, because the child count is asked of that bone. With
		// two children, 0 and 1 are passed on, while 2 or a negative number gives -1.
		virtual int getBoneChild(int bone,int child) const = 0;
		virtual void setBoneTransform(int bone,const mat4 &transform) = 0;
		// A bone number outside the skeleton gives a default mat4, which is the identity and not
		// sixteen zeros, so the result alone does not tell a bad number from a bone at rest. The
		// two getters below do the same.
		virtual mat4 getBoneTransform(int bone) const = 0;
		virtual void setWorldBoneTransform(int bone,const mat4 &transform) = 0;
		virtual mat4 getWorldBoneTransform(int bone) const = 0;
		virtual void setFrameBoneTransform(int bone,const mat4 &transform) = 0;
		virtual mat4 getFrameBoneTransform(int bone) const = 0;
		// Gives 0 for a bone number outside the skeleton, the same as for a bone without such a
		// transform.
		virtual int isFrameBoneTransform(int bone) const = 0;
};

/*
 */
class VELMORA_API ObjectMeshDynamic : public virtual Object {
		
	public:
		
		~ObjectMeshDynamic() override;
		
		// a new wrapper when the node is a dynamic mesh object, else null
		static ObjectMeshDynamic *create_object(Node *node);
		static void release(ObjectMeshDynamic *object);
		
		virtual int load(const char *name) = 0;
		virtual int save(const char *name) const = 0;
		
		virtual void clearSurfaces() = 0;
		virtual void updateSurfaces() = 0;
		// the new surface's number
		virtual int addSurface(const char *name) = 0;
		// Both ends of the range come straight from the engine object, with no test of the surface
		// number in the wrapper.
		virtual int getSurfaceBegin(int surface) const = 0;
		virtual int getSurfaceEnd(int surface) const = 0;
		
		virtual void clearVertex() = 0;
		virtual int getNumVertex() const = 0;
		virtual void addVertex(const vec3 &vertex) = 0;
		// Replaces an existing vertex only and never grows the mesh: with four vertices, 0 to 3
		// are written and 4 is ignored. New ones go through addVertex.
		virtual void setVertex(int num,const vec3 &vertex) = 0;
		virtual vec3 getVertex(int num) const = 0;
		virtual void addTexCoord(const vec4 &texcoord) = 0;
		// The number is checked against the vertex count, as it is for setVertex and setNormal, so
		// the vertices have to be added before this has an effect.
		virtual void setTexCoord(int num,const vec4 &texcoord) = 0;
		virtual vec4 getTexCoord(int num) const = 0;
		virtual void addNormal(const vec3 &normal) = 0;
		virtual void setNormal(int num,const vec3 &normal) = 0;
		virtual vec3 getNormal(int num) const = 0;
		
		virtual void clearIndices() = 0;
		virtual int getNumIndices() const = 0;
		// Sixteen bits limit an index to 65535; a larger int converts silently at the call, so
		// 65536 would arrive as 0.
		virtual void addIndex(unsigned short index) = 0;
		virtual void setIndex(int num,unsigned short index) = 0;
		// An outside number gives 0, which is also a valid index, so compare with getNumIndices()
		// to tell the two apart.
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
		
		// Hands the same pointer to NodeInterface and keeps it again with its own type, so node
		// and surface operations act on one engine object without a cast at each call.
		explicit ObjectInterface(::Object *object);
		~ObjectInterface() override;
		
		int getNumSurfaces() const override;
		int findSurface(const char *name) const override;
		const char *getSurfaceName(int surface) const override;
		
		void setMaterial(const char *name,int surface) override;
		const char *getMaterialName(int surface) const override;
		void setProperty(const char *name,int surface) override;
		const char *getPropertyName(int surface) const override;
		// The two-argument override above hides the one NodeInterface supplies, so this repeats it
		// for callers that hold an ObjectInterface; it reaches the same engine node.
		void setProperty(const char *name) override { NodeInterface::setProperty(name); }
		const char *getPropertyName() const override { return NodeInterface::getPropertyName(); }
		
	private:
		
		::Object *object;
};

/*
 */
class VELMORA_API ObjectMeshSkinnedInterface : public ObjectInterface, public ObjectMeshSkinned {
		
	public:
		
		// The caller must have checked the kind already, as create_object does by node type before
		// its static_cast; nothing is tested here.
		explicit ObjectMeshSkinnedInterface(::ObjectMeshSkinned *skinned);
		~ObjectMeshSkinnedInterface() override;
		
		int addLayer() override;
		void removeLayer(int layer) override;
		void setNumLayers(int num) override;
		int getNumLayers() const override;
		void setLayer(int layer) override;
		int getLayer() const override;
		void setWeight(float weight) override;
		float getWeight() const override;
		
		int addBuffer() override;
		void removeBuffer(int buffer) override;
		void setNumBuffers(int num) override;
		int getNumBuffers() const override;
		void setBuffer(int buffer,int layer) override;
		void getBuffer(int buffer,int layer) override;
		void clearBuffer(int buffer) override;
		void copyBuffer(int dest,int src) override;
		void inverseBuffer(int dest,int src) override;
		void lerpBuffer(int dest,int src0,int src1,float weight) override;
		void mulBuffer(int dest,int src0,int src1,float weight) override;
		
		int setAnimation(const char *name) override;
		const char *getAnimation() const override;
		int getNumFrames() const override;
		void setFrame(float time,int from,int to) override;
		float getFrameTime() const override;
		int getFrameFrom() const override;
		int getFrameTo() const override;
		
		int getNumBones() const override;
		int findBone(const char *name) const override;
		const char *getBoneName(int bone) const override;
		int getBoneParent(int bone) const override;
		int getNumBoneChilds(int bone) const override;
		int getBoneChild(int bone,int child) const override;
		void setBoneTransform(int bone,const mat4 &transform) override;
		mat4 getBoneTransform(int bone) const override;
		void setWorldBoneTransform(int bone,const mat4 &transform) override;
		mat4 getWorldBoneTransform(int bone) const override;
		void setFrameBoneTransform(int bone,const mat4 &transform) override;
		mat4 getFrameBoneTransform(int bone) const override;
		int isFrameBoneTransform(int bone) const override;
		
	private:
		
		// Gives 1 for 0 to getNumBones() - 1, else 0. The count is asked of the engine object at
		// each call and not stored, so the test follows a change in the skeleton.
		int is_bone(int bone) const;
		
		::ObjectMeshSkinned *skinned;
};

/*
 */
class VELMORA_API ObjectMeshDynamicInterface : public ObjectInterface, public ObjectMeshDynamic {
		
	public:
		
		// The pointer also goes up to ObjectInterface, and from there to NodeInterface, so all
		// three levels refer to one engine object.
		explicit ObjectMeshDynamicInterface(::ObjectMeshDynamic *dynamic);
		~ObjectMeshDynamicInterface() override;
		
		int load(const char *name) override;
		int save(const char *name) const override;
		
		void clearSurfaces() override;
		void updateSurfaces() override;
		// The number is worked out after the engine call as the surface count less one: a mesh
		// with three surfaces then has four, and the result is 3. This relies on the engine adding
		// at the end.
		int addSurface(const char *name) override;
		int getSurfaceBegin(int surface) const override;
		int getSurfaceEnd(int surface) const override;
		
		void clearVertex() override;
		int getNumVertex() const override;
		void addVertex(const vec3 &vertex) override;
		void setVertex(int num,const vec3 &vertex) override;
		vec3 getVertex(int num) const override;
		void addTexCoord(const vec4 &texcoord) override;
		void setTexCoord(int num,const vec4 &texcoord) override;
		vec4 getTexCoord(int num) const override;
		void addNormal(const vec3 &normal) override;
		void setNormal(int num,const vec3 &normal) override;
		vec3 getNormal(int num) const override;
		
		void clearIndices() override;
		int getNumIndices() const override;
		void addIndex(unsigned short index) override;
		// Tested against the index count and not with is_vertex, since a mesh can have more
		// indices than vertices. The index value itself is not compared with the vertex count.
		void setIndex(int num,unsigned short index) override;
		int getIndex(int num) const override;
		
		void addFan(int num) override;
		void addStrip(int num) override;
		void addQuads(int num) override;
		void addTriangles(int num) override;
		
		void updateBounds() override;
		void updateNormals() override;
		void updateTangents() override;
		void updateIndices() override;
		void flush() override;
		
	private:
		
		// Guards the numbered access to vertices, texture coordinates and normals alike. The count
		// is read at each call, so after clearVertex leaves none, every number fails.
		int is_vertex(int num) const;
		
		::ObjectMeshDynamic *dynamic;
};

} /* namespace Velmora */

#endif /* __VELMORA_API_OBJECT_H__ */
