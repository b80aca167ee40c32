/* BodyRagDoll: a ragdoll body on a skinned mesh object.
 *
 * One rigid body per bone, each carried by an ObjectDummy the ragdoll owns,
 * joined by ball joints. In frame-based mode a bone with its flag set follows
 * the animation (moved kinematically with matching velocities so it still
 * pushes the world), a bone with its flag clear is simulated and drives the
 * mesh; otherwise every bone is simulated. The ragdoll itself has no shapes.
 *
 * Sources: BodyRagDoll.cpp (bones, binding, frame exchange, step),
 *          BodyRagDollRecords.cpp (world elements, states, copying)
 */

#ifndef __VELMORA_BODY_RAGDOLL_H__
#define __VELMORA_BODY_RAGDOLL_H__

#include "base/Allocator.h"
#include "base/Vector.h"
#include "math/Mat4.h"
#include "physics/bodies/Body.h"

class Node;
class ObjectDummy;
class ObjectMeshSkinned;

/*
 */
class VELMORA_API BodyRagDoll : public Body, public Allocator<BodyRagDoll,64> {
	public:
		using Allocator<BodyRagDoll,64>::operator new;
		using Allocator<BodyRagDoll,64>::operator delete;
		
		enum {
			TYPE = BODY_RAGDOLL,
		};
		
		BodyRagDoll();
		explicit BodyRagDoll(Object *object);
		~BodyRagDoll() override;
		
		void setFrameBased(int based) { frame_based = (based != 0); }
		int isFrameBased() const { return frame_based; }
		// clamped to 0..1
		void setRigidity(float rigidity);
		float getRigidity() const { return rigidity; }
		
		// bones; an index outside the list gives null, identity and 0
		int getNumBones() const { return bones.size(); }
		const char *getBoneName(int bone) const;
		int findBone(const char *name) const;
		const mat4 &getBoneTransform(int bone) const;
		void setBoneFrameBased(int bone,int flag);
		int isBoneFrameBased(int bone) const;
		Body *getBoneBody(int bone) const;
		ObjectDummy *getBoneObject(int bone) const;
		// the mesh bone a ragdoll bone is bound to, -1 when unbound
		int getBoneIndex(int bone) const;
		
		// replaces the bones by hulls over the mesh's weighted vertices
		int createBones(float error,float threshold,int capsules);
		// replaces the bones by clones of the bodies in a node hierarchy
		void setBones(Node *root);
		// the bones as a new hierarchy; null without bones
		Node *getBones() const;
		
		// over all bone shapes; a total is spread by volume
		float getMass() const;
		void setMass(float mass);
		
		// the per-frame exchange with the skinned mesh
		void updateBones();
		
		int isChild(const Body *body) const override;
		int getNumChilds() const override { return bones.size(); }
		int findChild(const char *name) const override { return findBone(name); }
		Body *getChild(int num) const override { return getBoneBody(num); }
		
		void accumulate(float ifps) override;
		
		Body *clone(Object *object) const override;
		BodyRagDoll *copy(BodyRagDoll *body) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	protected:
		void update_object() override;
		void update_enabled() override;
		void update_transform(int mode) override;
		void update_shapes() override;
		void update_bounds() override;
		
	private:
		struct BBone {
			BBone();
			ObjectDummy *object;		// carrier, owned
			Body *body;					// the carrier's body
			int bone;					// mesh bone, -1 while unbound
			int num_childs;				// unbound mesh children moved along
			int frame_based;
			mat4 transform;				// bone from body
			mat4 itransform;			// body from bone
			mat4 animation_transform;	// world pose the animation asks for
			vec3 linear_velocity;
			vec3 angular_velocity;
		};
		
		void bind_bones();
		void clear_bones();
		void delete_bone(int num);
		// the mesh bone of a record when it indexes the mesh, else -1
		int mesh_bone(const ObjectMeshSkinned *skinned,int num) const;
		ObjectMeshSkinned *get_skinned() const;
		void write_back(ObjectMeshSkinned *skinned,const mat4 &iworld,int num);
		void attach_bone(BBone &b,ObjectDummy *object);
		
		int frame_based;
		float rigidity;
		Vector<BBone,short> bones;
};

#endif /* __VELMORA_BODY_RAGDOLL_H__ */
