/* Velmora::Node: the engine's scene node as a host program sees it.
 *
 * Every operation forwards to the engine node's operation of the same name.
 * A wrapper only borrows its node: releasing it leaves the node alone, and
 * the node must outlive every wrapper of it. Nodes that operations return
 * come in new wrappers, which the caller ends with Node::release. Two
 * wrappers compare equal when they stand for the same engine node.
 *
 * The order of the virtual operations is fixed: compiled hosts rely on it.
 */

#ifndef __VELMORA_API_NODE_H__
#define __VELMORA_API_NODE_H__

#include "base/Base.h"
#include "api/MathLib.h"
#include "api/Ptr.h"
#include "api/Stream.h"

// the engine's own node, behind the public one
class Node;

namespace Velmora {

/*
 */
class VELMORA_API Node {
		
	public:
		
		virtual ~Node();
		
		// deletes the wrapper, never the node; null is ignored
		static void release(Node *node);
		
		// the engine node behind the wrapper
		virtual ::Node *getInterface() const = 0;
		
		virtual int getID() const = 0;
		virtual int getType() const = 0;
		virtual const char *getTypeName() const = 0;
		
		virtual void setEnabled(int enable) = 0;
		virtual int isEnabled() const = 0;
		
		virtual void setName(const char *name) = 0;
		virtual const char *getName() const = 0;
		
		// node arguments may be null; node results are new wrappers or null
		virtual void setParent(Node *parent) = 0;
		virtual void setWorldParent(Node *parent) = 0;
		virtual Node *getParent() const = 0;
		virtual void addChild(Node *node) = 0;
		virtual void removeChild(Node *node) = 0;
		virtual void addWorldChild(Node *node) = 0;
		virtual void removeWorldChild(Node *node) = 0;
		virtual int isChild(const Node *node) const = 0;
		virtual int getNumChilds() const = 0;
		// the child's index, -1 when none
		virtual int findChild(const char *name) const = 0;
		// null for a number outside the children
		virtual Node *getChild(int num) const = 0;
		
		virtual void setProperty(const char *name) = 0;
		virtual const char *getPropertyName() const = 0;
		
		virtual void setTransform(const mat4 &transform) = 0;
		virtual mat4 getTransform() const = 0;
		virtual void setWorldTransform(const mat4 &transform) = 0;
		virtual mat4 getWorldTransform() const = 0;
		virtual mat4 getIWorldTransform() const = 0;
		
		// the node's binary state on the buffer's engine stream
		virtual int saveState(Ptr<Buffer> buffer) const = 0;
		virtual int restoreState(Ptr<Buffer> buffer) = 0;
};

/* The wrapper of an engine node; the object interfaces build on it.
 */
class VELMORA_API NodeInterface : public virtual Node {
		
	public:
		
		explicit NodeInterface(::Node *node);
		~NodeInterface() override;
		
		::Node *getInterface() const override;
		
		int getID() const override;
		int getType() const override;
		const char *getTypeName() const override;
		
		void setEnabled(int enable) override;
		int isEnabled() const override;
		
		void setName(const char *name) override;
		const char *getName() const override;
		
		void setParent(Node *parent) override;
		void setWorldParent(Node *parent) override;
		Node *getParent() const override;
		void addChild(Node *node) override;
		void removeChild(Node *node) override;
		void addWorldChild(Node *node) override;
		void removeWorldChild(Node *node) override;
		int isChild(const Node *node) const override;
		int getNumChilds() const override;
		int findChild(const char *name) const override;
		Node *getChild(int num) const override;
		
		void setProperty(const char *name) override;
		const char *getPropertyName() const override;
		
		void setTransform(const mat4 &transform) override;
		mat4 getTransform() const override;
		void setWorldTransform(const mat4 &transform) override;
		mat4 getWorldTransform() const override;
		mat4 getIWorldTransform() const override;
		
		int saveState(Ptr<Buffer> buffer) const override;
		int restoreState(Ptr<Buffer> buffer) override;
		
	private:
		
		::Node *node;
};

// a new wrapper of an engine node, null for null
VELMORA_API Node *MakeNodeInterface(::Node *node);
// the engine node behind a wrapper, null for null
VELMORA_API ::Node *GetNodeInterface(const Node *node);

VELMORA_API int operator==(const Node &n0,const Node &n1);
VELMORA_API int operator!=(const Node &n0,const Node &n1);

} /* namespace Velmora */

#endif /* __VELMORA_API_NODE_H__ */
