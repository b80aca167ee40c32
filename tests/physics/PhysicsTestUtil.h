// Helpers of the shape tests: a body that records its updates, random
// rotations and double-precision vectors for the references.

#ifndef VELMORA_TESTS_PHYSICS_UTIL_H
#define VELMORA_TESTS_PHYSICS_UTIL_H

#include <cmath>
#include <random>
#include <string>

#include "math/Mat4.h"
#include "math/Quat.h"
#include "math/Vec3.h"
#include "physics/bodies/Body.h"

namespace physics_test {

// counts the calls of the shape hook that body kinds fill, and writes the
// shape ('s') and bounds ('b') hooks into hooks in the order they ran
class RecordingBody : public Body {
	public:
		RecordingBody() : Body(BODY_DUMMY), updates(0) { }
		int updates;
		std::string hooks;
	protected:
		void update_shapes() override {
			updates++;
			hooks += 's';
			Body::update_shapes();
		}
		void update_bounds() override {
			hooks += 'b';
			Body::update_bounds();
		}
};

struct D3 {
	double x, y, z;
	D3() : x(0), y(0), z(0) { }
	D3(double x, double y, double z) : x(x), y(y), z(z) { }
	explicit D3(const vec3 &v) : x(v.x), y(v.y), z(v.z) { }
	D3 operator+(const D3 &b) const { return D3(x + b.x, y + b.y, z + b.z); }
	D3 operator-(const D3 &b) const { return D3(x - b.x, y - b.y, z - b.z); }
	D3 operator*(double k) const { return D3(x * k, y * k, z * k); }
	double dot(const D3 &b) const { return x * b.x + y * b.y + z * b.z; }
	D3 cross(const D3 &b) const { return D3(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x); }
	double length() const { return std::sqrt(dot(*this)); }
};

inline vec3 randomUnit(std::mt19937 &rng) {
	std::normal_distribution<float> n(0.0f, 1.0f);
	vec3 v;
	do {
		v = vec3(n(rng), n(rng), n(rng));
	} while(length2(v) < 1e-6f);
	return normalize(v);
}

// a random rotation and a translation within the range
inline mat4 randomTransform(std::mt19937 &rng, float range) {
	vec3 axis = randomUnit(rng);
	std::uniform_real_distribution<float> angle(0.0f, 360.0f);
	quat q(axis.x, axis.y, axis.z, angle(rng));
	std::uniform_real_distribution<float> u(-range, range);
	mat4 m(q);
	m.setColumn3(3, vec3(u(rng), u(rng), u(rng)));
	return m;
}

} // namespace physics_test

#endif
