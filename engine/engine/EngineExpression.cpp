/* EngineExpression: compiling, running and converting.
 */

#include <limits.h>

#include "base/Log.h"
#include "engine/Engine.h"
#include "engine/EngineExpression.h"
#include "engine/scripts/EngineInterpreter.h"
#include "engine/EngineThreads.h"
#include "game/Game.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternFunction.h"
#include "script/bindings/ExternVariable.h"
#include "world/Node.h"

/* The interpreter lock for one scope; tools and tests run without the
 * engine's threads, and then nothing else can run the interpreter.
 */
namespace {

class InterpreterLock {
	public:
		InterpreterLock() : threads(engine.threads) {
			if(threads) threads->lockInterpreter();
		}
		~InterpreterLock() {
			if(threads) threads->unlockInterpreter();
		}
	private:
		InterpreterLock(const InterpreterLock&) = delete;
		InterpreterLock &operator=(const InterpreterLock&) = delete;
		EngineThreads *threads;
};

int is_object(const Variable &value) {
	return (value.getType() == VARIABLE_USER_CLASS || value.getType() == VARIABLE_EXTERN_CLASS);
}

/* A class result holds a reference counted by the interpreter that made it:
 * it must be given back there, not through whatever interpreter the caller
 * has current.
 */
void release_object(Interpreter *interpreter,Variable &value) {
	if(is_object(value) == 0) return;
	Interpreter *current = Interpreter::get();
	Interpreter::set(interpreter);
	try {
		value.releaseObject();
	} catch(const char *message) {
		Log::error("%s",message);
	}
	Interpreter::set(current);
}

/* Truncation toward zero; values outside the int range (and NaN) would be
 * undefined in a plain cast.
 */
int float_to_int(float v) {
	if(v != v) return 0;
	if(v >= 2147483648.0f) return INT_MAX;
	if(v < -2147483648.0f) return INT_MIN;
	return (int)v;
}

} /* namespace */

/*
 */
EngineExpression::EngineExpression() : time(0.0f), node(nullptr), interpreter(nullptr) {
	interpreter = new EngineInterpreter();
	Interpreter *i = interpreter->getInterpreter();
	// a live view: scripts read the field as it is at each run
	i->addExternVariable("time",new ExternVariable<float>(&time));
	// the game is made before the evaluator and deleted before it; tools
	// that run without a game have no noise and random
	Game *game = engine.game;
	if(game) {
		i->addExternFunction("noise",MakeExternObjectFunction(game,&Game::getNoise1));
		i->addExternFunction("random",MakeExternObjectFunction(game,&Game::getRandomFloat));
	}
	i->addExternFunction("getNode",MakeExternObjectFunction(this,&EngineExpression::getNode));
	i->addExternFunction("getParent",MakeExternObjectFunction(this,&EngineExpression::getParent));
	i->addExternFunction("getNumChilds",MakeExternObjectFunction(this,&EngineExpression::getNumChilds));
	i->addExternFunction("getChild",MakeExternObjectFunction(this,&EngineExpression::getChild));
	time = game ? (float)game->getDayTime() : 0.0f;
}

EngineExpression::~EngineExpression() {
	delete interpreter;
}

EngineInterpreter *EngineExpression::getInterpreter() const {
	return interpreter;
}

/******************************************************************************\
*
* Expressions
*
\******************************************************************************/

/* Compiling and removing change the program that other threads may be
 * running: they take the same lock as the runs.
 */
int EngineExpression::addExpression(const char *source) {
	InterpreterLock lock;
	return interpreter->getInterpreter()->addExpression(source);
}

void EngineExpression::removeExpression(int id) {
	InterpreterLock lock;
	interpreter->getInterpreter()->removeExpression(id);
}

/*
 */
Variable EngineExpression::run_expression(int id) {
	InterpreterLock lock;
	Variable ret = interpreter->getInterpreter()->runExpression(id);
	// the typed runs only read numbers: a class result goes back at once
	release_object(interpreter->getInterpreter(),ret);
	return ret;
}

Variable EngineExpression::runExpression(int id) {
	InterpreterLock lock;
	return interpreter->getInterpreter()->runExpression(id);
}

/******************************************************************************\
*
* Conversions
*
\******************************************************************************/

/*
 */
int EngineExpression::runExpressionInt(int id) {
	Variable value = run_expression(id);
	switch(value.getType()) {
		case VARIABLE_INT: return value.getInt();
		case VARIABLE_FLOAT: return float_to_int(value.getFloat());
	}
	Log::error("EngineExpression::runExpressionInt(): bad expression type %s\n",Variable::getTypeName(value.getType()));
	return 0;
}

float EngineExpression::runExpressionFloat(int id) {
	Variable value = run_expression(id);
	switch(value.getType()) {
		case VARIABLE_INT: return (float)value.getInt();
		case VARIABLE_FLOAT: return value.getFloat();
	}
	Log::error("EngineExpression::runExpressionFloat(): bad expression type %s\n",Variable::getTypeName(value.getType()));
	return 0.0f;
}

/* A vec4 is refused where a vec3 is wanted: dropping w silently would hide
 * a wrong expression.
 */
vec3 EngineExpression::runExpressionVec3(int id) {
	Variable value = run_expression(id);
	switch(value.getType()) {
		case VARIABLE_INT: return vec3((float)value.getInt());
		case VARIABLE_FLOAT: return vec3(value.getFloat());
		case VARIABLE_VEC3: return value.getVec3();
	}
	Log::error("EngineExpression::runExpressionVec3(): bad expression type %s\n",Variable::getTypeName(value.getType()));
	return vec3_zero;
}

vec4 EngineExpression::runExpressionVec4(int id) {
	Variable value = run_expression(id);
	switch(value.getType()) {
		case VARIABLE_INT: return vec4((float)value.getInt());
		case VARIABLE_FLOAT: return vec4(value.getFloat());
		case VARIABLE_VEC3: return vec4(value.getVec3(),1.0f);
		case VARIABLE_VEC4: return value.getVec4();
	}
	Log::error("EngineExpression::runExpressionVec4(): bad expression type %s\n",Variable::getTypeName(value.getType()));
	return vec4_zero;
}

mat4 EngineExpression::runExpressionMat4(int id) {
	Variable value = run_expression(id);
	switch(value.getType()) {
		case VARIABLE_MAT4: return value.getMat4();
		case VARIABLE_QUAT: return mat4(value.getQuat());
	}
	Log::error("EngineExpression::runExpressionMat4(): bad expression type %s\n",Variable::getTypeName(value.getType()));
	return mat4_identity;
}

/******************************************************************************\
*
* Frame
*
\******************************************************************************/

/*
 */
void EngineExpression::update() {
	if(engine.game) time = (float)engine.game->getDayTime();
}

/******************************************************************************\
*
* Node
*
\******************************************************************************/

/*
 */
void EngineExpression::setNode(Node *n) {
	node = n;
}

Node *EngineExpression::getNode() const {
	return node;
}

Node *EngineExpression::getParent() const {
	if(node == nullptr) return nullptr;
	return node->getParent();
}

int EngineExpression::getNumChilds() const {
	if(node == nullptr) return 0;
	return node->getNumChilds();
}

/* An index from a data file must not read past the child list.
 */
Node *EngineExpression::getChild(int index) const {
	if(node == nullptr || index < 0 || index >= node->getNumChilds()) return nullptr;
	return node->getChild(index);
}
