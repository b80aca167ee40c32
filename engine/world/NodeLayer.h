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
		~NodeLayer() override;
		
		// the node file of the children; setting it loads nothing
		void setNodeName(const char *name);
		const char *getNodeName() const { return node_name.get(); }
		
		NodeLayer *clone() const override;
		NodeLayer *copy(NodeLayer *node) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	private:
		String node_name;
};

#endif /* __VELMORA_NODE_LAYER_H__ */
