/* PhysicsInterpreterLibrary: "engine.physics" with its constants and the
 * body, shape and joint classes, registered in the order scripts and saved
 * states rely on.
 *
 * Sections: library functions and adapters; bodies; shapes; joints.
 */

#include "physics/scripts/PhysicsInterpreter.h"

#include "base/Log.h"
#include "engine/Engine.h"
#include "math/Mat3.h"
#include "math/Mat4.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/bodies/BodyFracture.h"
#include "physics/bodies/BodyRagDoll.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/bodies/BodyWater.h"
#include "physics/joints/Joint.h"
#include "physics/joints/JointBall.h"
#include "physics/joints/JointCylindrical.h"
#include "physics/joints/JointFixed.h"
#include "physics/joints/JointHinge.h"
#include "physics/joints/JointPin.h"
#include "physics/joints/JointPrismatic.h"
#include "physics/joints/JointSuspension.h"
#include "physics/joints/JointWheel.h"
#include "physics/fields/Physical.h"
#include "physics/fields/PhysicalForce.h"
#include "physics/fields/PhysicalWater.h"
#include "physics/fields/PhysicalWind.h"
#include "physics/Physics.h"
#include "physics/shapes/Shape.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeConvex.h"
#include "physics/shapes/ShapeCylinder.h"
#include "physics/shapes/ShapeSphere.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"
#include "script/bindings/ExternVariable.h"
#include "base/VectorStack.h"
#include "world/Node.h"
#include "objects/Object.h"

namespace {

/******************************************************************************\
*
* Library functions and adapters
*
\******************************************************************************/

/* The root is looked up at each call, so a script that outlives it gets a
 * script error instead of a stale object.
 */
Physics *get_physics() {
	if(engine.physics == nullptr) Interpreter::error("engine.physics: physics is not initialized\n");
	return engine.physics;
}

#define PHYSICS_SETTING(TYPE,SET,GET) \
	void physics_##SET(TYPE value) { get_physics()->SET(value); } \
	TYPE physics_##GET() { return get_physics()->GET(); }

PHYSICS_SETTING(int,setEnabled,isEnabled)
PHYSICS_SETTING(float,setIFps,getIFps)
PHYSICS_SETTING(float,setScale,getScale)
PHYSICS_SETTING(float,setTime,getTime)
PHYSICS_SETTING(float,setDistance,getDistance)
PHYSICS_SETTING(int,setNumIterations,getNumIterations)
PHYSICS_SETTING(float,setLinearDamping,getLinearDamping)
PHYSICS_SETTING(float,setAngularDamping,getAngularDamping)
PHYSICS_SETTING(float,setMaxLinearVelocity,getMaxLinearVelocity)
PHYSICS_SETTING(float,setMaxAngularVelocity,getMaxAngularVelocity)
PHYSICS_SETTING(float,setFrozenLinearVelocity,getFrozenLinearVelocity)
PHYSICS_SETTING(float,setFrozenAngularVelocity,getFrozenAngularVelocity)
PHYSICS_SETTING(int,setNumFrozenFrames,getNumFrozenFrames)
PHYSICS_SETTING(float,setPenetrationFactor,getPenetrationFactor)
PHYSICS_SETTING(float,setPenetrationTolerance,getPenetrationTolerance)

#undef PHYSICS_SETTING

int physics_getFrame() { return get_physics()->getFrame(); }
void physics_setGravity(const vec3 &gravity) { get_physics()->setGravity(gravity); }
vec3 physics_getGravity() { return get_physics()->getGravity(); }
void physics_addUpdateNode(Node *node) { get_physics()->addUpdateNode(node); }
int physics_saveScene() { return get_physics()->saveScene(); }
int physics_restoreScene(int id) { return get_physics()->restoreScene(id); }
int physics_removeScene(int id) { return get_physics()->removeScene(id); }
int physics_loadSettings(const char *name) { return get_physics()->loadSettings(name); }
int physics_saveSettings(const char *name) { return get_physics()->saveSettings(name); }

// lookups that accept any pointer: a stale one is answered, never followed
int physics_is_body(Body *body) { return Body::isBody(body); }
int physics_is_shape(Shape *shape) { return Shape::isShape(shape); }
int physics_is_joint(Joint *joint) { return Joint::isJoint(joint); }

Vector<Variable> &get_array(const Variable &id) {
	return Interpreter::get()->getArrayVector(id.getIntSafe());
}

Variable vec3_value(const vec3 &v) {
	Variable ret;
	ret.setVec3(v);
	return ret;
}

// a native object as a script value of its class; null as 0
template <class T> Variable object_value(T *object) {
	Variable ret;
	if(object) ret.setExternClassObject(TypeInfo(typeid(T*)),(void*)object);
	else ret.setInt(0);
	return ret;
}

// zeros are null nodes; anything else that is no node is a script error
void physics_add_update_nodes(const Variable &id) {
	const Vector<Variable> &array = get_array(id);
	VectorStack<Node*,128> stack;
	Vector<Node*> nodes;
	for(int i = 0; i < array.size(); i++) {
		nodes.append(static_cast<Node*>(array[i].getExternClassObject(TypeInfo(typeid(Node*)))));
	}
	get_physics()->addUpdateNodes(nodes);
	(void)stack;
}

Variable physics_get_intersection(const vec3 &p0,const vec3 &p1,int mask,const Variable &id) {
	Vector<Variable> &result = get_array(id);
	result.clear();
	vec3 point(0.0f,0.0f,0.0f);
	vec3 normal(0.0f,0.0f,0.0f);
	int surface = 0;
	Shape *shape = nullptr;
	Object *object = get_physics()->getIntersection(p0,p1,mask,point,normal,surface,shape);
	if(object == nullptr) return Variable(0);
	result.append(vec3_value(point));
	result.append(vec3_value(normal));
	result.append(Variable(surface));
	result.append(object_value<Shape>(shape));
	return object_value<Object>(object);
}

/* The callback setters need the physics binding of the running host;
 * nesting past the host stack leaves none, and that is a script error.
 */
PhysicsInterpreter *get_host(const char *func) {
	PhysicsInterpreter *host = PhysicsInterpreter::get();
	if(host == nullptr) Interpreter::error("%s(): no physics script host is running\n",func);
	return host;
}

void body_set_object(Body *body,Object *object) { body->setObject(object,1); }
Shape *body_get_intersection(Body *body,const vec3 &p0,const vec3 &p1,int mask) { return body->getIntersection(p0,p1,mask); }
Shape *body_get_intersection_ret(Body *body,const vec3 &p0,const vec3 &p1,int mask,const Variable &id) {
	Vector<Variable> &result = get_array(id);
	result.clear();
	vec3 point(0.0f,0.0f,0.0f);
	vec3 normal(0.0f,0.0f,0.0f);
	Shape *shape = body->getIntersection(p0,p1,mask,point,normal);
	if(shape == nullptr) return nullptr;
	result.append(vec3_value(point));
	result.append(vec3_value(normal));
	return shape;
}
void body_set_frozen_callback(Body *body,const char *name,const Variable &value0,const Variable &value1) {
	get_host("Body::setFrozenCallback")->setBodyFrozenCallback(body,name,value0,value1);
}
void body_set_position_callback(Body *body,const char *name,float distance,const Variable &value0,const Variable &value1) {
	get_host("Body::setPositionCallback")->setBodyPositionCallback(body,name,distance,value0,value1);
}
void body_set_contact_callback(Body *body,const char *name,const Variable &value0,const Variable &value1) {
	get_host("Body::setContactCallback")->setBodyContactCallback(body,name,value0,value1);
}
void joint_set_broken_callback(Joint *joint,const char *name,const Variable &value0,const Variable &value1) {
	get_host("Joint::setBrokenCallback")->setJointBrokenCallback(joint,name,value0,value1);
}

int shape_get_intersection(Shape *shape,const vec3 &p0,const vec3 &p1) { return shape->getIntersection(p0,p1); }
int shape_get_intersection_ret(Shape *shape,const vec3 &p0,const vec3 &p1,const Variable &id) {
	Vector<Variable> &result = get_array(id);
	result.clear();
	vec3 point(0.0f,0.0f,0.0f);
	vec3 normal(0.0f,0.0f,0.0f);
	int ret = shape->getIntersection(p0,p1,point,normal);
	if(ret == 0) return 0;
	result.append(vec3_value(point));
	result.append(vec3_value(normal));
	return ret;
}

// each kind hands a script its copy as an object of its own class
template <class T> T *clone_body(T *body,Object *object) { return static_cast<T*>(body->clone(object)); }

// bone indices from scripts are checked here: the native accessors would
// answer quietly, a script learns of its mistake
static void ragdoll_check_bone(const BodyRagDoll *body,int bone,const char *func) {
	if(bone < 0 || bone >= body->getNumBones()) Interpreter::error("BodyRagDoll::%s(): bad index %d\n",func,bone);
}
static void cloth_check_particle(const BodyCloth *body,int num,const char *func) {
	if(num < 0 || num >= body->getNumParticles()) Interpreter::error("BodyCloth::%s(): bad index %d\n",func,num);
}
static void cloth_set_particle_position(BodyCloth *body,int num,const vec3 &position) {
	cloth_check_particle(body,num,"setParticlePosition");
	body->setParticlePosition(num,position);
}
static vec3 cloth_get_particle_position(BodyCloth *body,int num) {
	cloth_check_particle(body,num,"getParticlePosition");
	return body->getParticlePosition(num);
}
static void cloth_set_particle_velocity(BodyCloth *body,int num,const vec3 &velocity) {
	cloth_check_particle(body,num,"setParticleVelocity");
	body->setParticleVelocity(num,velocity);
}
static vec3 cloth_get_particle_velocity(BodyCloth *body,int num) {
	cloth_check_particle(body,num,"getParticleVelocity");
	return body->getParticleVelocity(num);
}
static void cloth_set_particle_mass(BodyCloth *body,int num,float mass) {
	cloth_check_particle(body,num,"setParticleMass");
	body->setParticleMass(num,mass);
}
static float cloth_get_particle_mass(BodyCloth *body,int num) {
	cloth_check_particle(body,num,"getParticleMass");
	return body->getParticleMass(num);
}
static void cloth_add_particle_force(BodyCloth *body,int num,const vec3 &force) {
	cloth_check_particle(body,num,"addParticleForce");
	body->addParticleForce(num,force);
}
static void cloth_add_particle_impulse(BodyCloth *body,int num,const vec3 &impulse) {
	cloth_check_particle(body,num,"addParticleImpulse");
	body->addParticleImpulse(num,impulse);
}
// the triangle is checked here; the corner (0 to 2) as well
static int cloth_get_triangle_particle(BodyCloth *body,int triangle,int corner) {
	if(triangle < 0 || triangle >= body->getNumTriangles()) Interpreter::error("BodyCloth::getTriangleParticle(): bad index %d\n",triangle);
	if(corner < 0 || corner > 2) Interpreter::error("BodyCloth::getTriangleParticle(): bad index %d\n",corner);
	return body->getTriangleParticle(triangle,corner);
}
static void water_check_contact(const PhysicalWater *water,int num,const char *func) {
	if(num < 0 || num >= water->getNumContacts()) Interpreter::error("PhysicalWater::%s(): bad index %d\n",func,num);
}
static vec3 water_get_contact_point(PhysicalWater *water,int num) {
	water_check_contact(water,num,"getContactPoint");
	return water->getContactPoint(num);
}
static vec3 water_get_contact_velocity(PhysicalWater *water,int num) {
	water_check_contact(water,num,"getContactVelocity");
	return water->getContactVelocity(num);
}
static vec3 water_get_contact_force(PhysicalWater *water,int num) {
	water_check_contact(water,num,"getContactForce");
	return water->getContactForce(num);
}
static float water_get_contact_depth(PhysicalWater *water,int num) {
	water_check_contact(water,num,"getContactDepth");
	return water->getContactDepth(num);
}
static Body *water_get_contact_body(PhysicalWater *water,int num) {
	water_check_contact(water,num,"getContactBody");
	return water->getContactBody(num);
}
static const char *ragdoll_get_bone_name(BodyRagDoll *body,int bone) {
	ragdoll_check_bone(body,bone,"getBoneName");
	return body->getBoneName(bone);
}
static mat4 ragdoll_get_bone_transform(BodyRagDoll *body,int bone) {
	ragdoll_check_bone(body,bone,"getBoneTransform");
	return body->getBoneTransform(bone);
}
static void ragdoll_set_bone_frame_based(BodyRagDoll *body,int bone,int flag) {
	ragdoll_check_bone(body,bone,"setBoneFrameBased");
	body->setBoneFrameBased(bone,flag);
}
static int ragdoll_is_bone_frame_based(BodyRagDoll *body,int bone) {
	ragdoll_check_bone(body,bone,"isBoneFrameBased");
	return body->isBoneFrameBased(bone);
}
template <class T> T *clone_shape(T *shape) { return static_cast<T*>(shape->clone()); }
template <class T> T *clone_joint(T *joint) { return static_cast<T*>(joint->clone()); }

template <class T> ExternClass<T> *make_state_class() {
	return MakeExternClassSaveRestoreState<T>(ExternClassSaveState<T>,ExternClassRestoreState<T>);
}

template <class T> ExternClass<T> *make_reference_class() {
	return MakeExternClassSaveRestorePointer<T>(ExternClassSavePointer<T>,ExternClassRestorePointer<T>);
}

// a name a host has already taken keeps its class: ours is dropped (it
// would leak) and its kinds register without it as base
template <class T> ExternClass<T> *add_class(Interpreter *interpreter,const char *name,ExternClass<T> *binding) {
	if(interpreter->is_extern_class(name)) {
		Log::error("PhysicsInterpreter::init(): \"%s\" class is already defined\n",name);
		delete binding;
		return nullptr;
	}
	interpreter->addExternClass(name,binding);
	return binding;
}

// the world's binding registers Node before this one
ExternClassBase *get_node_class(Interpreter *interpreter) {
	if(interpreter->is_extern_class("Node") == 0) {
		Log::error("PhysicsInterpreter::init(): can't find \"Node\" class\n");
		return nullptr;
	}
	return interpreter->getExternClass("Node");
}

} // namespace

/*
 */
void PhysicsInterpreter::init(Interpreter *interpreter) {
	init_library(interpreter);
	init_bodies(interpreter);
	init_shapes(interpreter);
	init_joints(interpreter);
	init_physicals(interpreter);
}

void PhysicsInterpreter::init_library(Interpreter *interpreter) {
	
	interpreter->addExternLibrary("engine.physics");
	
#define PHYSICS_FUNCTION(NAME) interpreter->addExternFunction("engine.physics." #NAME,MakeExternFunction(physics_##NAME))
	PHYSICS_FUNCTION(setEnabled);
	PHYSICS_FUNCTION(isEnabled);
	PHYSICS_FUNCTION(setIFps);
	PHYSICS_FUNCTION(getIFps);
	PHYSICS_FUNCTION(setScale);
	PHYSICS_FUNCTION(getScale);
	PHYSICS_FUNCTION(setTime);
	PHYSICS_FUNCTION(getTime);
	PHYSICS_FUNCTION(getFrame);
	PHYSICS_FUNCTION(setDistance);
	PHYSICS_FUNCTION(getDistance);
	PHYSICS_FUNCTION(setNumIterations);
	PHYSICS_FUNCTION(getNumIterations);
	PHYSICS_FUNCTION(setLinearDamping);
	PHYSICS_FUNCTION(getLinearDamping);
	PHYSICS_FUNCTION(setAngularDamping);
	PHYSICS_FUNCTION(getAngularDamping);
	PHYSICS_FUNCTION(setMaxLinearVelocity);
	PHYSICS_FUNCTION(getMaxLinearVelocity);
	PHYSICS_FUNCTION(setMaxAngularVelocity);
	PHYSICS_FUNCTION(getMaxAngularVelocity);
	PHYSICS_FUNCTION(setFrozenLinearVelocity);
	PHYSICS_FUNCTION(getFrozenLinearVelocity);
	PHYSICS_FUNCTION(setFrozenAngularVelocity);
	PHYSICS_FUNCTION(getFrozenAngularVelocity);
	PHYSICS_FUNCTION(setNumFrozenFrames);
	PHYSICS_FUNCTION(getNumFrozenFrames);
	PHYSICS_FUNCTION(setPenetrationFactor);
	PHYSICS_FUNCTION(getPenetrationFactor);
	PHYSICS_FUNCTION(setPenetrationTolerance);
	PHYSICS_FUNCTION(getPenetrationTolerance);
	PHYSICS_FUNCTION(setGravity);
	PHYSICS_FUNCTION(getGravity);
	PHYSICS_FUNCTION(addUpdateNode);
	PHYSICS_FUNCTION(saveScene);
	PHYSICS_FUNCTION(restoreScene);
	PHYSICS_FUNCTION(removeScene);
	PHYSICS_FUNCTION(loadSettings);
	PHYSICS_FUNCTION(saveSettings);
#undef PHYSICS_FUNCTION
	interpreter->addExternFunction("engine.physics.isBody",MakeExternFunction(physics_is_body));
	interpreter->addExternFunction("engine.physics.getBody",MakeExternFunction(&Body::getBody));
	interpreter->addExternFunction("engine.physics.isShape",MakeExternFunction(physics_is_shape));
	interpreter->addExternFunction("engine.physics.getShape",MakeExternFunction(&Shape::getShape));
	interpreter->addExternFunction("engine.physics.isJoint",MakeExternFunction(physics_is_joint));
	interpreter->addExternFunction("engine.physics.getJoint",MakeExternFunction(&Joint::getJoint));
	interpreter->addExternFunction("engine.physics.addUpdateNodes",MakeExternFunction(physics_add_update_nodes,"[]"));
	interpreter->addExternFunction("engine.physics.getIntersection",MakeExternFunction(physics_get_intersection,",,,[]"));
}

/******************************************************************************\
*
* Bodies
*
\******************************************************************************/

/*
 */
void PhysicsInterpreter::init_bodies(Interpreter *interpreter) {
	
	static const char *const constants[] = { "BODY_DUMMY", "BODY_RIGID", "BODY_RAGDOLL", "BODY_FRACTURE", "BODY_CLOTH", "BODY_WATER" };
	for(int i = 0; i < 6; i++) interpreter->addExternVariable(constants[i],MakeExternConstant<int>(i));
	
	ExternClass<Body> *body = nullptr;
	{
		ExternClass<Body> *b = make_reference_class<Body>();
		b->addFunction("getID",&Body::getID);
		b->addFunction("getType",&Body::getType);
		b->addFunction("getTypeName",static_cast<const char *(Body::*)() const>(&Body::getTypeName));
		b->add_function("setObject",MakeExternClassFunction(body_set_object));
		b->addFunction("getObject",&Body::getObject);
		b->addFunction("setEnabled",&Body::setEnabled);
		b->addFunction("isEnabled",&Body::isEnabled);
		b->addFunction("setFrozen",&Body::setFrozen);
		b->addFunction("isFrozen",&Body::isFrozen);
		b->addFunction("setName",&Body::setName);
		b->addFunction("getName",&Body::getName);
		b->addFunction("setPhysicalMask",&Body::setPhysicalMask);
		b->addFunction("getPhysicalMask",&Body::getPhysicalMask);
		b->addFunction("setTransform",&Body::setTransform);
		b->addFunction("setPreserveTransform",&Body::setPreserveTransform);
		b->addFunction("setVelocityTransform",&Body::setVelocityTransform);
		b->addFunction("getTransform",&Body::getTransform);
		b->addFunction("flushTransform",&Body::flushTransform);
		b->addFunction("getParent",&Body::getParent);
		b->addFunction("isChild",&Body::isChild);
		b->addFunction("getNumChilds",&Body::getNumChilds);
		b->addFunction("findChild",&Body::findChild);
		b->addFunction("getChild",&Body::getChild);
		b->addFunction("addShape",static_cast<void (Body::*)(Shape*)>(&Body::addShape));
		b->addFunction("addShape",static_cast<void (Body::*)(Shape*,const mat4&)>(&Body::addShape));
		b->addFunction("removeShape",&Body::removeShape);
		b->addFunction("isShape",&Body::isShape);
		b->addFunction("getNumShapes",&Body::getNumShapes);
		b->addFunction("findShape",&Body::findShape);
		b->addFunction("getShape",&Body::getShape);
		b->addFunction("setShapeTransform",&Body::setShapeTransform);
		b->addFunction("getShapeTransform",&Body::getShapeTransform);
		b->addFunction("addJoint",&Body::addJoint);
		b->addFunction("removeJoint",&Body::removeJoint);
		b->addFunction("isJoint",&Body::isJoint);
		b->addFunction("getNumJoints",&Body::getNumJoints);
		b->addFunction("findJoint",&Body::findJoint);
		b->addFunction("getJoint",&Body::getJoint);
		b->add_function("getIntersection",MakeExternClassFunction(body_get_intersection));
		b->add_function("getIntersection",MakeExternClassFunction(body_get_intersection_ret,",,,[]"));
		b->addFunction("getNumContacts",&Body::getNumContacts);
		b->addFunction("getContactID",&Body::getContactID);
		b->addFunction("getContactPoint",&Body::getContactPoint);
		b->addFunction("getContactNormal",&Body::getContactNormal);
		b->addFunction("getContactVelocity",&Body::getContactVelocity);
		b->addFunction("getContactImpulse",&Body::getContactImpulse);
		b->addFunction("getContactTime",&Body::getContactTime);
		b->addFunction("getContactDepth",&Body::getContactDepth);
		b->addFunction("getContactFriction",&Body::getContactFriction);
		b->addFunction("getContactRestitution",&Body::getContactRestitution);
		b->addFunction("getContactBody0",&Body::getContactBody0);
		b->addFunction("getContactBody1",&Body::getContactBody1);
		b->addFunction("getContactShape0",&Body::getContactShape0);
		b->addFunction("getContactShape1",&Body::getContactShape1);
		b->addFunction("getContactObject",&Body::getContactObject);
		b->addFunction("getContactSurface",&Body::getContactSurface);
		b->add_function("setFrozenCallback",MakeExternClassFunction(body_set_frozen_callback,",0,0"));
		b->add_function("setPositionCallback",MakeExternClassFunction(body_set_position_callback,",0,0,0"));
		b->add_function("setContactCallback",MakeExternClassFunction(body_set_contact_callback,",0,0"));
		b->addFunction("renderShapes",&Body::renderShapes);
		b->addFunction("renderJoints",&Body::renderJoints);
		b->addFunction("renderContacts",&Body::renderContacts);
		b->addFunction("renderVisualizer",&Body::renderVisualizer);
		b->add_function("clone",MakeExternClassFunction(clone_body<Body>,"0"));
		b = add_class(interpreter,"Body",b);
		body = b;
	}
	{
		ExternClass<BodyDummy> *b = make_state_class<BodyDummy>();
		b->add_constructor(MakeExternClassConstructor<BodyDummy>());
		b->add_constructor(MakeExternClassConstructor<BodyDummy,Object*>());
		b->add_function("clone",MakeExternClassFunction(clone_body<BodyDummy>,"0"));
		if(body) b->addBaseClass(body);
		b = add_class(interpreter,"BodyDummy",b);
	}
	{
		ExternClass<BodyRigid> *b = make_state_class<BodyRigid>();
		b->add_constructor(MakeExternClassConstructor<BodyRigid>());
		b->add_constructor(MakeExternClassConstructor<BodyRigid,Object*>());
		b->addFunction("setShapeBased",&BodyRigid::setShapeBased);
		b->addFunction("isShapeBased",&BodyRigid::isShapeBased);
		b->addFunction("setFrozenable",&BodyRigid::setFrozenable);
		b->addFunction("isFrozenable",&BodyRigid::isFrozenable);
		b->addFunction("setMass",&BodyRigid::setMass);
		b->addFunction("getMass",&BodyRigid::getMass);
		b->addFunction("getIMass",&BodyRigid::getIMass);
		b->addFunction("setInertia",&BodyRigid::setInertia);
		b->addFunction("getInertia",&BodyRigid::getInertia);
		b->addFunction("getIWorldInertia",&BodyRigid::getIWorldInertia);
		b->addFunction("setCenterOfMass",&BodyRigid::setCenterOfMass);
		b->addFunction("getCenterOfMass",&BodyRigid::getCenterOfMass);
		b->addFunction("getWorldCenterOfMass",&BodyRigid::getWorldCenterOfMass);
		b->addFunction("setLinearDamping",&BodyRigid::setLinearDamping);
		b->addFunction("getLinearDamping",&BodyRigid::getLinearDamping);
		b->addFunction("setAngularDamping",&BodyRigid::setAngularDamping);
		b->addFunction("getAngularDamping",&BodyRigid::getAngularDamping);
		b->addFunction("setMaxLinearVelocity",&BodyRigid::setMaxLinearVelocity);
		b->addFunction("getMaxLinearVelocity",&BodyRigid::getMaxLinearVelocity);
		b->addFunction("setMaxAngularVelocity",&BodyRigid::setMaxAngularVelocity);
		b->addFunction("getMaxAngularVelocity",&BodyRigid::getMaxAngularVelocity);
		b->addFunction("setFrozenLinearVelocity",&BodyRigid::setFrozenLinearVelocity);
		b->addFunction("getFrozenLinearVelocity",&BodyRigid::getFrozenLinearVelocity);
		b->addFunction("setFrozenAngularVelocity",&BodyRigid::setFrozenAngularVelocity);
		b->addFunction("getFrozenAngularVelocity",&BodyRigid::getFrozenAngularVelocity);
		b->addFunction("setLinearVelocity",&BodyRigid::setLinearVelocity);
		b->addFunction("getLinearVelocity",&BodyRigid::getLinearVelocity);
		b->addFunction("setAngularVelocity",&BodyRigid::setAngularVelocity);
		b->addFunction("getAngularVelocity",&BodyRigid::getAngularVelocity);
		b->addFunction("addForce",static_cast<void (BodyRigid::*)(const vec3&)>(&BodyRigid::addForce));
		b->addFunction("addForce",static_cast<void (BodyRigid::*)(const vec3&,const vec3&)>(&BodyRigid::addForce));
		b->addFunction("addTorque",static_cast<void (BodyRigid::*)(const vec3&)>(&BodyRigid::addTorque));
		b->addFunction("addTorque",static_cast<void (BodyRigid::*)(const vec3&,const vec3&)>(&BodyRigid::addTorque));
		b->addFunction("addImpulse",&BodyRigid::addImpulse);
		b->addFunction("getVelocity",&BodyRigid::getVelocity);
		b->addFunction("addWorldForce",&BodyRigid::addWorldForce);
		b->addFunction("addWorldTorque",&BodyRigid::addWorldTorque);
		b->addFunction("addWorldImpulse",&BodyRigid::addWorldImpulse);
		b->addFunction("getWorldVelocity",&BodyRigid::getWorldVelocity);
		b->addFunction("createShapes",&BodyRigid::createShapes,"4,0.01,0.01");
		b->add_function("clone",MakeExternClassFunction(clone_body<BodyRigid>,"0"));
		if(body) b->addBaseClass(body);
		b = add_class(interpreter,"BodyRigid",b);
	}
	{
		ExternClass<BodyRagDoll> *b = make_state_class<BodyRagDoll>();
		b->add_constructor(MakeExternClassConstructor<BodyRagDoll>());
		b->add_constructor(MakeExternClassConstructor<BodyRagDoll,Object*>());
		b->addFunction("setFrameBased",&BodyRagDoll::setFrameBased);
		b->addFunction("isFrameBased",&BodyRagDoll::isFrameBased);
		b->addFunction("setMass",&BodyRagDoll::setMass);
		b->addFunction("getMass",&BodyRagDoll::getMass);
		b->addFunction("setRigidity",&BodyRagDoll::setRigidity);
		b->addFunction("getRigidity",&BodyRagDoll::getRigidity);
		b->addFunction("createBones",&BodyRagDoll::createBones,"0.2,0.01,0");
		b->addFunction("setBones",&BodyRagDoll::setBones);
		b->addFunction("getBones",&BodyRagDoll::getBones);
		b->addFunction("getNumBones",&BodyRagDoll::getNumBones);
		b->addFunction("findBone",&BodyRagDoll::findBone);
		b->add_function("getBoneName",MakeExternClassFunction(ragdoll_get_bone_name));
		b->add_function("getBoneTransform",MakeExternClassFunction(ragdoll_get_bone_transform));
		b->add_function("setBoneFrameBased",MakeExternClassFunction(ragdoll_set_bone_frame_based));
		b->add_function("isBoneFrameBased",MakeExternClassFunction(ragdoll_is_bone_frame_based));
		b->add_function("clone",MakeExternClassFunction(clone_body<BodyRagDoll>,"0"));
		if(body) b->addBaseClass(body);
		b = add_class(interpreter,"BodyRagDoll",b);
	}
	{
		ExternClass<BodyFracture> *b = make_state_class<BodyFracture>();
		b->add_constructor(MakeExternClassConstructor<BodyFracture>());
		b->add_constructor(MakeExternClassConstructor<BodyFracture,Object*>());
		b->addFunction("setBroken",&BodyFracture::setBroken);
		b->addFunction("isBroken",&BodyFracture::isBroken);
		b->addFunction("setIntersectionMask",&BodyFracture::setIntersectionMask);
		b->addFunction("getIntersectionMask",&BodyFracture::getIntersectionMask);
		b->addFunction("setCollisionMask",&BodyFracture::setCollisionMask);
		b->addFunction("getCollisionMask",&BodyFracture::getCollisionMask);
		b->addFunction("setError",&BodyFracture::setError);
		b->addFunction("getError",&BodyFracture::getError);
		b->addFunction("setThreshold",&BodyFracture::setThreshold);
		b->addFunction("getThreshold",&BodyFracture::getThreshold);
		b->addFunction("setMaterial",&BodyFracture::setMaterial);
		b->addFunction("getMaterialName",&BodyFracture::getMaterialName);
		b->addFunction("setProperty",&BodyFracture::setProperty);
		b->addFunction("getPropertyName",&BodyFracture::getPropertyName);
		b->addFunction("setMass",&BodyFracture::setMass);
		b->addFunction("getMass",&BodyFracture::getMass);
		b->addFunction("setDensity",&BodyFracture::setDensity);
		b->addFunction("getDensity",&BodyFracture::getDensity);
		b->addFunction("setFriction",&BodyFracture::setFriction);
		b->addFunction("getFriction",&BodyFracture::getFriction);
		b->addFunction("setRestitution",&BodyFracture::setRestitution);
		b->addFunction("getRestitution",&BodyFracture::getRestitution);
		b->addFunction("setLinearDamping",&BodyFracture::setLinearDamping);
		b->addFunction("getLinearDamping",&BodyFracture::getLinearDamping);
		b->addFunction("setAngularDamping",&BodyFracture::setAngularDamping);
		b->addFunction("getAngularDamping",&BodyFracture::getAngularDamping);
		b->addFunction("setMaxLinearVelocity",&BodyFracture::setMaxLinearVelocity);
		b->addFunction("getMaxLinearVelocity",&BodyFracture::getMaxLinearVelocity);
		b->addFunction("setMaxAngularVelocity",&BodyFracture::setMaxAngularVelocity);
		b->addFunction("getMaxAngularVelocity",&BodyFracture::getMaxAngularVelocity);
		b->addFunction("setFrozenLinearVelocity",&BodyFracture::setFrozenLinearVelocity);
		b->addFunction("getFrozenLinearVelocity",&BodyFracture::getFrozenLinearVelocity);
		b->addFunction("setFrozenAngularVelocity",&BodyFracture::setFrozenAngularVelocity);
		b->addFunction("getFrozenAngularVelocity",&BodyFracture::getFrozenAngularVelocity);
		b->addFunction("addForce",static_cast<void (BodyFracture::*)(const vec3&) const>(&BodyFracture::addForce));
		b->addFunction("addForce",static_cast<void (BodyFracture::*)(const vec3&,const vec3&) const>(&BodyFracture::addForce));
		b->addFunction("addTorque",static_cast<void (BodyFracture::*)(const vec3&) const>(&BodyFracture::addTorque));
		b->addFunction("addTorque",static_cast<void (BodyFracture::*)(const vec3&,const vec3&) const>(&BodyFracture::addTorque));
		b->addFunction("addImpulse",&BodyFracture::addImpulse);
		b->addFunction("getVelocity",&BodyFracture::getVelocity);
		b->addFunction("addWorldForce",&BodyFracture::addWorldForce);
		b->addFunction("addWorldTorque",&BodyFracture::addWorldTorque);
		b->addFunction("addWorldImpulse",&BodyFracture::addWorldImpulse);
		b->addFunction("getWorldVelocity",&BodyFracture::getWorldVelocity);
		b->addFunction("createSlicePieces",&BodyFracture::createSlicePieces);
		b->addFunction("createCrackPieces",&BodyFracture::createCrackPieces);
		b->addFunction("createShatterPieces",&BodyFracture::createShatterPieces);
		b->addFunction("getBodyRigid",&BodyFracture::getBodyRigid);
		b->add_function("clone",MakeExternClassFunction(clone_body<BodyFracture>,"0"));
		if(body) b->addBaseClass(body);
		b = add_class(interpreter,"BodyFracture",b);
	}
	{
		ExternClass<BodyCloth> *b = make_state_class<BodyCloth>();
		b->add_constructor(MakeExternClassConstructor<BodyCloth>());
		b->add_constructor(MakeExternClassConstructor<BodyCloth,Object*>());
		b->addFunction("setCollision",&BodyCloth::setCollision);
		b->addFunction("getCollision",&BodyCloth::getCollision);
		b->addFunction("setCollisionMask",&BodyCloth::setCollisionMask);
		b->addFunction("getCollisionMask",&BodyCloth::getCollisionMask);
		b->addFunction("setNumIterations",&BodyCloth::setNumIterations);
		b->addFunction("getNumIterations",&BodyCloth::getNumIterations);
		b->addFunction("setDistance",&BodyCloth::setDistance);
		b->addFunction("getDistance",&BodyCloth::getDistance);
		b->addFunction("setMass",&BodyCloth::setMass);
		b->addFunction("getMass",&BodyCloth::getMass);
		b->addFunction("setRadius",&BodyCloth::setRadius);
		b->addFunction("getRadius",&BodyCloth::getRadius);
		b->addFunction("setRigidity",&BodyCloth::setRigidity);
		b->addFunction("getRigidity",&BodyCloth::getRigidity);
		b->addFunction("setFriction",&BodyCloth::setFriction);
		b->addFunction("getFriction",&BodyCloth::getFriction);
		b->addFunction("setRestitution",&BodyCloth::setRestitution);
		b->addFunction("getRestitution",&BodyCloth::getRestitution);
		b->addFunction("setLinearThreshold",&BodyCloth::setLinearThreshold);
		b->addFunction("getLinearThreshold",&BodyCloth::getLinearThreshold);
		b->addFunction("setAngularThreshold",&BodyCloth::setAngularThreshold);
		b->addFunction("getAngularThreshold",&BodyCloth::getAngularThreshold);
		b->addFunction("setLinearRestitution",&BodyCloth::setLinearRestitution);
		b->addFunction("getLinearRestitution",&BodyCloth::getLinearRestitution);
		b->addFunction("setAngularRestitution",&BodyCloth::setAngularRestitution);
		b->addFunction("getAngularRestitution",&BodyCloth::getAngularRestitution);
		b->addFunction("getNumParticles",&BodyCloth::getNumParticles);
		b->add_function("setParticlePosition",MakeExternClassFunction(cloth_set_particle_position));
		b->add_function("getParticlePosition",MakeExternClassFunction(cloth_get_particle_position));
		b->add_function("setParticleVelocity",MakeExternClassFunction(cloth_set_particle_velocity));
		b->add_function("getParticleVelocity",MakeExternClassFunction(cloth_get_particle_velocity));
		b->add_function("setParticleMass",MakeExternClassFunction(cloth_set_particle_mass));
		b->add_function("getParticleMass",MakeExternClassFunction(cloth_get_particle_mass));
		b->add_function("addParticleForce",MakeExternClassFunction(cloth_add_particle_force));
		b->add_function("addParticleImpulse",MakeExternClassFunction(cloth_add_particle_impulse));
		b->addFunction("getNumTriangles",&BodyCloth::getNumTriangles);
		b->add_function("getTriangleParticle",MakeExternClassFunction(cloth_get_triangle_particle));
		b->add_function("clone",MakeExternClassFunction(clone_body<BodyCloth>,"0"));
		if(body) b->addBaseClass(body);
		b = add_class(interpreter,"BodyCloth",b);
	}
	{
		ExternClass<BodyWater> *b = make_state_class<BodyWater>();
		b->add_constructor(MakeExternClassConstructor<BodyWater>());
		b->add_constructor(MakeExternClassConstructor<BodyWater,Object*>());
		b->addFunction("setAbsorption",&BodyWater::setAbsorption);
		b->addFunction("getAbsorption",&BodyWater::getAbsorption);
		b->addFunction("setIntersection",&BodyWater::setIntersection);
		b->addFunction("getIntersection",&BodyWater::getIntersection);
		b->addFunction("setDistance",&BodyWater::setDistance);
		b->addFunction("getDistance",&BodyWater::getDistance);
		b->addFunction("setDepth",&BodyWater::setDepth);
		b->addFunction("getDepth",&BodyWater::getDepth);
		b->addFunction("setDensity",&BodyWater::setDensity);
		b->addFunction("getDensity",&BodyWater::getDensity);
		b->addFunction("setLiquidity",&BodyWater::setLiquidity);
		b->addFunction("getLiquidity",&BodyWater::getLiquidity);
		b->addFunction("setLinearDamping",&BodyWater::setLinearDamping);
		b->addFunction("getLinearDamping",&BodyWater::getLinearDamping);
		b->addFunction("setAngularDamping",&BodyWater::setAngularDamping);
		b->addFunction("getAngularDamping",&BodyWater::getAngularDamping);
		b->addFunction("setInteractionForce",&BodyWater::setInteractionForce);
		b->addFunction("getInteractionForce",&BodyWater::getInteractionForce);
		b->addFunction("addParticleHeight",&BodyWater::addParticleHeight);
		b->addFunction("getParticleHeight",&BodyWater::getParticleHeight);
		b->addFunction("addParticleVelocity",&BodyWater::addParticleVelocity);
		b->addFunction("getParticleVelocity",&BodyWater::getParticleVelocity);
		b->add_function("clone",MakeExternClassFunction(clone_body<BodyWater>,"0"));
		if(body) b->addBaseClass(body);
		b = add_class(interpreter,"BodyWater",b);
	}
}

/******************************************************************************\
*
* Shapes
*
\******************************************************************************/

/*
 */
void PhysicsInterpreter::init_shapes(Interpreter *interpreter) {
	
	static const char *const constants[] = { "SHAPE_SPHERE", "SHAPE_CAPSULE", "SHAPE_CYLINDER", "SHAPE_BOX", "SHAPE_CONVEX" };
	for(int i = 0; i < 5; i++) interpreter->addExternVariable(constants[i],MakeExternConstant<int>(i));
	
	ExternClass<Shape> *shape = nullptr;
	{
		ExternClass<Shape> *b = make_reference_class<Shape>();
		b->addFunction("getID",&Shape::getID);
		b->addFunction("getType",&Shape::getType);
		b->addFunction("getTypeName",static_cast<const char *(Shape::*)() const>(&Shape::getTypeName));
		b->addFunction("setBody",&Shape::setBody);
		b->addFunction("getBody",&Shape::getBody);
		b->addFunction("setEnabled",&Shape::setEnabled);
		b->addFunction("isEnabled",&Shape::isEnabled);
		b->addFunction("setName",&Shape::setName);
		b->addFunction("getName",&Shape::getName);
		b->addFunction("setIntersectionMask",&Shape::setIntersectionMask);
		b->addFunction("getIntersectionMask",&Shape::getIntersectionMask);
		b->addFunction("setCollisionMask",&Shape::setCollisionMask);
		b->addFunction("getCollisionMask",&Shape::getCollisionMask);
		b->addFunction("setMass",&Shape::setMass);
		b->addFunction("getMass",&Shape::getMass);
		b->addFunction("setDensity",&Shape::setDensity);
		b->addFunction("getDensity",&Shape::getDensity);
		b->addFunction("setFriction",&Shape::setFriction);
		b->addFunction("getFriction",&Shape::getFriction);
		b->addFunction("setRestitution",&Shape::setRestitution);
		b->addFunction("getRestitution",&Shape::getRestitution);
		b->addFunction("getArea",&Shape::getArea);
		b->addFunction("getVolume",&Shape::getVolume);
		b->addFunction("getInertia",&Shape::getInertia);
		b->addFunction("getCenterOfMass",&Shape::getCenterOfMass);
		b->add_function("getIntersection",MakeExternClassFunction(shape_get_intersection));
		b->add_function("getIntersection",MakeExternClassFunction(shape_get_intersection_ret,",,[]"));
		b->addFunction("renderVisualizer",&Shape::renderVisualizer);
		b->add_function("clone",MakeExternClassFunction(clone_shape<Shape>));
		b = add_class(interpreter,"Shape",b);
		shape = b;
	}
	{
		ExternClass<ShapeSphere> *b = make_state_class<ShapeSphere>();
		b->add_constructor(MakeExternClassConstructor<ShapeSphere>());
		b->add_constructor(MakeExternClassConstructor<ShapeSphere,float>());
		b->add_constructor(MakeExternClassConstructor<ShapeSphere,Body*,float>());
		b->addFunction("setRadius",&ShapeSphere::setRadius);
		b->addFunction("getRadius",&ShapeSphere::getRadius);
		b->add_function("clone",MakeExternClassFunction(clone_shape<ShapeSphere>));
		if(shape) b->addBaseClass(shape);
		b = add_class(interpreter,"ShapeSphere",b);
	}
	{
		ExternClass<ShapeCapsule> *b = make_state_class<ShapeCapsule>();
		b->add_constructor(MakeExternClassConstructor<ShapeCapsule>());
		b->add_constructor(MakeExternClassConstructor<ShapeCapsule,float,float>());
		b->add_constructor(MakeExternClassConstructor<ShapeCapsule,Body*,float,float>());
		b->addFunction("setRadius",&ShapeCapsule::setRadius);
		b->addFunction("getRadius",&ShapeCapsule::getRadius);
		b->addFunction("setHeight",&ShapeCapsule::setHeight);
		b->addFunction("getHeight",&ShapeCapsule::getHeight);
		b->add_function("clone",MakeExternClassFunction(clone_shape<ShapeCapsule>));
		if(shape) b->addBaseClass(shape);
		b = add_class(interpreter,"ShapeCapsule",b);
	}
	{
		ExternClass<ShapeCylinder> *b = make_state_class<ShapeCylinder>();
		b->add_constructor(MakeExternClassConstructor<ShapeCylinder>());
		b->add_constructor(MakeExternClassConstructor<ShapeCylinder,float,float>());
		b->add_constructor(MakeExternClassConstructor<ShapeCylinder,Body*,float,float>());
		b->addFunction("setRadius",&ShapeCylinder::setRadius);
		b->addFunction("getRadius",&ShapeCylinder::getRadius);
		b->addFunction("setHeight",&ShapeCylinder::setHeight);
		b->addFunction("getHeight",&ShapeCylinder::getHeight);
		b->add_function("clone",MakeExternClassFunction(clone_shape<ShapeCylinder>));
		if(shape) b->addBaseClass(shape);
		b = add_class(interpreter,"ShapeCylinder",b);
	}
	{
		ExternClass<ShapeBox> *b = make_state_class<ShapeBox>();
		b->add_constructor(MakeExternClassConstructor<ShapeBox>());
		b->add_constructor(MakeExternClassConstructor<ShapeBox,const vec3&>());
		b->add_constructor(MakeExternClassConstructor<ShapeBox,Body*,const vec3&>());
		b->addFunction("setSize",&ShapeBox::setSize);
		b->addFunction("getSize",&ShapeBox::getSize);
		b->add_function("clone",MakeExternClassFunction(clone_shape<ShapeBox>));
		if(shape) b->addBaseClass(shape);
		b = add_class(interpreter,"ShapeBox",b);
	}
	{
		ExternClass<ShapeConvex> *b = make_state_class<ShapeConvex>();
		b->add_constructor(MakeExternClassConstructor<ShapeConvex>());
		b->add_constructor(MakeExternClassConstructor<ShapeConvex,Object*,int>());
		b->add_constructor(MakeExternClassConstructor<ShapeConvex,Body*,Object*,int>());
		b->addFunction("setObject",&ShapeConvex::setObject,",,0.01");
		b->add_function("clone",MakeExternClassFunction(clone_shape<ShapeConvex>));
		if(shape) b->addBaseClass(shape);
		b = add_class(interpreter,"ShapeConvex",b);
	}
}

/******************************************************************************\
*
* Joints
*
\******************************************************************************/

/*
 */
void PhysicsInterpreter::init_joints(Interpreter *interpreter) {
	
	static const char *const constants[] = { "JOINT_FIXED", "JOINT_BALL", "JOINT_HINGE", "JOINT_PRISMATIC", "JOINT_CYLINDRICAL", "JOINT_SUSPENSION", "JOINT_WHEEL", "JOINT_PIN" };
	for(int i = 0; i < 8; i++) interpreter->addExternVariable(constants[i],MakeExternConstant<int>(i));
	
	ExternClass<Joint> *joint = nullptr;
	{
		ExternClass<Joint> *b = make_reference_class<Joint>();
		b->addFunction("getID",&Joint::getID);
		b->addFunction("getType",&Joint::getType);
		b->addFunction("getTypeName",static_cast<const char *(Joint::*)() const>(&Joint::getTypeName));
		b->addFunction("setBody0",&Joint::setBody0);
		b->addFunction("getBody0",&Joint::getBody0);
		b->addFunction("getBodyRigid0",&Joint::getBodyRigid0);
		b->addFunction("setBody1",&Joint::setBody1);
		b->addFunction("getBody1",&Joint::getBody1);
		b->addFunction("getBodyRigid1",&Joint::getBodyRigid1);
		b->addFunction("setEnabled",&Joint::setEnabled);
		b->addFunction("isEnabled",&Joint::isEnabled);
		b->addFunction("setCollision",&Joint::setCollision);
		b->addFunction("getCollision",&Joint::getCollision);
		b->addFunction("setBroken",&Joint::setBroken);
		b->addFunction("isBroken",&Joint::isBroken);
		b->addFunction("setFrozen",&Joint::setFrozen);
		b->addFunction("isFrozen",&Joint::isFrozen);
		b->addFunction("setName",&Joint::setName);
		b->addFunction("getName",&Joint::getName);
		b->addFunction("setNumIterations",&Joint::setNumIterations);
		b->addFunction("getNumIterations",&Joint::getNumIterations);
		b->addFunction("setMaxForce",&Joint::setMaxForce);
		b->addFunction("getMaxForce",&Joint::getMaxForce);
		b->addFunction("setMaxTorque",&Joint::setMaxTorque);
		b->addFunction("getMaxTorque",&Joint::getMaxTorque);
		b->addFunction("setLinearRestitution",&Joint::setLinearRestitution);
		b->addFunction("getLinearRestitution",&Joint::getLinearRestitution);
		b->addFunction("setAngularRestitution",&Joint::setAngularRestitution);
		b->addFunction("getAngularRestitution",&Joint::getAngularRestitution);
		b->addFunction("setLinearSoftness",&Joint::setLinearSoftness);
		b->addFunction("getLinearSoftness",&Joint::getLinearSoftness);
		b->addFunction("setAngularSoftness",&Joint::setAngularSoftness);
		b->addFunction("getAngularSoftness",&Joint::getAngularSoftness);
		b->addFunction("setAnchor0",&Joint::setAnchor0);
		b->addFunction("getAnchor0",&Joint::getAnchor0);
		b->addFunction("setAnchor1",&Joint::setAnchor1);
		b->addFunction("getAnchor1",&Joint::getAnchor1);
		b->addFunction("setWorldAnchor",&Joint::setWorldAnchor);
		b->addFunction("getWorldAnchor",&Joint::getWorldAnchor);
		b->add_function("setBrokenCallback",MakeExternClassFunction(joint_set_broken_callback,",0,0"));
		b->addFunction("renderVisualizer",&Joint::renderVisualizer);
		b->add_function("clone",MakeExternClassFunction(clone_joint<Joint>));
		b = add_class(interpreter,"Joint",b);
		joint = b;
	}
	{
		ExternClass<JointFixed> *b = make_state_class<JointFixed>();
		b->add_constructor(MakeExternClassConstructor<JointFixed>());
		b->add_constructor(MakeExternClassConstructor<JointFixed,Body*,Body*>());
		b->add_constructor(MakeExternClassConstructor<JointFixed,Body*,Body*,const vec3&>());
		b->addFunction("setRotation0",&JointFixed::setRotation0);
		b->addFunction("getRotation0",&JointFixed::getRotation0);
		b->addFunction("setRotation1",&JointFixed::setRotation1);
		b->addFunction("getRotation1",&JointFixed::getRotation1);
		b->addFunction("setWorldRotation",&JointFixed::setWorldRotation);
		b->addFunction("getWorldRotation",&JointFixed::getWorldRotation);
		b->add_function("clone",MakeExternClassFunction(clone_joint<JointFixed>));
		if(joint) b->addBaseClass(joint);
		b = add_class(interpreter,"JointFixed",b);
	}
	{
		ExternClass<JointBall> *b = make_state_class<JointBall>();
		b->add_constructor(MakeExternClassConstructor<JointBall>());
		b->add_constructor(MakeExternClassConstructor<JointBall,Body*,Body*>());
		b->add_constructor(MakeExternClassConstructor<JointBall,Body*,Body*,const vec3&>());
		b->add_constructor(MakeExternClassConstructor<JointBall,Body*,Body*,const vec3&,const vec3&>());
		b->addFunction("setAxis0",&JointBall::setAxis0);
		b->addFunction("getAxis0",&JointBall::getAxis0);
		b->addFunction("setAxis1",&JointBall::setAxis1);
		b->addFunction("getAxis1",&JointBall::getAxis1);
		b->addFunction("setWorldAxis",&JointBall::setWorldAxis);
		b->addFunction("getWorldAxis",&JointBall::getWorldAxis);
		b->addFunction("setAngularDamping",&JointBall::setAngularDamping);
		b->addFunction("getAngularDamping",&JointBall::getAngularDamping);
		b->addFunction("setAngularLimitAngle",&JointBall::setAngularLimitAngle);
		b->addFunction("getAngularLimitAngle",&JointBall::getAngularLimitAngle);
		b->addFunction("setAngularLimitFrom",&JointBall::setAngularLimitFrom);
		b->addFunction("getAngularLimitFrom",&JointBall::getAngularLimitFrom);
		b->addFunction("setAngularLimitTo",&JointBall::setAngularLimitTo);
		b->addFunction("getAngularLimitTo",&JointBall::getAngularLimitTo);
		b->add_function("clone",MakeExternClassFunction(clone_joint<JointBall>));
		if(joint) b->addBaseClass(joint);
		b = add_class(interpreter,"JointBall",b);
	}
	{
		ExternClass<JointHinge> *b = make_state_class<JointHinge>();
		b->add_constructor(MakeExternClassConstructor<JointHinge>());
		b->add_constructor(MakeExternClassConstructor<JointHinge,Body*,Body*>());
		b->add_constructor(MakeExternClassConstructor<JointHinge,Body*,Body*,const vec3&,const vec3&>());
		b->addFunction("setAxis0",&JointHinge::setAxis0);
		b->addFunction("getAxis0",&JointHinge::getAxis0);
		b->addFunction("setAxis1",&JointHinge::setAxis1);
		b->addFunction("getAxis1",&JointHinge::getAxis1);
		b->addFunction("setWorldAxis",&JointHinge::setWorldAxis);
		b->addFunction("getWorldAxis",&JointHinge::getWorldAxis);
		b->addFunction("setAngularDamping",&JointHinge::setAngularDamping);
		b->addFunction("getAngularDamping",&JointHinge::getAngularDamping);
		b->addFunction("setAngularLimitFrom",&JointHinge::setAngularLimitFrom);
		b->addFunction("getAngularLimitFrom",&JointHinge::getAngularLimitFrom);
		b->addFunction("setAngularLimitTo",&JointHinge::setAngularLimitTo);
		b->addFunction("getAngularLimitTo",&JointHinge::getAngularLimitTo);
		b->addFunction("setAngularVelocity",&JointHinge::setAngularVelocity);
		b->addFunction("getAngularVelocity",&JointHinge::getAngularVelocity);
		b->addFunction("setAngularTorque",&JointHinge::setAngularTorque);
		b->addFunction("getAngularTorque",&JointHinge::getAngularTorque);
		b->addFunction("getCurrentAngularVelocity",&JointHinge::getCurrentAngularVelocity);
		b->addFunction("setAngularAngle",&JointHinge::setAngularAngle);
		b->addFunction("getAngularAngle",&JointHinge::getAngularAngle);
		b->addFunction("setAngularSpring",&JointHinge::setAngularSpring);
		b->addFunction("getAngularSpring",&JointHinge::getAngularSpring);
		b->addFunction("getCurrentAngularAngle",&JointHinge::getCurrentAngularAngle);
		b->add_function("clone",MakeExternClassFunction(clone_joint<JointHinge>));
		if(joint) b->addBaseClass(joint);
		b = add_class(interpreter,"JointHinge",b);
	}
	{
		ExternClass<JointPrismatic> *b = make_state_class<JointPrismatic>();
		b->add_constructor(MakeExternClassConstructor<JointPrismatic>());
		b->add_constructor(MakeExternClassConstructor<JointPrismatic,Body*,Body*>());
		b->add_constructor(MakeExternClassConstructor<JointPrismatic,Body*,Body*,const vec3&,const vec3&>());
		b->addFunction("setAxis0",&JointPrismatic::setAxis0);
		b->addFunction("getAxis0",&JointPrismatic::getAxis0);
		b->addFunction("setWorldAxis",&JointPrismatic::setWorldAxis);
		b->addFunction("getWorldAxis",&JointPrismatic::getWorldAxis);
		b->addFunction("setRotation0",&JointPrismatic::setRotation0);
		b->addFunction("getRotation0",&JointPrismatic::getRotation0);
		b->addFunction("setRotation1",&JointPrismatic::setRotation1);
		b->addFunction("getRotation1",&JointPrismatic::getRotation1);
		b->addFunction("setWorldRotation",&JointPrismatic::setWorldRotation);
		b->addFunction("getWorldRotation",&JointPrismatic::getWorldRotation);
		b->addFunction("setLinearDamping",&JointPrismatic::setLinearDamping);
		b->addFunction("getLinearDamping",&JointPrismatic::getLinearDamping);
		b->addFunction("setLinearLimitFrom",&JointPrismatic::setLinearLimitFrom);
		b->addFunction("getLinearLimitFrom",&JointPrismatic::getLinearLimitFrom);
		b->addFunction("setLinearLimitTo",&JointPrismatic::setLinearLimitTo);
		b->addFunction("getLinearLimitTo",&JointPrismatic::getLinearLimitTo);
		b->addFunction("setLinearVelocity",&JointPrismatic::setLinearVelocity);
		b->addFunction("getLinearVelocity",&JointPrismatic::getLinearVelocity);
		b->addFunction("setLinearForce",&JointPrismatic::setLinearForce);
		b->addFunction("getLinearForce",&JointPrismatic::getLinearForce);
		b->addFunction("getCurrentLinearVelocity",&JointPrismatic::getCurrentLinearVelocity);
		b->addFunction("setLinearDistance",&JointPrismatic::setLinearDistance);
		b->addFunction("getLinearDistance",&JointPrismatic::getLinearDistance);
		b->addFunction("setLinearSpring",&JointPrismatic::setLinearSpring);
		b->addFunction("getLinearSpring",&JointPrismatic::getLinearSpring);
		b->addFunction("getCurrentLinearDistance",&JointPrismatic::getCurrentLinearDistance);
		b->add_function("clone",MakeExternClassFunction(clone_joint<JointPrismatic>));
		if(joint) b->addBaseClass(joint);
		b = add_class(interpreter,"JointPrismatic",b);
	}
	{
		ExternClass<JointCylindrical> *b = make_state_class<JointCylindrical>();
		b->add_constructor(MakeExternClassConstructor<JointCylindrical>());
		b->add_constructor(MakeExternClassConstructor<JointCylindrical,Body*,Body*>());
		b->add_constructor(MakeExternClassConstructor<JointCylindrical,Body*,Body*,const vec3&,const vec3&>());
		b->addFunction("setAxis0",&JointCylindrical::setAxis0);
		b->addFunction("getAxis0",&JointCylindrical::getAxis0);
		b->addFunction("setAxis1",&JointCylindrical::setAxis1);
		b->addFunction("getAxis1",&JointCylindrical::getAxis1);
		b->addFunction("setWorldAxis",&JointCylindrical::setWorldAxis);
		b->addFunction("getWorldAxis",&JointCylindrical::getWorldAxis);
		b->addFunction("setLinearDamping",&JointCylindrical::setLinearDamping);
		b->addFunction("getLinearDamping",&JointCylindrical::getLinearDamping);
		b->addFunction("setLinearLimitFrom",&JointCylindrical::setLinearLimitFrom);
		b->addFunction("getLinearLimitFrom",&JointCylindrical::getLinearLimitFrom);
		b->addFunction("setLinearLimitTo",&JointCylindrical::setLinearLimitTo);
		b->addFunction("getLinearLimitTo",&JointCylindrical::getLinearLimitTo);
		b->addFunction("setLinearVelocity",&JointCylindrical::setLinearVelocity);
		b->addFunction("getLinearVelocity",&JointCylindrical::getLinearVelocity);
		b->addFunction("setLinearForce",&JointCylindrical::setLinearForce);
		b->addFunction("getLinearForce",&JointCylindrical::getLinearForce);
		b->addFunction("getCurrentLinearVelocity",&JointCylindrical::getCurrentLinearVelocity);
		b->addFunction("setLinearDistance",&JointCylindrical::setLinearDistance);
		b->addFunction("getLinearDistance",&JointCylindrical::getLinearDistance);
		b->addFunction("setLinearSpring",&JointCylindrical::setLinearSpring);
		b->addFunction("getLinearSpring",&JointCylindrical::getLinearSpring);
		b->addFunction("getCurrentLinearDistance",&JointCylindrical::getCurrentLinearDistance);
		b->addFunction("setAngularDamping",&JointCylindrical::setAngularDamping);
		b->addFunction("getAngularDamping",&JointCylindrical::getAngularDamping);
		b->addFunction("setAngularLimitFrom",&JointCylindrical::setAngularLimitFrom);
		b->addFunction("getAngularLimitFrom",&JointCylindrical::getAngularLimitFrom);
		b->addFunction("setAngularLimitTo",&JointCylindrical::setAngularLimitTo);
		b->addFunction("getAngularLimitTo",&JointCylindrical::getAngularLimitTo);
		b->addFunction("setAngularVelocity",&JointCylindrical::setAngularVelocity);
		b->addFunction("getAngularVelocity",&JointCylindrical::getAngularVelocity);
		b->addFunction("setAngularTorque",&JointCylindrical::setAngularTorque);
		b->addFunction("getAngularTorque",&JointCylindrical::getAngularTorque);
		b->addFunction("getCurrentAngularVelocity",&JointCylindrical::getCurrentAngularVelocity);
		b->addFunction("setAngularAngle",&JointCylindrical::setAngularAngle);
		b->addFunction("getAngularAngle",&JointCylindrical::getAngularAngle);
		b->addFunction("setAngularSpring",&JointCylindrical::setAngularSpring);
		b->addFunction("getAngularSpring",&JointCylindrical::getAngularSpring);
		b->addFunction("getCurrentAngularAngle",&JointCylindrical::getCurrentAngularAngle);
		b->add_function("clone",MakeExternClassFunction(clone_joint<JointCylindrical>));
		if(joint) b->addBaseClass(joint);
		b = add_class(interpreter,"JointCylindrical",b);
	}
	{
		ExternClass<JointSuspension> *b = make_state_class<JointSuspension>();
		b->add_constructor(MakeExternClassConstructor<JointSuspension>());
		b->add_constructor(MakeExternClassConstructor<JointSuspension,Body*,Body*>());
		b->add_constructor(MakeExternClassConstructor<JointSuspension,Body*,Body*,const vec3&,const vec3&,const vec3&>());
		b->addFunction("setAxis00",&JointSuspension::setAxis00);
		b->addFunction("getAxis00",&JointSuspension::getAxis00);
		b->addFunction("setWorldAxis0",&JointSuspension::setWorldAxis0);
		b->addFunction("getWorldAxis0",&JointSuspension::getWorldAxis0);
		b->addFunction("setAxis10",&JointSuspension::setAxis10);
		b->addFunction("getAxis10",&JointSuspension::getAxis10);
		b->addFunction("setAxis11",&JointSuspension::setAxis11);
		b->addFunction("getAxis11",&JointSuspension::getAxis11);
		b->addFunction("setWorldAxis1",&JointSuspension::setWorldAxis1);
		b->addFunction("getWorldAxis1",&JointSuspension::getWorldAxis1);
		b->addFunction("setLinearDamping",&JointSuspension::setLinearDamping);
		b->addFunction("getLinearDamping",&JointSuspension::getLinearDamping);
		b->addFunction("setLinearLimitFrom",&JointSuspension::setLinearLimitFrom);
		b->addFunction("getLinearLimitFrom",&JointSuspension::getLinearLimitFrom);
		b->addFunction("setLinearLimitTo",&JointSuspension::setLinearLimitTo);
		b->addFunction("getLinearLimitTo",&JointSuspension::getLinearLimitTo);
		b->addFunction("setLinearDistance",&JointSuspension::setLinearDistance);
		b->addFunction("getLinearDistance",&JointSuspension::getLinearDistance);
		b->addFunction("setLinearSpring",&JointSuspension::setLinearSpring);
		b->addFunction("getLinearSpring",&JointSuspension::getLinearSpring);
		b->addFunction("getCurrentLinearDistance",&JointSuspension::getCurrentLinearDistance);
		b->addFunction("setAngularDamping",&JointSuspension::setAngularDamping);
		b->addFunction("getAngularDamping",&JointSuspension::getAngularDamping);
		b->addFunction("setAngularVelocity",&JointSuspension::setAngularVelocity);
		b->addFunction("getAngularVelocity",&JointSuspension::getAngularVelocity);
		b->addFunction("setAngularTorque",&JointSuspension::setAngularTorque);
		b->addFunction("getAngularTorque",&JointSuspension::getAngularTorque);
		b->addFunction("getCurrentAngularVelocity",&JointSuspension::getCurrentAngularVelocity);
		b->add_function("clone",MakeExternClassFunction(clone_joint<JointSuspension>));
		if(joint) b->addBaseClass(joint);
		b = add_class(interpreter,"JointSuspension",b);
	}
	{
		ExternClass<JointWheel> *b = make_state_class<JointWheel>();
		b->add_constructor(MakeExternClassConstructor<JointWheel>());
		b->add_constructor(MakeExternClassConstructor<JointWheel,Body*,Body*>());
		b->add_constructor(MakeExternClassConstructor<JointWheel,Body*,Body*,const vec3&,const vec3&,const vec3&>());
		b->addFunction("setIntersectionMask",&JointWheel::setIntersectionMask);
		b->addFunction("getIntersectionMask",&JointWheel::getIntersectionMask);
		b->addFunction("setAxis00",&JointWheel::setAxis00);
		b->addFunction("getAxis00",&JointWheel::getAxis00);
		b->addFunction("setWorldAxis0",&JointWheel::setWorldAxis0);
		b->addFunction("getWorldAxis0",&JointWheel::getWorldAxis0);
		b->addFunction("setAxis10",&JointWheel::setAxis10);
		b->addFunction("getAxis10",&JointWheel::getAxis10);
		b->addFunction("setAxis11",&JointWheel::setAxis11);
		b->addFunction("getAxis11",&JointWheel::getAxis11);
		b->addFunction("setWorldAxis1",&JointWheel::setWorldAxis1);
		b->addFunction("getWorldAxis1",&JointWheel::getWorldAxis1);
		b->addFunction("setLinearDamping",&JointWheel::setLinearDamping);
		b->addFunction("getLinearDamping",&JointWheel::getLinearDamping);
		b->addFunction("setLinearLimitFrom",&JointWheel::setLinearLimitFrom);
		b->addFunction("getLinearLimitFrom",&JointWheel::getLinearLimitFrom);
		b->addFunction("setLinearLimitTo",&JointWheel::setLinearLimitTo);
		b->addFunction("getLinearLimitTo",&JointWheel::getLinearLimitTo);
		b->addFunction("setLinearDistance",&JointWheel::setLinearDistance);
		b->addFunction("getLinearDistance",&JointWheel::getLinearDistance);
		b->addFunction("setLinearSpring",&JointWheel::setLinearSpring);
		b->addFunction("getLinearSpring",&JointWheel::getLinearSpring);
		b->addFunction("getCurrentLinearDistance",&JointWheel::getCurrentLinearDistance);
		b->addFunction("setAngularDamping",&JointWheel::setAngularDamping);
		b->addFunction("getAngularDamping",&JointWheel::getAngularDamping);
		b->addFunction("setAngularVelocity",&JointWheel::setAngularVelocity);
		b->addFunction("getAngularVelocity",&JointWheel::getAngularVelocity);
		b->addFunction("setAngularTorque",&JointWheel::setAngularTorque);
		b->addFunction("getAngularTorque",&JointWheel::getAngularTorque);
		b->addFunction("getCurrentAngularVelocity",&JointWheel::getCurrentAngularVelocity);
		b->addFunction("setTangentAngle",&JointWheel::setTangentAngle);
		b->addFunction("getTangentAngle",&JointWheel::getTangentAngle);
		b->addFunction("setTangentFriction",&JointWheel::setTangentFriction);
		b->addFunction("getTangentFriction",&JointWheel::getTangentFriction);
		b->addFunction("setBinormalAngle",&JointWheel::setBinormalAngle);
		b->addFunction("getBinormalAngle",&JointWheel::getBinormalAngle);
		b->addFunction("setBinormalFriction",&JointWheel::setBinormalFriction);
		b->addFunction("getBinormalFriction",&JointWheel::getBinormalFriction);
		b->addFunction("setWheelThreshold",&JointWheel::setWheelThreshold);
		b->addFunction("getWheelThreshold",&JointWheel::getWheelThreshold);
		b->addFunction("setWheelMass",&JointWheel::setWheelMass);
		b->addFunction("getWheelMass",&JointWheel::getWheelMass);
		b->addFunction("setWheelRadius",&JointWheel::setWheelRadius);
		b->addFunction("getWheelRadius",&JointWheel::getWheelRadius);
		b->addFunction("setWheelWidth",&JointWheel::setWheelWidth);
		b->addFunction("getWheelWidth",&JointWheel::getWheelWidth);
		b->addFunction("getCurrentSlipRatio",&JointWheel::getCurrentSlipRatio);
		b->addFunction("getCurrentSlipAngle",&JointWheel::getCurrentSlipAngle);
		b->addFunction("getContactPoint",&JointWheel::getContactPoint);
		b->addFunction("getContactNormal",&JointWheel::getContactNormal);
		b->addFunction("getContactBody",&JointWheel::getContactBody);
		b->addFunction("getContactShape",&JointWheel::getContactShape);
		b->addFunction("getContactObject",&JointWheel::getContactObject);
		b->addFunction("getContactSurface",&JointWheel::getContactSurface);
		b->add_function("clone",MakeExternClassFunction(clone_joint<JointWheel>));
		if(joint) b->addBaseClass(joint);
		b = add_class(interpreter,"JointWheel",b);
	}
	{
		ExternClass<JointPin> *b = make_state_class<JointPin>();
		b->add_constructor(MakeExternClassConstructor<JointPin>());
		b->add_constructor(MakeExternClassConstructor<JointPin,Body*,Body*>());
		b->add_constructor(MakeExternClassConstructor<JointPin,Body*,Body*,const vec3&,const vec3&>());
		b->addFunction("setSize",&JointPin::setSize);
		b->addFunction("getSize",&JointPin::getSize);
		b->addFunction("setThreshold",&JointPin::setThreshold);
		b->addFunction("getThreshold",&JointPin::getThreshold);
		b->add_function("clone",MakeExternClassFunction(clone_joint<JointPin>));
		if(joint) b->addBaseClass(joint);
		b = add_class(interpreter,"JointPin",b);
	}
}

/* The force-field kinds are built elsewhere; their base is registered on
 * the world's Node, or without a base after an error when Node is missing.
 */
void PhysicsInterpreter::init_physicals(Interpreter *interpreter) {
	ExternClassBase *node = get_node_class(interpreter);
	ExternClass<Physical> *physical = MakeExternClass<Physical>();
	physical->addFunction("setPhysicalMask",&Physical::setPhysicalMask);
	physical->addFunction("getPhysicalMask",&Physical::getPhysicalMask);
	if(node) physical->addBaseClass(node);
	physical = add_class(interpreter,"Physical",physical);
	{
		ExternClass<PhysicalWind> *b = make_state_class<PhysicalWind>();
		b->add_constructor(MakeExternClassConstructor<PhysicalWind,const vec3&>());
		b->addFunction("setSize",&PhysicalWind::setSize);
		b->addFunction("getSize",&PhysicalWind::getSize);
		b->addFunction("setThreshold",&PhysicalWind::setThreshold);
		b->addFunction("getThreshold",&PhysicalWind::getThreshold);
		b->addFunction("setVelocity",&PhysicalWind::setVelocity);
		b->addFunction("getVelocity",&PhysicalWind::getVelocity);
		b->addFunction("setLinearDamping",&PhysicalWind::setLinearDamping);
		b->addFunction("getLinearDamping",&PhysicalWind::getLinearDamping);
		b->addFunction("setAngularDamping",&PhysicalWind::setAngularDamping);
		b->addFunction("getAngularDamping",&PhysicalWind::getAngularDamping);
		if(physical) b->addBaseClass(physical);
		add_class(interpreter,"PhysicalWind",b);
	}
	{
		ExternClass<PhysicalForce> *b = make_state_class<PhysicalForce>();
		b->add_constructor(MakeExternClassConstructor<PhysicalForce,float>());
		b->addFunction("setRadius",&PhysicalForce::setRadius);
		b->addFunction("getRadius",&PhysicalForce::getRadius);
		b->addFunction("setAttenuation",&PhysicalForce::setAttenuation);
		b->addFunction("getAttenuation",&PhysicalForce::getAttenuation);
		b->addFunction("setAttractor",&PhysicalForce::setAttractor);
		b->addFunction("getAttractor",&PhysicalForce::getAttractor);
		b->addFunction("setRotator",&PhysicalForce::setRotator);
		b->addFunction("getRotator",&PhysicalForce::getRotator);
		if(physical) b->addBaseClass(physical);
		add_class(interpreter,"PhysicalForce",b);
	}
	{
		ExternClass<PhysicalWater> *b = make_state_class<PhysicalWater>();
		b->add_constructor(MakeExternClassConstructor<PhysicalWater,const vec3&>());
		b->addFunction("setSize",&PhysicalWater::setSize);
		b->addFunction("getSize",&PhysicalWater::getSize);
		b->addFunction("setVelocity",&PhysicalWater::setVelocity);
		b->addFunction("getVelocity",&PhysicalWater::getVelocity);
		b->addFunction("setDensity",&PhysicalWater::setDensity);
		b->addFunction("getDensity",&PhysicalWater::getDensity);
		b->addFunction("setLinearDamping",&PhysicalWater::setLinearDamping);
		b->addFunction("getLinearDamping",&PhysicalWater::getLinearDamping);
		b->addFunction("setAngularDamping",&PhysicalWater::setAngularDamping);
		b->addFunction("getAngularDamping",&PhysicalWater::getAngularDamping);
		b->addFunction("getNumContacts",&PhysicalWater::getNumContacts);
		b->add_function("getContactPoint",MakeExternClassFunction(water_get_contact_point));
		b->add_function("getContactVelocity",MakeExternClassFunction(water_get_contact_velocity));
		b->add_function("getContactForce",MakeExternClassFunction(water_get_contact_force));
		b->add_function("getContactDepth",MakeExternClassFunction(water_get_contact_depth));
		b->add_function("getContactBody",MakeExternClassFunction(water_get_contact_body));
		if(physical) b->addBaseClass(physical);
		add_class(interpreter,"PhysicalWater",b);
	}
}
