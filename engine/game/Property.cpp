/* Property: values up the chain, own bits, visibility and cached lookups.
 *
 * Persistence (library, world and state forms) is in PropertyPersistence.cpp.
 */

#include <math.h>
#include <string.h>

#include "game/Property.h"
#include "script/Interpreter.h"

namespace {

const char *option_names[] = { "intersection", "collision" };
const char *state_type_names[] = { "toggle", "switch" };
const char *parameter_type_names[] = { "int", "float", "toggle", "switch", "string", "color" };

const vec4 default_color(0.0f,0.0f,0.0f,0.0f);

int find_name(const char **names,int num,const char *name) {
	if(name == nullptr) return -1;
	for(int i = 0; i < num; i++) {
		if(strcmp(names[i],name) == 0) return i;
	}
	return -1;
}

// a short spin: the section is one array read or one name search
struct SpinLock {
	explicit SpinLock(std::atomic<int> &word) : word(word) {
		int expected = 0;
		while(word.compare_exchange_weak(expected,1,std::memory_order_acquire) == 0) expected = 0;
	}
	~SpinLock() { word.store(0,std::memory_order_release); }
	std::atomic<int> &word;
};

} // namespace

/******************************************************************************\
*
* Tree
*
\******************************************************************************/

/*
 */
Property::Property() : spin(0), flags(0), parent(nullptr), option_mask(-1), option_values(3) {
	clear();
}

/* Children still attached become roots instead of keeping a dead parent.
 */
Property::~Property() {
	// script values of it read as null from now on
	Interpreter::removeExternObject(this);
	clear();
	for(int i = 0; i < childs.size(); i++) childs[i]->parent = nullptr;
	childs.clear();
}

void Property::clear() {
	flags = 0;
	name.clear();
	if(parent) parent->remove_child(this);
	parent = nullptr;
	option_mask = -1;
	option_values = 3;
	states.clear();
	parameters.clear();
	{
		SpinLock lock(spin);
		state_cache.clear();
		parameter_cache.clear();
	}
	description.clear();
}

void Property::add_child(Property *child) {
	childs.append(child);
}

void Property::remove_child(Property *child) {
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i] == child) {
			childs.remove(i,1);
			return;
		}
	}
}

Property *Property::getChild(int num) const {
	if(num < 0 || num >= childs.size()) return nullptr;
	return childs[num];
}

/*
 */
const char *Property::getName() const {
	const Property *p = this;
	while(p->name.size() == 0 && p->parent) p = p->parent;
	return p->name.get();
}

void Property::setName(const char *n) {
	name = (n) ? n : "";
}

void Property::setDescription(const char *d) {
	description = (d) ? d : "";
}

const char *Property::getDescription() const {
	for(const Property *p = this; p; p = p->parent) {
		if(p->description.size()) return p->description.get();
	}
	return nullptr;
}

Property *Property::getCompare() const {
	const Property *p = this;
	while(p->parent && p->option_mask == 0 && p->states.size() == 0 && p->parameters.size() == 0) p = p->parent;
	return const_cast<Property*>(p);
}

Property *Property::inherit(const char *n) {
	Property *property = new Property();
	property->flags = FLAG_EDITABLE;
	property->setName(n);
	property->parent = this;
	add_child(property);
	property->option_mask = 0;
	return property;
}

Property *Property::clone(const char *n) const {
	Property *property = new Property();
	property->flags = flags;
	property->setName(n);
	if(parent) {
		property->parent = parent;
		parent->add_child(property);
	}
	property->option_mask = option_mask;
	property->option_values = option_values;
	for(int i = 0; i < states.size(); i++) property->states.append(states[i]);
	for(int i = 0; i < parameters.size(); i++) property->parameters.append(parameters[i]);
	return property;
}

/*
 */
const char *Property::get_option_name(int option) {
	if(option < 0 || option >= NUM_OPTIONS) return nullptr;
	return option_names[option];
}

const char *Property::get_state_type_name(int type) {
	if(type < 0 || type >= NUM_STATE_TYPES) return nullptr;
	return state_type_names[type];
}

const char *Property::get_parameter_type_name(int type) {
	if(type < 0 || type >= NUM_PARAMETER_TYPES) return nullptr;
	return parameter_type_names[type];
}

int Property::get_option(const char *n) {
	return find_name(option_names,NUM_OPTIONS,n);
}

int Property::get_state_type(const char *n) {
	return find_name(state_type_names,NUM_STATE_TYPES,n);
}

int Property::get_parameter_type(const char *n) {
	return find_name(parameter_type_names,NUM_PARAMETER_TYPES,n);
}

/******************************************************************************\
*
* Options
*
\******************************************************************************/

/*
 */
int Property::get_option(int option) const {
	if(option < 0 || option >= NUM_OPTIONS) return 0;
	int bit = 1 << option;
	if((option_mask & bit) || parent == nullptr) return (option_values & bit) != 0;
	const Property *p = parent;
	while((p->option_mask & bit) == 0 && p->parent) p = p->parent;
	return (p->option_values & bit) != 0;
}

void Property::set_option(int option,int value) {
	if(option < 0 || option >= NUM_OPTIONS) return;
	int bit = 1 << option;
	value = (value != 0);
	if(value) option_values |= bit;
	else option_values &= ~bit;
	if(parent && value == parent->get_option(option)) option_mask &= ~bit;
	else option_mask |= bit;
}

/******************************************************************************\
*
* States
*
\******************************************************************************/

/*
 */
const Property *Property::get_state_parent() const {
	const Property *p = this;
	while(p->states.size() == 0 && p->parent) p = p->parent;
	return p;
}

const Property::PState *Property::get_state(int num) const {
	const Property *p = get_state_parent();
	if(num < 0 || num >= p->states.size()) return nullptr;
	return &p->states[num];
}

const Property::PState *Property::find_own_state(int num) const {
	if(num < 0) return nullptr;
	for(const Property *p = this; p; p = p->parent) {
		if(num < p->states.size() && (p->states[num].flags & ENTRY_OWN)) return &p->states[num];
	}
	return nullptr;
}

int Property::getNumStates() const {
	return get_state_parent()->states.size();
}

const char *Property::getStateName(int num) const {
	const PState *s = get_state(num);
	return (s) ? s->name.get() : nullptr;
}

int Property::getStateType(int num) const {
	const PState *s = get_state(num);
	return (s) ? s->type : -1;
}

int Property::getStateSwitchNumItems(int num) const {
	const PState *s = get_state(num);
	return (s) ? s->items.size() : 0;
}

const char *Property::getStateSwitchItem(int num,int item) const {
	const PState *s = get_state(num);
	if(s == nullptr || item < 0 || item >= s->items.size()) return nullptr;
	return s->items[item].get();
}

int Property::findState(const char *n) const {
	if(n == nullptr) return -1;
	const Property *p = get_state_parent();
	for(int i = 0; i < p->states.size(); i++) {
		if(p->states[i].name == n) return i;
	}
	return -1;
}

int Property::findState(const char *n,int slot) const {
	return find_cached(n,slot,0);
}

int Property::getState(int num) const {
	const PState *s = find_own_state(num);
	return (s) ? s->value : 0;
}

void Property::copy_parent_states() {
	for(const Property *p = parent; p; p = p->parent) {
		if(p->states.size() == 0) continue;
		for(int i = 0; i < p->states.size(); i++) {
			states.append(p->states[i]);
			states[states.size() - 1].flags &= ~ENTRY_OWN;
		}
		return;
	}
}

void Property::clear_parent_states() {
	for(int i = 0; i < states.size(); i++) {
		if(states[i].flags & ENTRY_OWN) return;
	}
	states.clear();
}

void Property::setState(int num,int value) {
	if(states.size() == 0) copy_parent_states();
	if(num < 0 || num >= states.size()) {
		clear_parent_states();
		return;
	}
	PState &s = states[num];
	int own = 1;
	if(parent) {
		int parent_num = parent->findState(s.name.get());
		own = (parent_num == -1 || value != parent->getState(parent_num));
	}
	if(own) s.flags |= ENTRY_OWN;
	else s.flags &= ~ENTRY_OWN;
	s.value = value;
	clear_parent_states();
}

/******************************************************************************\
*
* Parameters
*
\******************************************************************************/

/*
 */
const Property *Property::get_parameter_parent() const {
	const Property *p = this;
	while(p->parameters.size() == 0 && p->parent) p = p->parent;
	return p;
}

const Property::PParameter *Property::get_parameter(int num) const {
	const Property *p = get_parameter_parent();
	if(num < 0 || num >= p->parameters.size()) return nullptr;
	return &p->parameters[num];
}

const Property::PParameter *Property::find_own_parameter(int num) const {
	if(num < 0) return nullptr;
	for(const Property *p = this; p; p = p->parent) {
		if(num < p->parameters.size() && (p->parameters[num].flags & ENTRY_OWN)) return &p->parameters[num];
	}
	return nullptr;
}

int Property::getNumParameters() const {
	return get_parameter_parent()->parameters.size();
}

const char *Property::getParameterName(int num) const {
	const PParameter *p = get_parameter(num);
	return (p) ? p->name.get() : nullptr;
}

int Property::getParameterType(int num) const {
	const PParameter *p = get_parameter(num);
	return (p) ? p->type : -1;
}

int Property::getParameterSliderLog10(int num) const {
	const PParameter *p = get_parameter(num);
	return (p) ? (p->slider & SLIDER_LOG10) != 0 : 0;
}

int Property::getParameterSliderMinExpand(int num) const {
	const PParameter *p = get_parameter(num);
	return (p) ? (p->slider & SLIDER_MIN_EXPAND) != 0 : 0;
}

int Property::getParameterSliderMaxExpand(int num) const {
	const PParameter *p = get_parameter(num);
	return (p) ? (p->slider & SLIDER_MAX_EXPAND) != 0 : 0;
}

int Property::getParameterSwitchNumItems(int num) const {
	const PParameter *p = get_parameter(num);
	return (p) ? p->items.size() : 0;
}

const char *Property::getParameterSwitchItem(int num,int item) const {
	const PParameter *p = get_parameter(num);
	if(p == nullptr || item < 0 || item >= p->items.size()) return nullptr;
	return p->items[item].get();
}

int Property::findParameter(const char *n) const {
	if(n == nullptr) return -1;
	const Property *p = get_parameter_parent();
	for(int i = 0; i < p->parameters.size(); i++) {
		if(p->parameters[i].name == n) return i;
	}
	return -1;
}

int Property::findParameter(const char *n,int slot) const {
	return find_cached(n,slot,1);
}

/* A slot stands for one name for ever: the cache is keyed by the slot alone.
 */
int Property::find_cached(const char *n,int slot,int parameter) const {
	if(slot < 0) return (parameter) ? findParameter(n) : findState(n);
	const Property *holder = (parameter) ? get_parameter_parent() : get_state_parent();
	Vector<int> &cache = (parameter) ? holder->parameter_cache : holder->state_cache;
	SpinLock lock(holder->spin);
	if(slot >= cache.size()) {
		int old_size = cache.size();
		cache.allocate(slot + 1);
		cache.resize(slot + 1);
		for(int i = old_size; i <= slot; i++) cache[i] = -2;
	}
	if(cache[slot] == -2) cache[slot] = (parameter) ? holder->findParameter(n) : holder->findState(n);
	return cache[slot];
}

int Property::getParameterInt(int num) const {
	const PParameter *p = find_own_parameter(num);
	return (p) ? p->value.i : 0;
}

int Property::getParameterIntMinValue(int num) const {
	const PParameter *p = find_own_parameter(num);
	return (p) ? p->min.i : 0;
}

int Property::getParameterIntMaxValue(int num) const {
	const PParameter *p = find_own_parameter(num);
	return (p) ? p->max.i : 1;
}

float Property::getParameterFloat(int num) const {
	const PParameter *p = find_own_parameter(num);
	return (p) ? p->value.f : 0.0f;
}

float Property::getParameterFloatMinValue(int num) const {
	const PParameter *p = find_own_parameter(num);
	return (p) ? p->min.f : 0.0f;
}

float Property::getParameterFloatMaxValue(int num) const {
	const PParameter *p = find_own_parameter(num);
	return (p) ? p->max.f : 1.0f;
}

int Property::getParameterToggle(int num) const {
	const PParameter *p = find_own_parameter(num);
	return (p) ? p->value.i : 0;
}

int Property::getParameterSwitch(int num) const {
	const PParameter *p = find_own_parameter(num);
	return (p) ? p->value.i : 0;
}

const char *Property::getParameterString(int num) const {
	const PParameter *p = find_own_parameter(num);
	return (p) ? p->text.get() : nullptr;
}

const vec4 &Property::getParameterColor(int num) const {
	const PParameter *p = find_own_parameter(num);
	return (p) ? p->color : default_color;
}

void Property::copy_parent_parameters() {
	for(const Property *p = parent; p; p = p->parent) {
		if(p->parameters.size() == 0) continue;
		for(int i = 0; i < p->parameters.size(); i++) {
			parameters.append(p->parameters[i]);
			parameters[parameters.size() - 1].flags &= ~ENTRY_OWN;
		}
		return;
	}
}

void Property::clear_parent_parameters() {
	for(int i = 0; i < parameters.size(); i++) {
		if(parameters[i].flags & ENTRY_OWN) return;
	}
	parameters.clear();
}

Property::PParameter *Property::begin_set_parameter(int num,int &parent_num) {
	if(parameters.size() == 0) copy_parent_parameters();
	if(num < 0 || num >= parameters.size()) {
		clear_parent_parameters();
		return nullptr;
	}
	parent_num = (parent) ? parent->findParameter(parameters[num].name.get()) : -1;
	return &parameters[num];
}

void Property::end_set_parameter(PParameter *p,int own) {
	if(own) p->flags |= ENTRY_OWN;
	else p->flags &= ~ENTRY_OWN;
	clear_parent_parameters();
}

void Property::setParameterInt(int num,int value) {
	int parent_num = -1;
	PParameter *p = begin_set_parameter(num,parent_num);
	if(p == nullptr) return;
	int own = (parent_num == -1 || value != parent->getParameterInt(parent_num));
	p->value.i = value;
	end_set_parameter(p,own);
}

/* Only the parent's very value is inherited: a value within 1e-6 of it
 * is a change of this property's own, and reads back as set.
 */
void Property::setParameterFloat(int num,float value) {
	int parent_num = -1;
	PParameter *p = begin_set_parameter(num,parent_num);
	if(p == nullptr) return;
	int own = 1;
	if(parent_num != -1) {
		float inherited = parent->getParameterFloat(parent_num);
		own = (memcmp(&value,&inherited,sizeof(float)) != 0);
	}
	p->value.f = value;
	end_set_parameter(p,own);
}

void Property::setParameterToggle(int num,int value) {
	int parent_num = -1;
	PParameter *p = begin_set_parameter(num,parent_num);
	if(p == nullptr) return;
	int own = (parent_num == -1 || value != parent->getParameterToggle(parent_num));
	p->value.i = value;
	end_set_parameter(p,own);
}

void Property::setParameterSwitch(int num,int value) {
	int parent_num = -1;
	PParameter *p = begin_set_parameter(num,parent_num);
	if(p == nullptr) return;
	int own = (parent_num == -1 || value != parent->getParameterSwitch(parent_num));
	p->value.i = value;
	end_set_parameter(p,own);
}

void Property::setParameterString(int num,const char *value) {
	int parent_num = -1;
	PParameter *p = begin_set_parameter(num,parent_num);
	if(p == nullptr) return;
	if(value == nullptr) value = "";
	int own = 1;
	if(parent_num != -1) {
		const char *inherited = parent->getParameterString(parent_num);
		own = (strcmp(value,inherited ? inherited : "") != 0);
	}
	p->text = value;
	end_set_parameter(p,own);
}

void Property::setParameterColor(int num,const vec4 &value) {
	int parent_num = -1;
	PParameter *p = begin_set_parameter(num,parent_num);
	if(p == nullptr) return;
	int own = 1;
	if(parent_num != -1) {
		const vec4 &inherited = parent->getParameterColor(parent_num);
		own = (memcmp(&value.x,&inherited.x,sizeof(float) * 4) != 0);
	}
	p->color = value;
	end_set_parameter(p,own);
}

/******************************************************************************\
*
* Visibility
*
\******************************************************************************/

/*
 */
int Property::get_condition(const PCondition &condition,const Property *owner) const {
	int value = 0;
	if(condition.option != -1) value = owner->get_option(condition.option);
	else if(condition.state != -1) value = owner->getState(condition.state);
	else return 0;
	for(int i = 0; i < condition.count && i < 8; i++) {
		if(condition.values[i] == value) return 1;
	}
	return 0;
}

int Property::is_state_hidden(int num,const Property *owner) const {
	const Property *p = this;
	while(p && p->states.size() == 0) p = p->parent;
	if(p == nullptr || num < 0 || num >= p->states.size()) return 0;
	const PState &s = p->states[num];
	for(int i = 0; i < s.conditions.size(); i++) {
		if(get_condition(s.conditions[i],owner) == 0) return 1;
	}
	return (s.flags & ENTRY_HIDDEN) != 0;
}

int Property::is_parameter_hidden(int num,const Property *owner) const {
	const Property *p = this;
	while(p && p->parameters.size() == 0) p = p->parent;
	if(p == nullptr || num < 0 || num >= p->parameters.size()) return 0;
	const PParameter &s = p->parameters[num];
	for(int i = 0; i < s.conditions.size(); i++) {
		if(get_condition(s.conditions[i],owner) == 0) return 1;
	}
	return (s.flags & ENTRY_HIDDEN) != 0;
}
