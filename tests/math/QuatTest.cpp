/* Quaternions: conventions, conversions, read-outs and interpolation.
 */

#include <vector>

#include "MathTestUtil.h"

// Sine and cosine of 45 degrees. A quaternion holds the half angle, so a 90 degree turn has r2
// both in w and along its axis.
static const float r2 = 0.70710678f;

// Fixed cases for the constructors, compared component by component, so the sign of the whole
// quaternion counts too. A zero axis is accepted: the vector part becomes 0 while w keeps the
// cosine of the half angle, cos 30 = 0.8660254 for 60 degrees, and the result is not of unit
// length. The Euler cases carry a negative vector part where the axis form has a positive one.
TEST(MathQuat, AxisAngleAndEulerCases) {
	struct Case { const char *name; quat q; quat expected; };
	const Case cases[] = {
		{ "axis z 90", quat(vec3(0.0f,0.0f,1.0f),90.0f), quat::fromComponents(0.0f,0.0f,r2,r2) },
		{ "four floats are an axis and an angle", quat(0.0f,0.0f,1.0f,90.0f), quat::fromComponents(0.0f,0.0f,r2,r2) },
		{ "axis is normalised", quat(vec3(0.0f,0.0f,5.0f),90.0f), quat::fromComponents(0.0f,0.0f,r2,r2) },
		{ "zero axis", quat(vec3(0.0f),60.0f), quat::fromComponents(0.0f,0.0f,0.0f,0.8660254f) },
		{ "euler x 90", quat(90.0f,0.0f,0.0f), quat::fromComponents(-r2,0.0f,0.0f,r2) },
		{ "euler y 90", quat(0.0f,90.0f,0.0f), quat::fromComponents(0.0f,-r2,0.0f,r2) },
		{ "euler z 90", quat(0.0f,0.0f,90.0f), quat::fromComponents(0.0f,0.0f,-r2,r2) },
		{ "euler zero", quat(0.0f,0.0f,0.0f), quat() },
	};
	for(const Case &c : cases) {
		EXPECT_TRUE(near(c.q,c.expected,1e-6f)) << c.name;
	}
	// the Euler form turns the opposite way to rotateX3
	EXPECT_TRUE(near(quat(90.0f,0.0f,0.0f) * vec3(0.0f,1.0f,0.0f),vec3(0.0f,0.0f,-1.0f),1e-6f));
	EXPECT_TRUE(near(rotateX3(90.0f) * vec3(0.0f,1.0f,0.0f),vec3(0.0f,0.0f,1.0f),1e-6f));
	EXPECT_TRUE(near(quat(vec3(0.0f,0.0f,1.0f),90.0f) * vec3(1.0f,0.0f,0.0f),vec3(0.0f,1.0f,0.0f),1e-6f));
}

// Pins both the order and the sign of the three Euler angles. The matrix product turns about x
// first, then y, then z; its transpose is the inverse rotation, and that is what the Euler
// quaternion must produce.
TEST(MathQuat, EulerIsTheTransposeOfTheAxisProduct) {
	MathRandom random;
	for(int i = 0; i < 200; i++) {
		float x = random.uniform(-180.0f,180.0f),y = random.uniform(-180.0f,180.0f),z = random.uniform(-180.0f,180.0f);
		mat3 expected = transpose(rotateZ3(z) * rotateY3(y) * rotateX3(x));
		EXPECT_TRUE(near(quat(x,y,z).getMat3(),expected,2e-6f)) << x << " " << y << " " << z;
		// Tolerance 0 asks set() for exactly the components of the constructor, not merely the
		// same rotation.
		quat q;
		q.set(x,y,z);
		EXPECT_TRUE(near(q,quat(x,y,z),0.0f));
	}
}

// Ties the quaternion to the matrix code over 200 random axes and angles. Forms that should share
// one conversion are compared with tolerance 0, while results reached by different arithmetic get
// a few float roundings.
TEST(MathQuat, MatricesAgreeWithTheMatrixBuilders) {
	MathRandom random;
	for(int i = 0; i < 200; i++) {
		vec3 axis = random.vector3();
		float angle = random.uniform(-360.0f,360.0f);
		quat q(axis,angle);
		EXPECT_NEAR(length(vec4(q.x,q.y,q.z,q.w)),1.0f,1e-6f);
		EXPECT_TRUE(near(q.getMat3(),rotate3(axis,angle),2e-6f));
		EXPECT_TRUE(near(mat3(q),rotate3(q),0.0f));
		mat3 m;
		m.set(q);
		EXPECT_TRUE(near(m,q.getMat3(),0.0f));
		// Hamilton product: the rotation of a * b applies b first
		quat b = random.rotation();
		EXPECT_TRUE(near((q * b).getMat3(),q.getMat3() * b.getMat3(),2e-6f));
		vec3 v = random.vector3();
		EXPECT_TRUE(near(q * v,q.getMat3() * v,1e-6f));
		// With the vector on the left, mul applies the opposite rotation, so it must undo q * v
		// just as inverse(q) does.
		vec3 back;
		mul(back,q * v,q);
		EXPECT_TRUE(near(back,v,2e-6f));
		EXPECT_TRUE(near(inverse(q) * (q * v),v,2e-6f));
		// m30 lies outside the 3x3 part, in the fourth float of a column, and the conversion must
		// leave it at 0.
		EXPECT_EQ(q.getMat3().m30,0.0f);
	}
}

// Picks matrices by their diagonal, since the trace is 1 + 2 cos(angle). A 30 degree turn has
// trace 2.73 and takes the positive case. At 170 degrees about y the trace is -0.97 and the y
// entry, 1, is the largest. A half turn about (1,1,0) has diagonal 0, 0, -1, so x and y tie and x
// is expected to win.
TEST(MathQuat, MatrixToQuaternionBranches) {
	struct Case { const char *name; mat3 m; quat expected; };
	const Case cases[] = {
		{ "identity", mat3(), quat() },
		{ "trace -1, x branch", rotate3(vec3(1.0f,1.0f,0.0f),180.0f), quat::fromComponents(r2,r2,0.0f,0.0f) },
		{ "z branch", rotateZ3(180.0f), quat::fromComponents(0.0f,0.0f,1.0f,0.0f) },
		{ "y branch", rotateY3(170.0f), quat(vec3(0.0f,1.0f,0.0f),170.0f) },
		{ "x branch", rotateX3(-170.0f), quat(vec3(1.0f,0.0f,0.0f),-170.0f) },
		{ "trace positive", rotateZ3(30.0f), quat(vec3(0.0f,0.0f,1.0f),30.0f) },
	};
	for(const Case &c : cases) {
		// Compared as rotations, because q and -q give the same matrix and the conversion cannot
		// tell which one it came from.
		EXPECT_TRUE(sameRotation(c.m.getQuat(),c.expected,1e-6f)) << c.name;
		EXPECT_TRUE(sameRotation(quat(c.m),c.expected,1e-6f)) << c.name;
	}
	MathRandom random;
	for(int i = 0; i < 500; i++) {
		quat q = random.rotation();
		EXPECT_TRUE(sameRotation(q.getMat3().getQuat(),q,2e-6f)) << describe(q);
	}
}

// The angle is read into the range above -180 up to and including 180. 270 degrees about y comes
// back as -90 about the same axis, while -45 about z comes back as 45 about -z, because the axis
// follows the sign of the vector part. The identity has no axis and gives zeros.
TEST(MathQuat, AxisAndAngleReadOut) {
	struct Case { quat q; vec3 axis; float angle; };
	const Case cases[] = {
		{ quat(vec3(0.0f,1.0f,0.0f),270.0f), vec3(0.0f,1.0f,0.0f), -90.0f },
		{ quat(vec3(1.0f,0.0f,0.0f),180.0f), vec3(1.0f,0.0f,0.0f), 180.0f },
		{ quat(vec3(0.0f,0.0f,2.0f),-45.0f), vec3(0.0f,0.0f,-1.0f), 45.0f },
		{ quat(), vec3(0.0f,0.0f,0.0f), 0.0f },
	};
	for(const Case &c : cases) {
		vec3 axis;
		float angle;
		c.q.get(axis,angle);
		EXPECT_TRUE(near(axis,c.axis,1e-5f));
		EXPECT_NEAR(angle,c.angle,1e-4f);
		EXPECT_LE(angle,180.0f);
		EXPECT_GT(angle,-180.0f);
	}
}

/* The axis and angle of a quaternion in double: the vector part over its
 * length, and twice the angle whose tangent is |vector part| / w.
 */
static void quatReferenceAxisAngle(const quat &q,double axis[3],double &angle) {
	double s = sqrt((double)q.x * q.x + (double)q.y * q.y + (double)q.z * q.z);
	double v[3] = { q.x, q.y, q.z };
	// Without a vector part there is no direction to divide out, so the axis stays zero instead of
	// becoming NaN.
	for(int i = 0; i < 3; i++) axis[i] = (s > 0.0) ? v[i] / s : 0.0;
	// atan2 gives the half angle in radians, from 0 to pi as s is not negative; the factor 360 /
	// pi doubles it and converts to degrees.
	angle = atan2(s,(double)q.w) * 360.0 / M_PI;
	// Reached when w is negative. For w = -1 and a vector part of length 2e-6 the angle is just
	// under 360 and becomes about -0.00023.
	if(angle > 180.0) angle -= 360.0;
}

// turns too small for w to tell: the axis keeps unit length and the angle
// comes from the vector part, not from w rounded to 1
TEST(MathQuat, AxisAndAngleOfTinyAndOrdinaryTurns) {
	struct Case { const char *name; quat q; };
	std::vector<Case> cases = {
		{ "5e-5 about z", quat::fromComponents(0.0f,0.0f,5e-5f,0.99999994f) },
		{ "1e-6 about a slant", quat::fromComponents(3e-7f,-6e-7f,-2.6e-7f,1.0f) },
		{ "0.001 degrees about y", quat(vec3(0.0f,1.0f,0.0f),0.001f) },
		{ "-0.01 degrees about x", quat(vec3(1.0f,0.0f,0.0f),-0.01f) },
		{ "0.0115 degrees about a slant", quat(vec3(1.0f,2.0f,-2.0f),0.0115f) },
		{ "0.1 degrees about a slant", quat(vec3(-3.0f,1.0f,2.0f),0.1f) },
		{ "1 degree about z", quat(vec3(0.0f,0.0f,1.0f),1.0f) },
		{ "a tiny turn the other sign round", quat::fromComponents(0.0f,-2e-6f,0.0f,-1.0f) },
		{ "the smallest vector part", quat::fromComponents(1e-45f,0.0f,0.0f,1.0f) },
		{ "quarter turn", quat(vec3(0.0f,0.0f,1.0f),90.0f) },
		{ "170 degrees about a slant", quat(vec3(1.0f,1.0f,-1.0f),170.0f) },
		{ "-135 degrees", quat(vec3(0.0f,1.0f,0.0f),-135.0f) },
	};
	MathRandom random(165);
	for(int i = 0; i < 64; i++) {
		// The exponent is drawn evenly, so sizes from 0.00001 to 1 degree are equally represented
		// per decade; odd steps turn the other way.
		float angle = powf(10.0f,random.uniform(-5.0f,0.0f)) * ((i & 1) ? -1.0f : 1.0f);
		cases.push_back({ "random tiny turn", quat(random.unit3(),angle) });
	}
	for(const Case &c : cases) {
		vec3 axis;
		float angle;
		c.q.get(axis,angle);
		double ref_axis[3],ref_angle;
		quatReferenceAxisAngle(c.q,ref_axis,ref_angle);
		EXPECT_NEAR(length(axis),1.0f,1e-6f) << c.name;
		for(int i = 0; i < 3; i++) EXPECT_NEAR(axis[i],ref_axis[i],1e-6) << c.name << " component " << i;
		// The bound is relative, so a tiny angle must keep about five digits. The 1e-12 covers
		// angles near the bottom of the float range, such as the one from the 1e-45 vector part.
		EXPECT_NEAR(angle,ref_angle,fabs(ref_angle) * 1e-5 + 1e-12) << c.name;
	}
}

// the twist read-out keeps the digits of tiny twists, and the rounding of
// the swing it removes, which turns about another axis, adds no twist
TEST(MathQuat, TwistAngleOfTinyTurns) {
	const vec3 z(0.0f,0.0f,1.0f);
	const vec3 slant(0.0f,0.70710677f,0.70710677f);
	const vec3 skew = normalize(vec3(0.3f,-0.8f,0.52f));
	struct Case { quat q; vec3 axis; float angle; float tolerance; };
	// A pure twist about z is allowed an error of 1e-5 of its angle, while one combined with a
	// swing of 20 or 40 degrees gets 1e-2 of it. The axis built with cross() is perpendicular to
	// skew, so that turn has no twist about skew.
	const Case cases[] = {
		{ quat(z,0.001f), z, 0.001f, 1e-8f },
		{ quat(z,-0.004f), z, -0.004f, 4e-8f },
		{ quat(z,0.03f), z, 0.03f, 3e-7f },
		{ quat(z,0.002f) * quat(vec3(1.0f,0.0f,0.0f),40.0f), z, 0.002f, 2e-5f },	// swing after the twist
		{ quat(vec3(0.0f,1.0f,0.0f),20.0f) * quat(z,-0.01f), z, -0.01f, 1e-4f },
		{ quat(), slant, 0.0f, 1e-9f },
		{ quat(), skew, 0.0f, 1e-9f },
		{ quat(), vec3(0.749736488f,0.115969487f,0.651495576f), 0.0f, 1e-9f },
		{ quat(), vec3(0.575396419f,-0.41099748f,0.707106769f), 0.0f, 1e-9f },
		{ quat(vec3(1.0f,0.0f,0.0f),0.01f), z, 0.0f, 1e-9f },	// a swing alone
		{ quat(vec3(1.0f,1.0f,0.0f),30.0f), z, 0.0f, 1e-5f },
		{ quat(cross(skew,vec3(1.0f,0.0f,0.0f)),0.5f), skew, 0.0f, 1e-5f },
		{ quat(skew,0.005f), skew, 0.005f, 5e-7f },
	};
	for(const Case &c : cases) {
		EXPECT_NEAR(c.q.getAngle(c.axis),c.angle,c.tolerance) << describe(c.q) << " about " << describe(c.axis);
	}
}

// Twists of ordinary size, alone and combined with a swing. In the 50 degree case z is sin 25 cos
// 20 and w is cos 25 cos 20; the swing scales both alike, so their ratio still yields 50.
TEST(MathQuat, TwistAngleAboutAnAxis) {
	const vec3 z(0.0f,0.0f,1.0f);
	struct Case { quat q; vec3 axis; float angle; };
	const Case cases[] = {
		{ quat(z,30.0f), z, 30.0f },
		{ quat(z,-30.0f), z, -30.0f },
		{ quat(vec3(1.0f,0.0f,0.0f),180.0f), z, 180.0f },	// axis turned onto its opposite
		{ quat(z,50.0f) * quat(vec3(1.0f,0.0f,0.0f),40.0f), z, 50.0f },	// swing after the twist is removed
		{ quat(vec3(0.0f,1.0f,0.0f),20.0f) * quat(z,-70.0f), z, -70.0f },
	};
	for(const Case &c : cases) {
		EXPECT_NEAR(c.q.getAngle(c.axis),c.angle,1e-3f);
	}
}

// Runs from the identity to 90 degrees about z. b and -b are the same rotation, so the way between
// them must stay at b rather than pass through zero. A factor outside 0 to 1 gives the nearer end,
// and NaN gives the second one.
TEST(MathQuat, Slerp) {
	quat a;
	quat b(vec3(0.0f,0.0f,1.0f),90.0f);
	struct Case { const char *name; quat a; quat b; float k; quat expected; };
	const Case cases[] = {
		{ "half way", a, b, 0.5f, quat(vec3(0.0f,0.0f,1.0f),45.0f) },
		{ "quarter", a, b, 0.25f, quat(vec3(0.0f,0.0f,1.0f),22.5f) },
		{ "short arc", b, -b, 0.5f, b },
		{ "equal", b, b, 0.3f, b },
		{ "below 0", a, b, -1.0f, a },
		{ "above 1", a, b, 2.0f, b },
		{ "not a number", a, b, NAN, b },
	};
	for(const Case &c : cases) {
		EXPECT_TRUE(near(slerp(c.a,c.b,c.k),c.expected,1e-6f)) << c.name;
	}
	// the out-parameter form may not alias, but reads both before writing
	quat ret = a;
	// ret is both the output and the first input here; writing a component before the inputs are
	// read would spoil the result.
	slerp(ret,ret,b,0.5f);
	EXPECT_TRUE(near(ret,quat(vec3(0.0f,0.0f,1.0f),45.0f),1e-6f));
}

// Arithmetic on components that need not form a unit quaternion. The product with the conjugate
// leaves the squared length in w: 1 + 4 + 9 + 16 = 30.
TEST(MathQuat, ComponentWiseForms) {
	quat q = quat::fromComponents(1.0f,2.0f,3.0f,4.0f);
	quat p = quat::fromComponents(-1.0f,0.5f,0.0f,2.0f);
	// the conjugate, not the reciprocal
	EXPECT_TRUE(near(q * inverse(q),quat::fromComponents(0.0f,0.0f,0.0f,30.0f),1e-6f));
	quat r;
	// Multiply, then add: q * 2 + p, so w is 4 * 2 + 2 = 10.
	EXPECT_TRUE(near(mad(r,q,2.0f,p),quat::fromComponents(1.0f,4.5f,6.0f,10.0f),0.0f));
	EXPECT_TRUE(near(q + p - p,q,0.0f));
	EXPECT_TRUE(near(q * 2.0f,quat::fromComponents(2.0f,4.0f,6.0f,8.0f),0.0f));
	EXPECT_TRUE(near(-q,quat::fromComponents(-1.0f,-2.0f,-3.0f,-4.0f),0.0f));
	quat c = q;
	c *= p;
	EXPECT_TRUE(near(c,q * p,0.0f));
	// The difference is 0.5, far above 1e-3, so the tolerance must grow with the values: 0.5 /
	// 1000 is 5e-4.
	EXPECT_TRUE(compare(quat::fromComponents(1000.0f,0.0f,0.0f,0.0f),quat::fromComponents(1000.5f,0.0f,0.0f,0.0f),1e-3f));
	// 4 + 5e-7 rounds to the next float above 4, so the operands differ in their bits and == has
	// to allow a small tolerance.
	EXPECT_TRUE(q == quat::fromComponents(1.0f,2.0f,3.0f,4.0f + 5e-7f));
	EXPECT_TRUE(q != p);
	quat v;
	v.set(vec3(1.0f,2.0f,3.0f));
	EXPECT_TRUE(near(v,quat::fromComponents(1.0f,2.0f,3.0f,0.0f),0.0f));
	
	struct Case { quat q; quat expected; };
	// The squared length 1e-10 is below the 1e-8 floor of the reciprocal root, which then yields
	// 1e8, so 1e-5 becomes 1000 rather than 1. Zero stays zero, and an ordinary length of 5 is
	// divided out.
	const Case tiny[] = {
		{ quat::fromComponents(0.0f,0.0f,0.0f,0.0f), quat::fromComponents(0.0f,0.0f,0.0f,0.0f) },
		{ quat::fromComponents(1e-5f,0.0f,0.0f,0.0f), quat::fromComponents(1000.0f,0.0f,0.0f,0.0f) },
		{ quat::fromComponents(0.0f,3.0f,0.0f,4.0f), quat::fromComponents(0.0f,0.6f,0.0f,0.8f) },
	};
	for(const Case &c : tiny) {
		EXPECT_TRUE(near(normalize(c.q),c.expected,1e-4f));
	}
}
