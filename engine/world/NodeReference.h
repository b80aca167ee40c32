/* NodeReference: places a private copy of the node tree of a node file.
 *
 * The copy is not a child of the reference: it follows the reference's
 * transform and enabled state, is filed in the spatial trees like any node,
 * and only the reference deletes it. The reference's bounds are the copy's
 * world bounds.
 */

#ifndef __VELMORA_NODE_REFERENCE_H__
#define __VELMORA_NODE_REFERENCE_H__

#include "world/Node.h"

/*
 */
class VELMORA_API NodeReference : public Node {
	public:
		NodeReference();
		explicit NodeReference(const char *name);
		~NodeReference() override;
		
		// replaces the copy by one of the named file; 0 when it gives none
		int setNodeName(const char *name);
		const char *getNodeName() const { return node_name.get(); }
		Node *getNode() const { return node; }
		
		int isWorldBounds() const override;
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		const BoundBox &getWorldBoundBox() const override;
		const BoundSphere &getWorldBoundSphere() const override;
		
		void renderHandler() override;
		
		NodeReference *clone() const override;
		NodeReference *copy(NodeReference *node) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	protected:
		void update_enabled() override;
		void update_transform() override;
		
	private:
		void delete_node();
		void take_bounds();
		
		String node_name;
		Node *node;
		mat4 node_transform;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_NODE_REFERENCE_H__ */
