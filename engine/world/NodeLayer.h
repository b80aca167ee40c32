/* NodeLayer: a grouping node whose children live in a node file of their
 * own instead of in the world file.
 */

#ifndef __VELMORA_NODE_LAYER_H__
#define __VELMORA_NODE_LAYER_H__

#include "world/Node.h"

/*
 */
class VELMORA_API NodeLayer : public Node {
	public:
		NodeLayer();
		explicit NodeLayer(const char *name);
		virtual ~NodeLayer();
		
		// the node file of the children; setting it loads nothing
		void setNodeName(const char *name);
		const char *getNodeName() const { return node_name.get(); }
		
		virtual NodeLayer *clone() const;
		NodeLayer *copy(NodeLayer *node) const;
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
	private:
		String node_name;
};

#endif /* __VELMORA_NODE_LAYER_H__ */
