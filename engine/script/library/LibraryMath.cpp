/* Built-in math: constructors of vectors, matrices and quaternions, the
 * per-component functions, vector products, comparison and interpolation,
 * matrix builders and random numbers.
 *
 * Every function but rand and srand depends on its arguments alone, because
 * the optimiser folds calls with constant arguments while compiling. The
 * result slot is the slot of the last argument: read everything first.
 */

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/NumberLocale.h"
#include "math/MathLib.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternFunction.h"
#include "script/library/Builtins.h"

/******************************************************************************\
*
* Constructors
*
\******************************************************************************/

/*
 */
static void vec3_func(Variable &ret,const Variable &v) {
	int type = v.getType();
	if(type == VARIABLE_INT || type == VARIABLE_FLOAT) ret.setVec3(vec3(v.getFloatSafe()));
	else if(type == VARIABLE_VEC3) ret.setVec3(vec3(v.getVec3()));
	else if(type == VARIABLE_VEC4) ret.setVec3(vec3(v.getVec4()));
	else if(type == VARIABLE_STRING) {
		float f[3];
		if(NumberLocale::sscanf(v.getString(),"%f %f %f",&f[0],&f[1],&f[2]) != 3) Interpreter::error("vec3(): can't convert %s to vec3\n",v.getTypeName().get());
		ret.setVec3(vec3(f[0],f[1],f[2]));
	}
	else Interpreter::error("vec3(): can't convert %s to vec3\n",v.getTypeName().get());
}

static void vec3_func_3(Variable &ret,float x,float y,float z) {
	ret.setVec3(vec3(x,y,z));
}

static void vec4_func(Variable &ret,const Variable &v) {
	int type = v.getType();
	if(type == VARIABLE_INT || type == VARIABLE_FLOAT) ret.setVec4(vec4(v.getFloatSafe()));
	else if(type == VARIABLE_VEC3) ret.setVec4(vec4(v.getVec3(),1.0f));
	else if(type == VARIABLE_VEC4) ret.setVec4(vec4(v.getVec4()));
	else if(type == VARIABLE_STRING) {
		float f[4];
		if(NumberLocale::sscanf(v.getString(),"%f %f %f %f",&f[0],&f[1],&f[2],&f[3]) != 4) Interpreter::error("vec4(): can't convert %s to vec4\n",v.getTypeName().get());
		ret.setVec4(vec4(f[0],f[1],f[2],f[3]));
	}
	else Interpreter::error("vec4(): can't convert %s to vec4\n",v.getTypeName().get());
}

static void vec4_func_2(Variable &ret,const vec3 &v,float w) {
	ret.setVec4(vec4(v,w));
}

static void vec4_func_4(Variable &ret,float x,float y,float z,float w) {
	ret.setVec4(vec4(x,y,z,w));
}

static void mat4_func(Variable &ret,const Variable &v) {
	int type = v.getType();
	if(type == VARIABLE_INT || type == VARIABLE_FLOAT) ret.setMat4(mat4(v.getFloatSafe()));
	else if(type == VARIABLE_VEC3) ret.setMat4(translate(v.getVec3()));
	else if(type == VARIABLE_MAT4) {
		mat4 m = v.getMat4();
		ret.setMat4(m);
	}
	else if(type == VARIABLE_QUAT) ret.setMat4(mat4(v.getQuat()));
	else if(type == VARIABLE_STRING) {
		mat4 m;
		float *f = &m.m00;
		if(NumberLocale::sscanf(v.getString(),"%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f",
			&f[0],&f[1],&f[2],&f[3],&f[4],&f[5],&f[6],&f[7],&f[8],&f[9],&f[10],&f[11],&f[12],&f[13],&f[14],&f[15]) != 16) {
			Interpreter::error("mat4(): can't convert %s to mat4\n",v.getTypeName().get());
		}
		ret.setMat4(m);
	}
	else Interpreter::error("mat4(): can't convert %s to mat4\n",v.getTypeName().get());
}

static void mat4_func_2(Variable &ret,const vec3 &axis,float angle) {
	ret.setMat4(rotate(axis,angle));
}

static void mat4_func_3(Variable &ret,float x,float y,float z) {
	ret.setMat4(translate(x,y,z));
}

static void mat4_func_4(Variable &ret,float x,float y,float z,float angle) {
	ret.setMat4(rotate(x,y,z,angle));
}

static void quat_func(Variable &ret,const Variable &v) {
	int type = v.getType();
	if(type == VARIABLE_MAT4) ret.setQuat(quat(v.getMat4()));
	else if(type == VARIABLE_QUAT) ret.setQuat(quat(v.getQuat()));
	else if(type == VARIABLE_STRING) {
		float f[4];
		if(NumberLocale::sscanf(v.getString(),"%f %f %f %f",&f[0],&f[1],&f[2],&f[3]) != 4) Interpreter::error("quat(): can't convert %s to quat\n",v.getTypeName().get());
		ret.setQuat(quat::fromComponents(f[0],f[1],f[2],f[3]));
	}
	else Interpreter::error("quat(): can't convert %s to quat\n",v.getTypeName().get());
}

static void quat_func_2(Variable &ret,const vec3 &axis,float angle) {
	ret.setQuat(quat(axis,angle));
}

static void quat_func_3(Variable &ret,float x,float y,float z) {
	ret.setQuat(quat(x,y,z));
}

static void quat_func_4(Variable &ret,float x,float y,float z,float angle) {
	ret.setQuat(quat(x,y,z,angle));
}

/******************************************************************************\
*
* Per-component functions
*
\******************************************************************************/

/* One argument: int and float give a float, vectors keep their kind.
 */
template <float (*F)(float)> static void unary(Variable &ret,const Variable &v,const char *name) {
	int type = v.getType();
	if(type == VARIABLE_INT || type == VARIABLE_FLOAT) ret.setFloat(F(v.getFloatSafe()));
	else if(type == VARIABLE_VEC3) {
		const vec3 &a = v.getVec3();
		ret.setVec3(vec3(F(a.x),F(a.y),F(a.z)));
	}
	else if(type == VARIABLE_VEC4) {
		const vec4 &a = v.getVec4();
		ret.setVec4(vec4(F(a.x),F(a.y),F(a.z),F(a.w)));
	}
	else Interpreter::error("%s(): unknown type of argument (%s)\n",name,v.getTypeName().get());
}

static float sign_f(float x) { return (x < 0.0f) ? -1.0f : 1.0f; }
static float ceil_f(float x) { return ceilf(x); }
static float floor_f(float x) { return floorf(x); }
static float frac_f(float x) { return x - floorf(x); }
static float sqrt_f(float x) { return sqrtf(x); }
static float rcp_f(float x) { return 1.0f / x; }
static float rsqrt_f(float x) { return Math::rsqrtf(x); }
static float exp_f(float x) { return expf(x); }
static float log_f(float x) { return logf(x); }
static float log10_f(float x) { return logf(x) * 0.43429446f; }
static float sin_f(float x) { return sinf(x); }
static float cos_f(float x) { return cosf(x); }
static float tan_f(float x) { return tanf(x); }
static float asin_f(float x) { return atan2f(x,sqrtf(1.0f - x * x)); }
static float acos_f(float x) { return atan2f(sqrtf(1.0f - x * x),x); }
static float atan_f(float x) { return atan2f(x,1.0f); }
static float abs_f(float x) { return fabsf(x); }

#define UNARY(NAME,F,MESSAGE) \
	static void NAME(Variable &ret,const Variable &v) { unary<F>(ret,v,MESSAGE); }

UNARY(sign_func,sign_f,"sign_func")
UNARY(ceil_func,ceil_f,"ceil_func")
UNARY(floor_func,floor_f,"floor_func")
UNARY(frac_func,frac_f,"frac_func")
UNARY(sqrt_func,sqrt_f,"sqrt_func")
UNARY(rcp_func,rcp_f,"rcp_func")
UNARY(rsqrt_func,rsqrt_f,"rsqrt_func")
UNARY(exp_func,exp_f,"exp_func")
UNARY(log_func,log_f,"log_func")
UNARY(log10_func,log10_f,"log10_func")
UNARY(sin_func,sin_f,"sin_func")
UNARY(cos_func,cos_f,"cos_func")
UNARY(tan_func,tan_f,"tan_func")
UNARY(asin_func,asin_f,"asin_func")
UNARY(acos_func,acos_f,"acos_func")
UNARY(atan_func,atan_f,"atan_func")

#undef UNARY

static void abs_func(Variable &ret,const Variable &v) {
	if(v.getType() == VARIABLE_INT) {
		int i = v.getInt();
		ret.setInt((i < 0) ? -i : i);
		return;
	}
	unary<abs_f>(ret,v,"abs");
}

/* Two arguments: the first chooses the kind and the second is converted to it.
 */
template <float (*F)(float,float)> static void binary(Variable &ret,const Variable &a,const Variable &b,const char *name) {
	int type = a.getType();
	if(type == VARIABLE_INT || type == VARIABLE_FLOAT) {
		float x = a.getFloatSafe();
		float y = b.getFloatSafe();
		ret.setFloat(F(x,y));
	} else if(type == VARIABLE_VEC3) {
		vec3 x = a.getVec3();
		vec3 y = b.getVec3Safe();
		ret.setVec3(vec3(F(x.x,y.x),F(x.y,y.y),F(x.z,y.z)));
	} else if(type == VARIABLE_VEC4) {
		vec4 x = a.getVec4();
		vec4 y = b.getVec4Safe();
		ret.setVec4(vec4(F(x.x,y.x),F(x.y,y.y),F(x.z,y.z),F(x.w,y.w)));
	}
	else Interpreter::error("%s(): unknown type of argument (%s)\n",name,a.getTypeName().get());
}

static float atan2_f(float y,float x) { return atan2f(y,x); }
static float min_f(float a,float b) { return (a >= b) ? b : a; }
static float max_f(float a,float b) { return (a > b) ? a : b; }

static void atan2_func(Variable &ret,const Variable &a,const Variable &b) { binary<atan2_f>(ret,a,b,"atan2_func"); }
static void min_func(Variable &ret,const Variable &a,const Variable &b) { binary<min_f>(ret,a,b,"min_func"); }
static void max_func(Variable &ret,const Variable &a,const Variable &b) { binary<max_f>(ret,a,b,"max_func"); }

/* A vector base with any other second argument raises every component to
 * the one exponent.
 */
static void pow_func(Variable &ret,const Variable &a,const Variable &b) {
	int type = a.getType();
	if(type == VARIABLE_INT || type == VARIABLE_FLOAT) {
		float x = a.getFloatSafe();
		float y = b.getFloatSafe();
		ret.setFloat(powf(x,y));
	} else if(type == VARIABLE_VEC3) {
		vec3 x = a.getVec3();
		vec3 y = (b.getType() == VARIABLE_VEC3) ? b.getVec3() : vec3(b.getFloatSafe());
		ret.setVec3(vec3(powf(x.x,y.x),powf(x.y,y.y),powf(x.z,y.z)));
	} else if(type == VARIABLE_VEC4) {
		vec4 x = a.getVec4();
		vec4 y = (b.getType() == VARIABLE_VEC4) ? b.getVec4() : vec4(b.getFloatSafe());
		ret.setVec4(vec4(powf(x.x,y.x),powf(x.y,y.y),powf(x.z,y.z),powf(x.w,y.w)));
	}
	else Interpreter::error("pow(): unknown type of argument (%s)\n",a.getTypeName().get());
}

/******************************************************************************\
*
* Vector functions, comparison and interpolation
*
\******************************************************************************/

/*
 */
static void length_func(Variable &ret,const Variable &v) {
	int type = v.getType();
	if(type == VARIABLE_VEC3) {
		const vec3 &a = v.getVec3();
		ret.setFloat(sqrtf(a.x * a.x + a.y * a.y + a.z * a.z));
	} else if(type == VARIABLE_VEC4) {
		const vec4 &a = v.getVec4();
		ret.setFloat(sqrtf(a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w));
	}
	else Interpreter::error("length(): unknown type of argument (%s)\n",v.getTypeName().get());
}

static void length2_func(Variable &ret,const Variable &v) {
	int type = v.getType();
	if(type == VARIABLE_VEC3) {
		const vec3 &a = v.getVec3();
		ret.setFloat(a.x * a.x + a.y * a.y + a.z * a.z);
	} else if(type == VARIABLE_VEC4) {
		const vec4 &a = v.getVec4();
		ret.setFloat(a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w);
	}
	else Interpreter::error("length2(): unknown type of argument (%s)\n",v.getTypeName().get());
}

static void normalize_func(Variable &ret,const Variable &v) {
	int type = v.getType();
	if(type == VARIABLE_VEC3) {
		vec3 a = v.getVec3();
		float k = Math::rsqrtf(a.x * a.x + a.y * a.y + a.z * a.z);
		ret.setVec3(vec3(a.x * k,a.y * k,a.z * k));
	} else if(type == VARIABLE_VEC4) {
		vec4 a = v.getVec4();
		float k = Math::rsqrtf(a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w);
		ret.setVec4(vec4(a.x * k,a.y * k,a.z * k,a.w * k));
	}
	else Interpreter::error("normalize(): unknown type of argument (%s)\n",v.getTypeName().get());
}

/* A vec4 paired with a vec3 adds its own w: the plane distance of a point.
 */
static void dot_func(Variable &ret,const Variable &a,const Variable &b) {
	int ta = a.getType();
	int tb = b.getType();
	float d = 0.0f;
	if(ta == VARIABLE_VEC3 && tb == VARIABLE_VEC3) {
		const vec3 &x = a.getVec3(); const vec3 &y = b.getVec3();
		d = x.x * y.x + x.y * y.y + x.z * y.z;
	} else if(ta == VARIABLE_VEC3 && tb == VARIABLE_VEC4) {
		const vec3 &x = a.getVec3(); const vec4 &y = b.getVec4();
		d = x.x * y.x + x.y * y.y + x.z * y.z + y.w;
	} else if(ta == VARIABLE_VEC4 && tb == VARIABLE_VEC3) {
		const vec4 &x = a.getVec4(); const vec3 &y = b.getVec3();
		d = x.x * y.x + x.y * y.y + x.z * y.z + x.w;
	} else if(ta == VARIABLE_VEC4 && tb == VARIABLE_VEC4) {
		const vec4 &x = a.getVec4(); const vec4 &y = b.getVec4();
		d = x.x * y.x + x.y * y.y + x.z * y.z + x.w * y.w;
	}
	else Interpreter::error("dot(): unknown type of arguments (%s,%s)\n",a.getTypeName().get(),b.getTypeName().get());
	ret.setFloat(d);
}

static void dot3_func(Variable &ret,const Variable &a,const Variable &b) {
	int ta = a.getType();
	int tb = b.getType();
	if((ta != VARIABLE_VEC3 && ta != VARIABLE_VEC4) || (tb != VARIABLE_VEC3 && tb != VARIABLE_VEC4)) {
		Interpreter::error("dot3(): unknown type of arguments (%s,%s)\n",a.getTypeName().get(),b.getTypeName().get());
	}
	// vec3 and vec4 share the layout of their first three components
	const float *x = &a.getVec3().x;
	const float *y = &b.getVec3().x;
	ret.setFloat(x[0] * y[0] + x[1] * y[1] + x[2] * y[2]);
}

static void cross_func(Variable &ret,const vec3 &a,const vec3 &b) {
	vec3 r(a.y * b.z - a.z * b.y,a.z * b.x - a.x * b.z,a.x * b.y - a.y * b.x);
	ret.setVec3(r);
}

static void reflect_func(Variable &ret,const vec3 &v,const vec3 &n) {
	float k = 2.0f * (v.x * n.x + v.y * n.y + v.z * n.z);
	vec3 r(v.x - n.x * k,v.y - n.y * k,v.z - n.z * k);
	ret.setVec3(r);
}

static int compare_f(float x,float y,float eps) {
	return (eps * (fabsf(x) + fabsf(y) + 1.0f) > fabsf(x - y));
}

static void compare_func(Variable &ret,const Variable &a,const Variable &b,float eps) {
	int type = a.getType();
	int r = 0;
	if(type == VARIABLE_FLOAT) r = compare_f(a.getFloat(),b.getFloatSafe(),eps);
	else if(type == VARIABLE_VEC3) {
		vec3 x = a.getVec3(); const vec3 &y = b.getVec3Safe();
		r = compare_f(x.x,y.x,eps) && compare_f(x.y,y.y,eps) && compare_f(x.z,y.z,eps);
	} else if(type == VARIABLE_VEC4) {
		vec4 x = a.getVec4(); const vec4 &y = b.getVec4Safe();
		r = compare_f(x.x,y.x,eps) && compare_f(x.y,y.y,eps) && compare_f(x.z,y.z,eps) && compare_f(x.w,y.w,eps);
	} else if(type == VARIABLE_MAT4) {
		mat4 x = a.getMat4();
		r = compare(x,b.getMat4Safe(),eps);
	} else if(type == VARIABLE_QUAT) {
		quat x = a.getQuat();
		r = compare(x,b.getQuatSafe(),eps);
	}
	else Interpreter::error("compare(): unknown type of argument (%s)\n",a.getTypeName().get());
	ret.setInt(r);
}

static void lerp_func(Variable &ret,const Variable &a,const Variable &b,float k) {
	int type = a.getType();
	if(type == VARIABLE_INT || type == VARIABLE_FLOAT) {
		float x = a.getFloatSafe();
		float y = b.getFloatSafe();
		ret.setFloat(x + (y - x) * k);
	} else if(type == VARIABLE_VEC3) {
		vec3 x = a.getVec3();
		ret.setVec3(lerp(x,b.getVec3Safe(),k));
	} else if(type == VARIABLE_VEC4) {
		vec4 x = a.getVec4();
		ret.setVec4(lerp(x,b.getVec4Safe(),k));
	} else if(type == VARIABLE_QUAT) {
		quat x = a.getQuat();
		ret.setQuat(slerp(x,b.getQuatSafe(),k));
	}
	else Interpreter::error("lerp(): unknown type of argument (%s)\n",a.getTypeName().get());
}

static void clamp_func(Variable &ret,const Variable &v,const Variable &lo,const Variable &hi) {
	int type = v.getType();
	if(type == VARIABLE_INT) {
		int x = v.getInt();
		int l = lo.getIntSafe();
		int h = hi.getIntSafe();
		if(x < l) x = l;
		if(x > h) x = h;
		ret.setInt(x);
	} else if(type == VARIABLE_FLOAT) {
		float x = v.getFloat();
		float l = lo.getFloatSafe();
		float h = hi.getFloatSafe();
		ret.setFloat((x < l) ? l : ((x < h) ? x : h));
	} else if(type == VARIABLE_VEC3) {
		vec3 x = v.getVec3();
		vec3 l = lo.getVec3Safe();
		ret.setVec3(clamp(x,l,hi.getVec3Safe()));
	} else if(type == VARIABLE_VEC4) {
		vec4 x = v.getVec4();
		vec4 l = lo.getVec4Safe();
		ret.setVec4(clamp(x,l,hi.getVec4Safe()));
	}
	else Interpreter::error("clamp(): unknown type of argument (%s)\n",v.getTypeName().get());
}

static void saturate_func(Variable &ret,const Variable &v) {
	int type = v.getType();
	if(type == VARIABLE_INT) {
		int x = v.getInt();
		ret.setInt((x < 0) ? 0 : ((x > 1) ? 1 : x));
	} else if(type == VARIABLE_FLOAT) {
		float x = v.getFloat();
		if(x > 1.0f) x = 1.0f;
		if(x < 0.0f) x = 0.0f;
		ret.setFloat(x);
	} else if(type == VARIABLE_VEC3) ret.setVec3(saturate(vec3(v.getVec3())));
	else if(type == VARIABLE_VEC4) ret.setVec4(saturate(vec4(v.getVec4())));
	else Interpreter::error("saturate(): unknown type of argument (%s)\n",v.getTypeName().get());
}

/******************************************************************************\
*
* Random numbers
*
\******************************************************************************/

/* The C generator is shared with the whole process on purpose: scripts that
 * seed it see the same sequence as native code.
 */
static const float RAND_SCALE = 1.0f / 2147483648.0f;

static void srand_func(Variable &ret,int seed) {
	(void)ret;
	srand((unsigned int)seed);
}

static void rand_func(Variable &ret) {
	ret.setFloat((float)rand() * RAND_SCALE);
}

static void rand_func_2(Variable &ret,const Variable &from,const Variable &to) {
	int type = from.getType();
	if(type == VARIABLE_INT) {
		int a = from.getInt();
		int n = to.getIntSafe() - a;
		if(n <= 1) {
			ret.setInt(a);
			return;
		}
		// draw again above the last whole multiple of n, so that every result is equally likely
		unsigned int limit = (unsigned int)((2147483647 / n) * n);
		unsigned int r = (unsigned int)rand();
		while(r > limit) r = (unsigned int)rand();
		ret.setInt((int)(r % (unsigned int)n) + a);
	} else if(type == VARIABLE_FLOAT) {
		float a = from.getFloat();
		float d = to.getFloatSafe() - a;
		ret.setFloat(a + d * (float)rand() * RAND_SCALE);
	} else if(type == VARIABLE_VEC3) {
		vec3 a = from.getVec3();
		const vec3 &b = to.getVec3Safe();
		vec3 d(b.x - a.x,b.y - a.y,b.z - a.z);
		float z = (float)rand() * RAND_SCALE;
		float y = (float)rand() * RAND_SCALE;
		float x = (float)rand() * RAND_SCALE;
		ret.setVec3(vec3(a.x + d.x * x,a.y + d.y * y,a.z + d.z * z));
	} else if(type == VARIABLE_VEC4) {
		vec4 a = from.getVec4();
		const vec4 &b = to.getVec4Safe();
		vec4 d(b.x - a.x,b.y - a.y,b.z - a.z,b.w - a.w);
		float w = (float)rand() * RAND_SCALE;
		float z = (float)rand() * RAND_SCALE;
		float y = (float)rand() * RAND_SCALE;
		float x = (float)rand() * RAND_SCALE;
		ret.setVec4(vec4(a.x + d.x * x,a.y + d.y * y,a.z + d.z * z,a.w + d.w * w));
	}
	else Interpreter::error("rand(): unknown type of argument (%s)\n",from.getTypeName().get());
}

/******************************************************************************\
*
* Matrices
*
\******************************************************************************/

/*
 */
static void orthonormalize_func(Variable &ret,const mat4 &m) { ret.setMat4(orthonormalize(m)); }
static void transpose_func(Variable &ret,const mat4 &m) { ret.setMat4(transpose(m)); }
static void transpose3_func(Variable &ret,const mat4 &m) { ret.setMat4(transpose3(m)); }
static void inverse3_func(Variable &ret,const mat4 &m) { ret.setMat4(inverse3(m)); }

static void rotation_func(Variable &ret,const Variable &v) {
	if(v.getType() == VARIABLE_MAT4) ret.setMat4(rotation(v.getMat4()));
	else if(v.getType() == VARIABLE_QUAT) ret.setMat4(mat4(v.getQuat()));
	else Interpreter::error("rotation(): unknown type of argument (%s)\n",v.getTypeName().get());
}

static void inverse_func(Variable &ret,const Variable &v) {
	if(v.getType() == VARIABLE_MAT4) ret.setMat4(inverse(v.getMat4()));
	else if(v.getType() == VARIABLE_QUAT) ret.setQuat(inverse(v.getQuat()));
	else Interpreter::error("inverse(): unknown type of argument (%s)\n",v.getTypeName().get());
}

static void translate_func(Variable &ret,const vec3 &v) { ret.setMat4(translate(v)); }
static void translate_func_3(Variable &ret,float x,float y,float z) { ret.setMat4(translate(x,y,z)); }
static void rotate_func_2(Variable &ret,const vec3 &axis,float angle) { ret.setMat4(rotate(axis,angle)); }
static void rotate_func_4(Variable &ret,float x,float y,float z,float angle) { ret.setMat4(rotate(x,y,z,angle)); }
static void rotateX_func(Variable &ret,float angle) { ret.setMat4(rotateX(angle)); }
static void rotateY_func(Variable &ret,float angle) { ret.setMat4(rotateY(angle)); }
static void rotateZ_func(Variable &ret,float angle) { ret.setMat4(rotateZ(angle)); }
static void scale_func(Variable &ret,const vec3 &v) { ret.setMat4(scale(v)); }
static void scale_func_3(Variable &ret,float x,float y,float z) { ret.setMat4(scale(x,y,z)); }

static void ortho_func(Variable &ret,float l,float r,float b,float t,float n,float f) { ret.setMat4(ortho(l,r,b,t,n,f)); }
static void frustum_func(Variable &ret,float l,float r,float b,float t,float n,float f) { ret.setMat4(frustum(l,r,b,t,n,f)); }
static void perspective_func(Variable &ret,float fov,float aspect,float n,float f) { ret.setMat4(perspective(fov,aspect,n,f)); }

static void setTo_func(Variable &ret,const vec3 &position,const vec3 &target,const vec3 &up) {
	vec3 p = position;
	vec3 t = target;
	ret.setMat4(setTo(p,t,up));
}

static void lookAt_func(Variable &ret,const vec3 &position,const vec3 &target,const vec3 &up) {
	vec3 p = position;
	vec3 t = target;
	ret.setMat4(lookAt(p,t,up));
}

/* The six face matrices are built once; a function-local static is
 * initialised thread-safely.
 */
struct CubeTransforms {
	CubeTransforms() {
		faces[0] = rotateY(90.0f) * rotateX(180.0f);
		faces[1] = rotateY(-90.0f) * rotateX(180.0f);
		faces[2] = rotateX(-90.0f);
		faces[3] = rotateX(90.0f);
		faces[4] = rotateX(180.0f);
		faces[5] = rotateZ(180.0f);
	}
	mat4 faces[6];
};

static void cubeTransform_func(Variable &ret,int face) {
	static const CubeTransforms transforms;
	if((unsigned int)face >= 6) Interpreter::error("cubeTransform(): bad face number %d\n",face);
	ret.setMat4(transforms.faces[face]);
}

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

/*
 */
ExternFunctionBase *InterpreterLibraryMath(const char *name,int num_args) {
	#define F(NAME,COUNT,FUNC) if(strcmp(name,NAME) == 0 && num_args == COUNT) return MakeExternRetFunction(FUNC);
	#define FA(NAME,COUNT,FUNC,ARGS) if(strcmp(name,NAME) == 0 && num_args == COUNT) return MakeExternRetFunction(FUNC,ARGS);
	F("vec3",1,vec3_func) F("vec3",3,vec3_func_3)
	F("vec4",1,vec4_func) F("vec4",2,vec4_func_2) F("vec4",4,vec4_func_4)
	F("mat4",1,mat4_func) F("mat4",2,mat4_func_2) F("mat4",3,mat4_func_3) F("mat4",4,mat4_func_4)
	F("quat",1,quat_func) F("quat",2,quat_func_2) F("quat",3,quat_func_3) F("quat",4,quat_func_4)
	F("sign",-1,sign_func) F("ceil",-1,ceil_func) F("floor",-1,floor_func) F("frac",-1,frac_func)
	F("sqrt",-1,sqrt_func) F("rcp",-1,rcp_func) F("rsqrt",-1,rsqrt_func) F("exp",-1,exp_func)
	F("log",-1,log_func) F("log10",-1,log10_func) F("sin",-1,sin_func) F("cos",-1,cos_func)
	F("tan",-1,tan_func) F("asin",-1,asin_func) F("acos",-1,acos_func) F("atan",-1,atan_func)
	F("atan2",-1,atan2_func) F("pow",-1,pow_func) F("abs",-1,abs_func)
	F("min",-1,min_func) F("max",-1,max_func) F("clamp",-1,clamp_func) F("saturate",-1,saturate_func)
	F("lerp",-1,lerp_func) FA("compare",-1,compare_func,",,1e-6")
	F("length",-1,length_func) F("length2",-1,length2_func) F("normalize",-1,normalize_func)
	F("dot",-1,dot_func) F("dot3",-1,dot3_func) F("cross",-1,cross_func) F("reflect",-1,reflect_func)
	F("srand",-1,srand_func) F("rand",0,rand_func) F("rand",2,rand_func_2)
	F("orthonormalize",-1,orthonormalize_func) F("rotation",-1,rotation_func)
	F("transpose",-1,transpose_func) F("transpose3",-1,transpose3_func)
	F("inverse",-1,inverse_func) F("inverse3",-1,inverse3_func)
	F("translate",1,translate_func) F("translate",3,translate_func_3)
	F("rotate",2,rotate_func_2) F("rotate",4,rotate_func_4)
	F("rotateX",-1,rotateX_func) F("rotateY",-1,rotateY_func) F("rotateZ",-1,rotateZ_func)
	F("scale",1,scale_func) F("scale",3,scale_func_3)
	F("ortho",-1,ortho_func) F("frustum",-1,frustum_func) F("perspective",-1,perspective_func)
	F("setTo",-1,setTo_func) F("lookAt",-1,lookAt_func) F("cubeTransform",-1,cubeTransform_func)
	#undef F
	#undef FA
	return nullptr;
}
