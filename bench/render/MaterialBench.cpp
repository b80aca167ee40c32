// Material libraries: loading 5,000 generated materials (parents and
// children, states, permutations, textures, parameters) into the manager,
// side by side with pugixml parsing the same file into its tree. The
// manager's load includes its own XML parse, so the ratio is what the
// material records cost on top of a plain parse. A summary with the ratio is
// printed at the end.

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <string>

#ifdef VELMORA_HAVE_PUGIXML
	#include <pugixml.hpp>
#endif

#include "base/Xml.h"
#include "engine/Engine.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"

namespace {

const int NUM_MATERIALS = 5000;

// one root in ten, the others children of the last root
std::string generate() {
	std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<materials version=\"1.05\">\n";
	char buf[4096];
	for(int i = 0; i < NUM_MATERIALS; i++) {
		if(i % 10 == 0) {
			snprintf(buf,sizeof(buf),
				"\t<material name=\"root_%d\">\n"
				"\t\t<blend src=\"src_alpha\" dest=\"one_minus_src_alpha\"/>\n"
				"\t\t<options order=\"%d\" alpha_test=\"1\" two_sided=\"0\"/>\n"
				"\t\t<state name=\"emission\" shared=\"1\">0</state>\n"
				"\t\t<state name=\"quality\" type=\"switch\" items=\"low,mid,high\">1</state>\n"
				"\t\t<shader pass=\"deferred\" object=\"mesh\" vertex=\"mesh.vert\" fragment=\"deferred.frag\" alpha_test_defines=\"0,ALPHA_TEST\" quality_defines=\"LOW,MID,HIGH\"/>\n"
				"\t\t<shader pass=\"ambient\" object=\"mesh\" vertex=\"mesh.vert\" fragment=\"ambient.frag\" emission_defines=\"0,EMISSION\" two_sided_defines=\"ONE,TWO\"/>\n"
				"\t\t<shader pass=\"light_omni\" vertex=\"mesh.vert\" fragment=\"omni.frag\" defines=\"OMNI\"/>\n"
				"\t\t<bind object=\"mesh_skinned\" to=\"mesh\"/>\n"
				"\t\t<texture name=\"diffuse\" unit=\"0\" pass=\"deferred,ambient\" wrap=\"clamp\" filter=\"trilinear\">textures/d_%d.png</texture>\n"
				"\t\t<texture name=\"normal\" unit=\"1\" emission=\"0,1\">textures/n_%d.png</texture>\n"
				"\t\t<parameter name=\"diffuse_color\" type=\"color\" shared=\"1\">1 0.5 0.25 1</parameter>\n"
				"\t\t<parameter name=\"specular_power\" type=\"slider\" min=\"1\" max=\"64\" flags=\"log10\">16</parameter>\n"
				"\t\t<description>generated root %d</description>\n"
				"\t</material>\n",i,i % 7,i,i,i);
		} else {
			snprintf(buf,sizeof(buf),
				"\t<material name=\"child_%d\" parent=\"root_%d\">\n"
				"\t\t<options two_sided=\"%d\" cast_shadow=\"0\"/>\n"
				"\t\t<state name=\"emission\">%d</state>\n"
				"\t\t<texture name=\"diffuse\">textures/c_%d.png</texture>\n"
				"\t\t<parameter name=\"diffuse_color\">0.%d 0.5 0.5 1</parameter>\n"
				"\t</material>\n",i,i / 10 * 10,i & 1,(i >> 1) & 1,i,i % 10);
		}
		out += buf;
	}
	out += "</materials>\n";
	return out;
}

const std::string &path() {
	static std::string name;
	if(name.empty()) {
		name = "/tmp/velmora_material_bench_" + std::to_string((int)getpid()) + ".mat";
		std::string text = generate();
		FILE *file = fopen(name.c_str(),"wb");
		fwrite(text.data(),1,text.size(),file);
		fclose(file);
		atexit([]() { unlink(path().c_str()); });
	}
	return name;
}

double velmora_ns = 0.0;
double pugixml_ns = 0.0;

// the manager's whole load: parse, records, permutations, name map
void BM_MaterialManagerLoad(benchmark::State &state) {
	const std::string &name = path();
	// no back end: image textures keep their names without loading files
	engine.render_manager = nullptr;
	engine.expression = nullptr;
	FILE *saved = stdout;
	long long shaders = 0;
	double total = 0.0;
	long long runs = 0;
	for(auto _ : state) {
		MaterialManager *manager = new MaterialManager();
		engine.material_manager = manager;
		// the summary line would be timed as well
		stdout = fopen("/dev/null","w");
		auto begin = std::chrono::steady_clock::now();
		if(manager->load(name.c_str()) == 0) state.SkipWithError("can't load");
		total += std::chrono::duration<double,std::nano>(std::chrono::steady_clock::now() - begin).count();
		fclose(stdout);
		stdout = saved;
		shaders = 0;
		for(int i = 0; i < manager->getNumMaterials(0); i++) shaders += manager->getMaterial(0,i)->getNumShaders();
		state.PauseTiming();
		engine.material_manager = nullptr;
		delete manager;
		state.ResumeTiming();
		runs++;
	}
	if(runs) velmora_ns = total / runs;
	state.counters["materials"] = NUM_MATERIALS;
	state.counters["shaders"] = (double)shaders;
}
BENCHMARK(BM_MaterialManagerLoad)->Unit(benchmark::kMillisecond);

// the engine's own parse of the same file, for the split of the manager's time
double xml_ns = 0.0;
void BM_XmlLoadFile(benchmark::State &state) {
	const std::string &name = path();
	long long runs = 0;
	auto begin = std::chrono::steady_clock::now();
	for(auto _ : state) {
		Xml xml;
		if(xml.load(name.c_str()) == 0) state.SkipWithError("can't parse");
		runs++;
	}
	auto end = std::chrono::steady_clock::now();
	if(runs) xml_ns = std::chrono::duration<double,std::nano>(end - begin).count() / runs;
}
BENCHMARK(BM_XmlLoadFile)->Unit(benchmark::kMillisecond);

#ifdef VELMORA_HAVE_PUGIXML
void BM_PugixmlLoadFile(benchmark::State &state) {
	const std::string &name = path();
	long long runs = 0;
	auto begin = std::chrono::steady_clock::now();
	for(auto _ : state) {
		pugi::xml_document document;
		if(!document.load_file(name.c_str())) state.SkipWithError("can't parse");
		benchmark::DoNotOptimize(document.first_child());
		runs++;
	}
	auto end = std::chrono::steady_clock::now();
	if(runs) pugixml_ns = std::chrono::duration<double,std::nano>(end - begin).count() / runs;
}
BENCHMARK(BM_PugixmlLoadFile)->Unit(benchmark::kMillisecond);
#endif

struct Summary {
	~Summary() {
		if(velmora_ns > 0.0 && pugixml_ns > 0.0) {
			fprintf(stderr,"material library of %d materials: manager load %.2f ms (its XML parse alone %.2f ms), pugixml parse %.2f ms, ratio %.2f\n",
				NUM_MATERIALS,velmora_ns / 1e6,xml_ns / 1e6,pugixml_ns / 1e6,velmora_ns / pugixml_ns);
		}
	}
} summary;

} // namespace
