/* Editor: the registry that owns the nodes of the loaded world.
 *
 * It keeps the registered nodes in registration order, reads and writes
 * node trees as nested "node" elements of world and node files and the
 * binary node list of saved states, and keeps the shared-data tables that
 * objects and bodies use within one save, restore or clone.
 */

#ifndef __VELMORA_EDITOR_H__
#define __VELMORA_EDITOR_H__

#include "base/Base.h"
#include "base/Map.h"
#include "base/Set.h"
#include "base/Vector.h"

class Node;
class Xml;
class Stream;
class Body;
class Player;
class EngineInterpreter;
class Image;
class LightProb;
class Object;
struct vec3;

/*
 */
class VELMORA_API Editor {
	public:
		Editor();
		virtual ~Editor();
		
		// the registry
		int getNumNodes() const { return nodes.size(); }
		Node *getNode(int index) const { return nodes[index]; }
		int isNode(const Node *node) const;
		const char *getNodeName(int index) const;
		int findNode(const char *name) const;
		Node *getNodeByName(const char *name) const;
		int addNode(Node *node);
		int removeNode(Node *node);
		int releaseNode(Node *node);
		int swapNodes(Node *n0,Node *n1);
		int needReload();
		void reload() { reload_flag = 1; }
		
		// a registered node deleted by someone else leaves the registry
		void forgetNode(Node *node);
		
		void setPlayer(Player *player) { this->player = player; }
		Player *getPlayer() const { return player; }
		
		// deletes every registered node
		void clear();
		
		// node trees
		int loadWorld(const Xml *xml);
		int saveWorld(Xml *xml);
		int loadNodes(const Xml *xml,Vector<Node*> &nodes);
		int saveNodes(Xml *xml,const Vector<Node*> &nodes);
		// a tree of one "node" element, registered in no way but its layers;
		// prototypes of node files take no layer into the registry either
		Node *loadNode(const Xml *xml,int register_layers = 1);
		int saveNode(Xml *xml,const Node *node);
		
		// picking: the nearest drawn object surface or node grip along the
		// segment; point, normal and surface are always written
		Node *getIntersection(const vec3 &p0,const vec3 &p1,const Vector<Node*> &exclude,vec3 &point,vec3 &normal,int &surface);
		Node *getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,int &surface);
		
		// the offline tools: light-map and probe bakes, mesh export and import
		int renderLightMap(Object *object,const Vector<int> &surfaces,int size,Image &image);
		int renderLightProb(LightProb *light,float znear,float zfar,int size);
		Object *loadMesh(const char *name);
		int saveMesh(const char *name,const Vector<Node*> &nodes);
		
		// the binary node list of saved states
		int saveState(const Stream &stream) const;
		int restoreState(const Stream &stream);
		
		// shared-data tables, valid within one file, state or clone
		int isPointer(const void *ptr) const;
		void addPointer(const void *ptr);
		int getReference(const void *ptr) const;
		void addReference(const void *ptr,int index);
		Body *getBodyInstance(int instance) const;
		void addBodyInstance(int instance,Body *body);
		void clearBuffers();
		
		// the editor script
		int isLoaded() const { return interpreter != nullptr; }
		EngineInterpreter *getInterpreter() const { return interpreter; }
		// runs an editor script function; a missing one counts as success
		int runFunction(const char *name);
		void update();
		void shutdown();
		
		// console commands
		void editor_load();
		void editor_quit();
		void editor_reload();
		void editor_analyze(int argc,char **argv);
		void editor_disassemble(int argc,char **argv);
		
	private:
		Editor(const Editor&) = delete;
		Editor &operator=(const Editor&) = delete;
		
		Node *load_tree(const char *func,const Xml *xml,int registered,int register_layers);
		// loading progress on the splash screen
		void begin_progress(int total);
		void step_progress();
		void end_progress();
		int save_world(Xml *xml,Node *node);
		int save_tree(Xml *xml,const Node *node);
		void register_layer(Node *node);
		void append(Node *node);
		void remove_at(int index);
		
		int reload_flag;
		EngineInterpreter *interpreter;
		Player *player;
		Vector<Node*> nodes;
		Set<const Node*> registered;
		Set<const void*> pointers;
		Map<const void*,int> references;
		Map<int,Body*> body_instances;
		// prototypes being loaded: no layer inside them joins the registry,
		// however deep in their layers' files
		int prototype_depth;
		int progress_total;
		int progress_done;
};

#endif /* __VELMORA_EDITOR_H__ */
