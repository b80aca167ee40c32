/* Variable: the operators that the virtual machine runs for script operators
 * and that the optimiser folds into constants.
 *
 * Sections: helpers; arithmetic (add, sub, mul, div, mod); comparisons;
 * integer operators; unary operators; swizzles; elements.
 *
 * Every failed operation leaves its left operand as it was: operands are
 * checked before anything is written.
 */

#include <limits.h>
#include <stdint.h>

#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"

/******************************************************************************\
*
* Helpers
*
\******************************************************************************/

namespace {
	
	// operator slots of user classes
	enum {
		OP_MUL = 0,
		OP_DIV = 1,
		OP_MOD = 2,
		OP_ADD = 3,
		OP_SUB = 4,
		OP_EQ = 7,			// Variable::OPERATOR_EQ
		OP_NE = 8,
		OP_LE = 9,
		OP_GE = 10,
		OP_LT = 11,
		OP_GT = 12,
		OP_SET = 13,
		OP_GET = 14,
	};
	
	// two numbers are equal closer than this
	const float EPSILON = 1e-6f;
	
	inline int is_number(int type) {
		return (type == VARIABLE_INT || type == VARIABLE_FLOAT);
	}
	
	// an int or a float in double precision, so that mixed operations lose nothing
	inline double get_number(const Variable &v) {
		return (v.getType() == VARIABLE_INT) ? (double)v.getInt() : (double)v.getFloat();
	}
	
	inline float get_scalar(const Variable &v) {
		return (v.getType() == VARIABLE_INT) ? (float)v.getInt() : v.getFloat();
	}
	
	// integer arithmetic wraps at 32 bits
	inline int wrap_add(int a,int b) { return (int)((unsigned int)a + (unsigned int)b); }
	inline int wrap_sub(int a,int b) { return (int)((unsigned int)a - (unsigned int)b); }
	inline int wrap_mul(int a,int b) { return (int)((unsigned int)a * (unsigned int)b); }
	
	VELMORA_NORETURN void bad_operands(const char *name,const Variable &v0,const Variable &v1) {
		Interpreter::error("Variable::%s(): bad operands %s and %s\n",name,Variable::getTypeName(v0.getType()),Variable::getTypeName(v1.getType()));
	}
	
	VELMORA_NORETURN void bad_operand(const char *name,const Variable &v) {
		Interpreter::error("Variable::%s(): bad operand %s\n",name,Variable::getTypeName(v.getType()));
	}
	
	// the object of a user-class reference, null for a null or dead one
	void *get_user_object(const Variable &v) {
		Interpreter *interpreter = Interpreter::get();
		if(interpreter == nullptr || v.getUserClassID() == -1 || v.getUserClassObject() == -1) return nullptr;
		return interpreter->get_user_class_object(v.getUserClassID(),v.getUserClassObject(),v.getUserClassInstance());
	}
	
	// the native object of a bound-class reference, null for a null or dead one
	void *get_extern_object(const Variable &v) {
		Interpreter *interpreter = Interpreter::get();
		int id = v.getExternClassID();
		if(interpreter == nullptr || id < 0 || id >= interpreter->getNumExternClasses()) return nullptr;
		ExternClassBase *binding = interpreter->getExternClass(id);
		return (binding) ? binding->get_object(v.getExternClassSlot(),v.getExternClassInstance()) : nullptr;
	}
	
	int has_user_operator(const Variable &v,int op) {
		Interpreter *interpreter = Interpreter::get();
		if(interpreter == nullptr || v.getUserClassID() == -1) return 0;
		return InterpreterUserClassIsOperator(interpreter,v.getUserClassID(),op);
	}
	
	/* Runs a user class's operator function on (left, right); the result
	 * replaces the left operand.
	 */
	void run_user_operator(Variable &left,int op,const Variable &right,const char *name) {
		Interpreter *interpreter = Interpreter::get();
		if(interpreter == nullptr) bad_operands(name,left,right);
		Variable ret = interpreter->user_class_operator(left.getUserClassID(),op,left,right);
		left.set(ret);
	}
	
	template <class Type> inline int order(int kind,const Type &a,const Type &b) {
		switch(kind) {
			case 0: return (a < b);
			case 1: return (a > b);
			case 2: return (a <= b);
			default: return (a >= b);
		}
	}
	
	inline int swizzle_component(int swizzle,int num) {
		return (swizzle >> (6 + num * 6)) & 0x3f;
	}
}

/******************************************************************************\
*
* Arithmetic
*
\******************************************************************************/

/*
 */
void Variable::add(const Variable &v) {
	int t0 = type;
	int t1 = v.type;
	if(t0 == VARIABLE_USER_CLASS) {
		run_user_operator(*this,OP_ADD,v,"add");
		return;
	}
	if(t0 == VARIABLE_INT && t1 == VARIABLE_INT) {
		data.i[0] = wrap_add(data.i[0],v.data.i[0]);
		return;
	}
	if(is_number(t0) && is_number(t1)) {
		setFloat((float)(get_number(*this) + get_number(v)));
		return;
	}
	if(t0 == VARIABLE_STRING) {
		switch(t1) {
			case VARIABLE_INT: *string += String::format("%d",v.data.i[0]); return;
			case VARIABLE_FLOAT: *string += String::format("%g",v.data.f[0]); return;
			case VARIABLE_VEC3: *string += String::format("%g %g %g",v.data.f[0],v.data.f[1],v.data.f[2]); return;
			case VARIABLE_VEC4:
			case VARIABLE_QUAT:
				*string += String::format("%g %g %g %g",v.data.f[0],v.data.f[1],v.data.f[2],v.data.f[3]);
				return;
			case VARIABLE_MAT4: {
				const float *m = v.matrix->mat;
				*string += String::format("%g %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g",
					m[0],m[1],m[2],m[3],m[4],m[5],m[6],m[7],m[8],m[9],m[10],m[11],m[12],m[13],m[14],m[15]);
				return;
			}
			case VARIABLE_STRING:
				*string += *v.string;
				return;
			default:
				break;
		}
	} else if(t0 == t1) {
		switch(t0) {
			case VARIABLE_VEC3: data.v3 += v.data.v3; return;
			case VARIABLE_VEC4: data.v4 += v.data.v4; return;
			case VARIABLE_MAT4: *matrix += *v.matrix; return;
			case VARIABLE_QUAT: data.q += v.data.q; return;
			default: break;
		}
	}
	bad_operands("add",*this,v);
}

void Variable::sub(const Variable &v) {
	int t0 = type;
	int t1 = v.type;
	if(t0 == VARIABLE_USER_CLASS) {
		run_user_operator(*this,OP_SUB,v,"sub");
		return;
	}
	if(t0 == VARIABLE_INT && t1 == VARIABLE_INT) {
		data.i[0] = wrap_sub(data.i[0],v.data.i[0]);
		return;
	}
	if(is_number(t0) && is_number(t1)) {
		setFloat((float)(get_number(*this) - get_number(v)));
		return;
	}
	if(t0 == t1) {
		switch(t0) {
			case VARIABLE_VEC3: data.v3 -= v.data.v3; return;
			case VARIABLE_VEC4: data.v4 -= v.data.v4; return;
			case VARIABLE_MAT4: *matrix -= *v.matrix; return;
			case VARIABLE_QUAT: data.q -= v.data.q; return;
			default: break;
		}
	}
	bad_operands("sub",*this,v);
}

/* The scalar goes on the right: a number times a vector is refused.
 */
void Variable::mul(const Variable &v) {
	int t0 = type;
	int t1 = v.type;
	if(t0 == VARIABLE_USER_CLASS) {
		run_user_operator(*this,OP_MUL,v,"mul");
		return;
	}
	if(t0 == VARIABLE_INT && t1 == VARIABLE_INT) {
		data.i[0] = wrap_mul(data.i[0],v.data.i[0]);
		return;
	}
	if(is_number(t0) && is_number(t1)) {
		setFloat((float)(get_number(*this) * get_number(v)));
		return;
	}
	switch(t0) {
		case VARIABLE_VEC3:
			if(is_number(t1)) {
				data.v3 *= get_scalar(v);
				return;
			}
			if(t1 == VARIABLE_VEC3) {
				data.v3 *= v.data.v3;
				return;
			}
			break;
		case VARIABLE_VEC4:
			if(is_number(t1)) {
				data.v4 *= get_scalar(v);
				return;
			}
			if(t1 == VARIABLE_VEC4) {
				data.v4 *= v.data.v4;
				return;
			}
			break;
		case VARIABLE_MAT4:
			if(is_number(t1)) {
				*matrix *= get_scalar(v);
				return;
			}
			if(t1 == VARIABLE_VEC3) {
				setVec3(*matrix * v.data.v3);
				return;
			}
			if(t1 == VARIABLE_VEC4) {
				setVec4(*matrix * v.data.v4);
				return;
			}
			if(t1 == VARIABLE_MAT4) {
				*matrix = *matrix * *v.matrix;
				return;
			}
			if(t1 == VARIABLE_QUAT) {
				*matrix = *matrix * mat4(v.data.q);
				return;
			}
			break;
		case VARIABLE_QUAT:
			if(is_number(t1)) {
				data.q *= get_scalar(v);
				return;
			}
			if(t1 == VARIABLE_VEC3) {
				setVec3(data.q * v.data.v3);
				return;
			}
			if(t1 == VARIABLE_VEC4) {
				setVec4(mat4(data.q) * v.data.v4);
				return;
			}
			if(t1 == VARIABLE_MAT4) {
				setMat4(mat4(data.q) * *v.matrix);
				return;
			}
			if(t1 == VARIABLE_QUAT) {
				data.q = data.q * v.data.q;
				return;
			}
			break;
		default:
			break;
	}
	bad_operands("mul",*this,v);
}

/* Integer division by zero and the one quotient that does not fit
 * (INT_MIN / -1) are script errors rather than a trap of the processor.
 */
void Variable::div(const Variable &v) {
	int t0 = type;
	int t1 = v.type;
	if(t0 == VARIABLE_USER_CLASS) {
		run_user_operator(*this,OP_DIV,v,"div");
		return;
	}
	if(t0 == VARIABLE_INT && t1 == VARIABLE_INT) {
		int a = data.i[0];
		int b = v.data.i[0];
		if(b == 0) Interpreter::error("Variable::div(): division by zero\n");
		if(a == INT_MIN && b == -1) Interpreter::error("Variable::div(): integer overflow\n");
		data.i[0] = a / b;
		return;
	}
	if(is_number(t0) && is_number(t1)) {
		setFloat((float)(get_number(*this) / get_number(v)));
		return;
	}
	if(is_number(t1)) {
		float k = (float)(1.0 / get_number(v));
		switch(t0) {
			case VARIABLE_VEC3: data.v3 *= k; return;
			case VARIABLE_VEC4: data.v4 *= k; return;
			case VARIABLE_MAT4: *matrix *= k; return;
			case VARIABLE_QUAT: data.q *= k; return;
			default: break;
		}
	} else if(t0 == t1) {
		if(t0 == VARIABLE_VEC3) {
			data.v3.x /= v.data.v3.x;
			data.v3.y /= v.data.v3.y;
			data.v3.z /= v.data.v3.z;
			return;
		}
		if(t0 == VARIABLE_VEC4) {
			data.v4.x /= v.data.v4.x;
			data.v4.y /= v.data.v4.y;
			data.v4.z /= v.data.v4.z;
			data.v4.w /= v.data.v4.w;
			return;
		}
	}
	bad_operands("div",*this,v);
}

/* The remainder takes the sign of the left operand; x % -1 is 0 for every x,
 * INT_MIN included, whose quotient alone would not fit.
 */
void Variable::mod(const Variable &v) {
	if(type == VARIABLE_USER_CLASS) {
		run_user_operator(*this,OP_MOD,v,"mod");
		return;
	}
	if(type == VARIABLE_INT && v.type == VARIABLE_INT) {
		int b = v.data.i[0];
		if(b == 0) Interpreter::error("Variable::mod(): division by zero\n");
		data.i[0] = (b == -1) ? 0 : data.i[0] % b;
		return;
	}
	bad_operands("mod",*this,v);
}

/*
 */
Variable Variable::operator+(const Variable &v) const {
	Variable ret;
	ret.set(*this);
	ret.add(v);
	return ret;
}

Variable Variable::operator-(const Variable &v) const {
	Variable ret;
	ret.set(*this);
	ret.sub(v);
	return ret;
}

Variable Variable::operator*(const Variable &v) const {
	Variable ret;
	ret.set(*this);
	ret.mul(v);
	return ret;
}

Variable Variable::operator/(const Variable &v) const {
	Variable ret;
	ret.set(*this);
	ret.div(v);
	return ret;
}

Variable Variable::operator%(const Variable &v) const {
	Variable ret;
	ret.set(*this);
	ret.mod(v);
	return ret;
}

/******************************************************************************\
*
* Comparisons
*
\******************************************************************************/

/* Equality by operand types; user is set when a user class's own operator
 * gave the answer, which operator!= then takes as it is.
 */
int Variable::is_equal(const Variable &v,int op,const char *name,int &user) const {
	int t0 = type;
	int t1 = v.type;
	user = 0;
	if(t0 == VARIABLE_USER_CLASS) {
		if(has_user_operator(*this,op)) {
			Variable ret = Interpreter::get()->user_class_operator(data.i[0],op,*this,v);
			user = 1;
			return ret.getIntSafe();
		}
		if(t1 == VARIABLE_INT && v.data.i[0] == 0) return (get_user_object(*this) == nullptr);
		if(t1 == VARIABLE_USER_CLASS) return (get_user_object(*this) == get_user_object(v));
		bad_operands(name,*this,v);
	}
	if(t0 == VARIABLE_INT && t1 == VARIABLE_INT) return (data.i[0] == v.data.i[0]);
	if(is_number(t0) && is_number(t1)) {
		double d = get_number(*this) - get_number(v);
		return (d < 0.0 ? -d : d) < EPSILON;
	}
	if(t0 == t1) {
		switch(t0) {
			case VARIABLE_VEC3:
			case VARIABLE_VEC4: {
				int num = (t0 == VARIABLE_VEC3) ? 3 : 4;
				for(int i = 0; i < num; i++) {
					float d = data.f[i] - v.data.f[i];
					if(!((d < 0.0f ? -d : d) < EPSILON)) return 0;
				}
				return 1;
			}
			case VARIABLE_MAT4: return (*matrix == *v.matrix);
			case VARIABLE_QUAT: return (data.q == v.data.q);
			case VARIABLE_STRING: return (*string == *v.string);
			case VARIABLE_EXTERN_CLASS: return (get_extern_object(*this) == get_extern_object(v));
			default: break;
		}
	}
	// int 0 stands for no string and no object
	if(t0 == VARIABLE_INT && data.i[0] == 0) {
		if(t1 == VARIABLE_STRING) return (v.string->size() == 0);
		if(t1 == VARIABLE_USER_CLASS) return (get_user_object(v) == nullptr);
		if(t1 == VARIABLE_EXTERN_CLASS) return (get_extern_object(v) == nullptr);
	}
	if(t1 == VARIABLE_INT && v.data.i[0] == 0) {
		if(t0 == VARIABLE_STRING) return (string->size() == 0);
		if(t0 == VARIABLE_EXTERN_CLASS) return (get_extern_object(*this) == nullptr);
	}
	bad_operands(name,*this,v);
}

int Variable::operator!=(const Variable &v) const {
	int user = 0;
	int ret = is_equal(v,OP_NE,"operator!=",user);
	return (user) ? ret : !ret;
}

/* Ordering: numbers, strings, and objects by address unless a user class
 * declares the operator.
 */
int Variable::is_ordered(const Variable &v,int kind,const char *name) const {
	static const int ops[] = { OP_LT, OP_GT, OP_LE, OP_GE };
	int t0 = type;
	int t1 = v.type;
	if(t0 == VARIABLE_INT && t1 == VARIABLE_INT) return order(kind,data.i[0],v.data.i[0]);
	if(is_number(t0) && is_number(t1)) return order(kind,get_number(*this),get_number(v));
	if(t0 == t1) {
		if(t0 == VARIABLE_STRING) {
			switch(kind) {
				case LESS: return (*string < *v.string);
				case GREATER: return (*string > *v.string);
				case LEQUAL: return (*string <= *v.string);
				default: return (*string >= *v.string);
			}
		}
		if(t0 == VARIABLE_EXTERN_CLASS) {
			return order(kind,(uintptr_t)get_extern_object(*this),(uintptr_t)get_extern_object(v));
		}
		if(t0 == VARIABLE_USER_CLASS) {
			if(has_user_operator(*this,ops[kind])) {
				Variable ret = Interpreter::get()->user_class_operator(data.i[0],ops[kind],*this,v);
				return ret.getIntSafe();
			}
			return order(kind,(uintptr_t)get_user_object(*this),(uintptr_t)get_user_object(v));
		}
	}
	bad_operands(name,*this,v);
}

int Variable::operator>(const Variable &v) const {
	return is_ordered(v,GREATER,"operator>");
}

int Variable::operator<=(const Variable &v) const {
	return is_ordered(v,LEQUAL,"operator<=");
}

int Variable::operator>=(const Variable &v) const {
	return is_ordered(v,GEQUAL,"operator>=");
}

/******************************************************************************\
*
* Integer operators
*
\******************************************************************************/

/*
 */
int Variable::operator|(const Variable &v) const {
	if(type != VARIABLE_INT || v.type != VARIABLE_INT) bad_operands("operator|",*this,v);
	return data.i[0] | v.data.i[0];
}

int Variable::operator^(const Variable &v) const {
	if(type != VARIABLE_INT || v.type != VARIABLE_INT) bad_operands("operator^",*this,v);
	return data.i[0] ^ v.data.i[0];
}

int Variable::operator&(const Variable &v) const {
	if(type != VARIABLE_INT || v.type != VARIABLE_INT) bad_operands("operator&",*this,v);
	return data.i[0] & v.data.i[0];
}

int Variable::operator||(const Variable &v) const {
	if(type != VARIABLE_INT || v.type != VARIABLE_INT) bad_operands("operator||",*this,v);
	return (data.i[0] != 0 || v.data.i[0] != 0);
}

int Variable::operator&&(const Variable &v) const {
	if(type != VARIABLE_INT || v.type != VARIABLE_INT) bad_operands("operator&&",*this,v);
	return (data.i[0] != 0 && v.data.i[0] != 0);
}

/* Shift counts are taken modulo 32, negative ones included.
 */
int Variable::operator<<(const Variable &v) const {
	if(type != VARIABLE_INT || v.type != VARIABLE_INT) bad_operands("operator<<",*this,v);
	return (int)((unsigned int)data.i[0] << (v.data.i[0] & 31));
}

int Variable::operator>>(const Variable &v) const {
	if(type != VARIABLE_INT || v.type != VARIABLE_INT) bad_operands("operator>>",*this,v);
	return data.i[0] >> (v.data.i[0] & 31);
}

/******************************************************************************\
*
* Unary operators
*
\******************************************************************************/

/*
 */
void Variable::inc() {
	if(type == VARIABLE_INT) data.i[0] = wrap_add(data.i[0],1);
	else if(type == VARIABLE_FLOAT) data.f[0] += 1.0f;
	else bad_operand("inc",*this);
}

void Variable::dec() {
	if(type == VARIABLE_INT) data.i[0] = wrap_sub(data.i[0],1);
	else if(type == VARIABLE_FLOAT) data.f[0] -= 1.0f;
	else bad_operand("dec",*this);
}

void Variable::neg() {
	switch(type) {
		case VARIABLE_INT: data.i[0] = wrap_sub(0,data.i[0]); break;
		case VARIABLE_FLOAT: data.f[0] = -data.f[0]; break;
		case VARIABLE_VEC3:
			data.v3.x = -data.v3.x;
			data.v3.y = -data.v3.y;
			data.v3.z = -data.v3.z;
			break;
		case VARIABLE_VEC4: data.v4 = -data.v4; break;
		case VARIABLE_MAT4: *matrix *= -1.0f; break;
		case VARIABLE_QUAT: data.q *= -1.0f; break;
		default: bad_operand("neg",*this);
	}
}

void Variable::inv() {
	if(type != VARIABLE_INT) bad_operand("inv",*this);
	data.i[0] = (data.i[0] == 0);
}

void Variable::one() {
	if(type != VARIABLE_INT) bad_operand("one",*this);
	data.i[0] = ~data.i[0];
}

/******************************************************************************\
*
* Swizzles
*
\******************************************************************************/

/* Components count floats from the start of the payload (a matrix in its
 * column-major storage order); the highest index each type allows.
 */
static int get_swizzle_limit(int type) {
	switch(type) {
		case VARIABLE_VEC3: return 2;
		case VARIABLE_VEC4:
		case VARIABLE_QUAT: return 3;
		case VARIABLE_MAT4: return 15;
		default: return -1;
	}
}

/*
 */
void Variable::getSwizzle(Variable &out,int swizzle) const {
	int count = swizzle & 0x3f;
	int c0 = swizzle_component(swizzle,0);
	int c1 = swizzle_component(swizzle,1);
	int c2 = swizzle_component(swizzle,2);
	int c3 = swizzle_component(swizzle,3);
	int limit = get_swizzle_limit(type);
	const float *src = (type == VARIABLE_MAT4) ? matrix->mat : data.f;
	if(count == 1) {
		if(c0 > limit) Interpreter::error("Variable::getSwizzle(): bad component %d for %s variable\n",c0,getTypeName(type));
		out.setFloat(src[c0]);
	} else if(count == 3) {
		if(c0 > limit || c1 > limit || c2 > limit) {
			Interpreter::error("Variable::getSwizzle(): bad components %d %d %d for %s variable\n",c0,c1,c2,getTypeName(type));
		}
		// the result is built before out is written: out may be this value
		vec3 ret(src[c0],src[c1],src[c2]);
		out.setVec3(ret);
	} else if(count == 4) {
		if(c0 > limit || c1 > limit || c2 > limit || c3 > limit) {
			Interpreter::error("Variable::getSwizzle(): bad components %d %d %d %d for %s variable\n",c0,c1,c2,c3,getTypeName(type));
		}
		vec4 ret(src[c0],src[c1],src[c2],src[c3]);
		out.setVec4(ret);
	} else {
		Interpreter::error("Variable::getSwizzle(): can't get %d components from %s variable\n",count,getTypeName(type));
	}
}

/* Components are written first to last, so a repeated index keeps the last
 * write. The source is copied first: it may be this very value.
 */
void Variable::setSwizzle(int swizzle,const Variable &value) {
	int count = swizzle & 0x3f;
	int c0 = swizzle_component(swizzle,0);
	int c1 = swizzle_component(swizzle,1);
	int c2 = swizzle_component(swizzle,2);
	int c3 = swizzle_component(swizzle,3);
	int limit = get_swizzle_limit(type);
	float *dest = (type == VARIABLE_MAT4) ? matrix->mat : data.f;
	if(count == 1) {
		float f = value.getFloatSafe();
		if(c0 > limit) Interpreter::error("Variable::setSwizzle(): bad component %d for %s variable\n",c0,getTypeName(type));
		dest[c0] = f;
	} else if(count == 3) {
		vec3 v = value.getVec3Safe();
		if(c0 > limit || c1 > limit || c2 > limit) {
			Interpreter::error("Variable::setSwizzle(): bad components %d %d %d for %s variable\n",c0,c1,c2,getTypeName(type));
		}
		dest[c0] = v.x;
		dest[c1] = v.y;
		dest[c2] = v.z;
	} else if(count == 4) {
		vec4 v = value.getVec4Safe();
		// four components do not fit into a vec3
		if(type == VARIABLE_VEC3) limit = -1;
		if(c0 > limit || c1 > limit || c2 > limit || c3 > limit) {
			Interpreter::error("Variable::setSwizzle(): bad components %d %d %d %d for %s variable\n",c0,c1,c2,c3,getTypeName(type));
		}
		dest[c0] = v.x;
		dest[c1] = v.y;
		dest[c2] = v.z;
		dest[c3] = v.w;
	} else {
		Interpreter::error("Variable::setSwizzle(): can't set %d components for %s variable\n",count,getTypeName(type));
	}
}

/******************************************************************************\
*
* Elements
*
\******************************************************************************/

/* The index is read before out is written: the virtual machine passes one
 * stack slot as both.
 */
void Variable::getElement(Variable &out,const Variable &index) const {
	if(type == VARIABLE_USER_CLASS) {
		Interpreter *interpreter = Interpreter::get();
		if(interpreter) {
			Variable ret = interpreter->user_class_operator(data.i[0],OP_GET,*this,index);
			out.set(ret);
			return;
		}
	} else if(index.type == VARIABLE_INT && index.data.i[0] >= 0) {
		int i = index.data.i[0];
		if(type == VARIABLE_STRING) {
			if(i < string->size()) {
				// bytes are signed: 128-255 come out negative
				out.setInt((int)(signed char)string->get()[i]);
				return;
			}
		} else if(i <= get_swizzle_limit(type)) {
			out.setFloat((type == VARIABLE_MAT4) ? matrix->mat[i] : data.f[i]);
			return;
		}
	}
	Interpreter::error("Variable::getElement(): can't get %s element from %s variable\n",getTypeName(index.type),getTypeName(type));
}

/* A string's length never changes: its bytes take the low 8 bits of an int.
 */
void Variable::setElement(const Variable &index,const Variable &value) {
	if(type == VARIABLE_USER_CLASS) {
		Interpreter *interpreter = Interpreter::get();
		if(interpreter) {
			interpreter->user_class_operator(data.i[0],OP_SET,*this,index,value);
			return;
		}
	} else if(index.type == VARIABLE_INT && index.data.i[0] >= 0) {
		int i = index.data.i[0];
		if(type == VARIABLE_STRING) {
			if(i < string->size()) {
				int c = value.getIntSafe();
				(*string)[i] = (char)(c & 0xff);
				return;
			}
		} else if(i <= get_swizzle_limit(type)) {
			float f = value.getFloatSafe();
			if(type == VARIABLE_MAT4) matrix->mat[i] = f;
			else data.f[i] = f;
			return;
		}
	}
	Interpreter::error("Variable::setElement(): can't set %s element for %s variable\n",getTypeName(index.type),getTypeName(type));
}
