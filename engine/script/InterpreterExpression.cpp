/* Interpreter: run-time expressions.
 *
 * A text compiled into the running program and kept by index: one expression,
 * or a statement block in braces with a scope of its own whose variables
 * native code sets and reads by name between runs. The code of an entry
 * stays until the program is cleared; removing only marks the entry.
 */

#include <string.h>

#include "base/Log.h"
#include "script/VirtualMachine.h"

/* Indices come from native callers and from saved objects: one that is not
 * an entry of this program ends in a script error, never in a stray read.
 */
int Interpreter::get_expression(int index,const char *function) const {
	if(index < 0 || index >= program.expressions.size()) error("Interpreter::%s(): bad expression index %d\n",function,index);
	return index;
}

/*
 */
int Interpreter::addExpression(const char *text) {
	if(text == nullptr) text = "";
	
	Parser saved(parser);
	try {
		push_state();
	} catch(const char *message) {
		Log::error("%s\n%s",text,message);
		return -1;
	}
	
	// the compiler's working state belongs to whatever is being compiled or
	// run around this call
	int saved_brace_depth = compiler.brace_depth;
	int saved_parse_position = compiler.position;
	int saved_nesting = compiler.nesting;
	const char *saved_text = compiler.text;
	int saved_text_offset = compiler.text_offset;
	int saved_depth = depth;
	
	int start = program.code.size();
	int ret = -1;
	try {
		compiler.brace_depth = 0;
		compiler.position = -1;
		compiler.nesting = 0;
		compiler.text = text;
		compiler.text_offset = 0;
		
		if(program.global_namespace == nullptr) program.global_namespace = new NameSpace(nullptr,nullptr);
		
		const char *s = text;
		while(*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') s++;
		
		Expression expression;
		expression.removed = 0;
		expression.address = start;
		if(*s == '{') {
			// the block's brace opens the next scope
			expression.scope_index = program.namespaces.size();
			parse(text,program.global_namespace);
			emit(OP_PUSHC,program.global_namespace->addConstant(Variable(0)));
			emit(OP_RET);
		} else {
			expression.scope_index = -1;
			parse_expression(text,program.global_namespace);
			emit(OP_RET);
		}
		expression.end_address = program.code.size();
		
		// a goto of the block jumps to a label of the program or of the block
		Vector<int> jumps;
		for(Map<int,String>::Iterator it = program.gotos.begin(); it != program.gotos.end(); ++it) {
			if(it->key >= start) jumps.append(it->key);
		}
		for(int i = 0; i < jumps.size(); i++) {
			Map<int,String>::Iterator it = program.gotos.find(jumps[i]);
			Map<String,int>::Iterator label = program.labels.find(it->data);
			if(label == program.labels.end()) error("Interpreter::addExpression(): can't find \"%s\" label\n",it->data.get());
			program.code[jumps[i]] = label->data;
			program.gotos.remove(jumps[i]);
		}
		
		// only the new code: the running program's code is already optimised
		if(optimize_enabled) {
			optimize(start);
			optimize_nops(start,expression.end_address);
		}
		
		program.expressions.append(expression);
		ret = program.expressions.size() - 1;
	}
	catch(const char *message) {
		Log::error("%s\n%s",text,message);
		// the half-made code is unreachable: cut it off; the suspended waits
		// of the running script are not this text's business and stay
		program.code.resize(start);
		Vector<int> jumps;
		for(Map<int,String>::Iterator it = program.gotos.begin(); it != program.gotos.end(); ++it) {
			if(it->key >= start) jumps.append(it->key);
		}
		for(int i = 0; i < jumps.size(); i++) program.gotos.remove(jumps[i]);
		Vector<String> targets;
		for(Map<String,int>::Iterator it = program.labels.begin(); it != program.labels.end(); ++it) {
			if(it->data >= start) targets.append(it->key);
		}
		for(int i = 0; i < targets.size(); i++) program.labels.remove(targets[i]);
		depth = saved_depth;
		ret = -1;
	}
	
	compiler.brace_depth = saved_brace_depth;
	compiler.position = saved_parse_position;
	compiler.nesting = saved_nesting;
	compiler.text = saved_text;
	compiler.text_offset = saved_text_offset;
	
	pop_state();
	parser = saved;
	
	return ret;
}

/* The value stack is counted from its depth at entry, so an expression also
 * runs from inside a larger script expression with values pending below.
 */
Variable Interpreter::runExpression(int index) {
	Variable ret;
	ret.setInt(0);
	try {
		push_state();
	} catch(const char *message) {
		Log::error("%s",message);
		return ret;
	}
	int entry = depth;
	try {
		const Expression &expression = program.expressions[get_expression(index,"runExpression")];
		if(expression.removed) error("Interpreter::runExpression(): expression is removed\n");
		states.top().wait = 0;
		run(expression.address);
		if(states.top().wait) program.waits.append(-1);
		if(depth != entry + 1) error("Interpreter::runExpression(): bad expression %d\n",index);
		InterpreterVM::swap(ret,InterpreterVM::pop(this));
	}
	catch(const char *message) {
		get_error(message);
		depth = entry;
		ret.setInt(0);
	}
	pop_state();
	return ret;
}

/*
 */
void Interpreter::removeExpression(int index) {
	if(index < 0 || index >= program.expressions.size()) {
		Log::error("Interpreter::removeExpression(): bad expression index %d\n",index);
		return;
	}
	if(program.expressions[index].removed) {
		Log::error("Interpreter::removeExpression(): expression is already removed\n");
		return;
	}
	program.expressions[index].removed = 1;
}

/* A plain expression has no scope: each of its names is unknown.
 */
void Interpreter::setExpressionVariable(int index,const char *name,const Variable &value) {
	if(name == nullptr) name = "";
	if(index < 0 || index >= program.expressions.size()) {
		Log::error("Interpreter::setExpressionVariable(): bad expression index %d\n",index);
		return;
	}
	int scope = program.expressions[index].scope_index;
	if(scope < 0 || scope >= program.namespaces.size() || program.namespaces[scope]->isVariable(name) == 0) {
		Log::error("Interpreter::setExpressionVariable(): unknown variable \"%s\"\n",name);
		return;
	}
	int variable = program.namespaces[scope]->getVariable(name);
	if(variable < 0 || variable >= program.variables.size()) {
		Log::error("Interpreter::setExpressionVariable(): unknown variable \"%s\"\n",name);
		return;
	}
	program.variables[variable] = value;
}

Variable Interpreter::getExpressionVariable(int index,const char *name) const {
	Variable ret;
	ret.setInt(0);
	if(name == nullptr) name = "";
	if(index < 0 || index >= program.expressions.size()) {
		Log::error("Interpreter::getExpressionVariable(): bad expression index %d\n",index);
		return ret;
	}
	int scope = program.expressions[index].scope_index;
	if(scope < 0 || scope >= program.namespaces.size() || program.namespaces[scope]->isVariable(name) == 0) {
		Log::error("Interpreter::getExpressionVariable(): unknown variable \"%s\"\n",name);
		return ret;
	}
	int variable = program.namespaces[scope]->getVariable(name);
	if(variable < 0 || variable >= program.variables.size()) {
		Log::error("Interpreter::getExpressionVariable(): unknown variable \"%s\"\n",name);
		return ret;
	}
	ret = program.variables[variable];
	return ret;
}
