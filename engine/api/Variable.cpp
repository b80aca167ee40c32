/* Velmora::Variable: the public script value over the engine's own.
 *
 * The public math types share their layout with the first floats of the
 * engine's, so vectors, quaternions and matrices cross by reference.
 */

#include <new>
#include <string.h>

#include "base/Memory.h"
#include "base/Stream.h"
#include "image/Image.h"
#include "world/Node.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "players/Controls.h"
#include "api/Controls.h"
#include "api/Image.h"
#include "api/Node.h"
#include "api/Stream.h"
#include "api/Variable.h"

namespace Velmora {

/*
 */
static_assert(offsetof(::vec3,x) == 0 && offsetof(::vec3,y) == 4 && offsetof(::vec3,z) == 8,"vec3 starts with x, y, z");
static_assert(offsetof(::vec4,w) == 12 && offsetof(::quat,w) == 12,"vec4 and quat are x, y, z, w");
static_assert(offsetof(::mat4,mat) == 0 && sizeof(::mat4) == sizeof(mat4),"mat4 is sixteen floats");

/* The engine's vec3 and vec4 are 16-byte aligned and the public ones are not,
 * so the setters copy through engine values rather than read in place.
 */
static inline ::vec3 copy_engine(const vec3 &v) { return ::vec3(v.x,v.y,v.z); }
static inline ::vec4 copy_engine(const vec4 &v) { return ::vec4(v.x,v.y,v.z,v.w); }
static inline ::mat4 copy_engine(const mat4 &m) { return ::mat4(m.mat); }
static inline ::quat copy_engine(const quat &q) { return ::quat::fromComponents(q.x,q.y,q.z,q.w); }

/* A fresh engine value holding the integer 0.
 */
static ::Variable *make_variable() {
	return new(::Memory::allocate(sizeof(::Variable))) ::Variable();
}

static void free_variable(::Variable *variable) {
	variable->~Variable();
	::Memory::deallocate(variable,sizeof(::Variable));
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
Variable::Variable() : variable(make_variable()) {
	
}

Variable::Variable(int value) : variable(make_variable()) {
	variable->setInt(value);
}

Variable::Variable(float value) : variable(make_variable()) {
	variable->setFloat(value);
}

Variable::Variable(const vec3 &value) : variable(make_variable()) {
	variable->setVec3(copy_engine(value));
}

Variable::Variable(const vec4 &value) : variable(make_variable()) {
	variable->setVec4(copy_engine(value));
}

Variable::Variable(const mat4 &value) : variable(make_variable()) {
	variable->setMat4(copy_engine(value));
}

Variable::Variable(const quat &value) : variable(make_variable()) {
	variable->setQuat(copy_engine(value));
}

Variable::Variable(const char *value) : variable(make_variable()) {
	variable->setString(value);
}

Variable::Variable(const Variable &value) : variable(make_variable()) {
	variable->set(*value.variable);
}

Variable::Variable(const ::Variable &value) : variable(make_variable()) {
	variable->set(value);
}

/* A refused object must not leave the new engine value behind.
 */
Variable::Variable(const std::type_info &type,void *object,int append,int manage) : variable(make_variable()) {
	try {
		setExternClassObject(type,object,append,manage);
	} catch(...) {
		free_variable(variable);
		throw;
	}
}

Variable::Variable(const char *class_name,void *object,int append,int manage) : variable(make_variable()) {
	try {
		setExternClassObject(class_name,object,append,manage);
	} catch(...) {
		free_variable(variable);
		throw;
	}
}

Variable::~Variable() {
	free_variable(variable);
}

/******************************************************************************\
*
* Tag, copies, setters and getters
*
\******************************************************************************/

/*
 */
int Variable::getType() const {
	return variable->getType();
}

const char *Variable::getTypeName() const {
	return ::Variable::getTypeName(variable->getType());
}

const Variable &Variable::get() const {
	return *this;
}

/*
 */
Variable &Variable::operator=(const Variable &value) {
	variable->set(*value.variable);
	return *this;
}

void Variable::set(const Variable &value) {
	variable->set(*value.variable);
}

/*
 */
void Variable::setInt(int value) {
	variable->setInt(value);
}

int Variable::getInt() const {
	return variable->getIntSafe();
}

void Variable::setFloat(float value) {
	variable->setFloat(value);
}

float Variable::getFloat() const {
	return variable->getFloatSafe();
}

void Variable::setVec3(const vec3 &value) {
	variable->setVec3(copy_engine(value));
}

const vec3 &Variable::getVec3() const {
	return reinterpret_cast<const vec3&>(variable->getVec3Safe());
}

void Variable::setVec4(const vec4 &value) {
	variable->setVec4(copy_engine(value));
}

const vec4 &Variable::getVec4() const {
	return reinterpret_cast<const vec4&>(variable->getVec4Safe());
}

void Variable::setMat4(const mat4 &value) {
	variable->setMat4(copy_engine(value));
}

const mat4 &Variable::getMat4() const {
	return reinterpret_cast<const mat4&>(variable->getMat4Safe());
}

void Variable::setQuat(const quat &value) {
	variable->setQuat(copy_engine(value));
}

const quat &Variable::getQuat() const {
	return reinterpret_cast<const quat&>(variable->getQuatSafe());
}

void Variable::setString(const char *value) {
	variable->setString(value);
}

const char *Variable::getString() const {
	return variable->getStringSafe();
}

/******************************************************************************\
*
* Operators
*
\******************************************************************************/

/*
 */
int Variable::operator==(const Variable &value) const {
	return (*variable == *value.variable);
}

int Variable::operator!=(const Variable &value) const {
	return (*variable != *value.variable);
}

/*
 */
Variable Variable::operator+(const Variable &value) const {
	return Variable(*variable + *value.variable);
}

Variable Variable::operator-(const Variable &value) const {
	return Variable(*variable - *value.variable);
}

Variable Variable::operator*(const Variable &value) const {
	return Variable(*variable * *value.variable);
}

Variable Variable::operator/(const Variable &value) const {
	return Variable(*variable / *value.variable);
}

Variable Variable::operator%(const Variable &value) const {
	return Variable(*variable % *value.variable);
}

/******************************************************************************\
*
* Objects of exported classes
*
\******************************************************************************/

/* The public node, image, stream and controls interfaces stand for the
 * engine objects behind them: those go into values under the engine's own
 * classes, and come out wrapped anew.
 */
enum {
	PUBLIC_NONE = 0,
	PUBLIC_NODE,
	PUBLIC_IMAGE,
	PUBLIC_STREAM,
	PUBLIC_CONTROLS,
};

static int get_public_kind(const std::type_info &type) {
	if(type == typeid(Velmora::Node*)) return PUBLIC_NODE;
	if(type == typeid(Velmora::Image*)) return PUBLIC_IMAGE;
	if(type == typeid(Velmora::Stream*)) return PUBLIC_STREAM;
	if(type == typeid(Velmora::Controls*)) return PUBLIC_CONTROLS;
	return PUBLIC_NONE;
}

static int get_public_kind(const char *class_name) {
	if(class_name == nullptr) return PUBLIC_NONE;
	if(strcmp(class_name,"Node") == 0) return PUBLIC_NODE;
	if(strcmp(class_name,"Image") == 0) return PUBLIC_IMAGE;
	if(strcmp(class_name,"Stream") == 0) return PUBLIC_STREAM;
	if(strcmp(class_name,"Controls") == 0) return PUBLIC_CONTROLS;
	return PUBLIC_NONE;
}

// the identity of the engine class behind a public interface
static const std::type_info &get_engine_type(int kind) {
	if(kind == PUBLIC_NODE) return typeid(::Node*);
	if(kind == PUBLIC_IMAGE) return typeid(::Image*);
	if(kind == PUBLIC_STREAM) return typeid(::Stream*);
	return typeid(::Controls*);
}

// the engine object behind a public interface object; null stays null
static void *get_engine_object(int kind,void *object) {
	if(kind == PUBLIC_NODE) return GetNodeInterface(static_cast<Velmora::Node*>(object));
	if(kind == PUBLIC_IMAGE) return GetImageInterface(static_cast<Velmora::Image*>(object));
	if(kind == PUBLIC_STREAM) return GetStreamInterface(static_cast<Velmora::Stream*>(object));
	if(kind == PUBLIC_CONTROLS) return GetControlsInterface(static_cast<Velmora::Controls*>(object));
	return object;
}

// a new public interface object over an engine object; null stays null
static void *make_public_object(int kind,void *object) {
	if(kind == PUBLIC_NODE) return static_cast<Velmora::Node*>(MakeNodeInterface(static_cast<::Node*>(object)));
	if(kind == PUBLIC_IMAGE) return static_cast<Velmora::Image*>(MakeImageInterface(static_cast<::Image*>(object)));
	if(kind == PUBLIC_STREAM) return static_cast<Velmora::Stream*>(MakeStreamInterface(static_cast<::Stream*>(object)));
	return static_cast<Velmora::Controls*>(MakeControlsInterface(static_cast<::Controls*>(object)));
}

/*
 */
void Variable::setExternClassObject(const std::type_info &type,void *object,int append,int manage) {
	if(::Interpreter::get() == nullptr) ::Interpreter::error("Variable::setExternClassObject(): interpreter is NULL\n");
	int kind = get_public_kind(type);
	if(kind == PUBLIC_NONE) variable->setExternClassObject(TypeInfo(type),object,append,manage);
	else variable->setExternClassObject(TypeInfo(get_engine_type(kind)),get_engine_object(kind,object),append,manage);
}

void Variable::setExternClassObject(const char *class_name,void *object,int append,int manage) {
	if(::Interpreter::get() == nullptr) ::Interpreter::error("Variable::setExternClassObject(): interpreter is NULL\n");
	variable->setExternClassObject(class_name,get_engine_object(get_public_kind(class_name),object),append,manage);
}

// the caller owns the new wrapper and ends it with its release
void *Variable::getExternClassObject(const std::type_info &type) const {
	int kind = get_public_kind(type);
	if(kind == PUBLIC_NONE) return variable->getExternClassObject(TypeInfo(type));
	return make_public_object(kind,variable->getExternClassObject(TypeInfo(get_engine_type(kind))));
}

const std::type_info &Variable::getExternClassType() const {
	const std::type_info *info = variable->getExternClassType().get();
	return (info) ? *info : typeid(void);
}

/******************************************************************************\
*
* The shared result value
*
\******************************************************************************/

/* Made at library load, so that the first result does not pay for it, and
 * destroyed at unload.
 */
static Variable result;

Variable &get_result() {
	return result;
}

} /* namespace Velmora */
