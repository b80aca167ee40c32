/* BodyRagDoll: a ragdoll body on a skinned mesh object.
 *
 * For now the least the object needs: the bones the ragdoll drives, with
 * their object-space transforms, written into the object's pose after its
 * playback and controlled mode each update. The bone bodies join later.
 */

#ifndef __VELMORA_BODY_RAGDOLL_H__
#define __VELMORA_BODY_RAGDOLL_H__

#include "base/Vector.h"
#include "math/Mat4.h"
#include "physics/Body.h"

/*
 */
class VELMORA_API BodyRagDoll : public Body {
	public:
		enum {
			TYPE = 2,
		};
		
		BodyRagDoll();
		virtual ~BodyRagDoll();
		
		// a bone the ragdoll holds at a transform of the object's space
		void setBoneTransform(int bone,const mat4 &transform);
		int getNumBones() const { return bones.size(); }
		
		// writes the held bones into the object's pose
		void updateBones();
		
	private:
		struct Bone {
			int bone;
			mat4 transform;
		};
		Vector<Bone> bones;
};

#endif /* __VELMORA_BODY_RAGDOLL_H__ */
