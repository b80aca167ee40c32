/* BodyCloth: the step, tearing, the body transform, bounds and the mesh refresh.
 *
 * Position-based: velocities and forces predict positions, the links move
 * positions directly, and velocities come back from the change of position;
 * contact friction and restitution act on the velocities at the end.
 */

#include <math.h>
#include <string.h>

#include "math/Math.h"
#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "game/Property.h"
#include "math/Geometry.h"
#include "math/Simd.h"
#include "mesh/MeshDynamic.h"
#include "mesh/MeshProcedures.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/joints/Joint.h"
#include "physics/joints/JointPin.h"
#include "physics/fields/Physical.h"
#include "physics/Physics.h"
#include "physics/shapes/ShapeSphere.h"
#include "world/editor/Editor.h"
#include "world/World.h"

static float clamp_range(float v,float lo,float hi) {
	return (v < lo) ? lo : ((v > hi) ? hi : v);
}

/******************************************************************************\
*
* Distance switch
*
\******************************************************************************/

int BodyCloth::need_update() const {
	Object *object = getObject();
	if(object == nullptr) return 0;
	vec3 camera;
	if(engine.getCameraPosition(camera) == 0) return 0;
	return (object->getWorldBoundSphere().distanceValid(camera) < distance);
}

/******************************************************************************\
*
* Start of a step
*
\******************************************************************************/

void BodyCloth::update(float ifps) {
	if(getObject() == nullptr || need_update() == 0) return;
	int num = positions.size();
	
	vec3 gravity = engine.physics ? engine.physics->getGravity() : vec3(0.0f,0.0f,-9.81f);
	vec3 g = gravity * ifps;
	for(int i = 0; i < num; i++) {
		if(pinned[i] == 0) velocities[i] += g;
	}
	
	Physical::updateBody(this,ifps);
	
	for(int i = 0; i < num; i++) {
		if(pinned[i] == 0) velocities[i] += forces[i] * (ifps * imass * imasses[i]);
		forces[i] = vec3_zero;
	}
	
	// the particle velocities pulled towards one rigid motion of the whole cloth
	if(rigidity > 1e-6f && num) {
		float sum = 0.0f;
		vec3 c = vec3_zero;
		vec3 V = vec3_zero;
		for(int i = 0; i < num; i++) {
			sum += masses[i];
			c += positions[i] * masses[i];
			V += velocities[i] * masses[i];
		}
		if(sum != 0.0f) {
			float isum = 1.0f / sum;
			c *= isum;
			V *= isum;
			vec3 L = vec3_zero;
			mat3 I(0.0f);
			for(int i = 0; i < num; i++) {
				vec3 r = positions[i] - c;
				float m = masses[i];
				L += cross(r,velocities[i] * m);
				float r2 = dot(r,r);
				I.m00 += m * (r2 - r.x * r.x);
				I.m11 += m * (r2 - r.y * r.y);
				I.m22 += m * (r2 - r.z * r.z);
				I.m01 -= m * r.x * r.y;
				I.m02 -= m * r.x * r.z;
				I.m12 -= m * r.y * r.z;
			}
			I.m10 = I.m01;
			I.m20 = I.m02;
			I.m21 = I.m12;
			// a cloth along one line has no inverse inertia: no turning part
			float det = determinant(I);
			vec3 w = (fabsf(det) > 1e-12f) ? inverse(I,det) * L : vec3_zero;
			for(int i = 0; i < num; i++) {
				vec3 r = positions[i] - c;
				velocities[i] += ((V + cross(w,r)) - velocities[i]) * rigidity;
			}
		}
	}
	
	// prediction
	for(int i = 0; i < num; i++) {
		vec3 p = positions[i];
		positions[i] = old_positions[i];
		old_positions[i] = p;
		if(pinned[i] == 0) positions[i] = old_positions[i] + velocities[i] * ifps;
		else positions[i] = old_positions[i];
	}
	
	contacts.clear();
	if(collision) collide(ifps);
}

/* Particle spheres against everything around; bodies jointed to the cloth
 * without collision are left out.
 */
void BodyCloth::collide(float ifps) {
	VectorStack<Body*,128> excluded;
	for(int i = 0; i < getNumJoints(); i++) {
		Joint *joint = getJoint(i);
		if(joint->isEnabled() == 0 || joint->getCollision() || joint->isBroken()) continue;
		if(joint->getBody0() == this && joint->getBody1()) excluded.append(joint->getBody1());
		else if(joint->getBody1() == this && joint->getBody0()) excluded.append(joint->getBody0());
	}
	sphere->setCollisionMask(collision_mask);
	VectorStack<Shape::Contact,128> found;
	for(int i = 0; i < positions.size(); i++) {
		if(pinned[i]) continue;
		sphere->setTransform(positions[i]);
		sphere->getCollision(found,0.0f);
		for(int j = 0; j < found.size(); j++) {
			const Shape::Contact &s = found[j];
			Body *other = s.shape1 ? s.shape1->getBody() : nullptr;
			int skip = 0;
			for(int k = 0; other && k < excluded.size(); k++) {
				if(excluded[k] == other) skip = 1;
			}
			if(skip) continue;
			Contact c;
			c.particle = i;
			c.point = s.point;
			c.normal = s.normal;
			c.velocity = velocities[i];
			c.depth = s.depth;
			c.body = nullptr;
			c.shape = s.shape1;
			c.object = s.object;
			c.surface = s.surface;
			if(s.shape1) {
				c.body = other;
				c.friction = friction * s.shape1->getFriction();
				c.restitution = restitution * s.shape1->getRestitution();
				if(other && other->getType() == BODY_RIGID) {
					const BodyRigid *rigid = static_cast<const BodyRigid*>(other);
					c.velocity = velocities[i] - (rigid->getLinearVelocity() + cross(rigid->getAngularVelocity(),s.point - rigid->getWorldCenterOfMass()));
				}
			} else {
				c.friction = friction;
				c.restitution = restitution;
				Property *property = s.object ? s.object->getProperty(s.surface) : nullptr;
				if(property) {
					int f = property->findParameter("friction",0);
					if(f != -1) c.friction = friction * property->getParameterFloat(f);
					int r = property->findParameter("restitution",1);
					if(r != -1) c.restitution = restitution * property->getParameterFloat(r);
				}
			}
			contacts.append(c);
			if(dot(c.velocity,c.normal) < 0.0f) positions[i] += c.normal * c.depth;
		}
	}
}

/******************************************************************************\
*
* Constraint passes
*
\******************************************************************************/

void BodyCloth::response(float ifps) {
	if(getObject() == nullptr || need_update() == 0) return;
	for(int n = 0; n < num_iterations; n++) {
		if(linear_restitution > 1e-6f) solve_linear();
		if(angular_restitution > 1e-6f) solve_angular();
	}
}

void BodyCloth::solve_linear() {
	float k = linear_restitution;
	float T = linear_threshold;
	VectorStack<JointLinear,128> torn;
	for(int i = 0; i < linear_joints.size(); i++) {
		const JointLinear &j = linear_joints[i];
		int a = j.p0;
		int b = j.p1;
		if(pinned[a] && pinned[b]) continue;
		vec3 d = positions[b] - positions[a];
		float len = length(d);
		if(len < 1e-6f) continue;
		vec3 n = d * (1.0f / len);
		float wa = imasses[a];
		float wb = imasses[b];
		float W = wa + wb;
		if(W < 1e-6f) continue;
		float o = k * (len - j.length);
		positions[a] += n * (wa / W * o);
		positions[b] -= n * (wb / W * o);
		if(T != 1e8f && fabsf(len - j.length) > T) torn.append(j);
	}
	for(int i = 0; i < torn.size(); i++) tear_joint(torn[i].p0,torn[i].p1);
}

void BodyCloth::solve_angular() {
	float k = angular_restitution;
	float A = angular_threshold;
	VectorStack<JointAngular,128> torn;
	for(int i = 0; i < angular_joints.size(); i++) {
		const JointAngular &j = angular_joints[i];
		int p[4] = { j.p0, j.p1, j.p2, j.p3 };
		if(pinned[p[0]] && pinned[p[1]] && pinned[p[2]] && pinned[p[3]]) continue;
		vec3 e = positions[p[1]] - positions[p[0]];
		vec3 a = positions[p[2]] - positions[p[0]];
		vec3 b = positions[p[3]] - positions[p[0]];
		vec3 c1 = cross(e,a);
		vec3 c2 = cross(e,b);
		float l1 = dot(c1,c1);
		float l2 = dot(c2,c2);
		if(l1 < 1e-6f || l2 < 1e-6f) continue;
		l1 = sqrtf(l1);
		l2 = sqrtf(l2);
		vec3 N1 = c1 * (1.0f / l1);
		vec3 N2 = c2 * (1.0f / l2);
		float d = dot(N1,N2);
		d = (d > 1.0f) ? 1.0f : ((d < -1.0f) ? -1.0f : d);
		vec3 q[4];
		q[2] = (cross(e,N2) + cross(N1,e) * d) * (1.0f / l1);
		q[3] = (cross(e,N1) + cross(N2,e) * d) * (1.0f / l2);
		q[1] = -(cross(a,N2) + cross(N1,a) * d) * (1.0f / l1) - (cross(b,N1) + cross(N2,b) * d) * (1.0f / l2);
		q[0] = -(q[1] + q[2] + q[3]);
		float S = dot(q[0],q[0]) + dot(q[1],q[1]) + dot(q[2],q[2]) + dot(q[3],q[3]);
		if(S < 1e-6f) continue;
		float W = imasses[p[0]] + imasses[p[1]] + imasses[p[2]] + imasses[p[3]];
		if(W < 1e-6f) continue;
		float sn = sqrtf(1.0f - d * d);
		float f = atan2f(sn,d);
		float s = -4.0f * k * sn * (f - j.angle) / (S * W);
		for(int m = 0; m < 4; m++) positions[p[m]] += q[m] * (s * imasses[p[m]]);
		if(A != 1e8f && fabsf(f - j.angle) > A * 0.017453292f) torn.append(j);
	}
	for(int i = 0; i < torn.size(); i++) tear_joint(torn[i].p0,torn[i].p1);
}

/******************************************************************************\
*
* Tearing
*
\******************************************************************************/

/* The triangles on the far side of the plane through the particle,
 * across the stretched link, move to a copy of the particle; the links
 * around it are rebuilt from the triangles. The 16-bit indices end the
 * tearing: a tear that could pass 65536 particles or vertices is not made.
 */
void BodyCloth::tear_joint(int particle,int other) {
	int num = positions.size();
	if(particle < 0 || particle >= num || other < 0 || other >= num) return;
	if(num >= MAX_PARTICLES) return;
	
	VectorStack<int,128> listed;
	for(int i = 0; i < triangles.size(); i++) {
		const Triangle &t = triangles[i];
		for(int j = 0; j < 3; j++) {
			if(t.p[j] == particle) listed.append(i);
		}
	}
	if(vertices.size() + listed.size() > MAX_VERTEX) return;
	
	vec3 n = positions[other] - positions[particle];
	float l2 = dot(n,n);
	if(l2 < 1e-8f) n *= 1e8f;
	else n *= 1.0f / sqrtf(l2);
	float w = -dot(n,positions[particle]);
	
	resize_particles(num + 1);
	positions[num] = positions[particle];
	velocities[num] = velocities[particle];
	old_positions[num] = old_positions[particle];
	mesh_positions[num] = mesh_positions[particle];
	forces[num] = forces[particle];
	masses[num] = masses[particle];
	imasses[num] = imasses[particle];
	pinned[num] = pinned[particle];
	
	VectorStack<JointLinear,128> removed;
	for(int i = 0; i < linear_joints.size(); i++) {
		const JointLinear &j = linear_joints[i];
		if(j.p0 != particle && j.p1 != particle) continue;
		removed.append(j);
		linear_joints.removeFast(i);
		i--;
	}
	for(int i = 0; i < angular_joints.size(); i++) {
		const JointAngular &j = angular_joints[i];
		if(j.p0 != particle && j.p1 != particle && j.p2 != particle && j.p3 != particle) continue;
		angular_joints.removeFast(i);
		i--;
	}
	
	Map<int,int> map;
	for(int i = 0; i < listed.size(); i++) {
		Triangle &t = triangles[listed[i]];
		int c = -1;
		for(int j = 0; j < 3 && c < 0; j++) {
			if(t.p[j] == particle) c = j;
		}
		// a corner met before this entry may already have moved to the copy
		if(c < 0) continue;
		int c1 = (c == 0) ? 1 : 0;
		int c2 = (c == 2) ? 1 : 2;
		float d1 = dot(n,positions[t.p[c1]]) + w;
		float d2 = dot(n,positions[t.p[c2]]) + w;
		float d = (fabsf(d1) > fabsf(d2)) ? d1 : d2;
		if(d < 0.0f) {
			t.p[c] = (unsigned short)num;
			t.v[c] = (unsigned short)create_vertex(t.v[c],map);
		}
	}
	for(int i = 0; i < listed.size(); i++) {
		const Triangle &t = triangles[listed[i]];
		int a = t.p[0];
		int b = t.p[1];
		int c = t.p[2];
		create_linear(a,b,particle,removed);
		create_linear(b,c,particle,removed);
		create_linear(c,a,particle,removed);
	}
}

void BodyCloth::create_linear(int a,int b,int c,Vector<JointLinear> &removed) {
	for(int i = 0; i < linear_joints.size(); i++) {
		const JointLinear &j = linear_joints[i];
		if((j.p0 == a && j.p1 == b) || (j.p0 == b && j.p1 == a)) return;
	}
	for(int i = 0; i < removed.size(); i++) {
		const JointLinear &j = removed[i];
		int x = j.p0;
		int y = j.p1;
		if((x == a && y == b) || (x == b && y == a) || (x == a && y == c) || (x == c && y == a) || (x == b && y == c) || (x == c && y == b)) {
			JointLinear n = j;
			n.p0 = a;
			n.p1 = b;
			linear_joints.append(n);
			return;
		}
	}
}

int BodyCloth::create_vertex(int vertex,Map<int,int> &map) {
	Map<int,int>::Iterator it = map.find(vertex);
	if(it != map.end()) return it->data;
	int ret = vertices.size();
	map.append(vertex,ret);
	Vertex v = vertices[vertex];
	vertices.append(v);
	return ret;
}

/******************************************************************************\
*
* End of a step
*
\******************************************************************************/

void BodyCloth::integrate(float ifps) {
	if(getObject() == nullptr || need_update() == 0) return;
	int num = positions.size();
	float iifps = (ifps > 0.0f) ? 1.0f / ifps : 0.0f;
	for(int i = 0; i < num; i++) {
		if(pinned[i] == 0) velocities[i] = (positions[i] - old_positions[i]) * iifps;
	}
	for(int i = 0; i < num; i++) pinned[i] = 0;
	
	for(int i = 0; i < contacts.size(); i++) {
		const Contact &c = contacts[i];
		const vec3 &u = c.velocity;
		float un = dot(u,c.normal);
		if(un >= 0.0f) continue;
		vec3 t1,t2;
		orthoBasis(c.normal.v,t1.v,t2.v);
		vec3 &v = velocities[c.particle];
		if(c.body && c.body->getType() == BODY_RIGID) {
			BodyRigid *rigid = static_cast<BodyRigid*>(c.body);
			float wp = imasses[c.particle] * imass;
			vec3 r = c.point - rigid->getWorldCenterOfMass();
			vec3 rel = v - (rigid->getLinearVelocity() + cross(rigid->getAngularVelocity(),r));
			float kn = wp;
			float k1 = wp;
			float k2 = wp;
			if(rigid->getMaxLinearVelocity() != 0.0f) {
				kn += rigid->getIMass();
				k1 += rigid->getIMass();
				k2 += rigid->getIMass();
			}
			if(rigid->getMaxAngularVelocity() != 0.0f) {
				const mat3 &J = rigid->getIWorldInertia();
				kn += dot(c.normal,cross(J * cross(r,c.normal),r));
				k1 += dot(t1,cross(J * cross(r,t1),r));
				k2 += dot(t2,cross(J * cross(r,t2),r));
			}
			if(fabsf(kn) > 1e-6f) kn = 1.0f / kn;
			if(fabsf(k1) > 1e-6f) k1 = 1.0f / k1;
			if(fabsf(k2) > 1e-6f) k2 = 1.0f / k2;
			float bound = fabsf(dot(rel - u,c.normal) * kn) * c.friction;
			float j1 = clamp_range(dot(rel,t1) * k1,-bound,bound);
			float j2 = clamp_range(dot(rel,t2) * k2,-bound,bound);
			v -= t1 * (wp * j1);
			v -= t2 * (wp * j2);
			v += c.normal * ((-dot(rel,c.normal) - un * c.restitution) * wp * kn);
			rigid->addWorldImpulse(c.point,t1 * j1 + t2 * j2 - c.normal * (c.depth * iifps * kn));
		} else {
			float bound = fabsf(dot(v - u,c.normal)) * c.friction;
			float j1 = clamp_range(dot(v,t1),-bound,bound);
			float j2 = clamp_range(dot(v,t2),-bound,bound);
			v -= t1 * j1;
			v -= t2 * j2;
			v += c.normal * (-dot(v,c.normal) - un * c.restitution);
		}
	}
	update_bounds();
}

/******************************************************************************\
*
* Transform and bounds
*
\******************************************************************************/

void BodyCloth::update_bounds() {
	Body::update_bounds();
	if(positions.size() == 0) return;
	BoundBox box = getWorldBoundBox();
	vec3 min,max;
	Simd::minMaxVec3(min,max,positions.get(),sizeof(vec3),positions.size());
	box.expand(min);
	box.expand(max);
	BoundSphere s;
	s.set(box);
	setWorldBounds(box,s);
}

void BodyCloth::update_transform(int mode) {
	if(engine.world && engine.world->isLoaded() == 0) return;
	Body::update_transform(mode);
	if(getObject() == nullptr) return;
	int num = positions.size();
	if(num) {
		mat4 D = transform * itransform;
		Simd::mulMat4Vec3(positions.get(),sizeof(vec3),D,positions.get(),sizeof(vec3),num);
		Simd::mulMat4Vec3(old_positions.get(),sizeof(vec3),D,old_positions.get(),sizeof(vec3),num);
		Simd::mulMat3Vec3(velocities.get(),sizeof(vec3),D,velocities.get(),sizeof(vec3),num);
	}
	itransform = inverse(transform);
}

/******************************************************************************\
*
* Mesh refresh
*
\******************************************************************************/

void BodyCloth::updateMesh() {
	Object *object = getObject();
	if(object == nullptr || isEnabled() == 0 || need_update() == 0) return;
	for(int i = 0; i < getNumJoints(); i++) {
		Joint *joint = getJoint(i);
		if(joint->getType() == Joint::JOINT_PIN && joint->isEnabled()) static_cast<JointPin*>(joint)->updateMesh();
	}
	if(object->getType() != Node::OBJECT_MESH_DYNAMIC) return;
	ObjectMeshDynamic *dynamic = static_cast<ObjectMeshDynamic*>(object);
	update_mesh(dynamic->getMeshUnique(1));
	dynamic->updateSurfaces();
	dynamic->updateBounds();
	dynamic->flush();
	num_updates++;
}

namespace {

struct VertexTriangle {
	unsigned short v[3];
};

}

void BodyCloth::update_mesh(MeshDynamic *mesh) {
	Object *object = getObject();
	if(mesh == nullptr || object == nullptr) return;
	int num = positions.size();
	if(num) {
		float t = engine.physics ? engine.physics->getTime() : 0.0f;
		VectorStack<vec3,128> ahead;
		ahead.resize(num);
		for(int i = 0; i < num; i++) ahead[i] = positions[i] + velocities[i] * t;
		Simd::mulMat4Vec3(mesh_positions.get(),sizeof(vec3),object->getIWorldTransform(),ahead.get(),sizeof(vec3),num);
	}
	for(int i = 0; i < vertices.size(); i++) vertices[i].normal = vec3_zero;
	VectorStack<VertexTriangle,128> faces;
	faces.resize(triangles.size());
	for(int i = 0; i < triangles.size(); i++) {
		const Triangle &t = triangles[i];
		const vec3 &p0 = mesh_positions[t.p[0]];
		const vec3 &p1 = mesh_positions[t.p[1]];
		const vec3 &p2 = mesh_positions[t.p[2]];
		vec3 n = cross(p1 - p0,p2 - p0);
		n *= Math::fastRsqrtf(dot(n,n));
		for(int j = 0; j < 3; j++) {
			Vertex &v = vertices[t.v[j]];
			v.position = mesh_positions[t.p[j]];
			v.normal += n;
			faces[i].v[j] = t.v[j];
		}
	}
	MeshCalculateTangent(vertices.get(),vertices.size(),faces.get(),faces.size(),0);
	mesh->clearVertex();
	mesh->clearIndices();
	Vertex *dest = static_cast<Vertex*>(mesh->addVertexArray(vertices.size()));
	if(dest) {
		for(int i = 0; i < vertices.size(); i++) {
			dest[i] = vertices[i];
			dest[i].normal.v[3] = vertices[i].position.z;
		}
	}
	unsigned short *indices = mesh->addIndicesArray(triangles.size() * 3);
	if(indices) {
		for(int i = 0; i < triangles.size(); i++) {
			for(int j = 0; j < 3; j++) indices[i * 3 + j] = triangles[i].v[j];
		}
	}
}
