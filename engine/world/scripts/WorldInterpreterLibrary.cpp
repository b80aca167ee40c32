/* WorldInterpreter: the "engine.world" and "engine.editor" script libraries
 * and the NODE_* constants.
 *
 * The singletons are looked up at each call, so a script that outlives them
 * gets a script error instead of a stale object.
 */

#include "world/scripts/WorldInterpreter.h"
#include "world/scripts/WorldInterpreterValues.h"
#include "world/editor/Editor.h"
#include "world/World.h"
#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "math/BoundBox.h"
#include "math/BoundFrustum.h"
#include "math/BoundSphere.h"
#include "image/Image.h"
#include "objects/Object.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshSkinned.h"
#include "world/lights/LightProb.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"
#include "script/bindings/ExternVariable.h"

using namespace world_interpreter;

namespace {

/******************************************************************************\
*
* World library
*
\******************************************************************************/

World *get_world() {
	if(engine.world == nullptr) Interpreter::error("engine.world: world is not initialized\n");
	return engine.world;
}

Editor *get_editor() {
	if(engine.editor == nullptr) Interpreter::error("engine.editor: editor is not initialized\n");
	return engine.editor;
}

int world_is_node(const Variable &value) {
	// a script may hold a reference to a node that is gone: it reads as null
	Node *node = static_cast<Node*>(value.getExternClassObject(TypeInfo(typeid(Node*))));
	return Node::isNode(node);
}
Node *world_get_node(int id) { return Node::getNode(id); }
int world_is_loaded() { return get_world()->isLoaded(); }
int world_is_editable() { return get_world()->isEditable(); }
void world_set_name(const char *name) { get_world()->setName(name); }
const char *world_get_name() { return get_world()->getName(); }
void world_set_distance(float distance) { get_world()->setDistance(distance); }
float world_get_distance() { return get_world()->getDistance(); }
void world_add_update_node(Node *node) {
	if(node) get_world()->addUpdateNode(node);
}
void world_add_update_nodes(const Variable &id) {
	VectorStack<Node*,128> nodes;
	read_nodes(id,nodes,1);
	get_world()->addUpdateNodes(nodes);
}
int world_get_num_update_nodes() { return get_world()->getNumUpdateNodes(); }
Node *world_get_update_node(int index) {
	World *world = get_world();
	check_index("engine.world.getUpdateNode",index,world->getNumUpdateNodes());
	return world->getUpdateNode(index);
}

Variable world_get_intersection_excluded(const vec3 &p0,const vec3 &p1,int mask,const Vector<Node*> &exclude,const Variable &id) {
	Vector<Variable> &result = get_array(id);
	result.clear();
	vec3 point,normal;
	vec4 texcoord;
	int surface = -1;
	Object *object = get_world()->getIntersection(p0,p1,mask,exclude,point,normal,texcoord,surface);
	if(object) {
		Variable v;
		v.setVec3(point);
		result.append(v);
		v.setVec3(normal);
		result.append(v);
		v.setVec4(texcoord);
		result.append(v);
		v.setInt(surface);
		result.append(v);
	}
	return object_value<Object>(object);
}
Variable world_get_intersection(const vec3 &p0,const vec3 &p1,int mask,const Variable &id) {
	Vector<Node*> exclude;
	return world_get_intersection_excluded(p0,p1,mask,exclude,id);
}
Variable world_get_intersection_exclude(const vec3 &p0,const vec3 &p1,int mask,const Variable &exclude_id,const Variable &id) {
	VectorStack<Node*,128> exclude;
	read_nodes(exclude_id,exclude,1);
	return world_get_intersection_excluded(p0,p1,mask,exclude,id);
}

/* The volume of a query from the types of its two arguments.
 */
enum { VOLUME_NONE = 0, VOLUME_BOX, VOLUME_SPHERE, VOLUME_FRUSTUM };

int get_volume(const char *func,const Variable &a,const Variable &b,int frustum,BoundBox &box,BoundSphere &sphere,BoundFrustum &bf) {
	if(a.getType() == VARIABLE_VEC3 && b.getType() == VARIABLE_VEC3) {
		box.set(a.getVec3(),b.getVec3());
		return VOLUME_BOX;
	}
	if(a.getType() == VARIABLE_VEC3 && b.getType() == VARIABLE_FLOAT) {
		sphere.set(a.getVec3(),b.getFloat());
		return VOLUME_SPHERE;
	}
	if(frustum && a.getType() == VARIABLE_MAT4) {
		bf.set(a.getMat4(),b.getMat4Safe());
		return VOLUME_FRUSTUM;
	}
	Interpreter::error("%s(): unknown type of arguments (%s,%s)\n",func,Variable::getTypeName(a.getType()),Variable::getTypeName(b.getType()));
}

// each distinct data value once, in query order
template <class T> void append_data(Vector<Variable> &result,const Vector<T*> &nodes) {
	for(int i = 0; i < nodes.size(); i++) {
		const Variable *data = nodes[i]->getData();
		if(data == nullptr) continue;
		int found = 0;
		for(int j = 0; j < result.size() && found == 0; j++) found = (result[j] == *data);
		if(found == 0) result.append(*data);
	}
}

template <class T> void append_objects(Vector<Variable> &result,const Vector<T*> &nodes) {
	for(int i = 0; i < nodes.size(); i++) result.append(object_value<T>(nodes[i]));
}

int query_nodes(const char *func,const Variable &a,const Variable &b,int type,const Variable &id,int data) {
	Vector<Variable> &result = get_array(id);
	result.clear();
	BoundBox box;
	BoundSphere sphere;
	BoundFrustum frustum;
	int volume = get_volume(func,a,b,1,box,sphere,frustum);
	VectorStack<Node*,128> nodes;
	World *world = get_world();
	if(volume == VOLUME_BOX) world->getIntersection(box,type,nodes);
	else if(volume == VOLUME_SPHERE) world->getIntersection(sphere,type,nodes);
	else world->getIntersection(frustum,type,nodes);
	if(data) append_data(result,nodes);
	else append_objects(result,nodes);
	return result.size();
}

int query_objects(const char *func,const Variable &a,const Variable &b,const Variable &id,int data,int collision) {
	Vector<Variable> &result = get_array(id);
	result.clear();
	BoundBox box;
	BoundSphere sphere;
	BoundFrustum frustum;
	int volume = get_volume(func,a,b,collision == 0,box,sphere,frustum);
	VectorStack<Object*,128> objects;
	World *world = get_world();
	if(collision) {
		if(volume == VOLUME_BOX) world->getCollision(box,objects);
		else world->getCollision(sphere,objects);
	} else {
		if(volume == VOLUME_BOX) world->getIntersection(box,objects);
		else if(volume == VOLUME_SPHERE) world->getIntersection(sphere,objects);
		else world->getIntersection(frustum,objects);
	}
	if(data) append_data(result,objects);
	else append_objects(result,objects);
	return result.size();
}

int world_get_intersection_nodes(const Variable &a,const Variable &b,int type,const Variable &id) { return query_nodes("world_get_intersection_nodes",a,b,type,id,0); }
int world_get_intersection_nodes_data(const Variable &a,const Variable &b,int type,const Variable &id) { return query_nodes("world_get_intersection_nodes_data",a,b,type,id,1); }
int world_get_intersection_objects(const Variable &a,const Variable &b,const Variable &id) { return query_objects("world_get_intersection_objects",a,b,id,0,0); }
int world_get_intersection_objects_data(const Variable &a,const Variable &b,const Variable &id) { return query_objects("world_get_intersection_objects_data",a,b,id,1,0); }
int world_get_collision_objects(const Variable &a,const Variable &b,const Variable &id) { return query_objects("world_get_collision_objects",a,b,id,0,1); }
int world_get_collision_objects_data(const Variable &a,const Variable &b,const Variable &id) { return query_objects("world_get_collision_objects_data",a,b,id,1,1); }

Node *world_load_node(const char *name) { return get_world()->loadNode(name); }
// a null node still drops the file's cached copy
int world_save_node(const char *name,Node *node) { return get_world()->saveNode(name,node); }
int world_load_nodes(const char *name,const Variable &id) {
	Vector<Variable> &result = get_array(id);
	result.clear();
	Vector<Node*> nodes;
	if(get_world()->loadNodes(name,nodes) == 0) return 0;
	// the array may have moved while the files loaded
	Vector<Variable> &array = get_array(id);
	array.clear();
	append_objects(array,nodes);
	return 1;
}
int world_save_nodes(const char *name,const Variable &id) {
	VectorStack<Node*,128> nodes;
	read_nodes(id,nodes,1);
	return get_world()->saveNodes(name,nodes);
}
int world_add_world(const char *name) { return get_world()->addWorld(name); }

/******************************************************************************\
*
* Editor library
*
\******************************************************************************/

int editor_is_loaded() { return get_editor()->isLoaded(); }
int editor_need_reload() { return get_editor()->needReload(); }
void editor_set_player(const Variable &value) {
	Node *node = static_cast<Node*>(value.getExternClassObject(TypeInfo(typeid(Node*))));
	Player *player = engine.getNodePlayer(node);
	if(node && player == nullptr) Interpreter::error("engine.editor.setPlayer(): %s is not a player\n",node->getTypeName());
	get_editor()->setPlayer(player);
}
Variable editor_get_player() {
	Player *player = get_editor()->getPlayer();
	return object_value(TypeInfo(typeid(Player*)),(void*)player,engine.getPlayerNode(player));
}

Node *editor_get_intersection_excluded(const vec3 &p0,const vec3 &p1,const Vector<Node*> &exclude,const Variable &id) {
	Vector<Variable> &result = get_array(id);
	result.clear();
	vec3 point,normal;
	int surface = -1;
	Node *node = get_editor()->getIntersection(p0,p1,exclude,point,normal,surface);
	if(node) {
		Variable v;
		v.setVec3(point);
		result.append(v);
		v.setVec3(normal);
		result.append(v);
		v.setInt(surface);
		result.append(v);
	}
	return node;
}
Node *editor_get_intersection(const vec3 &p0,const vec3 &p1,const Variable &id) {
	Vector<Node*> exclude;
	return editor_get_intersection_excluded(p0,p1,exclude,id);
}
Node *editor_get_intersection_exclude(const vec3 &p0,const vec3 &p1,const Variable &exclude_id,const Variable &id) {
	VectorStack<Node*,128> exclude;
	read_nodes(exclude_id,exclude,1);
	return editor_get_intersection_excluded(p0,p1,exclude,id);
}

/* The offline tools. A mesh object made from a file belongs to the script
 * until it is added to the editor, like one the script constructed.
 */
int editor_render_light_map(const Variable &value,const Variable &id,int size,Image *image) {
	Node *node = static_cast<Node*>(value.getExternClassObject(TypeInfo(typeid(Node*))));
	Object *object = dynamic_cast<Object*>(node);
	if(node && object == nullptr) Interpreter::error("engine.editor.renderLightMap(): %s is not an object\n",node->getTypeName());
	if(image == nullptr) Interpreter::error("engine.editor.renderLightMap(): image is NULL\n");
	Editor *editor = get_editor();
	const Vector<Variable> &array = get_array(id);
	VectorStack<int,128> surfaces;
	for(int i = 0; i < array.size(); i++) surfaces.append(array[i].getIntSafe());
	return editor->renderLightMap(object,surfaces,size,*image);
}
int editor_render_light_prob(LightProb *light,float znear,float zfar,int size) {
	return get_editor()->renderLightProb(light,znear,zfar,size);
}
template <class T> Variable owned_value(T *object) {
	Interpreter *interpreter = Interpreter::get();
	int index = interpreter->findExternClass(TypeInfo(typeid(T*)));
	if(index != -1) interpreter->getExternClass(index)->add_constructed_object(object);
	return object_value<T>(object);
}
Variable editor_load_mesh(const char *name) {
	Object *object = get_editor()->loadMesh(name);
	if(object == nullptr) return object_value<Node>(nullptr);
	if(object->getType() == Node::OBJECT_MESH_SKINNED) return owned_value<ObjectMeshSkinned>(static_cast<ObjectMeshSkinned*>(object));
	return owned_value<ObjectMesh>(static_cast<ObjectMesh*>(object));
}
int editor_save_mesh(const char *name,const Variable &id) {
	Editor *editor = get_editor();
	VectorStack<Node*,128> nodes;
	read_nodes(id,nodes,1);
	return editor->saveMesh(name,nodes);
}

int editor_get_num_nodes() { return get_editor()->getNumNodes(); }
int editor_find_node(const char *name) { return get_editor()->findNode(name); }
const char *editor_get_node_name(int index) {
	Editor *editor = get_editor();
	check_index("engine.editor.getNodeName",index,editor->getNumNodes());
	return editor->getNodeName(index);
}
Node *editor_get_node(int index) {
	Editor *editor = get_editor();
	check_index("engine.editor.getNode",index,editor->getNumNodes());
	return editor->getNode(index);
}
Node *editor_get_node_by_name(const char *name) { return get_editor()->getNodeByName(name); }
int editor_is_node(Node *node) { return get_editor()->isNode(node); }

/* The registry owns what it takes: a node the script constructed, and the
 * children registered with it, leave the script's constructed objects, so
 * that neither side deletes them twice.
 */
int editor_add_node(Node *node) {
	if(node == nullptr) return 0;
	if(get_editor()->addNode(node) == 0) return 0;
	Interpreter *interpreter = Interpreter::get();
	Vector<Node*> nodes;
	node->getHierarchy(nodes);
	for(int i = 0; i < nodes.size(); i++) {
		if(engine.editor->isNode(nodes[i]) == 0) continue;
		for(int j = 0; j < interpreter->getNumExternClasses(); j++) {
			ExternClassBase *binding = interpreter->getExternClass(j);
			int index = binding->find_constructed_object(nodes[i]);
			if(index != -1) binding->remove_constructed_object(index);
		}
	}
	return 1;
}
int editor_remove_node(Node *node) {
	if(node == nullptr) return 0;
	return get_editor()->removeNode(node);
}
int editor_release_node(Node *node) {
	if(node == nullptr) return 0;
	return get_editor()->releaseNode(node);
}
int editor_swap_nodes(Node *n0,Node *n1) {
	if(n0 == nullptr || n1 == nullptr) return 0;
	return get_editor()->swapNodes(n0,n1);
}
void editor_clear_buffers() { get_editor()->clearBuffers(); }

/******************************************************************************\
*
* Constants
*
\******************************************************************************/

const char *node_constants[Node::NUM_NODES] = {
	"NODE_DUMMY", "NODE_LAYER", "NODE_REFERENCE",
	"NODE_WORLD_SECTOR", "NODE_WORLD_PORTAL", "NODE_WORLD_CLUSTER", "NODE_WORLD_TRIGGER", "NODE_WORLD_OCCLUDER",
	"NODE_WORLD_OCCLUDER_MESH", "NODE_WORLD_TRANSFORM", "NODE_WORLD_TRANSFORM_BONE", "NODE_WORLD_EXPRESSION",
	"NODE_SOUND_SOURCE", "NODE_SOUND_REVERB",
	"NODE_LIGHT_PROB", "NODE_LIGHT_SPOT", "NODE_LIGHT_OMNI", "NODE_LIGHT_PROJ", "NODE_LIGHT_WORLD",
	"NODE_DECAL_OMNI", "NODE_DECAL_PROJ", "NODE_DECAL_ORTHO",
	"NODE_OBJECT_DUMMY", "NODE_OBJECT_MESH", "NODE_OBJECT_MESH_SKINNED", "NODE_OBJECT_MESH_DYNAMIC",
	"NODE_OBJECT_TERRAIN", "NODE_OBJECT_GRASS", "NODE_OBJECT_PARTICLES", "NODE_OBJECT_BILLBOARD",
	"NODE_OBJECT_VOLUME_BOX", "NODE_OBJECT_VOLUME_SPHERE", "NODE_OBJECT_VOLUME_OMNI", "NODE_OBJECT_VOLUME_PROJ",
	"NODE_OBJECT_GUI", "NODE_OBJECT_GUI_MESH", "NODE_OBJECT_WATER", "NODE_OBJECT_WATER_MESH", "NODE_OBJECT_SKY",
	"NODE_PLAYER_DUMMY", "NODE_PLAYER_SPECTATOR", "NODE_PLAYER_PERSECUTOR", "NODE_PLAYER_ACTOR",
	"NODE_PHYSICAL_WIND", "NODE_PHYSICAL_FORCE", "NODE_PHYSICAL_WATER",
};

} // namespace

/*
 */
void WorldInterpreter::init_library(Interpreter *interpreter) {
	
	// the calls between scripts may have made the libraries already
	if(interpreter->is_extern_library("engine.world") == 0) interpreter->addExternLibrary("engine.world");
	interpreter->addExternFunction("engine.world.isNode",MakeExternFunction(world_is_node));
	interpreter->addExternFunction("engine.world.getNode",MakeExternFunction(world_get_node));
	interpreter->addExternFunction("engine.world.isLoaded",MakeExternFunction(world_is_loaded));
	interpreter->addExternFunction("engine.world.isEditable",MakeExternFunction(world_is_editable));
	interpreter->addExternFunction("engine.world.setName",MakeExternFunction(world_set_name));
	interpreter->addExternFunction("engine.world.getName",MakeExternFunction(world_get_name));
	interpreter->addExternFunction("engine.world.setDistance",MakeExternFunction(world_set_distance));
	interpreter->addExternFunction("engine.world.getDistance",MakeExternFunction(world_get_distance));
	interpreter->addExternFunction("engine.world.addUpdateNode",MakeExternFunction(world_add_update_node));
	interpreter->addExternFunction("engine.world.addUpdateNodes",MakeExternFunction(world_add_update_nodes,"[]"));
	interpreter->addExternFunction("engine.world.getNumUpdateNodes",MakeExternFunction(world_get_num_update_nodes));
	interpreter->addExternFunction("engine.world.getUpdateNode",MakeExternFunction(world_get_update_node));
	interpreter->addExternFunction("engine.world.getIntersection",MakeExternFunction(world_get_intersection,",,,[]"));
	interpreter->addExternFunction("engine.world.getIntersection",MakeExternFunction(world_get_intersection_exclude,",,,[],[]"));
	interpreter->addExternFunction("engine.world.getIntersectionNodes",MakeExternFunction(world_get_intersection_nodes,",,,[]"));
	interpreter->addExternFunction("engine.world.getIntersectionNodesData",MakeExternFunction(world_get_intersection_nodes_data,",,,[]"));
	interpreter->addExternFunction("engine.world.getIntersectionObjects",MakeExternFunction(world_get_intersection_objects,",,[]"));
	interpreter->addExternFunction("engine.world.getIntersectionObjectsData",MakeExternFunction(world_get_intersection_objects_data,",,[]"));
	interpreter->addExternFunction("engine.world.getCollisionObjects",MakeExternFunction(world_get_collision_objects,",,[]"));
	interpreter->addExternFunction("engine.world.getCollisionObjectsData",MakeExternFunction(world_get_collision_objects_data,",,[]"));
	interpreter->addExternFunction("engine.world.loadNode",MakeExternFunction(world_load_node));
	interpreter->addExternFunction("engine.world.saveNode",MakeExternFunction(world_save_node));
	interpreter->addExternFunction("engine.world.loadNodes",MakeExternFunction(world_load_nodes,",[]"));
	interpreter->addExternFunction("engine.world.saveNodes",MakeExternFunction(world_save_nodes,",[]"));
	interpreter->addExternFunction("engine.world.addWorld",MakeExternFunction(world_add_world));
	
	if(interpreter->is_extern_library("engine.editor") == 0) interpreter->addExternLibrary("engine.editor");
	interpreter->addExternFunction("engine.editor.isLoaded",MakeExternFunction(editor_is_loaded));
	interpreter->addExternFunction("engine.editor.needReload",MakeExternFunction(editor_need_reload));
	interpreter->addExternFunction("engine.editor.setPlayer",MakeExternFunction(editor_set_player));
	interpreter->addExternFunction("engine.editor.getPlayer",MakeExternFunction(editor_get_player));
	interpreter->addExternFunction("engine.editor.getIntersection",MakeExternFunction(editor_get_intersection,",,[]"));
	interpreter->addExternFunction("engine.editor.getIntersection",MakeExternFunction(editor_get_intersection_exclude,",,[],[]"));
	interpreter->addExternFunction("engine.editor.renderLightMap",MakeExternFunction(editor_render_light_map,",[]"));
	interpreter->addExternFunction("engine.editor.renderLightProb",MakeExternFunction(editor_render_light_prob));
	interpreter->addExternFunction("engine.editor.loadMesh",MakeExternFunction(editor_load_mesh));
	interpreter->addExternFunction("engine.editor.saveMesh",MakeExternFunction(editor_save_mesh,",[]"));
	interpreter->addExternFunction("engine.editor.getNumNodes",MakeExternFunction(editor_get_num_nodes));
	interpreter->addExternFunction("engine.editor.findNode",MakeExternFunction(editor_find_node));
	interpreter->addExternFunction("engine.editor.getNodeName",MakeExternFunction(editor_get_node_name));
	interpreter->addExternFunction("engine.editor.getNode",MakeExternFunction(editor_get_node));
	interpreter->addExternFunction("engine.editor.getNodeByName",MakeExternFunction(editor_get_node_by_name));
	interpreter->addExternFunction("engine.editor.isNode",MakeExternFunction(editor_is_node));
	interpreter->addExternFunction("engine.editor.addNode",MakeExternFunction(editor_add_node));
	interpreter->addExternFunction("engine.editor.removeNode",MakeExternFunction(editor_remove_node));
	interpreter->addExternFunction("engine.editor.releaseNode",MakeExternFunction(editor_release_node));
	interpreter->addExternFunction("engine.editor.swapNodes",MakeExternFunction(editor_swap_nodes));
	interpreter->addExternFunction("engine.editor.clearBuffers",MakeExternFunction(editor_clear_buffers));
	
	for(int i = 0; i < Node::NUM_NODES; i++) {
		interpreter->addExternVariable(node_constants[i],MakeExternConstant<int>(i));
	}
}
