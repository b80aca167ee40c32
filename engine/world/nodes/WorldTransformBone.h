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
		~WorldTransformBone() override;
		
		void setBone(const char *bone);
		const char *getBone() const { return bone_name.get(); }
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		
		void update(float ifps) override;
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		void renderVisualizer() override;
		
		WorldTransformBone *clone() const override;
		WorldTransformBone *copy(WorldTransformBone *node) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	private:
		
		float radius;
		String bone_name;
		Node *object;
		int bone;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_WORLD_TRANSFORM_BONE_H__ */
