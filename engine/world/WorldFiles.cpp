/* World: world files, node files, the binary world state and the console
 * commands.
 *
 * Blocks of a world file whose module this build lacks are kept as read
 * and written back unchanged, so a load and save loses nothing.
 *
 *   world files  - loadWorld, addWorld, saveWorld, clear
 *   node files   - saveNodes, loadNodes, loadNode, saveNode
 *   states       - saveState, restoreState
 *   commands     - world_quit, world_load, world_save, world_reload
 */

#include <string.h>

#include "world/World.h"
#include "world/WorldBlock.h"
#include "world/editor/Editor.h"
#include "world/Node.h"
#include "world/spatial/WorldSpatial.h"
#include "base/Dir.h"
#include "base/LoadBudget.h"
#include "base/Log.h"
#include "base/Timer.h"
#include "base/Xml.h"
#include "engine/App.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "engine/EngineThreads.h"
#include "filesystem/File.h"
#include "filesystem/FileSave.h"
#include "filesystem/FileSystem.h"
#include "render/Render.h"
#include "render/materials/MaterialManager.h"
#include "render/renderer/Visualizer.h"
#include "game/Game.h"
#include "game/PropertyManager.h"

namespace {

// blocks of modules this build lacks: kept per world and written back
Xml *kept_blocks = nullptr;

const char *kept_names[] = { "materials", "properties", "sound", "physics", "game" };

int is_kept_block(const String &name) {
	for(unsigned int i = 0; i < sizeof(kept_names) / sizeof(kept_names[0]); i++) {
		if(name == kept_names[i]) return 1;
	}
	return 0;
}

void clear_kept_blocks() {
	delete kept_blocks;
	kept_blocks = nullptr;
}

// a kept block is taken whole: none of it is reported unused
void take_kept_block(const Xml *x) {
	for(int i = 0; i < x->getNumArgs(); i++) x->getArgValue(i);
	if(x->getNumChilds() == 0) x->getData();
	for(int i = 0; i < x->getNumChilds(); i++) take_kept_block(x->getChild(i));
}

void add_kept_block(Xml &xml,const char *name) {
	if(kept_blocks == nullptr || kept_blocks->isChild(name) == 0) return;
	xml.addChild(new Xml(*kept_blocks->getChild(name)));
}

int check_root(const Xml &xml,const char *root) {
	return xml.getName() == root && xml.isArg("version") && xml.getArg("version").size() > 0;
}

// a world name read from outside must stay inside the data directory
int is_safe_name(const char *name) {
	if(name == nullptr || name[0] == '\0' || name[0] == '/' || name[0] == '\\') return 0;
	if(strstr(name,"..")) return 0;
	if(strchr(name,':')) return 0;
	return 1;
}

} // namespace

/******************************************************************************\
*
* World files
*
\******************************************************************************/

/*
 */
int World::run_world_function(const char *function) {
	if(interpreter == nullptr) return 1;
	return interpreter->runFunction(function,1) != 0;
}

int World::loadWorld(const char *n) {
	if(load_world(n)) return 1;
	clear();
	return 0;
}

int World::load_world(const char *n) {
	
	clear();
	name = n ? n : "";
	
	String script = name;
	script += ".cpp";
	String file_name = name;
	file_name += ".world";
	
	// the world script, its file and its nodes are one load
	LoadBudget::Scope budget(file_name.get());
	interpreter = new EngineInterpreter();
	if(interpreter->load(script.get(),nullptr) == 0) return 0;
	
	long long begin = Timer::getTime();
	Xml xml;
	int opened = xml.load(file_name.get());
	if(opened == 0 || check_root(xml,"world") == 0) {
		// a save cut short by a crash leaves the previous world as the backup
		String backup = FileSystem::getFilePath(file_name.get());
		backup += "_";
		if(Dir::isFile(backup.get()) == 0 || xml.load(backup.get()) == 0 || check_root(xml,"world") == 0) {
			if(opened == 0) Log::error("World::loadWorld(): can't open \"%s\" file\n",file_name.get());
			else Log::error("World::loadWorld(): bad world file \"%s\"\n",file_name.get());
			return 0;
		}
		Log::warning("World::loadWorld(): can't read \"%s\" file, loading its backup \"%s\"\n",file_name.get(),backup.get());
	}
	
	loaded = 1;
	editable = 1;
	
	// the world file's references and layers are one node load
	begin_node_load(file_name.get());
	add_node_load_file(file_name,-1);
	for(int i = 0; i < xml.getNumChilds(); i++) {
		const Xml *x = xml.getChild(i);
		const String &block = x->getName();
		int ret = 1;
		if(block == "distance") {
			setDistance(x->getFloatData());
		} else if(block == "render") {
			if(engine.render) ret = engine.render->loadWorld(x);
		} else if(block == "sound" && engine.sound) {
			ret = engine.getSoundBlock()->loadWorld(x);
		} else if(block == "physics" && engine.physics) {
			ret = engine.getPhysicsBlock()->loadWorld(x);
		} else if(block == "editor") {
			if(engine.editor) ret = engine.editor->loadWorld(x);
		} else if(block == "materials" && engine.material_manager) {
			ret = engine.material_manager->loadWorld(x);
		} else if(block == "properties" && engine.property_manager) {
			ret = engine.property_manager->loadWorld(x);
		} else if(block == "game" && engine.game) {
			ret = engine.game->loadWorld(x);
		} else if(is_kept_block(block)) {
			if(kept_blocks == nullptr) kept_blocks = new Xml("kept");
			kept_blocks->addChild(new Xml(*x));
			take_kept_block(x);
		} else {
			Log::error("World::loadWorld(): unknown node \"%s\"\n",block.get());
			continue;
		}
		if(ret == 0) {
			end_node_load();
			Log::error("World::loadWorld(): can't load %s from \"%s\" file\n",block.get(),file_name.get());
			return 0;
		}
	}
	if(end_node_load() == 0) {
		Log::error("World::loadWorld(): can't load \"%s\" file: its layers and references make too many nodes\n",file_name.get());
		return 0;
	}
	
	if(xml.isArg("editable")) editable = xml.getBoolArg("editable");
	
	Log::message("Loading \"%s\" %dms\n",file_name.get(),(int)((Timer::getTime() - begin) / 1000));
	xml.printUnusedData(file_name.get());
	
	spatial->update();
	
	if(interpreter->loadWorld() == 0) {
		Log::error("World::loadWorld(): can't load world\n");
		return 0;
	}
	if(interpreter->runFunction("init",1) == 0) {
		Log::error("World::loadWorld(): world init function return 0 in \"%s\" file\n",script.get());
		return 0;
	}
	
	spatial->update();
	
	if(interpreter->runFunction("update",1) == 0 || interpreter->runWaits() == 0) {
		Log::error("World::loadWorld(): world update function return 0 in \"%s\" file\n",script.get());
		return 0;
	}
	
	float ifps = get_ifps();
	Node::updateNodes(ifps);
	if(engine.threads) engine.threads->lockWorld();
	Node::flushNodes(ifps);
	if(engine.threads) engine.threads->unlockWorld();
	
	return 1;
}

/*
 */
int World::addWorld(const char *path) {
	if(loaded == 0) {
		Log::warning("World::addWorld(): world is not loaded\n");
		return 0;
	}
	long long begin = Timer::getTime();
	Xml xml;
	if(xml.load(path) == 0) {
		Log::error("World::addWorld(): can't open \"%s\" file\n",path);
		clear();
		return 0;
	}
	if(check_root(xml,"world") == 0) {
		Log::error("World::addWorld(): bad world file \"%s\"\n",path);
		clear();
		return 0;
	}
	int first = (engine.editor) ? engine.editor->getNumNodes() : 0;
	begin_node_load(path);
	add_node_load_file(String(path),-1);
	// the blocks a merge takes; every other one belongs to the loaded world
	for(int i = 0; i < xml.getNumChilds(); i++) {
		const Xml *x = xml.getChild(i);
		const String &block = x->getName();
		int ret = 1;
		if(block == "materials") {
			if(engine.material_manager == nullptr) continue;
			ret = engine.material_manager->loadWorld(x);
		} else if(block == "properties") {
			if(engine.property_manager == nullptr) continue;
			ret = engine.property_manager->loadWorld(x);
		} else if(block == "editor") {
			if(engine.editor) ret = engine.editor->loadWorld(x);
		} else {
			continue;
		}
		if(ret == 0) {
			end_node_load();
			Log::error("World::addWorld(): can't load %s from \"%s\" file\n",block.get(),path);
			clear();
			return 0;
		}
		x->printUnusedData(block.get());
	}
	if(end_node_load() == 0) {
		Log::error("World::addWorld(): can't load \"%s\" file: its layers and references make too many nodes\n",path);
		clear();
		return 0;
	}
	Log::message("Loading \"%s\" %dms\n",path,(int)((Timer::getTime() - begin) / 1000));
	if(engine.editor) {
		for(int i = first; i < engine.editor->getNumNodes(); i++) engine.editor->getNode(i)->update(get_ifps());
	}
	return 1;
}

/* The previous file stays as the backup, and comes back when the new one
 * can't be written.
 */
int World::saveWorld() {
	if(loaded == 0) {
		Log::warning("World::saveWorld(): world is not loaded\n");
		return 0;
	}
	if(editable == 0) {
		Log::warning("World::saveWorld(): world is non-editable\n");
		return 0;
	}
	if(engine.editor && engine.editor->runFunction("world_save") == 0) {
		Log::error("World::saveWorld(): editor world save function return 0\n");
		return 0;
	}
	if(run_world_function("world_save") == 0) {
		Log::error("World::saveWorld(): world save function return 0\n");
		return 0;
	}
	if(interpreter && interpreter->saveWorld() == 0) {
		Log::error("World::saveWorld(): can't save world\n");
		return 0;
	}
	
	String file_name = name;
	file_name += ".world";
	Log::message("Saving \"%s\"\n",file_name.get());
	
	Xml xml("world","version=1.09");
	if(distance != 100000000.0f) xml.addChild("distance")->setFloatData(distance);
	// an empty block removes itself
	if(engine.material_manager) {
		if(engine.material_manager->saveWorld(xml.addChild("materials")) == 0) {
			Log::error("World::saveWorld(): can't save materials\n");
			return 0;
		}
	} else add_kept_block(xml,"materials");
	if(engine.property_manager) {
		if(engine.property_manager->saveWorld(xml.addChild("properties")) == 0) {
			Log::error("World::saveWorld(): can't save properties\n");
			return 0;
		}
	} else add_kept_block(xml,"properties");
	add_kept_block(xml,"sound");
	// kept only while there is no sound root
	if(engine.sound && engine.getSoundBlock()->saveWorld(xml.addChild("sound")) == 0) {
		Log::error("World::saveWorld(): can't save sound\n");
		return 0;
	}
	if(engine.render && engine.render->saveWorld(xml.addChild("render")) == 0) {
		Log::error("World::saveWorld(): can't save render\n");
		return 0;
	}
	if(engine.physics) {
		if(engine.getPhysicsBlock()->saveWorld(xml.addChild("physics")) == 0) {
			Log::error("World::saveWorld(): can't save physics\n");
			return 0;
		}
	} else add_kept_block(xml,"physics");
	if(engine.game) {
		if(engine.game->saveWorld(xml.addChild("game")) == 0) {
			Log::error("World::saveWorld(): can't save game\n");
			return 0;
		}
	} else add_kept_block(xml,"game");
	if(engine.editor && engine.editor->saveWorld(xml.addChild("editor")) == 0) {
		Log::error("World::saveWorld(): can't save editor\n");
		return 0;
	}
	
	// the previous world is kept as the backup before the new one replaces
	// it at once: either one is whole under the name at every moment
	String path = FileSystem::getFilePath(file_name.get());
	if(FileSave::backup(path.get(),"_") == 0) {
		Log::error("World::saveWorld(): can't keep \"%s_\" backup file\n",path.get());
		return 0;
	}
	if(xml.save(path.get()) == 0) {
		Log::error("World::saveWorld(): can't save \"%s\" file\n",file_name.get());
		return 0;
	}
	return 1;
}

/*
 */
void World::delete_cache(Node *node) {
	Vector<Node*> nodes;
	node->getHierarchy(nodes);
	for(int i = 0; i < nodes.size(); i++) delete nodes[i];
}

void World::clear() {
	
	if(loaded) {
		if(engine.editor && engine.editor->runFunction("world_shutdown") == 0) Log::error("World::clear(): editor world shutdown function return 0\n");
		if(interpreter && interpreter->runFunction("shutdown",1) == 0) Log::error("World::clear(): world shutdown function return 0\n");
	}
	
	loaded = 0;
	editable = 0;
	name.clear();
	distance = 100000000.0f;
	delete interpreter;
	interpreter = nullptr;
	clear_kept_blocks();
	
	removed_nodes.clear();
	update_nodes.clear();
	// records made before this clear could name nodes it deletes
	clear_clusters();
	
	for(Map<String,Cache>::Iterator it = cache.begin(); it != cache.end(); ++it) delete_cache(it->data.node);
	cache.clear();
	
	if(engine.editor) engine.editor->clear();
	// the world's libraries go once no node holds their materials
	if(engine.material_manager) engine.material_manager->clearWorldLibraries();
	if(engine.render) engine.render->clear();
	if(engine.sound) engine.getSoundBlock()->clear();
	// after the nodes: their bodies have left the scene
	if(engine.physics) engine.getPhysicsBlock()->clear();
	if(engine.visualizer) engine.visualizer->clear();
	
	if(engine.game) engine.game->clear();
	if(engine.property_manager) engine.property_manager->clearWorldLibraries();
	
	// with the lists still empty no record names a node deleted above: the
	// set of dead nodes would only slow every node the next load makes
	if(update_nodes.size() == 0 && clusters.size() == 0) removed_nodes.clear();
	
	Node::clearID();
}

/******************************************************************************\
*
* Node files
*
\******************************************************************************/

/*
 */
int World::saveNodes(const char *path,const Vector<Node*> &nodes) {
	Xml xml("nodes","version=1.09");
	if(engine.editor == nullptr || engine.editor->saveNodes(&xml,nodes) == 0) {
		Log::error("World::saveNodes(): can't save nodes\n");
		return 0;
	}
	if(xml.save(path) == 0) {
		Log::error("World::saveNodes(): can't save \"%s\" file\n",path);
		return 0;
	}
	return 1;
}

/* Node loads pay LoadBudget::NODE_COST for each node they make, from the
 * budget of the load they belong to: the free part makes 16384 nodes, and
 * each byte read from disk (packed, for a package member) four more. A node
 * takes some tens of bytes of its file, so a hundredfold reuse of trees by
 * reference still passes; a copy of a tree whose file the load read counts
 * against that file once.
 */
static int world_clamp_int(long long value) {
	return (value > 0x7fffffff) ? 0x7fffffff : (int)value;
}

void World::begin_node_load(const char *name) {
	if(node_load.depth++) return;
	node_load.budget = new LoadBudget::Scope(name);
	node_load.first = made_nodes;
	node_load.charged = 0;
	node_load.refused = LoadBudget::isRefused();
	node_load.cached.clear();
}

/* 1 while the load stands; the outermost call of a refused load drops the
 * prototypes it made, which may hold references it left empty.
 */
int World::end_node_load() {
	int ret = (node_load.refused == 0);
	if(--node_load.depth) return ret;
	if(node_load.refused) {
		for(int i = 0; i < node_load.cached.size(); i++) {
			Map<String,Cache>::Iterator it = cache.find(node_load.cached[i]);
			if(it == cache.end()) continue;
			delete_cache(it->data.node);
			cache.remove(it);
		}
	}
	delete node_load.budget;
	node_load.budget = nullptr;
	node_load.refused = 0;
	node_load.cached.clear();
	return ret;
}

// the bytes of each file count once per load; a size below 0 is looked up
long long World::add_node_load_file(const String &key,long long size) {
	if(size < 0) {
		size = 0;
		File file;
		if(file.open(key.get(),"rb")) {
			if(file.getDiskSize() > 0) size = file.getDiskSize();
			file.close();
		}
	}
	LoadBudget::addFile(key.get(),size);
	return size;
}

int World::check_node_load(const char *key,unsigned int more) {
	if(node_load.refused) return 0;
	long long made = (long long)(unsigned int)(made_nodes - node_load.first) + more;
	if(made > node_load.charged) {
		long long cost = (made - node_load.charged) * LoadBudget::NODE_COST;
		node_load.charged = made;
		if(LoadBudget::spend(cost)) return 1;
	} else if(LoadBudget::isRefused() == 0) {
		return 1;
	}
	node_load.refused = 1;
	Log::error("World::loadNode(): copies of \"%s\" node file would make %d nodes from %d bytes of files, more than %d\n",key,world_clamp_int(made),world_clamp_int(LoadBudget::getRead()),world_clamp_int(LoadBudget::getAllowed() / LoadBudget::NODE_COST));
	return 0;
}

int World::loadNodes(const char *path,Vector<Node*> &nodes) {
	String key(path ? path : "");
	begin_node_load(key.get());
	int first = nodes.size();
	int ret = 0;
	Xml xml;
	if(node_load.refused) {
		// an earlier part of this load went past its limit
	} else if(xml.load(key.get()) == 0) {
		Log::error("World::loadNodes(): can't open \"%s\" file\n",key.get());
	} else if(check_root(xml,"nodes") == 0) {
		Log::error("World::loadNodes(): bad node file \"%s\"\n",key.get());
	} else if(loading.find(key) != loading.end()) {
		Log::error("World::loadNodes(): \"%s\" node file includes itself\n",key.get());
	} else {
		// only the "node" children: a node list carries no libraries
		add_node_load_file(key,-1);
		loading.append(key);
		ret = (engine.editor) ? engine.editor->loadNodes(&xml,nodes) : 0;
		loading.remove(key);
		if(ret && check_node_load(key.get(),0) == 0) ret = 0;
		if(ret == 0 && node_load.refused == 0) Log::error("World::loadNodes(): can't load nodes\n");
	}
	int outer = (node_load.depth == 1);
	if(end_node_load() == 0) {
		if(outer) Log::error("World::loadNodes(): can't load \"%s\" file: its layers and references make too many nodes\n",key.get());
		// a refused load leaves nothing behind
		for(int i = nodes.size() - 1; i >= first; i--) delete_cache(nodes[i]);
		nodes.resize(first);
		return 0;
	}
	if(ret == 0) return 0;
	xml.printUnusedData(key.get());
	return 1;
}

/* One prototype per path; copies keep the file's enabled state. A file that
 * is being read already includes itself and fails instead of recursing.
 */
Node *World::loadNode(const char *path) {
	String key(path ? path : "");
	begin_node_load(key.get());
	Node *node = load_node(key);
	int outer = (node_load.depth == 1);
	if(end_node_load() == 0) {
		if(node) delete_cache(node);
		node = nullptr;
		if(outer) Log::error("World::loadNode(): can't load \"%s\" file: its layers and references make too many nodes\n",key.get());
	}
	return node;
}

Node *World::load_node(const String &key) {
	
	if(node_load.refused) return nullptr;
	
	Map<String,Cache>::Iterator it = cache.find(key);
	if(it != cache.end()) {
		add_node_load_file(key,it->data.bytes);
		if(check_node_load(key.get(),it->data.num_nodes) == 0) return nullptr;
		if(engine.editor) engine.editor->clearBuffers();
		Node *node = it->data.node->clone();
		if(node) node->setEnabled(it->data.enabled);
		return node;
	}
	
	if(loading.find(key) != loading.end()) {
		Log::error("World::loadNode(): \"%s\" node file includes itself\n",key.get());
		return nullptr;
	}
	
	Xml xml;
	if(xml.load(key.get()) == 0) {
		Log::error("World::loadNode(): can't open \"%s\" file\n",key.get());
		return nullptr;
	}
	if(check_root(xml,"nodes") == 0) {
		Log::error("World::loadNode(): bad node file \"%s\"\n",key.get());
		return nullptr;
	}
	long long bytes = add_node_load_file(key,-1);
	
	Node *prototype = nullptr;
	unsigned int before = made_nodes;
	loading.append(key);
	for(int i = 0; i < xml.getNumChilds(); i++) {
		const Xml *x = xml.getChild(i);
		// the libraries the node's materials come from, ahead of the node
		if(x->getName() == "materials" && engine.material_manager && engine.material_manager->loadNode(x) == 0) {
			Log::error("World::loadNode(): can't load materials\n");
			loading.remove(key);
			return nullptr;
		}
		if(x->getName() == "properties" && engine.property_manager && engine.property_manager->loadNode(x) == 0) {
			Log::error("World::loadNode(): can't load properties\n");
			loading.remove(key);
			return nullptr;
		}
		if(x->getName() != "node") continue;
		prototype = (engine.editor) ? engine.editor->loadNode(x,0) : nullptr;
		break;
	}
	loading.remove(key);
	if(prototype && node_load.refused) {
		// a reference inside was refused and left empty: no prototype of it
		delete_cache(prototype);
		return nullptr;
	}
	if(prototype == nullptr) {
		if(node_load.refused == 0) Log::error("World::loadNode(): can't load node\n");
		return nullptr;
	}
	
	Cache entry;
	entry.node = prototype;
	entry.enabled = prototype->isEnabledSelf();
	entry.num_nodes = made_nodes - before;
	entry.bytes = bytes;
	cache.append(key,entry);
	node_load.cached.append(key);
	
	if(check_node_load(key.get(),entry.num_nodes) == 0) return nullptr;
	if(engine.editor) engine.editor->clearBuffers();
	Node *node = prototype->clone();
	prototype->setEnabled(0);
	xml.printUnusedData(key.get());
	return node;
}

int World::saveNode(const char *path,const Node *node) {
	String key(path ? path : "");
	Map<String,Cache>::Iterator it = cache.find(key);
	if(it != cache.end()) {
		delete_cache(it->data.node);
		cache.remove(it);
	}
	if(node == nullptr) return 0;
	Xml xml("nodes","version=1.09");
	if(engine.material_manager && engine.material_manager->saveNode(xml.addChild("materials"),const_cast<Node*>(node)) == 0) {
		Log::error("World::saveNode(): can't save materials\n");
		return 0;
	}
	if(engine.property_manager && engine.property_manager->saveNode(xml.addChild("properties"),node) == 0) {
		Log::error("World::saveNode(): can't save properties\n");
		return 0;
	}
	if(engine.editor == nullptr || engine.editor->saveNode(xml.addChild("node"),node) == 0) {
		Log::error("World::saveNode(): can't save node\n");
		return 0;
	}
	if(xml.save(key.get()) == 0) {
		Log::error("World::saveNode(): can't save \"%s\" file\n",key.get());
		return 0;
	}
	return 1;
}

/******************************************************************************\
*
* States
*
\******************************************************************************/

/* The state holds the name, the distance, the registered nodes, the world
 * script's state, the hierarchy of every live node, the update list, the
 * renderer's state, the sound record and what the script's "save" writes.
 */
int World::saveState(const File &file) {
	if(loaded == 0) {
		Log::warning("World::saveState(): world is not loaded\n");
		return 0;
	}
	if(engine.editor && engine.editor->runFunction("world_save") == 0) {
		Log::error("World::saveState(): editor world save function return 0\n");
		return 0;
	}
	Log::message("Saving \"%s\" world state to \"%s\" file\n",name.get(),file.getName());
	file.writeString(name.get());
	file.writeFloat(distance);
	// the libraries before the nodes: restored nodes find their materials
	// and properties by name
	if(engine.material_manager && engine.material_manager->saveState(file) == 0) return 0;
	if(engine.property_manager && engine.property_manager->saveState(file) == 0) return 0;
	if(engine.editor && engine.editor->saveState(file) == 0) return 0;
	if(interpreter->saveState(file) == 0) return 0;
	if(engine.game && engine.game->saveState(file) == 0) return 0;
	if(Node::saveNodesHierarchy(file) == 0) return 0;
	// the editor camera is no node of the world: it is not restored
	const Node *camera = (engine.editor) ? engine.getPlayerNode(engine.editor->getPlayer()) : nullptr;
	file.writeInt(update_nodes.size());
	for(int i = 0; i < update_nodes.size(); i++) {
		Node *node = update_nodes[i];
		if(isRemovedNode(node) || (camera && node == camera)) {
			file.writeUChar(0);
		} else {
			file.writeUChar(1);
			file.writeInt(node->getID());
		}
	}
	if(engine.physics && engine.getPhysicsBlock()->saveState(file) == 0) return 0;
	if(engine.render && engine.render->saveState(file) == 0) return 0;
	if(engine.sound && engine.getSoundBlock()->saveState(file) == 0) return 0;
	if(interpreter->runFunction("save",file,1) == 0) {
		Log::error("World::saveState(): world save function return 0\n");
		return 0;
	}
	// the window and mouse-look last
	if(engine.controls && engine.saveControlsState(file) == 0) return 0;
	return 1;
}

int World::restoreState(const File &file) {
	int ret = 0;
	Node::setRestoringWorld(1);
	try {
		ret = restore_state(file);
	} catch(const char *message) {
		Log::error("%s",message);
		ret = 0;
	}
	Node::setRestoringWorld(0);
	if(ret == 0) {
		clear();
		return 0;
	}
	return 1;
}

/* Every count is checked against what is left of the file; a name that
 * would lead a later save out of the data directory fails the restore.
 */
int World::restore_state(const File &file) {
	
	clear();
	
	String saved_name = file.readString();
	if(is_safe_name(saved_name.get()) == 0) {
		Log::error("World::restoreState(): bad world name \"%s\"\n",saved_name.get());
		return 0;
	}
	name = saved_name;
	setDistance(file.readFloat());
	Log::message("Restoring \"%s\" world state from \"%s\" file\n",name.get(),file.getName());
	
	if(engine.material_manager && engine.material_manager->restoreState(file) == 0) return 0;
	if(engine.property_manager && engine.property_manager->restoreState(file) == 0) return 0;
	if(engine.editor && engine.editor->restoreState(file) == 0) return 0;
	
	interpreter = new EngineInterpreter();
	if(interpreter->restoreState(file) == 0) return 0;
	if(engine.game && engine.game->restoreState(file) == 0) return 0;
	
	if(Node::restoreNodesHierarchy(file) == 0) return 0;
	spatial->update();
	
	if(file.getSize() - file.tell() < 4) return 0;
	int num = file.readInt();
	if(num < 0 || num > file.getSize() - file.tell()) {
		Log::error("World::restoreState(): bad number of update nodes %d\n",num);
		return 0;
	}
	for(int i = 0; i < num; i++) {
		// a cut record would read as no node and pass unnoticed
		if(file.getSize() - file.tell() < 1) return 0;
		if(file.readUChar() == 0) continue;
		if(file.getSize() - file.tell() < 4) return 0;
		Node *node = Node::getNode(file.readInt());
		if(node) update_nodes.append(node);
	}
	
	if(engine.physics && engine.getPhysicsBlock()->restoreState(file) == 0) return 0;
	if(engine.render && engine.render->restoreState(file) == 0) return 0;
	if(engine.sound && engine.getSoundBlock()->restoreState(file) == 0) return 0;
	if(interpreter->runFunction("restore",file,1) == 0) Log::error("World::restoreState(): world restore function return 0\n");
	if(engine.controls) {
		if(file.getSize() - file.tell() < 20) return 0;
		engine.restoreControlsState(file);
	}
	
	// the saved list is what the next frame's update would have run: it runs
	// it once, after the world script, as in the game that was saved; an
	// update here as well would put every listed node a frame ahead for good
	loaded = 1;
	editable = 1;
	return 1;
}

/******************************************************************************\
*
* Commands
*
\******************************************************************************/

/*
 */
void World::world_quit() {
	if(loaded == 0) {
		Log::warning("World::world_quit(): world is not loaded\n");
		return;
	}
	if(engine.app) engine.app->stopFps();
	clear();
	if(engine.app) engine.app->startFps();
}

void World::load_world_command(const char *n) {
	App *app = engine.app;
	int grab = 0,show = 1;
	if(app) {
		app->stopFps();
		grab = app->getMouseGrab();
		show = app->getMouseShow();
		app->setMouseGrab(0);
		app->setMouseShow(1);
	}
	// mouse-look stays off after a load until a script switches it on
	int mouse_enabled = engine.isMouseEnabled();
	engine.setMouseEnabled(0);
	if(loadWorld(n)) {
		if(app) app->startFps();
		if(engine.engine) engine.engine->setFirstFrame(1);
		return;
	}
	if(engine.engine) engine.engine->dialogError("Can't load world");
	engine.setMouseEnabled(mouse_enabled);
	if(app) {
		app->setMouseGrab(grab);
		app->setMouseShow(show);
		app->startFps();
	}
}

void World::world_load(int argc,char **argv) {
	if(argc < 2) {
		Log::warning("World::world_load(): usage: %s name\n",argc ? argv[0] : "world_load");
		return;
	}
	load_world_command(argv[1]);
}

void World::world_reload() {
	if(loaded == 0) {
		Log::warning("World::world_reload(): world is not loaded\n");
		return;
	}
	String n = name;
	load_world_command(n.get());
}

void World::world_save(int argc,char **argv) {
	if(loaded == 0) {
		Log::warning("World::world_save(): world is not loaded\n");
		return;
	}
	if(editable == 0) {
		Log::warning("World::world_save(): can't save non-editable \"%s\" world\n",name.get());
		return;
	}
	App *app = engine.app;
	if(app) app->stopFps();
	String old_name = name;
	if(argc > 1) setName(argv[1]);
	if(saveWorld() == 0 && engine.engine) engine.engine->dialogError("Can't save world");
	if(argc > 1) name = old_name;
	if(app) app->startFps();
}

void World::world_analyze(int argc,char **argv) {
	if(loaded == 0 || interpreter == nullptr) {
		Log::warning("World::world_analyze(): world is not loaded\n");
		return;
	}
	interpreter->analyze((argc > 1) ? argv[1] : nullptr);
}

void World::world_disassemble(int argc,char **argv) {
	if(loaded == 0 || interpreter == nullptr) {
		Log::warning("World::world_disassemble(): world is not loaded\n");
		return;
	}
	interpreter->disassemble((argc > 1) ? argv[1] : nullptr);
}
