/* Variable: the one value type of the script language.
 *
 * A tagged value: the tag, two out-of-line holders (a mat4 and a String, made
 * the first time the value takes that type and kept until the destructor, so
 * long-lived slots stop allocating) and four inline payload words for numbers,
 * vectors, quaternions and object references.
 *
 * A value holding a user-class or bound-class object owns one reference count
 * on it, taken and given back through the current interpreter.
 *
 * Variable.cpp           construction, setters, getters, bound objects, printing, stream form
 * VariableOperators.cpp  arithmetic, comparisons, bit and unary operators, swizzles, elements
 *
 * Failures are script errors raised through Interpreter::error.
 */

#ifndef __VELMORA_VARIABLE_H__
#define __VELMORA_VARIABLE_H__

#include "base/Allocator.h"
#include "base/Base.h"
#include "base/String.h"
#include "base/TypeInfo.h"
#include "math/MathLib.h"

class Stream;
class Interpreter;

/* Type tags. The numbers are written into saved states and compiled-script
 * caches and must never change.
 */
enum VariableType {
	VARIABLE_INT = 0,
	VARIABLE_FLOAT = 1,
	VARIABLE_VEC3 = 2,
	VARIABLE_VEC4 = 3,
	VARIABLE_MAT4 = 4,
	VARIABLE_QUAT = 5,
	VARIABLE_STRING = 6,
	VARIABLE_USER_CLASS = 7,
	VARIABLE_EXTERN_CLASS = 8,
	VARIABLE_NUM_TYPES = 9,
};

/*
 */
class Variable : public Allocator<Variable,64> {
		
	public:
		
		Variable();
		Variable(int value);
		Variable(const Variable &value);
		Variable(const TypeInfo &type,void *object,int append = 0,int manage = 0);
		Variable(const char *class_name,void *object,int append = 0,int manage = 0);
		~Variable();
		
		Variable &operator=(const Variable &value);
		void set(const Variable &value);
		
		// tag
		inline int getType() const { return type; }
		void setType(int type);
		void setClassType(int class_id);
		
		// the name of the tag in messages: "int", "float", ... "extern class"
		static const char *getTypeName(int type);
		// the name of the value's type; user and bound classes print their class name
		StringStack getTypeName() const;
		// the printable form of the value
		StringStack getTypeInfo() const;
		
		// setters: each gives back a held object first
		// numbers and vectors are set inline: only a held object needs a call
		inline void setInt(int value) {
			if(VELMORA_UNLIKELY(type >= VARIABLE_USER_CLASS)) releaseObject();
			type = VARIABLE_INT;
			data.i[0] = value;
		}
		inline void setFloat(float value) {
			if(VELMORA_UNLIKELY(type >= VARIABLE_USER_CLASS)) releaseObject();
			type = VARIABLE_FLOAT;
			data.f[0] = value;
		}
		inline void setVec3(const vec3 &value) {
			if(VELMORA_UNLIKELY(type >= VARIABLE_USER_CLASS)) releaseObject();
			type = VARIABLE_VEC3;
			data.v3 = value;
		}
		void setVec4(const vec4 &value);
		void setMat4(const mat4 &value);
		void setQuat(const quat &value);
		void setString(const char *value);
		void setString(const String &value);
		void setUserClass(int class_id,int object,int instance);
		void setExternClass(int class_id,int slot,int instance);
		
		// unchecked payload access, for code that has tested the tag
		inline int getInt() const { return data.i[0]; }
		inline float getFloat() const { return data.f[0]; }
		inline const vec3 &getVec3() const { return data.v3; }
		inline const vec4 &getVec4() const { return data.v4; }
		inline const mat4 &getMat4() const { return *matrix; }
		inline const quat &getQuat() const { return data.q; }
		inline const char *getString() const { return string->get(); }
		inline int getUserClassID() const { return data.i[0]; }
		inline int getUserClassObject() const { return data.i[1]; }
		inline int getUserClassInstance() const { return data.i[2]; }
		inline int getExternClassID() const { return data.i[0]; }
		inline int getExternClassSlot() const { return data.i[1]; }
		inline int getExternClassInstance() const { return data.i[2]; }
		
		// typed getters for the bindings: int and float convert into each other,
		// int 0 stands for no string and no array; the rest must match exactly
		inline int getIntSafe() const {
			if(VELMORA_LIKELY(type == VARIABLE_INT)) return data.i[0];
			return get_int_safe();
		}
		inline float getFloatSafe() const {
			if(VELMORA_LIKELY(type == VARIABLE_FLOAT)) return data.f[0];
			return get_float_safe();
		}
		inline const vec3 &getVec3Safe() const {
			if(VELMORA_LIKELY(type == VARIABLE_VEC3)) return data.v3;
			return get_vec3_safe();
		}
		const vec4 &getVec4Safe() const;
		const mat4 &getMat4Safe() const;
		const quat &getQuatSafe() const;
		const char *getStringSafe() const;
		const float *getFloatArraySafe() const;
		
		// bound-class objects
		void *getExternClassObject(const TypeInfo &type) const;
		void setExternClassObject(const TypeInfo &type,void *object,int append = 0,int manage = 0);
		void setExternClassObject(const char *class_name,void *object,int append = 0,int manage = 0);
		void appendExternClass();
		void removeExternClass();
		void manageExternClass();
		int isExternClass() const;
		TypeInfo getExternClassType() const;
		void setExternClassType(const char *class_name);
		
		// reference counts of a held object; releasing leaves a null reference
		// of the same class, so that a released value never gives back twice
		void grabObject() const;
		void releaseObject();
		
		// stream form of one value; restoring neither releases nor grabs
		void saveState(const Stream &stream) const;
		void restoreState(const Stream &stream);
		
		// in-place arithmetic
		void add(const Variable &value);
		void sub(const Variable &value);
		void mul(const Variable &value);
		void div(const Variable &value);
		void mod(const Variable &value);
		
		Variable operator+(const Variable &value) const;
		Variable operator-(const Variable &value) const;
		Variable operator*(const Variable &value) const;
		Variable operator/(const Variable &value) const;
		Variable operator%(const Variable &value) const;
		
		// comparisons: 0 or 1; two ints, the keys of most maps, compare inline
		inline int operator==(const Variable &value) const {
			if(type == VARIABLE_INT && value.type == VARIABLE_INT) return (data.i[0] == value.data.i[0]);
			int user = 0;
			return is_equal(value,OPERATOR_EQ,"operator==",user);
		}
		int operator!=(const Variable &value) const;
		inline int operator<(const Variable &value) const {
			if(type == VARIABLE_INT && value.type == VARIABLE_INT) return (data.i[0] < value.data.i[0]);
			return is_ordered(value,LESS,"operator<");
		}
		int operator>(const Variable &value) const;
		int operator<=(const Variable &value) const;
		int operator>=(const Variable &value) const;
		
		// integer operators
		int operator|(const Variable &value) const;
		int operator^(const Variable &value) const;
		int operator&(const Variable &value) const;
		int operator||(const Variable &value) const;
		int operator&&(const Variable &value) const;
		int operator<<(const Variable &value) const;
		int operator>>(const Variable &value) const;
		
		// in-place unary operators
		void inc();
		void dec();
		void neg();
		void inv();
		void one();
		
		// swizzle codes: the count in bits 0-5, then one 6-bit index per component
		void getSwizzle(Variable &out,int swizzle) const;
		void setSwizzle(int swizzle,const Variable &value);
		
		// indexed elements of vectors, quaternions, matrices and strings
		void getElement(Variable &out,const Variable &index) const;
		void setElement(const Variable &index,const Variable &value);
		
	private:
		
		// the virtual machine copies and combines plain values in place
		friend class Interpreter;
		friend struct InterpreterVM;
		
		void make_matrix();
		void make_string();
		
		// the conversions and failures of the typed getters
		int get_int_safe() const;
		float get_float_safe() const;
		const vec3 &get_vec3_safe() const;
		
		enum {
			LESS = 0,
			GREATER,
			LEQUAL,
			GEQUAL,
		};
		enum {
			OPERATOR_EQ = 7,		// the user-class operator slot of ==
		};
		
		int is_equal(const Variable &value,int op,const char *name,int &user) const;
		int is_ordered(const Variable &value,int kind,const char *name) const;
		
		int type;
		mat4 *matrix;
		String *string;
		
		// the inline payload; its meaning follows the tag
		union Payload {
			Payload() { i[0] = 0; i[1] = 0; i[2] = 0; i[3] = 0; }
			int i[4];
			float f[4];
			vec3 v3;
			vec4 v4;
			quat q;
		} data;
};

/* 1 when a user class declares the operator function of an operator slot;
 * the class runtime answers it for the comparisons of user-class values.
 */
int InterpreterUserClassIsOperator(const Interpreter *interpreter,int class_id,int op);

#endif /* __VELMORA_VARIABLE_H__ */
