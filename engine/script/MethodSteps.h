/* The call sites' method steps and what they share with UserClass.cpp,
 * inline where the interpreter's loop runs them: a call of each would
 * cost about as much as the checks it saves.
 */

#ifndef __VELMORA_SCRIPT_METHOD_STEPS_H__
#define __VELMORA_SCRIPT_METHOD_STEPS_H__

#include <string.h>
#include "script/NameSpace.h"
#include "script/UserClass.h"
#include "script/VirtualMachine.h"

/* enter_functions(leaf, o, 1) as a method entered with its members leaves:
 * done again only when something may have moved the entries since it was
 * last done for this object and method (every other writer of the scope's
 * or the objects' entries bumps entries_generation, and the site generation
 * covers code, tables and classes).
 */
VELMORA_VM_INLINE void UserClass::leave_functions(const Leaf *leaf,Object *o) {
	if(entries_object == o && entries_leaf == leaf && entries_stamp == entries_generation && entries_site == InterpreterVM::site_generation) return;
	enter_functions(leaf,o,1);
	entries_object = o;
	entries_leaf = leaf;
	entries_stamp = entries_generation;
	entries_site = InterpreterVM::site_generation;
}

/* Whether one of num values from v on holds an object (a tag of 7 or 8):
 * the tags or-ed stay below 7 when none does, as most often; a mix that
 * reaches 7 without one (a string and a float) is looked at one by one.
 */
static_assert(VARIABLE_USER_CLASS == 7 && VARIABLE_EXTERN_CLASS == 8 && VARIABLE_NUM_TYPES == 9,"counted tags");
static VELMORA_VM_INLINE int holds_counted(const Variable *v,int num) {
	unsigned int t = 0;
	int i = 0;
	if(num >= 4) {
		// in fours, the last four overlapping the ones before
		const Variable *last = v + num - 4;
		for(const Variable *p = v; p < last; p += 4) t |= (unsigned int)(p[0].getType() | p[1].getType() | p[2].getType() | p[3].getType());
		t |= (unsigned int)(last[0].getType() | last[1].getType() | last[2].getType() | last[3].getType());
	} else {
		for(; i < num; i++) t |= (unsigned int)v[i].getType();
	}
	if(VELMORA_LIKELY(t < VARIABLE_USER_CLASS)) return 0;
	for(i = 0; i < num; i++) {
		if(v[i].getType() >= VARIABLE_USER_CLASS) return 1;
	}
	return 0;
}

/* The members' moves of the two steps below: one-word numbers in a tight
 * loop, the rest from the first other value on out of line, so that the
 * loop keeps its registers. Offsets are byte pairs: the place in the
 * object (and the saved state), then the slot.
 */
#define AT(BASE,OFFSET) (*(Variable*)((char*)(BASE) + (OFFSET)))
inline __attribute__((noinline)) void enter_rest(const int *used,const int *end,Variable *stack,Variable *vars,const Variable *values) {
	for(; used < end; used += 2) InterpreterVM::enter_member(AT(stack,used[0]),AT(vars,used[1]),AT(values,used[0]));
}
inline __attribute__((noinline)) void leave_rest(const int *used,const int *end,Variable *saved,Variable *vars,Variable *values) {
	for(; used < end; used += 2) InterpreterVM::leave_member(AT(values,used[0]),AT(vars,used[1]),AT(saved,used[0]));
}
#undef AT

/* The rarer parts of the step, out of line so that the common one keeps
 * its registers: more than one argument (their words run backwards from
 * the last, w), and another value than the object in scratch (the push, the
 * swap and what the saved state's first slot gives back, one by one).
 */
inline __attribute__((noinline)) unsigned int arguments_kinds(const int *w,int count,int pops,const Variable *vars,const Variable *consts,const NameSpace::NSArgument *args,const Variable *object_slot) {
	unsigned int kinds = 0;
	for(int i = 0; i < count; i++, w -= 2) {
		const Variable &v = (w[0] == OP_PUSHV) ? vars[w[1]] : consts[w[1]];
		kinds |= ((unsigned int)v.getType() + 1u) | ((unsigned int)args[i].value.getType() + 1u);
		if(i < pops) kinds |= (unsigned int)object_slot[count - i].getType() + 1u;
	}
	return kinds;
}
inline __attribute__((noinline)) void arguments_in(const int *w,int count,const Variable *vars,const Variable *consts,NameSpace::NSArgument *args) {
	for(int i = 0; i < count; i++, w -= 2) InterpreterVM::copy(args[i].value,(w[0] == OP_PUSHV) ? vars[w[1]] : consts[w[1]]);
}
inline __attribute__((noinline)) void arguments_out(int count,int pops,const int *pop,Variable *vars,const NameSpace::NSArgument *args,Variable *object_slot) {
	for(int i = count - 1; i >= pops; i--) InterpreterVM::copy(object_slot[count - i],args[i].value);
	for(int i = 0; i < pops; i++) InterpreterVM::copy(*(Variable*)((char*)vars + pop[i]),args[i].value);
}
inline __attribute__((noinline)) void swap_object_in(Variable &first,const Variable &object,Variable &scratch) {
	InterpreterVM::copy(first,object);
	InterpreterVM::swap(scratch,first);
	if(first.getType() == VARIABLE_USER_CLASS) InterpreterVM::drop_held(first);
}

/* The K_METHOD step: what the pushes, callucf, enterLeaf and the popv the
 * body starts with would do, done at once. The object pushed over a slot
 * that holds no object and swapped with scratch, which most often holds the
 * same object from the call before, is the value the saved state's first
 * slot gives back uncounted; the arguments' values pass through their slots
 * to the function's and to the body's; the slots they are pushed over hold
 * no object. The site of the callucf after the pushes keeps the object's class
 * and its method's record. Every check comes before the first change; a
 * call the step does not take is left to the instructions.
 */

VELMORA_VM_INLINE NameSpace::NSFunction *InterpreterVM::method_step(Interpreter *interpreter,Interpreter::VMDecoded *dec,int ip,Variable &scratch,int &entry) {
	const Interpreter::VMDecoded &d = dec[ip];
	const Interpreter::VMDecoded &site = dec[d.c];
	if(site.kind != K_CALLUCF || (unsigned int)site.b != site_generation || site.pad == 0) return nullptr;
	Variable *vars = interpreter->program.variables.get();
	const Variable &object = vars[d.a];
	int id = site.a;
	int number = object.data.i[1];
	int instance = object.data.i[2];
	if(object.type != VARIABLE_USER_CLASS || object.data.i[0] != id || scratch.type > VARIABLE_USER_CLASS) return nullptr;
	const UserClass::Leaf *leaf;
	memcpy(&leaf,&site.c,sizeof(leaf));
	int count = d.sub;
	if(leaf->site_count != count) return nullptr;
	// the record's function, still at its place in the class's scope (the
	// site was kept in this generation)
	NameSpace::NSFunction *f = const_cast<NameSpace::NSFunction*>(leaf->function);
	if(f->depth != 0) return nullptr;
	UserClass *cls = leaf->owner;
	int base = interpreter->depth;
	if(cls->current_number != -1 || UserClass::partial_class != nullptr || UserClass::member_subsets == 0 || base > leaf->base_limit) return nullptr;
	UserClass::Object *o = cls->get_valid(number,instance);
	if(o == nullptr || (cls->base_user_class != nullptr && cls->bases_enterable(o) == 0)) return nullptr;
	if(leaf->index < leaf->num_functions) {
		int own = o->functions[leaf->index];
		if((own == -1) ? (leaf->start_ok == 0) : (own != f->address)) return nullptr;
	} else if(f->entry_address != f->address) {
		return nullptr;
	}
	
	// kinds as the tag plus one: plain values give 1 to 7 and stay below 8
	// or-ed together, objects give 8 and 9
	#define AT(BASE,OFFSET) (*(Variable*)((char*)(BASE) + (OFFSET)))
	Variable *stack = interpreter->stack + base;
	Variable *values = o->variables.get();
	unsigned int kinds = (unsigned int)stack[0].type + 1u;
	for(const int *at = leaf->local_bytes.get(), *end = at + leaf->local_bytes.size(); at < end; at++) {
		if(AT(vars,*at).type >= VARIABLE_USER_CLASS) return nullptr;
	}
	const int *used = leaf->used_bytes.get();
	int num_used = leaf->used_bytes.size();
	for(const int *at = used, *end = used + num_used; at < end; at += 2) {
		if(AT(values,*at).type >= VARIABLE_USER_CLASS) return nullptr;
	}
	// each argument's value, the function's value it replaces and, for an
	// argument the body pops, the slot it would be pushed to
	const Variable *consts = interpreter->program.constants.get();
	NameSpace::NSArgument *args = f->arguments.get();
	int size = leaf->size;
	int pops = leaf->pops.size();
	// one argument, the common shape, without the loops' indexing
	int one = (count == 1);
	const Variable *first_arg = nullptr;
	if(one) {
		first_arg = (d.e != 0) ? &vars[d.b] : &consts[d.b];
		kinds |= ((unsigned int)first_arg->type + 1u) | ((unsigned int)args[0].value.type + 1u);
		if(pops != 0) kinds |= (unsigned int)stack[size + 1].type + 1u;
	} else if(count != 0) {
		kinds |= arguments_kinds(interpreter->program.code.get() + ip + 2 + 2 * (count - 1),count,pops,vars,consts,args,stack + size);
	}
	if(kinds >= 8u || holds_counted(stack + 1,(size > count + 1) ? size - 1 : count)) return nullptr;
	
	unsigned long long id_number;
	memcpy(&id_number,&object.data,sizeof(id_number));
	if(is_object(scratch,id_number,instance)) {
		// the object's reference taken by the push is the one given back
		forget_held(stack[0]);
	} else {
		swap_object_in(stack[0],object,scratch);
	}
	if(one) copy(args[0].value,*first_arg);
	else if(count != 0) arguments_in(interpreter->program.code.get() + ip + 2 + 2 * (count - 1),count,vars,consts,args);
	{
		// the saved state's slots hold no object (checked above)
		const int *at = used;
		const int *end = used + num_used;
		for(; at < end; at += 2) {
			Variable &slot = AT(stack,at[0]);
			Variable &var = AT(vars,at[1]);
			const Variable &value = AT(values,at[0]);
			if(VELMORA_UNLIKELY((unsigned int)(var.type | value.type) > VARIABLE_FLOAT)) break;
			slot.type = var.type;
			slot.data.i[0] = var.data.i[0];
			var.type = value.type;
			var.data.i[0] = value.data.i[0];
		}
		if(VELMORA_UNLIKELY(at < end)) enter_rest(at,end,stack,vars,values);
	}
	UserClass::partial_class = cls;
	cls->partial_number = number;
	cls->partial_instance = instance;
	cls->partial_base = base;
	cls->partial_size = size;
	cls->partial_leaf = leaf;
	cls->partial_object = o;
	Variable &slot = stack[size];
	if(is_object(slot,id_number,instance) == 0) copy(slot,scratch);
	f->depth++;
	const int *pop = leaf->pop_bytes.get();
	if(one) {
		if(pops != 0) copy(AT(vars,pop[0]),args[0].value);
		else copy(stack[size + 1],args[0].value);
	} else if(count != 0) {
		arguments_out(count,pops,pop,vars,args,stack + size);
	}
	interpreter->depth = base + size + 1 + count - pops;
	entry = f->address + 2 * pops;
	method_steps++;
	return f;
}

/* K_LEAVE for a method entered with its members only, its object still in
 * scratch (the swap would change nothing) and plain values where x goes:
 * the members go back, x takes the result and its place, with nothing
 * counted; leave_partial as one step, and the popv after it when the step
 * has one. 1 when done.
 */
VELMORA_VM_INLINE int InterpreterVM::leave_step(Interpreter *interpreter,const Interpreter::VMDecoded &d,int depth,Variable &x,Variable &scratch) {
	int class_id = d.a;
	UserClass *cls = UserClass::partial_class;
	Variable *stack = interpreter->stack;
	const Variable &ret = stack[depth - 1];
	const Variable &object = stack[depth - 2];
	int base = cls->partial_base;
	static_assert(sizeof(unsigned long long) == 2 * sizeof(int),"two words");
	unsigned long long id_number = (unsigned long long)(unsigned int)class_id | ((unsigned long long)(unsigned int)cls->partial_number << 32);
	int instance = cls->partial_instance;
	if(((PLAIN_TYPES >> ret.type) & 1) == 0 || x.type >= VARIABLE_USER_CLASS || cls->class_id != class_id || depth - 2 != base + cls->partial_size ||
		is_object(object,id_number,instance) == 0 || is_object(scratch,id_number,instance) == 0) return 0;
	const UserClass::Leaf *leaf = cls->partial_leaf;
	if(leaf->bytes_ok == 0) return 0;
	// the body deletes nothing: the object entered is still there
	UserClass::Object *o = cls->partial_object;
	copy(x,ret);
	UserClass::partial_class = nullptr;
	Variable *vars = interpreter->program.variables.get();
	Variable *values = o->variables.get();
	Variable *saved = stack + base;
	const int *used = leaf->used_bytes.get();
	const int *end = used + leaf->used_bytes.size();
	for(; used < end; used += 2) {
		Variable &value = AT(values,used[0]);
		Variable &var = AT(vars,used[1]);
		const Variable &slot = AT(saved,used[0]);
		if(VELMORA_UNLIKELY((unsigned int)(var.type | slot.type) > VARIABLE_FLOAT || value.type >= VARIABLE_USER_CLASS)) break;
		// one-word numbers: the saved slot, above the stack's top from now
		// on, may keep its number instead of the member's
		value.type = var.type;
		value.data.i[0] = var.data.i[0];
		var.type = slot.type;
		var.data.i[0] = slot.data.i[0];
	}
	if(VELMORA_UNLIKELY(used < end)) leave_rest(used,end,saved,vars,values);
	cls->leave_functions(leaf,o);
	copy(saved[0],x);
	// the popv after it, or x stays pushed
	if(d.c >= 0) copy(vars[d.c],saved[0]);
	else base++;
	interpreter->depth = base;
	return 1;
}
#undef AT

#endif /* __VELMORA_SCRIPT_METHOD_STEPS_H__ */
