/* NodeDummy: the grouping node.
 */

#include "world/NodeDummy.h"

// Adds no state to Node: clone makes a fresh node and Node::copy fills it.
NodeDummy::NodeDummy() : Node(NODE_DUMMY) {
	
}

NodeDummy::~NodeDummy() {
	
}

NodeDummy *NodeDummy::clone() const {
	return copy(new NodeDummy());
}

NodeDummy *NodeDummy::copy(NodeDummy *node) const {
	Node::copy(node);
	return node;
}
