// Zip packages: the file system side by side with libzip on the same zips.
//
// Twenty packages of 5,000 deflated members each are written once with
// minizip's zip API. Workloads:
//   MountRead  mount (scan and list) all packages, then open and read every
//              member by name
//   Read       the packages stay mounted; open and read every member by name
// libzip opens the archives with zip_open and finds members with zip_fopen
// (its own name lookup). A summary with the time ratio to libzip is printed
// at the end.

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <zip.h>
#undef ZIP_EXTERN
#include <minizip/zip.h>

#include "engine/Engine.h"
#include "filesystem/File.h"
#include "filesystem/FileSystem.h"

namespace {

enum {
	NUM_PACKAGES = 20,
	NUM_MEMBERS = 5000,
};

/*
 */
struct Data {
	std::string root;
	std::vector<std::string> packages;		// paths relative to root
	// members[p] belongs to packages[p]. Each name carries its package number, as in
	// dir3/p02_m0013.dat, so a name is unique over all packages and can be opened without saying
	// which zip holds it.
	std::vector<std::vector<std::string>> members;
	// Sum of the uncompressed member sizes, so throughput counts the bytes delivered and not those
	// stored in the zips.
	size_t bytes = 0;
	
	Data() {
		char pattern[] = "/tmp/velmora-zipbench-XXXXXX";
		root = std::string(mkdtemp(pattern)) + "/";
		std::string data = root + "data/";
		mkdir(data.c_str(), 0755);
		std::string content;
		for(int p = 0; p < NUM_PACKAGES; p++) {
			char name[64];
			snprintf(name, sizeof(name), "data/pack%02d.zip", p);
			packages.push_back(name);
			members.emplace_back();
			zipFile z = zipOpen((root + name).c_str(), 0);
			for(int m = 0; m < NUM_MEMBERS; m++) {
				char member[64];
				snprintf(member, sizeof(member), "dir%d/p%02d_m%04d.dat", m % 10, p, m);
				members[p].push_back(member);
				// 200 to 1800 bytes of text that deflates to about half
				size_t size = 200 + (m * 7919u + p * 104729u) % 1600;
				// Member 1 of package 0 gets 200 + 7919 % 1600 = 1719 bytes; the largest possible
				// is 1799.
				content.resize(size);
				unsigned x = m * 2654435761u + p;
				for(size_t i = 0; i < size; i++) {
					x = x * 1103515245u + 12345u;
					// Sixteen letters, a to p, carry four bits in each eight-bit byte, which is
					// where the halving comes from. The value is taken from bit 16 up because the
					// low bits of such a generator repeat after short periods.
					content[i] = (char)('a' + ((x >> 16) % 16));
				}
				zip_fileinfo info = {};
				zipOpenNewFileInZip(z, member, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
				zipWriteInFileInZip(z, content.data(), (unsigned)size);
				zipCloseFileInZip(z);
				bytes += size;
			}
			// Writes the central directory; without it the zip has no member list and can't be
			// opened.
			zipClose(z, nullptr);
		}
	}
	~Data() {
		std::string cmd = "rm -rf '" + root + "'";
		if(system(cmd.c_str()) != 0) { }
	}
};

Data &data() {
	// Built on the first call and removed from disk at program exit.
	static Data d;
	return d;
}

// the real time of one iteration of each benchmark, for the summary
std::map<std::string, double> &results() {
	static std::map<std::string, double> r;
	return r;
}

struct Measure {
	explicit Measure(benchmark::State &state, const char *name) : state(state), name(name) { }
	~Measure() {
		// The library may call a benchmark several times while it settles the iteration count.
		// Each call overwrites the entry, so the summary shows the mean of the last one.
		if(iterations) results()[name] = seconds / iterations;
		state.SetBytesProcessed((int64_t)data().bytes * state.iterations());
		state.counters["members"] = NUM_PACKAGES * NUM_MEMBERS;
	}
	void begin() { start = std::chrono::steady_clock::now(); }
	void end() {
		seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		iterations++;
	}
	benchmark::State &state;
	const char *name;
	std::chrono::steady_clock::time_point start;
	double seconds = 0.0;
	int iterations = 0;
};

/*
 */
struct Engine_ {
	// Must outlive the FileSystem made over it: the benchmarks declare it first and delete the
	// file system before it goes out of scope.
	Engine_() {
		if(chdir(data().root.c_str()) != 0) abort();
		core = new Engine();
		core->setAppPath(data().root.c_str());
		engine.engine = core;
	}
	~Engine_() {
		engine.engine = nullptr;
		delete core;
	}
	Engine *core;
};

// Needs a mounted file system in engine.filesystem. The buffer only grows and is kept by the
// caller, so after the first pass no more allocations come from it.
size_t readAllVelmora(std::vector<char> &buffer) {
	size_t total = 0;
	for(int p = 0; p < NUM_PACKAGES; p++) {
		for(const std::string &name : data().members[p]) {
			File file;
			if(file.open(name.c_str(), "rb") == 0) abort();
			int size = file.getSize();
			if(buffer.size() < (size_t)size) buffer.resize(size);
			total += file.read(buffer.data(), 1, size);
			file.close();
		}
	}
	return total;
}

// archives[p] must be the opened packages[p], as each lookup searches that one archive only.
// zip_stat comes first because the uncompressed size is needed for the read.
size_t readAllLibzip(zip_t **archives, std::vector<char> &buffer) {
	size_t total = 0;
	for(int p = 0; p < NUM_PACKAGES; p++) {
		for(const std::string &name : data().members[p]) {
			zip_stat_t st;
			if(zip_stat(archives[p], name.c_str(), 0, &st) != 0) abort();
			zip_file_t *file = zip_fopen(archives[p], name.c_str(), 0);
			if(file == nullptr) abort();
			if(buffer.size() < st.size) buffer.resize(st.size);
			total += zip_fread(file, buffer.data(), st.size);
			zip_fclose(file);
		}
	}
	return total;
}

void openLibzip(zip_t **archives) {
	for(int p = 0; p < NUM_PACKAGES; p++) {
		archives[p] = zip_open((data().root + data().packages[p]).c_str(), ZIP_RDONLY, nullptr);
		if(archives[p] == nullptr) abort();
	}
}

void closeLibzip(zip_t **archives) {
	// Frees the archive without writing anything back, which suits archives opened read only.
	for(int p = 0; p < NUM_PACKAGES; p++) zip_discard(archives[p]);
}

/*
 */
void BM_Velmora_MountRead(benchmark::State &state) {
	Engine_ e;
	std::vector<char> buffer;
	Measure measure(state, "MountRead/velmora");
	for(auto _ : state) {
		measure.begin();
		FileSystem *fs = new FileSystem();
		engine.filesystem = fs;
		// The count check stops the run if the scan missed a package, before the reads begin.
		if(fs->init(nullptr) == 0 || fs->getNumZipPackages() != NUM_PACKAGES) abort();
		benchmark::DoNotOptimize(readAllVelmora(buffer));
		// Cleared before the delete so that the global never points at a freed file system.
		engine.filesystem = nullptr;
		delete fs;
		measure.end();
	}
}

void BM_Libzip_MountRead(benchmark::State &state) {
	std::vector<char> buffer;
	zip_t *archives[NUM_PACKAGES];
	Measure measure(state, "MountRead/libzip");
	for(auto _ : state) {
		measure.begin();
		openLibzip(archives);
		benchmark::DoNotOptimize(readAllLibzip(archives, buffer));
		closeLibzip(archives);
		measure.end();
	}
}

void BM_Velmora_Read(benchmark::State &state) {
	Engine_ e;
	std::vector<char> buffer;
	FileSystem *fs = new FileSystem();
	engine.filesystem = fs;
	if(fs->init(nullptr) == 0) abort();
	// Made after the mount, and begin() runs only inside the loop, so the summary's time covers
	// the reads alone.
	Measure measure(state, "Read/velmora");
	for(auto _ : state) {
		measure.begin();
		benchmark::DoNotOptimize(readAllVelmora(buffer));
		measure.end();
	}
	engine.filesystem = nullptr;
	delete fs;
}

void BM_Libzip_Read(benchmark::State &state) {
	std::vector<char> buffer;
	zip_t *archives[NUM_PACKAGES];
	openLibzip(archives);
	Measure measure(state, "Read/libzip");
	for(auto _ : state) {
		measure.begin();
		benchmark::DoNotOptimize(readAllLibzip(archives, buffer));
		measure.end();
	}
	closeLibzip(archives);
}

BENCHMARK(BM_Velmora_MountRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Libzip_MountRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Velmora_Read)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Libzip_Read)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv) {
	// Writes the packages before any benchmark runs; otherwise the first one to call data() would
	// pay for it.
	data();
	benchmark::Initialize(&argc, argv);
	if(benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	
	std::map<std::string, double> &r = results();
	printf("\nTime relative to libzip on the same zips (below 1 is faster):\n");
	for(const char *work : {"MountRead", "Read"}) {
		auto v = r.find(std::string(work) + "/velmora");
		auto l = r.find(std::string(work) + "/libzip");
		// A benchmark left out by a filter has no entry, so its pair is skipped; the last test
		// keeps the division below valid.
		if(v == r.end() || l == r.end() || l->second <= 0.0) continue;
		// With 300 ms against 400 ms the ratio prints as 0.75.
		printf("  %-10s velmora %8.1f ms  libzip %8.1f ms  ratio %.2f\n", work, v->second * 1e3, l->second * 1e3, v->second / l->second);
	}
	return 0;
}
