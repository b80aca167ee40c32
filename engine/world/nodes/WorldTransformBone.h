/* WorldTransformBone: a node that follows one bone of the skinned mesh
 * object that is its parent. The bone is looked up again when the parent
 * changes or the name is set.
 */

#ifndef __VELMORA_WORLD_TRANSFORM_BONE_H__
#define __VELMORA_WORLD_TRANSFORM_BONE_H__

#include "base/String.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "world/Node.h"

class ObjectMeshSkinned;

/*
 */
class VELMORA_API WorldTransformBone : public Node {
		
	public:
		
		WorldTransformBone();
		explicit WorldTransformBone(const char *bone);
		virtual ~WorldTransformBone();
		
		void setBone(const char *bone);
		const char *getBone() const { return bone_name.get(); }
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		
		virtual void update(float ifps);
		virtual const BoundBox &getBoundBox() const;
		virtual const BoundSphere &getBoundSphere() const;
		virtual void renderVisualizer();
		
		virtual WorldTransformBone *clone() const;
		WorldTransformBone *copy(WorldTransformBone *node) const;
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
	private:
		
		float radius;
		String bone_name;
		Node *object;
		int bone;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_WORLD_TRANSFORM_BONE_H__ */
