// Xml: the engine's text reader and writer side by side with pugixml on a
// 20 MB world-like document, and the binary form against the text form.
//
// Workloads:
//   Parse      the text from memory into a tree, the tree freed in the loop;
//              pugixml copies the text first (load_buffer), as it parses in place
//   Write      the tree to tab-indented text in memory
//   LoadFile   whole files from the page cache: Xml::load of the text file,
//              Xml::load of the same tree in the binary form, pugixml load_file;
//              each tree is freed in the loop
// A summary with the ratios is printed at the end.

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>

#ifdef VELMORA_HAVE_PUGIXML
	#include <pugixml.hpp>
#endif

#include "base/Memory.h"
#include "base/Xml.h"
#include "filesystem/FileSystemAccess.h"

namespace {

// the foundation reaches files through the access of a layer above: here
// the file system's, as every engine program has it
FileSystemAccess files;

/******************************************************************************\
*
* Document
*
\******************************************************************************/

const size_t DOCUMENT_SIZE = 20 << 20;

// nodes with arguments, matrices, surfaces, nested lights, some entities
void appendNode(std::string &out, int id, int depth) {
	char buf[1024];
	std::string tabs(depth, '\t');
	snprintf(buf, sizeof(buf), "%s<node type=\"%s\" id=\"%d\" name=\"node_%d &amp; part\">\n",
		tabs.c_str(), (id % 4) ? "ObjectMesh" : "NodeDummy", id, id);
	out += buf;
	snprintf(buf, sizeof(buf), "%s\t<mesh>meshes/object_%d.mesh</mesh>\n", tabs.c_str(), id % 97);
	out += buf;
	snprintf(buf, sizeof(buf), "%s\t<surface name=\"body\" material=\"mat_%d\" property=\"surface_base\" enabled=\"1\"/>\n", tabs.c_str(), id % 50);
	out += buf;
	snprintf(buf, sizeof(buf), "%s\t<surface name=\"glass\" material=\"glass\" property=\"surface_base\">\n%s\t\t<parameter name=\"alpha\">%g</parameter>\n%s\t</surface>\n",
		tabs.c_str(), tabs.c_str(), (id % 10) * 0.1, tabs.c_str());
	out += buf;
	snprintf(buf, sizeof(buf), "%s\t<transform>1 0 0 0 0 1 0 0 0 0 1 0 %g %g %g 1</transform>\n",
		tabs.c_str(), id * 0.5, -id * 0.25, (id % 100) * 0.125);
	out += buf;
	if(id % 3 == 0) {
		snprintf(buf, sizeof(buf), "%s\t<node type=\"LightOmni\" id=\"%d\" name=\"light_%d\">\n%s\t\t<color>1 0.5 0.25 1</color>\n%s\t\t<radius>%d</radius>\n%s\t</node>\n",
			tabs.c_str(), id + 1000000, id, tabs.c_str(), tabs.c_str(), id % 30 + 1, tabs.c_str());
		out += buf;
	}
	if(id % 25 == 0) {
		snprintf(buf, sizeof(buf), "%s\t<script><![CDATA[if(a < b && c > d) run(%d);]]></script>\n", tabs.c_str(), id);
		out += buf;
	}
	snprintf(buf, sizeof(buf), "%s</node>\n", tabs.c_str());
	out += buf;
}

struct Document {
	Document() {
		text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<world version=\"1.00\">\n\t<!-- generated -->\n";
		for(int id = 0; text.size() < DOCUMENT_SIZE; id++) appendNode(text, id, 1);
		text += "</world>\n";
		char dir_pattern[] = "/tmp/velmora-xmlbench-XXXXXX";
		const char *d = mkdtemp(dir_pattern);
		dir = d ? d : "/tmp";
		text_path = dir + "/world.xml";
		binary_path = dir + "/world.bin";
		FILE *file = fopen(text_path.c_str(), "wb");
		if(file) {
			fwrite(text.data(), 1, text.size(), file);
			fclose(file);
		}
		Xml xml;
		if(xml.load(text_path.c_str()) == 0 || xml.save(binary_path.c_str(), 1) == 0) {
			fprintf(stderr, "XmlBench: can't prepare the documents in %s\n", dir.c_str());
		}
	}
	~Document() {
		unlink(text_path.c_str());
		unlink(binary_path.c_str());
		rmdir(dir.c_str());
	}
	std::string text;
	std::string dir;
	std::string text_path;
	std::string binary_path;
};

Document &document() {
	static Document doc;
	return doc;
}

/******************************************************************************\
*
* Results
*
\******************************************************************************/

// seconds per iteration of the last run of each benchmark, on average and
// at best: the best is what a busy machine disturbs least
class Results {
	public:
		~Results() { print(); }
		
		void set(const std::string &name, double seconds, double best) {
			times[name] = seconds;
			bests[name] = best;
		}
		// kept here: the document is gone by the time the summary prints
		double megabytes = 0.0;
		
		void print() {
			if(times.empty()) return;
			printf("\nXml on a %.1f MB world-like document (ms per run, mean and best; ratio below 1 is faster):\n", megabytes);
			ratio("Parse: velmora / pugixml", "Parse/velmora", "Parse/pugixml");
			ratio("Write: velmora / pugixml", "Write/velmora", "Write/pugixml");
			ratio("LoadFile: velmora / pugixml", "LoadFile/velmora_text", "LoadFile/pugixml");
			ratio("LoadFile: binary / text", "LoadFile/velmora_binary", "LoadFile/velmora_text");
			ratio("LoadFile: binary / pugixml", "LoadFile/velmora_binary", "LoadFile/pugixml");
			fflush(stdout);
		}
		
	private:
		void ratio(const char *label, const std::string &a, const std::string &b) {
			double ta = get(times, a), tb = get(times, b);
			double ba = get(bests, a), bb = get(bests, b);
			printf("  %-30s %10.2f ms %10.2f ms   ratio %.3f   best %8.2f ms %8.2f ms   ratio %.3f\n",
				label, ta * 1e3, tb * 1e3, ta / tb, ba * 1e3, bb * 1e3, ba / bb);
		}
		static double get(const std::map<std::string, double> &m, const std::string &name) {
			auto it = m.find(name);
			return (it != m.end()) ? it->second : NAN;
		}
		
		std::map<std::string, double> times;
		std::map<std::string, double> bests;
};

Results results;

template <class F> void measure(benchmark::State &state, const char *name, F run) {
	double total = 0.0;
	double best = INFINITY;
	int64_t count = 0;
	for(auto _ : state) {
		auto begin = std::chrono::steady_clock::now();
		run();
		double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
		total += seconds;
		best = std::min(best, seconds);
		count++;
	}
	if(count) results.set(name, total / (double)count, best);
	results.megabytes = document().text.size() / 1048576.0;
	state.SetBytesProcessed((int64_t)document().text.size() * count);
}

/******************************************************************************\
*
* Workloads
*
\******************************************************************************/

void ParseVelmora(benchmark::State &state) {
	const std::string &text = document().text;
	measure(state, "Parse/velmora", [&]() {
		Xml *xml = new Xml();
		xml->parse(text.c_str());
		benchmark::DoNotOptimize(xml->getNumChilds());
		delete xml;
	});
}

void WriteVelmora(benchmark::State &state) {
	Xml xml;
	xml.parse(document().text.c_str());
	measure(state, "Write/velmora", [&]() {
		String out;
		xml.get_formatted_sub_tree(out, 0);
		benchmark::DoNotOptimize(out.size());
	});
}

void LoadTextVelmora(benchmark::State &state) {
	measure(state, "LoadFile/velmora_text", [&]() {
		Xml xml;
		benchmark::DoNotOptimize(xml.load(document().text_path.c_str()));
	});
}

void LoadBinaryVelmora(benchmark::State &state) {
	measure(state, "LoadFile/velmora_binary", [&]() {
		Xml xml;
		benchmark::DoNotOptimize(xml.load(document().binary_path.c_str()));
	});
}

#ifdef VELMORA_HAVE_PUGIXML

struct StringWriter : pugi::xml_writer {
	std::string out;
	void write(const void *data, size_t size) override { out.append((const char*)data, size); }
};

void ParsePugixml(benchmark::State &state) {
	const std::string &text = document().text;
	measure(state, "Parse/pugixml", [&]() {
		pugi::xml_document *doc = new pugi::xml_document();
		doc->load_buffer(text.data(), text.size());
		benchmark::DoNotOptimize(doc->first_child());
		delete doc;
	});
}

void WritePugixml(benchmark::State &state) {
	pugi::xml_document doc;
	doc.load_buffer(document().text.data(), document().text.size());
	measure(state, "Write/pugixml", [&]() {
		StringWriter writer;
		doc.save(writer, "\t", pugi::format_default);
		benchmark::DoNotOptimize(writer.out.size());
	});
}

void LoadTextPugixml(benchmark::State &state) {
	measure(state, "LoadFile/pugixml", [&]() {
		pugi::xml_document doc;
		benchmark::DoNotOptimize(doc.load_file(document().text_path.c_str()));
	});
}

#endif

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

int registerAll() {
	Memory::init();
	auto add = [](const char *name, void (*function)(benchmark::State&)) {
		benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
	};
	// each workload beside its peer's, so that both meet the same load
	add("Xml/Parse/velmora", ParseVelmora);
#ifdef VELMORA_HAVE_PUGIXML
	add("Xml/Parse/pugixml", ParsePugixml);
#endif
	add("Xml/Write/velmora", WriteVelmora);
#ifdef VELMORA_HAVE_PUGIXML
	add("Xml/Write/pugixml", WritePugixml);
#endif
	add("Xml/LoadFile/velmora_text", LoadTextVelmora);
	add("Xml/LoadFile/velmora_binary", LoadBinaryVelmora);
#ifdef VELMORA_HAVE_PUGIXML
	add("Xml/LoadFile/pugixml", LoadTextPugixml);
#else
	fprintf(stderr, "XmlBench: pugixml not found, the peer is not measured\n");
#endif
	return 0;
}

int registered = registerAll();

} // namespace
