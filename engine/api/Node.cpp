/* Velmora::Node: the forwarding wrapper of an engine node.
 */

#include "api/Node.h"
#include "base/Stream.h"
#include "math/Mat4.h"
#include "world/Node.h"

namespace Velmora {

namespace {

// The copy goes index by index with no transposition, so both types must keep the same element
// order: a translation at 12, 13 and 14 lands at 12, 13 and 14.
inline ::mat4 engine_mat4(const mat4 &m) {
	::mat4 ret;
	for(int i = 0; i < 16; i++) ret.mat[i] = m.mat[i];
	return ret;
}

// The constructor's transpose argument stays at its default of 0, so this reverses engine_mat4 and
// a matrix survives the round trip unchanged.
inline mat4 public_mat4(const ::mat4 &m) {
	return mat4(m.mat);
}

} // namespace

/*
 */
Node::~Node() {
	
}

// The virtual destructor lets a derived wrapper be destroyed whole through this base pointer, and
// the delete runs on the engine's side, where MakeNodeInterface allocated it.
void Node::release(Node *node) {
	delete node;
}

/*
 */
NodeInterface::NodeInterface(::Node *n) : node(n) {
	
}

NodeInterface::~NodeInterface() {
	
}

::Node *NodeInterface::getInterface() const { return node; }

int NodeInterface::getID() const { return node->getID(); }
int NodeInterface::getType() const { return node->getType(); }
const char *NodeInterface::getTypeName() const { return node->getTypeName(); }

void NodeInterface::setEnabled(int enable) { node->setEnabled(enable); }
int NodeInterface::isEnabled() const { return node->isEnabled(); }

void NodeInterface::setName(const char *name) { node->setName(name); }
const char *NodeInterface::getName() const { return node->getName(); }

// The wrapper is only unwrapped for the call and not kept, so the caller still has to release it.
void NodeInterface::setParent(Node *parent) { node->setParent(GetNodeInterface(parent)); }
void NodeInterface::setWorldParent(Node *parent) { node->setWorldParent(GetNodeInterface(parent)); }
// Two calls give two wrappers at different addresses, each needing its own release, even when they
// stand for the same parent.
Node *NodeInterface::getParent() const { return MakeNodeInterface(node->getParent()); }
void NodeInterface::addChild(Node *n) { node->addChild(GetNodeInterface(n)); }
void NodeInterface::removeChild(Node *n) { node->removeChild(GetNodeInterface(n)); }
void NodeInterface::addWorldChild(Node *n) { node->addWorldChild(GetNodeInterface(n)); }
void NodeInterface::removeWorldChild(Node *n) { node->removeWorldChild(GetNodeInterface(n)); }
int NodeInterface::isChild(const Node *n) const { return node->isChild(GetNodeInterface(n)); }
int NodeInterface::getNumChilds() const { return node->getNumChilds(); }
int NodeInterface::findChild(const char *name) const { return node->findChild(name); }
// a number outside the children gives null rather than a read past them
Node *NodeInterface::getChild(int num) const {
	if(num < 0 || num >= node->getNumChilds()) return nullptr;
	return MakeNodeInterface(node->getChild(num));
}

void NodeInterface::setProperty(const char *name) { node->setProperty(name); }
const char *NodeInterface::getPropertyName() const { return node->getPropertyName(); }

void NodeInterface::setTransform(const mat4 &transform) { node->setTransform(engine_mat4(transform)); }
// The matrix is a copy, so later moves of the node do not show in one the host already holds.
mat4 NodeInterface::getTransform() const { return public_mat4(node->getTransform()); }
void NodeInterface::setWorldTransform(const mat4 &transform) { node->setWorldTransform(engine_mat4(transform)); }
mat4 NodeInterface::getWorldTransform() const { return public_mat4(node->getWorldTransform()); }
mat4 NodeInterface::getIWorldTransform() const { return public_mat4(node->getIWorldTransform()); }

// The buffer is tested first because the engine stream is reached by dereferencing its interface;
// an empty Ptr gives 0 and the node is not asked.
int NodeInterface::saveState(Ptr<Buffer> buffer) const {
	if(buffer.get() == nullptr) return 0;
	return node->saveState(*buffer->getInterface());
}

int NodeInterface::restoreState(Ptr<Buffer> buffer) {
	if(buffer.get() == nullptr) return 0;
	return node->restoreState(*buffer->getInterface());
}

/*
 */
Node *MakeNodeInterface(::Node *node) {
	if(node == nullptr) return nullptr;
	return new NodeInterface(node);
}

::Node *GetNodeInterface(const Node *node) {
	if(node == nullptr) return nullptr;
	return node->getInterface();
}

// Since this takes references, a host compares *a with *b; comparing the pointers themselves would
// only compare wrapper addresses.
int operator==(const Node &n0,const Node &n1) {
	return (GetNodeInterface(&n0) == GetNodeInterface(&n1));
}

int operator!=(const Node &n0,const Node &n1) {
	return (GetNodeInterface(&n0) != GetNodeInterface(&n1));
}

} /* namespace Velmora */
