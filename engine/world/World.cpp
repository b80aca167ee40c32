/* World: the object, the update-node list and the per-frame update.
 */

#include <algorithm>

#include "world/World.h"
#include "world/editor/Editor.h"
#include "world/spatial/WorldSpatial.h"
#include "world/Node.h"
#include "world/nodes/WorldCluster.h"
#include "math/BoundFrustum.h"
#include "base/Log.h"
#include "base/SystemInfo.h"
#include "engine/Console.h"
#include "engine/ConsoleCommand.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "engine/EngineJob.h"
#include "engine/EngineThreads.h"
#include "game/Game.h"
#include "render/Render.h"
#include "render/renderer/Visualizer.h"

/*
 */
static ConsoleVariableClamp<int> world_show_spatial("world_show_spatial","show spatial tree\n0 is not to show spatial tree\n1 is to show spatial tree",0,0,1);
static ConsoleVariableClamp<int> world_show_handlers("world_show_handlers","show handlers\n0 is not to show handlers\n1 is to show handlers",0,0,1);
static ConsoleVariableClamp<int> world_show_sectors("world_show_sectors","show sectors\n0 is not to show sectors\n1 is to show sectors\n",0,0,1);
static ConsoleVariableClamp<int> world_show_portals("world_show_portals","show portals\n0 is not to show portals\n1 is to show portals\n",0,0,1);
static ConsoleVariableClamp<int> world_show_triggers("world_show_triggers","show triggers\n0 is not to show triggers\n1 is to show triggers\n",0,0,1);
static ConsoleVariableClamp<int> world_show_occluders("world_show_occluders","show occluders\n0 is not to show occluders\n1 is to show occluders\n",0,0,1);
static ConsoleVariableClamp<int> world_show_lights("world_show_lights","show lights\n0 is not to show lights\n1 is to show lights\n",0,0,1);
static ConsoleVariableClamp<int> world_show_sounds("world_show_sounds","show sounds\n0 is not to show sounds\n1 is to show sounds\n",0,0,1);
static ConsoleVariableClamp<int> world_show_physicals("world_show_physicals","show physicals\n0 is not to show physicals\n1 is to show physicals\n",0,0,1);

static int world_cpu_count = 0;

/* Only with the visualizer on and the editor loaded.
 */
void World::renderVisualizer(const Vector<Node*> &nodes) const {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == nullptr || visualizer->isEnabled() == 0) return;
	if(engine.editor == nullptr || engine.editor->isLoaded() == 0) return;
	struct Show {
		int enabled;
		int first;
		int last;
	};
	const Show shows[] = {
		{ world_show_sectors.get(), Node::WORLD_SECTOR, Node::WORLD_SECTOR },
		{ world_show_portals.get(), Node::WORLD_PORTAL, Node::WORLD_PORTAL },
		{ world_show_triggers.get(), Node::WORLD_TRIGGER, Node::WORLD_TRIGGER },
		{ world_show_occluders.get(), Node::WORLD_OCCLUDER, Node::WORLD_OCCLUDER_MESH },
		{ world_show_lights.get(), Node::LIGHT_BEGIN, Node::LIGHT_END },
		{ world_show_sounds.get(), Node::SOUND_BEGIN, Node::SOUND_END },
		{ world_show_physicals.get(), Node::PHYSICAL_BEGIN, Node::PHYSICAL_END },
	};
	if(world_show_handlers.get()) {
		for(int i = 0; i < nodes.size(); i++) {
			if(nodes[i]->isHandled()) nodes[i]->renderHandler();
		}
	}
	for(const Show &show : shows) {
		if(show.enabled == 0) continue;
		for(int i = 0; i < nodes.size(); i++) {
			int type = nodes[i]->getType();
			if(type >= show.first && type <= show.last) nodes[i]->renderVisualizer();
		}
	}
}

/*
 */
World::World() : loaded(0), editable(0), distance(100000000.0f), interpreter(nullptr), made_nodes(0) {
	node_load.depth = 0;
	node_load.first = 0;
	node_load.charged = 0;
	node_load.refused = 0;
	node_load.budget = nullptr;
	spatial = new WorldSpatial();
	Console *console = engine.console;
	if(console) {
		console->addCommand("world_quit","quit world",new ConsoleCommand_<World>(this,&World::world_quit));
		console->addCommand("world_load","load world",new ConsoleCommand_Args<World>(this,&World::world_load));
		console->addCommand("world_save","save world",new ConsoleCommand_Args<World>(this,&World::world_save));
		console->addCommand("world_reload","reload world",new ConsoleCommand_<World>(this,&World::world_reload));
		console->addCommand("world_analyze","analyze world",new ConsoleCommand_Args<World>(this,&World::world_analyze));
		console->addCommand("world_disassemble","disassemble world",new ConsoleCommand_Args<World>(this,&World::world_disassemble));
	}
}

World::~World() {
	clear();
	clear_clusters();
	Console *console = engine.console;
	if(console) {
		console->removeCommand("world_quit");
		console->removeCommand("world_load");
		console->removeCommand("world_save");
		console->removeCommand("world_reload");
		console->removeCommand("world_analyze");
		console->removeCommand("world_disassemble");
	}
	delete spatial;
	spatial = nullptr;
}

void World::setName(const char *n) {
	if(loaded == 0 || editable == 0) {
		Log::warning("World::setName(): can't set name of non-editable world\n");
		return;
	}
	name = n;
}

void World::setDistance(float d) {
	distance = d;
}

void World::setCPUCount(int count) {
	world_cpu_count = count;
}

/******************************************************************************\
*
* Update list
*
\******************************************************************************/

/*
 */
void World::addUpdateNode(Node *node) {
	update_nodes.append(node);
}

void World::addUpdateNodes(const Vector<Node*> &nodes) {
	for(int i = 0; i < nodes.size(); i++) update_nodes.append(nodes[i]);
}

void World::addNode(Node *node) {
	made_nodes++;
	if(removed_nodes.size()) removed_nodes.remove(node);
}

void World::removeNode(Node *node) {
	removed_nodes.append(node);
	if(engine.editor) engine.editor->forgetNode(node);
}

int World::isRemovedNode(Node *node) const {
	return removed_nodes.find(node) != removed_nodes.end();
}

/* Dead nodes leave the list; the survivors take one stamp, and a second
 * walk drops duplicates by that stamp.
 */
void World::purge(int frame,int stamp_kept,int stamp_check) {
	for(int i = 0; i < update_nodes.size();) {
		if(isRemovedNode(update_nodes[i])) {
			update_nodes.removeFast(i);
			continue;
		}
		update_nodes[i]->setFrame(stamp_kept);
		i++;
	}
	for(int i = 0; i < clusters.size();) {
		if(isRemovedNode(clusters[i].cluster)) {
			delete clusters[i].frustum;
			clusters.removeFast(i);
			continue;
		}
		i++;
	}
	removed_nodes.clear();
	for(int i = 0; i < update_nodes.size();) {
		if(update_nodes[i]->getFrame() == stamp_check) {
			update_nodes.removeFast(i);
			continue;
		}
		update_nodes[i]->setFrame(stamp_check);
		i++;
	}
}

/******************************************************************************\
*
* Per frame
*
\******************************************************************************/

namespace {

struct WorldUpdateJob : public EngineJobBase {
	Node *node;
	float ifps;
	// taken before the jobs started; null without a camera player
	const vec3 *camera;
	void process() override {
		node->updateJob(ifps,camera);
	}
};

} // namespace

/*
 */
float World::get_ifps() const {
	return (engine.game) ? engine.game->getIFps() : engine.ifps;
}

void World::update() {
	
	int frame = engine.frame;
	int previous = frame - 1;
	
	// nodes are made and deleted without a world too: their pointers must
	// not pile up in the set nor dangle in the list until a world loads
	if(loaded == 0) {
		purge(frame,frame,previous);
		return;
	}
	
	purge(frame,previous,frame);
	
	if(interpreter) {
		int ret = interpreter->runFunction("update",1);
		if(ret != 0) ret = interpreter->runWaits();
		if(ret == 0) Log::error("World::update(): world update function return 0\n");
	}
	
	purge(frame,frame,previous);
	
	float ifps = get_ifps();
	
	// particle nodes go to the job threads when there are processors for them
	int cpus = (world_cpu_count > 0) ? world_cpu_count : SystemInfo::getCPUCount();
	Vector<WorldUpdateJob> jobs;
	vec3 camera;
	if(cpus >= 2 && engine.threads) {
		// the main thread moves the players while the jobs run: the jobs see
		// the camera where it stood before, as on one processor, where
		// particles update before players
		const vec3 *job_camera = (engine.getCameraPosition(camera)) ? &camera : nullptr;
		for(int i = 0; i < update_nodes.size();) {
			if(update_nodes[i]->getType() == Node::OBJECT_PARTICLES) {
				WorldUpdateJob job;
				job.node = update_nodes[i];
				job.ifps = ifps;
				job.camera = job_camera;
				jobs.append(job);
				update_nodes.removeFast(i);
				continue;
			}
			i++;
		}
	}
	
	if(update_nodes.size() > 1) {
		std::sort(update_nodes.get(),update_nodes.get() + update_nodes.size(),[](const Node *n0,const Node *n1) {
			return n0->getType() < n1->getType();
		});
	}
	
	int group = -1;
	if(jobs.size()) group = engine.threads->runJobs(jobs.get(),sizeof(WorldUpdateJob),jobs.size());
	for(int i = 0; i < update_nodes.size(); i++) update_nodes[i]->update(ifps);
	if(jobs.size()) engine.threads->waitJobs(group);
	
	if(engine.threads) engine.threads->lockWorld();
	for(int i = 0; i < jobs.size(); i++) {
		jobs[i].node->setFrame(previous);
		jobs[i].node->flush(ifps);
	}
	for(int i = 0; i < update_nodes.size(); i++) {
		update_nodes[i]->setFrame(previous);
		update_nodes[i]->flush(ifps);
	}
	update_nodes.clear();
	if(engine.threads) engine.threads->unlockWorld();
	
	spawn_clusters();
	run_world_trigger_callbacks();
	spatial->update();
	if(world_show_spatial.get()) spatial->render();
}

/*
 */
void World::add_cluster(WorldCluster *cluster,const BoundFrustum &frustum) {
	Cluster record = { cluster, new BoundFrustum(frustum) };
	clusters.append(record);
}

void World::spawn_clusters() {
	for(int i = 0; i < clusters.size(); i++) {
		const Cluster &record = clusters[i];
		if(record.cluster->isEnabled()) record.cluster->spawnNodes(*record.frustum,record.frustum->getCamera(),distance);
	}
	clear_clusters();
}

void World::clear_clusters() {
	for(int i = 0; i < clusters.size(); i++) delete clusters[i].frustum;
	clusters.destroy();
}

void World::flush() {
	if(loaded == 0) return;
	if(interpreter) {
		if(engine.threads) engine.threads->lockInterpreter();
		if(interpreter->runFunction("flush",0) == 0) Log::error("World::flush(): world flush function return 0\n");
		if(engine.threads) engine.threads->unlockInterpreter();
	}
	spatial->flush();
}

/*
 */
void World::getRenderDistances(float &light,float &decal,float &object,float &clutter) {
	Render *render = engine.render;
	if(render == nullptr) return;
	light = render->getLightDistance();
	decal = render->getDecalDistance();
	object = render->getObjectDistance();
	clutter = render->getClutterDistance();
}
