// Whole-engine workloads on an engine started headless (null video and sound,
// the engine's allocator on as it runs):
//
// WorldLoad: loading a world of 10,000 nodes (1,000 dummies, each the parent
// of 9 crates: mesh objects with a surface and a material; or of 9 more
// dummies) over the same world loaded before, beside pugixml parsing the
// same file. The world's nodes are counted after each load.
//
// Frame: one frame (update, render, swap) of a world of 1,000 or 10,000
// crates spread over a square the camera looks down on, every crate in view;
// time_per_object is the frame over the crates, in seconds.

#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef VELMORA_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

#include "api/Engine.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "players/Player.h"
#include "world/editor/Editor.h"
#include "world/World.h"

#ifndef VELMORA_BENCH_SOURCE_DIR
#define VELMORA_BENCH_SOURCE_DIR "."
#endif

namespace {

std::string root;
Velmora::Engine *running = nullptr;

const char *crate_node =
	"  <node type=\"ObjectMesh\" name=\"crate_%d\">\n"
	"   <mesh>first_game/crate.mesh</mesh>\n"
	"   <surface name=\"box\" material=\"arena_crate\"/>\n"
	"   <transform>1 0 0 0 0 1 0 0 0 0 1 0 %g %g %g 1</transform>\n"
	"  </node>\n";

std::string world_head() {
	return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<world version=\"1.09\">\n"
		" <materials>\n  <library>first_game/arena.mat</library>\n </materials>\n <editor>\n";
}

// 1,000 dummies of 9 crates each, on a 100 m square; with dummies only,
// the crates are dummies too
void write_load_world(const std::string &path,int dummies) {
	std::string s = world_head();
	char buf[512];
	int id = 0;
	for(int g = 0; g < 1000; g++) {
		float x = (float)(g % 32) * 3.0f - 48.0f;
		float y = (float)(g / 32) * 3.0f - 48.0f;
		snprintf(buf,sizeof(buf),"  <node type=\"NodeDummy\" name=\"group_%d\">\n   <transform>1 0 0 0 0 1 0 0 0 0 1 0 %g %g 0 1</transform>\n",g,x,y);
		s += buf;
		for(int i = 0; i < 9; i++) {
			if(dummies) snprintf(buf,sizeof(buf),"  <node type=\"NodeDummy\" name=\"crate_%d\">\n   <transform>1 0 0 0 0 1 0 0 0 0 1 0 %g %g %g 1</transform>\n  </node>\n",
				id++,(double)(i % 3) - 1.0,(double)(i / 3) - 1.0,0.35);
			else snprintf(buf,sizeof(buf),crate_node,id++,(double)(i % 3) - 1.0,(double)(i / 3) - 1.0,0.35);
			s += buf;
		}
		s += "  </node>\n";
	}
	s += " </editor>\n</world>\n";
	std::ofstream(path,std::ios::binary) << s;
}

// num crates on a square of side 1 m per crate, a camera high above
void write_frame_world(const std::string &path,int num) {
	std::string s = world_head();
	int side = (int)ceil(sqrt((double)num));
	float half = (float)side * 0.5f;
	float height = half / tanf(30.0f * 3.14159265f / 180.0f) * 1.2f;
	char buf[512];
	snprintf(buf,sizeof(buf),"  <node type=\"PlayerDummy\" name=\"camera\">\n   <fov>60</fov>\n   <zfar>%g</zfar>\n"
		"   <transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 %g 1</transform>\n  </node>\n",height * 2.0f,height);
	s += buf;
	for(int i = 0; i < num; i++) {
		snprintf(buf,sizeof(buf),crate_node,i,(double)(i % side) - half + 0.5,(double)(i / side) - half + 0.5,0.35);
		s += buf;
	}
	s += " </editor>\n</world>\n";
	std::ofstream(path,std::ios::binary) << s;
}

// the engine once per run, in a data directory of its own that sees the
// repository's core and first game data
Velmora::Engine *engineBench_start() {
	if(running) return running;
	char pattern[] = "/tmp/velmora-engine-bench-XXXXXX";
	if(mkdtemp(pattern) == nullptr) return nullptr;
	root = pattern;
	std::string data = root + "/data/";
	std::string source = VELMORA_BENCH_SOURCE_DIR;
	std::string make = "mkdir -p '" + data + "bench' '" + root + "/home' && ln -s '" + source + "/data/core' '" + data + "core' && ln -s '" +
		source + "/data/first_game' '" + data + "first_game'";
	if(system(make.c_str()) != 0) return nullptr;
	const char *script = "int init() { return 1; }\nint shutdown() { return 1; }\nint update() { return 1; }\nint render() { return 1; }\n";
	// the renderer's and the default materials, as the engine's own system script loads them
	std::ofstream(data + "bench/system.cpp",std::ios::binary) << "int init() {\n"
		"\tengine.materials.load(\"core/materials/render.mat\");\n\tengine.materials.load(\"core/materials/default.mat\");\n"
		"\treturn 1;\n}\nint shutdown() { return 1; }\nint update() { return 1; }\nint render() { return 1; }\n";
	for(const char *name : { "load", "load_dummies", "frame_1000", "frame_10000" }) std::ofstream(data + "bench/" + name + ".cpp",std::ios::binary) << script;
	write_load_world(data + "bench/load.world",0);
	write_load_world(data + "bench/load_dummies.world",1);
	write_frame_world(data + "bench/frame_1000.world",1000);
	write_frame_world(data + "bench/frame_10000.world",10000);
	setenv("HOME",(root + "/home").c_str(),1);
	std::vector<std::string> args = { "bench_engine", "-video_app", "null", "-sound_app", "null",
		"-data_path", root + "/", "-system_script", "bench/system.cpp" };
	std::vector<char*> argv;
	for(std::string &a : args) argv.push_back(&a[0]);
	argv.push_back(nullptr);
	running = Velmora::Engine::init(VELMORA_VERSION,(int)args.size(),argv.data(),"velmora_engine_bench",nullptr);
	return running;
}

void BM_WorldLoad(benchmark::State &state,const char *name) {
	if(engineBench_start() == nullptr) {
		state.SkipWithError("the engine does not start");
		return;
	}
	if(engine.world->loadWorld(name) == 0) {
		state.SkipWithError("the world does not load");
		return;
	}
	for(auto _ : state) {
		if(engine.world->loadWorld(name) == 0) {
			state.SkipWithError("the world does not load");
			return;
		}
	}
	state.counters["nodes"] = (double)engine.editor->getNumNodes();
}

#ifdef VELMORA_HAVE_PUGIXML
void BM_WorldLoadPugixml(benchmark::State &state,const char *name) {
	if(engineBench_start() == nullptr) {
		state.SkipWithError("the engine does not start");
		return;
	}
	std::string path = root + "/data/" + name + ".world";
	size_t nodes = 0;
	for(auto _ : state) {
		pugi::xml_document doc;
		if(!doc.load_file(path.c_str())) {
			state.SkipWithError("pugixml can't parse the world");
			return;
		}
		nodes = doc.select_nodes("//node").size();
	}
	state.counters["nodes"] = (double)nodes;
}
#endif

void BM_Frame(benchmark::State &state) {
	Velmora::Engine *e = engineBench_start();
	if(e == nullptr) {
		state.SkipWithError("the engine does not start");
		return;
	}
	int num = (int)state.range(0);
	std::string name = "bench/frame_" + std::to_string(num);
	if(engine.world->loadWorld(name.c_str()) == 0) {
		state.SkipWithError("the world does not load");
		return;
	}
	Player *camera = dynamic_cast<Player*>(engine.editor->getNodeByName("camera"));
	if(camera == nullptr) {
		state.SkipWithError("the world has no camera");
		return;
	}
	engine.game->setPlayer(camera);
	for(int i = 0; i < 10; i++) {
		e->update();
		e->render();
		e->swap();
	}
	for(auto _ : state) {
		e->update();
		e->render();
		e->swap();
	}
	state.counters["time_per_object"] = benchmark::Counter((double)num,benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK_CAPTURE(BM_WorldLoad,crates,"bench/load")->Name("WorldLoad/crates/Velmora")->Unit(benchmark::kMillisecond);
#ifdef VELMORA_HAVE_PUGIXML
BENCHMARK_CAPTURE(BM_WorldLoadPugixml,crates,"bench/load")->Name("WorldLoad/crates/pugixml")->Unit(benchmark::kMillisecond);
#endif
BENCHMARK_CAPTURE(BM_WorldLoad,dummies,"bench/load_dummies")->Name("WorldLoad/dummies/Velmora")->Unit(benchmark::kMillisecond);
#ifdef VELMORA_HAVE_PUGIXML
BENCHMARK_CAPTURE(BM_WorldLoadPugixml,dummies,"bench/load_dummies")->Name("WorldLoad/dummies/pugixml")->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_Frame)->Name("Frame/crates")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

int main(int argc,char **argv) {
	benchmark::Initialize(&argc,argv);
	if(benchmark::ReportUnrecognizedArguments(argc,argv)) return 1;
	// the engine echoes its log on the standard output: the lines of the
	// benchmark go to a copy of it taken before
	int out = dup(1);
	if(out < 0 || freopen("/dev/null","w",stdout) == nullptr) return 1;
	std::ofstream lines("/dev/fd/" + std::to_string(out));
	benchmark::ConsoleReporter reporter(isatty(out) ? benchmark::ConsoleReporter::OO_Defaults : benchmark::ConsoleReporter::OO_None);
	reporter.SetOutputStream(&lines);
	reporter.SetErrorStream(&lines);
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	if(running) Velmora::Engine::shutdown();
	if(root.compare(0,26,"/tmp/velmora-engine-bench-") == 0) {
		std::string remove = "rm -rf '" + root + "'";
		if(system(remove.c_str()) != 0) return 1;
	}
	return 0;
}
