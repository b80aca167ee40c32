/* Interpreter: the state section and the compiled-script cache.
 *
 * One binary format holds a compiled program with its run-time data. The
 * compiled-script cache and the engine's saved states both read it back, so
 * nothing read is trusted: a short read fails, counts are bounded, every id,
 * index and address is range-checked, and the bytecode is verified before the
 * interpreter may run it. A failed restore leaves the interpreter cleared.
 *
 * Writes are checked as well: a write that fails (a full disk) fails the save.
 *
 * Sections:
 *   1. checked streams
 *   2. binding signature
 *   3. save_state
 *   4. restore_state
 *   5. verification
 *   6. saved states with script hooks
 *   7. cache
 */

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Buffer.h"
#include "base/CRC32.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "filesystem/File.h"
#include "filesystem/FileSave.h"
#include "script/Bytecode.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"
#include "script/bindings/ExternClassObjects.h"
#include "script/CompilerIdentity.h"

	#include "script/UserArray.h"
	#include "script/UserClass.h"
	#include "script/UserThread.h"

/******************************************************************************\
*
* 1. Checked streams
*
\******************************************************************************/

/* Every piece of the state reads and writes through this wrapper, so that a
 * short read or a failed write anywhere, in the pieces of other classes
 * too, ends the whole operation at once.
 */
namespace {
	
	class StateStream : public Stream {
		public:
			explicit StateStream(const Stream &stream) : stream(stream) { crc.begin(); }
			~StateStream() override { }
			int isOpened() const override { return stream.isOpened(); }
			int read(void *data,unsigned int size,unsigned int count) const override {
				int ret = stream.read(data,size,count);
				if(ret != (int)count) Interpreter::error("can't read state\n");
				crc.update(data,(int)(size * count));
				return ret;
			}
			int write(const void *data,unsigned int size,unsigned int count) const override {
				int ret = stream.write(data,size,count);
				if(ret != (int)count) Interpreter::error("can't write state\n");
				crc.update(data,(int)(size * count));
				return ret;
			}
			// the checksum of everything so far closes the state: damage that
			// still decodes (a flipped constant) is caught before anything runs
			void writeChecksum() const {
				crc.end();
				unsigned int value = crc.get();
				if(stream.write(&value,sizeof(value),1) != 1) Interpreter::error("can't write state\n");
			}
			void checkChecksum() const {
				crc.end();
				unsigned int value = 0;
				if(stream.read(&value,sizeof(value),1) != 1) Interpreter::error("can't read state\n");
				if(value != crc.get()) Interpreter::error("bad checksum\n");
			}
		private:
			const Stream &stream;
			mutable CRC32 crc;
	};
	
	enum {
		MAX_COUNT = 0x4000000,		// entries of any stored table
		MAX_LABEL = 4096,			// characters of a label name
	};
	
	int read_count(const Stream &stream,int limit = MAX_COUNT) {
		int count = stream.readInt();
		if(count < 0 || count > limit) Interpreter::error("bad count %d\n",count);
		return count;
	}
	
	int in_range(int value,int size) {
		return (value >= 0 && value < size);
	}
	
}

/******************************************************************************\
*
* 2. Binding signature
*
\******************************************************************************/

/* The signature stores name lengths and argument counts; a checksum of all
 * the names also catches a binding renamed to a name of the same length.
 */
static unsigned int names_checksum(const Interpreter *interpreter) {
	Buffer buffer;
	for(int i = 0; i < interpreter->getNumExternVariables(); i++) {
		const char *name = interpreter->get_extern_variable_name(i);
		buffer.write(name,1,(unsigned int)strlen(name) + 1);
	}
	for(int i = 0; i < interpreter->getNumExternFunctions(); i++) {
		const char *name = interpreter->get_extern_function_name(i);
		buffer.write(name,1,(unsigned int)strlen(name) + 1);
	}
	for(int i = 0; i < interpreter->getNumExternClasses(); i++) {
		const char *name = interpreter->getExternClassName(i);
		buffer.write(name,1,(unsigned int)strlen(name) + 1);
		const ExternClassBase *c = interpreter->getExternClass(i);
		for(int j = 0; j < c->get_num_functions(); j++) {
			const char *function = c->get_function_name(j);
			buffer.write(function,1,(unsigned int)strlen(function) + 1);
		}
	}
	return CRC32::calculate(buffer.getData(),buffer.getSize());
}

static int name_length(const char *name) {
	size_t length = strlen(name);
	if(length > 0xffff) Interpreter::error("binding name \"%.32s...\" is too long\n",name);
	return (int)length;
}

static void save_signature(const Interpreter *interpreter,const Set<String> &libraries,const Stream &stream) {
	stream.writeInt(Interpreter::STATE_MAGIC);
	stream.writeInt(libraries.size());
	for(Set<String>::Iterator it = libraries.begin(); it != libraries.end(); ++it) {
		stream.writeString(it->key.get());
	}
	stream.writeInt(interpreter->getNumExternVariables());
	for(int i = 0; i < interpreter->getNumExternVariables(); i++) {
		stream.writeUShort((unsigned short)name_length(interpreter->get_extern_variable_name(i)));
	}
	stream.writeInt(interpreter->getNumExternFunctions());
	for(int i = 0; i < interpreter->getNumExternFunctions(); i++) {
		stream.writeUShort((unsigned short)name_length(interpreter->get_extern_function_name(i)));
		stream.writeUChar((unsigned char)interpreter->get_extern_function_binding(i)->get_num_args());
	}
	stream.writeInt(interpreter->getNumExternClasses());
	for(int i = 0; i < interpreter->getNumExternClasses(); i++) {
		const ExternClassBase *c = interpreter->getExternClass(i);
		stream.writeUShort((unsigned short)name_length(interpreter->getExternClassName(i)));
		stream.writeInt(c->get_num_constructors());
		for(int j = 0; j < c->get_num_constructors(); j++) {
			stream.writeUChar((unsigned char)c->get_constructor_num_args(j));
		}
		stream.writeInt(c->get_num_functions());
		for(int j = 0; j < c->get_num_functions(); j++) {
			stream.writeUShort((unsigned short)name_length(c->get_function_name(j)));
			stream.writeUChar((unsigned char)c->get_function_num_args(j));
		}
	}
	stream.writeUInt(names_checksum(interpreter));
}

static void check_signature(const Interpreter *interpreter,const Set<String> &libraries,const Stream &stream) {
	if(stream.readInt() != Interpreter::STATE_MAGIC) Interpreter::error("bad magic\n");
	if(stream.readInt() != libraries.size()) Interpreter::error("different number of libraries\n");
	for(Set<String>::Iterator it = libraries.begin(); it != libraries.end(); ++it) {
		if(strcmp(stream.readString(),it->key.get()) != 0) Interpreter::error("different library name\n");
	}
	if(stream.readInt() != interpreter->getNumExternVariables()) Interpreter::error("different number of variables\n");
	for(int i = 0; i < interpreter->getNumExternVariables(); i++) {
		if(stream.readUShort() != name_length(interpreter->get_extern_variable_name(i))) Interpreter::error("different variable length\n");
	}
	if(stream.readInt() != interpreter->getNumExternFunctions()) Interpreter::error("different number of functions\n");
	for(int i = 0; i < interpreter->getNumExternFunctions(); i++) {
		if(stream.readUShort() != name_length(interpreter->get_extern_function_name(i))) Interpreter::error("different function length\n");
		if(stream.readUChar() != (unsigned char)interpreter->get_extern_function_binding(i)->get_num_args()) Interpreter::error("different function arguments\n");
	}
	if(stream.readInt() != interpreter->getNumExternClasses()) Interpreter::error("different number of classes\n");
	for(int i = 0; i < interpreter->getNumExternClasses(); i++) {
		const ExternClassBase *c = interpreter->getExternClass(i);
		if(stream.readUShort() != name_length(interpreter->getExternClassName(i))) Interpreter::error("different class length\n");
		if(stream.readInt() != c->get_num_constructors()) Interpreter::error("different class constructors\n");
		for(int j = 0; j < c->get_num_constructors(); j++) {
			if(stream.readUChar() != (unsigned char)c->get_constructor_num_args(j)) Interpreter::error("different number of class constructor arguments\n");
		}
		if(stream.readInt() != c->get_num_functions()) Interpreter::error("different number of class functions\n");
		for(int j = 0; j < c->get_num_functions(); j++) {
			if(stream.readUShort() != name_length(c->get_function_name(j))) Interpreter::error("different class function length\n");
			if(stream.readUChar() != (unsigned char)c->get_function_num_args(j)) Interpreter::error("different number of class function arguments\n");
		}
	}
	if(stream.readUInt() != names_checksum(interpreter)) Interpreter::error("different binding names\n");
}

/******************************************************************************\
*
* 3. save_state
*
\******************************************************************************/

/*
 */
int Interpreter::save_state(const Stream &s) {
	int pushed = 0;
	try {
		push_state();
		pushed = 1;
		// refusals come before the first byte, so a refused save writes nothing
		if(program.namespaces.size() == 0 || program.namespaces[0] != program.global_namespace) error("global namespace is NULL\n");
		check_texts();
		
		StateStream stream(s);
		
		save_signature(this,registry.libraries,stream);
		
		// all object tables precede every value that may refer to them
		for(int i = 0; i < registry.classes.size(); i++) {
			registry.classes[i].binding->save_constructed_objects(stream,this);
		}
		for(int i = 0; i < registry.classes.size(); i++) {
			registry.classes[i].binding->save_objects(stream,this);
		}
		
		stream.writeInt(program.constants.size());
		for(int i = 0; i < program.constants.size(); i++) program.constants[i].saveState(stream);
		stream.writeInt(program.variables.size());
		for(int i = 0; i < program.variables.size(); i++) program.variables[i].saveState(stream);
		
		stream.writeInt(program.arrays.size());
		for(int i = 0; i < program.arrays.size(); i++) {
				stream.writeUChar(program.arrays[i] != nullptr);
				if(program.arrays[i]) program.arrays[i]->saveState(stream);
		}
		
		stream.writeInt(program.classes.size());
		for(int i = 0; i < program.classes.size(); i++) {
				program.classes[i]->saveState(stream);
		}
		
		stream.writeInt(program.threads.size());
		for(int i = 0; i < program.threads.size(); i++) {
				stream.writeUChar(program.threads[i] != nullptr);
				if(program.threads[i]) program.threads[i]->saveState(stream);
		}
		
		stream.writeInt(program.free_arrays.size());
		for(int i = 0; i < program.free_arrays.size(); i++) stream.writeInt(program.free_arrays[i]);
		stream.writeInt(program.free_threads.size());
		for(int i = 0; i < program.free_threads.size(); i++) stream.writeInt(program.free_threads[i]);
		
		stream.writeInt(program.namespaces.size());
		for(int i = 0; i < program.namespaces.size(); i++) program.namespaces[i]->saveState(stream);
		
		stream.writeInt(program.expressions.size());
		for(int i = 0; i < program.expressions.size(); i++) {
			stream.writeInt(program.expressions[i].address);
			stream.writeInt(program.expressions[i].end_address);
			stream.writeInt(program.expressions[i].scope_index);
		}
		
		stream.writeInt(program.labels.size());
		for(Map<String,int>::Iterator it = program.labels.begin(); it != program.labels.end(); ++it) {
			stream.writeString(it->key.get());
			stream.writeInt(it->data);
		}
		
		stream.writeInt(program.waits.size());
		stream.writeIntArray(program.waits.get(),program.waits.size());
		stream.writeInt(program.code.size());
		stream.writeIntArray(program.code.get(),program.code.size());
		stream.writeChecksum();
	}
	catch(const char *message) {
		Log::error("Interpreter::save_state(): %s",message);
		if(pushed) pop_state();
		return 0;
	}
	pop_state();
	return 1;
}

/* Scopes and labels are read back through the stream's bounded string
 * reader: a longer text is refused here, so a saved state stays readable.
 */
static void check_text(const String &text) {
	if(text.size() >= Stream::TEXT_BUFFER_SIZE) Interpreter::error("text \"%.32s...\" of %d characters is too long\n",text.get(),text.size());
}

void Interpreter::check_texts() const {
	for(int i = 0; i < program.namespaces.size(); i++) {
		const NameSpace *ns = program.namespaces[i];
		check_text(String(ns->getName()));
		for(int j = 0; j < ns->getNumConstants(); j++) check_text(ns->getConstantRecord(j).name);
		for(int j = 0; j < ns->getNumVariables(); j++) check_text(ns->getVariableRecord(j).name);
		for(int j = 0; j < ns->getNumArrays(); j++) check_text(ns->getArrayRecord(j).name);
		for(int j = 0; j < ns->getNumClasses(); j++) check_text(ns->getClassRecord(j).name);
		for(int j = 0; j < ns->getNumFunctions(); j++) {
			const NameSpace::NSFunction &f = ns->getFunctionRecord(j);
			check_text(f.name);
			for(int k = 0; k < f.arguments.size(); k++) {
				check_text(f.arguments[k].name);
				check_text(f.arguments[k].type);
				check_text(f.arguments[k].default_value);
			}
		}
	}
	for(Map<String,int>::Iterator it = program.labels.begin(); it != program.labels.end(); ++it) check_text(it->key);
}

/******************************************************************************\
*
* 4. restore_state
*
\******************************************************************************/

/* Scopes delete their children: until the tree read from the state is known
 * to be sound, each scope is emptied and deleted on its own, so that a scope
 * listed twice or in a cycle is never deleted twice.
 */
static void delete_namespaces(Vector<NameSpace*> &namespaces) {
	for(int i = 0; i < namespaces.size(); i++) {
		if(namespaces[i] == nullptr) continue;
		Buffer empty;
		empty.writeInt(i);
		empty.writeInt(-1);
		empty.writeInt(0);
		empty.writeString("");
		empty.writeInt(-1);
		empty.writeInt(-1);
		for(int j = 0; j < 6; j++) empty.writeInt(0);
		empty.seekSet(0);
		try {
			namespaces[i]->restoreState(empty);
		} catch(const char*) {
			// cannot fail on this input; a scope left with children leaks rather than crashes
			namespaces[i] = nullptr;
		}
	}
	for(int i = 0; i < namespaces.size(); i++) delete namespaces[i];
	namespaces.clear();
}

/* The next instance numbers outlive a clear, so that no binding gives a
 * number twice. A state read into the tables sets them; when the state is
 * then rejected, the numbers the bindings had before are put back, and the
 * interpreter is the one a compile would start from.
 */
namespace {
	
	class StateInstances {
		public:
			explicit StateInstances(Interpreter *interpreter) : interpreter(interpreter) {
				for(int i = 0; i < interpreter->getNumExternClasses(); i++) {
					const ExternClassObjects *binding = dynamic_cast<const ExternClassObjects*>(interpreter->getExternClass(i));
					instances.append((binding) ? binding->get_next_instance() : -1);
				}
			}
			void putBack() const {
				for(int i = 0; i < instances.size() && i < interpreter->getNumExternClasses(); i++) {
					ExternClassObjects *binding = dynamic_cast<ExternClassObjects*>(interpreter->getExternClass(i));
					if(binding && instances[i] >= 0) binding->set_next_instance(instances[i]);
				}
			}
		private:
			Interpreter *interpreter;
			Vector<int> instances;
	};
}

/*
 */
int Interpreter::restore_state(const Stream &s) {
	StateInstances instances(this);
	int pushed = 0;
	try {
		push_state();
		pushed = 1;
		// the source map survives: load reports the errors of a compile that
		// follows a failed restore with their files and lines
		Parser sources(parser);
		clear();
		parser = sources;
		
		StateStream stream(s);
		
		check_signature(this,registry.libraries,stream);
		
		for(int i = 0; i < registry.classes.size(); i++) {
			registry.classes[i].binding->restore_constructed_objects(stream,this);
		}
		for(int i = 0; i < registry.classes.size(); i++) {
			registry.classes[i].binding->restore_objects(stream,this);
		}
		
		// tables grow as their entries arrive, so a bad count fails on the reads
		int num = read_count(stream);
		for(int i = 0; i < num; i++) {
			// restored in place: a copy would count a reference twice
			program.constants.append(Variable());
			program.constants[i].restoreState(stream);
		}
		num = read_count(stream);
		for(int i = 0; i < num; i++) {
			// restored in place: a copy would count a reference twice
			program.variables.append(Variable());
			program.variables[i].restoreState(stream);
		}
		
		num = read_count(stream);
		for(int i = 0; i < num; i++) {
			int present = stream.readUChar();
			if(present > 1) error("bad array slot %d\n",present);
			program.arrays.append(nullptr);
			if(present == 0) continue;
				program.arrays[i] = new UserArray();
				program.arrays[i]->restoreState(stream);
		}
		
		num = read_count(stream,NameSpace::MAX_RECORDS);
		for(int i = 0; i < num; i++) {
				program.classes.append(new UserClass());
				program.classes[i]->restoreState(stream);
		}
		
		num = read_count(stream);
		for(int i = 0; i < num; i++) {
			int present = stream.readUChar();
			if(present > 1) error("bad thread slot %d\n",present);
			program.threads.append(nullptr);
			if(present == 0) continue;
				program.threads[i] = new UserThread();
				program.threads[i]->restoreState(stream);
		}
		
		num = read_count(stream);
		for(int i = 0; i < num; i++) {
			int id = stream.readInt();
			if(in_range(id,program.arrays.size()) == 0 || program.arrays[id] != nullptr) error("bad free array %d\n",id);
			program.free_arrays.append(id);
		}
		num = read_count(stream);
		for(int i = 0; i < num; i++) {
			int id = stream.readInt();
			if(in_range(id,program.threads.size()) == 0 || program.threads[id] != nullptr) error("bad free thread %d\n",id);
			program.free_threads.append(id);
		}
		
		// scopes refer to each other through the table: all exist before any reads
		num = read_count(stream,NameSpace::MAX_NAMESPACES);
		if(num < 1) error("global namespace is NULL\n");
		try {
			for(int i = 0; i < num; i++) program.namespaces.append(new NameSpace());
			for(int i = 0; i < num; i++) program.namespaces[i]->restoreState(stream);
			verify_namespaces();
		} catch(const char*) {
			delete_namespaces(program.namespaces);
			throw;
		}
		program.global_namespace = program.namespaces[0];
		
		num = read_count(stream);
		for(int i = 0; i < num; i++) {
			Expression e;
			e.removed = 0;
			e.address = stream.readInt();
			e.end_address = stream.readInt();
			e.scope_index = stream.readInt();
			program.expressions.append(e);
		}
		
		num = read_count(stream);
		for(int i = 0; i < num; i++) {
			char name[MAX_LABEL];
			if(stream.readString(name,sizeof(name)) == 0) error("bad label\n");
			int address = stream.readInt();
			program.labels.append(String(name),address);
		}
		
		num = read_count(stream);
		for(int i = 0; i < num; i++) program.waits.append(stream.readInt());
		num = read_count(stream);
		for(int i = 0; i < num; i++) program.code.append(stream.readInt());
		stream.checkChecksum();
		
		verify_program();
		
			// what depends on the base class is derived, not stored
			for(int i = 0; i < program.classes.size(); i++) {
				program.classes[i]->setBaseClassID(program.classes[i]->getBaseClassID());
			}
	}
	catch(const char *message) {
		Log::error("Interpreter::restore_state(): %s",message);
		// half-read classes are dropped without their destructors: no
		// script code runs on an unverified program
		for(int i = 0; i < program.classes.size(); i++) {
				delete program.classes[i];
			program.classes[i] = nullptr;
		}
		Parser sources(parser);
		clear();
		parser = sources;
		instances.putBack();
		if(pushed) pop_state();
		return 0;
	}
	pop_state();
	return 1;
}

/******************************************************************************\
*
* 5. Verification
*
\******************************************************************************/

/* Kinds of operand words, for the checks below (see Bytecode.h).
 */
namespace {
	
	enum {
		O_NONE = 0,
		O_CONST,		// constant index
		O_VAR,			// variable slot
		O_SWZ,			// swizzle code
		O_EVAR,			// extern variable
		O_EFUNC,		// extern function
		O_ECLASS,		// extern class
		O_ARRAY,		// array id
		O_CLASS,		// class id
		O_MEMBER,		// member variable id
		O_FUNC,			// function id
		O_NS,			// namespace number
		O_COUNT,		// argument count, -1 for an array
		O_CTOR,			// constructor of the preceding extern class
		O_METHOD,		// member function of the preceding extern class
		O_UMETHOD,		// array method
		O_ADDR,			// code address
	};
	
	struct OperandKinds {
		unsigned char kind[3];
	};
	
	const OperandKinds OPERANDS[NUM_OPCODES] = {
		{ { 0 } },																// nop
		{ { 0 } }, { { 0 } },													// pushx pushy
		{ { O_CONST } },														// pushc
		{ { O_VAR } }, { { O_VAR } }, { { O_VAR, O_SWZ } },						// pushv pushve pushvs
		{ { O_EVAR } }, { { O_EVAR } }, { { O_EVAR, O_SWZ } },					// pushev pusheve pushevs
		{ { O_ARRAY } }, { { O_ARRAY } }, { { O_ARRAY, O_VAR } },				// pushuaid pushuav pushuavv
		{ { O_ARRAY } }, { { O_ARRAY, O_SWZ } },								// pushuave pushuavs
		{ { O_CLASS } }, { { O_CLASS, O_MEMBER } }, { { O_CLASS, O_MEMBER } },	// pushuc pushucv pushucve
		{ { O_CLASS, O_MEMBER, O_SWZ } }, { { O_CLASS, O_ARRAY } },				// pushucvs pushucav
		{ { O_CLASS } },														// pushucc
		{ { 0 } }, { { 0 } }, { { 0 } },										// pop popx popy
		{ { O_VAR } }, { { O_VAR } }, { { O_VAR, O_SWZ } },						// popv popve popvs
		{ { O_ARRAY } }, { { O_ARRAY } }, { { O_ARRAY, O_VAR } },				// popuaid popuav popuavv
		{ { O_ARRAY } }, { { O_ARRAY, O_SWZ } },								// popuave popuavs
		{ { O_CLASS } },														// popuc
		{ { O_ADDR } }, { { O_FUNC } },											// call callf
		{ { O_NS, O_COUNT } }, { { O_NS, O_COUNT } },							// callfd callft
		{ { O_EFUNC } },														// callef
		{ { O_ARRAY } }, { { O_ARRAY, O_UMETHOD } },							// calluac calluaf
		{ { O_CLASS, O_COUNT } }, { { O_CLASS, O_FUNC, O_COUNT } },				// callucc callucf
		{ { O_CLASS, O_FUNC } },												// callucfc
		{ { O_ECLASS, O_CTOR } }, { { O_ECLASS, O_METHOD } },					// callecc callecf
		{ { O_NS, O_COUNT } }, { { O_COUNT } }, { { 0 } },						// callccd callcfd callcd
		{ { 0 } }, { { 0 } }, { { 0 } }, { { 0 } }, { { 0 } },					// inv one neg inc dec
		{ { O_VAR } }, { { O_VAR } },											// incv decv
		{ { 0 } }, { { 0 } }, { { 0 } }, { { 0 } }, { { 0 } },					// mul div mod add sub
		{ { 0 } }, { { 0 } }, { { 0 } }, { { 0 } }, { { 0 } },					// shl shr eq ne le
		{ { 0 } }, { { 0 } }, { { 0 } }, { { 0 } }, { { 0 } }, { { 0 } },		// ge lt gt band bxor bor
		{ { O_ADDR } }, { { O_ADDR } }, { { O_ADDR } }, { { O_ADDR } },			// jmp jz jnz jeq
		{ { O_ADDR } }, { { O_ADDR } }, { { O_ADDR } }, { { O_ADDR } },			// jne jle jge jlt
		{ { O_ADDR } }, { { O_ADDR } },											// jgt goto
		{ { 0 } }, { { O_FUNC } }, { { 0 } }, { { 0 } },						// gotod yield wait ret
		{ { O_NS, O_VAR, O_ADDR } },											// switch
		{ { O_VAR, O_VAR, O_ADDR } }, { { O_VAR, O_VAR, O_ADDR } },				// forlc forls
		{ { O_ARRAY, O_VAR, O_ADDR } }, { { O_ARRAY, O_VAR, O_ADDR } },			// forei fores
		{ { O_ARRAY, O_VAR, O_ADDR } }, { { O_ARRAY, O_VAR, O_ADDR } },			// foreki foreks
		{ { O_NS } },															// break
	};
	
	enum {
		RECORD_ARRAY = 0,
		RECORD_CLASS,
		RECORD_FUNCTION,
	};
	
	// a declaration id names an existing record of its scope
	int is_record(const Interpreter *interpreter,int id,int kind) {
		int ns = bytecodeNameSpace(id);
		int index = bytecodeIndex(id);
		if(ns >= interpreter->getNumNameSpaces()) return 0;
		const NameSpace *scope = interpreter->getNameSpace(ns);
		switch(kind) {
			case RECORD_ARRAY: return (index < scope->getNumArrays());
			case RECORD_CLASS: return (index < scope->getNumClasses());
			default: return (index < scope->getNumFunctions());
		}
	}
	
	// a code address: inside the code, or its end where a body ends
	int is_address(int address,int size,int end) {
		return (address >= 0 && (address < size || (end && address == size)));
	}
	
}

/* The scope tree must be a tree rooted at the first scope, since scopes
 * delete their children; every record must point into the tables.
 */
void Interpreter::verify_namespaces() const {
	int num = program.namespaces.size();
	if(num < 1 || program.namespaces[0]->getParent() != nullptr) error("global namespace is NULL\n");
	
	Vector<unsigned char> listed;
	listed.resize(num);
	for(int i = 0; i < num; i++) listed[i] = 0;
	for(int i = 0; i < num; i++) {
		const NameSpace *ns = program.namespaces[i];
		if(ns->getID() != i) error("bad namespace id %d\n",ns->getID());
		if(i > 0 && ns->getParent() == nullptr) error("namespace %d has no parent\n",i);
		for(int j = 0; j < ns->getNumChildren(); j++) {
			const NameSpace *child = ns->getChild(j);
			int id = child->getID();
			if(id <= 0 || id >= num || program.namespaces[id] != child || child->getParent() != ns || listed[id]) error("bad child of namespace %d\n",i);
			listed[id] = 1;
		}
	}
	for(int i = 1; i < num; i++) {
		if(listed[i] == 0) error("namespace %d is not a child of its parent\n",i);
		// the parent chain reaches the global scope without a cycle
		const NameSpace *ns = program.namespaces[i];
		int steps = 0;
		while(ns->getParent() && steps++ < num) ns = ns->getParent();
		if(ns != program.namespaces[0]) error("namespace %d is not under the global namespace\n",i);
	}
}

/* The code decodes instruction by instruction to its exact end, with valid
 * opcodes, operands in range and jumps inside the code; labels and waits
 * point into it.
 */
void Interpreter::verify_program() const {
	int size = program.code.size();
	if(size == 0) error("empty code\n");
	
	// the records of every scope point into the tables and the code
	int num = program.namespaces.size();
	for(int i = 0; i < num; i++) {
		const NameSpace *ns = program.namespaces[i];
		if(ns->getFunctionID() != -1 && is_record(this,ns->getFunctionID(),RECORD_FUNCTION) == 0) error("bad function of namespace %d\n",i);
		if(ns->getClassID() != -1 && is_record(this,ns->getClassID(),RECORD_CLASS) == 0) error("bad class of namespace %d\n",i);
		for(int j = 0; j < ns->getNumConstants(); j++) {
			if(in_range(ns->getConstantRecord(j).index,program.constants.size()) == 0) error("bad constant in namespace %d\n",i);
		}
		for(int j = 0; j < ns->getNumVariables(); j++) {
			if(in_range(ns->getVariableRecord(j).index,program.variables.size()) == 0) error("bad variable in namespace %d\n",i);
		}
		for(int j = 0; j < ns->getNumFunctions(); j++) {
			const NameSpace::NSFunction &f = ns->getFunctionRecord(j);
			int ok = (f.address == -1 || is_address(f.address,size,0));
			ok = ok && (f.end_address == -1 || is_address(f.end_address,size,1));
			ok = ok && (f.entry_address == -1 || is_address(f.entry_address,size,0));
			if(ok == 0) error("bad addresses %d %d %d of \"%s\" function in namespace %d\n",f.address,f.end_address,f.entry_address,f.name.get(),i);
			if(f.depth < 0) error("bad function depth in namespace %d\n",i);
			for(int k = 0; k < f.arguments.size(); k++) {
				const NameSpace::NSArgument &a = f.arguments[k];
				int ok = (a.array) ? is_record(this,a.slot,RECORD_ARRAY) : in_range(a.slot,program.variables.size());
				if(ok == 0) error("bad argument in namespace %d\n",i);
			}
		}
		for(int j = 0; j < ns->getNumClasses(); j++) {
			const NameSpace::NSClass &c = ns->getClassRecord(j);
			if(c.index != -1 && in_range(c.index,program.classes.size()) == 0) error("bad class in namespace %d\n",i);
			if(c.address != -1 && is_address(c.address,size,1) == 0) error("bad class address in namespace %d\n",i);
			if(c.end_address != -1 && is_address(c.end_address,size,1) == 0) error("bad class address in namespace %d\n",i);
		}
		const Map<int,int> &cases = const_cast<NameSpace*>(ns)->getCases();
		for(Map<int,int>::Iterator it = cases.begin(); it != cases.end(); ++it) {
			if(is_address(it->data,size,0) == 0) error("bad case address in namespace %d\n",i);
		}
	}
	
	int address = 0;
	while(address < size) {
		int opcode = program.code[address];
		int count = bytecodeSize(opcode);
		if(count < 0) error("bad opcode %d at 0x%04x\n",opcode,address);
		if(address + count >= size) error("truncated instruction at 0x%04x\n",address);
		int eclass = -1;
		for(int i = 0; i < count; i++) {
			int value = program.code[address + 1 + i];
			int ok = 1;
			switch(OPERANDS[opcode].kind[i]) {
				case O_CONST: ok = in_range(value,program.constants.size()); break;
				case O_VAR: ok = in_range(value,program.variables.size()); break;
				case O_SWZ: ok = ((value & 0x3f) <= 4 && ((unsigned int)value >> (6 + 6 * 4)) == 0); break;
				case O_EVAR: ok = in_range(value,registry.variables.size()); break;
				case O_EFUNC: ok = in_range(value,registry.functions.size()); break;
				case O_ECLASS: ok = in_range(value,registry.classes.size()); eclass = value; break;
				case O_ARRAY: ok = is_record(this,value,RECORD_ARRAY); break;
				case O_CLASS: ok = is_record(this,value,RECORD_CLASS); break;
				case O_MEMBER: ok = (bytecodeNameSpace(value) < program.namespaces.size()); break;
				case O_FUNC: ok = is_record(this,value,RECORD_FUNCTION); break;
				case O_NS: ok = in_range(value,program.namespaces.size()); break;
				case O_COUNT: ok = (value >= -1 && value <= STACK_SIZE); break;
				case O_CTOR: ok = (eclass != -1 && in_range(value,registry.classes[eclass].binding->get_num_constructors())); break;
				case O_METHOD: ok = (eclass != -1 && in_range(value,registry.classes[eclass].binding->get_num_functions())); break;
					case O_UMETHOD: ok = in_range(value,UserArray::NUM_FUNCTIONS); break;
				case O_ADDR: ok = is_address(value,size,0); break;
				default: break;
			}
			if(ok == 0) error("bad operand %d of \"%s\" at 0x%04x\n",value,get_opcode_name(opcode),address);
		}
		address += 1 + count;
	}
	
	for(Map<String,int>::Iterator it = program.labels.begin(); it != program.labels.end(); ++it) {
		if(is_address(it->data,size,0) == 0) error("bad address of \"%s\" label\n",it->key.get());
	}
	
	for(int i = 0; i < program.expressions.size(); i++) {
		const Expression &e = program.expressions[i];
		if(is_address(e.address,size,0) == 0 || is_address(e.end_address,size,1) == 0 || e.end_address < e.address) error("bad addresses of expression %d\n",i);
		if(e.scope_index != -1 && in_range(e.scope_index,program.namespaces.size()) == 0) error("bad scope of expression %d\n",i);
	}
	
		for(int i = 0; i < program.classes.size(); i++) {
			for(int j = 0; j < UserClass::NUM_SLOTS; j++) {
				int address = program.classes[i]->getOperator(j);
				if(address != -1 && is_address(address,size,0) == 0) error("bad operator address %d of class %d\n",address,i);
			}
		}
	
	// pairs of address and thread, each group closed by -1
	for(int i = 0; i < program.waits.size();) {
		if(program.waits[i] == -1) {
			i++;
			continue;
		}
		// a method frame's object before its pair
		if(program.waits[i] == -2) {
			if(i + 5 >= program.waits.size() || program.waits[i + 4] < 0) error("bad wait at %d\n",i);
			i += 4;
		}
		if(i + 1 >= program.waits.size() || is_address(program.waits[i],size,0) == 0) error("bad wait at %d\n",i);
		int thread = program.waits[i + 1];
		if(thread != -1 && (in_range(thread,program.threads.size()) == 0 || program.threads[thread] == nullptr)) error("bad wait thread %d\n",thread);
		i += 2;
	}
	if(program.waits.size() > 0 && program.waits[program.waits.size() - 1] != -1) error("bad end of waits\n");
}

/******************************************************************************\
*
* 6. Saved states with script hooks
*
\******************************************************************************/

/* The hooks run after the whole state, so what they write follows it in the
 * same order on both sides: classes in table order, then the script.
 */
static void run_hooks(Interpreter *interpreter,Vector<UserClass*> &classes,const Stream &stream,const char *function,int op_stream,int op_plain) {
		for(int i = 0; i < classes.size(); i++) {
			UserClass *c = classes[i];
			if(c == nullptr) continue;
			if(c->getOperator(op_stream) != -1) c->runOperator(op_stream,stream);
			else if(c->getOperator(op_plain) != -1) c->runOperator(op_plain);
		}
	if(interpreter->is_extern_class("Stream") && interpreter->isFunction(function,1)) {
		interpreter->runFunction(function,1,"Stream",&stream);
	} else if(interpreter->isFunction(function,0)) {
		interpreter->runFunction(function);
	}
}

int Interpreter::saveState(const Stream &stream) {
	try {
		push_state();
	} catch(const char *message) {
		Log::error("Interpreter::saveState(): %s",message);
		return 0;
	}
	int ret = 0;
	try {
		if(save_state(stream) == 0) error("can't save state\n");
		run_hooks(this,program.classes,stream,"__save__",17,15);
		ret = 1;
	}
	catch(const char *message) {
		Log::error("Interpreter::saveState(): %s",message);
	}
	pop_state();
	return ret;
}

int Interpreter::restoreState(const Stream &stream) {
	try {
		push_state();
	} catch(const char *message) {
		Log::error("Interpreter::restoreState(): %s",message);
		return 0;
	}
	int ret = 0;
	StateInstances instances(this);
	try {
		// nothing of the previous program, its source map included, stays
		clear();
		if(restore_state(stream) == 0) error("can't restore state\n");
		run_hooks(this,program.classes,stream,"__restore__",18,16);
		ret = 1;
	}
	catch(const char *message) {
		Log::error("Interpreter::restoreState(): %s",message);
		clear();
		instances.putBack();
	}
	pop_state();
	return ret;
}

/******************************************************************************\
*
* 7. Cache
*
\******************************************************************************/

/* A cache made by another build of the compiler (an older one wrote no
 * magic or identity at all) may hold code that this one would not emit, so
 * it is never restored.
 */
unsigned int Interpreter::getCompilerIdentity() {
	return VELMORA_SCRIPT_COMPILER_IDENTITY;
}

int Interpreter::read_cache_header(const Stream &stream,unsigned int &options,int &length,unsigned int &crc) const {
	// a short file reads zeros, which match no magic (nor the state after it)
	if(stream.readInt() != CACHE_MAGIC || stream.readUInt() != getCompilerIdentity()) return 0;
	options = stream.readUInt();
	length = stream.readInt();
	crc = stream.readUInt();
	return 1;
}

/* The cache is saved like every user file (FileSave): another engine may
 * have the old cache mapped, and rewriting it in place would cut the pages
 * from under that reader. A cache that cannot be written is removed, so
 * that no stale one is left behind; one whose folder takes no new file is
 * skipped quietly.
 */
int Interpreter::save_cache(const char *name,int length,unsigned int crc) {
	Buffer buffer;
	int saved = (buffer.writeInt(CACHE_MAGIC) && buffer.writeUInt(getCompilerIdentity()) && buffer.writeUInt(get_cache_options()) &&
		buffer.writeInt(length) && buffer.writeUInt(crc) && save_state(buffer));
	FileSave file;
	if(file.openPath(name) == 0) return 0;
	if(saved) {
		file.write(buffer.getData(),1,(unsigned int)buffer.getSize());
		if(file.commit()) return 1;
	}
	file.discard();
	Log::error("Interpreter::save_cache(): can't write \"%s\" file\n",name);
	struct stat st;
	if(stat(file.getTarget(),&st) == 0 && S_ISREG(st.st_mode)) unlink(file.getTarget());
	return 0;
}
