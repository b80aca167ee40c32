/* The fast forms of the bounds against the plain ones: the sphere transform
 * against its scalar form, copied here as the reference, and its two-lane
 * kernel against the plain twin; the sphere of a box against the growth of
 * an empty sphere; the clip of a box to a sphere against its scalar form.
 * The same bits (any NaN for a NaN) on random and on hostile input.
 */

#include <float.h>

#include "MathTestUtil.h"
#include "math/BoundSphere.h"
#include "math/BoundBox.h"

static double boundTwin_reference_stretch2(const mat4 &m) {
	double gram[3][3];
	for(int i = 0; i < 3; i++) {
		const float *a = m.mat + i * 4;
		for(int j = i; j < 3; j++) {
			const float *b = m.mat + j * 4;
			gram[i][j] = gram[j][i] = (double)a[0] * b[0] + (double)a[1] * b[1] + (double)a[2] * b[2] + (double)a[3] * b[3];
		}
	}
	double s = 0.0;
	for(int i = 0; i < 3; i++) {
		double sum = fabs(gram[i][0]) + fabs(gram[i][1]) + fabs(gram[i][2]);
		if(s < sum) s = sum;
	}
	double trace = gram[0][0] + gram[1][1] + gram[2][2];
	return (trace < s) ? trace : s;
}

static BoundSphere boundTwin_reference(const BoundSphere &s,const mat4 &m) {
	vec3 c = s.getCenter();
	float x = c.x,y = c.y,z = c.z;
	vec3 ret;
	ret.x = m.mat[0] * x + m.mat[4] * y + m.mat[8] * z + m.mat[12];
	ret.y = m.mat[1] * x + m.mat[5] * y + m.mat[9] * z + m.mat[13];
	ret.z = m.mat[2] * x + m.mat[6] * y + m.mat[10] * z + m.mat[14];
	float r = s.getRadius();
	r *= (float)sqrt(boundTwin_reference_stretch2(m));
	BoundSphere ret_sphere;
	ret_sphere.set(ret,r);
	return ret_sphere;
}

// center and radius only: the fourth word of the center is the radius
static ::testing::AssertionResult boundTwin_same(const BoundSphere &a,const BoundSphere &b) {
	vec4 va(a.getCenter().x,a.getCenter().y,a.getCenter().z,a.getRadius());
	vec4 vb(b.getCenter().x,b.getCenter().y,b.getCenter().z,b.getRadius());
	return sameBits(va,vb);
}

static float boundTwin_bits(uint32_t u) {
	float f;
	memcpy(&f,&u,4);
	return f;
}

/* Entries that stress the rounding and the comparisons: zeros of both
 * signs, denormals, the float limits, inf, NaN, and values whose squares
 * leave the float range.
 */
static float boundTwin_hostile(MathRandom &random) {
	static const float values[] = {
		0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 3.0f, -7.0f,
		1e-45f, -1e-45f, 1e-40f, -3e-39f, FLT_MIN, -FLT_MIN,
		FLT_MAX, -FLT_MAX, 3e38f, 1e30f, -1e25f, 1e20f, 1e-20f, -1e-30f,
		INFINITY, -INFINITY, NAN, -NAN,
		boundTwin_bits(0x7fc12345u), boundTwin_bits(0xffa00001u),
		1.0000001f, 0.99999994f, 16777216.0f, 16777217.0f,
	};
	const int count = (int)(sizeof(values) / sizeof(values[0]));
	return values[random.engine() % count];
}

/* Random shapes: a rotation with a scale of each axis (mirrored or not), a
 * shear, a projective last row, any entry made hostile, or raw random bits.
 */
static mat4 boundTwin_matrix(MathRandom &random,int kind) {
	mat4 m;
	switch(kind % 6) {
		case 0: m = random.affine(); break;
		case 1: m = translate(random.vector3(-10.0f,10.0f)) * mat4(random.rotation()) * scale(random.vector3(-3.0f,3.0f)); break;
		case 2: {
			m = random.affine();
			for(int i = 0; i < 3; i++) m.mat[random.engine() % 12] += random.uniform(-2.0f,2.0f);
			break;
		}
		case 3: {
			m = random.affine();
			for(int i = 0; i < 4; i++) m.mat[i * 4 + 3] = random.uniform(-1.0f,1.0f);
			break;
		}
		case 4: {
			m = random.matrix4(-1e3f,1e3f);
			int n = 1 + random.engine() % 4;
			for(int i = 0; i < n; i++) m.mat[random.engine() % 16] = boundTwin_hostile(random);
			break;
		}
		default:
			for(int i = 0; i < 16; i++) m.mat[i] = boundTwin_bits((uint32_t)random.engine());
	}
	return m;
}

static BoundSphere boundTwin_sphere(MathRandom &random,int kind) {
	vec3 c = random.vector3(-100.0f,100.0f);
	float r = random.uniform(0.01f,50.0f);
	switch(kind % 5) {
		case 0: break;
		case 1: r = -1.0f; break;
		case 2: c.v[random.engine() % 3] = boundTwin_hostile(random); r = boundTwin_hostile(random); break;
		case 3: r = 0.0f; break;
		default: c = vec3(boundTwin_bits((uint32_t)random.engine()),boundTwin_bits((uint32_t)random.engine()),boundTwin_bits((uint32_t)random.engine())); r = boundTwin_bits((uint32_t)random.engine());
	}
	return BoundSphere(c,r);
}

TEST(MathBoundTwins, SphereMatchesTheScalarForm) {
	MathRandom random(178);
	for(int i = 0; i < 60000; i++) {
		mat4 m = boundTwin_matrix(random,i);
		BoundSphere s = boundTwin_sphere(random,i / 6);
		BoundSphere expected = boundTwin_reference(s,m);
		BoundSphere t(s);
		t.setTransform(m);
		ASSERT_TRUE(boundTwin_same(t,expected)) << i << "\n  " << describe(m) << "\n  " << describe(vec4(s.getCenter().x,s.getCenter().y,s.getCenter().z,s.getRadius()));
		BoundSphere g(s);
		g.setTransform_generic(m);
		ASSERT_TRUE(boundTwin_same(g,expected)) << i << "\n  " << describe(m);
		#ifdef VELMORA_SSE
			BoundSphere k(s);
			k.setTransform_sse(m);
			ASSERT_TRUE(boundTwin_same(k,expected)) << i << "\n  " << describe(m);
		#endif
	}
}

/* Shapes whose stretch is decided by one branch or another: the row sum or
 * the trace, an unordered row passed over, a square that overflows double
 * only in its sum, an all-NaN Gram matrix that leaves the stretch at zero.
 */
TEST(MathBoundTwins, SphereEdgeMatrices) {
	const float big = 1.8e19f;
	const float rows[][16] = {
		{ 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1 },
		{ -1,0,0,0, 0,2,0,0, 0,0,-3,0, 5,6,7,1 },
		{ 1,1,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1 },
		{ 1,1,1,1, 1,1,1,1, 1,1,1,1, 0,0,0,1 },
		{ NAN,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1 },
		{ 1,0,0,0, 0,1,0,0, 0,0,NAN,0, 0,0,0,1 },
		{ INFINITY,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1 },
		{ INFINITY,0,0,0, 0,-INFINITY,0,0, 0,0,1,0, 0,0,0,1 },
		{ FLT_MAX,FLT_MAX,FLT_MAX,FLT_MAX, FLT_MAX,-FLT_MAX,FLT_MAX,-FLT_MAX, FLT_MAX,FLT_MAX,-FLT_MAX,-FLT_MAX, 0,0,0,1 },
		{ big,big,0,0, big,-big,0,0, 0,0,big,big, 0,0,0,1 },
		{ 1e-45f,0,0,0, 0,1e-45f,0,0, 0,0,1e-45f,0, 0,0,0,1 },
		{ -0.0f,-0.0f,-0.0f,-0.0f, -0.0f,-0.0f,-0.0f,-0.0f, -0.0f,-0.0f,-0.0f,-0.0f, -0.0f,-0.0f,-0.0f,-0.0f },
		{ 1,0,0,0.5f, 0,1,0,0.25f, 0,0,1,-2, 0,0,0,1 },
	};
	const vec4 spheres[] = {
		vec4(1.0f,2.0f,3.0f,4.0f),
		vec4(0.0f,-0.0f,0.0f,-1.0f),
		vec4(1e30f,-1e30f,3.0f,INFINITY),
		vec4(NAN,0.0f,1.0f,2.0f),
		vec4(-0.0f,-0.0f,-0.0f,1e-45f),
	};
	for(const float *row : rows) {
		mat4 m;
		memcpy(m.mat,row,sizeof(m.mat));
		for(const vec4 &v : spheres) {
			BoundSphere s(vec3(v.x,v.y,v.z),v.w);
			BoundSphere expected = boundTwin_reference(s,m);
			BoundSphere t(s);
			t.setTransform(m);
			EXPECT_TRUE(boundTwin_same(t,expected)) << describe(m) << "\n  " << describe(v);
			BoundSphere g(s);
			g.setTransform_generic(m);
			EXPECT_TRUE(boundTwin_same(g,expected)) << describe(m) << "\n  " << describe(v);
		}
	}
}

TEST(MathBoundTwins, SphereOfABoxIsTheGrowthOfAnEmptySphere) {
	MathRandom random(1780);
	for(int i = 0; i < 20000; i++) {
		vec3 a = random.vector3(-100.0f,100.0f),b = random.vector3(-100.0f,100.0f);
		if(i % 3 == 0) a.v[random.engine() % 3] = boundTwin_hostile(random);
		if(i % 5 == 0) b.v[random.engine() % 3] = boundTwin_hostile(random);
		if(i % 7 == 0) a = vec3(boundTwin_bits((uint32_t)random.engine()),boundTwin_bits((uint32_t)random.engine()),boundTwin_bits((uint32_t)random.engine()));
		// ordered, reversed (empty) and single-point boxes
		BoundBox box(min(a,b),max(a,b));
		if(i % 4 == 1) box = BoundBox(max(a,b),min(a,b));
		if(i % 4 == 2) box = BoundBox(a,a);
		BoundSphere expected(vec3(5.0f,6.0f,7.0f),3.0f);
		expected.clear();
		expected.expand(box);
		BoundSphere s(vec3(5.0f,6.0f,7.0f),3.0f);
		s.set(box);
		ASSERT_TRUE(boundTwin_same(s,expected)) << i << "\n  " << describe(box.getMin()) << "\n  " << describe(box.getMax());
		ASSERT_TRUE(boundTwin_same(BoundSphere(box),expected)) << i;
		BoundSphere g(vec3(5.0f,6.0f,7.0f),3.0f);
		g.set_generic(box);
		ASSERT_TRUE(boundTwin_same(g,expected)) << i;
		#ifdef VELMORA_SSE
			BoundSphere k(vec3(5.0f,6.0f,7.0f),3.0f);
			k.set_sse(box);
			ASSERT_TRUE(boundTwin_same(k,expected)) << i;
		#endif
	}
}

static BoundBox boundTwin_reference_clip(const BoundBox &box,const BoundSphere &s) {
	if(s.isValid() == 0) {
		BoundBox ret;
		ret.clear();
		return ret;
	}
	vec3 min = box.getMin(),max = box.getMax();
	vec3 c = s.getCenter();
	float r = s.getRadius();
	min.x = (min.x >= c.x - r) ? min.x : c.x - r;
	min.y = (min.y >= c.y - r) ? min.y : c.y - r;
	min.z = (min.z >= c.z - r) ? min.z : c.z - r;
	max.x = (max.x <= c.x + r) ? max.x : c.x + r;
	max.y = (max.y <= c.y + r) ? max.y : c.y + r;
	max.z = (max.z <= c.z + r) ? max.z : c.z + r;
	return BoundBox(min,max);
}

// the fourth words of the corners are kept too: they are filled with marks
TEST(MathBoundTwins, ClipMatchesTheScalarForm) {
	MathRandom random(17800);
	for(int i = 0; i < 20000; i++) {
		vec3 a = random.vector3(-100.0f,100.0f),b = random.vector3(-100.0f,100.0f);
		if(i % 3 == 0) a.v[random.engine() % 3] = boundTwin_hostile(random);
		if(i % 5 == 0) b.v[random.engine() % 3] = boundTwin_hostile(random);
		vec3 lo = min(a,b),hi = max(a,b);
		lo.w = random.uniform(-5.0f,5.0f);
		hi.w = (i % 2) ? NAN : -0.0f;
		BoundSphere s = boundTwin_sphere(random,i);
		// corners on the sphere's borders, equal or differing only in the sign of zero
		if(i % 4 == 3 && s.isValid()) {
			vec3 c = s.getCenter();
			float r = s.getRadius();
			lo = vec3(c.x - r,c.y - r,c.z - r);
			hi = vec3(c.x + r,c.y + r,c.z + r);
			if(i % 8 == 7) {
				s = BoundSphere(vec3(1.0f,-1.0f,2.0f),(i % 16 == 15) ? 1.0f : 2.0f);
				lo = vec3(-0.0f,0.0f,-0.0f);
				hi = vec3(-0.0f,-0.0f,-0.0f);
			}
		}
		BoundBox box(lo,hi);
		BoundBox expected = boundTwin_reference_clip(box,s);
		BoundBox t(box);
		t.clip(s);
		ASSERT_TRUE(sameBits(t,expected)) << i << "\n  " << describe(vec4(s.getCenter().x,s.getCenter().y,s.getCenter().z,s.getRadius()));
		BoundBox g(box);
		g.clip_generic(s);
		ASSERT_TRUE(sameBits(g,expected)) << i;
		#ifdef VELMORA_SSE
			BoundBox k(box);
			k.clip_sse(s);
			ASSERT_TRUE(sameBits(k,expected)) << i;
		#endif
	}
}
