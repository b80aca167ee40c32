/* Simd: the current kernel and the forwarding facade.
 *
 * The generic kernel is a static object, constant-initialised, so batch calls
 * work from the first static initialiser to the library's unloading. Packed
 * kernels are made from the engine allocator when selected and released when
 * another kernel is selected or at shutdown.
 */

#include <new>

#include "math/Simd.h"
#include "math/SimdGeneric.h"
#include "math/SimdSSE.h"
#include "math/SimdSSE3.h"
#include "base/Log.h"
#include "base/Memory.h"

// The static facade forwards each batch operation through one shared pointer to a kernel object,
// and virtual dispatch picks the implementation. The select functions and shutdown swap that
// pointer and first fall back to this object, so the pointer is never null and batch calls need no
// check or prior setup.
static SimdGeneric simd_generic;
static SimdGeneric *simd = &simd_generic;

/*
 */
static void simd_release() {
	if(simd != nullptr && simd != &simd_generic) {
		// The shared pointer moves back to the generic kernel before the old one is destroyed, so
		// it never refers to a dead object.
		SimdGeneric *kernel = simd;
		simd = &simd_generic;
		// Placement new built the object, so destructor and deallocation are separate steps. The
		// destructor is virtual and runs the derived one through the base pointer.
		kernel->~SimdGeneric();
		Memory::deallocate(kernel);
	}
	simd = &simd_generic;
}

// T must derive from SimdGeneric and have a default constructor. Selecting the current kernel
// again destroys it and builds a new one.
template <class T> static void simd_select() {
	simd_release();
	void *data = Memory::allocate(sizeof(T));
	simd = new(data) T();
	Log::message("Set %s simd processor\n",simd->name());
}

/*
 */
void Simd::setGeneric() {
	simd_release();
	Log::message("Set %s simd processor\n",simd->name());
}

void Simd::setSSE() {
	simd_select<SimdSSE>();
}

void Simd::setSSE3() {
	simd_select<SimdSSE3>();
}

void Simd::setAltiVec() {
	// The request still changes state: a packed kernel in use is dropped and the generic one takes
	// over.
	simd_release();
	Log::error("Simd::setAltiVec(): this binary is built without AltiVec support\n");
	Log::message("Set %s simd processor\n",simd->name());
}

void Simd::shutdown() {
	// Batch calls stay valid afterwards on the generic kernel, and a second call finds nothing to
	// free.
	simd_release();
}

/*
 */
void Simd::dot(float &ret,const float *a,const float *b,int num) {
	simd->dot(ret,a,b,num);
}

void Simd::mul(float *ret,const float *a,float k,int num) {
	simd->mul(ret,a,k,num);
}

void Simd::mul(float *ret,const float *a,const float *b,int num) {
	simd->mul(ret,a,b,num);
}

void Simd::mad(float *ret,const float *a,float k,const float *b,int num) {
	simd->mad(ret,a,k,b,num);
}

void Simd::add(float *ret,const float *a,const float *b,int num) {
	simd->add(ret,a,b,num);
}

void Simd::sub(float *ret,const float *a,const float *b,int num) {
	simd->sub(ret,a,b,num);
}

/*
 */
void Simd::minMaxVec3(vec3 &min,vec3 &max,const void *src,int src_stride,int num) {
	// With num 0 the generic kernel returns its start values, so min is above max.
	simd->minMaxVec3(min,max,src,src_stride,num);
}

void Simd::minMaxVec4(vec4 &min,vec4 &max,const void *src,int src_stride,int num) {
	simd->minMaxVec4(min,max,src,src_stride,num);
}

void Simd::minMaxVec3(vec3 &min,vec3 &max,const mat4 &m,const void *src,int src_stride,int num) {
	simd->minMaxVec3(min,max,m,src,src_stride,num);
}

void Simd::minMaxVec4(vec4 &min,vec4 &max,const mat4 &m,const void *src,int src_stride,int num) {
	simd->minMaxVec4(min,max,m,src,src_stride,num);
}

/*
 */
void Simd::dotVec3Vec3(void *ret,int ret_stride,const vec3 &v,const void *src,int src_stride,int num) {
	simd->dotVec3Vec3(ret,ret_stride,v,src,src_stride,num);
}

void Simd::dotVec4Vec4(void *ret,int ret_stride,const vec4 &v,const void *src,int src_stride,int num) {
	simd->dotVec4Vec4(ret,ret_stride,v,src,src_stride,num);
}

void Simd::normalizeVec3(void *src,int src_stride,int num) {
	simd->normalizeVec3(src,src_stride,num);
}

void Simd::normalizeVec4(void *src,int src_stride,int num) {
	simd->normalizeVec4(src,src_stride,num);
}

/*
 */
void Simd::mulMat3Vec3(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) {
	simd->mulMat3Vec3(ret,ret_stride,m,src,src_stride,num);
}

void Simd::mulMat4Vec3(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) {
	simd->mulMat4Vec3(ret,ret_stride,m,src,src_stride,num);
}

void Simd::mulMat4Vec4(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) {
	simd->mulMat4Vec4(ret,ret_stride,m,src,src_stride,num);
}

void Simd::projMat4Vec4(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) {
	// Divides by the transformed w: (2, 4, 6, 2) becomes (1, 2, 3, 1).
	simd->projMat4Vec4(ret,ret_stride,m,src,src_stride,num);
}

/*
 */
void Simd::skinningMat3(vec3 &ret,const mat4 **matrices,const float *weights,int num,const vec3 &v) {
	// Weights are not normalised: 0.5 and 0.25 with two identity matrices scale v by 0.75.
	simd->skinningMat3(ret,matrices,weights,num,v);
}

void Simd::skinningMat4(vec3 &ret,const mat4 **matrices,const float *weights,int num,const vec3 &v) {
	simd->skinningMat4(ret,matrices,weights,num,v);
}

void Simd::eliminate(float *ret,const float *row,const float *column,int stride,int num) {
	// With stride 8, column[8] = 2 and row[1] = 3, ret[9] drops by 6.
	simd->eliminate(ret,row,column,stride,num);
}
