/* PlayerInterpreter: the camera node script classes.
 */

#include "base/Log.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "game/Game.h"
#include "objects/Object.h"
#include "players/Controls.h"
#include "physics/bodies/Body.h"
#include "physics/shapes/ShapeCapsule.h"
#include "players/Player.h"
#include "players/PlayerActor.h"
#include "players/scripts/PlayerInterpreter.h"
#include "players/PlayerPersecutor.h"
#include "players/PlayerSpectator.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"
#include "script/bindings/ExternVariable.h"
#include "world/scripts/WorldInterpreterValues.h"

namespace {

// Binds the player camera classes to a script interpreter, with the actor state constants and the
// engine.game functions that set and read the current player. The constructor passes its host's
// interpreter to init(), which describes each class: most members go in directly, and the free
// functions here step in where a call needs an index check, a late class lookup or a cast. Player
// is built on Node and the four concrete kinds on Player, so Node has to be registered first. The
// concrete kinds are saved by state through make_class(); Player has neither that nor a
// constructor.
template <class T> ExternClass<T> *make_class() {
	return MakeExternClassSaveRestoreState<T>(ExternClassSaveState<T>,ExternClassRestoreState<T>);
}

// the node's own kind answers
Player *player_clone(Player *player) { return static_cast<Player*>(player->clone()); }
void player_update_controls(Player *player,float ifps) { player->updateControls(ifps); }
void player_set_materials(Player *player,const char *materials) { player->setMaterials(materials); }
// Returns T*, so a script that clones a PlayerActor gets a PlayerActor back and not the plain
// Player that player_clone() gives. Each concrete class adds it under the name clone before it
// takes Player as its base, and so keeps its own version.
template <class T> T *clone_of(T *player) { return player->clone(); }

// contacts of either moving kind; nothing outside the list is read
template <class T> const Shape::Contact *contact_of(T *player,int num,const char *name) {
	// The range check rests on getContact() answering null for an index outside its list: with
	// three contacts, 0 to 2 pass, while 3 and -1 end in the error below.
	const Shape::Contact *contact = player->getContact(num);
	// The class name and the function name put the script's own call into the message, so a bad
	// index given to contact_depth() is reported as getContactDepth. The functions below read a
	// field straight from the result, so error() must not come back here with a null contact.
	if(contact == nullptr) Interpreter::error("%s::%s(): bad index %d\n",T::script_name(),name,num);
	return contact;
}

// One template per contact field serves both PlayerSpectator and PlayerPersecutor; a further class
// can use them if it has getContact() and script_name(). The fields are returned by value, so the
// script keeps no pointer into the contact list, though the object field is itself a pointer.
template <class T> vec3 contact_point(T *p,int num) { return contact_of(p,num,"getContactPoint")->point; }
template <class T> vec3 contact_normal(T *p,int num) { return contact_of(p,num,"getContactNormal")->normal; }
template <class T> float contact_depth(T *p,int num) { return contact_of(p,num,"getContactDepth")->depth; }
template <class T> Object *contact_object(T *p,int num) { return contact_of(p,num,"getContactObject")->object; }
template <class T> int contact_surface(T *p,int num) { return contact_of(p,num,"getContactSurface")->surface; }

// the physics binds after the players: its classes are looked up when called
template <class T> Variable late_value(T *object) {
	Variable ret;
	Interpreter *interpreter = Interpreter::get();
	// The key is the pointer type T*, so the class has to be bound under that same type to be
	// found. Having no current interpreter gives -1, the same as a class that is not bound.
	int id = (interpreter) ? interpreter->findExternClass(TypeInfo(typeid(T*))) : -1;
	// There are three outcomes. An unknown class gives the int 0, because there is no class id to
	// build a value from; a known class with an object gives that object; a known class with a
	// null pointer gives a variable that carries only the class id.
	if(id == -1) ret.setInt(0);
	else if(object) ret.setExternClassObject(TypeInfo(typeid(T*)),(void*)object);
	else ret.setExternClass(id,-1,-1);
	return ret;
}

// The template argument is written out so that the lookup uses exactly Body here and ShapeCapsule
// below. typeid(T*) is the type of the pointer, so even an object of a derived class is handed
// over under the named one.
Variable actor_get_body(PlayerActor *actor) { return late_value<Body>(actor->getBody()); }
Variable actor_get_shape(PlayerActor *actor) { return late_value<ShapeCapsule>(actor->getShape()); }

// a state index outside the thirteen is the script's error
void check_state(const char *name,int state) {
	// Valid indexes run from 0 to PLAYER_ACTOR_NUM_STATES - 1: with thirteen states 12 passes,
	// while 13 and -1 are errors. The name argument is the function as scripts know it and serves
	// only the message.
	if(state < 0 || state >= PLAYER_ACTOR_NUM_STATES) Interpreter::error("PlayerActor::%s(): bad index %d\n",name,state);
}
int actor_get_state(PlayerActor *actor,int state) {
	// The check has to come before the actor is asked, and it protects the call only if error()
	// does not return.
	check_state("getState",state);
	return actor->getState(state);
}
float actor_get_state_time(PlayerActor *actor,int state) {
	// Shares the range test with actor_get_state() but passes its own name, so the message tells
	// the two calls apart.
	check_state("getStateTime",state);
	return actor->getStateTime(state);
}

void game_set_player(const Variable &value) {
	// The value is read as a Node pointer and its real kind is settled by the dynamic_cast, which
	// gives null both for a node that is not a player and for a null node.
	Node *node = static_cast<Node*>(value.getExternClassObject(TypeInfo(typeid(Node*))));
	Player *player = dynamic_cast<Player*>(node);
	// A null player has two causes, so node is tested as well: a null node is allowed and sends
	// null on to setPlayer(), while a real node of another kind is an error that names its type.
	if(node && player == nullptr) Interpreter::error("engine.game.setPlayer(): %s is not a player\n",node->getTypeName());
	// This comes after the type test, so when both are wrong the script hears about the node
	// first.
	if(engine.game == nullptr) Interpreter::error("engine.game.setPlayer(): game is not initialized\n");
	engine.game->setPlayer(player);
}

Variable game_get_player() {
	// The game is looked up at each call, as in the setter, so these functions can be registered
	// before a game exists.
	if(engine.game == nullptr) Interpreter::error("engine.game.getPlayer(): game is not initialized\n");
	return world_interpreter::object_value<Player>(engine.game->getPlayer());
}

} // namespace

/*
 */
PlayerInterpreter::PlayerInterpreter(EngineInterpreter *host) : EngineInterpreterBase(host) {
	// A null host is accepted: the object is made, but nothing is registered.
	if(host) init(host->getInterpreter());
}

PlayerInterpreter::~PlayerInterpreter() {
	
}

void PlayerInterpreter::init(Interpreter *interpreter) {
	
	// The binding that registers Node has to run before this one. Without it the function logs and
	// returns before adding anything, so the interpreter gets no player classes, no PLAYER_ACTOR
	// constants and neither engine.game function from here.
	ExternClassBase *node = interpreter->getExternClass("Node");
	if(node == nullptr) {
		Log::error("PlayerInterpreter::init(): can't find Node class\n");
		return;
	}
	
	// a class's own functions first: the base adds only names it lacks
	ExternClass<Player> *player = MakeExternClass<Player>();
	// No constructor is added for Player: scripts create one of the concrete kinds below and use
	// these functions as their common interface.
	player->addFunction("setFov",&Player::setFov);
	player->addFunction("getFov",&Player::getFov);
	player->addFunction("setZNear",&Player::setZNear);
	player->addFunction("getZNear",&Player::getZNear);
	player->addFunction("setZFar",&Player::setZFar);
	player->addFunction("getZFar",&Player::getZFar);
	player->addFunction("setProjection",&Player::setProjection);
	player->addFunction("getProjection",&Player::getProjection);
	player->addFunction("setModelview",&Player::setModelview);
	player->addFunction("getModelview",&Player::getModelview);
	player->addFunction("getIModelview",&Player::getIModelview);
	player->addFunction("setUp",&Player::setUp);
	player->addFunction("getUp",&Player::getUp);
	player->addFunction("setOffset",&Player::setOffset);
	player->addFunction("getOffset",&Player::getOffset);
	player->addFunction("setVelocity",&Player::setVelocity);
	player->addFunction("getVelocity",&Player::getVelocity);
	// Going through the free function fixes what the script sees to one string argument and no
	// result, whatever the member's own signature is; updateControls is handled the same way with
	// one float.
	player->add_function("setMaterials",MakeExternClassFunction(player_set_materials));
	player->addFunction("getMaterials",&Player::getMaterials);
	player->addFunction("setControlled",&Player::setControlled);
	player->addFunction("isControlled",&Player::isControlled);
	player->addFunction("setControls",&Player::setControls);
	player->addFunction("getControls",&Player::getControls);
	player->add_function("updateControls",MakeExternClassFunction(player_update_controls));
	// Added before addBaseClass(), so this version, which returns a Player, is kept even if Node
	// brings a clone of its own.
	player->add_function("clone",MakeExternClassFunction(player_clone));
	player->addBaseClass(node);
	interpreter->addExternClass("Player",player);
	
	// Adds only a constructor and its own clone; the rest comes from Player. By this point Player
	// has all its functions and its Node base, and it should stay complete before any class builds
	// on it.
	ExternClass<PlayerDummy> *dummy = make_class<PlayerDummy>();
	dummy->add_constructor(MakeExternClassConstructor<PlayerDummy>());
	dummy->add_function("clone",MakeExternClassFunction(clone_of<PlayerDummy>));
	dummy->addBaseClass(player);
	interpreter->addExternClass("PlayerDummy",dummy);
	
	ExternClass<PlayerSpectator> *spectator = make_class<PlayerSpectator>();
	spectator->add_constructor(MakeExternClassConstructor<PlayerSpectator>());
	spectator->addFunction("setCollision",&PlayerSpectator::setCollision);
	spectator->addFunction("getCollision",&PlayerSpectator::getCollision);
	spectator->addFunction("setCollisionMask",&PlayerSpectator::setCollisionMask);
	spectator->addFunction("getCollisionMask",&PlayerSpectator::getCollisionMask);
	spectator->addFunction("setCollisionRadius",&PlayerSpectator::setCollisionRadius);
	spectator->addFunction("getCollisionRadius",&PlayerSpectator::getCollisionRadius);
	spectator->addFunction("setMinVelocity",&PlayerSpectator::setMinVelocity);
	spectator->addFunction("getMinVelocity",&PlayerSpectator::getMinVelocity);
	spectator->addFunction("setMaxVelocity",&PlayerSpectator::setMaxVelocity);
	spectator->addFunction("getMaxVelocity",&PlayerSpectator::getMaxVelocity);
	spectator->addFunction("setMinThetaAngle",&PlayerSpectator::setMinThetaAngle);
	spectator->addFunction("getMinThetaAngle",&PlayerSpectator::getMinThetaAngle);
	spectator->addFunction("setMaxThetaAngle",&PlayerSpectator::setMaxThetaAngle);
	spectator->addFunction("getMaxThetaAngle",&PlayerSpectator::getMaxThetaAngle);
	spectator->addFunction("setAcceleration",&PlayerSpectator::setAcceleration);
	spectator->addFunction("getAcceleration",&PlayerSpectator::getAcceleration);
	spectator->addFunction("setDamping",&PlayerSpectator::setDamping);
	spectator->addFunction("getDamping",&PlayerSpectator::getDamping);
	spectator->addFunction("setTurning",&PlayerSpectator::setTurning);
	spectator->addFunction("getTurning",&PlayerSpectator::getTurning);
	spectator->addFunction("setPhiAngle",&PlayerSpectator::setPhiAngle);
	spectator->addFunction("getPhiAngle",&PlayerSpectator::getPhiAngle);
	spectator->addFunction("setThetaAngle",&PlayerSpectator::setThetaAngle);
	spectator->addFunction("getThetaAngle",&PlayerSpectator::getThetaAngle);
	// The count tells a script how far the index of the five functions below may go: with 2
	// contacts, 0 and 1 are valid. Each field has a function of its own, so scripts need no
	// contact class.
	spectator->addFunction("getNumContacts",&PlayerSpectator::getNumContacts);
	spectator->add_function("getContactPoint",MakeExternClassFunction(contact_point<PlayerSpectator>));
	spectator->add_function("getContactNormal",MakeExternClassFunction(contact_normal<PlayerSpectator>));
	spectator->add_function("getContactDepth",MakeExternClassFunction(contact_depth<PlayerSpectator>));
	spectator->add_function("getContactObject",MakeExternClassFunction(contact_object<PlayerSpectator>));
	spectator->add_function("getContactSurface",MakeExternClassFunction(contact_surface<PlayerSpectator>));
	spectator->add_function("clone",MakeExternClassFunction(clone_of<PlayerSpectator>));
	spectator->addBaseClass(player);
	interpreter->addExternClass("PlayerSpectator",spectator);
	
	ExternClass<PlayerPersecutor> *persecutor = make_class<PlayerPersecutor>();
	persecutor->add_constructor(MakeExternClassConstructor<PlayerPersecutor>());
	// The collision, angle and contact functions repeat names from the spectator because they are
	// bound as members of each class and not on Player. A function added to one kind does not
	// appear on the other.
	persecutor->addFunction("setFixed",&PlayerPersecutor::setFixed);
	persecutor->addFunction("isFixed",&PlayerPersecutor::isFixed);
	persecutor->addFunction("setCollision",&PlayerPersecutor::setCollision);
	persecutor->addFunction("getCollision",&PlayerPersecutor::getCollision);
	persecutor->addFunction("setCollisionMask",&PlayerPersecutor::setCollisionMask);
	persecutor->addFunction("getCollisionMask",&PlayerPersecutor::getCollisionMask);
	persecutor->addFunction("setCollisionRadius",&PlayerPersecutor::setCollisionRadius);
	persecutor->addFunction("getCollisionRadius",&PlayerPersecutor::getCollisionRadius);
	persecutor->addFunction("setTarget",&PlayerPersecutor::setTarget);
	persecutor->addFunction("getTarget",&PlayerPersecutor::getTarget);
	persecutor->addFunction("setAnchor",&PlayerPersecutor::setAnchor);
	persecutor->addFunction("getAnchor",&PlayerPersecutor::getAnchor);
	persecutor->addFunction("setMinDistance",&PlayerPersecutor::setMinDistance);
	persecutor->addFunction("getMinDistance",&PlayerPersecutor::getMinDistance);
	persecutor->addFunction("setMaxDistance",&PlayerPersecutor::setMaxDistance);
	persecutor->addFunction("getMaxDistance",&PlayerPersecutor::getMaxDistance);
	persecutor->addFunction("setMinThetaAngle",&PlayerPersecutor::setMinThetaAngle);
	persecutor->addFunction("getMinThetaAngle",&PlayerPersecutor::getMinThetaAngle);
	persecutor->addFunction("setMaxThetaAngle",&PlayerPersecutor::setMaxThetaAngle);
	persecutor->addFunction("getMaxThetaAngle",&PlayerPersecutor::getMaxThetaAngle);
	persecutor->addFunction("setTurning",&PlayerPersecutor::setTurning);
	persecutor->addFunction("getTurning",&PlayerPersecutor::getTurning);
	persecutor->addFunction("setDistance",&PlayerPersecutor::setDistance);
	persecutor->addFunction("getDistance",&PlayerPersecutor::getDistance);
	persecutor->addFunction("setPhiAngle",&PlayerPersecutor::setPhiAngle);
	persecutor->addFunction("getPhiAngle",&PlayerPersecutor::getPhiAngle);
	persecutor->addFunction("setThetaAngle",&PlayerPersecutor::setThetaAngle);
	persecutor->addFunction("getThetaAngle",&PlayerPersecutor::getThetaAngle);
	persecutor->addFunction("getNumContacts",&PlayerPersecutor::getNumContacts);
	persecutor->add_function("getContactPoint",MakeExternClassFunction(contact_point<PlayerPersecutor>));
	persecutor->add_function("getContactNormal",MakeExternClassFunction(contact_normal<PlayerPersecutor>));
	persecutor->add_function("getContactDepth",MakeExternClassFunction(contact_depth<PlayerPersecutor>));
	persecutor->add_function("getContactObject",MakeExternClassFunction(contact_object<PlayerPersecutor>));
	persecutor->add_function("getContactSurface",MakeExternClassFunction(contact_surface<PlayerPersecutor>));
	persecutor->add_function("clone",MakeExternClassFunction(clone_of<PlayerPersecutor>));
	persecutor->addBaseClass(player);
	interpreter->addExternClass("PlayerPersecutor",persecutor);
	
	// Name and value stand side by side, so the order of the entries is free and a changed enum
	// value reaches scripts without an edit here. The entries from FORWARD to FIRE are the
	// thirteen states that check_state() speaks of; the last four are published in addition to
	// them.
	static const struct { const char *name; int value; } constants[] = {
		{ "PLAYER_ACTOR_STATE_FORWARD", PLAYER_ACTOR_STATE_FORWARD },
		{ "PLAYER_ACTOR_STATE_BACKWARD", PLAYER_ACTOR_STATE_BACKWARD },
		{ "PLAYER_ACTOR_STATE_MOVE_LEFT", PLAYER_ACTOR_STATE_MOVE_LEFT },
		{ "PLAYER_ACTOR_STATE_MOVE_RIGHT", PLAYER_ACTOR_STATE_MOVE_RIGHT },
		{ "PLAYER_ACTOR_STATE_TURN_UP", PLAYER_ACTOR_STATE_TURN_UP },
		{ "PLAYER_ACTOR_STATE_TURN_DOWN", PLAYER_ACTOR_STATE_TURN_DOWN },
		{ "PLAYER_ACTOR_STATE_TURN_LEFT", PLAYER_ACTOR_STATE_TURN_LEFT },
		{ "PLAYER_ACTOR_STATE_TURN_RIGHT", PLAYER_ACTOR_STATE_TURN_RIGHT },
		{ "PLAYER_ACTOR_STATE_CROUCH", PLAYER_ACTOR_STATE_CROUCH },
		{ "PLAYER_ACTOR_STATE_JUMP", PLAYER_ACTOR_STATE_JUMP },
		{ "PLAYER_ACTOR_STATE_RUN", PLAYER_ACTOR_STATE_RUN },
		{ "PLAYER_ACTOR_STATE_USE", PLAYER_ACTOR_STATE_USE },
		{ "PLAYER_ACTOR_STATE_FIRE", PLAYER_ACTOR_STATE_FIRE },
		{ "PLAYER_ACTOR_STATE_DISABLED", PLAYER_ACTOR_STATE_DISABLED },
		{ "PLAYER_ACTOR_STATE_ENABLED", PLAYER_ACTOR_STATE_ENABLED },
		{ "PLAYER_ACTOR_STATE_BEGIN", PLAYER_ACTOR_STATE_BEGIN },
		{ "PLAYER_ACTOR_STATE_END", PLAYER_ACTOR_STATE_END },
	};
	// The names are string literals, so the pointers passed on stay valid after this function
	// returns.
	for(const auto &c : constants) interpreter->addExternVariable(c.name,MakeExternConstant<int>(c.value));
	
	ExternClass<PlayerActor> *actor = make_class<PlayerActor>();
	actor->add_constructor(MakeExternClassConstructor<PlayerActor>());
	// Both answer with a Variable from late_value(), so Body and ShapeCapsule need not be
	// registered when this line runs, only when a script makes the call.
	actor->add_function("getBody",MakeExternClassFunction(actor_get_body));
	actor->add_function("getShape",MakeExternClassFunction(actor_get_shape));
	actor->addFunction("setPhysical",&PlayerActor::setPhysical);
	actor->addFunction("isPhysical",&PlayerActor::isPhysical);
	actor->addFunction("setPhysicalMass",&PlayerActor::setPhysicalMass);
	actor->addFunction("getPhysicalMass",&PlayerActor::getPhysicalMass);
	actor->addFunction("setCollisionMask",&PlayerActor::setCollisionMask);
	actor->addFunction("getCollisionMask",&PlayerActor::getCollisionMask);
	actor->addFunction("setCollisionRadius",&PlayerActor::setCollisionRadius);
	actor->addFunction("getCollisionRadius",&PlayerActor::getCollisionRadius);
	actor->addFunction("setCollisionHeight",&PlayerActor::setCollisionHeight);
	actor->addFunction("getCollisionHeight",&PlayerActor::getCollisionHeight);
	actor->addFunction("setMinFriction",&PlayerActor::setMinFriction);
	actor->addFunction("getMinFriction",&PlayerActor::getMinFriction);
	actor->addFunction("setMaxFriction",&PlayerActor::setMaxFriction);
	actor->addFunction("getMaxFriction",&PlayerActor::getMaxFriction);
	actor->addFunction("setMinVelocity",&PlayerActor::setMinVelocity);
	actor->addFunction("getMinVelocity",&PlayerActor::getMinVelocity);
	actor->addFunction("setMaxVelocity",&PlayerActor::setMaxVelocity);
	actor->addFunction("getMaxVelocity",&PlayerActor::getMaxVelocity);
	actor->addFunction("setMinThetaAngle",&PlayerActor::setMinThetaAngle);
	actor->addFunction("getMinThetaAngle",&PlayerActor::getMinThetaAngle);
	actor->addFunction("setMaxThetaAngle",&PlayerActor::setMaxThetaAngle);
	actor->addFunction("getMaxThetaAngle",&PlayerActor::getMaxThetaAngle);
	actor->addFunction("setAcceleration",&PlayerActor::setAcceleration);
	actor->addFunction("getAcceleration",&PlayerActor::getAcceleration);
	actor->addFunction("setDamping",&PlayerActor::setDamping);
	actor->addFunction("getDamping",&PlayerActor::getDamping);
	actor->addFunction("setTurning",&PlayerActor::setTurning);
	actor->addFunction("getTurning",&PlayerActor::getTurning);
	actor->addFunction("setJumping",&PlayerActor::setJumping);
	actor->addFunction("getJumping",&PlayerActor::getJumping);
	actor->addFunction("setPhiAngle",&PlayerActor::setPhiAngle);
	actor->addFunction("getPhiAngle",&PlayerActor::getPhiAngle);
	actor->addFunction("setThetaAngle",&PlayerActor::setThetaAngle);
	actor->addFunction("getThetaAngle",&PlayerActor::getThetaAngle);
	// These two go through check_state(), so a bad index from a script ends in an error that names
	// the function; binding the members directly would skip that test.
	actor->add_function("getState",MakeExternClassFunction(actor_get_state));
	actor->add_function("getStateTime",MakeExternClassFunction(actor_get_state_time));
	// The actor is given no contact functions like those of the spectator and the persecutor;
	// getGround and getCeiling are bound here instead.
	actor->addFunction("getGround",&PlayerActor::getGround);
	actor->addFunction("getCeiling",&PlayerActor::getCeiling);
	actor->add_function("clone",MakeExternClassFunction(clone_of<PlayerActor>));
	actor->addBaseClass(player);
	interpreter->addExternClass("PlayerActor",actor);
	
	// One test decides for the pair: if setPlayer is already there, getPlayer is not added either.
	// Another binding that supplies the first therefore has to supply both.
	if(interpreter->is_extern_function("engine.game.setPlayer") == 0) {
		interpreter->addExternFunction("engine.game.setPlayer",MakeExternFunction(game_set_player));
		interpreter->addExternFunction("engine.game.getPlayer",MakeExternFunction(game_get_player));
	}
}
