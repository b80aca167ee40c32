/* The batch kernels: each packed kernel against the generic one on random
 * aligned data, the documented edge behaviour, and the selection facade.
 */

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "MathTestUtil.h"
#include "math/Simd.h"
#include "math/SimdGeneric.h"
#include "math/SimdSSE.h"
#include "math/SimdSSE3.h"

/* 16-byte aligned float storage with an optional offset in floats, so that
 * the unaligned paths can be reached too.
 */
class Floats {
	public:
		explicit Floats(size_t count,size_t offset = 0) : offset(offset), count(count) {
			void *ptr = nullptr;
			if(posix_memalign(&ptr,16,(count + offset + 4) * sizeof(float)) != 0) std::abort();
			data.reset(static_cast<float*>(ptr));
			for(size_t i = 0; i < count + offset + 4; i++) data.get()[i] = 0.0f;
		}
		float *get() { return data.get() + offset; }
		const float *get() const { return data.get() + offset; }
		float &operator[](size_t i) { return get()[i]; }
		float operator[](size_t i) const { return get()[i]; }
		size_t size() const { return count; }
		void fill(MathRandom &random,float lo = -1.0f,float hi = 1.0f) {
			for(size_t i = 0; i < count; i++) get()[i] = random.uniform(lo,hi);
		}
		// a vec3 element has its fourth word 0, as every constructed vec3
		void fillVec3(MathRandom &random,int stride_floats,float lo = -1.0f,float hi = 1.0f) {
			fill(random,lo,hi);
			for(size_t i = 3; i < count; i += stride_floats) get()[i] = 0.0f;
		}
	private:
		struct Free { void operator()(float *p) const { std::free(p); } };
		std::unique_ptr<float,Free> data;
		size_t offset;
		size_t count;
};

static ::testing::AssertionResult nearArrays(const float *expected,const float *actual,size_t count,float tolerance = 1e-5f) {
	for(size_t i = 0; i < count; i++) {
		float limit = tolerance * std::max(1.0f,std::fabs(expected[i]));
		if(!(std::fabs(expected[i] - actual[i]) <= limit)) {
			return ::testing::AssertionFailure() << "element " << i << ": " << expected[i] << " vs " << actual[i];
		}
	}
	return ::testing::AssertionSuccess();
}

// the x, y, z of each element of a strided vec3 array
static ::testing::AssertionResult nearVec3Elements(const Floats &expected,const Floats &actual,int stride_floats,int num) {
	for(int i = 0; i < num; i++) {
		auto r = nearArrays(expected.get() + i * stride_floats,actual.get() + i * stride_floats,3);
		if(!r) return r << " (element " << i << ")";
	}
	return ::testing::AssertionSuccess();
}

static const SimdGeneric generic_kernel;
static const SimdSSE sse_kernel;
static const SimdSSE3 sse3_kernel;

/******************************************************************************\
*
* Packed kernels against the generic one
*
\******************************************************************************/

struct KernelCase {
	const SimdGeneric *kernel;
	int num;
};

class SimdKernels : public ::testing::TestWithParam<KernelCase> {
	protected:
		const SimdGeneric &kernel() const { return *GetParam().kernel; }
		int num() const { return GetParam().num; }
		MathRandom random { 1234u + (uint32_t)GetParam().num };
};

TEST_P(SimdKernels, FloatArrays) {
	int n = num();
	Floats a(n),b(n),expected(n),actual(n);
	a.fill(random);
	b.fill(random);
	
	float e = -1.0f,r = -2.0f;
	generic_kernel.dot(e,a.get(),b.get(),n);
	kernel().dot(r,a.get(),b.get(),n);
	EXPECT_TRUE(nearArrays(&e,&r,1)) << "dot";
	
	const std::function<void(const SimdGeneric&,float*)> ops[] = {
		[&](const SimdGeneric &k,float *ret) { k.mul(ret,a.get(),0.75f,n); },
		[&](const SimdGeneric &k,float *ret) { k.mul(ret,a.get(),b.get(),n); },
		[&](const SimdGeneric &k,float *ret) { k.mad(ret,a.get(),-1.5f,b.get(),n); },
		[&](const SimdGeneric &k,float *ret) { k.add(ret,a.get(),b.get(),n); },
		[&](const SimdGeneric &k,float *ret) { k.sub(ret,a.get(),b.get(),n); },
	};
	const char *names[] = { "mul k", "mul", "mad", "add", "sub" };
	for(int i = 0; i < 5; i++) {
		ops[i](generic_kernel,expected.get());
		ops[i](kernel(),actual.get());
		EXPECT_TRUE(nearArrays(expected.get(),actual.get(),n)) << names[i];
	}
}

TEST_P(SimdKernels, BoundsOfVectorArrays) {
	int n = num();
	// elements of 32 bytes: a vector and a second field
	for(int stride : { 4, 8 }) {
		Floats src(n * stride + 4);
		src.fillVec3(random,stride,-10.0f,10.0f);
		mat4 m = random.affine();
		
		vec3 e_min,e_max,a_min,a_max;
		generic_kernel.minMaxVec3(e_min,e_max,src.get(),stride * 4,n);
		kernel().minMaxVec3(a_min,a_max,src.get(),stride * 4,n);
		EXPECT_TRUE(near(e_min,a_min)) << "stride " << stride;
		EXPECT_TRUE(near(e_max,a_max)) << "stride " << stride;
		
		generic_kernel.minMaxVec3(e_min,e_max,m,src.get(),stride * 4,n);
		kernel().minMaxVec3(a_min,a_max,m,src.get(),stride * 4,n);
		EXPECT_TRUE(near(e_min,a_min,1e-4f)) << "stride " << stride;
		EXPECT_TRUE(near(e_max,a_max,1e-4f)) << "stride " << stride;
		
		src.fill(random,-10.0f,10.0f);
		vec4 e4_min,e4_max,a4_min,a4_max;
		generic_kernel.minMaxVec4(e4_min,e4_max,src.get(),stride * 4,n);
		kernel().minMaxVec4(a4_min,a4_max,src.get(),stride * 4,n);
		EXPECT_TRUE(near(e4_min,a4_min)) << "stride " << stride;
		EXPECT_TRUE(near(e4_max,a4_max)) << "stride " << stride;
		
		generic_kernel.minMaxVec4(e4_min,e4_max,m,src.get(),stride * 4,n);
		kernel().minMaxVec4(a4_min,a4_max,m,src.get(),stride * 4,n);
		EXPECT_TRUE(near(e4_min,a4_min,1e-4f)) << "stride " << stride;
		EXPECT_TRUE(near(e4_max,a4_max,1e-4f)) << "stride " << stride;
	}
}

TEST_P(SimdKernels, DotProductsAndNormalisation) {
	int n = num();
	for(int stride : { 4, 8 }) {
		Floats src(n * stride + 4);
		src.fillVec3(random,stride);
		vec3 v = random.vector3();
		vec4 v4 = random.vector4();
		
		// results written with a stride of two floats
		Floats expected(n * 2 + 2),actual(n * 2 + 2);
		generic_kernel.dotVec3Vec3(expected.get(),8,v,src.get(),stride * 4,n);
		kernel().dotVec3Vec3(actual.get(),8,v,src.get(),stride * 4,n);
		EXPECT_TRUE(nearArrays(expected.get(),actual.get(),n * 2)) << "dotVec3Vec3, stride " << stride;
		
		Floats src4(n * stride + 4);
		src4.fill(random);
		generic_kernel.dotVec4Vec4(expected.get(),8,v4,src4.get(),stride * 4,n);
		kernel().dotVec4Vec4(actual.get(),8,v4,src4.get(),stride * 4,n);
		EXPECT_TRUE(nearArrays(expected.get(),actual.get(),n * 2)) << "dotVec4Vec4, stride " << stride;
		
		Floats e3(n * stride + 4),a3(n * stride + 4);
		e3.fillVec3(random,stride);
		std::copy(e3.get(),e3.get() + e3.size(),a3.get());
		generic_kernel.normalizeVec3(e3.get(),stride * 4,n);
		kernel().normalizeVec3(a3.get(),stride * 4,n);
		EXPECT_TRUE(nearVec3Elements(e3,a3,stride,n)) << "normalizeVec3, stride " << stride;
		
		Floats e4(n * stride + 4),a4(n * stride + 4);
		e4.fill(random);
		std::copy(e4.get(),e4.get() + e4.size(),a4.get());
		generic_kernel.normalizeVec4(e4.get(),stride * 4,n);
		kernel().normalizeVec4(a4.get(),stride * 4,n);
		EXPECT_TRUE(nearArrays(e4.get(),a4.get(),e4.size())) << "normalizeVec4, stride " << stride;
	}
}

TEST_P(SimdKernels, Transforms) {
	int n = num();
	typedef void (SimdGeneric::*Transform)(void*,int,const mat4&,const void*,int,int) const;
	struct Op { const char *name; Transform op; bool vec3; };
	const Op ops[] = {
		{ "mulMat3Vec3", &SimdGeneric::mulMat3Vec3, true },
		{ "mulMat4Vec3", &SimdGeneric::mulMat4Vec3, true },
		{ "mulMat4Vec4", &SimdGeneric::mulMat4Vec4, false },
		{ "projMat4Vec4", &SimdGeneric::projMat4Vec4, false },
	};
	mat4 m = random.affine();
	mat4 projection = perspective(60.0f,1.5f,0.1f,100.0f) * m;
	for(const Op &op : ops) {
		const mat4 &matrix = (op.op == &SimdGeneric::projMat4Vec4) ? projection : m;
		Floats src(n * 8 + 4),expected(n * 4 + 4),actual(n * 4 + 4);
		if(op.vec3) src.fillVec3(random,8,-5.0f,5.0f);
		else {
			src.fill(random,-5.0f,5.0f);
			// points in front of the camera keep w away from 0
			for(int i = 0; i < n; i++) {
				src[i * 8 + 2] = random.uniform(-50.0f,-1.0f);
				src[i * 8 + 3] = 1.0f;
			}
		}
		// from records of 32 bytes into a packed array
		(generic_kernel.*op.op)(expected.get(),16,matrix,src.get(),32,n);
		(kernel().*op.op)(actual.get(),16,matrix,src.get(),32,n);
		EXPECT_TRUE(nearArrays(expected.get(),actual.get(),n * 4,1e-4f)) << op.name;
		
		// in place
		Floats in_place(n * 8 + 4);
		std::copy(src.get(),src.get() + src.size(),in_place.get());
		(kernel().*op.op)(in_place.get(),32,matrix,in_place.get(),32,n);
		for(int i = 0; i < n; i++) EXPECT_TRUE(nearArrays(expected.get() + i * 4,in_place.get() + i * 8,4,1e-4f)) << op.name << " in place, element " << i;
	}
}

TEST_P(SimdKernels, Skinning) {
	int n = std::max(num(),1);
	std::vector<mat4> matrices(n);
	std::vector<const mat4*> pointers(n);
	std::vector<float> weights(n);
	for(int i = 0; i < n; i++) {
		matrices[i] = random.affine();
		pointers[i] = &matrices[i];
		weights[i] = random.uniform(0.0f,1.0f);
	}
	vec3 v = random.vector3(-2.0f,2.0f);
	vec3 expected,actual;
	generic_kernel.skinningMat3(expected,pointers.data(),weights.data(),n,v);
	kernel().skinningMat3(actual,pointers.data(),weights.data(),n,v);
	EXPECT_TRUE(near(expected,actual,1e-4f * n));
	generic_kernel.skinningMat4(expected,pointers.data(),weights.data(),n,v);
	kernel().skinningMat4(actual,pointers.data(),weights.data(),n,v);
	EXPECT_TRUE(near(expected,actual,1e-4f * n));
}

TEST_P(SimdKernels, Eliminate) {
	int n = num();
	const int stride = n + 3;
	// unaligned rows: the kernel must not assume any alignment
	Floats expected(stride * 5 + 8,1),actual(stride * 5 + 8,1),row(n + 8,3);
	expected.fill(random);
	std::copy(expected.get(),expected.get() + expected.size(),actual.get());
	row.fill(random);
	generic_kernel.eliminate(expected.get() + 1,row.get(),expected.get(),stride,n);
	kernel().eliminate(actual.get() + 1,row.get(),actual.get(),stride,n);
	EXPECT_TRUE(nearArrays(expected.get(),actual.get(),expected.size()));
}

static std::vector<KernelCase> kernel_cases() {
	std::vector<KernelCase> ret;
	for(const SimdGeneric *k : { static_cast<const SimdGeneric*>(&sse_kernel), static_cast<const SimdGeneric*>(&sse3_kernel) }) {
		for(int num : { 0, 1, 2, 3, 4, 5, 7, 8, 9, 13, 16, 67, 1001 }) ret.push_back({ k, num });
	}
	return ret;
}

INSTANTIATE_TEST_SUITE_P(Packed,SimdKernels,::testing::ValuesIn(kernel_cases()),
	[](const ::testing::TestParamInfo<KernelCase> &info) {
		return std::string(info.param.kernel->name()) + "_" + std::to_string(info.param.num);
	});

/******************************************************************************\
*
* Edge behaviour
*
\******************************************************************************/

static const SimdGeneric *const all_kernels[] = { &generic_kernel, &sse_kernel, &sse3_kernel };

TEST(MathSimd, NamesOfTheKernels) {
	EXPECT_STREQ(generic_kernel.name(),"Generic");
	EXPECT_STREQ(sse_kernel.name(),"SSE");
	EXPECT_STREQ(sse3_kernel.name(),"SSE3");
}

TEST(MathSimd, SSE3GivesTheBitsOfSSE) {
	MathRandom random(77);
	const int n = 37;
	Floats src(n * 4),a(n),b(n);
	src.fill(random,-3.0f,3.0f);
	vec4 v = random.vector4();
	sse_kernel.dotVec4Vec4(a.get(),4,v,src.get(),16,n);
	sse3_kernel.dotVec4Vec4(b.get(),4,v,src.get(),16,n);
	for(int i = 0; i < n; i++) EXPECT_EQ(floatBits(a[i]),floatBits(b[i])) << i;
	Floats na(n * 4),nb(n * 4);
	std::copy(src.get(),src.get() + n * 4,na.get());
	std::copy(src.get(),src.get() + n * 4,nb.get());
	sse_kernel.normalizeVec4(na.get(),16,n);
	sse3_kernel.normalizeVec4(nb.get(),16,n);
	for(int i = 0; i < n * 4; i++) EXPECT_EQ(floatBits(na[i]),floatBits(nb[i])) << i;
}

TEST(MathSimd, ZeroCountWritesNothing) {
	for(const SimdGeneric *k : all_kernels) {
		SCOPED_TRACE(k->name());
		float ret = 5.0f;
		float a[4] = { 1, 2, 3, 4 };
		k->dot(ret,a,a,0);
		EXPECT_EQ(ret,0.0f);
		
		vec3 min,max;
		k->minMaxVec3(min,max,nullptr,16,0);
		EXPECT_TRUE(near(min,vec3(1e8f)));
		EXPECT_TRUE(near(max,vec3(-1e8f)));
		vec4 min4,max4;
		k->minMaxVec4(min4,max4,nullptr,16,0);
		EXPECT_TRUE(near(min4,vec4(1e8f)));
		EXPECT_TRUE(near(max4,vec4(-1e8f)));
		
		Floats out(8);
		for(int i = 0; i < 8; i++) out[i] = 42.0f;
		Floats in(8);
		k->mul(out.get(),in.get(),2.0f,0);
		k->mul(out.get(),in.get(),in.get(),0);
		k->mad(out.get(),in.get(),2.0f,in.get(),0);
		k->add(out.get(),in.get(),in.get(),0);
		k->sub(out.get(),in.get(),in.get(),0);
		k->dotVec3Vec3(out.get(),4,vec3(1.0f),in.get(),16,0);
		k->dotVec4Vec4(out.get(),4,vec4(1.0f),in.get(),16,0);
		k->normalizeVec3(out.get(),16,0);
		k->normalizeVec4(out.get(),16,0);
		k->mulMat3Vec3(out.get(),16,mat4_identity,in.get(),16,0);
		k->mulMat4Vec3(out.get(),16,mat4_identity,in.get(),16,0);
		k->mulMat4Vec4(out.get(),16,mat4_identity,in.get(),16,0);
		k->projMat4Vec4(out.get(),16,mat4_identity,in.get(),16,0);
		k->eliminate(out.get(),in.get(),in.get(),4,0);
		for(int i = 0; i < 8; i++) EXPECT_EQ(out[i],42.0f) << i;
	}
}

TEST(MathSimd, ZeroVectorNormalisation) {
	for(const SimdGeneric *k : all_kernels) {
		vec3 v3[4] = { vec3(0.0f), vec3(3.0f,0.0f,4.0f), vec3(0.0f), vec3(0.0f) };
		vec4 v4[4] = { vec4(0.0f), vec4(0.0f,3.0f,0.0f,4.0f), vec4(0.0f), vec4(0.0f) };
		k->normalizeVec3(v3,16,4);
		k->normalizeVec4(v4,16,4);
		EXPECT_TRUE(near(v3[1],vec3(0.6f,0.0f,0.8f))) << k->name();
		EXPECT_TRUE(near(v4[1],vec4(0.0f,0.6f,0.0f,0.8f))) << k->name();
		if(k == &generic_kernel) {
			EXPECT_TRUE(sameBits(v3[0],vec3(0.0f)));
			EXPECT_TRUE(sameBits(v4[0],vec4(0.0f)));
		} else {
			// no zero guard in the packed kernels
			EXPECT_TRUE(std::isnan(v3[0].x) && std::isnan(v3[2].y)) << k->name();
			EXPECT_TRUE(std::isnan(v4[0].w) && std::isnan(v4[3].x)) << k->name();
		}
	}
}

TEST(MathSimd, FourthWordsInVec3DotProducts) {
	vec3 src[4];
	for(int i = 0; i < 4; i++) {
		src[i] = vec3(1.0f,2.0f,3.0f);
		src[i].w = 10.0f;
	}
	vec3 v(1.0f,1.0f,1.0f);
	v.w = 1.0f;
	float ret[3][4];
	for(int k = 0; k < 3; k++) all_kernels[k]->dotVec3Vec3(ret[k],4,v,src,16,4);
	EXPECT_EQ(ret[0][0],6.0f);
	EXPECT_EQ(ret[1][0],16.0f);
	EXPECT_EQ(ret[2][3],16.0f);
	// with v's fourth word 0 all agree
	v.w = 0.0f;
	for(int k = 0; k < 3; k++) {
		all_kernels[k]->dotVec3Vec3(ret[k],4,v,src,16,4);
		for(int i = 0; i < 4; i++) EXPECT_EQ(ret[k][i],6.0f) << all_kernels[k]->name();
	}
}

TEST(MathSimd, ProjectionDividesByW) {
	mat4 m = translate(1.0f,0.0f,0.0f);
	for(const SimdGeneric *k : all_kernels) {
		vec4 src[1] = { vec4(2.0f,4.0f,-6.0f,2.0f) };
		vec4 ret[1];
		k->projMat4Vec4(ret,16,m,src,16,1);
		EXPECT_TRUE(sameBits(ret[0],vec4(2.0f,2.0f,-3.0f,1.0f))) << k->name();
	}
}

TEST(MathSimd, SkinningOneOrTwoEqualMatrices) {
	MathRandom random(5);
	mat4 m = random.affine();
	vec3 v(0.5f,-1.5f,2.0f);
	vec3 point = m * v;
	vec3 direction;
	mul3(direction,m,v);
	const mat4 *one[1] = { &m };
	const mat4 *two[2] = { &m, &m };
	const float weight_one[1] = { 1.0f };
	const float weight_two[2] = { 0.5f, 0.5f };
	for(const SimdGeneric *k : all_kernels) {
		SCOPED_TRACE(k->name());
		vec3 r;
		k->skinningMat4(r,one,weight_one,1,v);
		EXPECT_TRUE(near(r,point));
		k->skinningMat4(r,two,weight_two,2,v);
		EXPECT_TRUE(near(r,point));
		k->skinningMat3(r,one,weight_one,1,v);
		EXPECT_TRUE(near(r,direction));
		// the first matrix and weight even for a count of 0
		k->skinningMat4(r,one,weight_one,0,v);
		EXPECT_TRUE(near(r,point));
	}
}

TEST(MathSimd, EliminateTouchesOnlyItsBlock) {
	const int stride = 8;
	struct Case { int num; int rows; };
	const Case cases[] = { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 4 }, { 8, 4 } };
	for(const Case &c : cases) {
		for(const SimdGeneric *k : all_kernels) {
			float ret[stride * 6];
			float column[stride * 6];
			float row[stride];
			for(int i = 0; i < stride * 6; i++) {
				ret[i] = 100.0f;
				column[i] = (float)(i / stride + 1);
			}
			for(int i = 0; i < stride; i++) row[i] = 1.0f;
			k->eliminate(ret,row,column,stride,c.num);
			for(int r = 0; r < 6; r++) {
				for(int i = 0; i < stride; i++) {
					float expected = (r < c.rows && i < c.num) ? 100.0f - (float)(r + 1) : 100.0f;
					EXPECT_EQ(ret[r * stride + i],expected) << k->name() << " num " << c.num << " row " << r << " column " << i;
				}
			}
		}
	}
}

TEST(MathSimd, MadInPlaceAlignedOrNot) {
	MathRandom random(9);
	for(size_t offset : { 0, 1 }) {
		for(const SimdGeneric *k : all_kernels) {
			const int n = 11;
			Floats a(n,offset),b(n,offset);
			a.fill(random);
			b.fill(random);
			std::vector<float> expected(n);
			for(int i = 0; i < n; i++) expected[i] = a[i] * 2.0f + b[i];
			k->mad(b.get(),a.get(),2.0f,b.get(),n);
			EXPECT_TRUE(nearArrays(expected.data(),b.get(),n)) << k->name() << " offset " << offset;
			float d = 0.0f,e = 0.0f;
			k->dot(d,a.get(),b.get(),n);
			generic_kernel.dot(e,a.get(),b.get(),n);
			EXPECT_EQ(floatBits(d),floatBits(e)) << k->name() << " offset " << offset;
		}
	}
}

TEST(MathSimd, ElementsNeedNotBeFinite) {
	// the bounds skip NaN elements in every kernel
	vec3 src[5] = { vec3(1.0f,2.0f,3.0f), vec3(NAN,NAN,NAN), vec3(-1.0f,5.0f,0.0f), vec3(0.0f), vec3(2.0f,-2.0f,1.0f) };
	for(const SimdGeneric *k : all_kernels) {
		vec3 min,max;
		k->minMaxVec3(min,max,src,16,5);
		EXPECT_TRUE(near(min,vec3(-1.0f,-2.0f,0.0f))) << k->name();
		EXPECT_TRUE(near(max,vec3(2.0f,5.0f,3.0f))) << k->name();
	}
}

/******************************************************************************\
*
* Selection
*
\******************************************************************************/

TEST(MathSimd, SelectionLogsAndReleasesKernels) {
	vec3 src[2] = { vec3(0.0f), vec3(3.0f,0.0f,4.0f) };
	
	testing::internal::CaptureStdout();
	Simd::setSSE3();
	Simd::setSSE3();
	Simd::setSSE();
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out,"Set SSE3 simd processor\nSet SSE3 simd processor\nSet SSE simd processor\n");
	
	// the packed kernel has no zero guard: the facade forwards to it
	vec3 work[2] = { src[0], src[1] };
	Simd::normalizeVec3(work,16,2);
	EXPECT_TRUE(std::isnan(work[0].x));
	
	// after shutdown the generic kernel serves every call
	Simd::shutdown();
	vec3 after[2] = { src[0], src[1] };
	Simd::normalizeVec3(after,16,2);
	EXPECT_TRUE(sameBits(after[0],vec3(0.0f)));
	EXPECT_TRUE(near(after[1],vec3(0.6f,0.0f,0.8f)));
	
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	Simd::setAltiVec();
	out = testing::internal::GetCapturedStdout();
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err,"Simd::setAltiVec(): this binary is built without AltiVec support\n");
	EXPECT_EQ(out,"Set Generic simd processor\n");
	
	testing::internal::CaptureStdout();
	Simd::setSSE();
	Simd::setGeneric();
	out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out,"Set SSE simd processor\nSet Generic simd processor\n");
	vec3 generic[1] = { vec3(0.0f) };
	Simd::normalizeVec3(generic,16,1);
	EXPECT_TRUE(sameBits(generic[0],vec3(0.0f)));
	Simd::shutdown();
}

TEST(MathSimd, FacadeForwardsEveryOperation) {
	MathRandom random(3);
	Simd::setSSE3();
	const int n = 6;
	Floats a(n * 4),b(n * 4),expected(n * 4),actual(n * 4);
	a.fillVec3(random,4);
	b.fillVec3(random,4);
	mat4 m = random.affine();
	
	float e = 0.0f,r = 0.0f;
	sse3_kernel.dot(e,a.get(),b.get(),n * 4);
	Simd::dot(r,a.get(),b.get(),n * 4);
	EXPECT_EQ(e,r);
	sse3_kernel.mulMat4Vec3(expected.get(),16,m,a.get(),16,n);
	Simd::mulMat4Vec3(actual.get(),16,m,a.get(),16,n);
	EXPECT_TRUE(nearArrays(expected.get(),actual.get(),n * 4,0.0f));
	for(int i = 0; i < n; i++) a[i * 4 + 3] = 1.0f;
	sse3_kernel.projMat4Vec4(expected.get(),16,m,a.get(),16,n);
	Simd::projMat4Vec4(actual.get(),16,m,a.get(),16,n);
	EXPECT_TRUE(nearArrays(expected.get(),actual.get(),n * 4,0.0f));
	vec3 lo,hi,lo2,hi2;
	sse3_kernel.minMaxVec3(lo,hi,m,a.get(),16,n);
	Simd::minMaxVec3(lo2,hi2,m,a.get(),16,n);
	EXPECT_TRUE(sameBits(lo,lo2));
	EXPECT_TRUE(sameBits(hi,hi2));
	Simd::shutdown();
}
