/* World: the loaded world.
 *
 * The world has a name (a data path without extension), an editable flag, a
 * visible distance, a world script context and the spatial index. It loads,
 * merges, saves and clears ".world" files, keeps one prototype per node file
 * and hands out copies of it, writes and reads its binary state, and once a
 * frame updates exactly the nodes that asked for it.
 *
 *   World.cpp        - object, node list, per-frame update
 *   WorldQueries.cpp - spatial queries and segment intersections
 *   WorldFiles.cpp   - world files, node files, states, console commands
 */

#ifndef __VELMORA_WORLD_H__
#define __VELMORA_WORLD_H__

#include "base/Base.h"
#include "base/LoadBudget.h"
#include "base/Map.h"
#include "base/Set.h"
#include "base/String.h"
#include "base/Vector.h"

class Node;
class WorldTrigger;
class WorldCluster;
class WorldTriggerCallbackBase;
class Object;
class Decal;
class Light;
class Physical;
struct vec3;
struct vec4;
class File;
class Stream;
class BoundBox;
class BoundSphere;
class BoundFrustum;
class EngineInterpreter;
class WorldSpatial;

/*
 */
class VELMORA_API World {
	public:
		World();
		virtual ~World();
		
		WorldSpatial *getSpatial() const { return spatial; }
		
		// state
		int isLoaded() const { return loaded; }
		int isEditable() const { return editable; }
		const char *getName() const { return name.get(); }
		void setName(const char *name);
		void setDistance(float distance);
		float getDistance() const { return distance; }
		EngineInterpreter *getInterpreter() const { return interpreter; }
		
		// world files
		int loadWorld(const char *name);
		int addWorld(const char *path);
		int saveWorld();
		void clear();
		
		// the binary world state
		int saveState(const File &file);
		int restoreState(const File &file);
		
		// node files
		int saveNodes(const char *path,const Vector<Node*> &nodes);
		int loadNodes(const char *path,Vector<Node*> &nodes);
		Node *loadNode(const char *path);
		int saveNode(const char *path,const Node *node);
		
		// the nodes to update this frame
		void addUpdateNode(Node *node);
		void addUpdateNodes(const Vector<Node*> &nodes);
		int getNumUpdateNodes() const { return update_nodes.size(); }
		Node *getUpdateNode(int index) const { return update_nodes[index]; }
		
		// called by every node's constructor: a new node may take the address
		// of one removed since the last update
		void addNode(Node *node);
		// called by every node's destructor
		void removeNode(Node *node);
		int isRemovedNode(Node *node) const;
		
		// the per-frame update; nothing while no world is loaded
		void update();
		// physics moved bodies: refit under the world lock
		void flush();
		
		// spatial queries that also list the found nodes for the update
		int getIntersection(const BoundBox &bb,Vector<Node*> &nodes);
		int getIntersection(const BoundSphere &bs,Vector<Node*> &nodes);
		// the renderer's visibility query; reached sectors bring their nodes too
		int getIntersection(const BoundFrustum &bf,Vector<Node*> &nodes);
		
		// the spatial queries, forwarded unchanged
		int getIntersection(const vec3 &p0,const vec3 &p1,Vector<Object*> &objects);
		int getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,int type,Vector<Node*> &nodes);
		int getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,Vector<Object*> &objects);
		int getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,Vector<Decal*> &decals);
		int getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,Vector<Node*> &nodes);
		int getIntersection(const BoundFrustum &bf,int type,Vector<Node*> &nodes);
		// the debug drawing of the nodes a visibility query's tree pass found
		void renderVisualizer(const Vector<Node*> &nodes) const;
		int getIntersection(const BoundFrustum &bf,Vector<Object*> &objects);
		int getIntersection(const BoundFrustum &bf,Vector<Decal*> &decals);
		int getIntersection(const BoundSphere &bs,int type,Vector<Node*> &nodes);
		int getIntersection(const BoundSphere &bs,Vector<Physical*> &physicals);
		int getIntersection(const BoundSphere &bs,Vector<Object*> &objects);
		int getIntersection(const BoundSphere &bs,Vector<Decal*> &decals);
		int getIntersection(const BoundSphere &bs,Vector<Light*> &lights);
		int getIntersection(const BoundBox &bb,int type,Vector<Node*> &nodes);
		int getIntersection(const BoundBox &bb,Vector<Physical*> &physicals);
		int getIntersection(const BoundBox &bb,Vector<Object*> &objects);
		int getCollision(const vec3 &p0,const vec3 &p1,Vector<Object*> &objects);
		int getCollision(const BoundSphere &bs,Vector<Object*> &objects);
		int getCollision(const BoundBox &bb,Vector<Object*> &objects);
		
		// segment intersections against object surfaces: the first hit in
		// query order, or the nearest hit with its normal (and texture
		// coordinates); surfaces must share a bit with the mask
		Object *getIntersection(const vec3 &p0,const vec3 &p1,int mask,const Vector<Node*> &exclude,int &surface);
		Object *getIntersection(const vec3 &p0,const vec3 &p1,int mask,int &surface);
		Object *getIntersection(const vec3 &p0,const vec3 &p1,int mask,const Vector<Node*> &exclude,vec3 &point,vec3 &normal,int &surface);
		Object *getIntersection(const vec3 &p0,const vec3 &p1,int mask,vec3 &point,vec3 &normal,int &surface);
		Object *getIntersection(const vec3 &p0,const vec3 &p1,int mask,const Vector<Node*> &exclude,vec3 &point,vec3 &normal,vec4 &texcoord,int &surface);
		Object *getIntersection(const vec3 &p0,const vec3 &p1,int mask,vec3 &point,vec3 &normal,vec4 &texcoord,int &surface);
		
		// the processor count of the update; 0 asks the system
		static void setCPUCount(int count);
		
		// the renderer's light, decal, object and clutter distances; left
		// unchanged without a renderer
		static void getRenderDistances(float &light,float &decal,float &object,float &clutter);
		
		// trigger events: a (callback, node) pair is queued once; the queues
		// run near the end of update, enter before leave
		void add_world_trigger_enter_callback(WorldTrigger *trigger,WorldTriggerCallbackBase *callback,Node *node);
		void add_world_trigger_leave_callback(WorldTrigger *trigger,WorldTriggerCallbackBase *callback,Node *node);
		void remove_world_trigger_callback(WorldTrigger *trigger);
		// a replaced callback object or a deleted node is never called
		void remove_world_trigger_callback(WorldTriggerCallbackBase *callback);
		void remove_world_trigger_node(Node *node);
		void run_world_trigger_callbacks();
		
		// clusters the frustum query saw this frame spawn near the end of update
		int getNumClusters() const { return clusters.size(); }
		
		// console commands
		void world_quit();
		void world_load(int argc,char **argv);
		void world_save(int argc,char **argv);
		void world_reload();
		void world_analyze(int argc,char **argv);
		void world_disassemble(int argc,char **argv);
		
	private:
		World(const World&) = delete;
		World &operator=(const World&) = delete;
		
		struct Cache {
			Node *node;
			int enabled;
			// the nodes a copy makes, private copies of references included
			unsigned int num_nodes;
			// the size of its file
			long long bytes;
		};
		
		/* One load of node files, from its outermost loadWorld, loadNode or
		 * loadNodes call. References and layers copy whole trees, so a few
		 * small files that each name the next twice describe a number of
		 * nodes that doubles with every file: the nodes one load makes are
		 * held to what the bytes it read can stand for (the load's budget,
		 * shared with the world script of a world), and a load past that is
		 * refused as a whole.
		 */
		struct NodeLoad {
			int depth;
			unsigned int first;
			// the nodes paid for from the load's budget so far
			long long charged;
			int refused;
			LoadBudget::Scope *budget;
			// prototypes made by this load: dropped when it is refused
			Vector<String> cached;
		};
		void begin_node_load(const char *name);
		int end_node_load();
		long long add_node_load_file(const String &key,long long size);
		int check_node_load(const char *key,unsigned int more);
		Node *load_node(const String &key);
		
		int load_world(const char *name);
		int restore_state(const File &file);
		int run_world_function(const char *name);
		// the game clock's frame time: a fixed step or a time scale reaches the
		// nodes as it reaches the physics
		float get_ifps() const;
		void purge(int frame,int stamp_kept,int stamp_check);
		void delete_cache(Node *node);
		void load_world_command(const char *name);
		
		int loaded;
		int editable;
		String name;
		float distance;
		EngineInterpreter *interpreter;
		WorldSpatial *spatial;
		Set<Node*> removed_nodes;
		Vector<Node*> update_nodes;
		struct TriggerCallback {
			WorldTrigger *trigger;
			WorldTriggerCallbackBase *callback;
			Node *node;
		};
		Vector<TriggerCallback> trigger_enter_callbacks;
		Vector<TriggerCallback> trigger_leave_callbacks;
		struct Cluster {
			WorldCluster *cluster;
			BoundFrustum *frustum;
		};
		Vector<Cluster> clusters;
		void add_cluster(WorldCluster *cluster,const BoundFrustum &frustum);
		void spawn_clusters();
		void clear_clusters();
		Map<String,Cache> cache;
		// node files being read: a file that references itself fails
		Set<String> loading;
		NodeLoad node_load;
		// every node made while the world exists
		unsigned int made_nodes;
};

#endif /* __VELMORA_WORLD_H__ */
