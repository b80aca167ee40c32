// Writes the seeds of the saved-state targets of the acting world nodes with
// the engine's own writers: cluster states with and without live copies, and
// trigger callback records. Usage: fuzz_worldnodes_seeds OUT
// (writes OUT/fuzz_cluster_state/ and OUT/fuzz_trigger_callbacks_state/).

#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "game/PropertyManager.h"
#include "math/BoundFrustum.h"
#include "math/Transform.h"
#include "physics/Physics.h"
#include "render/renderer/Visualizer.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "world/editor/Editor.h"
#include "world/World.h"
#include "world/nodes/WorldCluster.h"
#include "world/scripts/WorldInterpreter.h"
#include "world/nodes/WorldTrigger.h"

// Builds two sets of seeds in turn, each by saving the same object before and after it is given
// something to record. A cluster is saved before and after spawnNodes, with a cluster that was
// never loaded as a third case; then the script binding is saved without callbacks and with two.
// Each state is collected in a Buffer of its own and written out as one file.
static void save(const std::string &name,const Buffer &buffer) {
	FILE *file = fopen(name.c_str(),"wb");
	if(file == nullptr) return;
	fwrite(buffer.getData(),1,buffer.getSize(),file);
	fclose(file);
}

int main(int argc,char **argv) {
	if(argc < 2) {
		fprintf(stderr,"usage: %s OUT\n",argv[0]);
		return 1;
	}
	std::string out = argv[1];
	std::string clusters = out + "/fuzz_cluster_state";
	std::string callbacks = out + "/fuzz_trigger_callbacks_state";
	// The parent has to come first, as mkdir makes one level only. Results are ignored, so folders
	// left by an earlier run are simply reused.
	mkdir(out.c_str(),0755);
	mkdir(clusters.c_str(),0755);
	mkdir(callbacks.c_str(),0755);
	
	engine.property_manager = new PropertyManager();
	engine.visualizer = new Visualizer();
	engine.physics = new Physics();
	engine.world = new World();
	engine.editor = new Editor();
	engine.frame = 5;
	
	// a node file the placements copy
	std::string node = out + "/box.node";
	FILE *file = fopen(node.c_str(),"wb");
	if(file) {
		fputs("<nodes version=\"1.09\"><node type=\"WorldOccluder\"><size>1 1 1</size></node></nodes>\n",file);
		fclose(file);
	}
	// The twelve placements p1 to p12 differ only in the thirteenth number of their matrix, which
	// runs from 1 to 12. The second reference names a file that is not written here.
	std::string text = "<node type=\"WorldCluster\"><radius>50</radius><reference name=\"" + node + "\">";
	for(int i = 1; i <= 12; i++) text += "<position name=\"p" + std::to_string(i) + "\">1 0 0 0 0 1 0 0 0 0 1 0 " + std::to_string(i) + " 0 0 1</position>";
	text += "</reference><reference name=\"missing.node\"><position>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</position></reference></node>";
	Xml xml;
	xml.parse(text.c_str());
	WorldCluster *cluster = new WorldCluster();
	cluster->loadWorld(&xml);
	Buffer idle;
	// Has to come before spawnNodes, so that this state holds the placements without live copies.
	cluster->saveState(idle);
	save(clusters + "/idle",idle);
	BoundFrustum frustum(perspective(30.0f,1.0f,0.1f,100.0f),lookAt(vec3(0.0f),vec3(0.0f,0.0f,-1.0f),vec3(0.0f,1.0f,0.0f)));
	cluster->spawnNodes(frustum,vec3(0.0f),1e8f);
	Buffer live;
	cluster->saveState(live);
	save(clusters + "/live",live);
	WorldCluster empty;
	Buffer nothing;
	empty.saveState(nothing);
	save(clusters + "/empty",nothing);
	delete cluster;
	
	// the triggers the fuzz target makes: ids 0 and 1
	Node::clearID();
	// Creation order matters: after clearID the first trigger gets id 0 and the second id 1.
	WorldTrigger *first = new WorldTrigger(vec3(1.0f));
	WorldTrigger *second = new WorldTrigger(vec3(2.0f));
	EngineInterpreter *host = new EngineInterpreter();
	// The binding is fetched and used between begin and end of its host, and the host is deleted
	// only after that.
	host->begin();
	WorldInterpreter *binding = WorldInterpreter::get();
	Buffer none;
	binding->saveState(none);
	save(callbacks + "/none",none);
	Variable a(3);
	Variable b;
	b.setString("value");
	// The integer and the string swap places between the two calls, so each argument position is
	// saved with both types.
	binding->setWorldTriggerEnterCallback(first,"on_enter",a,b);
	binding->setWorldTriggerLeaveCallback(second,"on_leave",b,a);
	Buffer both;
	binding->saveState(both);
	save(callbacks + "/both",both);
	host->end();
	delete first;
	delete second;
	delete host;
	// Needed only while the cluster could copy from it; removing it leaves just the seed folders
	// in the output.
	remove(node.c_str());
	return 0;
}
