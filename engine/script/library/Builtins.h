/* The language's built-in library.
 *
 * InterpreterInitLibrary registers every built-in value, function, constant
 * and class in one interpreter; the interpreter's constructor calls it last.
 *
 * Builtins.cpp         registration order and the read-only values and constants
 * LibraryMath.cpp      constructors of vectors and matrices, per-component math, random numbers
 * LibraryString.cpp    string search and rewriting, sscanf, strsplit, regular expressions
 * LibraryFormat.cpp    InterpreterFormatFunction, format, printf
 * LibrarySystem.cpp    time, date, shell, environment, files and paths
 * LibraryLanguage.cpp  conversions, type tests, casts, throw, introspection
 *
 * Variable-length calls: the compiler pushes the number of values that follow
 * the format right below the format (between the format and the first value),
 * so that a format that is not a literal can be checked against what the call
 * really pushed.
 */

#ifndef __VELMORA_BUILTINS_H__
#define __VELMORA_BUILTINS_H__

#include "base/String.h"
#include "base/Vector.h"

class Interpreter;
class Variable;

VELMORA_API void InterpreterInitLibrary(Interpreter *interpreter);

// For the bindings of variable-length calls, right after they popped the format:
// pops the count of values and the values, and formats them. A count that
// does not match the conversions stops the script with every value popped.
VELMORA_API StringStack InterpreterFormatFunction(const char *format);

// The same over values held by native code.
VELMORA_API StringStack InterpreterFormatFunction(const char *format,const Variable *values,int count);

// The parts of the library that work on plain lists; the script functions fill
// the array that they are given with them.
VELMORA_API int InterpreterScanFunction(const char *text,const char *format,Vector<Variable> &values);
VELMORA_API int InterpreterSplitFunction(const char *text,const char *separator,Vector<Variable> &values);
VELMORA_API StringStack InterpreterDateFunction(const char *format);

// Each group makes the binding of one of its functions (num_args tells the
// overloads apart, -1 for a name bound once); null for a name it does not have.
// InterpreterInitLibrary asks them in its own order.
class ExternFunctionBase;
ExternFunctionBase *InterpreterLibraryMath(const char *name,int num_args);
ExternFunctionBase *InterpreterLibraryString(const char *name,int num_args);
ExternFunctionBase *InterpreterLibraryFormat(const char *name,int num_args);
ExternFunctionBase *InterpreterLibrarySystem(const char *name,int num_args);
ExternFunctionBase *InterpreterLibraryLanguage(const char *name,int num_args);

// the vector of a script array passed by its id; stops the script when the
// interpreter has no such array
Vector<Variable> &InterpreterLibraryArray(const Variable &id,const char *function);

#endif /* __VELMORA_BUILTINS_H__ */
