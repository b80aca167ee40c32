/* ObjectGrass: world elements and saved states.
 *
 * The state is little-endian on every machine; a reader sees short reads and
 * refuses a state that ends early instead of applying zeros.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "terrain/ObjectGrass.h"

namespace {

// Keeps the grass parameters in two forms: named XML elements for a world and a fixed run of bytes
// for a state. Both walk the same two tables, one of single floats and one of mean and spread
// pairs. XML finds a value by its name and lets it be absent, while the byte form finds it by
// position and needs it complete. Restoring therefore reads into locals first and touches the
// grass only when its whole part has arrived. The base class part comes last in both directions.
typedef void (*PairSetter)(ObjectGrass &grass,const vec4 &mean,const vec4 &spread);
typedef const vec4 &(*VecGetter)(const ObjectGrass &grass);

// The setters take mean and spread in one call, so a row carries two names and two getters but a
// single setter.
struct Pair {
	const char *mean;
	const char *spread;
	PairSetter set;
	VecGetter get_mean;
	VecGetter get_spread;
};

// Row order is also byte order in the state: swapping the first two rows would load scale values
// from older states as aspect. XML goes by the names and would not notice.
const Pair pairs[4] = {
	{ "scale_mean", "scale_spread", [](ObjectGrass &g,const vec4 &m,const vec4 &d) { g.setScale(m,d); }, [](const ObjectGrass &g) -> const vec4& { return g.getScaleMean(); }, [](const ObjectGrass &g) -> const vec4& { return g.getScaleSpread(); } },
	{ "aspect_mean", "aspect_spread", [](ObjectGrass &g,const vec4 &m,const vec4 &d) { g.setAspect(m,d); }, [](const ObjectGrass &g) -> const vec4& { return g.getAspectMean(); }, [](const ObjectGrass &g) -> const vec4& { return g.getAspectSpread(); } },
	{ "height_mean", "height_spread", [](ObjectGrass &g,const vec4 &m,const vec4 &d) { g.setHeight(m,d); }, [](const ObjectGrass &g) -> const vec4& { return g.getHeightMean(); }, [](const ObjectGrass &g) -> const vec4& { return g.getHeightSpread(); } },
	{ "offset_mean", "offset_spread", [](ObjectGrass &g,const vec4 &m,const vec4 &d) { g.setOffset(m,d); }, [](const ObjectGrass &g) -> const vec4& { return g.getOffsetMean(); }, [](const ObjectGrass &g) -> const vec4& { return g.getOffsetSpread(); } },
};

typedef void (*FloatSetter)(ObjectGrass &grass,float value);
typedef float (*FloatGetter)(const ObjectGrass &grass);

struct FloatKey {
	const char *name;
	FloatSetter set;
	FloatGetter get;
};

// The loops and the values array repeat the 9, so a new row means changing them too. It also
// shifts the bytes after it in the state, which makes older states unreadable.
const FloatKey floats[9] = {
	{ "visible_distance", [](ObjectGrass &g,float v) { g.setVisibleDistance(v); }, [](const ObjectGrass &g) { return g.getVisibleDistance(); } },
	{ "fade_distance", [](ObjectGrass &g,float v) { g.setFadeDistance(v); }, [](const ObjectGrass &g) { return g.getFadeDistance(); } },
	{ "fade_attenuation", [](ObjectGrass &g,float v) { g.setFadeAttenuation(v); }, [](const ObjectGrass &g) { return g.getFadeAttenuation(); } },
	{ "size_x", [](ObjectGrass &g,float v) { g.setSizeX(v); }, [](const ObjectGrass &g) { return g.getSizeX(); } },
	{ "size_y", [](ObjectGrass &g,float v) { g.setSizeY(v); }, [](const ObjectGrass &g) { return g.getSizeY(); } },
	{ "step", [](ObjectGrass &g,float v) { g.setStep(v); }, [](const ObjectGrass &g) { return g.getStep(); } },
	{ "density", [](ObjectGrass &g,float v) { g.setDensity(v); }, [](const ObjectGrass &g) { return g.getDensity(); } },
	{ "threshold", [](ObjectGrass &g,float v) { g.setThreshold(v); }, [](const ObjectGrass &g) { return g.getThreshold(); } },
	{ "angle", [](ObjectGrass &g,float v) { g.setAngle(v); }, [](const ObjectGrass &g) { return g.getAngle(); } },
};

// reads that remember a short read
struct Reader {
	// Shares the caller's stream and its position, which lets restoreState read the mask name
	// directly between two reader calls.
	const Stream &stream;
	// Starts at 1 and is never set back to 1 once it drops to 0. Callers can run many reads in a
	// row and test once at the end.
	int ok;
	explicit Reader(const Stream &s) : stream(s), ok(1) { }
	// Assembles the value from bytes, so the machine's own order plays no part: 02 01 00 00 gives
	// 2 + 256 = 258. The top byte is cast before its shift because 128 or more would not fit a
	// signed int.
	unsigned int u32() { unsigned char b[4] = { 0, 0, 0, 0 }; if(stream.read(b,1,4) != 4) { ok = 0; return 0; } return b[0] | (b[1] << 8) | (b[2] << 16) | ((unsigned int)b[3] << 24); }
	unsigned char u8() { unsigned char v = 0; if(stream.read(&v,1,1) != 1) { ok = 0; return 0; } return v; }
	// Copies the bits instead of converting the number: 0x3F800000 becomes 1.0, not about a
	// billion.
	float f32() { unsigned int u = u32(); float f; memcpy(&f,&u,4); return f; }
	vec4 v4() { vec4 v; for(int i = 0; i < 4; i++) v[i] = f32(); return v; }
};

// Writes x to w in the order Reader::v4 reads them.
void write_vec4(const Stream &stream,const vec4 &v) {
	for(int i = 0; i < 4; i++) stream.writeFloatLittle(v[i]);
}

} // namespace

/*
 */
int ObjectGrass::loadWorld(const Xml *xml) {
	// A missing element leaves the current value alone, here and for the other parameters.
	if(xml->isChild("variation")) setVariation(xml->getChild("variation")->getBoolData());
	if(xml->isChild("intersection")) setIntersection(xml->getChild("intersection")->getBoolData());
	if(xml->isChild("num_slots")) setNumSlots(xml->getChild("num_slots")->getIntData());
	for(int i = 0; i < 9; i++) {
		if(xml->isChild(floats[i].name)) floats[i].set(*this,xml->getChild(floats[i].name)->getFloatData());
	}
	for(int i = 0; i < 4; i++) {
		const Pair &p = pairs[i];
		// One half of a pair is not enough, because the setter would need a value for the other.
		// Such a pair keeps what it had.
		if(xml->isChild(p.mean) == 0 || xml->isChild(p.spread) == 0) continue;
		vec4 mean(0.0f,0.0f,0.0f,1.0f);
		vec4 spread(0.0f,0.0f,0.0f,1.0f);
		xml->getChild(p.mean)->getFloatArrayData(&mean.x,4);
		xml->getChild(p.spread)->getFloatArrayData(&spread.x,4);
		p.set(*this,mean,spread);
	}
	if(xml->isChild("mask_image")) setMaskImageName(xml->getChild("mask_image")->getData().get());
	return Object::loadWorld(xml);
}

int ObjectGrass::saveWorld(Xml *xml) const {
	xml->addChild("variation")->setBoolData(getVariation());
	xml->addChild("intersection")->setBoolData(getIntersection());
	xml->addChild("num_slots")->setIntData(getNumSlots());
	for(int i = 0; i < 9; i++) xml->addChild(floats[i].name)->setFloatData(floats[i].get(*this));
	for(int i = 0; i < 4; i++) {
		const Pair &p = pairs[i];
		xml->addChild(p.mean)->setFloatArrayData(&p.get_mean(*this).x,4);
		xml->addChild(p.spread)->setFloatArrayData(&p.get_spread(*this).x,4);
	}
	// No element for an empty name, which loadWorld meets with its isChild test.
	if(mask_image_name.size()) xml->addChild("mask_image")->setData(mask_image_name.get());
	return Object::saveWorld(xml);
}

/*
 */
int ObjectGrass::saveState(const Stream &stream) const {
	// The flags take a byte each, the slot count 4, the floats 9 * 4 = 36 and the pairs 8 * 16 =
	// 128, so the mask marker follows 170 bytes in. restoreState has to read in this same order.
	stream.writeUChar((unsigned char)getVariation());
	stream.writeUChar((unsigned char)getIntersection());
	stream.writeIntLittle(getNumSlots());
	for(int i = 0; i < 9; i++) stream.writeFloatLittle(floats[i].get(*this));
	for(int i = 0; i < 4; i++) {
		write_vec4(stream,pairs[i].get_mean(*this));
		write_vec4(stream,pairs[i].get_spread(*this));
	}
	if(mask_image_name.size()) {
		stream.writeUChar(1);
		// Counts the closing zero: a name of 5 characters is stored with length 6.
		int length = mask_image_name.size() + 1;
		stream.writeIntLittle(length);
		stream.write(mask_image_name.get(),1,length);
	} else {
		stream.writeUChar(0);
	}
	return Object::saveState(stream);
}

int ObjectGrass::restoreState(const Stream &stream) {
	Reader r(stream);
	int variation = r.u8();
	int intersection = r.u8();
	int num_slots = (int)r.u32();
	float values[9];
	for(int i = 0; i < 9; i++) values[i] = r.f32();
	vec4 vectors[8];
	for(int i = 0; i < 8; i++) vectors[i] = r.v4();
	int has_mask = r.u8();
	String name;
	if(r.ok && has_mask) {
		int length = (int)r.u32();
		// the name ends with its zero and never outgrows a path
		if(r.ok == 0 || length < 1 || length > 4096) r.ok = 0;
		else {
			Vector<char> buffer;
			buffer.resize(length);
			if(stream.read(buffer.get(),1,length) != length || buffer[length - 1] != 0) r.ok = 0;
			else name = buffer.get();
		}
	}
	// Nothing has been applied up to this point, so a refused state leaves the grass as it was.
	if(r.ok == 0) {
		Log::error("ObjectGrass::restoreState(): can't restore grass state\n");
		return 0;
	}
	setVariation(variation);
	setIntersection(intersection);
	setNumSlots(num_slots);
	for(int i = 0; i < 9; i++) floats[i].set(*this,values[i]);
	// Means sit at even places and spreads right after them: i = 2 takes vectors 4 and 5, the
	// height pair.
	for(int i = 0; i < 4; i++) pairs[i].set(*this,vectors[2 * i],vectors[2 * i + 1]);
	if(has_mask) setMaskImageName(name.get());
	// The base class reads on from where the mask part ended, so it has to follow the reads above,
	// just as saveState writes it last.
	return Object::restoreState(stream);
}
