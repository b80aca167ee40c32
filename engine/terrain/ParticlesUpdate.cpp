/* Particles: schedule, spawning, sub-steps, deflectors, world contacts, bounds.
 */

#include <math.h>
#include <string.h>

#include <atomic>

#include "base/Log.h"
#include "math/Math.h"
#include "math/Geometry.h"
#include "terrain/Particles.h"

namespace {

const float STEP = 0.04f;
const double STEP_SPAN = 0.04;
const float CONTACT_OFFSET = 0.001f;
const float PI = 3.14159265358979323846f;
const float DEG2RAD = PI / 180.0f;

inline vec3 normalize8(const vec3 &v) {
	float l2 = length2(v);
	float k = (l2 < 1e-8f) ? 1e8f : 1.0f / sqrtf(l2);
	return v * k;
}

inline vec3 point_of(const mat4 &m,const vec3 &p) { vec3 r; return mul(r,m,p); }

// a schedule counter of hours gathers rounding of nanoseconds: within a
// microsecond of zero it is zero, so boundaries on whole sub-steps fall as in
// exact arithmetic
inline double count_down(double left,double span) {
	double r = left - span;
	return (fabs(r) < 1e-6) ? 0.0 : r;
}

// counts from floats: a damaged state or a wild parameter must neither
// overflow the conversion nor ask for an endless spawn in one sub-step
const float MAX_SPAWN = 1048576.0f;
inline int to_count(float v) {
	if(!(v > 0.0f)) return 0;
	if(v > MAX_SPAWN) return (int)MAX_SPAWN;
	return (int)v;
}

// the first overlong warming is told once per process; systems update on
// job threads, so the flag is taken atomically
std::atomic<int> warming_logged(0);

}

/*
 */
float Particles::draw_positive(float mean,float spread) const {
	float v = mean + random.getFloat(-spread,spread);
	for(int i = 0; i < 64 && !(v >= 1e-6f); i++) v = mean + random.getFloat(-spread,spread);
	// a restored mean with a wild spread must not stall the frame
	if(!(v >= 1e-6f)) v = 1e-6f;
	return v;
}

/*
 */
void Particles::spawn_particle(Particle &p,float k,float step) {
	vec3 dir;
	dir.x = random.getFloat(-1.0f,1.0f);
	dir.y = random.getFloat(-1.0f,1.0f);
	dir.z = random.getFloat(-1.0f,1.0f);
	dir = normalize8(dir) * emitter_spread + emitter_direction;
	float s = velocity_mean + random.getFloat(-velocity_spread,velocity_spread);
	float d2 = length2(dir);
	vec3 v = dir * (s * Math::fastRsqrtf(d2));
	vec3 wv;
	mul3(wv,emitter_transform,v);
	p.velocity = wv + emitter_velocity - gravity * (k * step);
	p.emitter_velocity = emitter_velocity;
	p.angle = (angle_mean + random.getFloat(-angle_spread,angle_spread) - 45.0f) * DEG2RAD;
	p.rotation = (rotation_mean + random.getFloat(-rotation_spread,rotation_spread)) * DEG2RAD;
	p.radius = draw_positive(radius_mean,radius_spread);
	p.growth = growth_mean + random.getFloat(-growth_spread,growth_spread);
	p.life = draw_positive(life_mean,life_spread);
	p.ilife = 1.0f / p.life;
	if(variation_x && variation_y) p.variation = random.getInt(0,8);
	else if(variation_x) p.variation = random.getInt(8,10);
	else if(variation_y) p.variation = random.getInt(10,12);
	else p.variation = 0;
	if(type == TYPE_FLAT) {
		p.parameter = emitter_transform.getColumn3(0) * 1.41421356f;
	} else if(type == TYPE_RANDOM) {
		vec3 r;
		r.x = random.getFloat(-1.0f,1.0f);
		r.y = random.getFloat(-1.0f,1.0f);
		r.z = random.getFloat(-1.0f,1.0f);
		p.parameter = r * Math::fastRsqrtf(length2(r));
	} else {
		p.parameter = vec3(0.0f,0.0f,0.0f);
	}
	int local = 1;
	vec3 lp(0.0f,0.0f,0.0f);
	if(emitter_type == EMITTER_SPHERE) {
		do {
			// one draw an axis in a fixed order, the last axis first: the order of
			// a call's arguments is the compiler's choice
			float z = random.getFloat(-0.5f,0.5f);
			float y = random.getFloat(-0.5f,0.5f);
			float x = random.getFloat(-0.5f,0.5f);
			lp = vec3(x,y,z);
		} while(length2(lp) >= 0.25f);
		lp = lp * emitter_size.x;
	} else if(emitter_type == EMITTER_CYLINDER) {
		float x,y;
		do {
			x = random.getFloat(-0.5f,0.5f);
			y = random.getFloat(-0.5f,0.5f);
		} while(x * x + y * y >= 0.25f);
		lp = vec3(x * emitter_size.x,y * emitter_size.x,random.getFloat(-0.5f,0.5f) * emitter_size.y);
	} else if(emitter_type == EMITTER_BOX) {
		float x = random.getFloat(-0.5f,0.5f) * emitter_size.x;
		float y = random.getFloat(-0.5f,0.5f) * emitter_size.y;
		float z = random.getFloat(-0.5f,0.5f) * emitter_size.z;
		lp = vec3(x,y,z);
	} else if(emitter_type != EMITTER_POINT) {
		local = 0;
	}
	if(local) {
		vec3 np = point_of(emitter_transform,lp);
		if(emitter_continuous) {
			vec3 op = point_of(old_emitter_transform,lp);
			p.position = op + (np - op) * k;
		} else {
			p.position = np;
		}
	}
	p.position = p.position - p.velocity * (k * step);
	p.old_position = p.position;
}

void Particles::spawn_particles(int count,float fade,float step) {
	int asked = count;
	if(emitter_type <= EMITTER_BOX) {
		for(int i = 0; i < count; i++) {
			Particle p;
			spawn_particle(p,(float)i / (float)count,step);
			particles->append(p);
		}
	} else if(emitter_type == EMITTER_RANDOM) {
		if(world) {
			for(int i = 0; i < count; i++) {
				vec3 point,normal,velocity;
				if(world->getRandomPoint(point,normal,velocity) == 0) continue;
				if(length2(velocity) < spawn_threshold * spawn_threshold) continue;
				Particle p;
				p.position = point + normal * radius_mean;
				spawn_particle(p,(float)i / (float)count,step);
				p.velocity = p.velocity + velocity;
				particles->append(p);
			}
		}
	} else if(emitter_type == EMITTER_SPARK) {
		float t = (spawn_threshold > 1e-6f) ? 1.0f / spawn_threshold : 1e8f;
		mat4 saved = emitter_transform;
		for(int i = 0; i < sparks.size(); i++) {
			const Spark &s = sparks[i];
			float f = length(s.velocity) * t;
			int m = to_count((float)count * ((f < 1.0f) ? f : 1.0f));
			vec3 b1,b2;
			orthoBasis(&s.normal.x,&b1.x,&b2.x);
			mat4 frame;
			frame.setColumn3(0,b2);
			frame.setColumn3(1,b1);
			frame.setColumn3(2,s.normal);
			frame.setColumn3(3,s.point);
			emitter_transform = frame;
			for(int j = 0; j < m; j++) {
				Particle p;
				p.position = s.point;
				spawn_particle(p,(float)j / (float)m,step);
				particles->append(p);
			}
		}
		emitter_transform = saved;
		sparks.clear();
	} else if(emitter_type == EMITTER_SHIFT) {
		vec3 o = old_emitter_transform.getColumn3(3);
		vec3 D = emitter_transform.getColumn3(3) - o;
		int m = to_count(length(D) * spawn_scale * spawn_rate * fade);
		asked = m;
		for(int i = 0; i < m; i++) {
			Particle p;
			p.position = o + D * ((float)i / (float)m);
			spawn_particle(p,0.0f,step);
			particles->append(p);
		}
	}
	if(asked == 0 && fade >= 1e-6f) return;
	old_emitter_transform = emitter_transform;
}

/*
 */
/* Over a frame the sub-steps carry a particle along a throw whose velocity
 * trails the stored one by gravity x lag. The bounce is solved on that throw:
 * back along it to the plane, reflected there, forward again for the time
 * left. The end of a long frame lies deep past the plane and fast; placing it
 * out again with that speed, as a straight path would, gives energy at every
 * bounce. A bounce never leaves the particle more energy, kinetic and along
 * gravity, than it came with. The height it gains is worked from the move
 * itself, not from positions: at altitude their floats are too coarse for
 * the energy of a slow particle.
 */
void Particles::reflect(Particle &p,const vec3 &hit,const vec3 &n,float rest,float rough,float lag,float span) {
	vec3 w = p.velocity + gravity * lag;
	float before = length2(w);
	// the time since the throw met the plane: the earlier root of
	// z - wn t + gn t^2 / 2 = 0, no longer than the frame
	float z = dot(n,p.position - hit);
	float wn = dot(n,w);
	float tr = 0.0f;
	if(z < 0.0f && wn < 0.0f) {
		float disc = wn * wn - 2.0f * dot(n,gravity) * z;
		tr = -2.0f * z / (sqrtf((disc > 0.0f) ? disc : 0.0f) - wn);
		if(!(tr <= span)) tr = span;
	}
	vec3 contact = p.position - w * tr + gravity * (0.5f * tr * tr);
	vec3 u = w - gravity * tr;
	float vn = dot(u,n);
	if(vn < 0.0f) u = u + n * (-(1.0f + rest) * vn);
	if(rough > 1e-6f) {
		vec3 a = normalize8(cross(n,u));
		vec3 b = normalize8(cross(a,u));
		float speed = length(u);
		float g = rough * speed;
		u = u + a * (random.getFloat(-0.5f,0.5f) * g);
		u = u + b * (random.getFloat(-0.5f,0.5f) * g);
		u = normalize8(u) * speed;
	}
	p.position = contact + u * tr + gravity * (0.5f * tr * tr) + n * CONTACT_OFFSET;
	// the move from the position in: back to the contact, out again
	vec3 move = (u - w) * tr + gravity * (tr * tr) + n * CONTACT_OFFSET;
	w = u + gravity * tr;
	float room = before + 2.0f * dot(gravity,move);
	float l2 = length2(w);
	if(l2 > room) w = (room > 0.0f) ? w * sqrtf(room / l2) : vec3(0.0f,0.0f,0.0f);
	p.velocity = w - gravity * lag;
}

/*
 */
void Particles::update(const vec3 &camera,float ifps) {
	float time = ifps;
	if(update_count == 0 && warming) {
		time = life_mean + life_spread + ifps;
		// a long life would otherwise stall the first frame
		if(!(time <= MAX_WARMING_TIME)) {
			if(warming_logged.exchange(1,std::memory_order_relaxed) == 0) {
				Log::warning("Particles::update(): warming limited to %g seconds\n",MAX_WARMING_TIME);
			}
			time = MAX_WARMING_TIME;
		}
	}
	// a restored count may sit at the top: it stays there
	if(update_count < 2147483647) update_count++;
	
	Vector<Contact> *c = contacts;
	contacts = new_contacts;
	new_contacts = c;
	new_contacts->clear();
	
	float d = bound_sphere.distance(camera);
	float x = (visible_distance - d) / fade_distance + 1.0f;
	x = (x < 0.0f) ? 0.0f : ((x > 1.0f) ? 1.0f : x);
	float fade = powf(x,fade_attenuation);
	
	for(int i = 0; i < particles->size(); i++) (*particles)[i].old_position = (*particles)[i].position;
	
	float imass = 0.0f;
	world_fields.clear();
	world_forces.clear();
	if(world && world_mass > 1e-6f) {
		imass = 1.0f / world_mass;
		world->getFields(bound_box,world_mask,world_fields);
		world->getForces(bound_box,world_mask,world_forces);
	}
	
	// the frame's moment of its sub-steps: the throw that the sub-steps follow
	// over the frame trails the stored velocity by gravity x lag
	double elapsed = 0.0;
	double moment = 0.0;
	do {
		float step = (time < STEP) ? time : STEP;
		elapsed += step;
		moment += elapsed * step;
		// the counters of hours take the sub-step at its nominal length: 0.04
		// in float is a hair short, which would move whole-second boundaries
		double span = (time < STEP) ? (double)time : STEP_SPAN;
		
		// schedule
		if(delay_left >= 0.0) {
			delay_left = count_down(delay_left,span);
		} else {
			duration_left = count_down(duration_left,span);
			if(duration_left < 0.0) {
				period_left = count_down(period_left,span);
				if(period_left < 0.0) {
					period_left = period_mean + random.getFloat(-period_spread,period_spread);
					duration_left = duration_mean + random.getFloat(-duration_spread,duration_spread);
				}
			}
		}
		int emits = (emitter_enabled && delay_left < 0.0 && duration_left > 0.0);
		double I = (double)(spawn_scale * spawn_rate * fade * step) + spawn_accumulator;
		int n = to_count((float)I);
		spawn_accumulator = I - (double)n;
		if(!(spawn_accumulator < 1.0)) spawn_accumulator = 0.0;
		if(emits) {
			spawn_particles(n,fade,step);
			if(world) world->setEmitterEnabled(1);
		} else {
			old_emitter_transform = emitter_transform;
			if(world) world->setEmitterEnabled(0);
		}
		
		for(int i = 0; i < forces.size(); i++) {
			Force &f = forces[i];
			mat4 m = f.attached ? emitter_transform * f.transform : f.transform;
			f.position = m.getColumn3(3);
			f.axis = m.getColumn3(2);
			f.iradius = 1.0f / f.radius;
		}
		
		float lf = expf(-linear_damping * step);
		float af = expf(-angular_damping * step);
		float gf = expf(-growth_damping * step);
		
		int num = particles->size();
		Particle *ps = particles->get();
		if(forces.size() && num) {
			for(int i = 0; i < num; i++) {
				Particle &p = ps[i];
				for(int j = 0; j < forces.size(); j++) {
					const Force &f = forces[j];
					vec3 dv = p.position - f.position;
					float r = length(dv);
					if(r < 1e-6f) continue;
					float a = 1.0f - r * f.iradius;
					float w = powf((a > 0.0f) ? a : 0.0f,f.attenuation) * step;
					if(w < 1e-6f) continue;
					p.velocity = p.velocity + dv * (f.attractor * w / r);
					vec3 cv = cross(dv,f.axis);
					if(length2(cv) >= 1e-8f) p.velocity = p.velocity + cv * (f.rotator * w / length(cv));
				}
			}
		}
		if(world_fields.size() && num) {
			for(int i = 0; i < num; i++) {
				Particle &p = ps[i];
				for(int j = 0; j < world_fields.size(); j++) {
					const ParticlesWorldBase::Field &f = world_fields[j];
					vec3 q = point_of(f.itransform,p.position);
					if(q.x < -f.half_size.x || q.x > f.half_size.x) continue;
					if(q.y < -f.half_size.y || q.y > f.half_size.y) continue;
					if(q.z < -f.half_size.z || q.z > f.half_size.z) continue;
					float b = p.radius * p.radius * f.damping * PI * imass * step;
					if(b > 1.0f) b = 1.0f;
					p.velocity = p.velocity + (f.velocity - p.velocity) * b;
				}
			}
		}
		if(world_forces.size() && num) {
			for(int i = 0; i < num; i++) {
				Particle &p = ps[i];
				for(int j = 0; j < world_forces.size(); j++) {
					const ParticlesWorldBase::Force &f = world_forces[j];
					vec3 dv = p.position - f.position;
					float r = length(dv);
					if(r < 1e-6f) continue;
					float a = 1.0f - r * f.iradius;
					float w = powf((a > 0.0f) ? a : 0.0f,f.attenuation) * imass * step;
					if(w < 1e-6f) continue;
					p.velocity = p.velocity + dv * (f.attractor * w / r);
					vec3 cv = cross(dv,f.axis);
					if(length2(cv) >= 1e-8f) p.velocity = p.velocity + cv * (f.rotator * w / length(cv));
				}
			}
		}
		
		new_particles->clear();
		for(int i = 0; i < num; i++) {
			Particle &p = ps[i];
			p.velocity = (p.velocity + gravity * step) * lf;
			p.position = p.position + p.velocity * step;
			p.rotation *= af;
			p.growth *= gf;
			p.angle += p.rotation * step;
			p.radius += p.growth * step;
			p.life -= span;
			if(p.radius > 0.0f && p.life > 0.0) new_particles->append(p);
		}
		time -= STEP;
		Vector<Particle> *swap = particles;
		particles = new_particles;
		new_particles = swap;
	} while(time > 0.0f);
	float lag = (elapsed > 0.0) ? (float)(moment / elapsed - elapsed * 0.5) : 0.0f;
	float span = (float)elapsed;
	
	// deflectors
	for(int j = 0; j < deflectors.size(); j++) {
		const Deflector &df = deflectors[j];
		if(df.type != DEFLECTOR_REFLECTOR && df.type != DEFLECTOR_CLIPPER) continue;
		mat4 m = df.attached ? emitter_transform * df.transform : df.transform;
		vec3 o = m.getColumn3(3);
		vec3 X = m.getColumn3(0);
		vec3 Y = m.getColumn3(1);
		vec3 n = normalize8(m.getColumn3(2));
		float e = -dot(n,o);
		for(int i = 0; i < particles->size(); i++) {
			Particle &p = (*particles)[i];
			if(!(dot(n,p.velocity) < 0.0f)) continue;
			vec3 s = p.position - p.old_position;
			float t = -(dot(n,p.old_position) + e) / dot(n,s);
			if(!(t >= 0.0f && t <= 1.0f)) continue;
			vec3 h = p.old_position + s * t;
			vec3 l = h - o;
			if(!(fabsf(dot(l,X)) <= df.size.x && fabsf(dot(l,Y)) <= df.size.y)) continue;
			if(df.type == DEFLECTOR_REFLECTOR) {
				Contact c;
				c.point = h;
				c.normal = n;
				c.velocity = p.velocity;
				new_contacts->append(c);
				if(clipping == 0) {
					reflect(p,h,n,df.restitution * restitution,df.roughness * roughness,lag,span);
					continue;
				}
			}
			particles->removeFast(i);
			i--;
		}
	}
	
	// scene intersections along the frame's path
	if(world && intersection) {
		for(int i = 0; i < particles->size(); i++) {
			Particle &p = (*particles)[i];
			vec3 dp = p.position - p.old_position;
			if(fabsf(dp.x) < 1e-6f && fabsf(dp.y) < 1e-6f && fabsf(dp.z) < 1e-6f) continue;
			ParticlesWorldBase::Contact wc;
			if(world->getIntersection(p.old_position,p.position,wc) == 0) continue;
			if(!(dot(p.velocity,wc.normal) < 0.0f)) continue;
			Contact c;
			c.point = wc.point;
			c.normal = wc.normal;
			c.velocity = p.velocity;
			new_contacts->append(c);
			if(clipping) {
				particles->removeFast(i);
				i--;
			} else {
				reflect(p,wc.point,wc.normal,wc.restitution * restitution,wc.roughness * roughness,lag,span);
			}
		}
	}
	
	// scene collisions of the particle spheres
	if(world && collision) {
		for(int i = 0; i < particles->size(); i++) {
			Particle &p = (*particles)[i];
			world_contacts.clear();
			if(world->getCollision(p.position,p.velocity,p.radius,world_contacts,ifps) == 0) continue;
			if(clipping) {
				for(int j = 0; j < world_contacts.size(); j++) {
					const ParticlesWorldBase::Contact &wc = world_contacts[j];
					if(!(dot(p.velocity,wc.normal) < 0.0f)) continue;
					Contact c;
					c.point = wc.point;
					c.normal = wc.normal;
					c.velocity = p.velocity;
					new_contacts->append(c);
				}
				particles->removeFast(i);
				i--;
				continue;
			}
			for(int j = 0; j < world_contacts.size(); j++) {
				const ParticlesWorldBase::Contact &wc = world_contacts[j];
				float vn = dot(p.velocity,wc.normal);
				if(!(vn < 0.0f)) continue;
				Contact c;
				c.point = wc.point;
				c.normal = wc.normal;
				c.velocity = p.velocity;
				new_contacts->append(c);
				p.position = p.position + p.velocity * wc.time + wc.normal * wc.depth;
				p.velocity = p.velocity + wc.normal * (-(1.0f + wc.restitution * restitution) * vn);
			}
		}
	}
	
	update_particles();
	update_bounds();
}

/*
 */
void Particles::update_particles() {
	if(type != TYPE_LENGTH) return;
	for(int i = 0; i < particles->size(); i++) {
		Particle &p = (*particles)[i];
		p.parameter = p.position + (p.velocity - p.emitter_velocity) * length_stretch;
	}
}

void Particles::update_bounds() {
	float L = life_mean + life_spread;
	float inflate_size = length(emitter_size) * 0.5f;
	vec3 origin = emitter_transform.getColumn3(3);
	vec3 bmin,bmax;
	if(particles->size()) {
		bmin = bmax = origin;
		for(int i = 0; i < particles->size(); i++) {
			const Particle &p = (*particles)[i];
			bmin = min_generic(bmin,p.position);
			bmax = max_generic(bmax,p.position);
			if(type == TYPE_LENGTH) {
				bmin = min_generic(bmin,p.parameter);
				bmax = max_generic(bmax,p.parameter);
			}
		}
		vec3 e(inflate_size,inflate_size,inflate_size);
		bmin = bmin - e;
		bmax = bmax + e;
	} else {
		vec3 e(inflate_size,inflate_size,inflate_size);
		bmin = origin - e;
		bmax = origin + e;
		vec3 b0(0.0f,0.0f,0.0f),b1(0.0f,0.0f,0.0f);
		for(int i = 0; i < 8; i++) {
			vec3 s((i & 1) ? emitter_spread.x : -emitter_spread.x,(i & 2) ? emitter_spread.y : -emitter_spread.y,(i & 4) ? emitter_spread.z : -emitter_spread.z);
			vec3 v;
			mul3(v,emitter_transform,normalize8(emitter_direction + s));
			b0 = min_generic(b0,v);
			b1 = max_generic(b1,v);
		}
		float D = (velocity_mean + velocity_spread) * L;
		bmin = min_generic(bmin,bmin + b0 * D);
		bmax = max_generic(bmax,bmax + b1 * D);
		float r = radius_mean + radius_spread + (growth_mean + growth_spread) * L;
		bmin = bmin - vec3(r,r,r);
		bmax = bmax + vec3(r,r,r);
		vec3 G = gravity * (L * L * 0.5f);
		bmin = bmin + min_generic(G,vec3(0.0f,0.0f,0.0f));
		bmax = bmax + max_generic(G,vec3(0.0f,0.0f,0.0f));
	}
	for(int i = 0; i < sparks.size(); i++) {
		bmin = min_generic(bmin,sparks[i].point);
		bmax = max_generic(bmax,sparks[i].point);
	}
	float r = radius_mean + radius_spread + (growth_mean + growth_spread) * L + (velocity_mean + velocity_spread) * 0.08f;
	bmin = bmin - vec3(r,r,r);
	bmax = bmax + vec3(r,r,r);
	bound_box.set(bmin,bmax);
	bound_sphere.set(bound_box);
}
