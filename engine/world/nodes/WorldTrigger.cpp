/* WorldTrigger: volume, inside tests with the contact mode, target nodes,
 * the list kept in step with the nodes, persistence and debug drawing.
 */

#include <math.h>

#include "world/nodes/WorldTrigger.h"
#include "world/World.h"
#include "world/nodes/WorldTriggerCallback.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/VectorStack.h"
#include "base/Xml.h"
#include "render/renderer/Visualizer.h"

/*
 */
static FactoryCreator<Node,WorldTrigger> world_trigger_creator(Node::WORLD_TRIGGER);

// the three corners of each face +x, -x, +y, -y, +z, -z
static const int trigger_faces[6][3] = {
	{ 2, 1, 5 },
	{ 0, 3, 7 },
	{ 3, 2, 6 },
	{ 1, 0, 4 },
	{ 4, 7, 6 },
	{ 3, 0, 1 },
};

// triggers whose target set is not empty, so that a deleted node leaves them
static Vector<WorldTrigger*> targeted_triggers;

static inline vec3 clamp_size(const vec3 &s) {
	return vec3(s.x > 0.0f ? s.x : 0.0f,s.y > 0.0f ? s.y : 0.0f,s.z > 0.0f ? s.z : 0.0f);
}

/*
 */
WorldTrigger::WorldTrigger() : Node(WORLD_TRIGGER) {
	init(vec3(1.0f));
}

WorldTrigger::WorldTrigger(const vec3 &s) : Node(WORLD_TRIGGER) {
	init(s);
}

void WorldTrigger::init(const vec3 &s) {
	size = vec3(0.0f);
	targeted = 0;
	contact = 0;
	enter_callback = nullptr;
	leave_callback = nullptr;
	for(int i = 0; i < 8; i++) corners[i] = vec3(0.0f);
	for(int i = 0; i < 6; i++) planes[i] = vec4(0.0f,0.0f,0.0f,-1.0f);
	setSize(s);
	setContact(0);
}

WorldTrigger::~WorldTrigger() {
	if(engine.world) engine.world->remove_world_trigger_callback(this);
	// the nodes forget the trigger without leave events
	for(int i = 0; i < nodes.size(); i++) nodes[i]->removeWorldTrigger(this);
	nodes.destroy();
	delete enter_callback;
	enter_callback = nullptr;
	delete leave_callback;
	leave_callback = nullptr;
	// its set may have emptied by deletions while it stayed listed
	for(int i = 0; i < targeted_triggers.size(); i++) {
		if(targeted_triggers[i] == this) {
			targeted_triggers.removeFast(i);
			break;
		}
	}
	if(targeted_triggers.size() == 0) targeted_triggers.destroy();
}

/******************************************************************************\
*
* Volume
*
\******************************************************************************/

/*
 */
void WorldTrigger::setSize(const vec3 &s) {
	vec3 old = size;
	size = clamp_size(s);
	// exact: steps under 1e-6 would add up while the faces stayed behind
	if(size.x == old.x && size.y == old.y && size.z == old.z) return;
	update_bounds();
	update_position();
}

void WorldTrigger::setContact(int c) {
	contact = c;
}

void WorldTrigger::update_transform() {
	update_bounds();
}

void WorldTrigger::update_bounds() {
	vec3 h = size * 0.5f;
	corners[0] = vec3(-h.x,-h.y,-h.z);
	corners[1] = vec3( h.x,-h.y,-h.z);
	corners[2] = vec3( h.x, h.y,-h.z);
	corners[3] = vec3(-h.x, h.y,-h.z);
	corners[4] = vec3(-h.x,-h.y, h.z);
	corners[5] = vec3( h.x,-h.y, h.z);
	corners[6] = vec3( h.x, h.y, h.z);
	corners[7] = vec3(-h.x, h.y, h.z);
	const mat4 &m = getWorldTransform();
	for(int i = 0; i < 8; i++) {
		vec3 p = corners[i];
		mul(corners[i],m,p);
	}
	for(int i = 0; i < 6; i++) {
		const vec3 &a = corners[trigger_faces[i][0]];
		const vec3 &b = corners[trigger_faces[i][1]];
		const vec3 &c = corners[trigger_faces[i][2]];
		vec3 n = cross(b - a,c - a);
		float l = length(n);
		// a flat face holds no point
		if(!(l >= 1e-6f)) planes[i] = vec4(0.0f,0.0f,0.0f,-1.0f);
		else {
			n = n * (1.0f / l);
			planes[i] = vec4(n.x,n.y,n.z,-dot(n,a));
		}
	}
	bound_box.set(corners,8);
	bound_sphere.set(bound_box);
	update_world_position();
}

/******************************************************************************\
*
* Inside tests
*
\******************************************************************************/

/*
 */
static inline int inside_planes(const vec4 *planes,const vec3 &p) {
	for(int i = 0; i < 6; i++) {
		const vec4 &pl = planes[i];
		if(!(pl.x * p.x + pl.y * p.y + pl.z * p.z + pl.w >= 0.0f)) return 0;
	}
	return 1;
}

static inline int inside_points(const vec4 *planes,const vec3 *points,int count,int contact) {
	if(contact) {
		for(int i = 0; i < count; i++) {
			if(inside_planes(planes,points[i])) return 1;
		}
		return 0;
	}
	for(int i = 0; i < count; i++) {
		if(inside_planes(planes,points[i]) == 0) return 0;
	}
	return 1;
}

int WorldTrigger::inside(const vec3 &point) const {
	return inside_planes(planes,point);
}

int WorldTrigger::inside(const vec3 *points,int count) const {
	return inside_points(planes,points,count,contact);
}

int WorldTrigger::inside(const BoundBox &box) const {
	vec3 points[8];
	box.getPoints(points,8);
	return inside_points(planes,points,8,contact);
}

int WorldTrigger::inside(const BoundBox &box,const mat4 &transform) const {
	vec4 local[6];
	for(int i = 0; i < 6; i++) mul(local[i],planes[i],transform);
	vec3 points[8];
	box.getPoints(points,8);
	return inside_points(local,points,8,contact);
}

/******************************************************************************\
*
* Nodes
*
\******************************************************************************/

/*
 */
int WorldTrigger::isTargetNode(Node *node) const {
	if(targeted == 0) return 1;
	return (target_nodes.find(node) != target_nodes.end());
}

void WorldTrigger::setTargetNodes(const Set<Node*> &targets) {
	if(&targets != &target_nodes) {
		target_nodes.clear();
		for(Set<Node*>::Iterator it = targets.begin(); it != targets.end(); ++it) {
			target_nodes.append(it->key);
		}
	}
	for(int i = 0; i < targeted_triggers.size(); i++) {
		if(targeted_triggers[i] == this) {
			targeted_triggers.removeFast(i);
			break;
		}
	}
	targeted = (target_nodes.size() != 0);
	if(targeted) targeted_triggers.append(this);
	// last entry first; nothing enters here
	for(int i = nodes.size() - 1; i >= 0; i--) {
		Node *node = nodes[i];
		if(isTargetNode(node)) continue;
		node->removeWorldTrigger(this);
		runLeaveCallback(node);
		nodes.remove(i,1);
	}
}

void WorldTrigger::removeTargetNode(Node *node) {
	for(int i = 0; i < targeted_triggers.size(); i++) {
		WorldTrigger *trigger = targeted_triggers[i];
		if(trigger->target_nodes.find(node) != trigger->target_nodes.end()) trigger->target_nodes.remove(node);
	}
}

void WorldTrigger::addNode(Node *node) {
	runEnterCallback(node);
	nodes.append(node);
}

void WorldTrigger::removeNode(Node *node) {
	runLeaveCallback(node);
	for(int i = 0; i < nodes.size(); i++) {
		if(nodes[i] == node) {
			nodes.remove(i,1);
			return;
		}
	}
}

void WorldTrigger::setEnterCallback(WorldTriggerCallbackBase *callback) {
	if(callback == enter_callback) return;
	// its queued calls must never reach it
	if(enter_callback && engine.world) engine.world->remove_world_trigger_callback(enter_callback);
	delete enter_callback;
	enter_callback = callback;
}

void WorldTrigger::setLeaveCallback(WorldTriggerCallbackBase *callback) {
	if(callback == leave_callback) return;
	if(leave_callback && engine.world) engine.world->remove_world_trigger_callback(leave_callback);
	delete leave_callback;
	leave_callback = callback;
}

void WorldTrigger::runEnterCallback(Node *node) {
	if(enter_callback && engine.world) engine.world->add_world_trigger_enter_callback(this,enter_callback,node);
}

void WorldTrigger::runLeaveCallback(Node *node) {
	if(leave_callback && engine.world) engine.world->add_world_trigger_leave_callback(this,leave_callback,node);
}

void WorldTrigger::setEnterCallbackName(const char *name) {
	enter_callback_name = name ? name : "";
}

void WorldTrigger::setLeaveCallbackName(const char *name) {
	leave_callback_name = name ? name : "";
}

/* The nodes inside test themselves first so that those now outside leave,
 * then every node the box meets.
 */
void WorldTrigger::update_position() {
	VectorStack<Node*,128> old_nodes;
	for(int i = 0; i < nodes.size(); i++) old_nodes.append(nodes[i]);
	for(int i = 0; i < old_nodes.size(); i++) old_nodes[i]->update_position();
	World *world = engine.world;
	if(world == nullptr) return;
	VectorStack<Node*,128> found_nodes;
	world->getIntersection(bound_box,found_nodes);
	for(int i = 0; i < found_nodes.size(); i++) {
		Node *node = found_nodes[i];
		if(node->getType() == WORLD_SECTOR || node->getType() == WORLD_TRIGGER) continue;
		int asked = 0;
		for(int j = 0; j < old_nodes.size() && asked == 0; j++) asked = (old_nodes[j] == node);
		if(asked == 0) node->update_position();
	}
}

/******************************************************************************\
*
* Node overrides
*
\******************************************************************************/

/*
 */
int WorldTrigger::isWorldBounds() const {
	return 1;
}

const BoundBox &WorldTrigger::getBoundBox() const {
	return bound_box;
}

const BoundSphere &WorldTrigger::getBoundSphere() const {
	return bound_sphere;
}

void WorldTrigger::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(0.0f,1.0f,1.0f,1.0f));
}

void WorldTrigger::renderVisualizer() {
	if(engine.visualizer) engine.visualizer->renderSolidBox(getWorldTransform(),size,vec4(0.0f,1.0f,1.0f,0.25f));
}

WorldTrigger *WorldTrigger::clone() const {
	return copy(new WorldTrigger(size));
}

WorldTrigger *WorldTrigger::copy(WorldTrigger *trigger) const {
	trigger->setContact(contact);
	trigger->setEnterCallbackName(getEnterCallbackName());
	trigger->setLeaveCallbackName(getLeaveCallbackName());
	Node::copy(trigger);
	return trigger;
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/*
 */
int WorldTrigger::loadWorld(const Xml *xml) {
	const Xml *x = (xml->isChild("size") ? xml->getChild("size") : nullptr);
	if(x) {
		vec3 s = size;
		if(x->getFloatArrayData(&s.x,3)) setSize(s);
	}
	if(xml->isChild("contact")) setContact(xml->getChild("contact")->getBoolData());
	if(xml->isChild("enter_callback")) setEnterCallbackName(xml->getChild("enter_callback")->getData().get());
	if(xml->isChild("leave_callback")) setLeaveCallbackName(xml->getChild("leave_callback")->getData().get());
	return Node::loadWorld(xml);
}

int WorldTrigger::saveWorld(Xml *xml) const {
	xml->addChild("size")->setFloatArrayData(&size.x,3);
	xml->addChild("contact")->setBoolData(contact != 0);
	if(enter_callback_name.size()) xml->addChild("enter_callback")->setData(enter_callback_name.get());
	if(leave_callback_name.size()) xml->addChild("leave_callback")->setData(leave_callback_name.get());
	return Node::saveWorld(xml);
}

int WorldTrigger::saveState(const Stream &stream) const {
	stream.writeFloatArray(&size.x,3);
	stream.writeUChar((unsigned char)contact);
	stream.writeString(enter_callback_name.get());
	stream.writeString(leave_callback_name.get());
	return Node::saveState(stream);
}

int WorldTrigger::restoreState(const Stream &stream) {
	vec3 s;
	try {
		if(stream.readFloatArray(&s.x,3) == 0) throw "can't read size\n";
		int c = stream.readUChar();
		String enter = stream.readString();
		String leave = stream.readString();
		setSize(s);
		setContact(c);
		setEnterCallbackName(enter.get());
		setLeaveCallbackName(leave.get());
	} catch(const char *message) {
		Log::error("WorldTrigger::restoreState(): %s",message);
		return 0;
	}
	return Node::restoreState(stream);
}

int WorldTrigger::saveHierarchy(const Stream &stream) const {
	stream.writeInt(target_nodes.size());
	for(Set<Node*>::Iterator it = target_nodes.begin(); it != target_nodes.end(); ++it) {
		stream.writeInt(it->key->getID());
	}
	return Node::saveHierarchy(stream);
}

int WorldTrigger::restoreHierarchy(const Stream &stream) {
	Set<Node*> targets;
	try {
		int num = stream.readInt();
		int left = Node::getStreamLeft(stream);
		if(num < 0 || (left >= 0 && num > left / 4)) throw "bad number of target nodes\n";
		for(int i = 0; i < num; i++) {
			Node *node = Node::getNode(stream.readInt());
			if(node) targets.append(node);
		}
	} catch(const char *message) {
		Log::error("WorldTrigger::restoreHierarchy(): %s",message);
		return 0;
	}
	setTargetNodes(targets);
	return Node::restoreHierarchy(stream);
}
