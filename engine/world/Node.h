/* Node: the base of every object that lives in a world.
 *
 * A node has a type number (0 .. 45) and a unique id, persistent flags, a
 * name, a script value for user data, an own property, one place in a
 * parent/children tree whose local, world and inverse world matrices are kept
 * in step, a frame stamp that lets its update run once a frame, and its entry
 * in the spatial trees (WorldPosition), which follows its bounds.
 *
 * Nodes are made by type number or name through the factory table; a type
 * whose class this build lacks has an empty slot.
 */

#ifndef __VELMORA_NODE_H__
#define __VELMORA_NODE_H__

#include "base/Base.h"
#include "base/Factory.h"
#include "base/Instance.h"
#include "base/String.h"
#include "base/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"
#include "math/Vec3.h"

class Stream;
class File;
class Xml;
class Variable;
class Property;
class WorldSector;
class WorldTrigger;
class WorldPosition;

/*
 */
class VELMORA_API Node : public Instance<Node>, public Factory<Node> {
		
	public:
		
		enum {
			NODE_DUMMY = 0,
			NODE_LAYER,
			NODE_REFERENCE,
			WORLD_SECTOR,
			WORLD_PORTAL,
			WORLD_CLUSTER,
			WORLD_TRIGGER,
			WORLD_OCCLUDER,
			WORLD_OCCLUDER_MESH,
			WORLD_TRANSFORM,
			WORLD_TRANSFORM_BONE,
			WORLD_EXPRESSION,
			SOUND_SOURCE,
			SOUND_REVERB,
			LIGHT_PROB,
			LIGHT_SPOT,
			LIGHT_OMNI,
			LIGHT_PROJ,
			LIGHT_WORLD,
			DECAL_OMNI,
			DECAL_PROJ,
			DECAL_ORTHO,
			OBJECT_DUMMY,
			OBJECT_MESH,
			OBJECT_MESH_SKINNED,
			OBJECT_MESH_DYNAMIC,
			OBJECT_TERRAIN,
			OBJECT_GRASS,
			OBJECT_PARTICLES,
			OBJECT_BILLBOARD,
			OBJECT_VOLUME_BOX,
			OBJECT_VOLUME_SPHERE,
			OBJECT_VOLUME_OMNI,
			OBJECT_VOLUME_PROJ,
			OBJECT_GUI,
			OBJECT_GUI_MESH,
			OBJECT_WATER,
			OBJECT_WATER_MESH,
			OBJECT_SKY,
			PLAYER_DUMMY,
			PLAYER_SPECTATOR,
			PLAYER_PERSECUTOR,
			PLAYER_ACTOR,
			PHYSICAL_WIND,
			PHYSICAL_FORCE,
			PHYSICAL_WATER,
			NUM_NODES,
			
			WORLD_BEGIN = WORLD_SECTOR, WORLD_END = WORLD_EXPRESSION,
			SOUND_BEGIN = SOUND_SOURCE, SOUND_END = SOUND_REVERB,
			LIGHT_BEGIN = LIGHT_PROB, LIGHT_END = LIGHT_WORLD,
			DECAL_BEGIN = DECAL_OMNI, DECAL_END = DECAL_ORTHO,
			OBJECT_BEGIN = OBJECT_DUMMY, OBJECT_END = OBJECT_SKY,
			PLAYER_BEGIN = PLAYER_DUMMY, PLAYER_END = PLAYER_ACTOR,
			PHYSICAL_BEGIN = PHYSICAL_WIND, PHYSICAL_END = PHYSICAL_WATER,
		};
		
		enum {
			FLAG_ENABLED = 1 << 0,
			FLAG_IMMOVABLE = 1 << 1,
			FLAG_IMPOSTOR = 1 << 2,
			FLAG_COLLIDER = 1 << 3,
			FLAG_CLUTTER = 1 << 4,
			FLAG_QUERY = 1 << 5,
			FLAG_HANDLED = 1 << 6,
			FLAG_HIDDEN = 1 << 7,
			FLAGS_DEFAULT = FLAG_ENABLED | FLAG_COLLIDER | FLAG_HANDLED,
		};
		
		// the limits of the 16-bit child and trigger counts
		enum {
			MAX_CHILDS = 32767,
			MAX_TRIGGERS = 32767,
		};
		
		explicit Node(int type);
		virtual ~Node();
		
		// factory and registry
		static Node *createNode(int type);
		static Node *createNode(const char *name);
		static Node *getNode(int id);
		static int isNode(const Node *node);
		static void clearID();
		static const char *getTypeName(int type);
		
		// every live node, in the registry's order
		static void updateNodes(float ifps);
		static void flushNodes(float ifps);
		
		// drops the property from every node that uses it or inherits from it
		static void clearNodeProperty(Property *property);
		
		// identity
		int getType() const { return type; }
		const char *getTypeName() const;
		
		inline int isWorld() const { return (unsigned int)(type - WORLD_BEGIN) <= (unsigned int)(WORLD_END - WORLD_BEGIN); }
		inline int isSound() const { return (unsigned int)(type - SOUND_BEGIN) <= (unsigned int)(SOUND_END - SOUND_BEGIN); }
		inline int isLight() const { return (unsigned int)(type - LIGHT_BEGIN) <= (unsigned int)(LIGHT_END - LIGHT_BEGIN); }
		inline int isDecal() const { return (unsigned int)(type - DECAL_BEGIN) <= (unsigned int)(DECAL_END - DECAL_BEGIN); }
		inline int isObject() const { return (unsigned int)(type - OBJECT_BEGIN) <= (unsigned int)(OBJECT_END - OBJECT_BEGIN); }
		inline int isPlayer() const { return (unsigned int)(type - PLAYER_BEGIN) <= (unsigned int)(PLAYER_END - PLAYER_BEGIN); }
		inline int isPhysical() const { return (unsigned int)(type - PHYSICAL_BEGIN) <= (unsigned int)(PHYSICAL_END - PHYSICAL_BEGIN); }
		
		// flags: setters store bit 0 of their argument
		void setEnabled(int enable);
		int isEnabled() const;
		int isEnabledSelf() const { return (flags & FLAG_ENABLED) != 0; }
		void setImmovable(int immovable);
		int isImmovable() const { return (flags & FLAG_IMMOVABLE) != 0; }
		void setImpostor(int impostor);
		int isImpostor() const { return (flags & FLAG_IMPOSTOR) != 0; }
		void setCollider(int collider);
		int isCollider() const { return (flags & FLAG_COLLIDER) != 0; }
		void setClutter(int clutter);
		int isClutter() const { return (flags & FLAG_CLUTTER) != 0; }
		void setQuery(int query);
		int isQuery() const { return (flags & FLAG_QUERY) != 0; }
		void setHandled(int handled);
		int isHandled() const { return (flags & FLAG_HANDLED) != 0; }
		void setHidden(int hidden);
		int isHidden() const { return (flags & FLAG_HIDDEN) != 0; }
		int getFlags() const { return flags; }
		
		// per-frame bits, valid only in the frame of the stamp
		void setVisible(int visible);
		int isVisible() const;
		void setShadow(int shadow);
		int isShadow() const;
		
		// name, user data and property
		void setName(const char *name);
		const char *getName() const;
		void setData(const Variable *value);
		Variable *getData() const { return data; }
		void setProperty(const char *name);
		Property *getProperty() const { return property; }
		const char *getPropertyName() const;
		
		// hierarchy; every attach form refuses a parent inside the node's own
		// subtree and a parent that is full
		Node *getParent() const { return parent; }
		void setParent(Node *parent);
		void setWorldParent(Node *parent);
		void addChild(Node *node);
		void removeChild(Node *node);
		void addWorldChild(Node *node);
		void removeWorldChild(Node *node);
		int isChild(const Node *node) const;
		int getNumChilds() const { return childs.size(); }
		Node *getChild(int index) const { return childs[index]; }
		int findChild(const char *name) const;
		void getHierarchy(Vector<Node*> &nodes);
		
		// transforms
		void setTransform(const mat4 &transform);
		const mat4 &getTransform() const { return transform; }
		void setWorldTransform(const mat4 &transform);
		const mat4 &getWorldTransform() const { return world_transform; }
		const mat4 &getIWorldTransform() const { return iworld_transform; }
		
		// sector and triggers
		WorldSector *getWorldSector() const { return sector; }
		int getNumWorldTriggers() const { return world_triggers.size(); }
		WorldTrigger *getWorldTrigger(int index) const { return world_triggers[index]; }
		// the node's own list only; the trigger's list is not touched
		void addWorldTrigger(WorldTrigger *trigger);
		void removeWorldTrigger(WorldTrigger *trigger);
		
		// the spatial entry
		WorldPosition *getPosition() const { return position; }
		
		// per frame
		int getFrame() const { return frame; }
		void setFrame(int f) { frame = f; }
		int needUpdate() const;
		int needFlush() const;
		virtual void update(float ifps);
		// the step of a world job, with the camera position taken on the main
		// thread before the jobs started (null without a camera player); a
		// node that needs no camera just updates
		virtual void updateJob(float ifps,const vec3 *camera) { (void)camera; update(ifps); }
		virtual void flush(float ifps);
		
		// velocity of the nearest rigid body up the tree
		virtual vec3 getLinearVelocity() const;
		virtual vec3 getAngularVelocity() const;
		virtual vec3 getWorldVelocity(const vec3 &point) const;
		
		// bounds
		virtual int isWorldBounds() const;
		virtual const BoundBox &getBoundBox() const;
		virtual const BoundSphere &getBoundSphere() const;
		virtual const BoundBox &getWorldBoundBox() const;
		virtual const BoundSphere &getWorldBoundSphere() const;
		virtual float getMinDistance() const;
		virtual float getMaxDistance() const;
		
		// debug drawing
		virtual void renderHandler();
		virtual void renderVisualizer();
		
		// a new copy; the base makes none
		virtual Node *clone() const;
		
		// persistence: the "node" element, the binary state, the hierarchy
		// record; 1 on success
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		virtual int saveHierarchy(const Stream &stream) const;
		virtual int restoreHierarchy(const Stream &stream);
		
		// the hierarchy block of every live node; the file must seek
		static int saveNodesHierarchy(const File &file);
		static int restoreNodesHierarchy(const File &file);
		// raised while a world state is read: a reference to an object the
		// state brings back later (a script's controls) is looked up in the
		// hierarchy pass, once every saved object is back
		static void setRestoringWorld(int restoring);
		static int isRestoringWorld();
		// a byte 1 and the id of a live node, or a byte 0
		static int savePointer(const Stream &stream,Node *node);
		static Node *restorePointer(const Stream &stream);
		
		// the bytes left in a file or buffer stream, -1 for other streams;
		// readers of states check their counts against it
		static int getStreamLeft(const Stream &stream);
		// the smallest state record of a node: id, flags, data and property
		// bytes, an empty name and the two matrices
		enum { MIN_STATE_SIZE = 4 + 8 + 1 + 5 + 1 + 128 };
		
		// copies the base part into node; node becomes this node's sibling
		Node *copy(Node *node) const;
		
		// asks the spatial entry to re-read the node's state and bounds
		void update_world_position();
		
	protected:
		
		virtual void update_enabled();
		virtual void update_position();
		virtual void update_transform();
		
		friend class WorldPosition;
		friend class WorldSector;
		friend class WorldPortal;
		friend class WorldSpatial;
		
		// re-evaluates the node's sector by its bound box or by its centre
		void update_world_sector_bound();
		void update_world_sector_center();
		friend class WorldTrigger;
		// re-evaluates the triggers that hold the node by its bound box or by its centre
		void update_world_trigger_bound();
		void update_world_trigger_center();
		// leaves every trigger on deletion
		void withdraw_world_triggers();
		
		// the object whose body places it while physics writes its transforms
		int is_body_flush() const;
		// attaching node under this one would close a loop or overflow the count
		int can_attach(const char *func,const Node *node) const;
		void refresh_enabled(int was_enabled);
		void attach(Node *node);
		void detach(Node *node);
		void update_childs();
		
		signed char type;
		unsigned char flags;
		Variable *data;
		String *name;
		int frame;
		unsigned char frame_flags;
		Node *parent;
		Vector<Node*,short> childs;
		Property *property;
		WorldSector *sector;
		Vector<WorldTrigger*,short> world_triggers;
		WorldPosition *position;
		mat4 transform;
		mat4 world_transform;
		mat4 iworld_transform;
		
	private:
		
		Node(const Node&) = delete;
		Node &operator=(const Node&) = delete;
};

#endif /* __VELMORA_NODE_H__ */
