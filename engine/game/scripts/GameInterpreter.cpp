/* GameInterpreter: the game and property script API.
 *
 *   engine.game        - the clock, seeds, random numbers and noise
 *   engine.properties  - the property libraries
 *   Property           - one property
 *
 * The game and the property manager are looked up at each call, so a script
 * that outlives them gets a script error instead of a stale object.
 */

#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "game/Game.h"
#include "game/scripts/GameInterpreter.h"
#include "game/Property.h"
#include "game/PropertyManager.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"
#include "script/bindings/ExternVariable.h"

namespace {

/******************************************************************************\
*
* engine.game
*
\******************************************************************************/

/*
 */
Game *get_game() {
	if(engine.game == nullptr) Interpreter::error("engine.game: game is not initialized\n");
	return engine.game;
}

void game_set_enabled(int enabled) { get_game()->setEnabled(enabled); }
int game_is_enabled() { return get_game()->isEnabled(); }
void game_set_ifps(float ifps) { get_game()->setIFps(ifps); }
float game_get_ifps() { return get_game()->getIFps(); }
void game_set_ftime(float ftime) { get_game()->setFTime(ftime); }
float game_get_ftime() { return get_game()->getFTime(); }
void game_set_scale(float scale) { get_game()->setScale(scale); }
float game_get_scale() { return get_game()->getScale(); }
float game_get_time() { return (float)get_game()->getTime(); }
void game_set_seed(unsigned int seed) { get_game()->setSeed(seed); }
unsigned int game_get_seed() { return get_game()->getSeed(); }

/* The result slot may be an argument's: every argument is read first. The
 * draws of a vector go from its last component to its first.
 */
void game_get_random(Variable &ret,const Variable &from,const Variable &to) {
	Game *game = get_game();
	switch(from.getType()) {
		case VARIABLE_INT: {
			int f = from.getInt();
			int t = to.getIntSafe();
			ret.setInt(game->getRandomInt(f,t));
			return;
		}
		case VARIABLE_FLOAT: {
			float f = from.getFloat();
			float t = to.getFloatSafe();
			ret.setFloat(game->getRandomFloat(f,t));
			return;
		}
		case VARIABLE_VEC3: {
			vec3 f = from.getVec3();
			vec3 t = to.getVec3Safe();
			vec3 r;
			r.z = game->getRandomFloat(f.z,t.z);
			r.y = game->getRandomFloat(f.y,t.y);
			r.x = game->getRandomFloat(f.x,t.x);
			ret.setVec3(r);
			return;
		}
		case VARIABLE_VEC4: {
			vec4 f = from.getVec4();
			vec4 t = to.getVec4Safe();
			vec4 r;
			r.w = game->getRandomFloat(f.w,t.w);
			r.z = game->getRandomFloat(f.z,t.z);
			r.y = game->getRandomFloat(f.y,t.y);
			r.x = game->getRandomFloat(f.x,t.x);
			ret.setVec4(r);
			return;
		}
		default:
			Interpreter::error("game_get_random(): unknown type of argument (%s)\n",from.getTypeName().get());
	}
}

float game_get_noise(const Variable &point,const Variable &size,float frequency) {
	Game *game = get_game();
	if(point.getType() == VARIABLE_FLOAT) {
		return game->getNoise1(point.getFloat(),size.getFloatSafe(),frequency);
	}
	if(point.getType() == VARIABLE_VEC3) {
		vec3 p = point.getVec3();
		return game->getNoise3(p,size.getVec3Safe(),frequency);
	}
	Interpreter::error("game_get_noise(): unknown type of argument (%s)\n",point.getTypeName().get());
}

/******************************************************************************\
*
* engine.properties
*
\******************************************************************************/

/*
 */
PropertyManager *get_manager() {
	if(engine.property_manager == nullptr) Interpreter::error("engine.properties: property manager is not initialized\n");
	return engine.property_manager;
}

void check_index(const char *func,const char *what,int num,int count) {
	if(num < 0 || num >= count) Interpreter::error("%s(): bad %s number %d\n",func,what,num);
}

PropertyManager *get_library(const char *func,int library) {
	PropertyManager *manager = get_manager();
	check_index(func,"library",library,manager->getNumLibraries());
	return manager;
}

int properties_load(const char *name) { return get_manager()->load(name); }
int properties_save(const char *name) { return get_manager()->save(name); }
int properties_clear(const char *name) { return get_manager()->clear(name); }
int properties_get_num_libraries() { return get_manager()->getNumLibraries(); }

const char *properties_get_library_name(int library) {
	return get_library("properties_get_library_name",library)->getLibraryName(library);
}

int properties_is_library_editable(int library) {
	return get_library("properties_is_library_editable",library)->isLibraryEditable(library);
}

int properties_is_library(const char *name) { return get_manager()->isLibrary(name); }
int properties_find_library(const char *name) { return get_manager()->findLibrary(name); }

int properties_get_num_properties(int library) {
	return get_library("properties_get_num_properties",library)->getNumProperties(library);
}

Property *properties_get_property(int library,int num) {
	const char *func = "properties_get_property";
	PropertyManager *manager = get_library(func,library);
	check_index(func,"property",num,manager->getNumProperties(library));
	return manager->getProperty(library,num);
}

const char *properties_get_property_name(int library,int num) {
	const char *func = "properties_get_property_name";
	PropertyManager *manager = get_library(func,library);
	check_index(func,"property",num,manager->getNumProperties(library));
	return manager->getPropertyName(library,num);
}

int properties_is_property(const char *name) { return get_manager()->isProperty(name); }
Property *properties_find_property(const char *name) { return get_manager()->findProperty(name); }
int properties_find_property_library(const char *name) { return get_manager()->findPropertyLibrary(name); }

int properties_find_library_property(int library,const char *name) {
	return get_library("properties_find_library_property",library)->findLibraryProperty(library,name);
}

int properties_clone_property(const char *name,const char *library,const char *new_name) { return get_manager()->cloneProperty(name,library,new_name); }
int properties_inherit_property(const char *name,const char *library,const char *new_name) { return get_manager()->inheritProperty(name,library,new_name); }
int properties_move_property(const char *name,const char *library,const char *new_name) { return get_manager()->moveProperty(name,library,new_name); }
int properties_remove_property(const char *name) { return get_manager()->removeProperty(name); }
int properties_get_num_world_libraries() { return get_manager()->getNumWorldLibraries(); }

const char *properties_get_world_library_name(int num) {
	PropertyManager *manager = get_manager();
	check_index("properties_get_world_library_name","library",num,manager->getNumWorldLibraries());
	return manager->getWorldLibraryName(num);
}

int properties_add_world_library(const char *name) { return get_manager()->addWorldLibrary(name); }
int properties_remove_world_library(const char *name) { return get_manager()->removeWorldLibrary(name); }

/******************************************************************************\
*
* Property
*
\******************************************************************************/

/*
 */
void check_state(const Property *p,const char *func,int num) {
	check_index(func,"state",num,p->getNumStates());
}

void check_parameter(const Property *p,const char *func,int num) {
	check_index(func,"parameter",num,p->getNumParameters());
}

Property *property_get_child(Property *p,int num) {
	check_index("Property::getChild","child",num,p->getNumChilds());
	return p->getChild(num);
}

const char *property_get_state_name(Property *p,int num) { check_state(p,"Property::getStateName",num); return p->getStateName(num); }
int property_get_state_type(Property *p,int num) { check_state(p,"Property::getStateType",num); return p->getStateType(num); }
int property_is_state_hidden(Property *p,int num) { check_state(p,"Property::isStateHidden",num); return p->isStateHidden(num); }
int property_find_state(Property *p,const char *name) { return p->findState(name); }
void property_set_state(Property *p,int num,int value) { check_state(p,"Property::setState",num); p->setState(num,value); }
int property_get_state(Property *p,int num) { check_state(p,"Property::getState",num); return p->getState(num); }
int property_get_state_switch_num_items(Property *p,int num) { check_state(p,"Property::getStateSwitchNumItems",num); return p->getStateSwitchNumItems(num); }

const char *property_get_state_switch_item(Property *p,int num,int item) {
	const char *func = "Property::getStateSwitchItem";
	check_state(p,func,num);
	check_index(func,"item",item,p->getStateSwitchNumItems(num));
	return p->getStateSwitchItem(num,item);
}

const char *property_get_parameter_name(Property *p,int num) { check_parameter(p,"Property::getParameterName",num); return p->getParameterName(num); }
int property_get_parameter_type(Property *p,int num) { check_parameter(p,"Property::getParameterType",num); return p->getParameterType(num); }
int property_is_parameter_hidden(Property *p,int num) { check_parameter(p,"Property::isParameterHidden",num); return p->isParameterHidden(num); }
int property_find_parameter(Property *p,const char *name) { return p->findParameter(name); }
void property_set_parameter_int(Property *p,int num,int value) { check_parameter(p,"Property::setParameterInt",num); p->setParameterInt(num,value); }
int property_get_parameter_int(Property *p,int num) { check_parameter(p,"Property::getParameterInt",num); return p->getParameterInt(num); }
int property_get_parameter_int_min_value(Property *p,int num) { check_parameter(p,"Property::getParameterIntMinValue",num); return p->getParameterIntMinValue(num); }
int property_get_parameter_int_max_value(Property *p,int num) { check_parameter(p,"Property::getParameterIntMaxValue",num); return p->getParameterIntMaxValue(num); }
void property_set_parameter_float(Property *p,int num,float value) { check_parameter(p,"Property::setParameterFloat",num); p->setParameterFloat(num,value); }
float property_get_parameter_float(Property *p,int num) { check_parameter(p,"Property::getParameterFloat",num); return p->getParameterFloat(num); }
float property_get_parameter_float_min_value(Property *p,int num) { check_parameter(p,"Property::getParameterFloatMinValue",num); return p->getParameterFloatMinValue(num); }
float property_get_parameter_float_max_value(Property *p,int num) { check_parameter(p,"Property::getParameterFloatMaxValue",num); return p->getParameterFloatMaxValue(num); }
int property_get_parameter_slider_log10(Property *p,int num) { check_parameter(p,"Property::getParameterSliderLog10",num); return p->getParameterSliderLog10(num); }
int property_get_parameter_slider_min_expand(Property *p,int num) { check_parameter(p,"Property::getParameterSliderMinExpand",num); return p->getParameterSliderMinExpand(num); }
int property_get_parameter_slider_max_expand(Property *p,int num) { check_parameter(p,"Property::getParameterSliderMaxExpand",num); return p->getParameterSliderMaxExpand(num); }
void property_set_parameter_toggle(Property *p,int num,int value) { check_parameter(p,"Property::setParameterToggle",num); p->setParameterToggle(num,value); }
int property_get_parameter_toggle(Property *p,int num) { check_parameter(p,"Property::getParameterToggle",num); return p->getParameterToggle(num); }
void property_set_parameter_switch(Property *p,int num,int value) { check_parameter(p,"Property::setParameterSwitch",num); p->setParameterSwitch(num,value); }
int property_get_parameter_switch(Property *p,int num) { check_parameter(p,"Property::getParameterSwitch",num); return p->getParameterSwitch(num); }
int property_get_parameter_switch_num_items(Property *p,int num) { check_parameter(p,"Property::getParameterSwitchNumItems",num); return p->getParameterSwitchNumItems(num); }

const char *property_get_parameter_switch_item(Property *p,int num,int item) {
	const char *func = "Property::getParameterSwitchItem";
	check_parameter(p,func,num);
	check_index(func,"item",item,p->getParameterSwitchNumItems(num));
	return p->getParameterSwitchItem(num,item);
}

void property_set_parameter_string(Property *p,int num,const char *value) { check_parameter(p,"Property::setParameterString",num); p->setParameterString(num,value); }
const char *property_get_parameter_string(Property *p,int num) { check_parameter(p,"Property::getParameterString",num); return p->getParameterString(num); }
void property_set_parameter_color(Property *p,int num,const vec4 &value) { check_parameter(p,"Property::setParameterColor",num); p->setParameterColor(num,value); }
vec4 property_get_parameter_color(Property *p,int num) { check_parameter(p,"Property::getParameterColor",num); return p->getParameterColor(num); }

} // namespace

/*
 */
GameInterpreter::GameInterpreter(EngineInterpreter *host) : EngineInterpreterBase(host) {
	if(host) init(host->getInterpreter());
}

GameInterpreter::~GameInterpreter() {
	
}

/* "engine.game.setPlayer" and "getPlayer" are registered by the players'
 * binding, which owns the conversions of the Player script classes.
 */
void GameInterpreter::init(Interpreter *interpreter) {
	
	interpreter->addExternLibrary("engine.game");
	interpreter->addExternFunction("engine.game.setEnabled",MakeExternFunction(game_set_enabled));
	interpreter->addExternFunction("engine.game.isEnabled",MakeExternFunction(game_is_enabled));
	interpreter->addExternFunction("engine.game.setIFps",MakeExternFunction(game_set_ifps));
	interpreter->addExternFunction("engine.game.getIFps",MakeExternFunction(game_get_ifps));
	interpreter->addExternFunction("engine.game.setFTime",MakeExternFunction(game_set_ftime));
	interpreter->addExternFunction("engine.game.getFTime",MakeExternFunction(game_get_ftime));
	interpreter->addExternFunction("engine.game.setScale",MakeExternFunction(game_set_scale));
	interpreter->addExternFunction("engine.game.getScale",MakeExternFunction(game_get_scale));
	interpreter->addExternFunction("engine.game.getTime",MakeExternFunction(game_get_time));
	interpreter->addExternFunction("engine.game.setSeed",MakeExternFunction(game_set_seed));
	interpreter->addExternFunction("engine.game.getSeed",MakeExternFunction(game_get_seed));
	interpreter->addExternFunction("engine.game.getRandom",MakeExternRetFunction(game_get_random));
	interpreter->addExternFunction("engine.game.getNoise",MakeExternFunction(game_get_noise));
	
	interpreter->addExternLibrary("engine.properties");
	interpreter->addExternFunction("engine.properties.load",MakeExternFunction(properties_load));
	interpreter->addExternFunction("engine.properties.save",MakeExternFunction(properties_save));
	interpreter->addExternFunction("engine.properties.clear",MakeExternFunction(properties_clear));
	interpreter->addExternFunction("engine.properties.getNumLibraries",MakeExternFunction(properties_get_num_libraries));
	interpreter->addExternFunction("engine.properties.getLibraryName",MakeExternFunction(properties_get_library_name));
	interpreter->addExternFunction("engine.properties.isLibraryEditable",MakeExternFunction(properties_is_library_editable));
	interpreter->addExternFunction("engine.properties.isLibrary",MakeExternFunction(properties_is_library));
	interpreter->addExternFunction("engine.properties.findLibrary",MakeExternFunction(properties_find_library));
	interpreter->addExternFunction("engine.properties.getNumProperties",MakeExternFunction(properties_get_num_properties));
	interpreter->addExternFunction("engine.properties.getProperty",MakeExternFunction(properties_get_property));
	interpreter->addExternFunction("engine.properties.getPropertyName",MakeExternFunction(properties_get_property_name));
	interpreter->addExternFunction("engine.properties.isProperty",MakeExternFunction(properties_is_property));
	interpreter->addExternFunction("engine.properties.findProperty",MakeExternFunction(properties_find_property));
	interpreter->addExternFunction("engine.properties.findPropertyLibrary",MakeExternFunction(properties_find_property_library));
	interpreter->addExternFunction("engine.properties.findLibraryProperty",MakeExternFunction(properties_find_library_property));
	interpreter->addExternFunction("engine.properties.cloneProperty",MakeExternFunction(properties_clone_property));
	interpreter->addExternFunction("engine.properties.inheritProperty",MakeExternFunction(properties_inherit_property));
	interpreter->addExternFunction("engine.properties.moveProperty",MakeExternFunction(properties_move_property));
	interpreter->addExternFunction("engine.properties.removeProperty",MakeExternFunction(properties_remove_property));
	interpreter->addExternFunction("engine.properties.getNumWorldLibraries",MakeExternFunction(properties_get_num_world_libraries));
	interpreter->addExternFunction("engine.properties.getWorldLibraryName",MakeExternFunction(properties_get_world_library_name));
	interpreter->addExternFunction("engine.properties.addWorldLibrary",MakeExternFunction(properties_add_world_library));
	interpreter->addExternFunction("engine.properties.removeWorldLibrary",MakeExternFunction(properties_remove_world_library));
	
	interpreter->addExternVariable("PROPERTY_STATE_TOGGLE",MakeExternConstant<int>(Property::STATE_TOGGLE));
	interpreter->addExternVariable("PROPERTY_STATE_SWITCH",MakeExternConstant<int>(Property::STATE_SWITCH));
	interpreter->addExternVariable("PROPERTY_PARAMETER_INT",MakeExternConstant<int>(Property::PARAMETER_INT));
	interpreter->addExternVariable("PROPERTY_PARAMETER_FLOAT",MakeExternConstant<int>(Property::PARAMETER_FLOAT));
	interpreter->addExternVariable("PROPERTY_PARAMETER_TOGGLE",MakeExternConstant<int>(Property::PARAMETER_TOGGLE));
	interpreter->addExternVariable("PROPERTY_PARAMETER_SWITCH",MakeExternConstant<int>(Property::PARAMETER_SWITCH));
	interpreter->addExternVariable("PROPERTY_PARAMETER_STRING",MakeExternConstant<int>(Property::PARAMETER_STRING));
	interpreter->addExternVariable("PROPERTY_PARAMETER_COLOR",MakeExternConstant<int>(Property::PARAMETER_COLOR));
	
	ExternClass<Property> *c = MakeExternClass<Property>();
	c->addFunction("isHidden",&Property::isHidden);
	c->addFunction("isEditable",&Property::isEditable);
	c->addFunction("getName",&Property::getName);
	c->addFunction("getParent",&Property::getParent);
	c->addFunction("getNumChilds",&Property::getNumChilds);
	c->add_function("getChild",MakeExternClassFunction(property_get_child));
	c->addFunction("setIntersection",&Property::setIntersection);
	c->addFunction("getIntersection",&Property::getIntersection);
	c->addFunction("setCollision",&Property::setCollision);
	c->addFunction("getCollision",&Property::getCollision);
	c->addFunction("getNumStates",&Property::getNumStates);
	c->add_function("getStateName",MakeExternClassFunction(property_get_state_name));
	c->add_function("getStateType",MakeExternClassFunction(property_get_state_type));
	c->add_function("isStateHidden",MakeExternClassFunction(property_is_state_hidden));
	c->add_function("findState",MakeExternClassFunction(property_find_state));
	c->add_function("setState",MakeExternClassFunction(property_set_state));
	c->add_function("getState",MakeExternClassFunction(property_get_state));
	c->add_function("getStateSwitchNumItems",MakeExternClassFunction(property_get_state_switch_num_items));
	c->add_function("getStateSwitchItem",MakeExternClassFunction(property_get_state_switch_item));
	c->addFunction("getNumParameters",&Property::getNumParameters);
	c->add_function("getParameterName",MakeExternClassFunction(property_get_parameter_name));
	c->add_function("getParameterType",MakeExternClassFunction(property_get_parameter_type));
	c->add_function("isParameterHidden",MakeExternClassFunction(property_is_parameter_hidden));
	c->add_function("findParameter",MakeExternClassFunction(property_find_parameter));
	c->add_function("setParameterInt",MakeExternClassFunction(property_set_parameter_int));
	c->add_function("getParameterInt",MakeExternClassFunction(property_get_parameter_int));
	c->add_function("getParameterIntMinValue",MakeExternClassFunction(property_get_parameter_int_min_value));
	c->add_function("getParameterIntMaxValue",MakeExternClassFunction(property_get_parameter_int_max_value));
	c->add_function("setParameterFloat",MakeExternClassFunction(property_set_parameter_float));
	c->add_function("getParameterFloat",MakeExternClassFunction(property_get_parameter_float));
	c->add_function("getParameterFloatMinValue",MakeExternClassFunction(property_get_parameter_float_min_value));
	c->add_function("getParameterFloatMaxValue",MakeExternClassFunction(property_get_parameter_float_max_value));
	c->add_function("getParameterSliderLog10",MakeExternClassFunction(property_get_parameter_slider_log10));
	c->add_function("getParameterSliderMinExpand",MakeExternClassFunction(property_get_parameter_slider_min_expand));
	c->add_function("getParameterSliderMaxExpand",MakeExternClassFunction(property_get_parameter_slider_max_expand));
	c->add_function("setParameterToggle",MakeExternClassFunction(property_set_parameter_toggle));
	c->add_function("getParameterToggle",MakeExternClassFunction(property_get_parameter_toggle));
	c->add_function("setParameterSwitch",MakeExternClassFunction(property_set_parameter_switch));
	c->add_function("getParameterSwitch",MakeExternClassFunction(property_get_parameter_switch));
	c->add_function("getParameterSwitchNumItems",MakeExternClassFunction(property_get_parameter_switch_num_items));
	c->add_function("getParameterSwitchItem",MakeExternClassFunction(property_get_parameter_switch_item));
	c->add_function("setParameterString",MakeExternClassFunction(property_set_parameter_string));
	c->add_function("getParameterString",MakeExternClassFunction(property_get_parameter_string));
	c->add_function("setParameterColor",MakeExternClassFunction(property_set_parameter_color));
	c->add_function("getParameterColor",MakeExternClassFunction(property_get_parameter_color));
	c->addFunction("setDescription",&Property::setDescription);
	c->addFunction("getDescription",&Property::getDescription);
	interpreter->addExternClass("Property",c);
}
