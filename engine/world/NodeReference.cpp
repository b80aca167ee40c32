/* NodeReference: the private copy of a node file.
 */

#include "world/NodeReference.h"
#include "world/World.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "render/renderer/Visualizer.h"

/*
 */
NodeReference::NodeReference() : Node(NODE_REFERENCE), node(nullptr), bound_box(vec3_zero,vec3_zero) {
	bound_sphere.clear();
}

NodeReference::NodeReference(const char *name) : Node(NODE_REFERENCE), node(nullptr), bound_box(vec3_zero,vec3_zero) {
	bound_sphere.clear();
	// The result is dropped: if the load fails, the reference exists with its name set and node
	// null, so every use of node has to allow for null.
	setNodeName(name);
}

NodeReference::~NodeReference() {
	// The copy hangs on the node pointer, not in the child list, so the reference has to delete it
	// itself.
	delete_node();
}

/* The copy goes root first; its nodes' children are copy nodes too.
 */
void NodeReference::delete_node() {
	if(node == nullptr) return;
	Vector<Node*> nodes;
	node->getHierarchy(nodes);
	// The list is complete before the first delete, and node is already null, so update_enabled
	// and update_transform cannot reach a copy that is being torn down.
	node = nullptr;
	for(int i = 0; i < nodes.size(); i++) delete nodes[i];
	bound_box.clear();
	bound_sphere.clear();
}

// Needs a non-null node. Both bounds are the copy root's world bounds, so this has to run after
// the copy has moved.
void NodeReference::take_bounds() {
	bound_box = node->getWorldBoundBox();
	bound_sphere = node->getWorldBoundSphere();
	update_world_position();
}

int NodeReference::setNodeName(const char *name) {
	node_name = name;
	delete_node();
	node = (engine.world) ? engine.world->loadNode(node_name.get()) : nullptr;
	if(node == nullptr) {
		Log::error("NodeReference::setNodeName(): can't load \"%s\" node\n",node_name.get());
		return 0;
	}
	node->setEnabled(isEnabled());
	// The root's transform from the file is kept as its offset from the reference. It must be read
	// before setWorldTransform replaces it. With plain translations, a reference at x = 10 and an
	// offset of 2 put the copy at x = 12.
	node_transform = node->getTransform();
	node->setWorldTransform(world_transform * node_transform);
	// the copy's positions take their bounds now, not at the next update
	Vector<Node*> nodes;
	node->getHierarchy(nodes);
	for(int i = 0; i < nodes.size(); i++) nodes[i]->update_world_position();
	take_bounds();
	return 1;
}

/*
 */
int NodeReference::isWorldBounds() const {
	// The stored bounds are already in world space, which is why the local and world getters
	// return the same members.
	return 1;
}

const BoundBox &NodeReference::getBoundBox() const {
	return bound_box;
}

const BoundSphere &NodeReference::getBoundSphere() const {
	return bound_sphere;
}

const BoundBox &NodeReference::getWorldBoundBox() const {
	return bound_box;
}

const BoundSphere &NodeReference::getWorldBoundSphere() const {
	return bound_sphere;
}

void NodeReference::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(1.0f,1.0f,1.0f,1.0f));
}

/*
 */
void NodeReference::update_enabled() {
	if(node) node->setEnabled(isEnabled());
	Node::update_enabled();
}

void NodeReference::update_transform() {
	if(node) {
		node->setWorldTransform(world_transform * node_transform);
		take_bounds();
	}
	Node::update_transform();
}

/*
 */
NodeReference *NodeReference::clone() const {
	return copy(new NodeReference());
}

NodeReference *NodeReference::copy(NodeReference *n) const {
	n->node_name = node_name;
	n->delete_node();
	// The copy is cloned from memory, so changes made to it since loading carry over.
	// node_transform has to be set before Node::copy, whose last step sets the transform and so
	// places the clone by that offset.
	if(node) n->node = node->clone();
	n->node_transform = node_transform;
	Node::copy(n);
	return n;
}

/*
 */
int NodeReference::loadWorld(const Xml *xml) {
	const Xml *x = (xml->isChild("reference") ? xml->getChild("reference") : nullptr);
	if(x == nullptr) {
		Log::error("NodeReference::loadWorld(): can't find reference node\n");
		return 0;
	}
	// A failed load does not fail the element: the reference stays without a copy and the base
	// part is still read.
	setNodeName(x->getData().get());
	return Node::loadWorld(xml);
}

int NodeReference::saveWorld(Xml *xml) const {
	xml->addChild("reference")->setData(node_name.get());
	return Node::saveWorld(xml);
}

int NodeReference::saveState(const Stream &stream) const {
	stream.writeString(node_name.get());
	if(node) {
		stream.writeUChar(1);
		Vector<Node*> nodes;
		// Unlike saveWorld, which stores only the name, a state holds every node of the copy. The
		// root comes first, since restoreState takes the first record as the root when it has
		// none.
		node->getHierarchy(nodes);
		stream.writeInt(nodes.size());
		for(int i = 0; i < nodes.size(); i++) {
			stream.writeUChar((unsigned char)nodes[i]->getType());
			if(nodes[i]->saveState(stream) == 0) {
				Log::error("NodeReference::saveState(): can't save \"%s\" node\n",nodes[i]->getTypeName());
				return 0;
			}
		}
		stream.writeFloatArray(node_transform.mat,16);
	} else {
		stream.writeUChar(0);
	}
	return Node::saveState(stream);
}

/* The private nodes come back with their ids; their links come from the
 * hierarchy block of the state. A count the stream cannot hold fails.
 */
int NodeReference::restoreState(const Stream &stream) {
	try {
		node_name = stream.readString();
	} catch(const char *message) {
		Log::error("NodeReference::restoreState(): %s",message);
		return 0;
	}
	if(stream.readUChar()) {
		int num = stream.readInt();
		int left = Node::getStreamLeft(stream);
		// Each record needs a type byte and at least 147 bytes of state, 148 in all: with 296
		// bytes left, 2 nodes pass and 3 fail. A stream of unknown length gives -1 and skips this
		// test.
		if(num < 0 || (left >= 0 && (long long)num * (1 + Node::MIN_STATE_SIZE) > left)) {
			Log::error("NodeReference::restoreState(): bad number of nodes %d\n",num);
			return 0;
		}
		for(int i = 0; i < num; i++) {
			int type = stream.readUChar();
			Node *n = Node::createNode(type);
			if(n == nullptr) {
				Log::error("NodeReference::restoreState(): unknown node type %d\n",type);
				return 0;
			}
			if(node == nullptr) node = n;
			else n->setParent(nullptr);
			if(n->restoreState(stream) == 0) {
				Log::error("NodeReference::restoreState(): can't restore \"%s\" node\n",n->getTypeName());
				// The half-restored node is still linked under the root, so delete_node finds it
				// later.
				if(n != node) node->addChild(n);
				return 0;
			}
			// owned through the copy's root until the hierarchy block links it
			if(n != node) node->addWorldChild(n);
		}
		mat4 m;
		if(stream.readFloatArray(m.mat,16) == 0) {
			Log::error("NodeReference::restoreState(): can't read transformation\n");
			return 0;
		}
		// Set only after a full read, and before the base restore, whose update_transform
		// multiplies by it.
		node_transform = m;
	}
	return Node::restoreState(stream);
}
