/* UserArray: the run-time object behind a script array.
 *
 * An array is a vector (dense, indexed from 0) or a map (keys in ascending
 * order); its declaration decides which each time it runs. The virtual
 * machine reaches elements through push/pop on the interpreter's value stack
 * and calls the script methods by their number in the method table.
 *
 * A map whose keys are all ints keeps them in a UserArrayIntMap; the first key
 * of another type, or a host asking for the map through getMap, moves the
 * entries into the ordered tree. A host may hold on to that tree, so from
 * then on it stays the storage; otherwise emptying the map goes back to ints.
 * Both keep the keys in ascending order.
 *
 * Every failure is a script error raised through Interpreter::error; checks
 * come before changes, so a failing operation leaves the contents as they were.
 */

#ifndef __VELMORA_USER_ARRAY_H__
#define __VELMORA_USER_ARRAY_H__

#include "base/Allocator.h"
#include "base/Map.h"
#include "base/Vector.h"
#include "script/UserArrayMap.h"
#include "script/Variable.h"

class Stream;
class Interpreter;

/*
 */
class UserArray : public Allocator<UserArray,64> {
		
	public:
		
		enum {
			KIND_NONE = 0,
			KIND_VECTOR,
			KIND_MAP,
		};
		
		enum {
			NUM_FUNCTIONS = 18,
		};
		
		UserArray();
		virtual ~UserArray();
		
		// declared element type, set by the creator
		inline void setElementType(int type) { element_type = type; }
		inline int getElementType() const { return element_type; }
		inline void setElementClass(int class_id) { element_class = class_id; }
		inline int getElementClass() const { return element_class; }
		
		inline int getKind() const { return kind; }
		inline int isVector() const { return (kind == KIND_VECTOR); }
		inline int isMap() const { return (kind == KIND_MAP); }
		
		Vector<Variable> &getVector();
		const Vector<Variable> &getVector() const;
		Map<Variable,Variable> &getMap();
		const Map<Variable,Variable> &getMap() const;
		
		// the method table, for the compiler and the disassembler
		static int getFunction(const char *name,int count);
		static const char *getFunctionName(int number);
		static const char *getFunctionArgs(int number);
		
		// run time, on the interpreter's value stack
		void constructor();
		void push();
		void push(const Variable &key);
		void pop();
		void pop(const Variable &key);
		void pushElement();
		void popElement();
		void pushSwizzle(int code);
		void popSwizzle(int code);
		void runFunction(int number);
		
		// foreach and foreachkey: 1 while a new element was taken
		int forEachInit(Variable &item);
		int forEachStep(Variable &item);
		int forEachKeyInit(Variable &key);
		int forEachKeyStep(Variable &key);
		
		// state section
		void saveState(const Stream &stream) const;
		void restoreState(const Stream &stream);
		
	private:
		
		UserArray(const UserArray&) = delete;
		UserArray &operator=(const UserArray&) = delete;
		
		typedef Map<Variable,Variable>::Node Node;
		
		enum {
			MAP_INTS = 0,
			MAP_TREE,
		};
		
		// the tree: the entry of a key (== first, then <), null when missing
		Node *find_entry(const Variable &key) const;
		// the tree: the first entry whose key is greater than the key
		Node *next_entry(const Variable &key) const;
		// the tree: the index-th entry in key order, null past the end
		Node *get_entry(int index) const;
		
		// either storage; a key other than an int moves the ints into the tree
		void to_tree() const;
		void clear_map();
		int map_size() const;
		Variable *find_value(const Variable &key);
		Variable *find_or_append(const Variable &key,int &made);
		void remove_key(const Variable &key);
		// the first value, the value after a key, the index-th value; the key is set
		Variable *first_value(Variable &key);
		Variable *next_value(const Variable &key,Variable &next);
		Variable *value_at(int index,Variable &key);
		void set_cursor(const Variable *key);
		
		UserArray *get_argument_array(const Variable &value) const;
		static void check_map(const UserArray *array);
		void resize_vector(int size);
		void destroy_objects(const Variable &value);
		
		// the methods of the table
		void do_size();
		void do_resize();
		void do_clear();
		void do_delete();
		void do_append_1();
		void do_append_2();
		void do_remove_1();
		void do_remove_0();
		void do_set();
		void do_get();
		void do_find(int count);
		void do_check(int count);
		void do_compare();
		void do_copy();
		void do_swap();
		void do_sort();
		
		Interpreter *interpreter;
		int kind;
		int element_type;
		int element_class;
		Vector<Variable> elements;
		// a map is in one of the two: ints in MAP_INTS, entries in MAP_TREE
		mutable int map_mode;
		mutable int map_shared;
		mutable UserArrayIntMap ints;
		mutable Map<Variable,Variable> entries;
		int cursor_index;
		// The map cursor is kept as its key rather than a tree node: a loop body
		// may remove entries, and removal moves nodes around in the tree.
		int cursor_valid;
		Variable cursor_key;
};

#endif /* __VELMORA_USER_ARRAY_H__ */
