/* The script class "RegExp": a compiled regular expression.
 */

#include "base/RegExp.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternClass.h"
#include "script/library/Builtins.h"
#include "script/library/LibraryClasses.h"

namespace {

/* The groups of the search go to the script array as strings.
 */
int regexp_search_groups(RegExp *regexp,const char *text,const Variable &array) {
	// The array is looked up before the search runs, so a bad array argument raises its error
	// before any matching is done.
	Vector<Variable> &values = InterpreterLibraryArray(array,"RegExp::search");
	int n = regexp->search((text) ? text : "");
	// Old values go even when nothing matches, leaving the array empty. With n = 3 the loop then
	// fills elements 0 to 2 and the result is 3.
	values.resize(0);
	for(int i = 0; i < n; i++) {
		values.append(Variable());
		values[values.size() - 1].setString(regexp->getGroup(i));
	}
	return values.size();
}

} // namespace

/*
 */
void InterpreterLibraryRegExpClass(Interpreter *interpreter) {
	ExternClass<RegExp> *c = MakeExternClass<RegExp>();
	c->add_constructor(MakeExternClassConstructor<RegExp>());
	c->add_constructor(MakeExternClassConstructor<RegExp,const char*>());
	c->addFunction("compile",&RegExp::compile);
	c->addFunction("isCompiled",&RegExp::isCompiled);
	c->addFunction("match",&RegExp::match);
	c->addFunction("search",&RegExp::search);
	// This overload shares its name with the one above but takes an array too; ",[]" marks the
	// second script argument as that array.
	c->add_function("search",MakeExternClassFunction<RegExp>(regexp_search_groups,",[]"));
	c->addFunction("getNumGroups",&RegExp::getNumGroups);
	c->addFunction("getGroup",&RegExp::getGroup);
	c->addFunction("replace",&RegExp::replace);
	interpreter->addExternClass("RegExp",c);
}
