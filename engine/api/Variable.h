/* Velmora::Variable: a script value as a host program sees it.
 *
 * Each object owns one engine script value of its own and forwards every
 * operation to it, so conversions, comparisons, arithmetic and their errors
 * are the script language's. Copies never share: copying copies the contents.
 *
 * Errors are script errors: the message text is thrown as a const char*
 * exception. Inside an exported function the running interpreter catches and
 * logs it; outside a script call it reaches the host.
 *
 * Type tags (getType / getTypeName): 0 "int", 1 "float", 2 "vec3", 3 "vec4",
 * 4 "mat4", 5 "quat", 6 "string", 7 "user class", 8 "extern class".
 *
 * A value holding an object (tags 7 and 8) keeps a reference on it, counted
 * in whichever interpreter is current when the value is copied, set or
 * destroyed; with none current nothing is counted.
 */

#ifndef __VELMORA_API_VARIABLE_H__
#define __VELMORA_API_VARIABLE_H__

#include <typeinfo>

#include "base/Base.h"
#include "api/MathLib.h"

// the engine's own script value, behind the public one
class Variable;

namespace Velmora {

/*
 */
class VELMORA_API Variable {
		
	public:
		
		// every constructor starts from the integer 0
		Variable();
		Variable(int value);
		Variable(float value);
		Variable(const vec3 &value);
		Variable(const vec4 &value);
		Variable(const mat4 &value);
		Variable(const quat &value);
		Variable(const char *value);
		Variable(const Variable &value);
		// an object of a class the host exported (see setExternClassObject)
		Variable(const std::type_info &type,void *object,int append = 0,int manage = 0);
		Variable(const char *class_name,void *object,int append = 0,int manage = 0);
		virtual ~Variable();
		
		// the tag and its name
		int getType() const;
		const char *getTypeName() const;
		
		// the value itself
		const Variable &get() const;
		
		// copies the tag and the contents
		Variable &operator=(const Variable &value);
		void set(const Variable &value);
		
		// setters replace the contents; getters convert as the script's typed
		// getters do: int and float into each other, the integer 0 to a null
		// string, everything else only from its own tag. References and texts
		// point into this value and live until it changes.
		void setInt(int value);
		int getInt() const;
		void setFloat(float value);
		float getFloat() const;
		void setVec3(const vec3 &value);
		const vec3 &getVec3() const;
		void setVec4(const vec4 &value);
		const vec4 &getVec4() const;
		void setMat4(const mat4 &value);
		const mat4 &getMat4() const;
		void setQuat(const quat &value);
		const quat &getQuat() const;
		void setString(const char *value);
		const char *getString() const;
		
		// the script's comparisons, 0 or 1
		int operator==(const Variable &value) const;
		int operator!=(const Variable &value) const;
		
		// the script's arithmetic; neither operand changes
		Variable operator+(const Variable &value) const;
		Variable operator-(const Variable &value) const;
		Variable operator*(const Variable &value) const;
		Variable operator/(const Variable &value) const;
		Variable operator%(const Variable &value) const;
		
		/* Objects of exported classes. type is the identity of a pointer to the
		 * object's class, typeid(MyClass*), as the class was registered. The
		 * value finds the class in the current interpreter; a non-zero append
		 * hands the object to the scripts (clearing the interpreter deletes
		 * it), a non-zero manage also deletes it with its last script
		 * reference. Taking an object out needs the interpreter that owns the
		 * value to be current.
		 * A Velmora::Image, Velmora::Stream or Velmora::Controls goes in as
		 * the engine object behind it; taking one out gives a new wrapper that
		 * the caller releases.
		 */
		void setExternClassObject(const std::type_info &type,void *object,int append = 0,int manage = 0);
		void setExternClassObject(const char *class_name,void *object,int append = 0,int manage = 0);
		void *getExternClassObject(const std::type_info &type) const;
		// the identity the value's class registered, typeid(void) when none
		const std::type_info &getExternClassType() const;
		
		// engine side: the script value behind this one, and a copy of one
		explicit Variable(const ::Variable &value);
		::Variable &get_variable() { return *variable; }
		const ::Variable &get_variable() const { return *variable; }
		
	private:
		
		::Variable *variable;
};

/* Engine side: the one shared result value. Every operation of the public API
 * that returns a value by reference (the array handles' get and find, the
 * script calls of the engine interface) copies its result here and returns
 * this object, so the next such operation overwrites it. It exists from
 * library load to unload.
 */
Variable &get_result();

} /* namespace Velmora */

#endif /* __VELMORA_API_VARIABLE_H__ */
