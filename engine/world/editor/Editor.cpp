/* Editor: the registry, node trees and the binary node list.
 */

#include <string.h>

#include "world/editor/Editor.h"
#include "world/Node.h"
#include "world/NodeLayer.h"
#include "world/World.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/RenderManager.h"
#include "math/BoundBox.h"
#include "math/Mat4.h"
#include "objects/Object.h"
#include "render/renderer/Visualizer.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "engine/ConsoleCommand.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "game/Game.h"

/*
 */
static ConsoleVariable<String> editor_script("editor_script","editor script file name",String("core/editor/editor.cpp"));

/*
 */
Editor::Editor() : reload_flag(1), interpreter(nullptr), player(nullptr), prototype_depth(0), progress_total(0), progress_done(0) {
	clear();
	Console *console = engine.console;
	if(console) {
		console->addCommand("editor_quit","quit editor",new ConsoleCommand_<Editor>(this,&Editor::editor_quit));
		console->addCommand("editor_load","load editor",new ConsoleCommand_<Editor>(this,&Editor::editor_load));
		console->addCommand("editor_reload","reload editor",new ConsoleCommand_<Editor>(this,&Editor::editor_reload));
		console->addCommand("editor_analyze","analyze editor",new ConsoleCommand_Args<Editor>(this,&Editor::editor_analyze));
		console->addCommand("editor_disassemble","disassemble editor",new ConsoleCommand_Args<Editor>(this,&Editor::editor_disassemble));
	}
}

Editor::~Editor() {
	shutdown();
	clear();
	Console *console = engine.console;
	if(console) {
		console->removeCommand("editor_quit");
		console->removeCommand("editor_load");
		console->removeCommand("editor_reload");
		console->removeCommand("editor_analyze");
		console->removeCommand("editor_disassemble");
	}
}

/******************************************************************************\
*
* Registry
*
\******************************************************************************/

/*
 */
int Editor::isNode(const Node *node) const {
	return registered.find(node) != registered.end();
}

void Editor::append(Node *node) {
	nodes.append(node);
	registered.append(node);
}

void Editor::remove_at(int index) {
	registered.remove(nodes[index]);
	nodes.remove(index,1);
}

const char *Editor::getNodeName(int index) const {
	return nodes[index]->getName();
}

int Editor::findNode(const char *name) const {
	if(name == nullptr) return -1;
	for(int i = 0; i < nodes.size(); i++) {
		if(strcmp(nodes[i]->getName(),name) == 0) return i;
	}
	return -1;
}

Node *Editor::getNodeByName(const char *name) const {
	int index = findNode(name);
	if(index == -1) {
		Log::error("Editor::getNodeByName(): can't find \"%s\" node\n",name ? name : "");
		return nullptr;
	}
	return nodes[index];
}

int Editor::addNode(Node *node) {
	reload_flag = 1;
	if(isNode(node)) {
		Log::error("Editor::addNode(): %p node is already defined\n",(void*)node);
		return 0;
	}
	append(node);
	for(int i = 0; i < node->getNumChilds(); i++) {
		addNode(node->getChild(i));
	}
	return 1;
}

int Editor::removeNode(Node *node) {
	reload_flag = 1;
	for(int i = 0; i < nodes.size(); i++) {
		if(nodes[i] == node) {
			remove_at(i);
			delete node;
			return 1;
		}
	}
	Log::error("Editor::removeNode(): can't find %p node\n",(void*)node);
	return 0;
}

int Editor::releaseNode(Node *node) {
	reload_flag = 1;
	for(int i = 0; i < nodes.size(); i++) {
		if(nodes[i] == node) {
			remove_at(i);
			return 1;
		}
	}
	Log::error("Editor::releaseNode(): can't find %p node\n",(void*)node);
	return 0;
}

void Editor::forgetNode(Node *node) {
	if(isNode(node) == 0) return;
	for(int i = nodes.size() - 1; i >= 0; i--) {
		if(nodes[i] == node) {
			remove_at(i);
			reload_flag = 1;
		}
	}
}

int Editor::swapNodes(Node *n0,Node *n1) {
	reload_flag = 1;
	int i0 = -1,i1 = -1;
	for(int i = 0; i < nodes.size(); i++) {
		if(nodes[i] == n0) i0 = i;
		if(nodes[i] == n1) i1 = i;
	}
	if(i0 == -1 || i1 == -1) {
		Log::error("Editor::swapNodes(): can't find %p and %p nodes\n",(void*)n0,(void*)n1);
		return 0;
	}
	nodes[i0] = n1;
	nodes[i1] = n0;
	return 1;
}

int Editor::needReload() {
	int ret = reload_flag;
	reload_flag = 0;
	return ret;
}

/* Each deletion leaves the list through the destructor's hook, so the list
 * is taken over first.
 */
void Editor::clear() {
	reload_flag = 1;
	player = nullptr;
	Vector<Node*> old = nodes;
	nodes.clear();
	registered.clear();
	for(int i = 0; i < old.size(); i++) delete old[i];
	clearBuffers();
}

/******************************************************************************\
*
* Node trees
*
\******************************************************************************/

/*
 */
void Editor::register_layer(Node *node) {
	Vector<Node*> hierarchy;
	node->getHierarchy(hierarchy);
	for(int i = 0; i < hierarchy.size(); i++) {
		if(isNode(hierarchy[i]) == 0) append(hierarchy[i]);
	}
}

Node *Editor::load_tree(const char *func,const Xml *xml,int registered_tree,int register_layers) {
	if(xml->getName() != "node") {
		Log::error("Editor::%s(): bad node name \"%s\"\n",func,xml->getName().get());
		return nullptr;
	}
	if(xml->isArg("type") == 0) {
		Log::error("Editor::%s(): can't find node type\n",func);
		return nullptr;
	}
	const char *type = xml->getArg("type").get();
	// the factory names the unknown type too
	Node *node = Node::createNode(type);
	if(node == nullptr) {
		Log::error("Editor::%s(): unknown node type \"%s\"\n",func,type);
		return nullptr;
	}
	if(node->loadWorld(xml) == 0) {
		Log::error("Editor::%s(): can't load \"%s\" node\n",func,node->getTypeName());
		delete node;
		return nullptr;
	}
	if(registered_tree) {
		append(node);
		step_progress();
	}
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		if(x->getName() != "node") continue;
		Node *child = load_tree(func,x,registered_tree,register_layers);
		if(child) node->addChild(child);
	}
	if(node->getType() == Node::NODE_LAYER && register_layers && prototype_depth == 0) register_layer(node);
	node->setEnabled(node->isEnabledSelf());
	return node;
}

/*
 */
static int count_nodes(const Xml *xml) {
	int num = 0;
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		if(x->getName() == "node") num++;
		num += count_nodes(x);
	}
	return num;
}

void Editor::begin_progress(int total) {
	progress_total = total;
	progress_done = 0;
	if(engine.splash == nullptr) return;
	engine.setSplashEnabled(1);
	engine.renderSplash(0);
}

void Editor::step_progress() {
	if(engine.splash == nullptr || progress_total <= 0) return;
	progress_done++;
	engine.renderSplash((int)((long long)progress_done * 100 / progress_total));
}

void Editor::end_progress() {
	progress_total = 0;
	engine.setSplashEnabled(0);
}

/* The materials of the world's libraries, whose shaders a world load warms
 * so that the first frames do not stall on compiles.
 */
static void get_world_materials(Vector<Material*> &materials) {
	MaterialManager *manager = engine.material_manager;
	if(manager == nullptr) return;
	for(int i = 0; i < manager->getNumWorldLibraries(); i++) {
		int library = manager->findLibrary(manager->getWorldLibraryName(i));
		if(library == -1) continue;
		for(int j = 0; j < manager->getNumMaterials(library); j++) {
			Material *material = manager->getMaterial(library,j);
			if(material) materials.append(material);
		}
	}
}

int Editor::loadWorld(const Xml *xml) {
	reload_flag = 1;
	clearBuffers();
	Vector<Material*> materials;
	if(render_manager_warm_shaders.get()) get_world_materials(materials);
	begin_progress(count_nodes(xml) + materials.size() * Material::NUM_PASSES);
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		if(x->getName() != "node") continue;
		load_tree("load_world",x,1,1);
	}
	// the sky is drawn by its own path and is not warmed
	for(int i = 0; i < materials.size(); i++) {
		for(int pass = 0; pass < Material::NUM_PASSES; pass++) {
			for(int type = Node::OBJECT_BEGIN; type < Node::OBJECT_SKY; type++) {
				materials[i]->getShader(pass,type);
			}
			step_progress();
		}
	}
	end_progress();
	return 1;
}

int Editor::loadNodes(const Xml *xml,Vector<Node*> &list) {
	clearBuffers();
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		if(x->getName() != "node") continue;
		Node *node = load_tree("load_node",x,0,1);
		if(node == nullptr) return 0;
		list.append(node);
	}
	return 1;
}

Node *Editor::loadNode(const Xml *xml,int register_layers) {
	clearBuffers();
	if(register_layers == 0) prototype_depth++;
	Node *node = load_tree("load_node",xml,0,register_layers);
	if(register_layers == 0) prototype_depth--;
	return node;
}

/* World files nest registered children only; a layer keeps its children in
 * its own file.
 */
int Editor::save_world(Xml *xml,Node *node) {
	if(isNode(node) == 0) {
		Log::error("Editor::save_world(): can't find %p node\n",(void*)node);
		return 0;
	}
	Xml *x = xml->addChild("node");
	if(node->saveWorld(x) == 0) {
		Log::error("Editor::save_world(): can't save \"%s\" node\n",node->getTypeName());
		delete xml->removeChild(x);
		return 0;
	}
	if(node->getType() == Node::NODE_LAYER) return 1;
	for(int i = 0; i < node->getNumChilds(); i++) {
		Node *child = node->getChild(i);
		if(isNode(child) == 0) continue;
		if(save_world(x,child) == 0) return 0;
	}
	return 1;
}

int Editor::saveWorld(Xml *xml) {
	clearBuffers();
	for(int i = 0; i < nodes.size(); i++) {
		if(nodes[i]->getParent()) continue;
		save_world(xml,nodes[i]);
	}
	return 1;
}

int Editor::save_tree(Xml *xml,const Node *node) {
	if(node->saveWorld(xml) == 0) {
		Log::error("Editor::save_node(): can't save \"%s\" node\n",node->getTypeName());
		return 0;
	}
	if(node->getType() == Node::NODE_LAYER) return 1;
	for(int i = 0; i < node->getNumChilds(); i++) {
		Xml *x = xml->addChild("node");
		if(save_tree(x,node->getChild(i)) == 0) {
			delete xml->removeChild(x);
			return 0;
		}
	}
	return 1;
}

int Editor::saveNodes(Xml *xml,const Vector<Node*> &list) {
	clearBuffers();
	for(int i = 0; i < list.size(); i++) {
		Xml *x = xml->addChild("node");
		if(save_tree(x,list[i]) == 0) {
			delete xml->removeChild(x);
			return 0;
		}
	}
	return 1;
}

int Editor::saveNode(Xml *xml,const Node *node) {
	clearBuffers();
	return save_tree(xml,node);
}

/******************************************************************************\
*
* Picking
*
\******************************************************************************/

/* A surface is picked only where it would be drawn: enabled, at an enabled
 * level of detail, with a material that has a shader for one of the
 * passes 4 to 9 of the object's type.
 */
static int is_drawn(Object *object,int surface) {
	if(object->isEnabled(surface) == 0 || object->isLodEnabled(surface) == 0) return 0;
	Material *material = object->getMaterial(surface);
	if(material == nullptr) return 0;
	for(int pass = 4; pass <= 9; pass++) {
		if(material->getShader(pass,object->getType())) return 1;
	}
	return 0;
}

/* The terrain is picked with its holes solid: the editor must reach the
 * ground it is cutting holes into.
 */
static int pick_surface(Object *object,const vec3 &p0,const vec3 &p1,int surface,vec3 &point,vec4 &plane,int &triangle) {
	return object->getSolidIntersection(p0,p1,point,plane,triangle,surface);
}

static float distance2(const vec3 &a,const vec3 &b) {
	vec3 d = a - b;
	return d.x * d.x + d.y * d.y + d.z * d.z;
}

Node *Editor::getIntersection(const vec3 &p0,const vec3 &p1,const Vector<Node*> &exclude,vec3 &point,vec3 &normal,int &surface) {
	Vector<Object*> objects;
	if(engine.world) engine.world->getIntersection(p0,p1,objects);
	point = p1;
	normal = vec3_zero;
	surface = -1;
	Node *ret = nullptr;
	Vector<int> surfaces;
	for(int i = 0; i < objects.size(); i++) {
		Object *object = objects[i];
		int excluded = 0;
		for(int j = 0; j < exclude.size(); j++) {
			if(exclude[j] == object) excluded = 1;
		}
		if(excluded) continue;
		mat4 world,iworld;
		if(object->isWorldBounds() == 0) {
			world = object->getWorldTransform();
			iworld = object->getIWorldTransform();
		}
		vec3 l0 = iworld * p0;
		object->updateLods(p0);
		object->getCollision(l0,iworld * point,surfaces);
		for(int j = 0; j < surfaces.size(); j++) {
			int s = surfaces[j];
			if(is_drawn(object,s) == 0) continue;
			vec3 hit;
			vec4 plane;
			int triangle = -1;
			if(pick_surface(object,l0,iworld * point,s,hit,plane,triangle) == 0) continue;
			hit = world * hit;
			if(distance2(hit,p0) < distance2(point,p0)) {
				point = hit;
				mul3(normal,world,vec3(plane.x,plane.y,plane.z));
				surface = s;
				ret = object;
			}
		}
	}
	
	// node grips: ahead of p0 and nearer than every surface
	Visualizer *visualizer = engine.visualizer;
	int num = (visualizer) ? visualizer->getNumHandlers() : 0;
	for(int i = 0; i < num; i++) {
		vec3 size;
		Node *node = const_cast<Node*>(visualizer->getHandler(i,size));
		if(node == nullptr || Node::isNode(node) == 0) continue;
		const mat4 &iworld = node->getIWorldTransform();
		BoundBox box(-size,size);
		if(box.getIntersection(iworld * p0,iworld * point) == 0) continue;
		vec3 position = node->getWorldTransform().getColumn3(3);
		vec3 ahead = p1 - p0;
		vec3 to = position - p0;
		if(ahead.x * to.x + ahead.y * to.y + ahead.z * to.z <= 0.0f) continue;
		if(distance2(position,p0) >= distance2(point,p0)) continue;
		point = position;
		normal = vec3_zero;
		ret = node;
		surface = (node->isObject() && static_cast<Object*>(node)->getNumSurfaces() > 0) ? 0 : -1;
	}
	return ret;
}

Node *Editor::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,int &surface) {
	Vector<Node*> exclude;
	return getIntersection(p0,p1,exclude,point,normal,surface);
}

/******************************************************************************\
*
* States
*
\******************************************************************************/

/*
 */
int Editor::saveState(const Stream &stream) const {
	const_cast<Editor*>(this)->clearBuffers();
	stream.writeInt(nodes.size());
	for(int i = 0; i < nodes.size(); i++) {
		stream.writeUChar((unsigned char)nodes[i]->getType());
		if(nodes[i]->saveState(stream) == 0) {
			Log::error("Editor::saveState(): can't save \"%s\" node\n",nodes[i]->getTypeName());
			return 0;
		}
	}
	return 1;
}

/* Every node of the list is registered as soon as it restored, so a failed
 * restore leaves nothing that clear does not delete.
 */
int Editor::restoreState(const Stream &stream) {
	reload_flag = 1;
	clearBuffers();
	int num = stream.readInt();
	int left = Node::getStreamLeft(stream);
	if(num < 0 || (left >= 0 && (long long)num * (1 + Node::MIN_STATE_SIZE) > left)) {
		Log::error("Editor::restoreState(): bad number of nodes %d\n",num);
		clear();
		return 0;
	}
	begin_progress(num);
	for(int i = 0; i < num; i++) {
		int type = stream.readUChar();
		if(type >= Node::NUM_NODES || Node::creators[type] == nullptr) {
			Log::error("Editor::restoreState(): unknown node type %d\n",type);
			end_progress();
			clear();
			return 0;
		}
		Node *node = Node::creators[type]->create();
		if(node->restoreState(stream) == 0) {
			Log::error("Editor::restoreState(): can't restore \"%s\" node\n",node->getTypeName());
			delete node;
			end_progress();
			clear();
			return 0;
		}
		append(node);
		step_progress();
	}
	end_progress();
	return 1;
}

/******************************************************************************\
*
* Shared data
*
\******************************************************************************/

/*
 */
int Editor::isPointer(const void *ptr) const {
	return pointers.find(ptr) != pointers.end();
}

void Editor::addPointer(const void *ptr) {
	pointers.append(ptr);
}

int Editor::getReference(const void *ptr) const {
	Map<const void*,int>::Iterator it = references.find(ptr);
	return (it != references.end()) ? it->data : -1;
}

void Editor::addReference(const void *ptr,int index) {
	references.append(ptr,index);
}

Body *Editor::getBodyInstance(int instance) const {
	Map<int,Body*>::Iterator it = body_instances.find(instance);
	return (it != body_instances.end()) ? it->data : nullptr;
}

void Editor::addBodyInstance(int instance,Body *body) {
	body_instances.append(instance,body);
}

void Editor::clearBuffers() {
	pointers.clear();
	references.clear();
	body_instances.clear();
}

/******************************************************************************\
*
* Editor script
*
\******************************************************************************/

/*
 */
int Editor::runFunction(const char *name) {
	if(interpreter == nullptr) return 1;
	return interpreter->runFunction(name,1) != 0;
}

void Editor::update() {
	if(interpreter) {
		int ret = interpreter->runFunction("update",1);
		if(ret != 0) ret = interpreter->runWaits();
		if(ret == 0) Log::error("Editor::update(): editor update function return 0\n");
	}
	// the editor camera moves by the engine's frame, whatever the game clock
	// does; a player carried by a body goes by the game clock as the physics
	// does, or under a fixed game step longer than the frame its push is too
	// small for the steps the physics takes and it stands still
	if(player) engine.updatePlayer(player);
}

void Editor::shutdown() {
	if(interpreter == nullptr) return;
	if(interpreter->runFunction("shutdown",1) == 0) Log::error("Editor::shutdown(): editor shutdown function return 0\n");
	delete interpreter;
	interpreter = nullptr;
}

/*
 */
void Editor::editor_load() {
	if(interpreter) {
		Log::warning("Editor::editor_load(): editor is already loaded\n");
		return;
	}
	App *app = engine.app;
	if(app) app->stopFps();
	String script = editor_script.get();
	String cache = (engine.engine) ? engine.engine->getCachePath() : String();
	cache += "editor.cache";
	interpreter = new EngineInterpreter();
	int ok = 1;
	if(interpreter->load(script.get(),cache.get()) == 0) {
		Log::error("Editor::editor_load(): can't load \"%s\" editor script\n",script.get());
		ok = 0;
	} else if(interpreter->runFunction("init",1) == 0) {
		Log::error("Editor:editor_load(): editor init function return 0 in \"%s\" file\n",script.get());
		ok = 0;
	} else if(interpreter->runFunction("update",1) == 0 || interpreter->runWaits() == 0) {
		Log::error("Editor::editor_load(): editor update function return 0 in \"%s\" file\n",script.get());
		ok = 0;
	}
	if(ok == 0) {
		if(engine.engine) engine.engine->dialogError("Can't load editor");
		delete interpreter;
		interpreter = nullptr;
	}
	if(app) app->startFps();
}

void Editor::editor_quit() {
	if(interpreter == nullptr) {
		Log::warning("Editor::editor_quit(): editor is not loaded\n");
		return;
	}
	App *app = engine.app;
	if(app) app->stopFps();
	if(interpreter->runFunction("shutdown",1) == 0) Log::error("Editor::editor_quit(): editor shutdown function return 0\n");
	delete interpreter;
	interpreter = nullptr;
	if(app) app->startFps();
}

void Editor::editor_reload() {
	if(interpreter) editor_quit();
	editor_load();
}

void Editor::editor_analyze(int argc,char **argv) {
	if(interpreter == nullptr) {
		Log::warning("Editor::editor_analyze(): editor is not loaded\n");
		return;
	}
	interpreter->analyze((argc > 1) ? argv[1] : nullptr);
}

void Editor::editor_disassemble(int argc,char **argv) {
	if(interpreter == nullptr) {
		Log::warning("Editor::editor_disassemble(): editor is not loaded\n");
		return;
	}
	interpreter->disassemble((argc > 1) ? argv[1] : nullptr);
}
