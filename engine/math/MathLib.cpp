/* The named constants of the math library.
 *
 * Every value has a constant expression, so the compiler lays them out as
 * data: code in other static initialisers already sees the final values.
 */

#include "math/MathLib.h"

const vec2 vec2_zero(0.0f);
const vec2 vec2_one(1.0f);
const vec2 vec2_eps(MATH_EPSILON);
const vec2 vec2_inf(MATH_INF);

const vec3 vec3_zero(0.0f);
const vec3 vec3_one(1.0f);
const vec3 vec3_eps(MATH_EPSILON);
const vec3 vec3_inf(MATH_INF);

const vec4 vec4_zero(0.0f);
const vec4 vec4_one(1.0f);
const vec4 vec4_eps(MATH_EPSILON);
const vec4 vec4_inf(MATH_INF);

const dvec2 dvec2_zero(0.0);
const dvec2 dvec2_one(1.0);
const dvec2 dvec2_eps(MATH_DEPSILON);
const dvec2 dvec2_inf((double)MATH_INF);
const dvec3 dvec3_zero(0.0);
const dvec3 dvec3_one(1.0);
const dvec3 dvec3_eps(MATH_DEPSILON);
const dvec3 dvec3_inf((double)MATH_INF);
const dvec4 dvec4_zero(0.0);
const dvec4 dvec4_one(1.0);
const dvec4 dvec4_eps(MATH_DEPSILON);
const dvec4 dvec4_inf((double)MATH_INF);

// 0x3C00 is the half of 1.0
const hvec2 hvec2_zero;
const hvec2 hvec2_one(half::fromBits(0x3c00),half::fromBits(0x3c00));
const hvec3 hvec3_zero;
const hvec3 hvec3_one(half::fromBits(0x3c00),half::fromBits(0x3c00),half::fromBits(0x3c00));
const hvec4 hvec4_zero;
const hvec4 hvec4_one(half::fromBits(0x3c00),half::fromBits(0x3c00),half::fromBits(0x3c00),half::fromBits(0x3c00));

const ivec2 ivec2_zero(0);
const ivec2 ivec2_one(1);
const ivec3 ivec3_zero(0);
const ivec3 ivec3_one(1);
const ivec4 ivec4_zero(0);
const ivec4 ivec4_one(1);

const mat2 mat2_zero(0.0f);
const mat2 mat2_one(1.0f);
const mat2 mat2_identity;
const mat3 mat3_zero(0.0f);
const mat3 mat3_one(1.0f);
const mat3 mat3_identity;
const mat4 mat4_zero(0.0f);
const mat4 mat4_one(1.0f);
const mat4 mat4_identity;

const quat quat_identity;
