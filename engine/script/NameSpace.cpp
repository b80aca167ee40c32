/* NameSpace: scopes, declarations, name lookup, the check after loading and
 * the state section of a scope.
 *
 * Sections:
 *   1. construction and structure
 *   2. declarations
 *   3. lookups (the walk through own records, base classes and parents)
 *   4. run time (saving locals around recursive calls)
 *   5. the check after loading
 *   6. state
 */

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "script/Bytecode.h"
#include "script/Interpreter.h"
#include "script/NameCompare.h"
#include "script/NameSpace.h"
#include "script/UserArray.h"
#include "script/UserClass.h"
#include "script/VirtualMachine.h"

/* Words that are taken in every scope.
 */
static const char *const reserved_names[] = {
	"void", "auto", "int", "float", "vec3", "vec4", "mat4", "quat", "string",
	"class", "namespace", "enum", "this", "new", "delete", "goto", "call", "thread",
	"if", "else", "forloop", "foreach", "foreachkey", "for", "while", "do", "switch",
	"break", "continue", "case", "yield", "wait", "return", "throw",
	"typeof", "typeinfo", "class_info", "class_cast", "class_append", "class_remove",
	"is_int", "is_float", "is_vec3", "is_vec4", "is_mat4", "is_quat", "is_string",
	"is_user_class", "is_extern_class", "is_function", "extern_info",
	"stack_dump", "call_stack", "disassemble", "breakpoint",
	nullptr,
};

/* Every lookup asks this first, so the words are hashed once into a small
 * table of their indices.
 */
namespace {
struct ReservedNames {
	enum { SIZE = 256 };
	unsigned char slots[SIZE];		// index + 1, 0 when free
	static unsigned int hash(const char *name) {
		unsigned int h = 2166136261u;
		for(; *name; name++) h = (h ^ (unsigned char)*name) * 16777619u;
		return h;
	}
	ReservedNames() {
		memset(slots,0,sizeof(slots));
		for(int i = 0; reserved_names[i]; i++) {
			unsigned int h = hash(reserved_names[i]) & (SIZE - 1);
			while(slots[h]) h = (h + 1) & (SIZE - 1);
			slots[h] = (unsigned char)(i + 1);
		}
	}
	// the hash is the scopes' name hash too, so that a lookup computes it once
	int find(const char *name,unsigned int name_hash) const {
		for(unsigned int h = name_hash & (SIZE - 1); slots[h]; h = (h + 1) & (SIZE - 1)) {
			const char *word = reserved_names[slots[h] - 1];
			if(word[0] == name[0] && same_name(word,name)) return 1;
		}
		return 0;
	}
};
}

static int is_reserved_name(const char *name,unsigned int hash) {
	static const ReservedNames table;
	return table.find(name,hash);
}

// the name's hash, or 0 with qualified set when it holds "::"
static inline unsigned int hash_unqualified(const char *name,int &qualified) {
	unsigned int h = 2166136261u;
	for(const char *c = name; *c; c++) {
		if(c[0] == ':' && c[1] == ':') {
			qualified = 1;
			return 0;
		}
		h = (h ^ (unsigned char)*c) * 16777619u;
	}
	qualified = 0;
	return h;
}

/* Cuts a scope's parent link for the duration of a lookup and restores it
 * on every way out.
 */
namespace {
struct ParentCut {
	ParentCut(NameSpace *&link) : link(link), saved(link) { link = nullptr; }
	~ParentCut() { link = saved; }
	NameSpace *&link;
	NameSpace *saved;
};
}

/******************************************************************************\
*
* 1. Construction and structure
*
\******************************************************************************/

/*
 */
NameSpace::NameSpace(NameSpace *p,const char *n) : interpreter(Interpreter::get()), id(0), parent(p), scope(0), function_id(-1), class_id(-1), loop_flag(0), switch_flag(0), default_address(0) {
	// most scopes are anonymous: their name stays the empty one
	if(n && n[0]) name = n;
	if(interpreter == nullptr) Interpreter::error("NameSpace::NameSpace(): interpreter is NULL\n");
	if(interpreter->program.namespaces.size() >= MAX_NAMESPACES) Interpreter::error("NameSpace::NameSpace(): maximum namespace is is %d\n",(int)MAX_NAMESPACES);
	id = interpreter->program.namespaces.size();
	interpreter->program.namespaces.append(this);
	if(parent) parent->children.append(this);
	InterpreterVM::new_names_generation();
}

NameSpace::NameSpace() : interpreter(Interpreter::get()), id(0), parent(nullptr), scope(0), function_id(-1), class_id(-1), loop_flag(0), switch_flag(0), default_address(0) {
	InterpreterVM::new_names_generation();
}

/* A thread's scope blocks: slabs of growing size with a bit per free block.
 * The lowest free block is handed out first, so that a load walks its
 * scopes in address order, whatever order the last one freed them in (the
 * cold first touch of each block is much of a load's time, and the memory
 * then streams in ahead of it). Each block starts with its pool and its
 * place. A block freed by another thread waits on the pool's returned list,
 * under the pool's lock, until the owner takes it back. The thread's drain,
 * run as its objects go, closes the pool; from then on every free takes the
 * lock, and the last block freed deletes the slabs and the pool. A scope
 * made after the drain (one kept in a static object, say) comes from the C
 * library.
 */
namespace {
	struct ScopePool {
		enum {
			FIRST_SLAB = 256,		// blocks of the first slab, doubled for each next one
			MAX_SLABS = 9,
			HEADER = alignof(std::max_align_t),
		};
		struct Header {
			ScopePool *pool;		// nullptr for a block of the C library
			int slab;
			int index;
		};
		char *slabs[MAX_SLABS] = {};
		unsigned long long *free_bits[MAX_SLABS] = {};	// a set bit per free block
		int num_slabs = 0;
		int cursor_slab = 0;		// no free block lies before the cursor
		int cursor_word = 0;
		int live = 0;				// blocks in use, the returned ones included
		// blocks freed by other threads, linked through their scope's room
		std::mutex returned_mutex;
		char *returned = nullptr;
		std::atomic<int> num_returned { 0 };
		int closed = 0;
		static size_t block_size() {
			return HEADER + ((sizeof(NameSpace) + HEADER - 1) & ~(size_t)(HEADER - 1));
		}
		static int slab_blocks(int i) { return FIRST_SLAB << i; }
		static int slab_words(int i) { return slab_blocks(i) / 64; }
		void *take() {
			if(num_returned.load(std::memory_order_relaxed)) {
				std::lock_guard<std::mutex> lock(returned_mutex);
				take_back();
			}
			for(;;) {
				for(; cursor_slab < num_slabs; cursor_slab++, cursor_word = 0) {
					unsigned long long *bits = free_bits[cursor_slab];
					int words = slab_words(cursor_slab);
					for(; cursor_word < words; cursor_word++) {
						if(bits[cursor_word] == 0) continue;
						int index = cursor_word * 64 + __builtin_ctzll(bits[cursor_word]);
						bits[cursor_word] &= bits[cursor_word] - 1;
						char *block = slabs[cursor_slab] + block_size() * index;
						// the next scope most likely takes the next free block:
						// its lines come in while the compiler works on this one
						if(bits[cursor_word]) {
							const char *ahead = slabs[cursor_slab] + block_size() * (cursor_word * 64 + __builtin_ctzll(bits[cursor_word]));
							for(size_t line = 0; line < block_size(); line += 64) __builtin_prefetch(ahead + line,1);
						}
						Header *header = (Header*)block;
						header->pool = this;
						header->slab = cursor_slab;
						header->index = index;
						live++;
						return block;
					}
				}
				if(num_slabs == MAX_SLABS) return nullptr;
				int words = slab_words(num_slabs);
				slabs[num_slabs] = (char*)::operator new(block_size() * slab_blocks(num_slabs));
				free_bits[num_slabs] = (unsigned long long*)::operator new(sizeof(unsigned long long) * words);
				for(int i = 0; i < words; i++) free_bits[num_slabs][i] = ~0ull;
				num_slabs++;
			}
		}
		// by the owner, while it is open
		void put(const Header *header) {
			int word = header->index / 64;
			free_bits[header->slab][word] |= 1ull << (header->index % 64);
			if(header->slab < cursor_slab || (header->slab == cursor_slab && word < cursor_word)) {
				cursor_slab = header->slab;
				cursor_word = word;
			}
			live--;
		}
		// under the lock
		void take_back() {
			while(returned) {
				char *block = returned;
				returned = *(char**)(block + HEADER);
				put((const Header*)block);
			}
			num_returned.store(0,std::memory_order_relaxed);
		}
		// by any thread once closed, or by another thread while open
		static void put_locked(const Header *header) {
			ScopePool *pool = header->pool;
			int left = 1;
			{
				std::lock_guard<std::mutex> lock(pool->returned_mutex);
				if(pool->closed) {
					left = --pool->live;
				} else {
					char *block = (char*)header;
					*(char**)(block + HEADER) = pool->returned;
					pool->returned = block;
					pool->num_returned.fetch_add(1,std::memory_order_relaxed);
				}
			}
			if(left == 0) delete pool;
		}
		// by the owner's drain; the pool goes now or with its last block
		void close() {
			int left = 0;
			{
				std::lock_guard<std::mutex> lock(returned_mutex);
				take_back();
				closed = 1;
				left = live;
			}
			if(left == 0) delete this;
		}
		~ScopePool() {
			for(int i = 0; i < num_slabs; i++) {
				::operator delete(slabs[i]);
				::operator delete(free_bits[i]);
			}
		}
	};
	static_assert(sizeof(ScopePool::Header) <= ScopePool::HEADER,"the block header takes more than its room");
	thread_local ScopePool *scope_pool = nullptr;
	thread_local int scope_pool_closed = 0;
	
	struct ScopePoolDrain {
		~ScopePoolDrain() {
			ScopePool *pool = scope_pool;
			scope_pool = nullptr;
			scope_pool_closed = 1;
			if(pool) pool->close();
		}
	};
	thread_local ScopePoolDrain scope_pool_drain;
}

// the address sanitizer sees every scope's own block (gcc and clang say
// it is on in different ways)
#if defined(__has_feature)
	#if __has_feature(address_sanitizer)
		#define VELMORA_SANITIZED_ADDRESSES 1
	#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VELMORA_SANITIZED_ADDRESSES)
	#define VELMORA_KEEP_SCOPES 0
#else
	#define VELMORA_KEEP_SCOPES 1
#endif

void *NameSpace::operator new(size_t size) {
	if(VELMORA_KEEP_SCOPES == 0 || size != sizeof(NameSpace)) return ::operator new(size);
	char *block = nullptr;
	if(scope_pool_closed == 0) {
		if(scope_pool == nullptr) {
			// the first block sets the thread's drain up
			(void)&scope_pool_drain;
			scope_pool = new ScopePool();
		}
		block = (char*)scope_pool->take();
	}
	if(block == nullptr) {
		block = (char*)::operator new(ScopePool::block_size());
		((ScopePool::Header*)block)->pool = nullptr;
	}
	return block + ScopePool::HEADER;
}

void NameSpace::operator delete(void *ptr,size_t size) {
	if(ptr == nullptr) return;
	if(VELMORA_KEEP_SCOPES == 0 || size != sizeof(NameSpace)) {
		::operator delete(ptr);
		return;
	}
	char *block = (char*)ptr - ScopePool::HEADER;
	const ScopePool::Header *header = (const ScopePool::Header*)block;
	if(header->pool == nullptr) ::operator delete(block);
	else if(header->pool == scope_pool) scope_pool->put(header);
	else ScopePool::put_locked(header);
}

NameSpace::~NameSpace() {
	InterpreterVM::new_names_generation();
	for(int i = 0; i < children.size(); i++) {
		if(i + 1 < children.size()) prefetch(children[i + 1]);
		delete children[i];
	}
	children.destroy();
	breaks.destroy();
	continues.destroy();
	cases.clear();
	constants.destroy();
	variables.destroy();
	arrays.destroy();
	functions.destroy();
	classes.destroy();
	clear_names();
}

/*
 */
int NameSpace::findFunctionID() const {
	for(const NameSpace *s = this; s; s = s->parent) {
		if(s->function_id != -1) return s->function_id;
	}
	return -1;
}

int NameSpace::findClassID() const {
	for(const NameSpace *s = this; s; s = s->parent) {
		if(s->class_id != -1) return s->class_id;
	}
	return -1;
}

/* The nearest enclosing loop-or-switch decides; a scope's loop flag is
 * tested before its switch flag.
 */
int NameSpace::isLoop() const {
	for(const NameSpace *s = this; s; s = s->parent) {
		if(s->loop_flag) return 1;
		if(s->switch_flag) return 0;
	}
	return 0;
}

int NameSpace::isSwitch() const {
	for(const NameSpace *s = this; s; s = s->parent) {
		if(s->loop_flag) return 0;
		if(s->switch_flag) return 1;
	}
	return 0;
}

NameSpace *NameSpace::getLoop() {
	for(NameSpace *s = this; s; s = s->parent) {
		if(s->loop_flag) return s;
	}
	return nullptr;
}

NameSpace *NameSpace::getSwitch() {
	for(NameSpace *s = this; s; s = s->parent) {
		if(s->switch_flag) return s;
	}
	return nullptr;
}

/*
 */
NameSpace *NameSpace::getNameSpaceChild(const char *n) const {
	if(n == nullptr) return nullptr;
	for(int i = 0; i < children.size(); i++) {
		if(children[i]->name == n) return children[i];
	}
	return nullptr;
}

String NameSpace::getPath() const {
	String ret;
	for(const NameSpace *s = this; s; s = s->parent) {
		if(s->name.size() == 0) continue;
		String part = s->name;
		part += "::";
		part += ret;
		ret = part;
	}
	return ret;
}

int NameSpace::getScope(const char *n) const {
	const NSNames *entry = find_names(n);
	if(entry == nullptr) return 0;
	if(entry->variable != -1) return variables[entry->variable].scope;
	if(entry->array != -1) return arrays[entry->array].scope;
	if(entry->function != -1) return functions[entry->function].scope;
	return 0;
}

/******************************************************************************\
*
* 2. Declarations
*
\******************************************************************************/

/* The index of names: the first record of each kind, unnamed ones left out.
 */
unsigned int NameSpace::hash_name(const char *n) {
	unsigned int h = 2166136261u;
	for(; *n; n++) h = (h ^ (unsigned char)*n) * 16777619u;
	return h;
}

/* An entry keeps no copy of its name: any record it points to carries it.
 */
const char *NameSpace::get_entry_name(const NSNameEntry &entry) const {
	const NSNames &names = entry.names;
	if(names.constant != -1) return constants[names.constant].name.get();
	if(names.variable != -1) return variables[names.variable].name.get();
	if(names.array != -1) return arrays[names.array].name.get();
	if(names.function != -1) return functions[names.function].name.get();
	if(names.klass != -1) return classes[names.klass].name.get();
	return "";
}

int NameSpace::find_name_entry(const char *n,unsigned int hash) const {
	// a few names are compared by their hashes in turn
	if(name_slots.size() == 0) {
		for(int i = 0; i < name_entries.size(); i++) {
			if(name_entries[i].hash == hash && same_name(get_entry_name(name_entries[i]),n)) return i;
		}
		return -1;
	}
	int mask = name_slots.size() - 1;
	for(int i = (int)(hash & (unsigned int)mask);; i = (i + 1) & mask) {
		int slot = name_slots[i];
		if(slot == 0) return -1;
		const NSNameEntry &entry = name_entries[slot - 1];
		if(entry.hash == hash && same_name(get_entry_name(entry),n)) return slot - 1;
	}
}

void NameSpace::clear_names() {
	InterpreterVM::new_names_generation();
	name_entries.clear();
	name_slots.clear();
}

const NameSpace::NSNames *NameSpace::find_names(const char *n) const {
	if(n == nullptr || n[0] == '\0') return nullptr;
	return find_names(n,hash_name(n));
}

const NameSpace::NSNames *NameSpace::find_names(const char *n,unsigned int hash) const {
	if(name_entries.size() == 0) return nullptr;
	int index = find_name_entry(n,hash);
	if(index < 0) return nullptr;
	return &name_entries[index].names;
}

/* The caller points a new entry to its record right away.
 */
NameSpace::NSNames &NameSpace::get_names(const char *n) {
	unsigned int hash = hash_name(n);
	return get_names(hash,find_name_entry(n,hash));
}

// the entry that a lookup of the name found, or a new one
NameSpace::NSNames &NameSpace::get_names(unsigned int hash,int index) {
	// the caller changes the entry: what calls by name found may change
	InterpreterVM::new_names_generation();
	if(index >= 0) return name_entries[index].names;
	NSNameEntry entry;
	entry.hash = hash;
	name_entries.append(entry);
	// past the few names compared in turn, an index kept at most half full
	int count = name_entries.size();
	if(count > SMALL_NAMES) {
		if(count * 2 > name_slots.size()) {
			int size = (name_slots.size() < 64) ? 64 : name_slots.size() * 2;
			name_slots.resize(size);
			for(int i = 0; i < size; i++) name_slots[i] = 0;
			for(int j = 0; j < count; j++) {
				int i = (int)(name_entries[j].hash & (unsigned int)(size - 1));
				while(name_slots[i]) i = (i + 1) & (size - 1);
				name_slots[i] = j + 1;
			}
		} else {
			int mask = name_slots.size() - 1;
			int i = (int)(hash & (unsigned int)mask);
			while(name_slots[i]) i = (i + 1) & mask;
			name_slots[i] = count;
		}
	}
	return name_entries[count - 1].names;
}

void NameSpace::rebuild_names() {
	clear_names();
	for(int i = 0; i < constants.size(); i++) {
		if(constants[i].name.size() == 0) continue;
		NSNames &entry = get_names(constants[i].name.get());
		if(entry.constant == -1) entry.constant = i;
	}
	for(int i = 0; i < variables.size(); i++) {
		if(variables[i].name.size() == 0) continue;
		NSNames &entry = get_names(variables[i].name.get());
		if(entry.variable == -1) entry.variable = i;
	}
	for(int i = 0; i < arrays.size(); i++) {
		if(arrays[i].name.size() == 0) continue;
		NSNames &entry = get_names(arrays[i].name.get());
		if(entry.array == -1) entry.array = i;
	}
	for(int i = 0; i < functions.size(); i++) {
		if(functions[i].name.size() == 0) continue;
		NSNames &entry = get_names(functions[i].name.get());
		if(entry.function == -1) entry.function = i;
	}
	for(int i = 0; i < classes.size(); i++) {
		if(classes[i].name.size() == 0) continue;
		NSNames &entry = get_names(classes[i].name.get());
		if(entry.klass == -1) entry.klass = i;
	}
}

/* Own variables, arrays, functions and classes; constants do not count.
 */
int NameSpace::is_own_entry(const NSNames *entry) {
	return (entry->variable != -1 || entry->array != -1 || entry->function != -1 || entry->klass != -1);
}

int NameSpace::isReserved(const char *n) {
	if(n == nullptr || n[0] == '\0') return 0;
	int qualified = 0;
	unsigned int hash = hash_unqualified(n,qualified);
	return (qualified == 0 && is_reserved_name(n,hash));
}

int NameSpace::checkName(const char *n) const {
	unsigned int hash = 0;
	int entry = -1;
	return check_name(n,hash,entry);
}

/* checkName, keeping for the record added next the name's hash and its
 * entry (-1 when none), so that the name is looked up once.
 */
int NameSpace::check_name(const char *n,unsigned int &hash,int &entry) const {
	hash = 0;
	entry = -1;
	if(n == nullptr) return 0;
	int qualified = 0;
	hash = hash_unqualified(n,qualified);
	if(qualified) Interpreter::error("NameSpace::checkName(): bad name \"%s\"\n",n);
	if(is_reserved_name(n,hash)) return 1;
	if(n[0] == '\0') return 0;
	if(name_entries.size()) entry = find_name_entry(n,hash);
	return (entry >= 0 && is_own_entry(&name_entries[entry].names));
}

/* Literals of one type and the same bits share one entry of the
 * interpreter's table.
 */
int NameSpace::addConstant(const Variable &value) {
	if(constants.size() >= MAX_RECORDS) Interpreter::error("NameSpace::addConstant(): maximum constants count per namespace is %d\n",(int)MAX_RECORDS);
	Vector<Variable> &table = interpreter->program.constants;
	int found = interpreter->find_constant(value);
	if(found >= 0) return found;
	NSConstant c;
	c.index = table.size();
	constants.append(c);
	table.append(value);
	return c.index;
}

int NameSpace::addConstant(const char *n,const Variable &value) {
	unsigned int hash = 0;
	int found = -1;
	if(check_name(n,hash,found)) Interpreter::error("NameSpace::addConstant(): name \"%s\" is already defined\n",n);
	if(constants.size() >= MAX_RECORDS) Interpreter::error("NameSpace::addConstant(): maximum constant count per namespace is %d\n",(int)MAX_RECORDS);
	Vector<Variable> &table = interpreter->program.constants;
	// the record is made in place: no copy of its name
	constants.append(NSConstant());
	NSConstant &c = constants[constants.size() - 1];
	c.name = (n) ? n : "";
	c.index = table.size();
	table.append(value);
	if(c.name.size()) {
		NSNames &entry = get_names(hash,found);
		if(entry.constant == -1) entry.constant = constants.size() - 1;
	}
	return c.index;
}

int NameSpace::addVariable(int type,int class_type,const char *n) {
	unsigned int hash = 0;
	int found = -1;
	if(check_name(n,hash,found)) Interpreter::error("NameSpace::addVariable(): name \"%s\" is already defined\n",n);
	if(variables.size() >= MAX_RECORDS) Interpreter::error("NameSpace::addVariable(): maximum variable count per namespace is %d\n",(int)MAX_RECORDS);
	Vector<Variable> &table = interpreter->program.variables;
	int index = table.size();
	Variable value;
	value.setType(type);
	value.setClassType(class_type);
	table.append(value);
	variables.append(NSVariable());
	NSVariable &v = variables[variables.size() - 1];
	v.name = (n) ? n : "";
	v.scope = scope;
	v.index = index;
	if(v.name.size()) {
		NSNames &entry = get_names(hash,found);
		if(entry.variable == -1) entry.variable = variables.size() - 1;
	}
	return index;
}

/* Arrays and user classes come with their own run-time objects, kept in
 * the interpreter's tables.
 */
int NameSpace::addArray(int type,int class_type,const char *n) {
	if(checkName(n)) Interpreter::error("NameSpace::addArray(): name \"%s\" is already defined\n",n);
	if(arrays.size() >= MAX_RECORDS) Interpreter::error("NameSpace::addArray(): maximum array count per namespace is %d\n",(int)MAX_RECORDS);
	UserArray *array = new UserArray();
	array->setElementType(type);
	array->setElementClass(class_type);
	NSArray a;
	a.name = (n) ? n : "";
	a.scope = scope;
	a.index = interpreter->program.arrays.size();
	interpreter->program.arrays.append(array);
	arrays.append(a);
	if(a.name.size()) {
		NSNames &entry = get_names(a.name.get());
		if(entry.array == -1) entry.array = arrays.size() - 1;
	}
	return (id << 16) | (arrays.size() - 1);
}

int NameSpace::addClass(const char *n) {
	if(checkName(n)) Interpreter::error("NameSpace::addClass(): name \"%s\" is already defined\n",n);
	if(classes.size() >= MAX_RECORDS) Interpreter::error("NameSpace::addClass(): maximum class count per namespace is %d\n",(int)MAX_RECORDS);
	UserClass *cls = new UserClass();
	NSClass c;
	c.name = (n) ? n : "";
	c.index = interpreter->program.classes.size();
	interpreter->program.classes.append(cls);
	classes.append(c);
	interpreter->compiler.class_records++;
	if(c.name.size()) {
		NSNames &entry = get_names(c.name.get());
		if(entry.klass == -1) entry.klass = classes.size() - 1;
	}
	int ret = (id << 16) | (classes.size() - 1);
	cls->setClassID(ret);
	return ret;
}

/* Overloads by argument count: an existing name must be an own function
 * without that count.
 */
int NameSpace::addFunction(const char *n,int count) {
	unsigned int hash = 0;
	int found_entry = -1;
	if(check_name(n,hash,found_entry)) {
		int found = 0;
		for(int i = 0; i < functions.size(); i++) {
			if(functions[i].name != n) continue;
			found = 1;
			if(functions[i].arguments.size() == count) Interpreter::error("NameSpace::addFunction(): \"%s\" function with %d arguments is already defined\n",n,count);
		}
		if(found == 0) Interpreter::error("NameSpace::addFunction(): name \"%s\" is already defined\n",n);
	}
	if(functions.size() >= MAX_RECORDS) Interpreter::error("NameSpace::addFunction(): maximum function count per namespace is %d\n",(int)MAX_RECORDS);
	functions.append(NSFunction());
	NSFunction &f = functions[functions.size() - 1];
	f.name = (n) ? n : "";
	f.scope = scope;
	// the records may have moved: call steps look them up again
	InterpreterVM::new_site_generation();
	if(f.name.size()) {
		NSNames &entry = get_names(hash,found_entry);
		if(entry.function == -1) entry.function = functions.size() - 1;
	}
	return bytecodeMakeID(id,functions.size() - 1);
}

int NameSpace::renameVariable(const char *old_name,const char *new_name) {
	if(checkName(new_name)) Interpreter::error("NameSpace::renameVariable(): name \"%s\" is already defined\n",new_name);
	const NSNames *entry = find_names(old_name);
	if(entry && entry->variable != -1) {
		variables[entry->variable].name = new_name;
		rebuild_names();
		return 1;
	}
	Interpreter::error("NameSpace::renameVariable(): can't find \"%s\" variable\n",old_name);
}

int NameSpace::renameArray(const char *old_name,const char *new_name) {
	if(checkName(new_name)) Interpreter::error("NameSpace::renameArray(): name \"%s\" is already defined\n",new_name);
	const NSNames *entry = find_names(old_name);
	if(entry && entry->array != -1) {
		arrays[entry->array].name = new_name;
		rebuild_names();
		return 1;
	}
	Interpreter::error("NameSpace::renameArray(): can't find \"%s\" array\n",old_name);
}

/******************************************************************************\
*
* 3. Lookups
*
\******************************************************************************/

/* Every lookup reports whether it found something separately from its
 * result, so that the first record of the global scope (id 0, slot 0) is
 * never mistaken for "nothing" on the way through parents and bases.
 */
int NameSpace::find(int kind,const char *n,int count,int test,int &result) {
	result = 0;
	if(n == nullptr || n[0] == '\0') return 0;
	int qualified = 0;
	unsigned int hash = hash_unqualified(n,qualified);
	if(qualified) return find_qualified(kind,n,count,test,result);
	// no record carries a reserved word, which hides every outer name: the
	// walk below then only asks for the scopes' own names
	if(test && is_reserved_name(n,hash)) return 0;
	if(kind == KIND_CLASS && interpreter->compiler.class_records == 0) return 0;
	return find_unqualified(kind,n,hash,count,test,result);
}

/* Only the target scope (and its base classes) is searched: its parent link
 * is cut meanwhile. A rest that is qualified again recurses; the frames stay
 * small, since names of thousands of parts may come from a script.
 */
int NameSpace::find_qualified(int kind,const char *n,int count,int test,int &result) {
	String rest;
	NameSpace *target = get_namespace(n,rest);
	if(rest.size() == 0) return 0;
	ParentCut cut(target->parent);
	return target->find(kind,rest.get(),count,test,result);
}

int NameSpace::find_own(int kind,const NSNames *entry,const char *n,int count,int test,int &result) {
	switch(kind) {
		case KIND_CONSTANT:
			if(entry->constant == -1) return 0;
			result = constants[entry->constant].index;
			return 1;
		case KIND_VARIABLE:
		case KIND_VARIABLE_ID:
			if(entry->variable == -1) return 0;
			if(test) variables[entry->variable].used = 1;
			result = (kind == KIND_VARIABLE) ? variables[entry->variable].index : bytecodeMakeID(id,entry->variable);
			return 1;
		case KIND_ARRAY:
			if(entry->array == -1) return 0;
			if(test) arrays[entry->array].used = 1;
			result = bytecodeMakeID(id,entry->array);
			return 1;
		case KIND_CLASS:
			if(entry->klass == -1) return 0;
			result = bytecodeMakeID(id,entry->klass);
			return 1;
		case KIND_FUNCTION:
			if(entry->function == -1) return 0;
			result = bytecodeMakeID(id,entry->function);
			return 1;
		case KIND_FUNCTION_EXACT:
		case KIND_FUNCTION_ID:
			if(entry->function == -1) return 0;
			for(int i = entry->function; i < functions.size(); i++) {
				if(functions[i].arguments.size() == count && functions[i].name == n) {
					result = bytecodeMakeID(id,i);
					return 1;
				}
			}
			if(kind == KIND_FUNCTION_EXACT) return 0;
			// fewer arguments than parameters, when all missing ones have defaults
			for(int i = entry->function; i < functions.size(); i++) {
				const NSFunction &f = functions[i];
				if(f.arguments.size() <= count || f.name != n) continue;
				int defaults = 1;
				for(int j = (count < 0) ? 0 : count; j < f.arguments.size(); j++) {
					if(f.arguments[j].default_value.size() == 0) defaults = 0;
				}
				if(defaults) {
					result = bytecodeMakeID(id,i);
					return 1;
				}
			}
			return 0;
	}
	return 0;
}

/* Own records; for the tests, an own name of another kind or a reserved word
 * hides outer declarations; then the base class alone, the enclosing scopes,
 * and finally the scopes around the base class's declaration.
 */
int NameSpace::find_unqualified(int kind,const char *n,unsigned int hash,int count,int test,int &result) {
	const NSNames *entry = find_names(n,hash);
	if(entry) {
		if(find_own(kind,entry,n,count,test,result)) return 1;
		if(test && is_own_entry(entry)) return 0;
	}
	NameSpace *base = get_base_namespace();
	if(base) {
		ParentCut cut(base->parent);
		if(base->find_unqualified(kind,n,hash,count,test,result)) return 1;
	}
	if(parent && parent->find_unqualified(kind,n,hash,count,test,result)) return 1;
	if(base) return base->find_unqualified(kind,n,hash,count,test,result);
	result = 0;
	return 0;
}

/* The scope of the base class of a class scope.
 */
NameSpace *NameSpace::get_base_namespace() const {
	if(class_id == -1) return nullptr;
	const NSClass *record = InterpreterVM::get_class_record(interpreter,class_id);
	if(record->index < 0 || record->index >= interpreter->program.classes.size()) return nullptr;
	UserClass *cls = interpreter->program.classes[record->index];
	if(cls == nullptr || cls->getBaseClassID() == -1) return nullptr;
	return InterpreterVM::get_class_record(interpreter,cls->getBaseClassID())->body;
}

/*
 */
int NameSpace::isConstant(const char *n) {
	int result;
	return find(KIND_CONSTANT,n,0,1,result);
}

int NameSpace::isVariable(const char *n) {
	int result;
	return find(KIND_VARIABLE,n,0,1,result);
}

int NameSpace::isArray(const char *n) {
	int result;
	return find(KIND_ARRAY,n,0,1,result);
}

int NameSpace::isClass(const char *n) {
	int result;
	return find(KIND_CLASS,n,0,1,result);
}

int NameSpace::isFunction(const char *n) {
	int result;
	return find(KIND_FUNCTION,n,0,1,result);
}

int NameSpace::isFunction(const char *n,int count) {
	int result;
	return find(KIND_FUNCTION_EXACT,n,count,1,result);
}

/* A walk that finds the name with the hiding of the tests finds the same
 * record as the walk of the get* lookups: hiding only ends a walk early.
 */
int NameSpace::findConstant(const char *n,int &result) {
	return find(KIND_CONSTANT,n,0,1,result);
}

int NameSpace::findVariable(const char *n,int &result) {
	return find(KIND_VARIABLE,n,0,1,result);
}

int NameSpace::findArrayID(const char *n,int &result) {
	return find(KIND_ARRAY,n,0,1,result);
}

int NameSpace::findClassID(const char *n,int &result) {
	return find(KIND_CLASS,n,0,1,result);
}

/* Without base classes both walks go up the same parents and stop at the
 * same scope: the first one whose entry holds a constant or an own record.
 */
int NameSpace::findConstantOrVariable(const char *n,int &constant,int &result) {
	constant = 0;
	result = 0;
	if(n == nullptr || n[0] == '\0') return 0;
	int qualified = 0;
	unsigned int hash = hash_unqualified(n,qualified);
	if(qualified == 0) {
		if(is_reserved_name(n,hash)) return 0;
		NameSpace *s = this;
		for(; s; s = s->parent) {
			if(s->get_base_namespace()) break;
			const NSNames *entry = s->find_names(n,hash);
			if(entry == nullptr) continue;
			if(entry->constant != -1) {
				constant = 1;
				result = s->constants[entry->constant].index;
				return 1;
			}
			if(is_own_entry(entry)) {
				if(entry->variable == -1) return 0;
				s->variables[entry->variable].used = 1;
				result = s->variables[entry->variable].index;
				return 1;
			}
		}
		if(s == nullptr) return 0;
	}
	if(findConstant(n,result)) {
		constant = 1;
		return 1;
	}
	return findVariable(n,result);
}

/*
 */
int NameSpace::getConstant(const char *n) {
	int result;
	find(KIND_CONSTANT,n,0,0,result);
	return result;
}

int NameSpace::getVariable(const char *n) {
	int result;
	find(KIND_VARIABLE,n,0,0,result);
	return result;
}

int NameSpace::getVariableID(const char *n) {
	int result;
	find(KIND_VARIABLE_ID,n,0,0,result);
	return result;
}

int NameSpace::getArrayID(const char *n) {
	int result;
	find(KIND_ARRAY,n,0,0,result);
	return result;
}

int NameSpace::getClassID(const char *n) {
	int result;
	find(KIND_CLASS,n,0,0,result);
	return result;
}

int NameSpace::get_function_id(const char *n,int count) {
	int result;
	find(KIND_FUNCTION_ID,n,count,0,result);
	return result;
}

/* The function found must carry the last component of the name.
 */
int NameSpace::getFunctionID(const char *n,int count) {
	int result;
	int found = find(KIND_FUNCTION_ID,n,count,0,result);
	if(found) {
		const char *last = (n) ? strrchr(n,':') : nullptr;
		last = (last) ? last + 1 : n;
		NameSpace *ns = interpreter->program.namespaces[bytecodeNameSpace(result)];
		if(ns->functions[bytecodeIndex(result)].name == last) return result;
	}
	Interpreter::error("NameSpace::getFunctionID(): can't find \"%s\" function with %d arguments\n",(n) ? n : "",count);
}

/*
 */
int NameSpace::findOwnFunction(const char *n,int count,int &result) {
	ParentCut cut(parent);
	return find(KIND_FUNCTION_EXACT,n,count,1,result);
}

int NameSpace::findOwnClass(const char *n,int &result) {
	ParentCut cut(parent);
	return find(KIND_CLASS,n,0,1,result);
}

/* The scope part of a qualified name, from the first "::"; the rest goes
 * out. A scope part that names nothing leaves an empty rest.
 */
NameSpace *NameSpace::get_namespace(const char *n,String &rest) {
	rest.clear();
	if(n == nullptr) return this;
	int length = (int)strlen(n);
	if(length > NAME_SIZE - 1) length = NAME_SIZE - 1;
	String text;
	text.append(n,length);
	const char *separator = strstr(text.get(),"::");
	if(separator == nullptr) {
		rest = text;
		return this;
	}
	if(separator == text.get()) {
		NameSpace *top = this;
		while(top->parent) top = top->parent;
		rest = separator + 2;
		return top;
	}
	String prefix;
	prefix.append(text.get(),(int)(separator - text.get()));
	NameSpace *target = getNameSpaceRelative(prefix.get());
	if(target == nullptr) return this;
	rest = separator + 2;
	return target;
}

NameSpace *NameSpace::getNameSpace(const char *n,char *buffer,int size) {
	String rest;
	NameSpace *ret = get_namespace(n,rest);
	if(buffer && size > 0) {
		strncpy(buffer,rest.get(),(size_t)(size - 1));
		buffer[size - 1] = '\0';
	}
	return ret;
}

NameSpace *NameSpace::getNameSpaceRelative(const char *n) {
	if(n == nullptr) return nullptr;
	for(NameSpace *s = this; s; s = s->parent) {
		NameSpace *child = s->getNameSpaceChild(n);
		if(child) return child;
		for(int i = 0; i < s->classes.size(); i++) {
			if(s->classes[i].name == n && s->classes[i].body) return s->classes[i].body;
		}
		if(s->name == n) return s;
	}
	return nullptr;
}

/******************************************************************************\
*
* 4. Run time
*
\******************************************************************************/

/*
 */
int NameSpace::getNumPushVariables() const {
	int ret = variables.size();
	for(int i = 0; i < children.size(); i++) {
		ret += children[i]->getNumPushVariables();
	}
	return ret;
}

/* A recursion whose saved locals would not fit the value stack is refused
 * before anything is pushed.
 */
void NameSpace::pushVariables() {
	if(interpreter->getStack() + getNumPushVariables() > Interpreter::STACK_SIZE) {
		Interpreter::error("NameSpace::pushVariables(): stack overflow\n");
	}
	Vector<Variable> &table = interpreter->program.variables;
	for(int i = 0; i < variables.size(); i++) {
		interpreter->pushStack(table[variables[i].index]);
	}
	for(int i = 0; i < children.size(); i++) {
		children[i]->pushVariables();
	}
}

void NameSpace::popVariables() {
	for(int i = children.size() - 1; i >= 0; i--) {
		children[i]->popVariables();
	}
	Vector<Variable> &table = interpreter->program.variables;
	for(int i = variables.size() - 1; i >= 0; i--) {
		table[variables[i].index] = *interpreter->popStack();
	}
}

void NameSpace::releaseObjects() {
	for(int i = 0; i < functions.size(); i++) {
		Vector<NSArgument> &args = functions[i].arguments;
		for(int j = 0; j < args.size(); j++) {
			args[j].value.setInt(0);
		}
	}
	for(int i = 0; i < children.size(); i++) {
		if(i + 1 < children.size()) prefetch(children[i + 1]);
		children[i]->releaseObjects();
	}
}

/******************************************************************************\
*
* 5. The check after loading
*
\******************************************************************************/

/* Warnings for names never read, errors for declarations never defined.
 * Children are checked on their own (the loader walks every scope).
 */
void NameSpace::check() const {
	String label;
	String prefix;
	int function = findFunctionID();
	// the names for the messages are made only when there is one
	int named = 0;
	auto name_scope = [&]() {
		if(named++) return;
		if(function != -1) {
			const NameSpace *ns = interpreter->program.namespaces[bytecodeNameSpace(function)];
			label = ns->getPath();
			label += ns->functions[bytecodeIndex(function)].name;
		} else {
			prefix = getPath();
		}
	};
	for(int i = 0; i < variables.size(); i++) {
		const NSVariable &v = variables[i];
		if(v.name.size() == 0 || v.used) continue;
		name_scope();
		if(function != -1) Log::warning("NameSpace::check(): unused variable \"%s%s\" in \"%s\" function\n",prefix.get(),v.name.get(),label.get());
		else Log::warning("NameSpace::check(): unused variable \"%s%s\"\n",prefix.get(),v.name.get());
	}
	for(int i = 0; i < arrays.size(); i++) {
		const NSArray &a = arrays[i];
		if(a.name.size() == 0 || a.used) continue;
		name_scope();
		if(function != -1) Log::warning("NameSpace::check(): unused array \"%s%s\" in \"%s\" function\n",prefix.get(),a.name.get(),label.get());
		else Log::warning("NameSpace::check(): unused array \"%s%s\"\n",prefix.get(),a.name.get());
	}
	for(int i = 0; i < functions.size(); i++) {
		const NSFunction &f = functions[i];
		if(f.address == -1) Interpreter::error("NameSpace::check(): function \"%s%s\" with %d arguments is not defined\n",getPath().get(),f.name.get(),f.arguments.size());
	}
	for(int i = 0; i < classes.size(); i++) {
		const NSClass &c = classes[i];
		if(c.address == -1) Interpreter::error("NameSpace::check(): class \"%s%s\" is not defined\n",getPath().get(),c.name.get());
	}
}

/******************************************************************************\
*
* 6. State
*
\******************************************************************************/

/*
 */
void NameSpace::saveState(const Stream &stream) const {
	stream.writeInt(id);
	stream.writeInt((parent) ? parent->id : -1);
	stream.writeInt(children.size());
	for(int i = 0; i < children.size(); i++) {
		stream.writeInt(children[i]->id);
	}
	stream.writeString(name.get());
	stream.writeInt(function_id);
	stream.writeInt(class_id);
	stream.writeInt(constants.size());
	for(int i = 0; i < constants.size(); i++) {
		stream.writeString(constants[i].name.get());
		stream.writeInt(constants[i].index);
	}
	stream.writeInt(variables.size());
	for(int i = 0; i < variables.size(); i++) {
		stream.writeString(variables[i].name.get());
		stream.writeInt(0);
		stream.writeInt(variables[i].index);
	}
	stream.writeInt(arrays.size());
	for(int i = 0; i < arrays.size(); i++) {
		stream.writeString(arrays[i].name.get());
		stream.writeInt(arrays[i].index);
	}
	stream.writeInt(functions.size());
	for(int i = 0; i < functions.size(); i++) {
		const NSFunction &f = functions[i];
		// the count is stored in one byte; the compiler refuses longer lists
		if(f.arguments.size() > 255) Interpreter::error("NameSpace::saveState(): too many arguments in \"%s\" function\n",f.name.get());
		stream.writeString(f.name.get());
		stream.writeInt(f.address);
		stream.writeInt(f.end_address);
		stream.writeInt(f.entry_address);
		stream.writeInt(f.depth);
		stream.writeUChar((unsigned char)f.arguments.size());
		for(int j = 0; j < f.arguments.size(); j++) {
			const NSArgument &a = f.arguments[j];
			stream.writeString(a.name.get());
			stream.writeString(a.type.get());
			stream.writeString(a.default_value.get());
			stream.writeUChar((unsigned char)(a.reference != 0));
			stream.writeUChar((unsigned char)(a.array != 0));
			stream.writeInt(a.slot);
		}
		stream.writeInt((f.body) ? f.body->id : -1);
	}
	stream.writeInt(classes.size());
	for(int i = 0; i < classes.size(); i++) {
		const NSClass &c = classes[i];
		stream.writeString(c.name.get());
		stream.writeInt(c.address);
		stream.writeInt(c.end_address);
		stream.writeInt(c.index);
		stream.writeInt((c.body) ? c.body->id : -1);
	}
	stream.writeInt(cases.size());
	for(Map<int,int>::Iterator it = cases.begin(); it != cases.end(); ++it) {
		stream.writeInt(it->key);
		stream.writeInt(it->data);
	}
}

/* Counts and ids come from a file: each is checked before it is used, and a
 * short read ends the restore instead of filling records with zeros.
 */
static int read_int(const Stream &stream) {
	int value = 0;
	if(stream.read(&value,sizeof(int),1) != 1) Interpreter::error("NameSpace::restoreState(): can't read state\n");
	return value;
}

static int read_uchar(const Stream &stream) {
	unsigned char value = 0;
	if(stream.read(&value,1,1) != 1) Interpreter::error("NameSpace::restoreState(): can't read state\n");
	return value;
}

static int read_count(const Stream &stream) {
	int count = read_int(stream);
	if(count < 0 || count > NameSpace::MAX_RECORDS) Interpreter::error("NameSpace::restoreState(): bad count %d\n",count);
	return count;
}

static NameSpace *read_namespace(const Stream &stream,Interpreter *interpreter,int allow_none) {
	int id = read_int(stream);
	if(id == -1 && allow_none) return nullptr;
	if(id < 0 || id >= interpreter->getNumNameSpaces()) Interpreter::error("NameSpace::restoreState(): bad namespace id %d\n",id);
	return interpreter->getNameSpace(id);
}

void NameSpace::restoreState(const Stream &stream) {
	if(interpreter == nullptr) Interpreter::error("NameSpace::restoreState(): interpreter is NULL\n");
	id = read_int(stream);
	parent = read_namespace(stream,interpreter,1);
	children.clear();
	int num = read_count(stream);
	for(int i = 0; i < num; i++) {
		children.append(read_namespace(stream,interpreter,0));
	}
	name = stream.readString();
	function_id = read_int(stream);
	class_id = read_int(stream);
	scope = 0;
	
	constants.clear();
	num = read_count(stream);
	for(int i = 0; i < num; i++) {
		NSConstant c;
		c.name = stream.readString();
		c.index = read_int(stream);
		constants.append(c);
	}
	
	variables.clear();
	num = read_count(stream);
	for(int i = 0; i < num; i++) {
		NSVariable v;
		v.name = stream.readString();
		read_int(stream);
		v.index = read_int(stream);
		variables.append(v);
	}
	
	arrays.clear();
	num = read_count(stream);
	for(int i = 0; i < num; i++) {
		NSArray a;
		a.name = stream.readString();
		a.index = read_int(stream);
		arrays.append(a);
	}
	
	functions.clear();
	num = read_count(stream);
	for(int i = 0; i < num; i++) {
		NSFunction f;
		f.name = stream.readString();
		f.address = read_int(stream);
		f.end_address = read_int(stream);
		f.entry_address = read_int(stream);
		f.depth = read_int(stream);
		int num_args = read_uchar(stream);
		for(int j = 0; j < num_args; j++) {
			NSArgument a;
			a.name = stream.readString();
			a.type = stream.readString();
			a.default_value = stream.readString();
			a.reference = read_uchar(stream);
			a.array = read_uchar(stream);
			a.slot = read_int(stream);
			a.value.setInt(0);
			f.arguments.append(a);
		}
		f.body = read_namespace(stream,interpreter,1);
		functions.append(f);
	}
	InterpreterVM::new_site_generation();
	
	classes.clear();
	num = read_count(stream);
	for(int i = 0; i < num; i++) {
		NSClass c;
		c.name = stream.readString();
		c.address = read_int(stream);
		c.end_address = read_int(stream);
		c.index = read_int(stream);
		c.body = read_namespace(stream,interpreter,1);
		classes.append(c);
		interpreter->compiler.class_records++;
	}
	rebuild_names();
	
	cases.clear();
	int num_cases = read_int(stream);
	if(num_cases < 0) Interpreter::error("NameSpace::restoreState(): bad count %d\n",num_cases);
	for(int i = 0; i < num_cases; i++) {
		int value = read_int(stream);
		int address = read_int(stream);
		cases.append(value,address);
	}
}
