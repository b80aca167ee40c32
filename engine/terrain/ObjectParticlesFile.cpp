/* ObjectParticles: world elements and saved states.
 *
 * The writer writes every key; the reader takes any subset, applies a mean
 * and spread pair only when both halves are there and appends forces and
 * deflectors to those the object has.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "terrain/ObjectParticles.h"

namespace {

// Copies a particle object's settings between XML world elements and its own setters and getters.
// One table of member pointers drives both directions, so loading and saving walk the same keys in
// the same order. Forces and deflectors are lists of unknown length and are handled apart, as
// repeated child elements with one set of properties each. The state methods instead pass a stream
// to the particles member first and to the Object base second, and restoring must follow that
// order.
typedef void (ObjectParticles::*IntSetter)(int);
typedef int (ObjectParticles::*IntGetter)() const;
typedef void (ObjectParticles::*FloatSetter)(float);
typedef float (ObjectParticles::*FloatGetter)() const;
typedef void (ObjectParticles::*PairSetter)(float,float);
typedef void (ObjectParticles::*VecSetter)(const vec3&);
typedef const vec3 &(ObjectParticles::*VecGetter)() const;

// BOOL uses the same int setter and getter as INT; the two kinds differ only in which XML call
// reads or writes the value.
enum { INT, BOOL, FLOAT, VEC, PAIR };

// the keys in the order they are written
struct Key {
	// Decides which of the member pointers below may be called. The others are null, and calling
	// through a null member pointer is undefined, so each switch on the kind must use only its own
	// group.
	int kind;
	const char *name;
	// Null except for PAIR, where name holds the key of the mean and this the key of the spread.
	const char *spread;
	IntSetter set_int; IntGetter get_int;
	FloatSetter set_float; FloatGetter get_float;
	VecSetter set_vec; VecGetter get_vec;
	// A pair has one setter for both numbers but a getter for each, which is why loading needs
	// both values at hand before it can call anything.
	PairSetter set_pair; FloatGetter get_mean; FloatGetter get_spread;
};

// The initialisers are positional: twelve values in the order of the fields of Key. A field added
// to or moved in Key needs the same change in all four macros. The type of the field also selects
// the overload, so an accessor with another signature does not compile.
#define KEY_I(K,N,S,G) { K, N, nullptr, &ObjectParticles::S, &ObjectParticles::G, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr }
#define KEY_F(N,S,G) { FLOAT, N, nullptr, nullptr, nullptr, &ObjectParticles::S, &ObjectParticles::G, nullptr, nullptr, nullptr, nullptr, nullptr }
#define KEY_V(N,S,G) { VEC, N, nullptr, nullptr, nullptr, nullptr, nullptr, &ObjectParticles::S, &ObjectParticles::G, nullptr, nullptr, nullptr }
#define KEY_P(N,SP,S,M,D) { PAIR, N, SP, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &ObjectParticles::S, &ObjectParticles::M, &ObjectParticles::D }

// A new setting needs just one line here to be both loaded and saved. Setters run in this order
// whatever the order of the elements in the file. Changing a key string makes worlds saved under
// the old one keep the object's current value without any message.
const Key keys[] = {
	KEY_I(INT,"particles_type",setParticlesType,getParticlesType),
	KEY_I(BOOL,"warming",setWarming,getWarming),
	KEY_I(BOOL,"depth_sort",setDepthSort,getDepthSort),
	KEY_I(BOOL,"variation_x",setVariationX,getVariationX),
	KEY_I(BOOL,"variation_y",setVariationY,getVariationY),
	KEY_I(BOOL,"intersection",setIntersection,getIntersection),
	KEY_I(BOOL,"collision",setCollision,getCollision),
	KEY_I(BOOL,"clipping",setClipping,getClipping),
	KEY_F("spawn_rate",setSpawnRate,getSpawnRate),
	KEY_F("spawn_scale",setSpawnScale,getSpawnScale),
	KEY_F("spawn_threshold",setSpawnThreshold,getSpawnThreshold),
	KEY_I(INT,"physical_mask",setPhysicalMask,getPhysicalMask),
	KEY_F("physical_mass",setPhysicalMass,getPhysicalMass),
	KEY_F("length_stretch",setLengthStretch,getLengthStretch),
	KEY_F("linear_damping",setLinearDamping,getLinearDamping),
	KEY_F("angular_damping",setAngularDamping,getAngularDamping),
	KEY_F("growth_damping",setGrowthDamping,getGrowthDamping),
	KEY_F("restitution",setRestitution,getRestitution),
	KEY_F("roughness",setRoughness,getRoughness),
	KEY_F("visible_distance",setVisibleDistance,getVisibleDistance),
	KEY_F("fade_distance",setFadeDistance,getFadeDistance),
	KEY_F("fade_attenuation",setFadeAttenuation,getFadeAttenuation),
	KEY_I(INT,"emitter_type",setEmitterType,getEmitterType),
	KEY_I(BOOL,"emitter_enabled",setEmitterEnabled,isEmitterEnabled),
	KEY_I(INT,"emitter_sequence",setEmitterSequence,getEmitterSequence),
	KEY_V("emitter_size",setEmitterSize,getEmitterSize),
	KEY_V("emitter_direction",setEmitterDirection,getEmitterDirection),
	KEY_V("emitter_spread",setEmitterSpread,getEmitterSpread),
	KEY_P("delay_mean","delay_spread",setDelay,getDelayMean,getDelaySpread),
	KEY_P("period_mean","period_spread",setPeriod,getPeriodMean,getPeriodSpread),
	KEY_P("duration_mean","duration_spread",setDuration,getDurationMean,getDurationSpread),
	KEY_P("life_mean","life_spread",setLife,getLifeMean,getLifeSpread),
	KEY_P("velocity_mean","velocity_spread",setVelocity,getVelocityMean,getVelocitySpread),
	KEY_P("angle_mean","angle_spread",setAngle,getAngleMean,getAngleSpread),
	KEY_P("rotation_mean","rotation_spread",setRotation,getRotationMean,getRotationSpread),
	KEY_P("radius_mean","radius_spread",setRadius,getRadiusMean,getRadiusSpread),
	KEY_P("growth_mean","growth_spread",setGrowth,getGrowthMean,getGrowthSpread),
	KEY_V("gravity",setGravity,getGravity),
};

#undef KEY_I
#undef KEY_F
#undef KEY_V
#undef KEY_P

const int num_keys = (int)(sizeof(keys) / sizeof(keys[0]));

// the current value overwritten by the element's numbers when it is there
vec3 read_vec3(const Xml *xml,const char *name,vec3 v) {
	// The vector arrives by value, so a missing element simply returns the caller's number.
	// Writing three floats from x on relies on x, y and z lying next to each other.
	if(xml->isChild(name)) xml->getChild(name)->getFloatArrayData(&v.x,3);
	return v;
}

// Works on a copy, like read_vec3, and goes through a plain array filled with the current elements
// first. The index order must stay the same as in write_mat4, or a saved transform would come back
// rearranged.
mat4 read_mat4(const Xml *xml,const char *name,mat4 m) {
	if(xml->isChild(name)) {
		float values[16];
		for(int i = 0; i < 16; i++) values[i] = m[i];
		xml->getChild(name)->getFloatArrayData(values,16);
		for(int i = 0; i < 16; i++) m[i] = values[i];
	}
	return m;
}

void write_mat4(Xml *xml,const char *name,const mat4 &m) {
	float values[16];
	for(int i = 0; i < 16; i++) values[i] = m[i];
	xml->addChild(name)->setFloatArrayData(values,16);
}

} // namespace

/*
 */
int ObjectParticles::loadWorld(const Xml *xml) {
	// Keys without an element are skipped silently, so the object keeps what it had.
	for(int i = 0; i < num_keys; i++) {
		const Key &k = keys[i];
		switch(k.kind) {
			case INT: if(xml->isChild(k.name)) (this->*k.set_int)(xml->getChild(k.name)->getIntData()); break;
			case BOOL: if(xml->isChild(k.name)) (this->*k.set_int)(xml->getChild(k.name)->getBoolData()); break;
			case FLOAT: if(xml->isChild(k.name)) (this->*k.set_float)(xml->getChild(k.name)->getFloatData()); break;
			// Unlike the other kinds, the setter runs even when the key is absent, and is then
			// given the current value again.
			case VEC: (this->*k.set_vec)(read_vec3(xml,k.name,(this->*k.get_vec)())); break;
			case PAIR:
				// With life_mean present but life_spread absent, for example, neither number is
				// applied and the old pair stays.
				if(xml->isChild(k.name) && xml->isChild(k.spread)) {
					float spread = xml->getChild(k.spread)->getFloatData();
					float mean = xml->getChild(k.name)->getFloatData();
					(this->*k.set_pair)(mean,spread);
				}
				break;
		}
	}
	// Elements may share a name here, so the children are walked by index instead of looked up.
	// Loading into an object with 2 forces from an element with 3 leaves it with 5.
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		if(strcmp(x->getName().get(),"force") != 0) continue;
		// The new force's index addresses it in the setters below; a property without an element
		// keeps the value addForce() gave it.
		int n = addForce();
		if(x->isChild("attached")) setForceAttached(n,x->getChild("attached")->getBoolData());
		// The new force's own transform serves as the default, so the setter can be called without
		// testing for the element.
		setForceTransform(n,read_mat4(x,"transform",getForceTransform(n)));
		if(x->isChild("radius")) setForceRadius(n,x->getChild("radius")->getFloatData());
		if(x->isChild("attenuation")) setForceAttenuation(n,x->getChild("attenuation")->getFloatData());
		if(x->isChild("attractor")) setForceAttractor(n,x->getChild("attractor")->getFloatData());
		if(x->isChild("rotator")) setForceRotator(n,x->getChild("rotator")->getFloatData());
	}
	// A second pass over the same children, so all forces are added before the first deflector
	// even when the file mixes them.
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		if(strcmp(x->getName().get(),"deflector") != 0) continue;
		int n = addDeflector();
		if(x->isChild("type")) setDeflectorType(n,x->getChild("type")->getIntData());
		if(x->isChild("attached")) setDeflectorAttached(n,x->getChild("attached")->getBoolData());
		setDeflectorTransform(n,read_mat4(x,"transform",getDeflectorTransform(n)));
		setDeflectorSize(n,read_vec3(x,"size",getDeflectorSize(n)));
		if(x->isChild("restitution")) setDeflectorRestitution(n,x->getChild("restitution")->getFloatData());
		if(x->isChild("roughness")) setDeflectorRoughness(n,x->getChild("roughness")->getFloatData());
	}
	// The base part comes last and alone decides the result; nothing above makes the load fail.
	return Object::loadWorld(xml);
}

int ObjectParticles::saveWorld(Xml *xml) const {
	for(int i = 0; i < num_keys; i++) {
		const Key &k = keys[i];
		switch(k.kind) {
			case INT: xml->addChild(k.name)->setIntData((this->*k.get_int)()); break;
			// The getter returns an int; setBoolData() keeps the element in the form that
			// getBoolData() reads on loading.
			case BOOL: xml->addChild(k.name)->setBoolData((this->*k.get_int)()); break;
			case FLOAT: xml->addChild(k.name)->setFloatData((this->*k.get_float)()); break;
			case VEC: xml->addChild(k.name)->setFloatArrayData(&(this->*k.get_vec)().x,3); break;
			case PAIR:
				// Mean and spread become two sibling elements, and both are needed for the pair to
				// be accepted on loading.
				xml->addChild(k.name)->setFloatData((this->*k.get_mean)());
				xml->addChild(k.spread)->setFloatData((this->*k.get_spread)());
				break;
		}
	}
	// Written in index order, which the loading loop keeps when it adds them again.
	for(int i = 0; i < getNumForces(); i++) {
		Xml *x = xml->addChild("force");
		x->addChild("attached")->setBoolData(isForceAttached(i));
		write_mat4(x,"transform",getForceTransform(i));
		x->addChild("radius")->setFloatData(getForceRadius(i));
		x->addChild("attenuation")->setFloatData(getForceAttenuation(i));
		x->addChild("attractor")->setFloatData(getForceAttractor(i));
		x->addChild("rotator")->setFloatData(getForceRotator(i));
	}
	for(int i = 0; i < getNumDeflectors(); i++) {
		Xml *x = xml->addChild("deflector");
		x->addChild("type")->setIntData(getDeflectorType(i));
		x->addChild("attached")->setBoolData(isDeflectorAttached(i));
		write_mat4(x,"transform",getDeflectorTransform(i));
		// Copied by component into an array of its own, in the x, y, z order that read_vec3
		// expects.
		float size[3] = { getDeflectorSize(i).x, getDeflectorSize(i).y, getDeflectorSize(i).z };
		x->addChild("size")->setFloatArrayData(size,3);
		x->addChild("restitution")->setFloatData(getDeflectorRestitution(i));
		x->addChild("roughness")->setFloatData(getDeflectorRoughness(i));
	}
	return Object::saveWorld(xml);
}

/*
 */
int ObjectParticles::saveState(const Stream &stream) const {
	// The particles come before the base part in the stream. If they fail, the base part is not
	// written at all.
	if(particles->saveState(stream) == 0) {
		Log::error("ObjectParticles::saveState(): can't save particles state\n");
		return 0;
	}
	return Object::saveState(stream);
}

int ObjectParticles::restoreState(const Stream &stream) {
	// Must read first what saveState() wrote first. On failure the method returns before the base
	// part is read, so the node state is left as it was.
	if(particles->restoreState(stream) == 0) {
		Log::error("ObjectParticles::restoreState(): can't restore particles state\n");
		return 0;
	}
	// the node part switches the object on, which restarts the emitter: the
	// saved game's emitter goes on with its own schedule and random stream
	unsigned int seed = particles->getSeed();
	// The seed and these three times have to be taken between the two restores: earlier they would
	// belong to the emitter before loading, later to the restarted one.
	double delay = particles->getDelayLeft();
	double period = particles->getPeriodLeft();
	double duration = particles->getDurationLeft();
	int ret = Object::restoreState(stream);
	// Put back whatever the base returned, so the emitter continues from the saved values even
	// when ret reports a failure.
	particles->setSeed(seed);
	particles->setSchedule(delay,period,duration);
	return ret;
}
