/* BodyWater: the water step, the coupling with rigid bodies, probing and
 * stirring.
 *
 * The step is a semi-Lagrangian shallow-water scheme on a staggered grid:
 * velocity_x of a point lives on the face towards the next column and
 * velocity_y on the face towards the next row. accumulate runs serially
 * before the simulation jobs, so the forces it adds to other islands' bodies
 * never race; response touches only this body's arrays.
 */

#include <math.h>
#include <string.h>

#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "math/Sort.h"
#include "objects/Object.h"
#include "physics/bodies/BodyWater.h"
#include "physics/Physics.h"
#include "terrain/ObjectParticles.h"
#include "terrain/Particles.h"
#include "world/Node.h"
#include "world/World.h"

namespace {

/* A cell and the fractions inside it for a fractional grid position. The
 * cell stays within [0, W-2] x [0, H-2], so its +1 neighbours exist: at or
 * past the last column (row) it is the cell before, with fraction 1.
 */
inline void grid_cell(float X,float Y,int w,int h,int &x,int &y,float &fx,float &fy) {
	float gx = floorf(X);
	float gy = floorf(Y);
	fx = X - gx;
	fy = Y - gy;
	if(!(gx >= 0.0f)) x = 0;
	else if(gx > (float)(w - 2)) {
		x = w - 2;
		fx = 1.0f;
	} else x = (int)gx;
	if(!(gy >= 0.0f)) y = 0;
	else if(gy > (float)(h - 2)) {
		y = h - 2;
		fy = 1.0f;
	} else y = (int)gy;
}

/* A point on the last column (row) is in that cell with fraction 0: its
 * missing +1 neighbour is read as the cell itself, with weight 0.
 */
inline float grid_value(const float *a,int w,int h,int x,int y,float fx,float fy) {
	int c = y * w + x;
	int dx = (x + 1 < w) ? 1 : 0;
	int dy = (y + 1 < h) ? w : 0;
	return (1.0f - fy) * ((1.0f - fx) * a[c] + fx * a[c + dx]) + fy * ((1.0f - fx) * a[c + dy] + fx * a[c + dy + dx]);
}

inline float grid_sample(const float *a,int w,int h,float X,float Y) {
	int x,y;
	float fx,fy;
	grid_cell(X,Y,w,h,x,y,fx,fy);
	return grid_value(a,w,h,x,y,fx,fy);
}

inline void grid_splat(float *a,int w,int h,int x,int y,float fx,float fy,float value) {
	int c = y * w + x;
	int dx = (x + 1 < w) ? 1 : 0;
	int dy = (y + 1 < h) ? w : 0;
	a[c] += value * (1.0f - fx) * (1.0f - fy);
	a[c + dx] += value * fx * (1.0f - fy);
	a[c + dy] += value * (1.0f - fx) * fy;
	a[c + dy + dx] += value * fx * fy;
}

inline void grid_splat_at(float *a,int w,int h,float X,float Y,float value) {
	int x,y;
	float fx,fy;
	grid_cell(X,Y,w,h,x,y,fx,fy);
	grid_splat(a,w,h,x,y,fx,fy,value);
}

inline void swap_arrays(Vector<float> &a,Vector<float> &b) {
	float *pa = a.get();
	float *pb = b.get();
	for(int i = 0; i < a.size(); i++) {
		float t = pa[i];
		pa[i] = pb[i];
		pb[i] = t;
	}
}

struct ObjectCompare {
	int operator()(Object *const &a,Object *const &b) const { return a->getID() < b->getID(); }
};
const ObjectCompare object_compare = ObjectCompare();

// a cell bound from a local coordinate, clamped before it becomes an int
inline int cell_bound(float v,int add,int n) {
	float c = ceilf(v) + (float)add;
	if(!(c >= 0.0f)) return 0;
	if(c > (float)(n - 1)) return n - 1;
	return (int)c;
}

}

/******************************************************************************\
*
* Water step
*
\******************************************************************************/

const float BodyWater::MAX_COURANT = 0.5f;

void BodyWater::response(float ifps) {
	Object *object = getObject();
	if(object == nullptr || need_update() == 0) return;
	int w = size_x;
	int h = size_y;
	if(w < 2 || h < 2) return;
	float g = (engine.physics) ? engine.physics->getGravity().length() : 9.81f;
	
	// the explicit scheme holds only while a wave crosses less than a cell a
	// step: deep water on fine cells takes sub-steps, and past their bound the
	// waves are slowed instead
	float deepest = 0.0f;
	for(int p = 0; p < w * h; p++) {
		if(usage[p] && depths[p] > deepest) deepest = depths[p];
	}
	float cell = (step_x < step_y) ? step_x : step_y;
	float courant = sqrtf(g * liquidity * deepest) * ifps / cell;
	int num = 1;
	if(courant > MAX_COURANT) {
		float n = ceilf(courant / MAX_COURANT);
		num = (n < (float)MAX_SUBSTEPS) ? (int)n : MAX_SUBSTEPS;
		float per = courant / (float)num;
		if(per > MAX_COURANT) g *= (MAX_COURANT / per) * (MAX_COURANT / per);
	}
	if(num == 1) {
		step(ifps,g);
	} else {
		// the old surface stays the one before the whole step: the render
		// refresh blends across it
		start_heights.resize(w * h);
		start_depths.resize(w * h);
		memcpy(start_heights.get(),heights.get(),sizeof(float) * w * h);
		memcpy(start_depths.get(),depths.get(),sizeof(float) * w * h);
		for(int i = 0; i < num; i++) step(ifps / (float)num,g);
		memcpy(old_heights.get(),start_heights.get(),sizeof(float) * w * h);
		memcpy(old_depths.get(),start_depths.get(),sizeof(float) * w * h);
	}
	
	const float *hh = heights.get();
	for(int p = 0; p < w * h; p++) vertices[p].z = hh[p];
	update_bounds();
}

void BodyWater::step(float ifps,float g) {
	int w = size_x;
	int h = size_y;
	float ex = ifps / step_x;
	float ey = ifps / step_y;
	
	swap_arrays(depths,old_depths);
	swap_arrays(heights,old_heights);
	swap_arrays(velocity_x,old_velocity_x);
	swap_arrays(velocity_y,old_velocity_y);
	
	float *d = depths.get();
	float *hh = heights.get();
	const float *b = grounds.get();
	float *u = velocity_x.get();
	float *v = velocity_y.get();
	const float *d0 = old_depths.get();
	const float *u0 = old_velocity_x.get();
	const float *v0 = old_velocity_y.get();
	const char *use = usage.get();
	
	if(h >= 3) {
		// advection from the previous state
		for(int i = 1; i < h - 1; i++) {
			for(int j = 1; j < w - 1; j++) {
				int p = i * w + j;
				if(use[p] == 0) continue;
				float x1 = (float)j - u0[p] * ex;
				float y1 = (float)i - v0[p] * ey;
				float x2 = (float)j - (u0[p] + u0[p - 1]) * ex * 0.5f;
				float y2 = (float)i - (v0[p] + v0[p - w]) * ey * 0.5f;
				float depth = grid_sample(d0,w,h,x2,y2);
				d[p] = (depth > 1e-6f) ? depth : 1e-6f;
				u[p] = grid_sample(u0,w,h,x1,y2);
				v[p] = grid_sample(v0,w,h,x2,y1);
			}
		}
		// continuity
		for(int i = 1; i < h - 1; i++) {
			for(int j = 1; j < w - 1; j++) {
				int p = i * w + j;
				if(use[p] == 0) continue;
				d[p] = d[p] * (1.0f + ex * (u[p - 1] - u[p]) + ey * (v[p - w] - v[p]));
				hh[p] = d[p] + b[p];
			}
		}
	}
	
	if(absorption) {
		for(int i = 0; i < h; i++) d[i * w + 1] = hh[i * w + 1] = 0.0f;
		for(int j = 0; j < w; j++) d[w + j] = hh[w + j] = 0.0f;
	}
	
	if(h >= 3) {
		// the mean height of the free points held at the volume, once the
		// open edges are pinned: their drained columns must not count in the
		// mean, or the correction lifts the pool by their depth
		int first = absorption ? 2 : 1;
		float sum = 0.0f;
		int n = 0;
		for(int i = first; i < h - 1; i++) {
			for(int j = first; j < w - 1; j++) {
				int p = i * w + j;
				if(use[p] == 0) continue;
				sum += hh[p];
				n++;
			}
		}
		if(n > 0) {
			float delta = volume - sum / (float)n;
			for(int i = first; i < h - 1; i++) {
				for(int j = first; j < w - 1; j++) {
					int p = i * w + j;
					if(use[p] == 0) continue;
					d[p] += delta;
					hh[p] += delta;
				}
			}
		}
	}
	
	// pressure gradient
	float k = g * liquidity;
	float kx = k * ex;
	float ky = k * ey;
	for(int i = 1; i < h - 1; i++) {
		for(int j = 1; j < w - 2; j++) {
			int p = i * w + j;
			if(use[p]) u[p] -= kx * (hh[p + 1] - hh[p]);
		}
	}
	for(int i = 1; i < h - 2; i++) {
		for(int j = 1; j < w - 1; j++) {
			int p = i * w + j;
			if(use[p]) v[p] -= ky * (hh[p + w] - hh[p]);
		}
	}
	if(absorption) {
		for(int i = 0; i < h; i++) {
			int p = i * w + w - 2;
			if(use[p]) u[p] -= kx * (hh[p + 1] - hh[p]);
		}
		for(int j = 0; j < w; j++) {
			int p = (h - 2) * w + j;
			if(use[p]) v[p] -= ky * (hh[p + w] - hh[p]);
		}
	}
}

/******************************************************************************\
*
* Coupling with rigid bodies
*
\******************************************************************************/

void BodyWater::accumulate(float ifps) {
	Object *object = getObject();
	if(object == nullptr) return;
	int active = need_update();
	int w = size_x;
	int h = size_y;
	
	VectorStack<Object*,1024> objects;
	if(engine.world == nullptr || engine.world->getCollision(getWorldBoundBox(),objects) == 0 || objects.size() == 0) return;
	contacts.clear();
	if(w < 2 || h < 2) return;
	// the world's order follows addresses: by id, bodies stir the water in
	// the same order in every run
	if(objects.size() > 1) quick_sort(objects.get(),objects.size(),object_compare);
	
	const mat4 &m = object->getWorldTransform();
	const mat4 &im = object->getIWorldTransform();
	vec3 gravity = (engine.physics) ? engine.physics->getGravity() : vec3(0.0f,0.0f,-9.81f);
	const float *hh = heights.get();
	
	for(int n = 0; n < objects.size(); n++) {
		Body *body = objects[n]->getBody();
		if(body == nullptr || body->getType() != BODY_RIGID || body->isEnabled() == 0) continue;
		BodyRigid *rigid = static_cast<BodyRigid*>(body);
		vec3 c = rigid->getWorldCenterOfMass();
		vec3 velocity = rigid->getLinearVelocity();
		vec3 omega = rigid->getAngularVelocity();
		
		vec3 l = im * c;
		float fx = (l.x - offset_x) / step_x;
		float fy = (l.y - offset_y) / step_y;
		if(!(fx >= 0.0f && fx <= (float)(w - 1) && fy >= 0.0f && fy <= (float)(h - 1))) continue;
		if(usage[(int)fy * w + (int)fx] == 0) continue;
		
		vec3 water = vec3_zero;
		if(active) {
			vec3 flow(grid_sample(velocity_x.get(),w,h,fx,fy),grid_sample(velocity_y.get(),w,h,fx,fy),0.0f);
			mul3(water,m,flow);
		}
		
		vec3 force = vec3_zero;
		vec3 torque = vec3_zero;
		for(int s = 0; s < rigid->getNumShapes(); s++) {
			const Shape *shape = rigid->getShape(s);
			if(shape == nullptr || shape->isEnabled() == 0) continue;
			BoundBox bounds = shape->getBoundBox();
			bounds.setTransform(im);
			int x0 = cell_bound((bounds.getMin().x - offset_x) / step_x,-1,w);
			int x1 = cell_bound((bounds.getMax().x - offset_x) / step_x,1,w);
			int y0 = cell_bound((bounds.getMin().y - offset_y) / step_y,-1,h);
			int y1 = cell_bound((bounds.getMax().y - offset_y) / step_y,1,h);
			
			// the water plane under the shape, its normal pointing down
			vec3 normal = vec3_zero;
			for(int i = y0; i < y1; i++) {
				for(int j = x0; j < x1; j++) {
					int p = i * w + j;
					if(usage[p] == 0) continue;
					normal -= cross(vec3(step_x,0.0f,hh[p + 1] - hh[p]),vec3(0.0f,step_y,hh[p + w] - hh[p]));
				}
			}
			if(normal.length() < 1e-6f) continue;
			normal.normalize();
			float e = 0.0f;
			int k = 0;
			for(int i = y0; i < y1; i++) {
				for(int j = x0; j < x1; j++) {
					int p = i * w + j;
					if(usage[p] == 0) continue;
					vertices[p].z = hh[p];
					e -= dot(normal,vertices[p]);
					k++;
				}
			}
			if(k == 0) continue;
			e /= (float)k;
			vec4 plane = vec4(normal.x,normal.y,normal.z,e) * im;
			
			vec3 center;
			float submerged = shape->getBuoyancy(plane,center);
			float full = shape->getVolume();
			// a shape without volume would divide by zero
			float fraction = (full > 0.0f) ? submerged / full : 0.0f;
			if(!(fraction >= 1e-6f)) continue;
			
			vec3 buoyancy = -gravity * (submerged * density);
			rigid->addForce(buoyancy);
			rigid->addTorque(cross(center - c,buoyancy));
			
			const mat4 &st = shape->getTransform();
			vec3 sc = st * shape->getCenterOfMass();
			vec3 area = shape->getArea();
			
			vec3 a = area * (fraction * linear_damping);
			vec3 r = water - rigid->getWorldVelocity(sc);
			vec3 rl;
			mul3(rl,r,st);
			vec3 drag;
			mul3(drag,st,vec3(a.x * rl.x,a.y * rl.y,a.z * rl.z));
			force += drag;
			torque += cross(normalize(r),drag);
			
			vec3 a2 = area * (fraction * angular_damping * 0.5f);
			vec3 q;
			mul3(q,-omega,st);
			vec3 spin;
			mul3(spin,st,vec3((a2.y + a2.z) * q.x,(a2.x + a2.z) * q.y,(a2.x + a2.y) * q.z));
			torque += spin;
		}
		
		// the drag at most cancels the relative motion in one step
		vec3 rel = water - velocity;
		vec3 dv = force * (ifps * rigid->getIMass());
		float rel2 = rel.length2();
		float dv2 = dv.length2();
		if(rel2 < dv2) force *= sqrtf(rel2) * Math::rsqrtf(dv2);
		rigid->addForce(force);
		vec3 dw = (rigid->getIWorldInertia() * torque) * ifps;
		float w2 = omega.length2();
		float dw2 = dw.length2();
		if(w2 < dw2) torque *= sqrtf(w2) * Math::rsqrtf(dw2);
		rigid->addTorque(torque);
		
		if(rel2 > 1e-6f && dv2 > 1e-6f) {
			Contact contact;
			contact.point = c;
			contact.velocity = rel;
			contact.body = body;
			contacts.append(contact);
		}
		
		// the body stirs the water: the flow diverges around one it holds up
		if(active && fx > 1.0f && fx < (float)(w - 2) && fy > 1.0f && fy < (float)(h - 2)) {
			vec3 f;
			mul3(f,im,force);
			f *= ifps * interaction_force;
			int x = (int)fx;
			int y = (int)fy;
			grid_splat(velocity_x.get(),w,h,x,y,fx - (float)x,fy - (float)y,-f.x);
			grid_splat(velocity_y.get(),w,h,x,y,fx - (float)x,fy - (float)y,-f.y);
			if(fx > 2.0f && fx < (float)(w - 3) && fy > 2.0f && fy < (float)(h - 3)) {
				grid_splat_at(velocity_x.get(),w,h,fx - 1.0f,fy,-f.z * 0.25f);
				grid_splat_at(velocity_x.get(),w,h,fx + 1.0f,fy,f.z * 0.25f);
				grid_splat_at(velocity_y.get(),w,h,fx,fy - 1.0f,-f.z * 0.25f);
				grid_splat_at(velocity_y.get(),w,h,fx,fy + 1.0f,f.z * 0.25f);
			}
		}
	}
	
	// sparks from the spark emitters among the object's children
	for(int i = 0; i < object->getNumChilds() && contacts.size(); i++) {
		Node *child = object->getChild(i);
		if(child->isEnabled() == 0 || child->getType() != Node::OBJECT_PARTICLES) continue;
		ObjectParticles *particles = static_cast<ObjectParticles*>(child);
		if(particles->getEmitterType() != Particles::EMITTER_SPARK) continue;
		float t = particles->getSpawnThreshold();
		for(int k = 0; k < contacts.size(); k++) {
			if(contacts[k].velocity.length2() >= t * t) particles->addEmitterSpark(contacts[k].point,vec3(0.0f,0.0f,1.0f),contacts[k].velocity);
		}
	}
}

/******************************************************************************\
*
* Probing and stirring
*
\******************************************************************************/

float BodyWater::getParticleHeight(const vec3 &point) const {
	int x,y;
	float fx,fy;
	if(get_position(point,x,y,fx,fy) == 0) return 0.0f;
	return grid_value(heights.get(),size_x,size_y,x,y,fx,fy);
}

vec3 BodyWater::getParticleVelocity(const vec3 &point) const {
	int x,y;
	float fx,fy;
	if(get_position(point,x,y,fx,fy) == 0) return vec3_zero;
	vec3 flow(grid_value(velocity_x.get(),size_x,size_y,x,y,fx,fy),grid_value(velocity_y.get(),size_x,size_y,x,y,fx,fy),0.0f);
	vec3 ret;
	mul3(ret,getObject()->getWorldTransform(),flow);
	return ret;
}

void BodyWater::addParticleHeight(const vec3 &point,float height) {
	int x,y;
	float fx,fy;
	if(get_position(point,x,y,fx,fy) == 0) return;
	grid_splat(depths.get(),size_x,size_y,x,y,fx,fy,height);
	grid_splat(heights.get(),size_x,size_y,x,y,fx,fy,height);
}

void BodyWater::addParticleVelocity(const vec3 &point,const vec3 &velocity) {
	int x,y;
	float fx,fy;
	if(get_position(point,x,y,fx,fy) == 0) return;
	vec3 l;
	mul3(l,getObject()->getIWorldTransform(),velocity);
	grid_splat(velocity_x.get(),size_x,size_y,x,y,fx,fy,l.x);
	grid_splat(velocity_y.get(),size_x,size_y,x,y,fx,fy,l.y);
}
