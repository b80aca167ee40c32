// Memory: the engine allocator side by side with glibc malloc and mimalloc.
//
// mimalloc is opened with dlopen(RTLD_LOCAL) and called through mi_malloc and
// mi_free: linking it normally would replace malloc in the whole process and
// the glibc baseline would measure mimalloc too.
//
// Workloads:
//   SmallChurn    blocks of 4 to 128 bytes replaced at random in a ring of 1024
//   MixedLongLived  8 B to 4 KB (log-uniform), a churning window of 4096 blocks
//                 over 20000 long-lived ones that are replaced slowly
//   LiveTrees     750000 resident blocks of 8 B to 512 B (three document trees)
//                 while a fourth tree of 16384 blocks is built and freed in
//                 build order: thousands of chunks per fixed class
//   PoolStream    50000 live objects of 128 bytes, one freed alternately from
//                 the first and the last quarter and one made at each step:
//                 for the engine, a class pool of 64-object chunks
//                 (Allocator<T,64>), whose make takes the first chunk with room;
//                 PoolStream1k, 100k and 1M the same with that many live
// Each benchmark counts one allocation and one release as one item. A summary
// with the ratio of every allocator to glibc is printed at the end.

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "base/Allocator.h"
#include "base/Memory.h"

namespace {

/******************************************************************************\
*
* Allocators
*
\******************************************************************************/

enum Kind {
	GLIBC = 0,
	VELMORA,
	MIMALLOC,
	NUM_KINDS,
};

const char *kind_names[NUM_KINDS] = { "glibc", "velmora", "mimalloc" };

typedef void *(*MiMalloc)(size_t);
typedef void (*MiFree)(void*);

MiMalloc mi_malloc_ptr = nullptr;
MiFree mi_free_ptr = nullptr;

bool openMimalloc() {
	static const char *names[] = { "libmimalloc.so.2", "libmimalloc.so" };
	for(const char *name : names) {
		void *handle = dlopen(name,RTLD_NOW | RTLD_LOCAL);
		if(handle == nullptr) continue;
		mi_malloc_ptr = (MiMalloc)dlsym(handle,"mi_malloc");
		mi_free_ptr = (MiFree)dlsym(handle,"mi_free");
		if(mi_malloc_ptr && mi_free_ptr) return true;
	}
	return false;
}

template <int K> struct Alloc;

template <> struct Alloc<GLIBC> {
	static inline void *allocate(unsigned int size) { return malloc(size); }
	static inline void release(void *ptr) { free(ptr); }
};

template <> struct Alloc<VELMORA> {
	static inline void *allocate(unsigned int size) { return Memory::allocate(size); }
	static inline void release(void *ptr) { Memory::deallocate(ptr); }
};

template <> struct Alloc<MIMALLOC> {
	static inline void *allocate(unsigned int size) { return mi_malloc_ptr(size); }
	static inline void release(void *ptr) { mi_free_ptr(ptr); }
};

/******************************************************************************\
*
* Results
*
\******************************************************************************/

/* Operations per second of the last run of each benchmark, summed over its
 * threads: thread 0 clears the sum before the start barrier, every thread adds
 * its own rate after the stop barrier.
 */
class Results {
	public:
		~Results() { print(); }
		
		void reset(const std::string &name) {
			std::lock_guard<std::mutex> lock(mutex);
			rates[name] = 0.0;
		}
		void add(const std::string &name,double rate) {
			std::lock_guard<std::mutex> lock(mutex);
			rates[name] += rate;
		}
		
		void print() {
			if(rates.empty()) return;
			printf("\nTime per operation relative to glibc malloc (below 1 is faster):\n");
			printf("%-24s %12s %12s %12s %10s %10s\n","workload","glibc ns","velmora ns","mimalloc ns","velmora","mimalloc");
			for(const std::string &workload : workloads) {
				double ns[NUM_KINDS];
				for(int k = 0; k < NUM_KINDS; k++) {
					auto it = rates.find(workload + "/" + kind_names[k]);
					ns[k] = (it != rates.end() && it->second > 0.0) ? 1e9 / it->second : NAN;
				}
				printf("%-24s %12.2f %12.2f %12.2f %10.2f %10.2f\n",workload.c_str(),ns[GLIBC],ns[VELMORA],ns[MIMALLOC],ns[VELMORA] / ns[GLIBC],ns[MIMALLOC] / ns[GLIBC]);
			}
			fflush(stdout);
		}
		
		std::vector<std::string> workloads;
		
	private:
		std::mutex mutex;
		std::map<std::string,double> rates;
};

Results results;

// times the benchmark loop of one thread
class Measure {
	public:
		Measure(benchmark::State &state,const std::string &name) : state(state), name(name) {
			if(state.thread_index() == 0) results.reset(name);
		}
		void start() { begin = std::chrono::steady_clock::now(); }
		void stop(double operations) {
			double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
			if(seconds > 0.0) results.add(name,operations / seconds);
			state.SetItemsProcessed((int64_t)operations);
		}
	private:
		benchmark::State &state;
		std::string name;
		std::chrono::steady_clock::time_point begin;
};

/******************************************************************************\
*
* Workloads
*
\******************************************************************************/

std::vector<unsigned int> randomSizes(unsigned int seed,size_t count,unsigned int min,unsigned int max,bool log_uniform) {
	std::mt19937 random(seed);
	std::vector<unsigned int> ret(count);
	for(size_t i = 0; i < count; i++) {
		if(log_uniform) {
			std::uniform_real_distribution<double> d(std::log((double)min),std::log((double)max + 1.0));
			ret[i] = (unsigned int)std::exp(d(random));
			if(ret[i] > max) ret[i] = max;
		} else {
			ret[i] = min + random() % (max - min + 1);
		}
	}
	return ret;
}

std::vector<unsigned int> randomIndices(unsigned int seed,size_t count,unsigned int range) {
	std::mt19937 random(seed);
	std::vector<unsigned int> ret(count);
	for(size_t i = 0; i < count; i++) ret[i] = random() % range;
	return ret;
}

template <int K> void SmallChurn(benchmark::State &state,std::string name) {
	enum { RING = 1024, BATCH = 64, TABLE = 8192 };
	Measure measure(state,name);
	std::vector<unsigned int> sizes = randomSizes(1 + state.thread_index(),TABLE,4,128,false);
	std::vector<unsigned int> indices = randomIndices(100 + state.thread_index(),TABLE,RING);
	std::vector<void*> ring(RING);
	for(int i = 0; i < RING; i++) ring[i] = Alloc<K>::allocate(sizes[i]);
	
	size_t position = 0;
	double operations = 0.0;
	measure.start();
	for(auto _ : state) {
		for(int i = 0; i < BATCH; i++) {
			unsigned int index = indices[position];
			Alloc<K>::release(ring[index]);
			char *ptr = (char*)Alloc<K>::allocate(sizes[position]);
			*ptr = (char)i;
			ring[index] = ptr;
			position = (position + 1) & (TABLE - 1);
		}
		operations += BATCH;
	}
	measure.stop(operations);
	
	for(void *ptr : ring) Alloc<K>::release(ptr);
}

template <int K> void MixedLongLived(benchmark::State &state,std::string name) {
	enum { LONG_LIVED = 20000, WINDOW = 4096, BATCH = 64, TABLE = 16384 };
	Measure measure(state,name);
	std::vector<unsigned int> sizes = randomSizes(7 + state.thread_index(),TABLE,8,4096,true);
	std::vector<unsigned int> indices = randomIndices(200 + state.thread_index(),TABLE,WINDOW);
	std::vector<unsigned int> old_indices = randomIndices(300 + state.thread_index(),TABLE,LONG_LIVED);
	
	std::vector<void*> long_lived(LONG_LIVED);
	for(int i = 0; i < LONG_LIVED; i++) long_lived[i] = Alloc<K>::allocate(sizes[i % TABLE]);
	std::vector<void*> window(WINDOW);
	for(int i = 0; i < WINDOW; i++) window[i] = Alloc<K>::allocate(sizes[(i * 7) % TABLE]);
	
	size_t position = 0;
	double operations = 0.0;
	measure.start();
	for(auto _ : state) {
		for(int i = 0; i < BATCH; i++) {
			unsigned int index = indices[position];
			Alloc<K>::release(window[index]);
			char *ptr = (char*)Alloc<K>::allocate(sizes[position]);
			*ptr = (char)i;
			window[index] = ptr;
			position = (position + 1) & (TABLE - 1);
		}
		// one long-lived block of the batch ages out
		unsigned int old = old_indices[position];
		Alloc<K>::release(long_lived[old]);
		long_lived[old] = Alloc<K>::allocate(sizes[(position * 3) & (TABLE - 1)]);
		operations += BATCH + 1;
	}
	measure.stop(operations);
	
	for(void *ptr : window) Alloc<K>::release(ptr);
	for(void *ptr : long_lived) Alloc<K>::release(ptr);
}

template <int K> void LiveTrees(benchmark::State &state,std::string name) {
	enum { RESIDENT = 750000, TREE = 16384, TABLE = 16384 };
	Measure measure(state,name);
	std::vector<unsigned int> sizes = randomSizes(13,TABLE,8,512,true);
	std::vector<void*> resident(RESIDENT);
	for(int i = 0; i < RESIDENT; i++) resident[i] = Alloc<K>::allocate(sizes[i % TABLE]);
	std::vector<void*> tree(TREE);
	
	size_t position = 0;
	double operations = 0.0;
	measure.start();
	for(auto _ : state) {
		for(int i = 0; i < TREE; i++) {
			char *ptr = (char*)Alloc<K>::allocate(sizes[(position + i * 5) & (TABLE - 1)]);
			*ptr = (char)i;
			tree[i] = ptr;
		}
		for(int i = 0; i < TREE; i++) Alloc<K>::release(tree[i]);
		position = (position + 1) & (TABLE - 1);
		operations += 2 * TREE;
	}
	measure.stop(operations);
	
	for(void *ptr : resident) Alloc<K>::release(ptr);
}

/* The engine's side is a class pool; the others allocate the class's size.
 */
struct PoolObject : public Allocator<PoolObject,64> {
	char data[128];
};

template <int K> struct PoolAlloc {
	static inline PoolObject *make() { return (PoolObject*)Alloc<K>::allocate(sizeof(PoolObject)); }
	static inline void release(PoolObject *ptr) { Alloc<K>::release(ptr); }
};

template <> struct PoolAlloc<VELMORA> {
	// default-initialised: the others hand out the bytes as they find them too
	static inline PoolObject *make() { return new PoolObject; }
	static inline void release(PoolObject *ptr) { delete ptr; }
};

template <int K> void PoolStream(benchmark::State &state,std::string name,int LIVE) {
	enum { BATCH = 64, TABLE = 16384 };
	const int QUARTER = LIVE / 4;
	Measure measure(state,name);
	std::vector<unsigned int> indices = randomIndices(400,TABLE,QUARTER);
	std::vector<PoolObject*> live(LIVE);
	for(int i = 0; i < LIVE; i++) live[i] = PoolAlloc<K>::make();
	
	size_t position = 0;
	double operations = 0.0;
	measure.start();
	for(auto _ : state) {
		for(int i = 0; i < BATCH; i++) {
			unsigned int index = indices[position];
			if(i & 1) index += LIVE - QUARTER;
			PoolAlloc<K>::release(live[index]);
			PoolObject *ptr = PoolAlloc<K>::make();
			ptr->data[0] = (char)i;
			live[index] = ptr;
			position = (position + 1) & (TABLE - 1);
		}
		operations += BATCH;
	}
	measure.stop(operations);
	
	for(PoolObject *ptr : live) PoolAlloc<K>::release(ptr);
}

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

template <int K> void registerKind() {
	std::string kind = kind_names[K];
	benchmark::RegisterBenchmark(("SmallChurn/" + kind).c_str(),SmallChurn<K>,"SmallChurn/" + kind)->UseRealTime();
	benchmark::RegisterBenchmark(("SmallChurn4Threads/" + kind).c_str(),SmallChurn<K>,"SmallChurn4Threads/" + kind)->Threads(4)->UseRealTime();
	benchmark::RegisterBenchmark(("MixedLongLived/" + kind).c_str(),MixedLongLived<K>,"MixedLongLived/" + kind)->UseRealTime();
	benchmark::RegisterBenchmark(("LiveTrees/" + kind).c_str(),LiveTrees<K>,"LiveTrees/" + kind)->UseRealTime();
	benchmark::RegisterBenchmark(("PoolStream/" + kind).c_str(),PoolStream<K>,"PoolStream/" + kind,50000)->UseRealTime();
	const std::pair<const char*,int> sizes[] = { { "1k", 1000 }, { "100k", 100000 }, { "1M", 1000000 } };
	for(const auto &size : sizes) {
		std::string workload = std::string("PoolStream") + size.first;
		benchmark::RegisterBenchmark((workload + "/" + kind).c_str(),PoolStream<K>,workload + "/" + kind,size.second)->UseRealTime();
	}
}

int registerAll() {
	Memory::init();
	results.workloads = { "SmallChurn", "SmallChurn4Threads", "MixedLongLived", "LiveTrees", "PoolStream", "PoolStream1k", "PoolStream100k", "PoolStream1M" };
	registerKind<GLIBC>();
	registerKind<VELMORA>();
	if(openMimalloc()) registerKind<MIMALLOC>();
	else fprintf(stderr,"MemoryBench: libmimalloc.so.2 not found, mimalloc is not measured\n");
	return 0;
}

int registered = registerAll();

} /* namespace */
