// Key-framed tracks: time queries with and without looping, frame editing,
// and the ".spline" file byte for byte, with its refusals.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "common/SaveFaults.h"
#include "world/nodes/Spline.h"

namespace {

using test_common::logOf;

// Fills the components as given, without normalising, because the four-float quat constructor
// takes an axis and an angle in degrees. Tests rely on this to pass keys of length 2 or (-1,0,0,1)
// unchanged.
quat q4(float x,float y,float z,float w) {
	quat q;
	q.x = x; q.y = y; q.z = z; q.w = w;
	return q;
}

/* The turn from key q0 to key q1 as an angular velocity over d, in double
 * through rotation matrices: R = R0 R1^T, its skew part is sin(angle) times
 * the axis and its trace 1 + 2 cos(angle).
 */
void splineMatrix(const quat &q,double m[3][3]) {
	// The key is brought to unit length in double first, since the matrix formulas below hold only
	// for unit quaternions and some cases use keys of length 2. A zero key has no direction and
	// must not be passed.
	double x = q.x,y = q.y,z = q.z,w = q.w;
	double l = sqrt(x * x + y * y + z * z + w * w);
	x /= l; y /= l; z /= l; w /= l;
	m[0][0] = 1 - 2 * (y * y + z * z); m[0][1] = 2 * (x * y - z * w); m[0][2] = 2 * (x * z + y * w);
	m[1][0] = 2 * (x * y + z * w); m[1][1] = 1 - 2 * (x * x + z * z); m[1][2] = 2 * (y * z - x * w);
	m[2][0] = 2 * (x * z - y * w); m[2][1] = 2 * (y * z + x * w); m[2][2] = 1 - 2 * (x * x + y * y);
}

void splineReferenceVelocity(const quat &q0,const quat &q1,double d,double ret[3]) {
	double a[3][3],b[3][3],r[3][3];
	splineMatrix(q0,a);
	splineMatrix(q1,b);
	for(int i = 0; i < 3; i++) {
		for(int j = 0; j < 3; j++) {
			r[i][j] = 0.0;
			// Indexing b as [j][k] multiplies by its transpose, which sets the sign: from identity
			// to a quarter turn about +z over d = 2, v is (0,0,-1), the angle is 90 and the result
			// is (0,0,-45) degrees per unit of time.
			for(int k = 0; k < 3; k++) r[i][j] += a[i][k] * b[j][k];
		}
	}
	double v[3] = { (r[2][1] - r[1][2]) * 0.5, (r[0][2] - r[2][0]) * 0.5, (r[1][0] - r[0][1]) * 0.5 };
	double s = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
	// atan2 of sine and cosine stays accurate for tiny angles, where an arc cosine of the trace
	// would lose its digits. The result lies in 0 to 180 degrees, so the reference takes the short
	// way round. Cases stay below a half turn, where the skew part vanishes and no longer gives an
	// axis.
	double angle = atan2(s,(r[0][0] + r[1][1] + r[2][2] - 1.0) * 0.5) * 180.0 / M_PI;
	for(int i = 0; i < 3; i++) ret[i] = (s > 0.0) ? v[i] / s * angle / d : 0.0;
}

// Gives each test a fresh temporary directory that is removed afterwards, so files of one test
// can't be seen by another.
class SplineTest : public testing::Test {
	protected:
		void SetUp() override {
			// mkdtemp replaces the X characters in place, so this has to be a writable array and
			// not a pointer to a literal.
			char pattern[] = "/tmp/velmora-spline-XXXXXX";
			ASSERT_NE(mkdtemp(pattern),nullptr);
			dir = pattern;
		}
		void TearDown() override {
			std::string command = "rm -rf '" + dir + "'";
			ASSERT_EQ(system(command.c_str()),0);
		}
		std::string path(const char *name) const { return dir + "/" + name; }
		// A file that can't be opened reads as an empty string, so callers that compare sizes or
		// contents fail on a missing file without a separate check.
		std::string readBytes(const std::string &name) const {
			std::string ret;
			FILE *file = fopen(name.c_str(),"rb");
			if(file == nullptr) return ret;
			char buffer[4096];
			size_t n;
			while((n = fread(buffer,1,sizeof(buffer),file)) > 0) ret.append(buffer,n);
			fclose(file);
			return ret;
		}
		// Mode "wb" truncates, so a test can rewrite one name with shorter contents again and
		// again. The ASSERT returns from this helper only, not from the test that calls it.
		void writeBytes(const std::string &name,const std::string &bytes) const {
			FILE *file = fopen(name.c_str(),"wb");
			ASSERT_NE(file,nullptr);
			fwrite(bytes.data(),1,bytes.size(),file);
			fclose(file);
		}
		std::string dir;
};

// keys at 0 and 2, positions 0 and 2 along x
void makeLine(Spline &spline) {
	// Setting the count resets every frame, so it comes first, and key 0 needs no further setup.
	// Between the keys x equals the time, which lets the tests read the expected position straight
	// off the query time.
	spline.setNumFrames(2);
	spline.setFrameTime(1,2.0f);
	spline.setFramePosition(1,vec3(2.0f,0.0f,0.0f));
}

TEST_F(SplineTest,EmptyAndOneFrameTracks) {
	Spline spline;
	mat4 identity;
	identity.setIdentity();
	for(int loop = 0; loop < 2; loop++) {
		// An empty track must still answer with neutral values: identity, unit scale and zero
		// velocities, whether looping or not.
		mat4 m = spline.getTransform(1.0f,loop);
		for(int i = 0; i < 16; i++) EXPECT_EQ(m[i],identity[i]);
		EXPECT_EQ(spline.getPosition(1.0f,loop),vec3(0.0f,0.0f,0.0f));
		quat r = spline.getRotation(1.0f,loop);
		EXPECT_EQ(r.w,1.0f);
		EXPECT_EQ(spline.getScale(1.0f,loop),vec3(1.0f,1.0f,1.0f));
		EXPECT_EQ(spline.getAngularVelocity(1.0f,loop),vec3(0.0f,0.0f,0.0f));
		EXPECT_EQ(spline.getLinearVelocity(1.0f,loop),vec3(0.0f,0.0f,0.0f));
	}
	EXPECT_EQ(spline.addFrame(),0);
	spline.setFrameTime(0,5.0f);
	spline.setFramePosition(0,vec3(1.0f,2.0f,3.0f));
	// With a single key there is no span to wrap or blend over, so times before, on and after it
	// all give that key. Element 12 of the matrix is the x translation.
	for(float t : { -10.0f, 0.0f, 5.0f, 100.0f }) {
		for(int loop = 0; loop < 2; loop++) {
			EXPECT_EQ(spline.getPosition(t,loop),vec3(1.0f,2.0f,3.0f));
			EXPECT_EQ(spline.getTransform(t,loop)[12],1.0f);
		}
	}
}

TEST_F(SplineTest,TimeTableWithAndWithoutLoop) {
	Spline spline;
	makeLine(spline);
	// Without looping, time is clamped to the keys. With looping, whole periods of 2 are added or
	// taken away: 6.5 - 3 * 2 = 0.5 and -4.5 + 3 * 2 = 1.5.
	struct { float time; int loop; float x; } cases[] = {
		{ 1.5f, 0, 1.5f }, { 3.0f, 0, 2.0f }, { -1.0f, 0, 0.0f },
		{ 2.5f, 1, 0.5f }, { -0.5f, 1, 1.5f },
		// on the last key: not wrapped
		{ 2.0f, 0, 2.0f }, { 2.0f, 1, 2.0f }, { 0.0f, 1, 0.0f },
		{ 6.5f, 1, 0.5f }, { -4.5f, 1, 1.5f },
	};
	for(const auto &c : cases) {
		EXPECT_FLOAT_EQ(spline.getPosition(c.time,c.loop).x,c.x) << "time " << c.time << " loop " << c.loop;
		EXPECT_FLOAT_EQ(spline.getTransform(c.time,c.loop)[12],c.x) << "time " << c.time << " loop " << c.loop;
	}
}

TEST_F(SplineTest,EqualKeyTimesGiveFactorZeroAndNoWrap) {
	Spline spline;
	// The new frames all have time 0 and the test leaves them so, which makes every span zero
	// long. Only the positions differ, to show which key was picked.
	spline.setNumFrames(3);
	spline.setFramePosition(1,vec3(1.0f,0.0f,0.0f));
	spline.setFramePosition(2,vec3(2.0f,0.0f,0.0f));
	// every key at time 0: no division by zero, no wrap
	for(float t : { -1.0f, 0.0f, 1.0f }) {
		for(int loop = 0; loop < 2; loop++) {
			vec3 p = spline.getPosition(t,loop);
			// Which of the equal keys answers is left open; the value only has to be one key's own
			// position and not a blend.
			EXPECT_TRUE(p.x == 0.0f || p.x == 1.0f || p.x == 2.0f) << p.x;
			mat4 m = spline.getTransform(t,loop);
			for(int i = 0; i < 16; i++) EXPECT_TRUE(std::isfinite(m[i]));
			vec3 w = spline.getAngularVelocity(t,loop);
			// An infinite or NaN component makes the sum non-finite too, so one check covers all
			// three.
			EXPECT_TRUE(std::isfinite(w.x + w.y + w.z));
		}
	}
}

// a turn too small for w to tell keeps its axis at unit length and its
// angle from the vector part
TEST_F(SplineTest,AngularVelocityOfTinyAndLargeTurns) {
	struct Case { const char *name; quat q0,q1; float d; };
	// In the first case z gives a half angle of 5e-5, while the arc cosine of w = 0.99999994 gives
	// about 3.5e-4, seven times too much. The long way round is 270 degrees about z, the same
	// rotation as -90, so the expected speed is 90 and not 270.
	std::vector<Case> cases = {
		{ "5e-5 about z", q4(0.0f,0.0f,0.0f,1.0f), q4(0.0f,0.0f,5e-5f,0.99999994f), 1.0f },
		{ "5e-5 about z, back", q4(0.0f,0.0f,5e-5f,0.99999994f), q4(0.0f,0.0f,0.0f,1.0f), 1.0f },
		{ "1e-6 about a slant", q4(0.0f,0.0f,0.0f,1.0f), q4(3e-7f,-6e-7f,-2.6e-7f,1.0f), 0.5f },
		{ "quarter turn about z", q4(0.0f,0.0f,0.0f,1.0f), q4(0.0f,0.0f,0.70710677f,0.70710677f), 2.0f },
		{ "170 degrees about a slant", q4(0.0f,0.0f,0.0f,1.0f), q4(0.57357645f,0.57357645f,-0.57357645f,0.08715574f), 1.0f },
		{ "the long way round", q4(0.0f,0.0f,0.0f,1.0f), q4(0.0f,0.0f,0.70710677f,-0.70710677f), 1.0f },
		{ "keys of length 2", q4(0.0f,0.0f,0.0f,2.0f), q4(0.0f,2e-4f,0.0f,2.0f), 1.0f },
	};
	// random keys a tiny turn apart
	std::mt19937 random(165);
	std::uniform_real_distribution<float> unit(-1.0f,1.0f);
	for(int i = 0; i < 64; i++) {
		quat q0 = normalize(q4(unit(random),unit(random),unit(random),unit(random)));
		// The exponent runs from -5 to -1, so turns of 1e-5 to 0.1 degrees are spread evenly over
		// the magnitudes; a draw of 0 gives 1e-3.
		float angle = powf(10.0f,-5.0f + 4.0f * (unit(random) + 1.0f) * 0.5f);
		quat turn(normalize(vec3(unit(random),unit(random),unit(random))),angle);
		// The duration stays between 0.5 and 1.5, so the division by it is well behaved.
		cases.push_back({ "random keys a tiny turn apart", q0, q0 * turn, 1.0f + unit(random) * 0.5f });
	}
	for(const Case &c : cases) {
		Spline spline;
		spline.setNumFrames(2);
		spline.setFrameTime(1,c.d);
		spline.setFrameRotation(0,c.q0);
		spline.setFrameRotation(1,c.q1);
		// Sampling halfway keeps the query away from both keys, so it falls inside the one span
		// under test.
		vec3 w = spline.getAngularVelocity(c.d * 0.5f,0);
		double ref[3];
		splineReferenceVelocity(c.q0,c.q1,c.d,ref);
		double l = sqrt(ref[0] * ref[0] + ref[1] * ref[1] + ref[2] * ref[2]);
		// The tolerance scales with the reference speed. A fixed one such as 1e-4 would accept a
		// zero vector for the smallest turns; the 1e-12 only leaves room for rounding.
		for(int i = 0; i < 3; i++) EXPECT_NEAR(w[i],ref[i],l * 1e-3 + 1e-12) << c.name << " (" << ref[0] << ", " << ref[1] << ", " << ref[2] << ") component " << i;
	}
}

TEST_F(SplineTest,FrameEditing) {
	Spline spline;
	spline.setNumFrames(3);
	for(int i = 0; i < 3; i++) {
		spline.setFrameTime(i,float(i + 1));
		spline.setFramePosition(i,vec3(float(i),0.0f,0.0f));
	}
	EXPECT_EQ(spline.addFrame(),3);
	// A frame is appended with time 0 even after a key at 3; times are not sorted or continued, so
	// the caller has to set them.
	EXPECT_EQ(spline.getFrameTime(3),0.0f);
	EXPECT_EQ(spline.getFrameScale(3),vec3(1.0f,1.0f,1.0f));
	// Later frames move down by one: times 1, 2, 3, 0 become 2, 3, 0.
	spline.removeFrame(0);
	ASSERT_EQ(spline.getNumFrames(),3);
	EXPECT_EQ(spline.getFrameTime(0),2.0f);
	EXPECT_EQ(spline.getFrameTime(1),3.0f);
	// Growing from 3 to 5 also discards the frames already there, so the count must be set before
	// any values.
	spline.setNumFrames(5);
	ASSERT_EQ(spline.getNumFrames(),5);
	for(int i = 0; i < 5; i++) {
		EXPECT_EQ(spline.getFrameTime(i),0.0f);
		EXPECT_EQ(spline.getFramePosition(i),vec3(0.0f,0.0f,0.0f));
	}
	// indices and counts outside the track are refused, nothing is touched
	std::string log = logOf([&] {
		// With five frames the valid indices are 0 to 4. The setters refuse others with a log
		// line, and the getter answers 0.
		spline.setFrameTime(5,1.0f);
		spline.setFramePosition(-1,vec3(1.0f));
		spline.removeFrame(7);
		spline.setNumFrames(-3);
		EXPECT_EQ(spline.getFrameTime(99),0.0f);
	});
	EXPECT_NE(log.find("Spline::setFrameTime(): bad frame number 5\n"),std::string::npos) << log;
	EXPECT_NE(log.find("Spline::setNumFrames(): bad number of frames -3\n"),std::string::npos) << log;
	EXPECT_EQ(spline.getNumFrames(),5);
	// a matrix goes through decomposition and back
	mat4 m;
	composeTransform(m,vec3(1.0f,2.0f,3.0f),quat(0.0f,0.0f,1.0f,90.0f),vec3(2.0f,2.0f,2.0f));
	// The time is set before the transform to show that setting a frame's matrix leaves its time
	// alone.
	spline.setFrameTime(2,7.0f);
	spline.setFrameTransform(2,m);
	EXPECT_EQ(spline.getFrameTime(2),7.0f);
	mat4 back = spline.getFrameTransform(2);
	for(int i = 0; i < 16; i++) EXPECT_NEAR(back[i],m[i],1e-5f);
}

TEST_F(SplineTest,TimeOnlyFramesAreSixBytesAndReadBackExactly) {
	Spline spline;
	spline.setNumFrames(3);
	for(int i = 0; i < 3; i++) {
		spline.setFrameTime(i,float(i) * 0.5f);
		spline.setFramePosition(i,vec3(1.25f,-2.5f,3.0f));
		spline.setFrameScale(i,vec3(0.5f,2.0f,4.0f));
	}
	std::string name = path("still.spline");
	ASSERT_EQ(spline.save(name.c_str()),1);
	std::string bytes = readBytes(name);
	// header, a full first record, then flags and time only
	ASSERT_EQ(bytes.size(),8u + (2 + 4 + 12 + 8 + 12) + 6 + 6);
	EXPECT_EQ(bytes.substr(0,4),"sp02");
	EXPECT_EQ((unsigned char)bytes[8],0xff);
	EXPECT_EQ((unsigned char)bytes[9],0xff);
	// Offset 46 is where the second record begins. Zero flags mean that position, rotation and
	// scale are taken from the frame before, while the time is stored regardless.
	EXPECT_EQ(bytes[8 + 38],0);
	EXPECT_EQ(bytes[8 + 39],0);
	Spline back;
	ASSERT_EQ(back.load(name.c_str()),1);
	ASSERT_EQ(back.getNumFrames(),3);
	for(int i = 0; i < 3; i++) {
		EXPECT_EQ(back.getFrameTime(i),float(i) * 0.5f);
		EXPECT_EQ(back.getFramePosition(i),vec3(1.25f,-2.5f,3.0f));
		EXPECT_EQ(back.getFrameScale(i),vec3(0.5f,2.0f,4.0f));
		EXPECT_EQ(back.getFrameRotation(i).w,1.0f);
	}
}

// a hand-written file: one full frame, then a frame changing x and the rotation
TEST_F(SplineTest,GoldenFile) {
	std::string bytes = "sp02";
	// Appends the raw memory of a value, so the fields land in the byte order of the machine
	// running the test.
	auto put = [&](const void *data,size_t size) { bytes.append((const char*)data,size); };
	int n = 2;
	put(&n,4);
	unsigned short flags = 0xffff;
	put(&flags,2);
	float values[] = { 0.0f, 1.0f, 2.0f, 3.0f };
	put(&values[0],4);
	put(&values[1],4); put(&values[2],4); put(&values[3],4);
	// rotation: x y z w quantised, identity = 32767 32767 32767 65535
	unsigned short r[] = { 32767, 32767, 32767, 65535 };
	put(r,8);
	float s[] = { 1.0f, 1.0f, 1.0f };
	put(s,12);
	// The bits stand for position x, rotation x and rotation w. Their values follow the time in
	// that order, and each component without a bit keeps the previous frame's value.
	flags = 0x001 | 0x008 | 0x040;
	put(&flags,2);
	float t = 4.0f;
	put(&t,4);
	float x = 5.5f;
	put(&x,4);
	// a 90 degree turn about x: (0.7071, 0, 0, 0.7071)
	unsigned short rx = 55937, rw = 55937;
	// A component q is stored as (q + 1) / 2 * 65535 cut to an integer: 0.70711 gives 55937.6,
	// hence 55937. One step is 2 / 65535, about 3.05e-5, which is where the tolerance 3.1e-5 below
	// comes from.
	put(&rx,2);
	put(&rw,2);
	std::string name = path("golden.spline");
	writeBytes(name,bytes);
	Spline spline;
	ASSERT_EQ(spline.load(name.c_str()),1);
	ASSERT_EQ(spline.getNumFrames(),2);
	EXPECT_EQ(spline.getFrameTime(1),4.0f);
	EXPECT_EQ(spline.getFramePosition(1),vec3(5.5f,2.0f,3.0f));
	const quat &q = spline.getFrameRotation(1);
	EXPECT_NEAR(q.x,0.70710678f,3.1e-5f);
	EXPECT_NEAR(q.y,0.0f,3.1e-5f);
	EXPECT_NEAR(q.w,0.70710678f,3.1e-5f);
	// what the writer makes of it is the same file
	std::string again = path("again.spline");
	ASSERT_EQ(spline.save(again.c_str()),1);
	Spline twice;
	ASSERT_EQ(twice.load(again.c_str()),1);
	EXPECT_EQ(twice.getFramePosition(1),vec3(5.5f,2.0f,3.0f));
	EXPECT_NEAR(twice.getFrameRotation(1).x,q.x,3.1e-5f);
}

TEST_F(SplineTest,RotationQuantisationEnds) {
	Spline spline;
	spline.setNumFrames(2);
	// The key has length 1.414 on purpose. Its components are written as they are, so -1 and 1
	// reach both ends of the 16-bit range; normalised first, x would be -0.707 and miss the end.
	spline.setFrameRotation(0,q4(-1.0f,0.0f,0.0f,1.0f));
	spline.setFrameTime(1,1.0f);
	spline.setFrameRotation(1,q4(-1.0f,0.0f,0.0f,1.0f));
	std::string name = path("ends.spline");
	ASSERT_EQ(spline.save(name.c_str()),1);
	std::string bytes = readBytes(name);
	unsigned short u[4];
	// The rotation follows the header, flags, time and position, at offset 26. Copying it out
	// avoids reading shorts through a cast pointer.
	memcpy(u,bytes.data() + 8 + 2 + 4 + 12,8);
	EXPECT_EQ(u[0],0);
	EXPECT_EQ(u[3],65535);
	Spline back;
	ASSERT_EQ(back.load(name.c_str()),1);
	// read back normalised, and the second frame inherits it unchanged
	const quat &q = back.getFrameRotation(0);
	EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w,1.0f,1e-5f);
	EXPECT_EQ(back.getFrameRotation(1).x,q.x);
	EXPECT_EQ(back.getFrameRotation(1).w,q.w);
}

TEST_F(SplineTest,NamesAndRefusedFiles) {
	Spline spline;
	makeLine(spline);
	// The extension is accepted inside the name, not just at its end, but its case matters, as
	// "track.Spline" below shows.
	std::string odd = path("track.spline.bak");
	EXPECT_EQ(spline.save(odd.c_str()),1);
	Spline back;
	EXPECT_EQ(back.load(odd.c_str()),1);
	EXPECT_EQ(back.getNumFrames(),2);
	std::string mixed = path("track.Spline");
	std::string log = logOf([&] { EXPECT_EQ(back.load(mixed.c_str()),0); });
	EXPECT_EQ(log,"Spline::load(): unknown format of \"" + mixed + "\" file\n");
	// A refused load also drops the two frames loaded before, so the track is empty and not stale.
	EXPECT_EQ(back.getNumFrames(),0);
	log = logOf([&] { EXPECT_EQ(spline.save(mixed.c_str()),0); });
	EXPECT_EQ(log,"Spline::save(): unknown format of \"" + mixed + "\" file\n");
	// a wrong magic is printed in hexadecimal
	std::string bad = path("bad.spline");
	// The explicit length keeps the zero bytes, at which a plain literal would end. The characters
	// s, p, 0, 1 read as a little-endian integer give 0x31307073.
	writeBytes(bad,std::string("sp01\0\0\0\0",8));
	log = logOf([&] { EXPECT_EQ(back.load(bad.c_str()),0); });
	EXPECT_EQ(log,"Spline::load_spline(): wrong magic 0x31307073 in \"" + bad + "\" file\n");
	std::string missing = path("missing.spline");
	log = logOf([&] { EXPECT_EQ(back.load(missing.c_str()),0); });
	EXPECT_EQ(log,"Spline::load_spline(): can't open \"" + missing + "\" file\n");
	std::string noDir = path("none/x.spline");
	log = logOf([&] { EXPECT_EQ(spline.save(noDir.c_str()),0); });
	EXPECT_EQ(log,"Spline::save_spline(): can't create \"" + noDir + "\" file\n");
}

TEST_F(SplineTest,TruncatedAndOversizedFilesAreRefused) {
	Spline spline;
	makeLine(spline);
	std::string name = path("line.spline");
	ASSERT_EQ(spline.save(name.c_str()),1);
	std::string bytes = readBytes(name);
	std::string cut = path("cut.spline");
	// every cut of the file: refused and empty, never half loaded
	for(size_t size = 4; size < bytes.size(); size++) {
		writeBytes(cut,bytes.substr(0,size));
		Spline back;
		// The track starts with one frame, so a count of 0 afterwards proves that the failed load
		// cleared it.
		back.addFrame();
		logOf([&] { EXPECT_EQ(back.load(cut.c_str()),0) << size; });
		EXPECT_EQ(back.getNumFrames(),0) << size;
	}
	// a count the file can't hold
	std::string huge = bytes;
	int n = 0x7fffffff;
	// The frame count sits right after the 4-byte magic.
	memcpy(&huge[4],&n,4);
	writeBytes(cut,huge);
	Spline back;
	std::string log = logOf([&] { EXPECT_EQ(back.load(cut.c_str()),0); });
	EXPECT_NE(log.find("bad number of frames"),std::string::npos) << log;
	EXPECT_EQ(back.getNumFrames(),0);
	// a count of 0 or below loads an empty track
	n = -5;
	memcpy(&huge[4],&n,4);
	writeBytes(cut,huge.substr(0,8));
	EXPECT_EQ(back.load(cut.c_str()),1);
	EXPECT_EQ(back.getNumFrames(),0);
}

} // namespace

// each failing write, sync, close or rename is reported and leaves the
// previous track whole under its name
TEST_F(SplineTest,FailedSaveKeepsPreviousTrack) {
	Spline spline;
	makeLine(spline);
	// The frames are added after makeLine, whose setNumFrames would otherwise wipe them.
	for(int i = 0; i < 300; i++) spline.addFrame();
	std::string name = path("track.spline");
	ASSERT_EQ(spline.save(name.c_str()),1);
	std::string before = readBytes(name);
	int tried = test_common::forEachSaveFault(
		[&]() {
			int ret = 1;
			std::string log = logOf([&] { ret = spline.save(name.c_str()); });
			// The message is demanded only when save reports failure; the result is handed back to
			// the fault loop either way.
			if(ret == 0) { EXPECT_NE(log.find("Spline::save_spline(): can't write \"" + name + "\" file\n"),std::string::npos) << log; }
			return ret;
		},
		[&]() { EXPECT_EQ(readBytes(name),before); });
	// At least one round each for write, sync, close and rename must have run, or the checks above
	// could pass without testing anything.
	EXPECT_GE(tried,4);
}
