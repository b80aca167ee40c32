/* UserClass: the run-time half of a class declared in a script.
 *
 * The class scope compiles members as ordinary slots of the interpreter; a
 * UserClass keeps a private copy of those slots per object and moves one
 * object's copies into the slots while a member function runs for it
 * (entering), and back afterwards (leaving). Entering and leaving nest
 * through the interpreter's value stack; an object entered over another of
 * the same class first gets the slots written to the one it covers, which
 * takes them back when the other leaves.
 *
 * A derived object is a chain of objects, one per class level, linked
 * through base_number/base_instance. Failures are script errors.
 */

#ifndef __VELMORA_USER_CLASS_H__
#define __VELMORA_USER_CLASS_H__

#include "base/Allocator.h"
#include "base/Map.h"
#include "base/Vector.h"
#include "script/NameSpace.h"
#include "script/Variable.h"

class Stream;
class Interpreter;
class NameSpace;

/*
 */
class UserClass : public Allocator<UserClass,64> {
		
	public:
		
		enum {
			NUM_OPERATORS = 19,		// the table of operator functions
			DESTRUCTOR = 19,		// slot of the destructor
			NUM_SLOTS = 20,
		};
		
		struct Type {
			int type;
			int class_id;
		};
		
		struct Object {
			int ref_count;
			int instance;
			int base_number;
			int base_instance;
			int num_values;				// member values after the record
			int own_block;				// the record is not in the class's blocks
			Vector<Variable> variables;
			Vector<int,short> arrays;
			Vector<int,short> own_arrays;
			Vector<int,short> functions;
		};
		
		UserClass();
		virtual ~UserClass();
		
		// declaration
		void setClassID(int id);
		inline int getClassID() const { return class_id; }
		void setBaseClassID(int id);
		inline int getBaseClassID() const { return base_class_id; }
		int isBaseClassID(int id) const;
		void addVariable(int type,int class_id);
		void addArray(int type,int class_id);
		void addFunction(int address);
		void getOperators();
		int getOperator(int slot) const;
		static const char *getOperatorName(int slot);
		int getBaseFunctionID(int id) const;
		
		// objects
		void constructor(int &number,int &instance);
		void destructor(int number,int instance);
		void grabObject(int number,int instance);
		void releaseObject(int number,int instance);
		// the same; an object without a base part whose count stays above
		// zero is counted inline (every copy of an object value counts)
		inline void grabCounted(int number,int instance) {
			if(base_user_class == nullptr && (unsigned int)number < (unsigned int)objects.size()) {
				Object *o = objects[number];
				if(o != nullptr && o->instance == instance) o->ref_count++;
				return;
			}
			grabObject(number,instance);
		}
		inline void releaseCounted(int number,int instance) {
			if(base_user_class == nullptr && (unsigned int)number < (unsigned int)objects.size()) {
				Object *o = objects[number];
				if(o != nullptr && o->instance == instance && o->ref_count > 1) {
					o->ref_count--;
					return;
				}
			}
			releaseObject(number,instance);
		}
		void garbageCollector();
		void clear();
		
		void setObject(int number,int instance);
		void getObject(int number,int instance);
		inline int getObjectNumber() const { return current_number; }
		inline int getObjectInstance() const { return current_instance; }
		inline int getObjectClassID() const { return entered_class_id; }
		inline int getNumObjects() const { return objects.size(); }
		
		/* callucf after its arguments and object are taken off the stack, for
		 * a method whose body touches only its arguments, locals, constants
		 * and members (no calls, no object instructions, a balanced stack):
		 * only the members it names go into the slots, the rest stay put
		 * until the method leaves or fails. 1: entered, the caller pushes
		 * the frame; 0: nothing changed, the full entering follows.
		 */
		int enterMethod(NameSpace::NSFunction *f,int number,int instance,Variable &scratch);
		// popuc of the object so entered: 1 when it was left (nothing changes
		// otherwise, and getObject leaves it)
		int leaveMethod(int number,int instance);
		// a method entered that way that fails takes the rest of the object's
		// members and the saved state, as a full entering gives them
		static void completePartial();
		static UserClass *partial_class;
		// bumped by whatever sets the methods' entries in a class's scope or
		// in an object, so that a method leaving knows when to set them again
		static unsigned int entries_generation;
		// 0 enters every method fully, so that tests compare the two
		static int member_subsets;
		
		/* What a method touches, found once per method and program size. A
		 * call site keeps the record of the method it calls (the site
		 * generation says when it must look again), so that the calls it
		 * makes need no look-up.
		 */
		struct Leaf {
			UserClass *owner;
			const NameSpace::NSFunction *function;
			int address;
			NameSpace *scope;
			int key[5];
			int ok;
			int usable;					// ok, and its base classes' saved states are sized
			int site_count;				// its argument count when usable, else -1
			int index;					// the method in the class's scope
			int num_arrays;
			int num_functions;
			int size;					// the saved state's words, its base classes' included
			int own_size;				// the class's own part of them
			int count;					// its arguments
			int base_limit;				// the deepest stack it is entered at
			int start_ok;				// the class starts the method at its first word
			Vector<int> slot;			// the members' slots
			int max_depth;
			Vector<int> used;			// members the body names
			Vector<int> used_slot;		// and their slots
			Vector<char> is_used;
			Vector<int> locals;			// its argument and local slots
			Vector<int> pops;			// the slots of the popv its body starts with, one per argument at most
			// the same as byte offsets, for the call sites' steps: members as
			// pairs of their place in the object and the saved state, and their slot
			int bytes_ok;				// the offsets fit and are made
			Vector<int> used_bytes;
			Vector<int> local_bytes;
			Vector<int> pop_bytes;
		};
		// the record of the method the class's objects run for f (its
		// override); nullptr when no more records are kept
		const Leaf *siteLeaf(const NameSpace::NSFunction *f);
		/* enterMethod for a call site's record, after the same swaps: the
		 * checks that do not change while the record holds are made once.
		 */
		int enterLeaf(const Leaf *leaf,NameSpace::NSFunction *f,int number,int instance,Variable &scratch);
		
		void push(int with_base) const;
		void pop(int with_base) const;
		
		void runOperator(int slot);
		void runOperator(int slot,const Stream &stream);
		// the destructor of every live object; failures are logged
		void runDestructors();
		
		// members of an object at the level that declares them
		void pushVariable(int class_id,int number,int instance,int index);
		void pushVariableSwizzle(int class_id,int number,int instance,int index,int swizzle);
		void pushVariableElement(int class_id,int number,int instance,int index,const Variable &element);
		void pushArrayVariable(int class_id,int number,int instance,int index,const Variable &key);
		Variable *getObjectVariable(int class_id,int number,int instance,int index);
		int getObjectArray(int class_id,int number,int instance,int index) const;
		int getBaseObjectNumber(int class_id,int number,int instance) const;
		int getBaseObjectInstance(int class_id,int number,int instance) const;
		Object *getObjectPointer(int class_id,int number,int instance) const;
		
		// state section
		void saveState(const Stream &stream) const;
		void restoreState(const Stream &stream);
		
	private:
		
		// the method-call steps of the machine work on the records
		friend struct InterpreterVM;
		
		UserClass(const UserClass&) = delete;
		UserClass &operator=(const UserClass&) = delete;
		
		NameSpace *get_scope() const;
		// the slots of the member variables in declaration order, kept
		// while the scope and the interpreter's tables keep their sizes
		const int *get_slots(NameSpace *scope,int &num) const;
		#if defined(__GNUC__)
		inline __attribute__((always_inline)) Object *get_valid(int number,int instance) const {
		#else
		inline Object *get_valid(int number,int instance) const {
		#endif
			if(number < 0 || number >= objects.size()) return nullptr;
			Object *o = objects[number];
			if(o == nullptr || o->instance != instance) return nullptr;
			return o;
		}
		// the object and the class at the level of class_id; func names the
		// operation in messages
		Object *get_level(int id,int number,int instance,const UserClass *&level,const char *func) const;
		// the current object's members between the slots and its record
		void flush_current(NameSpace *scope,const int *slot,int num);
		void reload_current(NameSpace *scope,const int *slot,int num);
		void set_object(int number,int instance);
		void get_object(int number,int instance);
		void free_object(Object *object);
		// an object's record in one block with its member values and its
		// methods' entries, which its vectors borrow
		Object *new_record(int number,int num_values,int num_functions);
		static void delete_record(Object *object);
		void free_record_blocks();
		enum {
			RECORDS_PER_BLOCK = 64,
			MAX_BLOCK_RECORD = 256,		// bytes of a record kept in the blocks
		};
		Vector<unsigned char*> record_blocks;
		int record_values = 0;
		int record_functions = 0;
		size_t record_size = 0;
		const Leaf *get_leaf(const NameSpace::NSFunction *f,NameSpace *scope);
		// what enterLeaf checks of the object and the values the body
		// reaches (not its arguments nor the saved state's slots): the object
		// when its members alone may go in; nothing changes
		Object *leaf_object(const Leaf *leaf,const NameSpace::NSFunction *f,int number,int instance,int base) const;
		/* A method entered with its members only leaves the base classes
		 * as they are; should it fail, they are entered as the full entering
		 * does, which the room for their saved states and this allows: no
		 * base level has a current object and each base part is there.
		 */
		inline int bases_enterable(const Object *o) const {
			for(const UserClass *c = base_user_class; c != nullptr; c = c->base_user_class) {
				if(c->current_number != -1) return 0;
				o = c->get_valid(o->base_number,o->base_instance);
				if(o == nullptr) return 0;
			}
			return 1;
		}
		// the members named go in, the saved state's words from base on
		void enter_leaf_members(const Leaf *leaf,Object *o,int number,int instance,int base);
		void enter_functions(const Leaf *leaf,Object *o,int back);
		void leave_functions(const Leaf *leaf,Object *o);
		Leaf *find_leaf(const NameSpace::NSFunction *f,NameSpace *scope);
		void make_leaf(Leaf &leaf,const NameSpace::NSFunction *f,const int *slot,int num);
		void leave_partial(Object *o);
		void run_slot(int slot,int number,int instance,const Stream *stream);
		
		Interpreter *interpreter;
		int next_instance;
		int class_id;
		int base_class_id;
		UserClass *base_user_class;
		Map<int,int> base_functions;
		Vector<Type> variables;
		Vector<Type> arrays;
		Vector<int> functions;
		int operators[NUM_SLOTS];
		Vector<Object*> objects;
		Vector<int> free_objects;
		Vector<int> garbage_objects;
		int current_number;
		int current_instance;
		int entered_class_id;
		mutable Vector<int> slots;
		mutable const NameSpace *slots_scope;
		mutable int slots_key[3];
		Vector<Leaf*> leaves;
		// the method entered with only its members (partial_class == this)
		int partial_number;
		int partial_instance;
		int partial_base;			// the saved state's first stack slot
		int partial_size;			// members, arrays and the four words
		const Leaf *partial_leaf;
		Object *partial_object;
		// the object and method whose entries leave_functions last set
		const Object *entries_object;
		const Leaf *entries_leaf;
		unsigned int entries_stamp;
		unsigned int entries_site;
};

#endif /* __VELMORA_USER_CLASS_H__ */
