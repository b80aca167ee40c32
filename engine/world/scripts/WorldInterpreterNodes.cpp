/* WorldInterpreter: the node classes of the script API.
 *
 * Node is held by reference (saved as the node's id); the twelve node
 * classes that scripts construct are saved with their whole state. Each
 * class registers its own methods first and then takes Node as its base,
 * so its own clone hides Node's.
 */

#include <math.h>

#include "world/scripts/WorldInterpreter.h"
#include "world/scripts/WorldInterpreterValues.h"
#include "world/NodeDummy.h"
#include "world/NodeLayer.h"
#include "world/NodeReference.h"
#include "world/nodes/Spline.h"
#include "world/nodes/WorldCluster.h"
#include "world/nodes/WorldExpression.h"
#include "world/nodes/WorldOccluder.h"
#include "world/nodes/WorldOccluderMesh.h"
#include "world/nodes/WorldPortal.h"
#include "world/nodes/WorldSector.h"
#include "world/nodes/WorldTransform.h"
#include "world/nodes/WorldTransformBone.h"
#include "world/nodes/WorldTrigger.h"
#include "base/Set.h"
#include "game/Property.h"
#include "math/Geometry.h"
#include "math/Mat3.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"
#include "script/bindings/ExternVariable.h"

using namespace world_interpreter;

namespace {

/******************************************************************************\
*
* Node
*
\******************************************************************************/

int node_is_world(Node *n) { return n->isWorld(); }
int node_is_sound(Node *n) { return n->isSound(); }
int node_is_light(Node *n) { return n->isLight(); }
int node_is_decal(Node *n) { return n->isDecal(); }
int node_is_object(Node *n) { return n->isObject(); }
int node_is_player(Node *n) { return n->isPlayer(); }
int node_is_physical(Node *n) { return n->isPhysical(); }

void node_set_data(Node *n,const Variable &value) { n->setData(&value); }
Variable node_get_data(Node *n) {
	const Variable *data = n->getData();
	return (data) ? *data : Variable(0);
}

Node *node_get_child(Node *n,int index) {
	check_index("Node::getChild",index,n->getNumChilds());
	return n->getChild(index);
}

/* Decomposition: R is the orthonormalised upper 3x3 and S = R^T M the scale
 * and shear left after it; every setter keeps the translation.
 */
// unit length however short the vector (a node scaled down, a direction
// given short); zero stays zero
inline vec3 normalize_safe(const vec3 &v) {
	vec3 ret = v;
	unitVectorFloat(ret,v);
	return ret;
}

struct Decomposed {
	explicit Decomposed(const mat4 &t) : transform(t), m(t) {
		r = orthonormalize(m);
		s = transpose(r) * m;
	}
	mat4 compose(const mat3 &basis) const { return mat4(basis,transform.getColumn3(3)); }
	mat4 transform;
	mat3 m,r,s;
};

vec3 get_position(const mat4 &t) { return t.getColumn3(3); }
mat4 set_position(const mat4 &t,const vec3 &p) { mat4 ret = t; ret.setColumn3(3,p); return ret; }
quat get_rotation(const mat4 &t) { return Decomposed(t).r.getQuat(); }
mat4 set_rotation(const mat4 &t,const quat &q) { Decomposed d(t); return d.compose(mat3(q) * d.s); }
vec3 get_scale(const mat4 &t) { return Decomposed(t).s.getDiagonal(); }
mat4 set_scale(const mat4 &t,const vec3 &scale) {
	Decomposed d(t);
	mat3 diagonal;
	diagonal.setDiagonal(scale);
	return d.compose(d.r * diagonal);
}
vec3 get_direction(const mat4 &t) { return normalize_safe(-t.getColumn3(2)); }
mat4 set_direction(const mat4 &t,const vec3 &direction,const vec3 &up) {
	Decomposed d(t);
	vec3 z = normalize_safe(-direction);
	vec3 x = normalize_safe(cross(up,z));
	vec3 y = normalize_safe(cross(z,x));
	mat3 basis;
	basis.setColumn(0,x);
	basis.setColumn(1,y);
	basis.setColumn(2,z);
	return d.compose(basis * d.s);
}

void node_set_position(Node *n,const vec3 &p) { n->setTransform(set_position(n->getTransform(),p)); }
vec3 node_get_position(Node *n) { return get_position(n->getTransform()); }
void node_set_rotation(Node *n,const quat &q) { n->setTransform(set_rotation(n->getTransform(),q)); }
quat node_get_rotation(Node *n) { return get_rotation(n->getTransform()); }
void node_set_direction(Node *n,const vec3 &d,const vec3 &up) { n->setTransform(set_direction(n->getTransform(),d,up)); }
vec3 node_get_direction(Node *n) { return get_direction(n->getTransform()); }
void node_set_scale(Node *n,const vec3 &s) { n->setTransform(set_scale(n->getTransform(),s)); }
vec3 node_get_scale(Node *n) { return get_scale(n->getTransform()); }
void node_set_world_position(Node *n,const vec3 &p) { n->setWorldTransform(set_position(n->getWorldTransform(),p)); }
vec3 node_get_world_position(Node *n) { return get_position(n->getWorldTransform()); }
void node_set_world_rotation(Node *n,const quat &q) { n->setWorldTransform(set_rotation(n->getWorldTransform(),q)); }
quat node_get_world_rotation(Node *n) { return get_rotation(n->getWorldTransform()); }
void node_set_world_direction(Node *n,const vec3 &d,const vec3 &up) { n->setWorldTransform(set_direction(n->getWorldTransform(),d,up)); }
vec3 node_get_world_direction(Node *n) { return get_direction(n->getWorldTransform()); }
void node_set_world_scale(Node *n,const vec3 &s) { n->setWorldTransform(set_scale(n->getWorldTransform(),s)); }
vec3 node_get_world_scale(Node *n) { return get_scale(n->getWorldTransform()); }

vec3 node_get_bound_min(Node *n) { return n->getBoundBox().getMin(); }
vec3 node_get_bound_max(Node *n) { return n->getBoundBox().getMax(); }
vec3 node_get_bound_center(Node *n) { return n->getBoundSphere().getCenter(); }
float node_get_bound_radius(Node *n) { return n->getBoundSphere().getRadius(); }
vec3 node_get_world_bound_min(Node *n) { return n->getWorldBoundBox().getMin(); }
vec3 node_get_world_bound_max(Node *n) { return n->getWorldBoundBox().getMax(); }
vec3 node_get_world_bound_center(Node *n) { return n->getWorldBoundSphere().getCenter(); }
float node_get_world_bound_radius(Node *n) { return n->getWorldBoundSphere().getRadius(); }

Node *node_clone(Node *n) { return n->clone(); }

/******************************************************************************\
*
* Node classes
*
\******************************************************************************/

template <class T> T *clone_of(T *node) { return node->clone(); }

Node *sector_get_node(WorldSector *s,int index) {
	check_index("WorldSector::getNode",index,s->getNumNodes());
	return s->getNode(index);
}
WorldPortal *sector_get_world_portal(WorldSector *s,int index) {
	check_index("WorldSector::getWorldPortal",index,s->getNumWorldPortals());
	return s->getWorldPortal(index);
}
WorldSector *portal_get_world_sector(WorldPortal *p,int index) {
	check_index("WorldPortal::getWorldSector",index,p->getNumWorldSectors());
	return p->getWorldSector(index);
}

/* The trigger callback setters need the host of the running context;
 * nesting past the host stack leaves none, and that is a script error.
 */
WorldInterpreter *get_host(const char *func) {
	WorldInterpreter *host = WorldInterpreter::get();
	if(host == nullptr) Interpreter::error("%s(): no world script host is running\n",func);
	return host;
}
void trigger_set_enter_callback(WorldTrigger *t,const char *name,const Variable &first,const Variable &second) {
	get_host("WorldTrigger::setEnterCallback")->setWorldTriggerEnterCallback(t,name,first,second);
}
void trigger_set_leave_callback(WorldTrigger *t,const char *name,const Variable &first,const Variable &second) {
	get_host("WorldTrigger::setLeaveCallback")->setWorldTriggerLeaveCallback(t,name,first,second);
}
// zeros are dropped: a null node never joins the set
void trigger_set_target_nodes(WorldTrigger *t,const Variable &id) {
	Vector<Node*> list;
	read_nodes(id,list,1);
	Set<Node*> nodes;
	for(int i = 0; i < list.size(); i++) nodes.append(list[i]);
	t->setTargetNodes(nodes);
}
void trigger_get_target_nodes(WorldTrigger *t,const Variable &id) {
	Vector<Variable> &array = get_array(id);
	array.clear();
	const Set<Node*> &nodes = t->getTargetNodes();
	for(Set<Node*>::Iterator it = nodes.begin(); it != nodes.end(); ++it) array.append(object_value<Node>(it->key));
}
Node *trigger_get_node(WorldTrigger *t,int index) {
	check_index("WorldTrigger::getNode",index,t->getNumNodes());
	return t->getNode(index);
}

// the frame methods check their index against the track
Spline *get_spline(WorldTransform *t,const char *func,int index) {
	Spline *spline = t->getSpline();
	check_index(func,index,(spline) ? spline->getNumFrames() : 0);
	return spline;
}
int transform_add_frame(WorldTransform *t) { return t->getSpline() ? t->getSpline()->addFrame() : -1; }
void transform_remove_frame(WorldTransform *t,int index) { get_spline(t,"WorldTransform::removeFrame",index)->removeFrame(index); }
void transform_set_num_frames(WorldTransform *t,int num) {
	if(num < 0) Interpreter::error("WorldTransform::setNumFrames(): bad number of frames %d\n",num);
	if(t->getSpline()) t->getSpline()->setNumFrames(num);
}
int transform_get_num_frames(WorldTransform *t) { return t->getSpline() ? t->getSpline()->getNumFrames() : 0; }
void transform_set_frame_time(WorldTransform *t,int index,float time) { get_spline(t,"WorldTransform::setFrameTime",index)->setFrameTime(index,time); }
float transform_get_frame_time(WorldTransform *t,int index) { return get_spline(t,"WorldTransform::getFrameTime",index)->getFrameTime(index); }
void transform_set_frame_position(WorldTransform *t,int index,const vec3 &p) { get_spline(t,"WorldTransform::setFramePosition",index)->setFramePosition(index,p); }
vec3 transform_get_frame_position(WorldTransform *t,int index) { return get_spline(t,"WorldTransform::getFramePosition",index)->getFramePosition(index); }
void transform_set_frame_rotation(WorldTransform *t,int index,const quat &q) { get_spline(t,"WorldTransform::setFrameRotation",index)->setFrameRotation(index,q); }
quat transform_get_frame_rotation(WorldTransform *t,int index) { return get_spline(t,"WorldTransform::getFrameRotation",index)->getFrameRotation(index); }
void transform_set_frame_scale(WorldTransform *t,int index,const vec3 &s) { get_spline(t,"WorldTransform::setFrameScale",index)->setFrameScale(index,s); }
vec3 transform_get_frame_scale(WorldTransform *t,int index) { return get_spline(t,"WorldTransform::getFrameScale",index)->getFrameScale(index); }
void transform_set_frame_transform(WorldTransform *t,int index,const mat4 &m) { get_spline(t,"WorldTransform::setFrameTransform",index)->setFrameTransform(index,m); }
mat4 transform_get_frame_transform(WorldTransform *t,int index) { return get_spline(t,"WorldTransform::getFrameTransform",index)->getFrameTransform(index); }

template <class T> ExternClass<T> *make_class() {
	return MakeExternClassSaveRestoreState<T>(ExternClassSaveState<T>,ExternClassRestoreState<T>);
}

} // namespace

/*
 */
void WorldInterpreter::init_nodes(Interpreter *interpreter) {
	
	ExternClass<Node> *node = MakeExternClassSaveRestorePointer<Node>(ExternClassSavePointer<Node>,ExternClassRestorePointer<Node>);
	node->addFunction("getID",&Node::getID);
	node->addFunction("getType",&Node::getType);
	node->addFunction("getTypeName",static_cast<const char *(Node::*)() const>(&Node::getTypeName));
	node->add_function("isWorld",MakeExternClassFunction(node_is_world));
	node->add_function("isSound",MakeExternClassFunction(node_is_sound));
	node->add_function("isLight",MakeExternClassFunction(node_is_light));
	node->add_function("isDecal",MakeExternClassFunction(node_is_decal));
	node->add_function("isObject",MakeExternClassFunction(node_is_object));
	node->add_function("isPlayer",MakeExternClassFunction(node_is_player));
	node->add_function("isPhysical",MakeExternClassFunction(node_is_physical));
	node->addFunction("setEnabled",&Node::setEnabled);
	node->addFunction("isEnabled",&Node::isEnabled);
	node->addFunction("setImmovable",&Node::setImmovable);
	node->addFunction("isImmovable",&Node::isImmovable);
	node->addFunction("setImpostor",&Node::setImpostor);
	node->addFunction("isImpostor",&Node::isImpostor);
	node->addFunction("setCollider",&Node::setCollider);
	node->addFunction("isCollider",&Node::isCollider);
	node->addFunction("setClutter",&Node::setClutter);
	node->addFunction("isClutter",&Node::isClutter);
	node->addFunction("setQuery",&Node::setQuery);
	node->addFunction("isQuery",&Node::isQuery);
	node->addFunction("setHandled",&Node::setHandled);
	node->addFunction("isHandled",&Node::isHandled);
	node->addFunction("setHidden",&Node::setHidden);
	node->addFunction("isHidden",&Node::isHidden);
	node->addFunction("setName",&Node::setName);
	node->addFunction("getName",&Node::getName);
	node->add_function("setData",MakeExternClassFunction(node_set_data));
	node->add_function("getData",MakeExternClassFunction(node_get_data));
	node->addFunction("isVisible",&Node::isVisible);
	node->addFunction("isShadow",&Node::isShadow);
	node->addFunction("setParent",&Node::setParent);
	node->addFunction("setWorldParent",&Node::setWorldParent);
	node->addFunction("getParent",&Node::getParent);
	node->addFunction("addChild",&Node::addChild);
	node->addFunction("removeChild",&Node::removeChild);
	node->addFunction("addWorldChild",&Node::addWorldChild);
	node->addFunction("removeWorldChild",&Node::removeWorldChild);
	node->addFunction("isChild",&Node::isChild);
	node->addFunction("getNumChilds",&Node::getNumChilds);
	node->addFunction("findChild",&Node::findChild);
	node->add_function("getChild",MakeExternClassFunction(node_get_child));
	node->addFunction("setProperty",&Node::setProperty);
	node->addFunction("getProperty",&Node::getProperty);
	node->addFunction("getPropertyName",&Node::getPropertyName);
	node->addFunction("getWorldSector",&Node::getWorldSector);
	node->addFunction("setTransform",&Node::setTransform);
	node->addFunction("getTransform",&Node::getTransform);
	node->add_function("setPosition",MakeExternClassFunction(node_set_position));
	node->add_function("getPosition",MakeExternClassFunction(node_get_position));
	node->add_function("setRotation",MakeExternClassFunction(node_set_rotation));
	node->add_function("getRotation",MakeExternClassFunction(node_get_rotation));
	node->add_function("setDirection",MakeExternClassFunction(node_set_direction,",vec3(0.0,0.0,1.0)"));
	node->add_function("getDirection",MakeExternClassFunction(node_get_direction));
	node->add_function("setScale",MakeExternClassFunction(node_set_scale));
	node->add_function("getScale",MakeExternClassFunction(node_get_scale));
	node->addFunction("setWorldTransform",&Node::setWorldTransform);
	node->addFunction("getWorldTransform",&Node::getWorldTransform);
	node->addFunction("getIWorldTransform",&Node::getIWorldTransform);
	node->add_function("setWorldPosition",MakeExternClassFunction(node_set_world_position));
	node->add_function("getWorldPosition",MakeExternClassFunction(node_get_world_position));
	node->add_function("setWorldRotation",MakeExternClassFunction(node_set_world_rotation));
	node->add_function("getWorldRotation",MakeExternClassFunction(node_get_world_rotation));
	node->add_function("setWorldDirection",MakeExternClassFunction(node_set_world_direction,",vec3(0.0,0.0,1.0)"));
	node->add_function("getWorldDirection",MakeExternClassFunction(node_get_world_direction));
	node->add_function("setWorldScale",MakeExternClassFunction(node_set_world_scale));
	node->add_function("getWorldScale",MakeExternClassFunction(node_get_world_scale));
	node->addFunction("getLinearVelocity",&Node::getLinearVelocity);
	node->addFunction("getAngularVelocity",&Node::getAngularVelocity);
	node->addFunction("getWorldVelocity",&Node::getWorldVelocity);
	node->addFunction("isWorldBounds",&Node::isWorldBounds);
	node->add_function("getBoundMin",MakeExternClassFunction(node_get_bound_min));
	node->add_function("getBoundMax",MakeExternClassFunction(node_get_bound_max));
	node->add_function("getBoundCenter",MakeExternClassFunction(node_get_bound_center));
	node->add_function("getBoundRadius",MakeExternClassFunction(node_get_bound_radius));
	node->add_function("getWorldBoundMin",MakeExternClassFunction(node_get_world_bound_min));
	node->add_function("getWorldBoundMax",MakeExternClassFunction(node_get_world_bound_max));
	node->add_function("getWorldBoundCenter",MakeExternClassFunction(node_get_world_bound_center));
	node->add_function("getWorldBoundRadius",MakeExternClassFunction(node_get_world_bound_radius));
	node->addFunction("renderVisualizer",&Node::renderVisualizer);
	node->add_function("clone",MakeExternClassFunction(node_clone));
	interpreter->addExternClass("Node",node);
	
	ExternClass<NodeDummy> *dummy = make_class<NodeDummy>();
	dummy->add_constructor(MakeExternClassConstructor<NodeDummy>());
	dummy->add_function("clone",MakeExternClassFunction(clone_of<NodeDummy>));
	dummy->addBaseClass(node);
	interpreter->addExternClass("NodeDummy",dummy);
	
	ExternClass<NodeLayer> *layer = make_class<NodeLayer>();
	layer->add_constructor(MakeExternClassConstructor<NodeLayer,const char*>());
	layer->addFunction("setNodeName",&NodeLayer::setNodeName);
	layer->addFunction("getNodeName",&NodeLayer::getNodeName);
	layer->add_function("clone",MakeExternClassFunction(clone_of<NodeLayer>));
	layer->addBaseClass(node);
	interpreter->addExternClass("NodeLayer",layer);
	
	ExternClass<NodeReference> *reference = make_class<NodeReference>();
	reference->add_constructor(MakeExternClassConstructor<NodeReference,const char*>());
	reference->addFunction("getNode",&NodeReference::getNode);
	reference->addFunction("setNodeName",&NodeReference::setNodeName);
	reference->addFunction("getNodeName",&NodeReference::getNodeName);
	reference->add_function("clone",MakeExternClassFunction(clone_of<NodeReference>));
	reference->addBaseClass(node);
	interpreter->addExternClass("NodeReference",reference);
	
	ExternClass<WorldSector> *sector = make_class<WorldSector>();
	sector->add_constructor(MakeExternClassConstructor<WorldSector,const vec3&>());
	sector->addFunction("setSize",&WorldSector::setSize);
	sector->addFunction("getSize",&WorldSector::getSize);
	sector->addFunction("getNumNodes",&WorldSector::getNumNodes);
	sector->add_function("getNode",MakeExternClassFunction(sector_get_node));
	sector->addFunction("getNumWorldPortals",&WorldSector::getNumWorldPortals);
	sector->add_function("getWorldPortal",MakeExternClassFunction(sector_get_world_portal));
	sector->add_function("clone",MakeExternClassFunction(clone_of<WorldSector>));
	sector->addBaseClass(node);
	interpreter->addExternClass("WorldSector",sector);
	
	ExternClass<WorldPortal> *portal = make_class<WorldPortal>();
	portal->add_constructor(MakeExternClassConstructor<WorldPortal,float,float>());
	portal->addFunction("setSize",&WorldPortal::setSize);
	portal->addFunction("getWidth",&WorldPortal::getWidth);
	portal->addFunction("getHeight",&WorldPortal::getHeight);
	portal->addFunction("getNumWorldSectors",&WorldPortal::getNumWorldSectors);
	portal->add_function("getWorldSector",MakeExternClassFunction(portal_get_world_sector));
	portal->add_function("clone",MakeExternClassFunction(clone_of<WorldPortal>));
	portal->addBaseClass(node);
	interpreter->addExternClass("WorldPortal",portal);
	
	ExternClass<WorldCluster> *cluster = make_class<WorldCluster>();
	cluster->add_constructor(MakeExternClassConstructor<WorldCluster>());
	cluster->addFunction("setRadius",&WorldCluster::setRadius);
	cluster->addFunction("getRadius",&WorldCluster::getRadius);
	cluster->addFunction("setVisibleDistance",&WorldCluster::setVisibleDistance);
	cluster->addFunction("getVisibleDistance",&WorldCluster::getVisibleDistance);
	cluster->addFunction("setFadeDistance",&WorldCluster::setFadeDistance);
	cluster->addFunction("getFadeDistance",&WorldCluster::getFadeDistance);
	cluster->addFunction("setFadeDensity",&WorldCluster::setFadeDensity);
	cluster->addFunction("getFadeDensity",&WorldCluster::getFadeDensity);
	cluster->addFunction("setFadeAttenuation",&WorldCluster::setFadeAttenuation);
	cluster->addFunction("getFadeAttenuation",&WorldCluster::getFadeAttenuation);
	cluster->addFunction("createNodes",&WorldCluster::createNodes);
	cluster->addFunction("expandNodes",&WorldCluster::expandNodes);
	cluster->add_function("clone",MakeExternClassFunction(clone_of<WorldCluster>));
	cluster->addBaseClass(node);
	interpreter->addExternClass("WorldCluster",cluster);
	
	ExternClass<WorldTrigger> *trigger = make_class<WorldTrigger>();
	trigger->add_constructor(MakeExternClassConstructor<WorldTrigger,const vec3&>());
	trigger->addFunction("setSize",&WorldTrigger::setSize);
	trigger->addFunction("getSize",&WorldTrigger::getSize);
	trigger->addFunction("setEnterCallbackName",&WorldTrigger::setEnterCallbackName);
	trigger->addFunction("getEnterCallbackName",&WorldTrigger::getEnterCallbackName);
	trigger->addFunction("setLeaveCallbackName",&WorldTrigger::setLeaveCallbackName);
	trigger->addFunction("getLeaveCallbackName",&WorldTrigger::getLeaveCallbackName);
	trigger->add_function("setEnterCallback",MakeExternClassFunction(trigger_set_enter_callback,",0,0"));
	trigger->add_function("setLeaveCallback",MakeExternClassFunction(trigger_set_leave_callback,",0,0"));
	trigger->add_function("setTargetNodes",MakeExternClassFunction(trigger_set_target_nodes,"[]"));
	trigger->add_function("getTargetNodes",MakeExternClassFunction(trigger_get_target_nodes,"[]"));
	trigger->addFunction("setContact",&WorldTrigger::setContact);
	trigger->addFunction("getContact",&WorldTrigger::getContact);
	trigger->addFunction("getNumNodes",&WorldTrigger::getNumNodes);
	trigger->add_function("getNode",MakeExternClassFunction(trigger_get_node));
	trigger->add_function("clone",MakeExternClassFunction(clone_of<WorldTrigger>));
	trigger->addBaseClass(node);
	interpreter->addExternClass("WorldTrigger",trigger);
	
	ExternClass<WorldOccluder> *occluder = make_class<WorldOccluder>();
	occluder->add_constructor(MakeExternClassConstructor<WorldOccluder,const vec3&>());
	occluder->addFunction("setSize",&WorldOccluder::setSize);
	occluder->addFunction("getSize",&WorldOccluder::getSize);
	occluder->addFunction("setDistance",&WorldOccluder::setDistance);
	occluder->addFunction("getDistance",&WorldOccluder::getDistance);
	occluder->add_function("clone",MakeExternClassFunction(clone_of<WorldOccluder>));
	occluder->addBaseClass(node);
	interpreter->addExternClass("WorldOccluder",occluder);
	
	ExternClass<WorldOccluderMesh> *occluder_mesh = make_class<WorldOccluderMesh>();
	occluder_mesh->add_constructor(MakeExternClassConstructor<WorldOccluderMesh,const char*>());
	occluder_mesh->addFunction("load",&WorldOccluderMesh::load);
	occluder_mesh->addFunction("save",&WorldOccluderMesh::save);
	occluder_mesh->addFunction("setDistance",&WorldOccluderMesh::setDistance);
	occluder_mesh->addFunction("getDistance",&WorldOccluderMesh::getDistance);
	occluder_mesh->add_function("clone",MakeExternClassFunction(clone_of<WorldOccluderMesh>));
	occluder_mesh->addBaseClass(node);
	interpreter->addExternClass("WorldOccluderMesh",occluder_mesh);
	
	ExternClass<WorldTransform> *transform = make_class<WorldTransform>();
	transform->add_constructor(MakeExternClassConstructor<WorldTransform,const char*>());
	transform->addFunction("setSplineName",&WorldTransform::setSplineName);
	transform->addFunction("getSplineName",&WorldTransform::getSplineName);
	transform->addFunction("load",&WorldTransform::load);
	transform->addFunction("save",&WorldTransform::save);
	transform->addFunction("setRadius",&WorldTransform::setRadius);
	transform->addFunction("getRadius",&WorldTransform::getRadius);
	transform->addFunction("setLoop",&WorldTransform::setLoop);
	transform->addFunction("getLoop",&WorldTransform::getLoop);
	transform->addFunction("setSpeed",&WorldTransform::setSpeed);
	transform->addFunction("getSpeed",&WorldTransform::getSpeed);
	transform->addFunction("play",&WorldTransform::play);
	transform->addFunction("pause",&WorldTransform::pause);
	transform->addFunction("stop",&WorldTransform::stop);
	transform->addFunction("isPlaying",&WorldTransform::isPlaying);
	transform->addFunction("isPaused",&WorldTransform::isPaused);
	transform->addFunction("isStopped",&WorldTransform::isStopped);
	transform->addFunction("setFrame",&WorldTransform::setFrame);
	transform->addFunction("getFrame",&WorldTransform::getFrame);
	transform->add_function("addFrame",MakeExternClassFunction(transform_add_frame));
	transform->add_function("removeFrame",MakeExternClassFunction(transform_remove_frame));
	transform->add_function("setNumFrames",MakeExternClassFunction(transform_set_num_frames));
	transform->add_function("getNumFrames",MakeExternClassFunction(transform_get_num_frames));
	transform->add_function("setFrameTime",MakeExternClassFunction(transform_set_frame_time));
	transform->add_function("getFrameTime",MakeExternClassFunction(transform_get_frame_time));
	transform->add_function("setFramePosition",MakeExternClassFunction(transform_set_frame_position));
	transform->add_function("getFramePosition",MakeExternClassFunction(transform_get_frame_position));
	transform->add_function("setFrameRotation",MakeExternClassFunction(transform_set_frame_rotation));
	transform->add_function("getFrameRotation",MakeExternClassFunction(transform_get_frame_rotation));
	transform->add_function("setFrameScale",MakeExternClassFunction(transform_set_frame_scale));
	transform->add_function("getFrameScale",MakeExternClassFunction(transform_get_frame_scale));
	transform->add_function("setFrameTransform",MakeExternClassFunction(transform_set_frame_transform));
	transform->add_function("getFrameTransform",MakeExternClassFunction(transform_get_frame_transform));
	transform->add_function("clone",MakeExternClassFunction(clone_of<WorldTransform>));
	transform->addBaseClass(node);
	interpreter->addExternClass("WorldTransform",transform);
	
	ExternClass<WorldTransformBone> *bone = make_class<WorldTransformBone>();
	bone->add_constructor(MakeExternClassConstructor<WorldTransformBone,const char*>("0"));
	bone->addFunction("setRadius",&WorldTransformBone::setRadius);
	bone->addFunction("getRadius",&WorldTransformBone::getRadius);
	bone->addFunction("setBone",&WorldTransformBone::setBone);
	bone->addFunction("getBone",&WorldTransformBone::getBone);
	bone->add_function("clone",MakeExternClassFunction(clone_of<WorldTransformBone>));
	bone->addBaseClass(node);
	interpreter->addExternClass("WorldTransformBone",bone);
	
	ExternClass<WorldExpression> *expression = make_class<WorldExpression>();
	expression->add_constructor(MakeExternClassConstructor<WorldExpression,const char*>("0"));
	expression->addFunction("setRadius",&WorldExpression::setRadius);
	expression->addFunction("getRadius",&WorldExpression::getRadius);
	expression->addFunction("setExpression",&WorldExpression::setExpression);
	expression->addFunction("getExpression",&WorldExpression::getExpression);
	expression->add_function("clone",MakeExternClassFunction(clone_of<WorldExpression>));
	expression->addBaseClass(node);
	interpreter->addExternClass("WorldExpression",expression);
}
