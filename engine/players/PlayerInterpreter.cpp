/* PlayerInterpreter: the camera node script classes.
 */

#include "base/Log.h"
#include "engine/Engine.h"
#include "engine/EngineInterpreter.h"
#include "game/Game.h"
#include "objects/Object.h"
#include "players/Controls.h"
#include "players/Player.h"
#include "players/PlayerInterpreter.h"
#include "players/PlayerPersecutor.h"
#include "players/PlayerSpectator.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"
#include "world/WorldInterpreterValues.h"

namespace {

// The three concrete kinds are built through this, so their descriptors carry the pair of
// functions that save and restore a script-held object's state. Player itself goes through plain
// MakeExternClass in init(), with neither this pair nor a constructor.
template <class T> ExternClass<T> *make_class() {
	return MakeExternClassSaveRestoreState<T>(ExternClassSaveState<T>,ExternClassRestoreState<T>);
}

// the node's own kind answers
Player *player_clone(Player *player) { return static_cast<Player*>(player->clone()); }
// updateControls() is virtual, so a call through a Player handle runs the update of the object's
// real kind, with the ifps the script passes in.
void player_update_controls(Player *player,float ifps) { player->updateControls(ifps); }
void player_set_materials(Player *player,const char *materials) { player->setMaterials(materials); }
// Needs a T whose clone() already returns T*, so no cast is made, unlike player_clone(). Scripts
// get the copy back typed as the concrete kind, with that kind's own functions at hand.
template <class T> T *clone_of(T *player) { return player->clone(); }

// contacts of either moving kind; nothing outside the list is read
template <class T> const Shape::Contact *contact_of(T *player,int num,const char *name) {
	// The one place where a contact index is judged: getContact() answers null for an index it
	// doesn't accept, and that becomes a script error naming the class, the function and the
	// index. Index 5 in a list of three ends in "getContactPoint(): bad index 5". The getters
	// below dereference the result at once, so they depend on error() not returning.
	const Shape::Contact *contact = player->getContact(num);
	if(contact == 0) Interpreter::error("%s::%s(): bad index %d\n",T::script_name(),name,num);
	return contact;
}

// The string serves only the error text, so it has to be kept equal to the name init() registers
// for this getter. The point goes back by value, so the script's copy doesn't change when the
// contact list does.
template <class T> vec3 contact_point(T *p,int num) { return contact_of(p,num,"getContactPoint")->point; }
template <class T> vec3 contact_normal(T *p,int num) { return contact_of(p,num,"getContactNormal")->normal; }
template <class T> float contact_depth(T *p,int num) { return contact_of(p,num,"getContactDepth")->depth; }
// Unlike the point and normal, this hands out the object pointer stored in the contact, not a copy
// of the object.
template <class T> Object *contact_object(T *p,int num) { return contact_of(p,num,"getContactObject")->object; }
template <class T> int contact_surface(T *p,int num) { return contact_of(p,num,"getContactSurface")->surface; }

// Any script object that can be read as a Node is accepted, and dynamic_cast then decides whether
// it is a player. The object is asked for as Node* and cast back to that same type before the
// dynamic_cast, because the cast needs a correctly typed pointer to start from.
void game_set_player(const Variable &value) {
	Node *node = static_cast<Node*>(value.getExternClassObject(TypeInfo(typeid(Node*))));
	Player *player = dynamic_cast<Player*>(node);
	// Testing node as well keeps two cases apart: a non-null node of another kind is an error
	// reported with its type name, while a null node passes and reaches setPlayer() as a null
	// player.
	if(node && player == 0) Interpreter::error("engine.game.setPlayer(): %s is not a player\n",node->getTypeName());
	if(engine.game == 0) Interpreter::error("engine.game.setPlayer(): game is not initialized\n");
	engine.game->setPlayer(player);
}

Variable game_get_player() {
	// The game is looked at when the script calls, not when the function is registered, so init()
	// can run before engine.game is set.
	if(engine.game == 0) Interpreter::error("engine.game.getPlayer(): game is not initialized\n");
	// The result is wrapped as a Player, whatever the camera's concrete kind, so it matches the
	// class init() registers under that name.
	return world_interpreter::object_value<Player>(engine.game->getPlayer());
}

} // namespace

/*
 */
PlayerInterpreter::PlayerInterpreter(EngineInterpreter *host) : EngineInterpreterBase(host) {
	// With a null host nothing is registered here. init() works only on the interpreter it is
	// given and doesn't touch the host.
	if(host) init(host->getInterpreter());
}

PlayerInterpreter::~PlayerInterpreter() {
	
}

// Registers the classes from the base down: Node has to be in the interpreter already, then Player
// is filled and added, then the kinds that use it as their base. Each class is filled in the same
// order: constructor if it has one, own functions, base class, and last addExternClass(). Keep new
// functions above the addBaseClass() call of their class.
void PlayerInterpreter::init(Interpreter *interpreter) {
	
	ExternClassBase *node = interpreter->getExternClass("Node");
	// Leaves before anything is created, so without Node neither the player classes nor the
	// engine.game functions appear. This goes to the log and is not raised as a script error.
	if(node == 0) {
		Log::error("PlayerInterpreter::init(): can't find Node class\n");
		return;
	}
	
	// a class's own functions first: the base adds only names it lacks
	ExternClass<Player> *player = MakeExternClass<Player>();
	// addFunction() takes a member function pointer directly, while add_function() takes an
	// already wrapped free function, such as the helpers at the top. The strings are the names
	// scripts call, so renaming a C++ method must not change them.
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
	player->add_function("setMaterials",MakeExternClassFunction(player_set_materials));
	player->addFunction("getMaterials",&Player::getMaterials);
	player->addFunction("setControlled",&Player::setControlled);
	player->addFunction("isControlled",&Player::isControlled);
	player->addFunction("setControls",&Player::setControls);
	player->addFunction("getControls",&Player::getControls);
	player->add_function("updateControls",MakeExternClassFunction(player_update_controls));
	player->add_function("clone",MakeExternClassFunction(player_clone));
	// Comes after Player's own functions so that its "clone", which returns a Player, is kept over
	// a Node function of the same name.
	player->addBaseClass(node);
	interpreter->addExternClass("Player",player);
	
	// Adds only a constructor and a typed clone; everything else a script can call on it comes
	// through Player and Node.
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
	// Gives scripts the bound for the contact getters that follow: with three contacts the indices
	// are 0, 1 and 2, and an empty list has no valid index.
	spectator->addFunction("getNumContacts",&PlayerSpectator::getNumContacts);
	// The helpers are instantiated for the concrete kind because they call its own getContact()
	// and script_name(), which are not reached through Player.
	spectator->add_function("getContactPoint",MakeExternClassFunction(contact_point<PlayerSpectator>));
	spectator->add_function("getContactNormal",MakeExternClassFunction(contact_normal<PlayerSpectator>));
	spectator->add_function("getContactDepth",MakeExternClassFunction(contact_depth<PlayerSpectator>));
	spectator->add_function("getContactObject",MakeExternClassFunction(contact_object<PlayerSpectator>));
	spectator->add_function("getContactSurface",MakeExternClassFunction(contact_surface<PlayerSpectator>));
	// Registered before addBaseClass(player), so the version returning a PlayerSpectator wins over
	// Player's "clone".
	spectator->add_function("clone",MakeExternClassFunction(clone_of<PlayerSpectator>));
	spectator->addBaseClass(player);
	interpreter->addExternClass("PlayerSpectator",spectator);
	
	// Its base is Player, not PlayerSpectator, so the collision, angle, turning and contact
	// functions are registered again for this type. A change to a name both kinds share has to be
	// made in both blocks.
	ExternClass<PlayerPersecutor> *persecutor = make_class<PlayerPersecutor>();
	persecutor->add_constructor(MakeExternClassConstructor<PlayerPersecutor>());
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
	
	// These two are global functions of the interpreter, not class members, so they are added only
	// if the name isn't taken yet. The test on setPlayer stands for the pair: code that registers
	// setPlayer earlier has to bring getPlayer too.
	if(interpreter->is_extern_function("engine.game.setPlayer") == 0) {
		interpreter->addExternFunction("engine.game.setPlayer",MakeExternFunction(game_set_player));
		interpreter->addExternFunction("engine.game.getPlayer",MakeExternFunction(game_get_player));
	}
}
