/* BodyWater: shallow water on the mesh of a dynamic-mesh or water-mesh object.
 *
 * Binding reads a regular grid of points out of the object's mesh, finds the
 * ground under each from the parent mesh or terrain and rebuilds the mesh as
 * a triangulated grid. The step advances a height field with staggered flow
 * (response) and couples it with the rigid bodies in its bounds (accumulate:
 * buoyancy, drag, stirring, contact records, sparks); the object's frame
 * update has it write the surface back for drawing near the camera.
 *
 * Heights and grounds are local z values from the rest plane z = 0. Point
 * (i, j) is row i along local y and column j along local x, index i * W + j;
 * the border ring is never simulated. Indices are 16-bit, so a grid holds at
 * most 65536 points.
 *
 * Sources: BodyWater.cpp (grid, ground, lookup, refresh, bounds, binding),
 *          BodyWaterStep.cpp (the step, the coupling, probing and stirring),
 *          BodyWaterRecords.cpp (world elements, states, snapshots, copying)
 */

#ifndef __VELMORA_BODY_WATER_H__
#define __VELMORA_BODY_WATER_H__

#include "base/Allocator.h"
#include "base/Vector.h"
#include "physics/bodies/Body.h"

class MeshDynamic;

/*
 */
class VELMORA_API BodyWater : public Body, public Allocator<BodyWater,64> {
	public:
		using Allocator<BodyWater,64>::operator new;
		using Allocator<BodyWater,64>::operator delete;
		
		enum {
			TYPE = BODY_WATER,
			// 16-bit indices
			MAX_POINTS = 65536,
		};
		
		// a body moving through the water during the last step
		struct Contact {
			vec3 point;			// the body's world centre of mass
			vec3 velocity;		// water velocity minus the body's
			Body *body;
		};
		
		BodyWater();
		explicit BodyWater(Object *object);
		~BodyWater() override;
		
		// parameters; the float ones keep at or above 0
		void setAbsorption(int absorption) { this->absorption = absorption; }
		int getAbsorption() const { return absorption; }
		// resets the water
		void setIntersection(int intersection);
		using Body::getIntersection;
		int getIntersection() const { return intersection; }
		void setDistance(float distance);
		float getDistance() const { return distance; }
		// resets the water and the bounds
		void setDepth(float depth);
		float getDepth() const { return depth; }
		void setDensity(float density);
		float getDensity() const { return density; }
		void setLiquidity(float liquidity);
		float getLiquidity() const { return liquidity; }
		void setLinearDamping(float damping);
		float getLinearDamping() const { return linear_damping; }
		void setAngularDamping(float damping);
		float getAngularDamping() const { return angular_damping; }
		void setInteractionForce(float force);
		float getInteractionForce() const { return interaction_force; }
		
		// the grid
		int getSizeX() const { return size_x; }
		int getSizeY() const { return size_y; }
		float getStepX() const { return step_x; }
		float getStepY() const { return step_y; }
		float getOffsetX() const { return offset_x; }
		float getOffsetY() const { return offset_y; }
		float getVolume() const { return volume; }
		int getNumPoints() const { return heights.size(); }
		// per point; an index outside the grid reads 0
		float getHeight(int num) const { return at(heights,num); }
		float getGround(int num) const { return at(grounds,num); }
		float getPointDepth(int num) const { return at(depths,num); }
		float getVelocityX(int num) const { return at(velocity_x,num); }
		float getVelocityY(int num) const { return at(velocity_y,num); }
		int getUsage(int num) const { return (num >= 0 && num < usage.size()) ? usage[num] : 0; }
		vec3 getVertex(int num) const { return (num >= 0 && num < vertices.size()) ? vertices[num] : vec3_zero; }
		
		// refreshes the object's mesh near the camera, once a frame
		void updateMesh();
		
		// sampling and stirring at a world point; nothing off the grid
		float getParticleHeight(const vec3 &point) const;
		vec3 getParticleVelocity(const vec3 &point) const;
		void addParticleHeight(const vec3 &point,float height);
		void addParticleVelocity(const vec3 &point,const vec3 &velocity);
		
		// the contact records; an index outside the list answers as Body's
		int getNumContacts() const override { return contacts.size(); }
		int getContactID(int num) const override { return 0; }
		vec3 getContactPoint(int num) const override;
		vec3 getContactNormal(int num) const override { return vec3_zero; }
		vec3 getContactVelocity(int num) const override;
		float getContactTime(int num) const override { return 0.0f; }
		float getContactDepth(int num) const override { return 0.0f; }
		float getContactFriction(int num) const override { return 0.0f; }
		float getContactRestitution(int num) const override { return 0.0f; }
		Body *getContactBody0(int num) const override { return nullptr; }
		Body *getContactBody1(int num) const override;
		Shape *getContactShape0(int num) const override { return nullptr; }
		Shape *getContactShape1(int num) const override { return nullptr; }
		Object *getContactObject(int num) const override { return nullptr; }
		int getContactSurface(int num) const override;
		
		void clear() override { contacts.clear(); }
		void accumulate(float ifps) override;
		void response(float ifps) override;
		
		Body *clone(Object *object) const override;
		BodyWater *copy(BodyWater *body) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveScene(const Stream &stream) const override;
		int restoreScene(const Stream &stream) override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		// the activity test: the camera nearer to the object's bounds than distance
		int need_update() const;
		// maps a world point onto a cell and its fractions; the cell's usage,
		// 0 off the grid
		int get_position(const vec3 &point,int &x,int &y,float &fx,float &fy) const;
		// the grid from a mesh's vertices; rebuilds the mesh as the grid
		int create_mesh(MeshDynamic *mesh);
		// grounds from the parent, then still water
		void update_parameters();
		// writes the faded, blended surface into a mesh
		void update_mesh(MeshDynamic *mesh);
		
	protected:
		void update_object() override;
		void update_transform(int mode) override;
		void update_shapes() override;
		void update_bounds() override;
		
	private:
		// the most a wave may cross of a cell in one step of the explicit
		// scheme, and the most steps one response takes
		static const float MAX_COURANT;
		static const int MAX_SUBSTEPS = 16;
		
		static float at(const Vector<float> &a,int num) { return (num >= 0 && num < a.size()) ? a[num] : 0.0f; }
		
		// the grid's arrays sized for W x H points, all zero
		void resize_grid(int width,int height);
		void clear_grid();
		// vertices at the grid positions with z = height
		void place_vertices();
		// one explicit step of the water by ifps under gravity g
		void step(float ifps,float g);
		// the camera position: the editor's player, else the game's
		int get_camera(vec3 &camera) const;
		// a grid size a reader may take
		static int is_grid_size(int width,int height);
		// a grid step a reader may take: positive and finite (a NaN fails)
		static int is_grid_step(float step_x,float step_y);
		
		int absorption;
		int intersection;
		float distance;
		float depth;
		float density;
		float liquidity;
		float linear_damping;
		float angular_damping;
		float interaction_force;
		
		int size_x;
		int size_y;
		float step_x;
		float step_y;
		float offset_x;
		float offset_y;
		float volume;
		
		Vector<float> depths;
		Vector<float> heights;
		Vector<float> grounds;
		Vector<float> velocity_x;
		Vector<float> velocity_y;
		Vector<float> old_depths;
		Vector<float> old_heights;
		Vector<float> old_velocity_x;
		Vector<float> old_velocity_y;
		
		// the surface before a response that takes sub-steps
		Vector<float> start_depths;
		Vector<float> start_heights;
		
		Vector<Contact> contacts;
		Vector<char> usage;
		Vector<vec3> vertices;
};

#endif /* __VELMORA_BODY_WATER_H__ */
