/* EngineInterpreter: the engine's host for one script program.
 *
 * A host owns its interpreter and one binding object per engine module, so
 * that every script program (the system script, the world's, the editor's and
 * the expression evaluator's) sees the whole script API. Named functions run
 * with the bindings' queued callbacks delivered just before and after them.
 *
 * The extern lists hold what the embedding program exports to scripts; every
 * host created afterwards registers its own clone of each entry.
 */

#ifndef __VELMORA_ENGINE_INTERPRETER_H__
#define __VELMORA_ENGINE_INTERPRETER_H__

#include "base/Base.h"
#include "base/String.h"
#include "base/Vector.h"

class Stream;
class Interpreter;
class EngineInterpreterBase;
class ExternVariableBase;
class ExternFunctionBase;
class ExternClassBase;

/*
 */
class VELMORA_API EngineInterpreter {
		
	public:
		
		EngineInterpreter();
		virtual ~EngineInterpreter();
		
		Interpreter *getInterpreter() const;
		const char *getVersion() const;
		
		// every binding's begin() and end(), around any script code
		void begin();
		void end();
		
		void clear();
		
		// 1 on success; a null cache compiles without one
		int load(const char *path,const char *cache);
		
		// -1 when nothing ran and nothing failed, 0 on a failure, else the
		// function's integer result
		int runFunction(const char *name,int flag);
		int runFunction(const char *name,const Stream &stream,int flag);
		int runWaits();
		
		int loadWorld();
		int saveWorld();
		int saveState(const Stream &stream);
		int restoreState(const Stream &stream);
		
		// the program's text into the file, or to the console without a path
		void disassemble(const char *path) const;
		void analyze(const char *path) const;
		
		// whether the running interpreter belongs to the system, world or
		// editor script
		int isSystem() const;
		int isWorld() const;
		int isEditor() const;
		
		// the hosts of the system, world and editor scripts, null when none
		static EngineInterpreter *getSystem();
		static EngineInterpreter *getWorld();
		static EngineInterpreter *getEditor();
		
		// exports of the embedding program
		struct ExternVariable {
			String name;
			ExternVariableBase *variable;
		};
		struct ExternFunction {
			String name;
			ExternFunctionBase *function;
		};
		struct ExternClass {
			String name;
			ExternClassBase *binding;
		};
		
		static int addExternDefine(const char *name);
		static int addExternLibrary(const char *name);
		static ExternVariableBase *addExternVariable(const char *name,ExternVariableBase *variable);
		static ExternFunctionBase *addExternFunction(const char *name,ExternFunctionBase *function);
		static ExternClassBase *addExternClass(const char *name,ExternClassBase *binding);
		static void clearExterns();
		
		static Vector<String> extern_defines;
		static Vector<String> extern_libraries;
		static Vector<ExternVariable> extern_variables;
		static Vector<ExternFunction> extern_functions;
		static Vector<ExternClass> extern_classes;
		
	protected:
		
		// appends a binding after the module bindings; the host owns it
		void addBinding(EngineInterpreterBase *binding);
		// the bindings in the order every walk visits them
		int getNumBindings() const { return interpreters.size(); }
		EngineInterpreterBase *getBinding(int num) const { return interpreters[num]; }
		
	private:
		
		EngineInterpreter(const EngineInterpreter&) = delete;
		EngineInterpreter &operator=(const EngineInterpreter&) = delete;
		
		// the engine's own script API, then the exports
		void init(Interpreter *interpreter);
		
		// the "log", "engine", "engine.app", "engine.config" and "engine.memory"
		// libraries and the constants (EngineInterpreterLibrary.cpp), and the
		// calls between scripts (EngineInterpreterCalls.cpp)
		static void init_library(Interpreter *interpreter);
		static void init_app_library(Interpreter *interpreter);
		static void init_calls(Interpreter *interpreter);
		
		Interpreter *interpreter;
		Vector<EngineInterpreterBase*> interpreters;
};

#endif /* __VELMORA_ENGINE_INTERPRETER_H__ */
