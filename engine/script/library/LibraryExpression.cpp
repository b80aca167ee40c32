/* The script class "Expression".
 *
 * Argument names reach the variables of the expression's own scope, which
 * only a statement block has: a plain expression takes no arguments.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternClass.h"
#include "script/library/LibraryExpression.h"

namespace {
	
	// names longer than this can only come from a damaged state
	enum {
		MAX_NAMES = 1024,
	};
	
	const char *run_names[] = { "run_0", "run_1", "run_2", "run_3", "run_4" };
}

/*
 */
Expression::Expression() : interpreter(Interpreter::get()), index(-1) {
	
}

/* A comma ends a name; nothing is trimmed and empty names are skipped.
 */
Expression::Expression(const char *source,const char *n) : interpreter(Interpreter::get()), index(-1) {
	if(interpreter == nullptr) {
		Log::error("Expression::Expression(): no current interpreter\n");
		return;
	}
	index = interpreter->addExpression(source ? source : "");
	if(n == nullptr) return;
	String name;
	for(const char *s = n;; s++) {
		if(*s == ',' || *s == '\0') {
			if(name.size() > 0) names.append(name);
			name.clear();
			if(*s == '\0') break;
		} else {
			name += *s;
		}
	}
}

Expression::~Expression() {
	if(index != -1 && interpreter) interpreter->removeExpression(index);
	names.destroy();
}

/*
 */
Variable Expression::run(int num,const Variable **arguments) {
	if(index == -1 || interpreter == nullptr) Interpreter::error("Expression::%s(): bad expression\n",run_names[num]);
	if(names.size() != num) Interpreter::error("Expression::%s(): bad number of arguments\n",run_names[num]);
	for(int i = 0; i < num; i++) {
		interpreter->setExpressionVariable(index,names[i].get(),*arguments[i]);
	}
	return interpreter->runExpression(index);
}

Variable Expression::run_0() {
	return run(0,nullptr);
}

Variable Expression::run_1(const Variable &a) {
	const Variable *arguments[] = { &a };
	return run(1,arguments);
}

Variable Expression::run_2(const Variable &a,const Variable &b) {
	const Variable *arguments[] = { &a, &b };
	return run(2,arguments);
}

Variable Expression::run_3(const Variable &a,const Variable &b,const Variable &c) {
	const Variable *arguments[] = { &a, &b, &c };
	return run(3,arguments);
}

Variable Expression::run_4(const Variable &a,const Variable &b,const Variable &c,const Variable &d) {
	const Variable *arguments[] = { &a, &b, &c, &d };
	return run(4,arguments);
}

/*
 */
int Expression::saveState(const Stream &stream) const {
	stream.writeInt(index);
	stream.writeInt(names.size());
	for(int i = 0; i < names.size(); i++) {
		stream.writeString(names[i].get());
	}
	return 1;
}

int Expression::restoreState(const Stream &stream) {
	int new_index = stream.readInt();
	int num = stream.readInt();
	if(num < 0 || num > MAX_NAMES) {
		Log::error("Expression::restoreState(): bad number of names %d\n",num);
		return 0;
	}
	// the record comes back with the interpreter's state, maybe after this
	// object: runs check the index against it
	if(new_index < -1) {
		Log::error("Expression::restoreState(): bad expression index %d\n",new_index);
		return 0;
	}
	index = new_index;
	names.destroy();
	for(int i = 0; i < num; i++) {
		const char *name = stream.readString();
		names.append(String(name ? name : ""));
	}
	return 1;
}

/*
 */
void InterpreterLibraryExpressionClass(Interpreter *interpreter) {
	ExternClass<Expression> *c = MakeExternClassSaveRestoreState<Expression>(ExternClassSaveState<Expression>,ExternClassRestoreState<Expression>);
	c->add_constructor(MakeExternClassConstructor<Expression,const char*,const char*>(",0"));
	c->addFunction("run",&Expression::run_0);
	c->addFunction("run",&Expression::run_1);
	c->addFunction("run",&Expression::run_2);
	c->addFunction("run",&Expression::run_3);
	c->addFunction("run",&Expression::run_4);
	interpreter->addExternClass("Expression",c);
}
