/* BodyCloth: a tearing cloth on a dynamic mesh object.
 *
 * Every distinct vertex position of the object's mesh becomes a particle,
 * every triangle edge a stretch link and every pair of triangles sharing an
 * edge a bending link. The cloth keeps its own triangles and render vertices
 * so that it can tear (a particle and its render vertices are duplicated and
 * the triangles on the far side move to the copy), and refills the object's
 * mesh from the particles once a frame. Particle masses give the
 * distribution, the cloth's mass the total. Pin joints hold particles one
 * step at a time through the pinned flags.
 *
 * Readers of files, states and snapshots check counts and indices before
 * they size or index anything: a refused record leaves the cloth empty.
 *
 * Sources:
 *   BodyCloth.cpp            settings, accessors, building from a mesh, copying
 *   BodyClothSimulation.cpp  the step, tearing, transform, bounds, mesh refresh
 *   BodyClothRecords.cpp     world elements, states and snapshots
 */

#ifndef __VELMORA_BODY_CLOTH_H__
#define __VELMORA_BODY_CLOTH_H__

#include "base/Allocator.h"
#include "base/Map.h"
#include "base/Vector.h"
#include "physics/bodies/Body.h"

class MeshDynamic;
class ShapeSphere;

/*
 */
class VELMORA_API BodyCloth : public Body, public Allocator<BodyCloth,64> {
	public:
		using Allocator<BodyCloth,64>::operator new;
		using Allocator<BodyCloth,64>::operator delete;
		
		enum {
			TYPE = BODY_CLOTH,
			// what the 16-bit triangle indices address
			MAX_PARTICLES = 65536,
			MAX_VERTEX = 65536,
		};
		
		struct JointLinear {
			int p0;
			int p1;
			float length;
		};
		
		struct JointAngular {
			int p0;
			int p1;
			int p2;
			int p3;
			float angle;
		};
		
		struct Triangle {
			unsigned short p[3];
			unsigned short v[3];
		};
		
		// the dynamic-mesh object's vertex, copied whole into its mesh
		struct Vertex {
			vec3 position;
			vec4 texcoord;
			vec3 normal;
			vec4 tangent;
		};
		
		struct Contact {
			int particle;
			vec3 point;
			vec3 normal;		// out of the other side towards the particle
			vec3 velocity;		// relative
			float depth;
			float friction;
			float restitution;
			Body *body;			// null against static geometry
			Shape *shape;
			Object *object;
			int surface;		// -1 for a shape contact
		};
		
		BodyCloth();
		explicit BodyCloth(Object *object);
		~BodyCloth() override;
		
		// settings; every setter stores the clamped value
		void setCollision(int c) { collision = c; }
		int getCollision() const { return collision; }
		void setCollisionMask(int mask) { collision_mask = mask; }
		int getCollisionMask() const { return collision_mask; }
		void setNumIterations(int num) { num_iterations = (num < 1) ? 1 : num; }
		int getNumIterations() const { return num_iterations; }
		void setDistance(float d);
		float getDistance() const { return distance; }
		void setMass(float mass);
		float getMass() const { return mass; }
		float getIMass() const { return imass; }
		void setRadius(float radius);
		float getRadius() const;
		void setRigidity(float r);
		float getRigidity() const { return rigidity; }
		void setFriction(float f);
		float getFriction() const { return friction; }
		void setRestitution(float r);
		float getRestitution() const { return restitution; }
		void setLinearThreshold(float t);
		float getLinearThreshold() const { return linear_threshold; }
		void setAngularThreshold(float t);
		float getAngularThreshold() const { return angular_threshold; }
		void setLinearRestitution(float r);
		float getLinearRestitution() const { return linear_restitution; }
		void setAngularRestitution(float r);
		float getAngularRestitution() const { return angular_restitution; }
		const mat4 &getITransform() const { return itransform; }
		
		// particles in world space; an index outside the list reads zeros
		// and writes nothing (scripts reach these)
		int getNumParticles() const { return positions.size(); }
		void setParticlePosition(int num,const vec3 &position);
		const vec3 &getParticlePosition(int num) const;
		void setParticleVelocity(int num,const vec3 &velocity);
		const vec3 &getParticleVelocity(int num) const;
		void setParticleMass(int num,float mass);
		float getParticleMass(int num) const;
		float getParticleIMass(int num) const;
		void setParticlePinned(int num,int pinned);
		int isParticlePinned(int num) const;
		// ignored for a pinned particle
		void addParticleForce(int num,const vec3 &force);
		const vec3 &getParticleForce(int num) const;
		void addParticleImpulse(int num,const vec3 &impulse);
		
		// hand-made cloths: a particle of an inverse mass, a triangle of
		// three particles with three new render vertices (refused, -1, when
		// an index names no particle or the 16-bit limits are reached)
		int addParticle(const vec3 &position,float imass);
		int addTriangle(int p0,int p1,int p2);
		
		int getNumTriangles() const { return triangles.size(); }
		// -1 outside the lists
		int getTriangleParticle(int triangle,int corner) const;
		int getTriangleVertex(int triangle,int corner) const;
		
		int getNumLinearJoints() const { return linear_joints.size(); }
		const JointLinear &getLinearJoint(int num) const { return linear_joints[num]; }
		int getNumAngularJoints() const { return angular_joints.size(); }
		const JointAngular &getAngularJoint(int num) const { return angular_joints[num]; }
		int getNumVertex() const { return vertices.size(); }
		const Vertex &getVertex(int num) const { return vertices[num]; }
		// mesh refreshes done
		int getNumUpdates() const { return num_updates; }
		
		// rebuilds the cloth from a mesh of the object's vertex layout
		void create_mesh(MeshDynamic *mesh);
		
		// whether the camera is nearer than the distance to the object
		int need_update() const;
		
		// the pins' skin placement, then vertices, indices, bounds and upload
		// of the object's mesh
		void updateMesh();
		void update_mesh(MeshDynamic *mesh);
		
		// splits the cloth at a particle across the link towards other
		void tear_joint(int particle,int other);
		
		// contacts of the last step; outside the list zeros and nulls
		int getNumContacts() const override { return contacts.size(); }
		int getContactID(int num) const override { return 0; }
		vec3 getContactPoint(int num) const override;
		vec3 getContactNormal(int num) const override;
		vec3 getContactVelocity(int num) const override;
		float getContactImpulse(int num) const override { return 0.0f; }
		float getContactTime(int num) const override { return 0.0f; }
		float getContactDepth(int num) const override;
		float getContactFriction(int num) const override;
		float getContactRestitution(int num) const override;
		Body *getContactBody0(int num) const override { return nullptr; }
		Body *getContactBody1(int num) const override;
		Shape *getContactShape0(int num) const override { return nullptr; }
		Shape *getContactShape1(int num) const override;
		Object *getContactObject(int num) const override;
		int getContactSurface(int num) const override;
		int getContactParticle(int num) const;
		
		void clear() override { contacts.clear(); }
		void update(float ifps) override;
		void response(float ifps) override;
		void integrate(float ifps) override;
		
		Body *clone(Object *object) const override;
		BodyCloth *copy(BodyCloth *body) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveScene(const Stream &stream) const override;
		int restoreScene(const Stream &stream) override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	protected:
		void update_object() override;
		void update_transform(int mode) override;
		void update_shapes() override;
		void update_bounds() override;
		
	private:
		
		// sizes the eight per-particle arrays, keeping what they hold
		void resize_particles(int num);
		void clear_cloth();
		void set_masses_from(const Vector<float> &m);
		void create_linear(int a,int b,int c,Vector<JointLinear> &removed);
		int create_vertex(int vertex,Map<int,int> &map);
		void solve_linear();
		void solve_angular();
		void collide(float ifps);
		
		// the geometry part shared by states and snapshots
		void save_geometry(const Stream &stream) const;
		int restore_geometry(const Stream &stream);
		
		int collision;
		int collision_mask;
		int num_iterations;
		float distance;
		float mass;
		float imass;
		float rigidity;
		float friction;
		float restitution;
		float linear_threshold;
		float angular_threshold;
		float linear_restitution;
		float angular_restitution;
		mat4 itransform;
		ShapeSphere *sphere;
		
		Vector<vec3> positions;
		Vector<vec3> velocities;
		Vector<vec3> old_positions;
		Vector<vec3> mesh_positions;
		Vector<vec3> forces;
		Vector<float> masses;
		Vector<float> imasses;
		Vector<char> pinned;
		
		Vector<Contact> contacts;
		Vector<JointLinear> linear_joints;
		Vector<JointAngular> angular_joints;
		Vector<Vertex> vertices;
		Vector<Triangle> triangles;
		
		int num_updates;
};

#endif /* __VELMORA_BODY_CLOTH_H__ */
