/* Node: identity, factory, flags, hierarchy, transforms and per-frame passes.
 *
 *   types       - the type table and the factory
 *   life        - construction and destruction
 *   flags       - persistent flags and per-frame bits
 *   data        - name, user data and property
 *   hierarchy   - attaching and detaching, tree queries
 *   transforms  - local, world and inverse world matrices
 *   frame       - update, flush, velocities and the base hooks
 */

#include <math.h>
#include <string.h>

#include "world/Node.h"
#include "world/NodeDummy.h"
#include "world/NodeLayer.h"
#include "world/NodeReference.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"
#include "world/nodes/WorldSector.h"
#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "game/Game.h"
#include "game/Property.h"
#include "game/PropertyManager.h"
#include "objects/Object.h"


/******************************************************************************\
*
* Types
*
\******************************************************************************/

/*
 */
static const char *node_type_names[Node::NUM_NODES] = {
	"NodeDummy",
	"NodeLayer",
	"NodeReference",
	"WorldSector",
	"WorldPortal",
	"WorldCluster",
	"WorldTrigger",
	"WorldOccluder",
	"WorldOccluderMesh",
	"WorldTransform",
	"WorldTransformBone",
	"WorldExpression",
	"SoundSource",
	"SoundReverb",
	"LightProb",
	"LightSpot",
	"LightOmni",
	"LightProj",
	"LightWorld",
	"DecalOmni",
	"DecalProj",
	"DecalOrtho",
	"ObjectDummy",
	"ObjectMesh",
	"ObjectMeshSkinned",
	"ObjectMeshDynamic",
	"ObjectTerrain",
	"ObjectGrass",
	"ObjectParticles",
	"ObjectBillboard",
	"ObjectVolumeBox",
	"ObjectVolumeSphere",
	"ObjectVolumeOmni",
	"ObjectVolumeProj",
	"ObjectGui",
	"ObjectGuiMesh",
	"ObjectWater",
	"ObjectWaterMesh",
	"ObjectSky",
	"PlayerDummy",
	"PlayerSpectator",
	"PlayerPersecutor",
	"PlayerActor",
	"PhysicalWind",
	"PhysicalForce",
	"PhysicalWater",
};

/* The world's own node types; other modules register theirs beside their
 * classes.
 */
static FactoryCreator<Node,NodeDummy> node_dummy_creator(Node::NODE_DUMMY);
static FactoryCreator<Node,NodeLayer> node_layer_creator(Node::NODE_LAYER);
static FactoryCreator<Node,NodeReference> node_reference_creator(Node::NODE_REFERENCE);

const char *Node::getTypeName(int type) {
	if((unsigned int)type >= NUM_NODES) return nullptr;
	return node_type_names[type];
}

const char *Node::getTypeName() const {
	return getTypeName(type);
}

/* A type whose class this build lacks has an empty slot: it is as unknown
 * as a number outside the table.
 */
Node *Node::createNode(int type) {
	if((unsigned int)type >= NUM_NODES || creators[type] == nullptr) {
		Log::error("Node::createNode(): unknown node type %d\n",type);
		return nullptr;
	}
	return creators[type]->create();
}

Node *Node::createNode(const char *name) {
	if(name) {
		for(int i = 0; i < NUM_NODES; i++) {
			// the first letter rules out most names without a call
			if(node_type_names[i][0] == name[0] && strcmp(node_type_names[i],name) == 0) return createNode(i);
		}
	}
	Log::error("Node::createNode(): unknown node type name \"%s\"\n",name ? name : "");
	return nullptr;
}

Node *Node::getNode(int id) {
	Node *node = get_instance(id);
	if(node == nullptr) Log::error("Node::getNode(): can't find %d node id\n",id);
	return node;
}

int Node::isNode(const Node *node) {
	return is_instance(node);
}

void Node::clearID() {
	clear_id();
}

/******************************************************************************\
*
* Life
*
\******************************************************************************/

/*
 */
Node::Node(int type) : Instance<Node>(this), type((signed char)type), flags(FLAGS_DEFAULT), data(nullptr), name(nullptr), frame(-1), frame_flags(0), parent(nullptr), property(nullptr), sector(nullptr), position(nullptr) {
	position = new WorldPosition(this);
	if(engine.world) engine.world->addNode(this);
}

Node::~Node() {
	// the game never checks its player: a dead one must not be updated
	if(engine.game) engine.game->removeNode(this);
	
	if(engine.world) engine.world->removeNode(this);
	
	// script values that refer to the node read as null from now on
	Interpreter::removeExternObject(this);
	
	// the derived parts are gone: the position must not read the bounds
	// while the detach below moves the node
	position->flags &= ~WorldPosition::ENABLED;
	
	delete data;
	data = nullptr;
	delete name;
	name = nullptr;
	
	// the children's state is read while the ancestors are still above them:
	// a child under a disabled ancestor comes back once it is a root
	int enabled = isEnabled();
	
	// as removeChild, without refreshing the dying node's enabled state
	if(parent) {
		parent->detach(this);
		setTransform(transform);
	}
	
	// the children stay where they are, as roots
	for(int i = 0; i < childs.size(); i++) {
		Node *child = childs[i];
		int was_enabled = enabled && (child->flags & FLAG_ENABLED);
		child->parent = nullptr;
		child->refresh_enabled(was_enabled);
	}
	childs.destroy();
	
	delete property;
	property = nullptr;
	
	if(sector) sector->removeNode(this);
	sector = nullptr;
	withdraw_world_triggers();
	world_triggers.destroy();
	
	delete position;
	position = nullptr;
}

/******************************************************************************\
*
* Flags
*
\******************************************************************************/

/*
 */
void Node::setEnabled(int enable) {
	if(enable & 1) flags |= FLAG_ENABLED;
	else flags &= ~FLAG_ENABLED;
	update_enabled();
	update_world_position();
	if(isObject()) static_cast<Object*>(this)->updateBodyEnabled();
}

int Node::isEnabled() const {
	for(const Node *n = this; n; n = n->parent) {
		if((n->flags & FLAG_ENABLED) == 0) return 0;
	}
	return 1;
}

#define DEFINE_FLAG_SETTER(FUNC,FLAG) \
void Node::FUNC(int value) { \
	if(value & 1) flags |= FLAG; \
	else flags &= ~FLAG; \
}

DEFINE_FLAG_SETTER(setImmovable,FLAG_IMMOVABLE)
DEFINE_FLAG_SETTER(setImpostor,FLAG_IMPOSTOR)
DEFINE_FLAG_SETTER(setQuery,FLAG_QUERY)
DEFINE_FLAG_SETTER(setHandled,FLAG_HANDLED)
DEFINE_FLAG_SETTER(setHidden,FLAG_HIDDEN)

#undef DEFINE_FLAG_SETTER

void Node::setCollider(int collider) {
	if(collider & 1) flags |= FLAG_COLLIDER;
	else flags &= ~FLAG_COLLIDER;
	update_world_position();
}

void Node::setClutter(int clutter) {
	if(clutter & 1) flags |= FLAG_CLUTTER;
	else flags &= ~FLAG_CLUTTER;
	update_world_position();
}

/*
 */
void Node::setVisible(int visible) {
	if(visible & 1) frame_flags |= 1;
	else frame_flags &= ~1;
}

int Node::isVisible() const {
	return (frame == engine.frame) ? (frame_flags & 1) : 0;
}

void Node::setShadow(int shadow) {
	if(shadow & 1) frame_flags |= 2;
	else frame_flags &= ~2;
}

int Node::isShadow() const {
	return (frame == engine.frame) ? ((frame_flags >> 1) & 1) : 0;
}

/******************************************************************************\
*
* Data
*
\******************************************************************************/

/*
 */
void Node::setName(const char *n) {
	if(n == nullptr || n[0] == '\0') {
		delete name;
		name = nullptr;
		return;
	}
	if(name == nullptr) name = new String(n);
	else *name = n;
}

const char *Node::getName() const {
	return (name) ? name->get() : "";
}

void Node::setData(const Variable *value) {
	if(value == nullptr) {
		delete data;
		data = nullptr;
		return;
	}
	if(data == nullptr) {
		data = new Variable();
		data->setInt(0);
	}
	data->set(*value);
}

/*
 */
void Node::setProperty(const char *n) {
	delete property;
	property = nullptr;
	Property *library = (engine.property_manager) ? engine.property_manager->findProperty(n) : nullptr;
	if(library) {
		property = library->inherit(nullptr);
	} else if(n) {
		Log::error("Node::setProperty(): can't find \"%s\" property\n",n);
	}
}

const char *Node::getPropertyName() const {
	if(property == nullptr) return nullptr;
	return property->getName();
}

void Node::clearNodeProperty(Property *p) {
	if(p == nullptr) return;
	for(Set<Node*>::Iterator it = instances.begin(); it != instances.end(); ++it) {
		Node *node = it->key;
		if(node->property && (node->property == p || node->property->getParent() == p)) {
			node->setProperty(nullptr);
		}
	}
}

/******************************************************************************\
*
* Hierarchy
*
\******************************************************************************/

/* The tree must stay a forest: a parent inside the node's own subtree would
 * make every transform change recurse without end.
 */
int Node::can_attach(const char *func,const Node *node) const {
	if(node == this || node->isChild(this)) {
		Log::error("Node::%s(): can't attach node %d under itself or its descendant %d\n",func,node->getID(),getID());
		return 0;
	}
	if(childs.size() >= MAX_CHILDS) {
		Log::error("Node::%s(): node %d already has %d childs\n",func,getID(),childs.size());
		return 0;
	}
	return 1;
}

/* A new parent can change whether a node is effectively enabled; what
 * depends on that (its spatial position, its subtree, its body) must follow.
 */
void Node::refresh_enabled(int was_enabled) {
	if(isEnabled() != was_enabled) setEnabled(flags & FLAG_ENABLED);
}

void Node::attach(Node *node) {
	node->parent = this;
	childs.append(node);
}

void Node::detach(Node *node) {
	// from the back: children tend to leave in the reverse order of joining
	for(int i = childs.size() - 1; i >= 0; i--) {
		if(childs[i] == node) {
			childs.remove(i,1);
			break;
		}
	}
	node->parent = nullptr;
}

/*
 */
void Node::addChild(Node *node) {
	if(node == nullptr || node->parent == this) return;
	if(can_attach("addChild",node) == 0) return;
	int enabled = node->isEnabled();
	if(node->parent) node->parent->removeChild(node);
	attach(node);
	node->setTransform(node->transform);
	node->refresh_enabled(enabled);
}

void Node::addWorldChild(Node *node) {
	if(node == nullptr || node->parent == this) return;
	if(can_attach("addWorldChild",node) == 0) return;
	int enabled = node->isEnabled();
	if(node->parent) node->parent->removeWorldChild(node);
	attach(node);
	node->setWorldTransform(node->world_transform);
	node->refresh_enabled(enabled);
}

void Node::removeChild(Node *node) {
	if(node == nullptr || node->parent != this) return;
	int enabled = node->isEnabled();
	detach(node);
	node->setTransform(node->transform);
	node->refresh_enabled(enabled);
}

void Node::removeWorldChild(Node *node) {
	if(node == nullptr || node->parent != this) return;
	int enabled = node->isEnabled();
	detach(node);
	node->setWorldTransform(node->world_transform);
	node->refresh_enabled(enabled);
}

void Node::setParent(Node *p) {
	if(p == parent) return;
	if(p && p->can_attach("setParent",this) == 0) return;
	if(parent) parent->removeChild(this);
	if(p) {
		int enabled = isEnabled();
		p->attach(this);
		setTransform(transform);
		refresh_enabled(enabled);
	}
}

void Node::setWorldParent(Node *p) {
	if(p == parent) return;
	if(p && p->can_attach("setWorldParent",this) == 0) return;
	if(parent) parent->removeWorldChild(this);
	if(p) {
		int enabled = isEnabled();
		p->attach(this);
		setWorldTransform(world_transform);
		refresh_enabled(enabled);
	}
}

/*
 */
int Node::isChild(const Node *node) const {
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i] == node) return 1;
	}
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i]->isChild(node)) return 1;
	}
	return 0;
}

int Node::findChild(const char *n) const {
	if(n == nullptr) return -1;
	for(int i = 0; i < childs.size(); i++) {
		if(strcmp(childs[i]->getName(),n) == 0) return i;
	}
	return -1;
}

void Node::getHierarchy(Vector<Node*> &nodes) {
	nodes.append(this);
	for(int i = 0; i < childs.size(); i++) {
		childs[i]->getHierarchy(nodes);
	}
}

/******************************************************************************\
*
* Transforms
*
\******************************************************************************/

/*
 */
int Node::is_body_flush() const {
	if(isObject() == 0) return 0;
	return static_cast<const Object*>(this)->isBodyFlush();
}

void Node::update_childs() {
	for(int i = 0; i < childs.size(); i++) {
		Node *child = childs[i];
		if(child->is_body_flush()) continue;
		child->setTransform(child->transform);
	}
}

void Node::setTransform(const mat4 &m) {
	transform = m;
	if(parent) mul(world_transform,parent->world_transform,transform);
	else world_transform = transform;
	inverse(iworld_transform,world_transform);
	update_childs();
	position->setTransform();
	update_transform();
}

/* A parent scaled to zero (people hide groups that way) has no inverse: the
 * child then keeps its local transform and follows the parent, rather than
 * taking NaN into its transform and every file it is saved to.
 */
void Node::setWorldTransform(const mat4 &m) {
	if(parent && isFinite(parent->iworld_transform) == 0) {
		mul(world_transform,parent->world_transform,transform);
	} else {
		world_transform = m;
		if(parent) mul(transform,parent->iworld_transform,world_transform);
		else transform = world_transform;
	}
	inverse(iworld_transform,world_transform);
	update_childs();
	position->setTransform();
	update_transform();
}

/******************************************************************************\
*
* Frame
*
\******************************************************************************/

/*
 */
int Node::needUpdate() const {
	return frame != engine.frame;
}

int Node::needFlush() const {
	return frame != engine.frame;
}

void Node::update(float ifps) {
	if(frame != engine.frame) {
		frame_flags = 0;
		frame = engine.frame;
	}
}

void Node::flush(float ifps) {
	if(needFlush() == 0) return;
	frame = engine.frame;
	update_world_position();
}

/* The registry may change while nodes update (a node may make or delete
 * others), so the passes walk a copy of it.
 */
void Node::updateNodes(float ifps) {
	Vector<Node*> nodes;
	nodes.allocate(instances.size());
	for(Set<Node*>::Iterator it = instances.begin(); it != instances.end(); ++it) nodes.append(it->key);
	for(int i = 0; i < nodes.size(); i++) {
		if(is_instance(nodes[i])) nodes[i]->update(ifps);
	}
}

void Node::flushNodes(float ifps) {
	Vector<Node*> nodes;
	nodes.allocate(instances.size());
	for(Set<Node*>::Iterator it = instances.begin(); it != instances.end(); ++it) nodes.append(it->key);
	for(int i = 0; i < nodes.size(); i++) {
		if(is_instance(nodes[i])) nodes[i]->flush(ifps);
	}
}

void Node::update_world_position() {
	position->update();
}

/* The nearest object up the tree with a rigid body moves the node.
 */
static const Object *get_rigid_object(const Node *node) {
	for(; node; node = node->getParent()) {
		if(node->isObject() == 0) continue;
		const Object *object = static_cast<const Object*>(node);
		if(object->getBodyRigid()) return object;
	}
	return nullptr;
}

vec3 Node::getLinearVelocity() const {
	const Object *object = get_rigid_object(this);
	return (object) ? object->getBodyLinearVelocity() : vec3_zero;
}

vec3 Node::getAngularVelocity() const {
	const Object *object = get_rigid_object(this);
	return (object) ? object->getBodyAngularVelocity() : vec3_zero;
}

vec3 Node::getWorldVelocity(const vec3 &point) const {
	const Object *object = get_rigid_object(this);
	return (object) ? object->getBodyWorldVelocity(point) : vec3_zero;
}

/*
 */
int Node::isWorldBounds() const {
	return 0;
}

const BoundBox &Node::getBoundBox() const {
	static const BoundBox box(vec3(-1e-6f,-1e-6f,-1e-6f),vec3(1e-6f,1e-6f,1e-6f));
	return box;
}

const BoundSphere &Node::getBoundSphere() const {
	static const BoundSphere sphere(vec3_zero,1e-6f);
	return sphere;
}

const BoundBox &Node::getWorldBoundBox() const {
	return position->bound_box;
}

const BoundSphere &Node::getWorldBoundSphere() const {
	return position->bound_sphere;
}

float Node::getMinDistance() const {
	return -1e8f;
}

float Node::getMaxDistance() const {
	return 1e8f;
}

void Node::renderHandler() {
	
}

void Node::renderVisualizer() {
	
}

Node *Node::clone() const {
	return nullptr;
}

/* Each child re-applies its own flag, so everything that depends on the
 * effective state refreshes down the subtree.
 */
void Node::update_enabled() {
	for(int i = 0; i < childs.size(); i++) {
		childs[i]->setEnabled(childs[i]->flags & FLAG_ENABLED);
	}
}

void Node::update_position() {
	update_world_sector_bound();
	update_world_trigger_bound();
}

/* The node keeps its sector against a candidate whose box lies within it
 * and moves to one whose box does not; the node's current sector joins the
 * candidates so that leaving it is noticed.
 */
static void update_world_sector(Node *node,WorldSector *&sector,int center) {
	World *world = engine.world;
	if(world == nullptr) return;
	VectorStack<Node*,128> candidates;
	world->getIntersection(node->getWorldBoundBox(),Node::WORLD_SECTOR,candidates);
	if(sector) {
		int found = 0;
		for(int i = 0; i < candidates.size() && found == 0; i++) found = (candidates[i] == sector);
		if(found == 0) candidates.append(sector);
	}
	vec3 point;
	if(center) point = node->getWorldBoundSphere().getCenter();
	for(int i = 0; i < candidates.size(); i++) {
		// a sector is no sector of its own, and the type number alone does
		// not make a sector
		if(candidates[i] == node) continue;
		WorldSector *s = dynamic_cast<WorldSector*>(candidates[i]);
		if(s == nullptr) continue;
		int inside;
		if(center) inside = s->inside(point);
		else if(node->isWorldBounds()) inside = s->inside(node->getBoundBox());
		else inside = s->inside(node->getBoundBox(),node->getWorldTransform());
		if(inside) {
			if(sector == nullptr) {
				sector = s;
				s->addNode(node);
			} else if(sector->inside(s->getBoundBox()) == 0) {
				sector->removeNode(node);
				sector = s;
				s->addNode(node);
			}
		} else if(s == sector) {
			s->removeNode(node);
			sector = nullptr;
		}
	}
}

void Node::update_world_sector_bound() {
	update_world_sector(this,sector,0);
}

void Node::update_world_sector_center() {
	update_world_sector(this,sector,1);
}

void Node::update_transform() {
	
}
