/* SoundInterpreter: "engine.sound" and the three sound classes.
 */

#include "base/Log.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"
#include "sound/AmbientSource.h"
#include "sound/Sound.h"
#include "sound/scripts/SoundInterpreter.h"
#include "sound/SoundReverb.h"
#include "sound/SoundSource.h"

namespace {

/* The root is looked up at each call, so a script that outlives it gets a
 * script error instead of a stale object.
 */
Sound *get_sound() {
	// Nothing after this test looks at the pointer again: the wrappers below call straight through
	// the result. They therefore rely on error() not coming back here, because falling through to
	// the return would hand them null.
	if(engine.sound == nullptr) Interpreter::error("engine.sound: sound is not initialized\n");
	return engine.sound;
}

// These free functions give the library plain function pointers to register. Each fetches the root
// through get_sound() when it runs, so registration itself never touches engine.sound, and a root
// created or replaced later is picked up by the next call.
void sound_set_enabled(int enabled) { get_sound()->setEnabled(enabled); }
int sound_is_enabled() { return get_sound()->isEnabled(); }
void sound_set_scale(float scale) { get_sound()->setScale(scale); }
float sound_get_scale() { return get_sound()->getScale(); }
void sound_set_volume(float volume) { get_sound()->setVolume(volume); }
float sound_get_volume() { return get_sound()->getVolume(); }
void sound_set_doppler(float doppler) { get_sound()->setDoppler(doppler); }
float sound_get_doppler() { return get_sound()->getDoppler(); }
void sound_set_velocity(float velocity) { get_sound()->setVelocity(velocity); }
float sound_get_velocity() { return get_sound()->getVelocity(); }
void sound_set_adaptation(float adaptation) { get_sound()->setAdaptation(adaptation); }
float sound_get_adaptation() { return get_sound()->getAdaptation(); }
// The name goes to the root as the script gave it, and the int result goes back unchanged, so a
// script has to test it to notice a failed load or save.
int sound_load_settings(const char *name) { return get_sound()->loadSettings(name); }
int sound_save_settings(const char *name) { return get_sound()->saveSettings(name); }

/* The world's binding registers the script class Node before this one; a
 * host without it gets the node classes without a base.
 */
ExternClassBase *get_node_class(Interpreter *interpreter) {
	// Asking first keeps a missing class from being requested by name at all. The null returned
	// below is a normal result that init() must test before each use.
	if(interpreter->is_extern_class("Node") == 0) {
		// This goes to the log and not to Interpreter::error(), since init() carries on: the
		// library and all three classes are still registered. The message names init() because
		// that is the caller.
		Log::error("SoundInterpreter::init(): can't find \"Node\" class\n");
		return nullptr;
	}
	return interpreter->getExternClass("Node");
}

} // namespace

/*
 */
SoundInterpreter::SoundInterpreter(EngineInterpreter *host) : EngineInterpreterBase(host) {
	// With a null host the object is built but nothing is registered. init() is static and uses no
	// member, so it can also be run directly on an interpreter, which must not be null because it
	// is dereferenced at once.
	if(host) init(host->getInterpreter());
}

// The body takes back nothing that init() registered, so destroying this object is no way to
// unload the bindings.
SoundInterpreter::~SoundInterpreter() {
	
}

/*
 */
void SoundInterpreter::init(Interpreter *interpreter) {
	
	// The lookup happens once, and the same pointer serves SoundSource and SoundReverb. Node must
	// therefore be registered before init() runs; adding it afterwards does not give these two
	// classes a base.
	ExternClassBase *node = get_node_class(interpreter);
	
	// The library name is repeated as the prefix of every function name below, so renaming it
	// means changing those strings as well.
	interpreter->addExternLibrary("engine.sound");
	// The wrapper's own signature is what gets bound, so changing its parameters or return type
	// changes what scripts pass and receive.
	interpreter->addExternFunction("engine.sound.setEnabled",MakeExternFunction(sound_set_enabled));
	interpreter->addExternFunction("engine.sound.isEnabled",MakeExternFunction(sound_is_enabled));
	interpreter->addExternFunction("engine.sound.setScale",MakeExternFunction(sound_set_scale));
	interpreter->addExternFunction("engine.sound.getScale",MakeExternFunction(sound_get_scale));
	interpreter->addExternFunction("engine.sound.setVolume",MakeExternFunction(sound_set_volume));
	interpreter->addExternFunction("engine.sound.getVolume",MakeExternFunction(sound_get_volume));
	interpreter->addExternFunction("engine.sound.setDoppler",MakeExternFunction(sound_set_doppler));
	interpreter->addExternFunction("engine.sound.getDoppler",MakeExternFunction(sound_get_doppler));
	interpreter->addExternFunction("engine.sound.setVelocity",MakeExternFunction(sound_set_velocity));
	interpreter->addExternFunction("engine.sound.getVelocity",MakeExternFunction(sound_get_velocity));
	interpreter->addExternFunction("engine.sound.setAdaptation",MakeExternFunction(sound_set_adaptation));
	interpreter->addExternFunction("engine.sound.getAdaptation",MakeExternFunction(sound_get_adaptation));
	interpreter->addExternFunction("engine.sound.loadSettings",MakeExternFunction(sound_load_settings));
	interpreter->addExternFunction("engine.sound.saveSettings",MakeExternFunction(sound_save_settings));
	
	// Each class is bound in the same order: create the description with its save and restore
	// functions, add constructor and methods, set the base if there is one, and hand it over under
	// its script name last. init() does not delete the description after that.
	ExternClass<AmbientSource> *a = MakeExternClassSaveRestoreState<AmbientSource>(ExternClassSaveState<AmbientSource>,ExternClassRestoreState<AmbientSource>);
	// The string lines up with the two constructor arguments: nothing for the name before the
	// comma, and 0 for the int after it. Adding or reordering arguments means changing the string
	// too.
	a->add_constructor(MakeExternClassConstructor<AmbientSource,const char*,int>(",0"));
	// Methods are bound by address with no cast, which works while each has a single overload. A
	// second overload in the C++ class would make the address ambiguous here and call for an
	// explicit cast.
	a->addFunction("getLength",&AmbientSource::getLength);
	a->addFunction("getSampleName",&AmbientSource::getSampleName);
	a->addFunction("setLoop",&AmbientSource::setLoop);
	a->addFunction("getLoop",&AmbientSource::getLoop);
	a->addFunction("setTime",&AmbientSource::setTime);
	a->addFunction("getTime",&AmbientSource::getTime);
	a->addFunction("setPitch",&AmbientSource::setPitch);
	a->addFunction("getPitch",&AmbientSource::getPitch);
	a->addFunction("setGain",&AmbientSource::setGain);
	a->addFunction("getGain",&AmbientSource::getGain);
	a->addFunction("play",&AmbientSource::play);
	a->addFunction("pause",&AmbientSource::pause);
	a->addFunction("stop",&AmbientSource::stop);
	a->addFunction("isPlaying",&AmbientSource::isPlaying);
	a->addFunction("isPaused",&AmbientSource::isPaused);
	a->addFunction("isStopped",&AmbientSource::isStopped);
	// No base is set for this class even when Node was found, so it is the same in every host.
	interpreter->addExternClass("AmbientSource",a);
	
	// All the methods bound for AmbientSource are bound again here under the same names. The two
	// script classes share no description, so a change to a common method has to be made in both
	// blocks.
	ExternClass<SoundSource> *s = MakeExternClassSaveRestoreState<SoundSource>(ExternClassSaveState<SoundSource>,ExternClassRestoreState<SoundSource>);
	s->add_constructor(MakeExternClassConstructor<SoundSource,const char*,int>(",0"));
	s->addFunction("getLength",&SoundSource::getLength);
	s->addFunction("getSampleName",&SoundSource::getSampleName);
	s->addFunction("setLoop",&SoundSource::setLoop);
	s->addFunction("getLoop",&SoundSource::getLoop);
	s->addFunction("setOcclusion",&SoundSource::setOcclusion);
	s->addFunction("getOcclusion",&SoundSource::getOcclusion);
	s->addFunction("setTime",&SoundSource::setTime);
	s->addFunction("getTime",&SoundSource::getTime);
	s->addFunction("setPitch",&SoundSource::setPitch);
	s->addFunction("getPitch",&SoundSource::getPitch);
	s->addFunction("setGain",&SoundSource::setGain);
	s->addFunction("getGain",&SoundSource::getGain);
	s->addFunction("setRoomRolloff",&SoundSource::setRoomRolloff);
	s->addFunction("getRoomRolloff",&SoundSource::getRoomRolloff);
	s->addFunction("setAirAbsorption",&SoundSource::setAirAbsorption);
	s->addFunction("getAirAbsorption",&SoundSource::getAirAbsorption);
	s->addFunction("setMinDistance",&SoundSource::setMinDistance);
	s->addFunction("getMinDistance",&SoundSource::getMinDistance);
	s->addFunction("setMaxDistance",&SoundSource::setMaxDistance);
	s->addFunction("getMaxDistance",&SoundSource::getMaxDistance);
	s->addFunction("setConeInnerAngle",&SoundSource::setConeInnerAngle);
	s->addFunction("getConeInnerAngle",&SoundSource::getConeInnerAngle);
	s->addFunction("setConeOuterAngle",&SoundSource::setConeOuterAngle);
	s->addFunction("getConeOuterAngle",&SoundSource::getConeOuterAngle);
	s->addFunction("setConeOuterGain",&SoundSource::setConeOuterGain);
	s->addFunction("getConeOuterGain",&SoundSource::getConeOuterGain);
	s->addFunction("setConeOuterGainHF",&SoundSource::setConeOuterGainHF);
	s->addFunction("getConeOuterGainHF",&SoundSource::getConeOuterGainHF);
	s->addFunction("play",&SoundSource::play);
	s->addFunction("pause",&SoundSource::pause);
	s->addFunction("stop",&SoundSource::stop);
	s->addFunction("isPlaying",&SoundSource::isPlaying);
	s->addFunction("isPaused",&SoundSource::isPaused);
	s->addFunction("isStopped",&SoundSource::isStopped);
	// Bound for the two node classes but not for AmbientSource.
	s->addFunction("clone",&SoundSource::clone);
	// Without Node the class is still registered and keeps its own methods, but inherits none from
	// a script base. The base is set before the description is handed over.
	if(node) s->addBaseClass(node);
	interpreter->addExternClass("SoundSource",s);
	
	ExternClass<SoundReverb> *r = MakeExternClassSaveRestoreState<SoundReverb>(ExternClassSaveState<SoundReverb>,ExternClassRestoreState<SoundReverb>);
	// One vec3, and no string of defaults as the two source classes have.
	r->add_constructor(MakeExternClassConstructor<SoundReverb,const vec3&>());
	// The script name and the method address are independent, so the compiler does not notice a
	// name paired with the wrong method of this class. Every setter in this block has a getter of
	// the same name; keep the pairs together when adding one.
	r->addFunction("setSize",&SoundReverb::setSize);
	r->addFunction("getSize",&SoundReverb::getSize);
	r->addFunction("setThreshold",&SoundReverb::setThreshold);
	r->addFunction("getThreshold",&SoundReverb::getThreshold);
	r->addFunction("setGain",&SoundReverb::setGain);
	r->addFunction("getGain",&SoundReverb::getGain);
	r->addFunction("setGainLF",&SoundReverb::setGainLF);
	r->addFunction("getGainLF",&SoundReverb::getGainLF);
	r->addFunction("setGainHF",&SoundReverb::setGainHF);
	r->addFunction("getGainHF",&SoundReverb::getGainHF);
	r->addFunction("setRoomRolloff",&SoundReverb::setRoomRolloff);
	r->addFunction("getRoomRolloff",&SoundReverb::getRoomRolloff);
	r->addFunction("setAirAbsorption",&SoundReverb::setAirAbsorption);
	r->addFunction("getAirAbsorption",&SoundReverb::getAirAbsorption);
	r->addFunction("setDensity",&SoundReverb::setDensity);
	r->addFunction("getDensity",&SoundReverb::getDensity);
	r->addFunction("setDiffusion",&SoundReverb::setDiffusion);
	r->addFunction("getDiffusion",&SoundReverb::getDiffusion);
	r->addFunction("setEchoTime",&SoundReverb::setEchoTime);
	r->addFunction("getEchoTime",&SoundReverb::getEchoTime);
	r->addFunction("setEchoDepth",&SoundReverb::setEchoDepth);
	r->addFunction("getEchoDepth",&SoundReverb::getEchoDepth);
	r->addFunction("setModulationTime",&SoundReverb::setModulationTime);
	r->addFunction("getModulationTime",&SoundReverb::getModulationTime);
	r->addFunction("setModulationDepth",&SoundReverb::setModulationDepth);
	r->addFunction("getModulationDepth",&SoundReverb::getModulationDepth);
	r->addFunction("setDecayTime",&SoundReverb::setDecayTime);
	r->addFunction("getDecayTime",&SoundReverb::getDecayTime);
	r->addFunction("setDecayLFRatio",&SoundReverb::setDecayLFRatio);
	r->addFunction("getDecayLFRatio",&SoundReverb::getDecayLFRatio);
	r->addFunction("setDecayHFRatio",&SoundReverb::setDecayHFRatio);
	r->addFunction("getDecayHFRatio",&SoundReverb::getDecayHFRatio);
	r->addFunction("setReflectionGain",&SoundReverb::setReflectionGain);
	r->addFunction("getReflectionGain",&SoundReverb::getReflectionGain);
	r->addFunction("setReflectionDelay",&SoundReverb::setReflectionDelay);
	r->addFunction("getReflectionDelay",&SoundReverb::getReflectionDelay);
	r->addFunction("setLateReverbGain",&SoundReverb::setLateReverbGain);
	r->addFunction("getLateReverbGain",&SoundReverb::getLateReverbGain);
	r->addFunction("setLateReverbDelay",&SoundReverb::setLateReverbDelay);
	r->addFunction("getLateReverbDelay",&SoundReverb::getLateReverbDelay);
	r->addFunction("clone",&SoundReverb::clone);
	if(node) r->addBaseClass(node);
	interpreter->addExternClass("SoundReverb",r);
}
