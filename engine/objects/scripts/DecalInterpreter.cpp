/* DecalInterpreter: the Decal script class and the three decal node classes.
 */

#include "objects/scripts/DecalInterpreter.h"
#include "objects/decals/Decal.h"
#include "objects/decals/DecalOmni.h"
#include "objects/decals/DecalOrtho.h"
#include "objects/decals/DecalProj.h"
#include "base/Log.h"
#include "engine/scripts/EngineInterpreter.h"
#include "render/materials/Material.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternClass.h"

namespace {

// There is no cast here, so T::clone() must itself return a pointer that converts to T*. That
// gives each node class a clone typed as its own class, where decal_clone hands back a plain
// Decal*.
template <class T> T *clone_of(T *decal) { return decal->clone(); }
// the node's own kind answers
Decal *decal_clone(Decal *decal) { return static_cast<Decal*>(decal->clone()); }
// These three take the decal as their first argument and are registered through add_function,
// unlike the members that addFunction binds directly.
void decal_clear(Decal *decal) { decal->clear(); }
void decal_create(Decal *decal) { decal->create(); }
void decal_release(Decal *decal) { decal->release(); }

// Attaches the save and restore handlers for T. The three node classes are made this way; Decal is
// not, so it carries no state handlers of its own.
template <class T> ExternClass<T> *make_class() {
	return MakeExternClassSaveRestoreState<T>(ExternClassSaveState<T>,ExternClassRestoreState<T>);
}

} // namespace

/*
 */
DecalInterpreter::DecalInterpreter(EngineInterpreter *host) : EngineInterpreterBase(host) {
	// A null host registers nothing. As init() is static and keeps no state, it can also be called
	// directly with an interpreter.
	if(host) init(host->getInterpreter());
}

DecalInterpreter::~DecalInterpreter() {
	
}

void DecalInterpreter::init(Interpreter *interpreter) {
	
	// Looked up before anything is created, because a missing Node ends init() early: the error is
	// logged and none of the four decal classes is registered.
	ExternClassBase *node = interpreter->getExternClass("Node");
	if(node == nullptr) {
		Log::error("DecalInterpreter::init(): can't find Node class\n");
		return;
	}
	
	// Decal gets no constructor: it holds the functions shared by the node classes below, which
	// name this same pointer as their base. It must therefore be built before them.
	ExternClass<Decal> *decal = MakeExternClass<Decal>();
	decal->addFunction("setDecalMask",&Decal::setDecalMask);
	decal->addFunction("getDecalMask",&Decal::getDecalMask);
	decal->addFunction("setOffset",&Decal::setOffset);
	decal->addFunction("getOffset",&Decal::getOffset);
	decal->addFunction("setLifeTime",&Decal::setLifeTime);
	decal->addFunction("getLifeTime",&Decal::getLifeTime);
	decal->addFunction("setFadeTime",&Decal::setFadeTime);
	decal->addFunction("getFadeTime",&Decal::getFadeTime);
	decal->addFunction("setMaterial",&Decal::setMaterial);
	decal->addFunction("getMaterial",&Decal::getMaterial);
	decal->addFunction("getMaterialName",&Decal::getMaterialName);
	decal->add_function("clear",MakeExternClassFunction(decal_clear));
	decal->add_function("create",MakeExternClassFunction(decal_create));
	decal->add_function("release",MakeExternClassFunction(decal_release));
	decal->add_function("clone",MakeExternClassFunction(decal_clone));
	decal->addBaseClass(node);
	interpreter->addExternClass("Decal",decal);
	
	ExternClass<DecalOmni> *omni = make_class<DecalOmni>();
	// The template arguments are the C++ constructor's parameter types, here one float and a
	// string. If that constructor's signature changes, this list has to change with it.
	omni->add_constructor(MakeExternClassConstructor<DecalOmni,float,const char*>());
	omni->addFunction("setRadius",&DecalOmni::setRadius);
	omni->addFunction("getRadius",&DecalOmni::getRadius);
	omni->addFunction("setZNear",&DecalOmni::setZNear);
	omni->addFunction("getZNear",&DecalOmni::getZNear);
	// Registered again although Decal already has a clone, so that this one is typed as DecalOmni
	// rather than Decal. A new decal class needs the same line.
	omni->add_function("clone",MakeExternClassFunction(clone_of<DecalOmni>));
	omni->addBaseClass(decal);
	interpreter->addExternClass("DecalOmni",omni);
	
	ExternClass<DecalProj> *proj = make_class<DecalProj>();
	// Three floats come before the string here, against one for DecalOmni.
	proj->add_constructor(MakeExternClassConstructor<DecalProj,float,float,float,const char*>());
	proj->addFunction("setRadius",&DecalProj::setRadius);
	proj->addFunction("getRadius",&DecalProj::getRadius);
	proj->addFunction("setFov",&DecalProj::setFov);
	proj->addFunction("getFov",&DecalProj::getFov);
	proj->addFunction("setAspect",&DecalProj::setAspect);
	proj->addFunction("getAspect",&DecalProj::getAspect);
	proj->addFunction("setZNear",&DecalProj::setZNear);
	proj->addFunction("getZNear",&DecalProj::getZNear);
	proj->add_function("clone",MakeExternClassFunction(clone_of<DecalProj>));
	proj->addBaseClass(decal);
	interpreter->addExternClass("DecalProj",proj);
	
	// Takes the same argument types as DecalProj, so a script that mixes up the two class names is
	// not stopped by the argument list.
	ExternClass<DecalOrtho> *ortho = make_class<DecalOrtho>();
	ortho->add_constructor(MakeExternClassConstructor<DecalOrtho,float,float,float,const char*>());
	ortho->addFunction("setRadius",&DecalOrtho::setRadius);
	ortho->addFunction("getRadius",&DecalOrtho::getRadius);
	ortho->addFunction("setWidth",&DecalOrtho::setWidth);
	ortho->addFunction("getWidth",&DecalOrtho::getWidth);
	ortho->addFunction("setHeight",&DecalOrtho::setHeight);
	ortho->addFunction("getHeight",&DecalOrtho::getHeight);
	ortho->addFunction("setZNear",&DecalOrtho::setZNear);
	ortho->addFunction("getZNear",&DecalOrtho::getZNear);
	ortho->add_function("clone",MakeExternClassFunction(clone_of<DecalOrtho>));
	ortho->addBaseClass(decal);
	interpreter->addExternClass("DecalOrtho",ortho);
}
