/* LightInterpreter: the Light script class and the five light node classes.
 */

#include "world/scripts/LightInterpreter.h"
#include "world/lights/Light.h"
#include "world/lights/LightOmni.h"
#include "world/lights/LightProb.h"
#include "world/lights/LightProj.h"
#include "world/lights/LightSpot.h"
#include "world/lights/LightWorld.h"
#include "base/Log.h"
#include "engine/scripts/EngineInterpreter.h"
#include "image/Image.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"

namespace {

// Resolves the script array behind the id through the current interpreter, so it has to be called
// while the script's own context is current. It fills the caller's buffer, which must hold
// NUM_COEFFICIENTS entries, and returns that same pointer so that the call can stand directly as
// an argument.
const vec3 *read_coefficients(const Variable &id,vec3 *coefficients) {
	const Vector<Variable> &array = Interpreter::get()->getArrayVector(id.getIntSafe());
	// The size must match exactly: a longer array is refused as well as a shorter one. The test
	// has to come before the loop, which indexes a fixed number of entries whatever the array
	// holds. Both setCoefficients forms report under this one name.
	if(array.size() != LightProb::NUM_COEFFICIENTS) Interpreter::error("light_prob_set_coefficients(): bad array size\n");
	for(int i = 0; i < LightProb::NUM_COEFFICIENTS; i++) coefficients[i] = array[i].getVec3Safe();
	return coefficients;
}

// The one-array form of the script's setCoefficients. The values pass through a stack buffer that
// exists only until this function returns.
void light_prob_set_coefficients(LightProb *prob,const Variable &id) {
	vec3 coefficients[LightProb::NUM_COEFFICIENTS];
	prob->setCoefficients(read_coefficients(id,coefficients));
}

// both arrays are read before the probe changes
void light_prob_set_coefficients_lerp(LightProb *prob,const Variable &id0,const Variable &id1,float k) {
	vec3 a[LightProb::NUM_COEFFICIENTS];
	vec3 b[LightProb::NUM_COEFFICIENTS];
	read_coefficients(id0,a);
	read_coefficients(id1,b);
	// Plain linear blend per coefficient, written back over a; each step reads only its own index,
	// so no input is lost early. With a = 2 and b = 6, k = 0.25 gives 2 + 4 * 0.25 = 3. k is not
	// clamped: 0 gives a, 1 gives b, and 1.5 goes past b to 8.
	for(int i = 0; i < LightProb::NUM_COEFFICIENTS; i++) a[i] = a[i] + (b[i] - a[i]) * k;
	prob->setCoefficients(a);
}

void light_prob_get_coefficients(LightProb *prob,const Variable &id) {
	// Held by reference, because the results are delivered by writing into the script's own array;
	// a copy would leave the script with its old contents.
	Vector<Variable> &array = Interpreter::get()->getArrayVector(id.getIntSafe());
	// Whatever length the script passed in, the array ends with exactly the count that
	// read_coefficients() demands, so it can be handed straight back to setCoefficients. Earlier
	// entries are overwritten.
	array.resize(LightProb::NUM_COEFFICIENTS);
	const vec3 *coefficients = prob->getCoefficients();
	for(int i = 0; i < LightProb::NUM_COEFFICIENTS; i++) array[i].setVec3(coefficients[i]);
}

// Turns the member clone() into a free function taking the object first, the form add_function()
// is given here. The result keeps the concrete type T, so T::clone() must return something
// convertible to T*.
template <class T> T *clone_of(T *light) { return light->clone(); }
// Light has its own version because of the cast, which fixes the result type as Light*. A
// static_cast checks nothing at run time, so it relies on the clone of a light being a light.
Light *light_clone(Light *light) { return static_cast<Light*>(light->clone()); }

// Creates a class description with the save and restore state functions for T attached. The five
// concrete lights go through here; Light itself does not.
template <class T> ExternClass<T> *make_class() {
	return MakeExternClassSaveRestoreState<T>(ExternClassSaveState<T>,ExternClassRestoreState<T>);
}

} // namespace

/*
 */
LightInterpreter::LightInterpreter(EngineInterpreter *host) : EngineInterpreterBase(host) {
	// With a null host nothing is registered. init() uses its interpreter without a test, so this
	// check is what keeps a null host from being dereferenced.
	if(host) init(host->getInterpreter());
}

LightInterpreter::~LightInterpreter() {
	
}

// Registers the base before the classes built on it: Node is looked up, Light is based on Node,
// and the five concrete classes are based on the Light description made here. The quoted names are
// what scripts call, so renaming one breaks existing scripts even though the C++ still compiles.
void LightInterpreter::init(Interpreter *interpreter) {
	
	ExternClassBase *node = interpreter->getExternClass("Node");
	// Leaves before any description is created, so a context without Node gets none of the light
	// classes rather than some of them. The caller is told only through the log, as init() returns
	// nothing.
	if(node == nullptr) {
		Log::error("LightInterpreter::init(): can't find Node class\n");
		return;
	}
	
	// No constructor is added and no state functions are attached, so this class serves as the
	// shared base that carries the common light settings. A setting bound here need not be
	// repeated in the five classes below.
	ExternClass<Light> *light = MakeExternClass<Light>();
	light->addFunction("setLightMask",&Light::setLightMask);
	light->addFunction("getLightMask",&Light::getLightMask);
	light->addFunction("setReflectionMask",&Light::setReflectionMask);
	light->addFunction("getReflectionMask",&Light::getReflectionMask);
	light->addFunction("setDeferred",&Light::setDeferred);
	light->addFunction("getDeferred",&Light::getDeferred);
	light->addFunction("setColor",&Light::setColor);
	light->addFunction("getColor",&Light::getColor);
	light->addFunction("setMultiplier",&Light::setMultiplier);
	light->addFunction("getMultiplier",&Light::getMultiplier);
	light->addFunction("setAttenuation",&Light::setAttenuation);
	light->addFunction("getAttenuation",&Light::getAttenuation);
	light->addFunction("setDiffuseScale",&Light::setDiffuseScale);
	light->addFunction("getDiffuseScale",&Light::getDiffuseScale);
	light->addFunction("setSpecularScale",&Light::setSpecularScale);
	light->addFunction("getSpecularScale",&Light::getSpecularScale);
	light->addFunction("setSpecularPower",&Light::setSpecularPower);
	light->addFunction("getSpecularPower",&Light::getSpecularPower);
	light->addFunction("setShadow",&Light::setShadow);
	light->addFunction("getShadow",&Light::getShadow);
	light->addFunction("setTranslucent",&Light::setTranslucent);
	light->addFunction("getTranslucent",&Light::getTranslucent);
	light->addFunction("setShadowSize",&Light::setShadowSize);
	light->addFunction("getShadowSize",&Light::getShadowSize);
	light->addFunction("setTranslucentSize",&Light::setTranslucentSize);
	light->addFunction("getTranslucentSize",&Light::getTranslucentSize);
	light->addFunction("setShadowOffset",&Light::setShadowOffset);
	light->addFunction("getShadowOffset",&Light::getShadowOffset);
	light->addFunction("setShadowAmbient",&Light::setShadowAmbient);
	light->addFunction("getShadowAmbient",&Light::getShadowAmbient);
	light->addFunction("setShadowBias",&Light::setShadowBias);
	light->addFunction("getShadowBias",&Light::getShadowBias);
	light->addFunction("setShadowSlope",&Light::setShadowSlope);
	light->addFunction("getShadowSlope",&Light::getShadowSlope);
	light->addFunction("setShadowSoftness",&Light::setShadowSoftness);
	light->addFunction("getShadowSoftness",&Light::getShadowSoftness);
	light->addFunction("setTranslucentBias",&Light::setTranslucentBias);
	light->addFunction("getTranslucentBias",&Light::getTranslucentBias);
	light->addFunction("setDeferredDistance",&Light::setDeferredDistance);
	light->addFunction("getDeferredDistance",&Light::getDeferredDistance);
	light->addFunction("setVisibleDistance",&Light::setVisibleDistance);
	light->addFunction("getVisibleDistance",&Light::getVisibleDistance);
	light->addFunction("setShadowDistance",&Light::setShadowDistance);
	light->addFunction("getShadowDistance",&Light::getShadowDistance);
	light->addFunction("setFadeDistance",&Light::setFadeDistance);
	light->addFunction("getFadeDistance",&Light::getFadeDistance);
	// addFunction() takes member pointers, while add_function() takes a wrapped free function such
	// as light_clone. Each concrete class below binds "clone" again so that the result has its own
	// type instead of Light.
	light->add_function("clone",MakeExternClassFunction(light_clone));
	light->addBaseClass(node);
	interpreter->addExternClass("Light",light);
	
	ExternClass<LightProb> *prob = make_class<LightProb>();
	prob->add_constructor(MakeExternClassConstructor<LightProb,const vec4&,const vec3&>());
	prob->addFunction("setRadius",&LightProb::setRadius);
	prob->addFunction("getRadius",&LightProb::getRadius);
	prob->add_function("setCoefficients",MakeExternClassFunction(light_prob_set_coefficients,"[]"));
	// Shares its script name with the line above; the two differ in their arguments, one array
	// against two arrays and k. The string has one [] for each array id, and k gets no mark.
	prob->add_function("setCoefficients",MakeExternClassFunction(light_prob_set_coefficients_lerp,"[],[]"));
	prob->add_function("getCoefficients",MakeExternClassFunction(light_prob_get_coefficients,"[]"));
	prob->addFunction("setImageTexture",&LightProb::setImageTexture);
	// The cast names the exact signature to bind, the const one taking an Image&. The bare address
	// of an overloaded member would not tell the template which function is meant.
	prob->addFunction("getImageTexture",static_cast<void (LightProb::*)(Image&) const>(&LightProb::getImageTexture));
	prob->add_function("clone",MakeExternClassFunction(clone_of<LightProb>));
	prob->addBaseClass(light);
	interpreter->addExternClass("LightProb",prob);
	
	ExternClass<LightSpot> *spot = make_class<LightSpot>();
	spot->add_constructor(MakeExternClassConstructor<LightSpot,const vec4&,float>());
	spot->addFunction("setRadius",&LightSpot::setRadius);
	spot->addFunction("getRadius",&LightSpot::getRadius);
	spot->add_function("clone",MakeExternClassFunction(clone_of<LightSpot>));
	spot->addBaseClass(light);
	interpreter->addExternClass("LightSpot",spot);
	
	ExternClass<LightOmni> *omni = make_class<LightOmni>();
	// The string has one comma-separated slot per constructor argument: those of the vec4 and vec3
	// are empty, and the last gives the const char* a default of 0. The slots must be kept in step
	// when an argument is added.
	omni->add_constructor(MakeExternClassConstructor<LightOmni,const vec4&,const vec3&,const char*>(",,0"));
	omni->addFunction("setRadius",&LightOmni::setRadius);
	omni->addFunction("getRadius",&LightOmni::getRadius);
	omni->addFunction("setImageTextureName",&LightOmni::setImageTextureName);
	omni->addFunction("getImageTextureName",&LightOmni::getImageTextureName);
	omni->addFunction("setShadowMask",&LightOmni::setShadowMask);
	omni->addFunction("getShadowMask",&LightOmni::getShadowMask);
	omni->add_function("clone",MakeExternClassFunction(clone_of<LightOmni>));
	omni->addBaseClass(light);
	interpreter->addExternClass("LightOmni",omni);
	
	ExternClass<LightProj> *proj = make_class<LightProj>();
	// Four arguments here, hence three commas before the 0, so that the default still falls on the
	// const char* and not on the second float.
	proj->add_constructor(MakeExternClassConstructor<LightProj,const vec4&,float,float,const char*>(",,,0"));
	proj->addFunction("setRadius",&LightProj::setRadius);
	proj->addFunction("getRadius",&LightProj::getRadius);
	proj->addFunction("setFov",&LightProj::setFov);
	proj->addFunction("getFov",&LightProj::getFov);
	proj->addFunction("setZNear",&LightProj::setZNear);
	proj->addFunction("getZNear",&LightProj::getZNear);
	// Bound without a setter, so scripts can read the projection but not assign it through this
	// class.
	proj->addFunction("getProjection",&LightProj::getProjection);
	proj->addFunction("setImageTextureName",&LightProj::setImageTextureName);
	proj->addFunction("getImageTextureName",&LightProj::getImageTextureName);
	proj->add_function("clone",MakeExternClassFunction(clone_of<LightProj>));
	proj->addBaseClass(light);
	interpreter->addExternClass("LightProj",proj);
	
	ExternClass<LightWorld> *world = make_class<LightWorld>();
	world->add_constructor(MakeExternClassConstructor<LightWorld,const vec4&>());
	world->addFunction("setScattering",&LightWorld::setScattering);
	world->addFunction("getScattering",&LightWorld::getScattering);
	world->addFunction("setShadowRange",&LightWorld::setShadowRange);
	world->addFunction("getShadowRange",&LightWorld::getShadowRange);
	world->addFunction("setShadowDistribute",&LightWorld::setShadowDistribute);
	world->addFunction("getShadowDistribute",&LightWorld::getShadowDistribute);
	world->addFunction("setShadowNumSplits",&LightWorld::setShadowNumSplits);
	world->addFunction("getShadowNumSplits",&LightWorld::getShadowNumSplits);
	world->add_function("clone",MakeExternClassFunction(clone_of<LightWorld>));
	world->addBaseClass(light);
	interpreter->addExternClass("LightWorld",world);
}
