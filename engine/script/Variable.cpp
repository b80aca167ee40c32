/* Variable: construction, copying, setters, typed getters, bound-class
 * objects, printable forms and the stream form of one value.
 *
 * Sections: helpers; construction; reference counts; setters; typed getters;
 * bound-class objects; names and printing; stream form.
 */

#include <new>
#include <limits.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "base/Stream.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"

/******************************************************************************\
*
* Helpers
*
\******************************************************************************/

/*
 */
static const char *type_names[VARIABLE_NUM_TYPES] = {
	"int",
	"float",
	"vec3",
	"vec4",
	"mat4",
	"quat",
	"string",
	"user class",
	"extern class",
};

/* The binding behind an extern class id of the current interpreter; an id
 * outside the registry (a null reference's -1) has none.
 */
static ExternClassBase *get_extern_binding(const Interpreter *interpreter,int id) {
	if(interpreter == nullptr || id < 0 || id >= interpreter->getNumExternClasses()) return nullptr;
	return interpreter->getExternClass(id);
}

static const char *get_native_name(const TypeInfo &type) {
	const char *name = type.name();
	return (name) ? name : "unknown";
}

/* Truncation toward zero; values beyond the int range saturate and NaN gives 0
 * instead of the undefined conversion.
 */
static int float_to_int(float value) {
	if(value != value) return 0;
	if(value >= 2147483648.0f) return INT_MAX;
	if(value <= -2147483648.0f) return INT_MIN;
	return (int)value;
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
Variable::Variable() : type(VARIABLE_INT), matrix(nullptr), string(nullptr) {
	
}

Variable::Variable(int value) : type(VARIABLE_INT), matrix(nullptr), string(nullptr) {
	data.i[0] = value;
}

Variable::Variable(const Variable &value) : type(VARIABLE_INT), matrix(nullptr), string(nullptr) {
	set(value);
}

Variable::Variable(const TypeInfo &type,void *object,int append,int manage) : type(VARIABLE_INT), matrix(nullptr), string(nullptr) {
	setExternClassObject(type,object,append,manage);
}

Variable::Variable(const char *class_name,void *object,int append,int manage) : type(VARIABLE_INT), matrix(nullptr), string(nullptr) {
	setExternClassObject(class_name,object,append,manage);
}

Variable::~Variable() {
	// a destructor must not throw: a class runtime that objects to the release
	// (an unbalanced count) is logged instead
	if(type == VARIABLE_USER_CLASS || type == VARIABLE_EXTERN_CLASS) {
		try {
			releaseObject();
		} catch(const char *message) {
			Log::error("%s",message);
		}
	}
	if(matrix) {
		matrix->~mat4();
		Memory::deallocate(matrix);
	}
	if(string) {
		string->~String();
		Memory::deallocate(string);
	}
}

/*
 */
Variable &Variable::operator=(const Variable &value) {
	set(value);
	return *this;
}

void Variable::set(const Variable &value) {
	if(this == &value) return;
	int t = value.type;
	if(t == VARIABLE_MAT4) {
		setMat4(*value.matrix);
		return;
	}
	if(t == VARIABLE_STRING) {
		setString(*value.string);
		return;
	}
	if(t == VARIABLE_USER_CLASS) {
		setUserClass(value.data.i[0],value.data.i[1],value.data.i[2]);
		return;
	}
	if(t == VARIABLE_EXTERN_CLASS) {
		setExternClass(value.data.i[0],value.data.i[1],value.data.i[2]);
		return;
	}
	releaseObject();
	type = t;
	if(t == VARIABLE_INT || t == VARIABLE_FLOAT) {
		data.i[0] = value.data.i[0];
	} else if(t == VARIABLE_VEC3 || t == VARIABLE_VEC4 || t == VARIABLE_QUAT) {
		data.i[0] = value.data.i[0];
		data.i[1] = value.data.i[1];
		data.i[2] = value.data.i[2];
		data.i[3] = value.data.i[3];
	}
}

/*
 */
void Variable::make_matrix() {
	if(matrix == nullptr) matrix = new(Memory::allocate(sizeof(mat4))) mat4();
}

void Variable::make_string() {
	if(string == nullptr) string = new(Memory::allocate(sizeof(String))) String();
}

/******************************************************************************\
*
* Reference counts
*
\******************************************************************************/

/*
 */
void Variable::grabObject() const {
	if(type != VARIABLE_USER_CLASS && type != VARIABLE_EXTERN_CLASS) return;
	Interpreter *interpreter = Interpreter::get();
	if(interpreter == nullptr || data.i[0] == -1 || data.i[1] == -1) return;
	if(type == VARIABLE_USER_CLASS) {
		interpreter->user_class_grab(data.i[0],data.i[1],data.i[2]);
	} else {
		ExternClassBase *binding = get_extern_binding(interpreter,data.i[0]);
		if(binding) binding->grab_object(data.i[1],data.i[2],interpreter);
	}
}

void Variable::releaseObject() {
	if(type != VARIABLE_USER_CLASS && type != VARIABLE_EXTERN_CLASS) return;
	Interpreter *interpreter = Interpreter::get();
	int id = data.i[0];
	int object = data.i[1];
	int instance = data.i[2];
	// the reference goes before the class runs any code of its own
	data.i[1] = -1;
	data.i[2] = -1;
	if(interpreter == nullptr || id == -1 || object == -1) return;
	if(type == VARIABLE_USER_CLASS) {
		interpreter->user_class_release(id,object,instance);
	} else {
		ExternClassBase *binding = get_extern_binding(interpreter,id);
		if(binding) binding->release_object(object,instance,interpreter);
	}
}

/******************************************************************************\
*
* Setters
*
\******************************************************************************/

/*
 */
void Variable::setType(int t) {
	releaseObject();
	type = t;
	switch(t) {
		case VARIABLE_INT: data.i[0] = 0; break;
		case VARIABLE_FLOAT: data.f[0] = 0.0f; break;
		case VARIABLE_VEC3: data.v3 = vec3(0.0f,0.0f,0.0f); break;
		case VARIABLE_VEC4: data.v4 = vec4(0.0f,0.0f,0.0f,0.0f); break;
		case VARIABLE_MAT4: make_matrix(); *matrix = mat4(); break;
		case VARIABLE_QUAT: data.q = quat(); break;
		case VARIABLE_STRING: make_string(); string->clear(); break;
		case VARIABLE_USER_CLASS:
		case VARIABLE_EXTERN_CLASS:
			data.i[0] = -1;
			data.i[1] = -1;
			data.i[2] = -1;
			break;
		default: break;
	}
}

void Variable::setClassType(int class_id) {
	if(type != VARIABLE_USER_CLASS && type != VARIABLE_EXTERN_CLASS) return;
	releaseObject();
	data.i[0] = class_id;
	data.i[1] = -1;
	data.i[2] = -1;
}

/*
 */
void Variable::setVec4(const vec4 &value) {
	releaseObject();
	type = VARIABLE_VEC4;
	data.v4 = value;
}

void Variable::setMat4(const mat4 &value) {
	releaseObject();
	type = VARIABLE_MAT4;
	make_matrix();
	*matrix = value;
}

void Variable::setQuat(const quat &value) {
	releaseObject();
	type = VARIABLE_QUAT;
	data.q = value;
}

void Variable::setString(const char *value) {
	releaseObject();
	type = VARIABLE_STRING;
	make_string();
	*string = value;
}

void Variable::setString(const String &value) {
	releaseObject();
	type = VARIABLE_STRING;
	make_string();
	*string = value;
}

/* Taking the reference the value already holds changes nothing: releasing
 * first could destroy an object whose only reference this value is.
 */
void Variable::setUserClass(int class_id,int object,int instance) {
	if(type == VARIABLE_USER_CLASS && data.i[0] == class_id && data.i[1] == object && data.i[2] == instance) return;
	releaseObject();
	type = VARIABLE_USER_CLASS;
	data.i[0] = class_id;
	data.i[1] = object;
	data.i[2] = instance;
	grabObject();
}

void Variable::setExternClass(int class_id,int slot,int instance) {
	if(type == VARIABLE_EXTERN_CLASS && data.i[0] == class_id && data.i[1] == slot && data.i[2] == instance) return;
	releaseObject();
	type = VARIABLE_EXTERN_CLASS;
	data.i[0] = class_id;
	data.i[1] = slot;
	data.i[2] = instance;
	grabObject();
}

/******************************************************************************\
*
* Typed getters
*
\******************************************************************************/

/*
 */
int Variable::get_int_safe() const {
	if(type == VARIABLE_INT) return data.i[0];
	if(type == VARIABLE_FLOAT) return float_to_int(data.f[0]);
	Interpreter::error("Variable::getIntSafe(): can't convert %s to int\n",getTypeName(type));
}

float Variable::get_float_safe() const {
	if(type == VARIABLE_FLOAT) return data.f[0];
	if(type == VARIABLE_INT) return (float)data.i[0];
	Interpreter::error("Variable::getFloatSafe(): can't convert %s to float\n",getTypeName(type));
}

const vec3 &Variable::get_vec3_safe() const {
	if(type == VARIABLE_VEC3) return data.v3;
	Interpreter::error("Variable::getVec3Safe(): can't convert %s to vec3\n",getTypeName(type));
}

const vec4 &Variable::getVec4Safe() const {
	if(type == VARIABLE_VEC4) return data.v4;
	Interpreter::error("Variable::getVec4Safe(): can't convert %s to vec4\n",getTypeName(type));
}

const mat4 &Variable::getMat4Safe() const {
	if(type == VARIABLE_MAT4) return *matrix;
	Interpreter::error("Variable::getMat4Safe(): can't convert %s to mat4\n",getTypeName(type));
}

const quat &Variable::getQuatSafe() const {
	if(type == VARIABLE_QUAT) return data.q;
	Interpreter::error("Variable::getQuatSafe(): can't convert %s to quat\n",getTypeName(type));
}

const char *Variable::getStringSafe() const {
	if(type == VARIABLE_STRING) return string->get();
	if(type == VARIABLE_INT && data.i[0] == 0) return nullptr;
	Interpreter::error("Variable::getStringSafe(): can't convert %s to string\n",getTypeName(type));
}

const float *Variable::getFloatArraySafe() const {
	switch(type) {
		case VARIABLE_FLOAT:
		case VARIABLE_VEC3:
		case VARIABLE_VEC4:
		case VARIABLE_QUAT:
			return data.f;
		case VARIABLE_MAT4:
			return matrix->mat;
		case VARIABLE_INT:
			if(data.i[0] == 0) return nullptr;
			break;
		default:
			break;
	}
	Interpreter::error("Variable::getFloatArray(): can't convert %s to const float*\n",getTypeName(type));
}

/******************************************************************************\
*
* Bound-class objects
*
\******************************************************************************/

/*
 */
void *Variable::getExternClassObject(const TypeInfo &info) const {
	if(type == VARIABLE_INT && data.i[0] == 0) return nullptr;
	if(type == VARIABLE_EXTERN_CLASS) {
		ExternClassBase *binding = get_extern_binding(Interpreter::get(),data.i[0]);
		if(binding && binding->isBaseClass(info)) return binding->get_object(data.i[1],data.i[2]);
	}
	Interpreter::error("Variable::getExternClassObject(): can't convert %s to %s\n",getTypeName(type),get_native_name(info));
}

/*
 */
void Variable::setExternClassObject(const TypeInfo &info,void *object,int append,int manage) {
	Interpreter *interpreter = Interpreter::get();
	int id = (interpreter) ? interpreter->findExternClass(info) : -1;
	if(id == -1) Interpreter::error("Variable::setExternClassObject(): can't find %s extern class\n",get_native_name(info));
	ExternClassBase *binding = interpreter->getExternClass(id);
	int slot = binding->find_object(object);
	if(slot == -1) slot = binding->add_object(object);
	setExternClass(id,slot,binding->get_instance(slot));
	if(append) appendExternClass();
	if(manage) manageExternClass();
}

void Variable::setExternClassObject(const char *class_name,void *object,int append,int manage) {
	Interpreter *interpreter = Interpreter::get();
	int id = (interpreter && class_name) ? interpreter->findExternClass(class_name) : -1;
	if(id == -1) Interpreter::error("Variable::setExternClassObject(): can't find %s extern class\n",(class_name) ? class_name : "");
	ExternClassBase *binding = interpreter->getExternClass(id);
	int slot = binding->find_object(object);
	if(slot == -1) slot = binding->add_object(object);
	setExternClass(id,slot,binding->get_instance(slot));
	if(append) appendExternClass();
	if(manage) manageExternClass();
}

/*
 */
void Variable::appendExternClass() {
	ExternClassBase *binding = (type == VARIABLE_EXTERN_CLASS) ? get_extern_binding(Interpreter::get(),data.i[0]) : nullptr;
	if(binding == nullptr) Interpreter::error("Variable::appendExternClass(): can't add %s\n",getTypeName(type));
	void *object = binding->get_object(data.i[1],data.i[2]);
	if(binding->find_constructed_object(object) != -1) Interpreter::error("Variable::appendExternClass(): object is already constructed\n");
	binding->add_constructed_object(object);
}

void Variable::removeExternClass() {
	ExternClassBase *binding = (type == VARIABLE_EXTERN_CLASS) ? get_extern_binding(Interpreter::get(),data.i[0]) : nullptr;
	if(binding == nullptr) Interpreter::error("Variable::removeExternClass(): can't remove %s\n",getTypeName(type));
	int index = binding->find_constructed_object(binding->get_object(data.i[1],data.i[2]));
	if(index == -1) Interpreter::error("Variable::removeExternClass(): object is not constructed\n");
	binding->remove_constructed_object(index);
}

void Variable::manageExternClass() {
	ExternClassBase *binding = (type == VARIABLE_EXTERN_CLASS) ? get_extern_binding(Interpreter::get(),data.i[0]) : nullptr;
	if(binding == nullptr) Interpreter::error("Variable::manageExternClass(): can't manage %s\n",getTypeName(type));
	int index = binding->find_constructed_object(binding->get_object(data.i[1],data.i[2]));
	if(index == -1) Interpreter::error("Variable::manageExternClass(): object is not constructed\n");
	binding->manage_constructed_object(index);
}

int Variable::isExternClass() const {
	ExternClassBase *binding = (type == VARIABLE_EXTERN_CLASS) ? get_extern_binding(Interpreter::get(),data.i[0]) : nullptr;
	if(binding == nullptr) Interpreter::error("Variable::isExternClass(): can't check %s\n",getTypeName(type));
	return (binding->find_constructed_object(binding->get_object(data.i[1],data.i[2])) != -1);
}

TypeInfo Variable::getExternClassType() const {
	ExternClassBase *binding = (type == VARIABLE_EXTERN_CLASS) ? get_extern_binding(Interpreter::get(),data.i[0]) : nullptr;
	if(binding == nullptr) Interpreter::error("Variable::getExternClassType(): can't get type from %s\n",getTypeName(type));
	return binding->getTypeInfo();
}

/* Re-labels the held object; the two classes need not be related.
 */
void Variable::setExternClassType(const char *class_name) {
	Interpreter *interpreter = Interpreter::get();
	ExternClassBase *binding = (type == VARIABLE_EXTERN_CLASS) ? get_extern_binding(interpreter,data.i[0]) : nullptr;
	if(binding == nullptr) Interpreter::error("Variable::setExternClassType(): can't convert %s to %s\n",getTypeName(type),(class_name) ? class_name : "");
	void *object = binding->get_object(data.i[1],data.i[2]);
	int id = interpreter->get_extern_class(class_name);
	ExternClassBase *new_binding = interpreter->getExternClass(id);
	int slot = new_binding->find_object(object);
	if(slot == -1) slot = new_binding->add_object(object);
	setExternClass(id,slot,new_binding->get_instance(slot));
}

/******************************************************************************\
*
* Names and printing
*
\******************************************************************************/

/*
 */
const char *Variable::getTypeName(int t) {
	if(t < 0 || t >= VARIABLE_NUM_TYPES) return "unknown";
	return type_names[t];
}

StringStack Variable::getTypeName() const {
	Interpreter *interpreter = Interpreter::get();
	if(type == VARIABLE_USER_CLASS && interpreter && data.i[0] != -1) {
		return StringStack(interpreter->get_user_class_name(data.i[0]));
	}
	if(type == VARIABLE_EXTERN_CLASS && get_extern_binding(interpreter,data.i[0])) {
		return StringStack(interpreter->getExternClassName(data.i[0]));
	}
	return StringStack(getTypeName(type));
}

/*
 */
StringStack Variable::getTypeInfo() const {
	StringStack ret;
	switch(type) {
		case VARIABLE_INT:
			ret.printf("int: %d",data.i[0]);
			break;
		case VARIABLE_FLOAT:
			ret.printf("float: %g",data.f[0]);
			break;
		case VARIABLE_VEC3:
			ret.printf("vec3: %g %g %g",data.f[0],data.f[1],data.f[2]);
			break;
		case VARIABLE_VEC4:
			ret.printf("vec4: %g %g %g %g",data.f[0],data.f[1],data.f[2],data.f[3]);
			break;
		case VARIABLE_MAT4: {
			const float *m = matrix->mat;
			ret.printf("mat4: (%g %g %g %g) (%g %g %g %g) (%g %g %g %g) (%g %g %g %g)",
				m[0],m[1],m[2],m[3],m[4],m[5],m[6],m[7],m[8],m[9],m[10],m[11],m[12],m[13],m[14],m[15]);
			break;
		}
		case VARIABLE_QUAT:
			ret.printf("quat: %g %g %g %g",data.q.x,data.q.y,data.q.z,data.q.w);
			break;
		case VARIABLE_STRING: {
			ret = "string: \"";
			const char *s = string->get();
			for(int i = 0; i < string->size(); i++) {
				char c = s[i];
				switch(c) {
					case '\a': ret += "\\a"; break;
					case '\b': ret += "\\b"; break;
					case '\t': ret += "\\t"; break;
					case '\n': ret += "\\n"; break;
					case '\v': ret += "\\v"; break;
					case '\f': ret += "\\f"; break;
					case '\r': ret += "\\r"; break;
					case '"': ret += "\\\""; break;
					case '\\': ret += "\\\\"; break;
					default: ret += c; break;
				}
			}
			ret += '"';
			break;
		}
		case VARIABLE_USER_CLASS: {
			Interpreter *interpreter = Interpreter::get();
			void *object = nullptr;
			if(interpreter && data.i[0] != -1 && data.i[1] != -1) object = interpreter->get_user_class_object(data.i[0],data.i[1],data.i[2]);
			StringStack name = getTypeName();
			ret.printf("%s %p (%d:%d:%d)",name.get(),object,data.i[0],data.i[1],data.i[2]);
			break;
		}
		case VARIABLE_EXTERN_CLASS: {
			Interpreter *interpreter = Interpreter::get();
			ExternClassBase *binding = get_extern_binding(interpreter,data.i[0]);
			void *object = (binding) ? binding->get_object(data.i[1],data.i[2]) : nullptr;
			// "internal": some binding owns the object for the interpreter
			int internal = 0;
			if(object) {
				for(int i = 0; i < interpreter->getNumExternClasses() && internal == 0; i++) {
					ExternClassBase *b = interpreter->getExternClass(i);
					if(b && b->find_constructed_object(object) != -1) internal = 1;
				}
			}
			StringStack name = getTypeName();
			ret.printf("%s %p %s (%d:%d:%d)",name.get(),object,(internal) ? "internal" : "external",data.i[0],data.i[1],data.i[2]);
			break;
		}
		default:
			Interpreter::error("Variable::getTypeInfo(): unknown type of Variable\n");
	}
	return ret;
}

/******************************************************************************\
*
* Stream form
*
\******************************************************************************/

/* One unsigned byte with the tag, then the payload in fixed widths: 32-bit
 * ints and floats, strings with an int32 length.
 */
void Variable::saveState(const Stream &stream) const {
	stream.writeUChar((unsigned char)type);
	switch(type) {
		case VARIABLE_INT: stream.writeInt(data.i[0]); break;
		case VARIABLE_FLOAT: stream.writeFloat(data.f[0]); break;
		case VARIABLE_VEC3: stream.writeFloatArray(data.f,3); break;
		case VARIABLE_VEC4: stream.writeFloatArray(data.f,4); break;
		case VARIABLE_MAT4: stream.writeFloatArray(matrix->mat,16); break;
		case VARIABLE_QUAT: stream.writeFloatArray(data.f,4); break;
		case VARIABLE_STRING: stream.writeString(string->get()); break;
		case VARIABLE_USER_CLASS:
		case VARIABLE_EXTERN_CLASS:
			stream.writeIntArray(data.i,3);
			break;
		default:
			Interpreter::error("Variable::saveState(): unknown type of variable %d\n",type);
	}
}

/* Used on fresh values while a whole state is restored: the counts of the
 * restored objects come back with their class tables, so nothing is grabbed.
 */
void Variable::restoreState(const Stream &stream) {
	int t = stream.readUChar();
	// an unknown tag leaves the value as it was
	if(t >= VARIABLE_NUM_TYPES) Interpreter::error("Variable::restoreState(): unknown type of variable %d\n",t);
	switch(t) {
		case VARIABLE_INT:
			data.i[0] = stream.readInt();
			break;
		case VARIABLE_FLOAT:
			data.f[0] = stream.readFloat();
			break;
		case VARIABLE_VEC3:
			stream.readFloatArray(data.f,3);
			break;
		case VARIABLE_VEC4:
		case VARIABLE_QUAT:
			stream.readFloatArray(data.f,4);
			break;
		case VARIABLE_MAT4:
			make_matrix();
			stream.readFloatArray(matrix->mat,16);
			break;
		case VARIABLE_STRING: {
			// read in chunks: any length writeString produced comes back, and a
			// bad length fails on the reads before it costs memory
			int length = 0;
			if(stream.read(&length,sizeof(int),1) != 1 || length < 1) Interpreter::error("Variable::restoreState(): can't read string\n");
			String s;
			char chunk[1024];
			for(int left = length; left > 0;) {
				int size = (left < (int)sizeof(chunk)) ? left : (int)sizeof(chunk);
				if(stream.read(chunk,1,(unsigned int)size) != size) Interpreter::error("Variable::restoreState(): can't read string\n");
				left -= size;
				s.append(chunk,(left > 0) ? size : size - 1);
				if(left == 0 && chunk[size - 1] != '\0') Interpreter::error("Variable::restoreState(): can't read string\n");
			}
			make_string();
			*string = s;
			break;
		}
		default:
			stream.readIntArray(data.i,3);
			break;
	}
	type = t;
}
