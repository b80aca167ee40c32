/* EngineInterpreter: the host of one script program.
 *
 * Sections: the exports of the embedding program; construction; loading and
 * running; world files and saved states; listings; which script runs.
 *
 * The engine's own script API is registered by EngineInterpreterLibrary.cpp
 * and EngineInterpreterCalls.cpp.
 */

#include <stdio.h>
#include <string.h>

#include "base/Log.h"
#include "base/Timer.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "filesystem/FileSave.h"
#include "filesystem/scripts/FileSystemInterpreter.h"
#include "game/scripts/GameInterpreter.h"
#include "gui/scripts/GuiInterpreter.h"
#include "players/scripts/ControlsInterpreter.h"
#include "players/scripts/PlayerInterpreter.h"
#include "objects/scripts/ObjectInterpreter.h"
#include "render/materials/RenderInterpreter.h"
#include "script/EngineInterpreterBase.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"
#include "sound/scripts/SoundInterpreter.h"
#include "world/editor/Editor.h"
#include "world/World.h"
#include "world/scripts/WorldInterpreter.h"
#include "world/scripts/LightInterpreter.h"
#include "objects/scripts/DecalInterpreter.h"
#include "physics/scripts/PhysicsInterpreter.h"

/******************************************************************************\
*
* Exports of the embedding program
*
\******************************************************************************/

Vector<String> EngineInterpreter::extern_defines;
Vector<String> EngineInterpreter::extern_libraries;
Vector<EngineInterpreter::ExternVariable> EngineInterpreter::extern_variables;
Vector<EngineInterpreter::ExternFunction> EngineInterpreter::extern_functions;
Vector<EngineInterpreter::ExternClass> EngineInterpreter::extern_classes;

/*
 */
static int append_unique(Vector<String> &list,const char *text) {
	if(text == nullptr) return 0;
	for(int i = 0; i < list.size(); i++) {
		if(list[i] == text) return 1;
	}
	list.append(String(text));
	return 1;
}

int EngineInterpreter::addExternDefine(const char *name) {
	return append_unique(extern_defines,name);
}

int EngineInterpreter::addExternLibrary(const char *name) {
	return append_unique(extern_libraries,name);
}

ExternVariableBase *EngineInterpreter::addExternVariable(const char *name,ExternVariableBase *variable) {
	ExternVariable v;
	v.name = name;
	v.variable = variable;
	extern_variables.append(v);
	return variable;
}

ExternFunctionBase *EngineInterpreter::addExternFunction(const char *name,ExternFunctionBase *function) {
	ExternFunction f;
	f.name = name;
	f.function = function;
	extern_functions.append(f);
	return function;
}

ExternClassBase *EngineInterpreter::addExternClass(const char *name,ExternClassBase *binding) {
	ExternClass c;
	c.name = name;
	c.binding = binding;
	extern_classes.append(c);
	return binding;
}

// the prototypes belong to the embedding program's adapters
void EngineInterpreter::clearExterns() {
	extern_defines.destroy();
	extern_libraries.destroy();
	extern_variables.destroy();
	extern_functions.destroy();
	extern_classes.destroy();
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
EngineInterpreter::EngineInterpreter() {
	interpreter = new Interpreter();
	init(interpreter);
	
	// The module bindings, in the order every walk visits them: GUI, world,
	// sound, lights, decals, objects, controls, players, render, game,
	// physics, file system. Modules that are not part of the build have none.
	interpreters.append(new GuiInterpreter(this));
	interpreters.append(new WorldInterpreter(this));
	interpreters.append(new SoundInterpreter(this));
	interpreters.append(new LightInterpreter(this));
	interpreters.append(new DecalInterpreter(this));
	interpreters.append(new ObjectInterpreter(this));
	interpreters.append(new ControlsInterpreter(this));
	interpreters.append(new PlayerInterpreter(this));
	interpreters.append(new RenderInterpreter(this));
	interpreters.append(new GameInterpreter(this));
	interpreters.append(new PhysicsInterpreter(this));
	interpreters.append(new FileSystemInterpreter(this));
}

EngineInterpreter::~EngineInterpreter() {
	begin();
	interpreter->clear();
	end();
	for(int i = 0; i < interpreters.size(); i++) {
		delete interpreters[i];
	}
	interpreters.destroy();
	delete interpreter;
}

/*
 */
void EngineInterpreter::init(Interpreter *interpreter) {
	
	// the engine's own libraries
	init_library(interpreter);
	init_calls(interpreter);
	init_app_library(interpreter);
	
	// the exports, each host with clones of its own
	for(int i = 0; i < extern_libraries.size(); i++) {
		interpreter->addExternLibrary(extern_libraries[i].get());
	}
	// the interpreter logs a clone that it refuses and leaves it to us
	for(int i = 0; i < extern_variables.size(); i++) {
		const ExternVariable &v = extern_variables[i];
		if(v.variable == nullptr) continue;
		ExternVariableBase *clone = v.variable->clone();
		int num = interpreter->getNumExternVariables();
		interpreter->addExternVariable(v.name.get(),clone);
		if(interpreter->getNumExternVariables() == num) delete clone;
	}
	for(int i = 0; i < extern_functions.size(); i++) {
		const ExternFunction &f = extern_functions[i];
		if(f.function == nullptr) continue;
		ExternFunctionBase *clone = f.function->clone();
		int num = interpreter->getNumExternFunctions();
		interpreter->addExternFunction(f.name.get(),clone);
		if(interpreter->getNumExternFunctions() == num) delete clone;
	}
	for(int i = 0; i < extern_classes.size(); i++) {
		const ExternClass &c = extern_classes[i];
		if(c.binding == nullptr) continue;
		ExternClassBase *clone = c.binding->clone();
		int num = interpreter->getNumExternClasses();
		interpreter->addExternClass(c.name.get(),clone);
		if(interpreter->getNumExternClasses() == num) delete clone;
	}
}

void EngineInterpreter::addBinding(EngineInterpreterBase *binding) {
	if(binding) interpreters.append(binding);
}

/*
 */
Interpreter *EngineInterpreter::getInterpreter() const {
	return interpreter;
}

const char *EngineInterpreter::getVersion() const {
	return interpreter->getVersion();
}

/*
 */
void EngineInterpreter::begin() {
	for(int i = 0; i < interpreters.size(); i++) {
		interpreters[i]->begin();
	}
}

void EngineInterpreter::end() {
	for(int i = 0; i < interpreters.size(); i++) {
		interpreters[i]->end();
	}
}

/*
 */
void EngineInterpreter::clear() {
	begin();
	for(int i = 0; i < interpreters.size(); i++) {
		interpreters[i]->clear();
	}
	interpreter->clear();
	end();
}

/******************************************************************************\
*
* Loading and running
*
\******************************************************************************/

/* The defines stay with the interpreter, and a host loads again after a
 * clear: names that are already defined are skipped rather than warned about.
 */
static void define_names(Interpreter *interpreter,const char *list) {
	String name;
	for(const char *s = list; ; s++) {
		if(*s == ',' || *s == '\0') {
			if(name.size() && interpreter->isDefined(name.get()) == 0) interpreter->setDefines(name.get());
			name.clear();
			if(*s == '\0') break;
		} else if(*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') {
			name += *s;
		}
	}
}

int EngineInterpreter::load(const char *path,const char *cache) {
	long long begin_time = Timer::getTime();
	
	define_names(interpreter,"HAS_OPENGL,HAS_OPENAL");
	for(int i = 0; i < extern_defines.size(); i++) {
		define_names(interpreter,extern_defines[i].get());
	}
	
	begin();
	int ret = interpreter->load(path,cache);
	end();
	
	if(ret) Log::message("Loading \"%s\" %dms\n",path,(int)((Timer::getTime() - begin_time) / 1000));
	return ret;
}

// without a program there is nothing to run, and nothing to complain about
static int is_loaded(const Interpreter *interpreter) {
	return (interpreter->getGlobalNameSpace() != nullptr);
}

/* The modules keep 32 nested activations. A call beyond them stops the
 * script that asked for it; without one it is only refused.
 */
static int can_enter(const char *func) {
	if(GuiInterpreter::getDepth() < GuiInterpreter::STACK_SIZE) return 1;
	Interpreter *current = Interpreter::get();
	if(current && current->getNumStates() > 0) Interpreter::error("EngineInterpreter::%s(): too many nested script calls\n",func);
	Log::error("EngineInterpreter::%s(): too many nested script calls\n",func);
	return 0;
}

/* The bindings deliver what they queued for the script right before and
 * right after the function, so that the function sees a settled state.
 */
int EngineInterpreter::runFunction(const char *name,int flag) {
	if(can_enter("runFunction") == 0) return 0;
	begin();
	int ret = -1;
	if(flag) {
		for(int i = 0; i < interpreters.size(); i++) {
			if(interpreters[i]->run() == 0) ret = 0;
		}
	}
	if(is_loaded(interpreter) && name && interpreter->isFunction(name,0)) {
		Variable value = interpreter->runFunction(name);
		if(value.getType() == VARIABLE_INT) ret = value.getInt();
	}
	if(flag) {
		for(int i = 0; i < interpreters.size(); i++) {
			if(interpreters[i]->run() == 0) ret = 0;
		}
	}
	end();
	return ret;
}

int EngineInterpreter::runFunction(const char *name,const Stream &stream,int flag) {
	if(can_enter("runFunction") == 0) return 0;
	begin();
	int ret = -1;
	if(flag) {
		for(int i = 0; i < interpreters.size(); i++) {
			if(interpreters[i]->run(stream) == 0) ret = 0;
		}
	}
	if(is_loaded(interpreter) && name) {
		int run = 0;
		Variable value;
		if(interpreter->isFunction(name,1)) {
			value = interpreter->runFunction(name,1,"Stream",(void*)&stream);
			run = 1;
		} else if(interpreter->isFunction(name,0)) {
			value = interpreter->runFunction(name);
			run = 1;
		}
		if(run && value.getType() == VARIABLE_INT) ret = value.getInt();
	}
	if(flag) {
		for(int i = 0; i < interpreters.size(); i++) {
			if(interpreters[i]->run(stream) == 0) ret = 0;
		}
	}
	end();
	return ret;
}

/*
 */
int EngineInterpreter::runWaits() {
	if(can_enter("runWaits") == 0) return 0;
	begin();
	int ret = interpreter->runWaits();
	end();
	return ret;
}

/******************************************************************************\
*
* World files and saved states
*
\******************************************************************************/

/* Each walk stops at the first binding that fails: a later block would be
 * read from or written after a broken one.
 */
int EngineInterpreter::loadWorld() {
	begin();
	int ret = 1;
	for(int i = 0; i < interpreters.size() && ret; i++) {
		ret = (interpreters[i]->loadWorld() != 0);
	}
	end();
	return ret;
}

int EngineInterpreter::saveWorld() {
	begin();
	int ret = 1;
	for(int i = 0; i < interpreters.size() && ret; i++) {
		ret = (interpreters[i]->saveWorld() != 0);
	}
	end();
	return ret;
}

int EngineInterpreter::saveState(const Stream &stream) {
	begin();
	int ret = (interpreter->saveState(stream) != 0);
	for(int i = 0; i < interpreters.size() && ret; i++) {
		ret = (interpreters[i]->saveState(stream) != 0);
	}
	end();
	return ret;
}

int EngineInterpreter::restoreState(const Stream &stream) {
	begin();
	int ret = (interpreter->restoreState(stream) != 0);
	for(int i = 0; i < interpreters.size() && ret; i++) {
		ret = (interpreters[i]->restoreState(stream) != 0);
	}
	end();
	return ret;
}

/******************************************************************************\
*
* Listings
*
\******************************************************************************/

/* Writing a listing takes long enough to distort the frame timing.
 */
static void write_listing(const String &text,const char *path,const char *func) {
	App *app = App::get();
	if(app) app->stopFps();
	if(path) {
		// a listing that can't be written whole leaves the previous one
		if(FileSave::save(path,text.get(),text.size()) == 0) {
			Log::error("Interpreter::%s(): can't create \"%s\" file\n",func,path);
			if(engine.engine) engine.engine->dialogError("Can't create file");
		}
	} else if(engine.console) {
		engine.console->puts(text);
	} else {
		fputs(text.get(),stdout);
	}
	if(app) app->startFps();
}

void EngineInterpreter::disassemble(const char *path) const {
	write_listing(interpreter->disassemble(),path,"disassemble");
}

void EngineInterpreter::analyze(const char *path) const {
	write_listing(interpreter->analyze(),path,"analyze");
}

/******************************************************************************\
*
* Which script runs
*
\******************************************************************************/

/*
 */
EngineInterpreter *EngineInterpreter::getSystem() {
	return engine.interpreter;
}

/* The world and the editor registry own the hosts of their scripts; each
 * is null while no such script is loaded.
 */
EngineInterpreter *EngineInterpreter::getWorld() {
	return (engine.world) ? engine.world->getInterpreter() : nullptr;
}

EngineInterpreter *EngineInterpreter::getEditor() {
	return (engine.editor) ? engine.editor->getInterpreter() : nullptr;
}

/*
 */
int EngineInterpreter::isSystem() const {
	return (Interpreter::get() != nullptr && Interpreter::get() == interpreter);
}

int EngineInterpreter::isWorld() const {
	EngineInterpreter *world = getWorld();
	return (world != nullptr && Interpreter::get() != nullptr && Interpreter::get() == world->getInterpreter());
}

int EngineInterpreter::isEditor() const {
	EngineInterpreter *editor = getEditor();
	return (editor != nullptr && Interpreter::get() != nullptr && Interpreter::get() == editor->getInterpreter());
}
