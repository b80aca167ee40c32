/* InterpreterFormatFunction and the script functions format and printf.
 *
 * A variable-length call arrives as: the format (already popped by the
 * binding), the number of values the call pushed, then the values, first one
 * on top. All of them are popped before the format is read, so the stack is
 * balanced whether formatting succeeds or stops the script.
 */

#include <stdio.h>
#include <string.h>

#include "base/NumberLocale.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternFunction.h"
#include "script/library/Builtins.h"

/******************************************************************************\
*
* Formatting
*
\******************************************************************************/

/*
 */
static void next_value(int count,int used,const char *format) {
	if(used >= count) Interpreter::error("InterpreterFormatFunction(): bad arguments for \"%s\" string\n",format);
}

/* The C library formats the numbers, with a point whatever locale the host
 * has set: the flags "+" and " " are accepted here. One conversion gives at
 * most 1023 characters; a larger width is cut.
 */
template <class T> static void append_number(StringStack &ret,const String &spec,T value) {
	char buffer[1024];
	NumberLocale::snprintf(buffer,sizeof(buffer),spec.get(),value);
	ret += buffer;
}

StringStack InterpreterFormatFunction(const char *format,const Variable *values,int count) {
	StringStack ret;
	if(format == nullptr) {
		if(count != 0) Interpreter::error("InterpreterFormatFunction(): bad arguments for \"%s\" string\n","");
		return ret;
	}
	int used = 0;
	String spec;
	for(const char *s = format; *s; s++) {
		if(*s != '%') {
			ret += *s;
			continue;
		}
		spec.clear();
		spec += '%';
		s++;
		while(*s && strchr("0123456789.-+# ",*s)) spec += *s++;
		if(*s == '\0') Interpreter::error("InterpreterFormatFunction(): bad format \"%s\" in \"%s\" string\n",spec.get(),format);
		char c = *s;
		if(c == '%') {
			ret += '%';
		} else if(strchr("cdiouxX",c)) {
			next_value(count,used,format);
			int value = values[used++].getIntSafe();
			spec += c;
			append_number(ret,spec,value);
		} else if(strchr("fgGeE",c)) {
			next_value(count,used,format);
			double value = values[used++].getFloatSafe();
			spec += c;
			append_number(ret,spec,value);
		} else if(c == 's') {
			next_value(count,used,format);
			const char *text = values[used++].getStringSafe();
			if(text) ret += text;
		} else {
			spec += c;
			Interpreter::error("InterpreterFormatFunction(): unknown format \"%s\" in \"%s\" string\n",spec.get(),format);
		}
	}
	// values that no conversion took belong to nobody: a mismatch either way
	if(used != count) Interpreter::error("InterpreterFormatFunction(): bad arguments for \"%s\" string\n",format);
	return ret;
}

/* The popped slots keep their values until something is pushed again, and
 * nothing is pushed while formatting; they are copied all the same, because
 * a conversion error may be raised through a nested run in another interpreter.
 */
StringStack InterpreterFormatFunction(const char *format) {
	Interpreter *interpreter = Interpreter::get();
	const char *name = (format) ? format : "";
	if(interpreter == nullptr || interpreter->getStack() < 1) Interpreter::error("InterpreterFormatFunction(): bad arguments for \"%s\" string\n",name);
	const Variable &number = *interpreter->topStack();
	if(number.getType() != VARIABLE_INT || number.getInt() < 0 || number.getInt() > interpreter->getStack() - 1) {
		Interpreter::error("InterpreterFormatFunction(): bad arguments for \"%s\" string\n",name);
	}
	int count = interpreter->popStack()->getInt();
	Vector<Variable> values;
	values.resize(count);
	for(int i = 0; i < count; i++) values[i] = *interpreter->popStack();
	return InterpreterFormatFunction(format,(count) ? &values[0] : nullptr,count);
}

/******************************************************************************\
*
* Script functions
*
\******************************************************************************/

/*
 */
static StringStack format_func(const char *format) {
	return InterpreterFormatFunction(format);
}

static void printf_func(const char *format) {
	StringStack text = InterpreterFormatFunction(format);
	printf("%s",text.get());
}

/*
 */
ExternFunctionBase *InterpreterLibraryFormat(const char *name,int num_args) {
	(void)num_args;
	if(strcmp(name,"format") == 0) return MakeExternFunction(format_func,",...");
	if(strcmp(name,"printf") == 0) return MakeExternFunction(printf_func,",...");
	return nullptr;
}
