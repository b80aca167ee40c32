/* PhysicsScene: the working set of one physics step.
 *
 * Each step the scene gathers the bodies around the camera (and the nodes
 * scripts asked for) into islands: bodies that touch or are jointed, with
 * their joints, the joints repeated by their iteration counts and the
 * candidate shape pairs. Islands are ranges into a few shared lists, sorted
 * by ids so that a step is fully defined, and independent of each other, so
 * several jobs can solve them. The scene then turns pairs into contacts that
 * the rigid bodies keep between steps, builds the step's contact records,
 * drops what needs no solving, and holds the snapshots scripts take.
 *
 * A gathering counter and a stamp per body and joint mark what a gathering
 * has taken; nothing is cleared between steps.
 *
 * Sections of PhysicsScene.cpp: gathering, sorting, accessors, removal.
 * PhysicsSceneContacts.cpp: narrow phase, contact list, filters, snapshots,
 * state block.
 */

#ifndef __VELMORA_PHYSICS_SCENE_H__
#define __VELMORA_PHYSICS_SCENE_H__

#include "base/Base.h"
#include "base/Buffer.h"
#include "base/Map.h"
#include "base/Vector.h"
#include "math/BoundSphere.h"
#include "physics/PhysicsContact.h"

class Body;
class Joint;
class Node;
class Object;
class Shape;
class Stream;

/*
 */
class VELMORA_API PhysicsScene {
	public:
		PhysicsScene();
		virtual ~PhysicsScene();
		
		// half-open ranges into the shared lists
		struct Island {
			int body_begin;
			int body_end;
			int joint_begin;
			int joint_end;
			int second_begin;
			int second_end;
			int collision_begin;
			int collision_end;
			int contact_begin;
			int contact_end;
			int pointer_begin;
			int pointer_end;
		};
		
		// a candidate pair: a shape of a rigid body of the island against a
		// shape of another body, or (other null) against static geometry
		struct Collision {
			Shape *shape;
			Shape *other;
			Object *object;
		};
		
		// a snapshot: what each gathered body and joint wrote, one after the other
		struct SBody {
			int id;
			Body *body;
			int size;
		};
		struct SJoint {
			int id;
			Joint *joint;
			int size;
		};
		struct Scene {
			int frame;
			Vector<SBody> bodies;
			Vector<SJoint> joints;
			Buffer buffer;
		};
		
		// rebuilds the islands around the sphere
		void getIntersection(const BoundSphere &sphere);
		
		// nodes simulated although they may lie outside the sphere, until
		// the next update that ran a step
		void update();
		void addUpdateNode(Node *node);
		void addUpdateNodes(Vector<Node*> &nodes);
		int getNumUpdateNodes() const { return update_nodes.size(); }
		
		// a destroyed body or joint leaves its island
		void removeBody(Body *body);
		void removeJoint(Joint *joint);
		
		// the step lists and the snapshots; the update nodes and the next
		// snapshot id stay
		void clear();
		
		// per-island accessors; the index is not checked
		int getNumIslands() const { return islands.size(); }
		const Island &getIsland(int num) const { return islands[num]; }
		int getNumBodies() const { return bodies.size(); }
		int getNumBodies(int num) const { return islands[num].body_end - islands[num].body_begin; }
		Body **getBodies(int num) { return bodies.get() + islands[num].body_begin; }
		int getNumFirstJoints() const;
		int getNumFirstJoints(int num) const { return islands[num].joint_end - islands[num].joint_begin; }
		Joint **getFirstJoints(int num) { return first_joints.get() + islands[num].joint_begin; }
		int getNumSecondJoints() const;
		int getNumSecondJoints(int num) const { return islands[num].second_end - islands[num].second_begin; }
		Joint **getSecondJoints(int num) { return second_joints.get() + islands[num].second_begin; }
		int getNumContacts() const;
		int getNumContacts(int num) const { return islands[num].pointer_end - islands[num].pointer_begin; }
		PhysicsContact **getContacts(int num) { return contact_pointers.get() + islands[num].pointer_begin; }
		int getNumCollisions(int num) const { return islands[num].collision_end - islands[num].collision_begin; }
		const Collision *getCollisions(int num) const { return collisions.get() + islands[num].collision_begin; }
		
		// narrow phase of one island: its pairs become contacts of their rigid bodies
		void getCollision(int island,float ifps);
		// the step's contact records from the bodies' stores, then their pointers
		void restoreContacts();
		// the bodies take their contacts' results back
		void saveContacts(int island);
		// after the preparation: only contacts with a routine, in solving order
		void filterContacts(int island);
		// after the bodies' update: only joints with an awake end
		void filterJoints(int island);
		
		// snapshots of the bodies and joints of the last gathering
		int saveScene();
		int restoreScene(int id,float time);
		int removeScene(int id);
		int getNumScenes() const { return scenes.size(); }
		
		// the snapshots in a saved state
		int saveState(const Stream &stream) const;
		int restoreState(const Stream &stream);
		
		// orders of the lists: non-zero when the first argument comes first
		static int object_compare(Object *const &o0,Object *const &o1);
		static int body_compare(Body *const &b0,Body *const &b1);
		static int joint_compare(Joint *const &j0,Joint *const &j1);
		static int collision_compare(const Collision &c0,const Collision &c1);
		static int island_compare(const Island &i0,const Island &i1);
		// inline: the step sorts every island's contacts with it
		static int contact_compare(PhysicsContact *const &c0,PhysicsContact *const &c1) {
			if(c0->time != c1->time) return c0->time < c1->time;
			return c0->depth > c1->depth;
		}
		
	private:
		PhysicsScene(const PhysicsScene&) = delete;
		PhysicsScene &operator=(const PhysicsScene&) = delete;
		
		// the tests read the lists in build order, before they are sorted
		friend struct PhysicsSceneProbe;
		
		// the islands in build order, then their sorted ranges and order
		void gather(const BoundSphere &sphere);
		void arrange();
		
		// the gathering from one body, without recursion
		void add_body(Body *body);
		
		// one pending piece of the gathering: a call of add_body or add_joint,
		// a body between its shapes and joints, or a shape between the
		// objects its box found (a range of the found list)
		struct Frame {
			int kind;
			int stage;
			int index;
			int found_begin;
			int found_end;
			Body *body;
			Shape *shape;
			Joint *joint;
		};
		
		// the steps of the work list
		void push_frame(int kind,Body *body,Shape *shape,Joint *joint,int stage = 0,int index = 0,int found_begin = 0,int found_end = 0);
		void call_body(Body *body);
		void call_joint(Joint *joint);
		void run_body(const Frame &frame);
		void call_shape(Body *body,Shape *shape);
		void run_shape(const Frame &frame);
		void add_pairs(Body *body,Shape *shape,Body *other,Object *object);
		
		void clear_scenes();
		// reads one snapshot of a state block; null after a log entry
		static Scene *restore_scene(const Stream &stream,int &id);
		
		int gather_frame;
		Vector<Node*> update_nodes;
		Vector<Object*> objects;
		Vector<Island> islands;
		Vector<Body*> bodies;
		Vector<Joint*> first_joints;
		Vector<Joint*> second_joints;
		// per island (in list order): the end of the joints as gathered, so
		// that snapshots still see the joints the filter left out
		Vector<int> gathered_joint_ends;
		Vector<Collision> collisions;
		Vector<PhysicsContact> contacts;
		Vector<PhysicsContact*> contact_pointers;
		int scene_id;
		Map<int,Scene*> scenes;
		
		// the gathering's work list and the objects found by its shapes
		Vector<Frame> frames;
		Vector<Object*> found;
};

#endif /* __VELMORA_PHYSICS_SCENE_H__ */
