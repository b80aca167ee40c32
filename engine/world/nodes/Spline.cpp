/* Spline: key frames, time queries and the ".spline" reader and writer.
 */

#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "filesystem/File.h"
#include "filesystem/FileSave.h"
#include "world/nodes/Spline.h"

// Stores transform keys in a list and samples them by time. Queries on two or more keys go through
// get_frames(), which picks the neighbouring pair and a blend weight; the velocity queries use
// just the pair and so are constant between keys. Access by index passes check_frame(), which logs
// and refuses a bad number. Loading and saving use a delta format in which a record holds only
// what changed since the key before it, so records can be decoded only from the first onwards.
#define SPLINE_MAGIC ('s' | ('p' << 8) | ('0' << 16) | ('2' << 24))

// the smallest record: flags and time
#define SPLINE_RECORD_SIZE 6

namespace {

inline quat make_quat(float x,float y,float z,float w) {
	quat ret;
	ret.x = x;
	ret.y = y;
	ret.z = z;
	ret.w = w;
	return ret;
}

// the key every new or reset frame starts from
Spline::Frame default_frame() {
	Spline::Frame frame;
	frame.time = 0.0f;
	frame.position = vec3(0.0f,0.0f,0.0f);
	frame.rotation = make_quat(0.0f,0.0f,0.0f,1.0f);
	frame.scale = vec3(1.0f,1.0f,1.0f);
	return frame;
}

// The getters that return references need objects that outlive the call when the index is bad.
const vec3 zero_vec3(0.0f,0.0f,0.0f);
const quat identity_quat = make_quat(0.0f,0.0f,0.0f,1.0f);
const vec3 unit_vec3(1.0f,1.0f,1.0f);

inline int has_spline_extension(const char *name) {
	return (strstr(name,".spline") != nullptr || strstr(name,".SPLINE") != nullptr);
}

// Maps -1..1 onto 0..65535: -1 gives 0, 0 gives 32767 and 1 gives 65535. The negated test also
// catches NaN, whose conversion to an integer is undefined.
inline unsigned short quantize(float q) {
	float u = truncf((q + 1.0f) * 32767.5f);
	if(!(u >= 0.0f)) u = 0.0f;
	if(u > 65535.0f) u = 65535.0f;
	return (unsigned short)u;
}

inline float dequantize(unsigned short u) {
	// The factor is 2 / 65535. A stored 0 comes back as about -0.000015, one reason load_spline()
	// normalizes the rotation afterwards.
	return u * 3.0518044e-5f - 1.0f;
}

inline int differs(float a,float b) {
	return (fabsf(a - b) >= 1e-6f);
}

} // namespace

/*
 */
Spline::Spline() {
	
}

Spline::Spline(const char *name) {
	// The result can't be returned from here; a failed load shows as a track with no frames.
	load(name);
}

Spline::~Spline() {
	clear();
	frames.destroy();
}

/*
 */
void Spline::clear() {
	frames.clear();
}

int Spline::getNumFrames() const {
	return frames.size();
}

int Spline::check_frame(const char *func,int num) const {
	if(num < 0 || num >= frames.size()) {
		Log::error("Spline::%s(): bad frame number %d\n",func,num);
		return 0;
	}
	return 1;
}

/*
 */
int Spline::addFrame() {
	frames.append(default_frame());
	return frames.size() - 1;
}

void Spline::removeFrame(int num) {
	if(check_frame("removeFrame",num) == 0) return;
	frames.remove(num,1);
}

void Spline::setNumFrames(int num) {
	if(num < 0) {
		Log::error("Spline::setNumFrames(): bad number of frames %d\n",num);
		return;
	}
	frames.allocate(num);
	frames.resize(num);
	Frame frame = default_frame();
	// Starts at 0, so existing keys are reset along with the new ones.
	for(int i = 0; i < frames.size(); i++) {
		frames[i] = frame;
	}
}

/*
 */
void Spline::setFrameTime(int num,float time) {
	if(check_frame("setFrameTime",num)) frames[num].time = time;
}

float Spline::getFrameTime(int num) const {
	if(check_frame("getFrameTime",num) == 0) return 0.0f;
	return frames[num].time;
}

void Spline::setFramePosition(int num,const vec3 &position) {
	if(check_frame("setFramePosition",num)) frames[num].position = position;
}

const vec3 &Spline::getFramePosition(int num) const {
	if(check_frame("getFramePosition",num) == 0) return zero_vec3;
	return frames[num].position;
}

void Spline::setFrameRotation(int num,const quat &rotation) {
	if(check_frame("setFrameRotation",num)) frames[num].rotation = rotation;
}

const quat &Spline::getFrameRotation(int num) const {
	if(check_frame("getFrameRotation",num) == 0) return identity_quat;
	return frames[num].rotation;
}

void Spline::setFrameScale(int num,const vec3 &scale) {
	if(check_frame("setFrameScale",num)) frames[num].scale = scale;
}

const vec3 &Spline::getFrameScale(int num) const {
	if(check_frame("getFrameScale",num) == 0) return unit_vec3;
	return frames[num].scale;
}

void Spline::setFrameTransform(int num,const mat4 &transform) {
	if(check_frame("setFrameTransform",num) == 0) return;
	Frame &frame = frames[num];
	decomposeTransform(transform,frame.position,frame.rotation,frame.scale);
}

mat4 Spline::getFrameTransform(int num) const {
	mat4 ret;
	if(check_frame("getFrameTransform",num) == 0) {
		ret.setIdentity();
		return ret;
	}
	const Frame &frame = frames[num];
	composeTransform(ret,frame.position,frame.rotation,frame.scale);
	return ret;
}

/*
 */
float Spline::get_frames(float time,int loop,int &frame0,int &frame1) const {
	// Needs at least two frames, which the callers check; an empty track would give frame1 = -1.
	frame0 = 0;
	frame1 = frames.size() - 1;
	if(loop) {
		float t0 = frames[0].time;
		float tn = frames[frame1].time;
		float d = tn - t0;
		// a track of no length has nothing to wrap into
		if(d > 0.0f && isfinite(time)) {
			// Wraps by whole track lengths. For keys from 0 to 10, -3 becomes 7 here, and 23
			// becomes 3 on the next line. A time equal to the last key is left alone, so the end
			// pose can still be reached.
			if(time < t0) time = time - d * ceilf((time - t0) / d - 1.0f);
			if(time > tn) time = time - d * floorf((time - t0) / d);
		}
	}
	// Narrows to two neighbours. A time equal to an inner key ends up on frame1, so with keys 0,
	// 1, 2, 3 a time of 1 gives the pair 0, 1 and a weight of 1. Times outside the track end in
	// the first or last pair and are clamped below.
	while(frame1 - frame0 > 1) {
		int m = (frame0 + frame1) / 2;
		if(time <= frames[m].time) frame1 = m;
		else frame0 = m;
	}
	float d = frames[frame1].time - frames[frame0].time;
	// keys of one time blend nothing
	if(!(d > 0.0f)) return 0.0f;
	float k = (time - frames[frame0].time) / d;
	if(k > 1.0f) return 1.0f;
	// The negated test sends NaN to 0 as well as times before the pair.
	if(!(k >= 0.0f)) return 0.0f;
	return k;
}

/*
 */
mat4 Spline::getTransform(float time,int loop) const {
	mat4 ret;
	if(frames.size() == 0) {
		ret.setIdentity();
		return ret;
	}
	if(frames.size() == 1) {
		const Frame &frame = frames[0];
		composeTransform(ret,frame.position,frame.rotation,frame.scale);
		return ret;
	}
	int frame0,frame1;
	float k = get_frames(time,loop,frame0,frame1);
	const Frame &f0 = frames[frame0];
	const Frame &f1 = frames[frame1];
	// The parts are blended separately and composed afterwards, so the rotation stays a rotation,
	// which blending whole matrices would not ensure.
	composeTransform(ret,lerp(f0.position,f1.position,k),slerp(f0.rotation,f1.rotation,k),lerp(f0.scale,f1.scale,k));
	return ret;
}

vec3 Spline::getPosition(float time,int loop) const {
	if(frames.size() == 0) return zero_vec3;
	if(frames.size() == 1) return frames[0].position;
	int frame0,frame1;
	float k = get_frames(time,loop,frame0,frame1);
	return lerp(frames[frame0].position,frames[frame1].position,k);
}

quat Spline::getRotation(float time,int loop) const {
	if(frames.size() == 0) return identity_quat;
	if(frames.size() == 1) return frames[0].rotation;
	int frame0,frame1;
	float k = get_frames(time,loop,frame0,frame1);
	return slerp(frames[frame0].rotation,frames[frame1].rotation,k);
}

vec3 Spline::getScale(float time,int loop) const {
	if(frames.size() == 0) return unit_vec3;
	if(frames.size() == 1) return frames[0].scale;
	int frame0,frame1;
	float k = get_frames(time,loop,frame0,frame1);
	return lerp(frames[frame0].scale,frames[frame1].scale,k);
}

vec3 Spline::getAngularVelocity(float time,int loop) const {
	// One key has no neighbour to turn towards, so its velocity is zero.
	if(frames.size() < 2) return zero_vec3;
	int frame0,frame1;
	get_frames(time,loop,frame0,frame1);
	float d = frames[frame1].time - frames[frame0].time;
	if(!(d > 0.0f)) return zero_vec3;
	// the turn q0 q1^-1 in double, the inverse's positive scale left out:
	// its axis keeps unit length however small the turn, and its angle comes
	// from the vector part, which keeps its digits where w rounds to 1
	const quat &a = frames[frame0].rotation;
	const quat &b = frames[frame1].rotation;
	double ax = a.x,ay = a.y,az = a.z,aw = a.w;
	double bx = -b.x,by = -b.y,bz = -b.z,bw = b.w;
	double x = aw * bx + ax * bw + ay * bz - az * by;
	double y = aw * by - ax * bz + ay * bw + az * bx;
	double z = aw * bz + ax * by - ay * bx + az * bw;
	double w = aw * bw - ax * bx - ay * by - az * bz;
	double s = sqrt(x * x + y * y + z * z);
	// no turn has no axis
	if(!(s > 0.0) || !isfinite(s + w)) return zero_vec3;
	// atan2() gives half the turn, so 360 / pi both doubles it and converts to degrees. A quarter
	// turn has s = w = 0.7071, hence pi / 4 and 90 degrees.
	double angle = atan2(s,w) * (360.0 / M_PI);
	// Takes the shorter way round: 270 degrees becomes -90 about the same axis.
	if(angle > 180.0) angle -= 360.0;
	// Dividing by s makes the vector part a unit axis, and dividing by d turns the angle into
	// degrees per unit of time.
	double k = angle / (s * (double)d);
	return vec3((float)(x * k),(float)(y * k),(float)(z * k));
}

vec3 Spline::getLinearVelocity(float time,int loop) const {
	if(frames.size() < 2) return zero_vec3;
	int frame0,frame1;
	get_frames(time,loop,frame0,frame1);
	float d = frames[frame1].time - frames[frame0].time;
	if(!(d > 0.0f)) return zero_vec3;
	// At the time of an inner key this is the slope of the segment ending there, because
	// get_frames() picks the earlier pair.
	return (frames[frame1].position - frames[frame0].position) * (1.0f / d);
}

/*
 */
int Spline::save(const char *name) {
	if(name == nullptr) name = "";
	if(has_spline_extension(name)) return save_spline(name);
	Log::error("Spline::save(): unknown format of \"%s\" file\n",name);
	return 0;
}

int Spline::load(const char *name) {
	// Clearing comes first, so a refused name or a failed read leaves an empty track and not the
	// old one.
	clear();
	if(name == nullptr) name = "";
	if(has_spline_extension(name)) return load_spline(name);
	Log::error("Spline::load(): unknown format of \"%s\" file\n",name);
	return 0;
}

/*
 */
int Spline::save_spline(const char *name) {
	FileSave file;
	if(file.open(name) == 0) {
		Log::error("Spline::save_spline(): can't create \"%s\" file\n",name);
		return 0;
	}
	int ok = file.writeInt(SPLINE_MAGIC);
	ok &= file.writeInt(frames.size());
	for(int i = 0; i < frames.size() && ok; i++) {
		const Frame &f = frames[i];
		float values[10] = { f.position.x, f.position.y, f.position.z, f.rotation.x, f.rotation.y, f.rotation.z, f.rotation.w, f.scale.x, f.scale.y, f.scale.z };
		// The first key has no predecessor and writes all ten components. Bits 0 to 2 are
		// position, 3 to 6 rotation and 7 to 9 scale; the higher bits are ignored. A full record
		// takes 6 + 12 + 8 + 12 = 38 bytes, while a key that moved only in x has flags 1 and takes
		// 10.
		unsigned short flags = 0xffff;
		if(i > 0) {
			const Frame &p = frames[i - 1];
			float previous[10] = { p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w, p.scale.x, p.scale.y, p.scale.z };
			flags = 0;
			for(int j = 0; j < 10; j++) {
				if(differs(values[j],previous[j])) flags |= (unsigned short)(1 << j);
			}
		}
		ok &= file.writeUShort(flags);
		ok &= file.writeFloat(f.time);
		for(int j = 0; j < 10 && ok; j++) {
			if((flags & (1 << j)) == 0) continue;
			if(j >= 3 && j < 7) ok &= file.writeUShort(quantize(values[j]));
			else ok &= file.writeFloat(values[j]);
		}
	}
	// the old track stays under the name until the new one is whole
	if(ok) ok = file.commit();
	if(ok == 0) {
		Log::error("Spline::save_spline(): can't write \"%s\" file\n",name);
		return 0;
	}
	return 1;
}

int Spline::load_spline(const char *name) {
	File file;
	if(file.open(name,"rb") == 0) {
		Log::error("Spline::load_spline(): can't open \"%s\" file\n",name);
		return 0;
	}
	int size = file.getSize();
	int magic = 0;
	int num = 0;
	if(file.read(&magic,sizeof(int),1) != 1) magic = 0;
	if(magic != SPLINE_MAGIC) {
		Log::error("Spline::load_spline(): wrong magic 0x%04x in \"%s\" file\n",(unsigned int)magic,name);
		file.close();
		return 0;
	}
	if(file.read(&num,sizeof(int),1) != 1) {
		Log::error("Spline::load_spline(): can't read \"%s\" file\n",name);
		file.close();
		return 0;
	}
	// A file without keys is a valid track, so this reports success.
	if(num <= 0) {
		file.close();
		return 1;
	}
	// every record holds at least its flags and time
	if(size < 8 || num > (size - 8) / SPLINE_RECORD_SIZE) {
		Log::error("Spline::load_spline(): bad number of frames %d in \"%s\" file\n",num,name);
		file.close();
		return 0;
	}
	// Allocation waits for the size check, so a damaged count can't request more keys than the
	// file could hold: 100 bytes allow at most (100 - 8) / 6 = 15.
	frames.allocate(num);
	frames.resize(num);
	Frame start = default_frame();
	// Supplies whatever the first record leaves out: zero position, identity rotation and zero
	// scale.
	start.scale = vec3(0.0f,0.0f,0.0f);
	int ok = 1;
	for(int i = 0; i < num && ok; i++) {
		Frame &f = frames[i];
		unsigned short flags = 0;
		ok &= (file.read(&flags,sizeof(flags),1) == 1);
		// Copies the whole previous key first, so components without a flag carry over; the time
		// is then replaced by the record's own.
		f = (i > 0) ? frames[i - 1] : start;
		ok &= (file.read(&f.time,sizeof(float),1) == 1);
		float *values[10] = { &f.position.x, &f.position.y, &f.position.z, &f.rotation.x, &f.rotation.y, &f.rotation.z, &f.rotation.w, &f.scale.x, &f.scale.y, &f.scale.z };
		for(int j = 0; j < 10 && ok; j++) {
			if((flags & (1 << j)) == 0) continue;
			if(j >= 3 && j < 7) {
				unsigned short u = 0;
				ok &= (file.read(&u,sizeof(u),1) == 1);
				*values[j] = dequantize(u);
			} else {
				ok &= (file.read(values[j],sizeof(float),1) == 1);
			}
		}
		// 0x78 covers bits 3 to 6, the rotation. Rounded components, possibly mixed with ones
		// carried over, no longer have unit length; with none of these bits set, the rotation is
		// an unchanged copy.
		if(flags & 0x78) {
			quat &q = f.rotation;
			float length2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
			float k = (length2 < 1e-8f) ? 1e8f : 1.0f / sqrtf(length2);
			q.x *= k;
			q.y *= k;
			q.z *= k;
			q.w *= k;
		}
	}
	file.close();
	if(ok == 0) {
		Log::error("Spline::load_spline(): can't read \"%s\" file\n",name);
		// Drops the keys already read, so a truncated file doesn't leave half a track.
		frames.clear();
		return 0;
	}
	return 1;
}
