/* Physical: mask, persistence, the box geometry and the drag of the fields.
 */

#include <math.h>

#include "physics/fields/Physical.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/shapes/Shape.h"
#include "base/Log.h"
#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "world/World.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "math/Mat3.h"
#include "math/Mat4.h"
#include "math/Math.h"

/*
 */
Physical::Physical(int type) : Node(type), physical_mask(-1) {
	
}

Physical::~Physical() {
	
}

void Physical::updateBody(Body *body,float ifps) {
	if(engine.world == nullptr) return;
	VectorStack<Physical*,128> physicals;
	engine.world->getIntersection(body->getWorldBoundSphere(),physicals);
	for(int i = 0; i < physicals.size(); i++) physicals[i]->update(body,ifps);
}

int Physical::acts_on(const Body *body) const {
	return (body && (body->getPhysicalMask() & physical_mask) != 0);
}

/*
 */
Node *Physical::clone() const {
	return nullptr;
}

Physical *Physical::copy(Physical *physical) const {
	physical->physical_mask = physical_mask;
	Node::copy(physical);
	return physical;
}

/*
 */
int Physical::loadWorld(const Xml *xml) {
	if(xml->isChild("physical_mask")) physical_mask = xml->getChild("physical_mask")->getIntData();
	return Node::loadWorld(xml);
}

int Physical::saveWorld(Xml *xml) const {
	if(physical_mask != -1) xml->addChild("physical_mask")->setIntData(physical_mask);
	return Node::saveWorld(xml);
}

int Physical::saveState(const Stream &stream) const {
	stream.writeIntArray(&physical_mask,1);
	return Node::saveState(stream);
}

int Physical::restoreState(const Stream &stream) {
	int mask;
	if(stream.readIntArray(&mask,1) == 0) {
		Log::error("Physical::restoreState(): can't read physical mask\n");
		return 0;
	}
	physical_mask = mask;
	return Node::restoreState(stream);
}

/******************************************************************************\
*
* Box geometry
*
\******************************************************************************/

namespace {

// corner triples (p, r, q) of the faces +x, -x, +y, -y, +z, -z, in the
// corner order below; cross(r - p, q - p) points into the box
const int box_faces[6][3] = {
	{ 2, 1, 5 },
	{ 0, 3, 7 },
	{ 3, 2, 6 },
	{ 1, 0, 4 },
	{ 4, 7, 6 },
	{ 3, 0, 1 },
};

}

void PhysicalBox::update(const mat4 &transform) {
	vec3 h = size * 0.5f;
	const vec3 local[8] = {
		vec3(-h.x,-h.y,-h.z), vec3(h.x,-h.y,-h.z), vec3(h.x,h.y,-h.z), vec3(-h.x,h.y,-h.z),
		vec3(-h.x,-h.y,h.z), vec3(h.x,-h.y,h.z), vec3(h.x,h.y,h.z), vec3(-h.x,h.y,h.z),
	};
	for(int i = 0; i < 8; i++) mul(corners[i],transform,local[i]);
	for(int i = 0; i < 6; i++) {
		const vec3 &p = corners[box_faces[i][0]];
		const vec3 &r = corners[box_faces[i][1]];
		const vec3 &q = corners[box_faces[i][2]];
		vec3 n = cross(r - p,q - p);
		float l = length(n);
		if(!(l >= 1e-6f)) {
			planes[i] = vec4(0.0f,0.0f,0.0f,-1.0f);
		} else {
			n = n * (1.0f / l);
			planes[i] = vec4(n.x,n.y,n.z,-dot(n,p));
		}
	}
	bound_box.set(corners,8);
	bound_sphere.set(bound_box);
}

/******************************************************************************\
*
* Drag
*
\******************************************************************************/

/*
 */
void Physical::shape_drag(const BodyRigid *body,const Shape *shape,const vec3 &flow,float linear,float angular,Drag &drag) {
	const mat4 &transform = shape->getTransform();
	mat3 r = mat3(transform);
	mat3 rt = transpose(r);
	vec3 area = shape->getArea();
	vec3 center;
	mul(center,transform,shape->getCenterOfMass());
	vec3 dv = flow - body->getWorldVelocity(center);
	vec3 d = rt * dv;
	vec3 f = r * vec3(linear * area.x * d.x,linear * area.y * d.y,linear * area.z * d.z);
	drag.force += f;
	vec3 n = dv * Math::rsqrtf(length2(dv));
	drag.torque += cross(n,f);
	vec3 o = rt * (-body->getAngularVelocity());
	drag.torque += r * vec3((angular * area.y + angular * area.z) * o.x,(angular * area.x + angular * area.z) * o.y,(angular * area.x + angular * area.y) * o.z);
}

void Physical::apply_drag(BodyRigid *body,const vec3 &flow,Drag &drag,float ifps,float *raw_change2) {
	vec3 change = drag.force * (ifps * body->getIMass());
	float change2 = length2(change);
	if(raw_change2) *raw_change2 = change2;
	float allowed2 = length2(flow - body->getLinearVelocity());
	if(change2 > allowed2) drag.force *= sqrtf(allowed2) * Math::rsqrtf(change2);
	body->addForce(drag.force);
	vec3 spin = (body->getIWorldInertia() * drag.torque) * ifps;
	float spin2 = length2(spin);
	float omega2 = length2(body->getAngularVelocity());
	if(spin2 > omega2) drag.torque *= sqrtf(omega2) * Math::rsqrtf(spin2);
	body->addTorque(drag.torque);
}

/* A triangle with no area has no normal and takes no force.
 */
void Physical::cloth_drag(BodyCloth *cloth,int triangle,const vec3 &flow,float linear,float k,float ifps) {
	int ia = cloth->getTriangleParticle(triangle,0);
	int ib = cloth->getTriangleParticle(triangle,1);
	int ic = cloth->getTriangleParticle(triangle,2);
	vec3 pa = cloth->getParticlePosition(ia);
	vec3 N = cross(cloth->getParticlePosition(ib) - pa,cloth->getParticlePosition(ic) - pa);
	float area2 = length(N);
	if(!(area2 > 1e-12f)) return;
	vec3 n = N * (1.0f / area2);
	vec3 r = flow + (cloth->getParticleVelocity(ia) + cloth->getParticleVelocity(ib) + cloth->getParticleVelocity(ic)) * (-1.0f / 3.0f);
	float g = area2 * linear * 0.5f * dot(r,n) * k;
	float h = fabsf(g) * ifps * cloth->getIMass() * (cloth->getParticleIMass(ia) + cloth->getParticleIMass(ib) + cloth->getParticleIMass(ic));
	float lr = length(r);
	if(h > lr) g *= lr / h;
	vec3 f = n * (g * 0.33333334f);
	cloth->addParticleForce(ia,f);
	cloth->addParticleForce(ib,f);
	cloth->addParticleForce(ic,f);
}
