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
		virtual ~NodeReference();
		
		// replaces the copy by one of the named file; 0 when it gives none
		int setNodeName(const char *name);
		const char *getNodeName() const { return node_name.get(); }
		Node *getNode() const { return node; }
		
		virtual int isWorldBounds() const;
		virtual const BoundBox &getBoundBox() const;
		virtual const BoundSphere &getBoundSphere() const;
		virtual const BoundBox &getWorldBoundBox() const;
		virtual const BoundSphere &getWorldBoundSphere() const;
		
		virtual void renderHandler();
		
		virtual NodeReference *clone() const;
		NodeReference *copy(NodeReference *node) const;
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
	protected:
		virtual void update_enabled();
		virtual void update_transform();
		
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
