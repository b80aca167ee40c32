/* NodeLayer: the children's node file.
 */

#include "world/NodeLayer.h"
#include "world/World.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"

/*
 */
NodeLayer::NodeLayer() : Node(NODE_LAYER) {
	
}

NodeLayer::NodeLayer(const char *name) : Node(NODE_LAYER), node_name(name) {
	
}

NodeLayer::~NodeLayer() {
	
}

void NodeLayer::setNodeName(const char *name) {
	node_name = name;
}

NodeLayer *NodeLayer::clone() const {
	return copy(new NodeLayer());
}

NodeLayer *NodeLayer::copy(NodeLayer *node) const {
	// Only the name is taken over here; Node::copy then clones the children from memory, so the
	// node file is not read again.
	node->node_name = node_name;
	Node::copy(node);
	return node;
}

/*
 */
int NodeLayer::loadWorld(const Xml *xml) {
	const Xml *x = (xml->isChild("layer") ? xml->getChild("layer") : nullptr);
	if(x == nullptr) {
		Log::error("NodeLayer::loadWorld(): can't find layer node\n");
		return 0;
	}
	node_name = x->getData();
	Vector<Node*> nodes;
	if(engine.world == nullptr || engine.world->loadNodes(node_name.get(),nodes) == 0) {
		// what the file gave before the failure goes under the layer, which
		// its owner deletes with it
		for(int i = 0; i < nodes.size(); i++) addWorldChild(nodes[i]);
		Log::error("NodeLayer::loadWorld(): can't load \"%s\" node\n",node_name.get());
		return 0;
	}
	// The children go under the layer before the base part reads its transform, so the
	// setTransform that ends Node::loadWorld carries them along.
	for(int i = 0; i < nodes.size(); i++) addWorldChild(nodes[i]);
	return Node::loadWorld(xml);
}

int NodeLayer::saveWorld(Xml *xml) const {
	xml->addChild("layer")->setData(node_name.get());
	Vector<Node*> nodes;
	// Only direct children are listed, and they go to the layer's own file; the world file gets
	// just the name.
	for(int i = 0; i < getNumChilds(); i++) nodes.append(getChild(i));
	if(engine.world == nullptr || engine.world->saveNodes(node_name.get(),nodes) == 0) {
		Log::error("NodeLayer::saveWorld(): can't save \"%s\" node\n",node_name.get());
		return 0;
	}
	return Node::saveWorld(xml);
}

int NodeLayer::saveState(const Stream &stream) const {
	// The name comes ahead of the base record, and restoreState must read in the same order. The
	// children are not part of this record.
	stream.writeString(node_name.get());
	return Node::saveState(stream);
}

int NodeLayer::restoreState(const Stream &stream) {
	try {
		// readString reports failure by throwing a message; catching it here ends the restore
		// before any base state has changed.
		node_name = stream.readString();
	} catch(const char *message) {
		Log::error("NodeLayer::restoreState(): %s",message);
		return 0;
	}
	return Node::restoreState(stream);
}
