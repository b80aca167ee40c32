/* Script values of the world script API: node arrays read from scripts,
 * native objects handed to scripts, and checked indices.
 *
 * Only the world binding's sources include this header.
 */

#ifndef __VELMORA_WORLD_INTERPRETER_VALUES_H__
#define __VELMORA_WORLD_INTERPRETER_VALUES_H__

#include "base/Vector.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"
#include "world/Node.h"

namespace world_interpreter {

/* The nodes of a script array, in order; zeros are null nodes, dropped
 * when drop_null is set (lists that expect live nodes).
 */
inline void read_nodes(const Variable &id,Vector<Node*> &nodes,int drop_null) {
	Interpreter *interpreter = Interpreter::get();
	const Vector<Variable> &array = interpreter->getArrayVector(id.getIntSafe());
	for(int i = 0; i < array.size(); i++) {
		Node *node = static_cast<Node*>(array[i].getExternClassObject(TypeInfo(typeid(Node*))));
		if(node == nullptr && drop_null) continue;
		nodes.append(node);
	}
}

inline Vector<Variable> &get_array(const Variable &id) {
	return Interpreter::get()->getArrayVector(id.getIntSafe());
}

/* A native object as a script value of its own class; while the module of
 * that class binds none, a live object goes as a Node and null as 0. The
 * untyped form serves a class this module does not see: the caller gives
 * the object as its node too.
 */
inline Variable object_value(const TypeInfo &type,void *object,Node *node) {
	Variable ret;
	Interpreter *interpreter = Interpreter::get();
	if(interpreter && interpreter->findExternClass(type) != -1) {
		if(object) ret.setExternClassObject(type,object);
		else ret.setExternClass(interpreter->findExternClass(type),-1,-1);
	} else if(node) {
		ret.setExternClassObject(TypeInfo(typeid(Node*)),(void*)node);
	} else {
		ret.setInt(0);
	}
	return ret;
}

template <class T> Variable object_value(T *object) {
	return object_value(TypeInfo(typeid(T*)),(void*)object,static_cast<Node*>(object));
}

inline void check_index(const char *func,int index,int size) {
	if(index < 0 || index >= size) Interpreter::error("%s(): bad index %d\n",func,index);
}

} // namespace world_interpreter

#endif /* __VELMORA_WORLD_INTERPRETER_VALUES_H__ */
