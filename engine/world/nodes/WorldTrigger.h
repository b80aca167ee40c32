/* WorldTrigger: an oriented box that lists the nodes inside it.
 *
 * Nodes test themselves against the triggers around them when they move and
 * keep their side of the membership; the trigger keeps the other side, in
 * the order the nodes entered. A trigger that moves or changes size asks the
 * nodes it holds and the nodes its box meets to test themselves again.
 * Planes point into the box; a point on a face is inside.
 */

#ifndef __VELMORA_WORLD_TRIGGER_H__
#define __VELMORA_WORLD_TRIGGER_H__

#include "base/Set.h"
#include "base/String.h"
#include "math/Vec4.h"
#include "world/Node.h"

class WorldTriggerCallbackBase;

/*
 */
class VELMORA_API WorldTrigger : public Node {
		
	public:
		
		WorldTrigger();
		explicit WorldTrigger(const vec3 &size);
		~WorldTrigger() override;
		
		void setSize(const vec3 &size);
		const vec3 &getSize() const { return size; }
		
		// any non-zero value: one tested point inside is enough
		void setContact(int contact);
		int getContact() const { return contact; }
		
		// an empty set admits every node
		void setTargetNodes(const Set<Node*> &nodes);
		const Set<Node*> &getTargetNodes() const { return target_nodes; }
		int isTargetNode(Node *node) const;
		
		int getNumNodes() const { return nodes.size(); }
		Node *getNode(int index) const { return nodes[index]; }
		
		const vec3 *getCorners() const { return corners; }
		const vec4 &getPlane(int index) const { return planes[index]; }
		
		int inside(const vec3 &point) const;
		int inside(const vec3 *points,int count) const;
		int inside(const BoundBox &box) const;
		int inside(const BoundBox &box,const mat4 &transform) const;
		
		// the node side calls these, its own list changed first
		void addNode(Node *node);
		void removeNode(Node *node);
		
		// the trigger owns the objects; setting one destroys the one before
		void setEnterCallback(WorldTriggerCallbackBase *callback);
		WorldTriggerCallbackBase *getEnterCallback() const { return enter_callback; }
		void setLeaveCallback(WorldTriggerCallbackBase *callback);
		WorldTriggerCallbackBase *getLeaveCallback() const { return leave_callback; }
		// queue the event for the node when a callback object is set
		void runEnterCallback(Node *node);
		void runLeaveCallback(Node *node);
		
		void setEnterCallbackName(const char *name);
		const char *getEnterCallbackName() const { return enter_callback_name.get(); }
		void setLeaveCallbackName(const char *name);
		const char *getLeaveCallbackName() const { return leave_callback_name.get(); }
		
		int isWorldBounds() const override;
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		
		void renderHandler() override;
		void renderVisualizer() override;
		
		WorldTrigger *clone() const override;
		WorldTrigger *copy(WorldTrigger *trigger) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		int saveHierarchy(const Stream &stream) const override;
		int restoreHierarchy(const Stream &stream) override;
		
		void update_bounds();
		
		// a deleted node leaves every target set
		static void removeTargetNode(Node *node);
		
	protected:
		
		void update_position() override;
		void update_transform() override;
		
	private:
		
		void init(const vec3 &size);
		
		vec3 size;
		Set<Node*> target_nodes;
		// a set that deleted nodes emptied still admits no one
		int targeted;
		int contact;
		vec3 corners[8];
		vec4 planes[6];
		BoundBox bound_box;
		BoundSphere bound_sphere;
		Vector<Node*> nodes;
		String enter_callback_name;
		String leave_callback_name;
		WorldTriggerCallbackBase *enter_callback;
		WorldTriggerCallbackBase *leave_callback;
};

#endif /* __VELMORA_WORLD_TRIGGER_H__ */
