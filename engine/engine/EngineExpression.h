/* EngineExpression: small script expressions that data files attach to things.
 *
 * Each expression is compiled once into an interpreter of the evaluator's own
 * script host, keeps the id it got there, and is run whenever its owner needs
 * the value, converted to the type the owner wants. Expressions see the whole
 * engine script API, the game time as "time", "noise" and "random" of the
 * game, and the node being evaluated through "getNode", "getParent",
 * "getNumChilds" and "getChild".
 *
 * Runs may come from any thread: the interpreter lock serialises them.
 */

#ifndef __VELMORA_ENGINE_EXPRESSION_H__
#define __VELMORA_ENGINE_EXPRESSION_H__

#include "base/Base.h"
#include "math/MathLib.h"
#include "script/Variable.h"

class EngineInterpreter;
class Node;

/*
 */
class EngineExpression {
		
	public:
		
		EngineExpression();
		virtual ~EngineExpression();
		
		EngineInterpreter *getInterpreter() const;
		
		// the id of the compiled source, -1 when it does not compile (the
		// interpreter logs the error with the source)
		int addExpression(const char *source);
		void removeExpression(int id);
		
		// the value as the script gives it; an unknown or removed id is
		// reported by the interpreter and gives int 0
		Variable runExpression(int id);
		
		// the value converted; a type that does not convert is logged and
		// gives 0, the zero vector or the identity matrix
		int runExpressionInt(int id);
		float runExpressionFloat(int id);
		vec3 runExpressionVec3(int id);
		vec4 runExpressionVec4(int id);
		mat4 runExpressionMat4(int id);
		
		// once a frame: the game time of the frame, within its day, so that
		// the float keeps its fraction after days of play
		void update();
		
		// the node whose expression runs, null outside such a run; its
		// parent, child count and children, or null and 0 without a node
		void setNode(Node *node);
		Node *getNode() const;
		Node *getParent() const;
		int getNumChilds() const;
		Node *getChild(int index) const;
		
	private:
		
		EngineExpression(const EngineExpression&) = delete;
		EngineExpression &operator=(const EngineExpression&) = delete;
		
		// the run under the interpreter lock
		Variable run_expression(int id);
		
		float time;
		Node *node;
		EngineInterpreter *interpreter;
};

#endif /* __VELMORA_ENGINE_EXPRESSION_H__ */
