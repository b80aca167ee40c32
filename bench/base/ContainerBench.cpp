// Containers and checksums side by side with their standard peers.
//
// Workloads:
//   Map/insert, Map/find, Map/erase   one million String keys in random order,
//                                     Map<String,int> against std::map<std::string,int>
//   MapInt/insert, ...                the same with one million random int keys,
//                                     which shows the tree apart from the key compares
//   CRC32/64MB                        CRC32::calculate against zlib's crc32
// A summary with the time of each engine workload relative to its peer is
// printed at the end.

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/CRC32.h"
#include "base/Map.h"
#include "base/String.h"

namespace {

/******************************************************************************\
*
* Results
*
\******************************************************************************/

// seconds per item of the last run of each benchmark, printed as ratios at exit
class Results {
	public:
		~Results() { print(); }
		
		void set(const std::string &name,double seconds,double items) {
			if(items > 0.0) times[name] = seconds / items;
		}
		
		void print() {
			if(times.empty()) return;
			printf("\nTime per item relative to the standard peer (below 1 is faster):\n");
			printf("%-16s %14s %14s %10s\n","workload","velmora ns","peer ns","ratio");
			const char *workloads[] = { "Map/insert", "Map/find", "Map/erase", "MapInt/insert", "MapInt/find", "MapInt/erase", "CRC32/64MB" };
			for(const char *workload : workloads) {
				double engine = get(std::string(workload) + "/velmora");
				double peer = get(std::string(workload) + "/peer");
				printf("%-16s %14.3f %14.3f %10.2f\n",workload,engine * 1e9,peer * 1e9,engine / peer);
			}
			fflush(stdout);
		}
		
	private:
		double get(const std::string &name) const {
			auto it = times.find(name);
			return (it != times.end()) ? it->second : NAN;
		}
		
		std::map<std::string,double> times;
};

Results results;

typedef std::chrono::steady_clock Clock;

double seconds_since(Clock::time_point begin) {
	return std::chrono::duration<double>(Clock::now() - begin).count();
}

/******************************************************************************\
*
* Map
*
\******************************************************************************/

const int NUM_KEYS = 1000000;

// the same keys in the same shuffled order for both containers
const std::vector<std::string> &std_keys() {
	static std::vector<std::string> keys;
	if(keys.empty()) {
		keys.reserve(NUM_KEYS);
		char name[32];
		for(int i = 0; i < NUM_KEYS; i++) {
			snprintf(name,sizeof(name),"object_%07lld",(long long)i * 7919 % NUM_KEYS);
			keys.push_back(name);
		}
		std::mt19937 rng(1);
		std::shuffle(keys.begin(),keys.end(),rng);
	}
	return keys;
}

const std::vector<String> &engine_keys() {
	static std::vector<String> keys;
	if(keys.empty()) {
		const std::vector<std::string> &src = std_keys();
		keys.reserve(src.size());
		for(const std::string &key : src) keys.push_back(String(key.c_str()));
	}
	return keys;
}

inline void map_insert(Map<String,int> &map,const String &key,int value) { map.append(key,value); }
inline int map_find(const Map<String,int> &map,const String &key) { return map.find(key)->data; }
inline void map_erase(Map<String,int> &map,const String &key) { map.remove(key); }

inline void map_insert(std::map<std::string,int> &map,const std::string &key,int value) { map[key] = value; }
inline int map_find(const std::map<std::string,int> &map,const std::string &key) { return map.find(key)->second; }
inline void map_erase(std::map<std::string,int> &map,const std::string &key) { map.erase(key); }

inline void map_insert(Map<int,int> &map,int key,int value) { map.append(key,value); }
inline int map_find(const Map<int,int> &map,int key) { return map.find(key)->data; }
inline void map_erase(Map<int,int> &map,int key) { map.remove(key); }

inline void map_insert(std::map<int,int> &map,int key,int value) { map[key] = value; }
inline int map_find(const std::map<int,int> &map,int key) { return map.find(key)->second; }
inline void map_erase(std::map<int,int> &map,int key) { map.erase(key); }

// one iteration inserts, finds and erases every key; each phase is timed apart
template <class Container,class Key> void run_map(benchmark::State &state,const std::vector<Key> &keys,const char *workload,const char *peer) {
	double insert = 0.0, find = 0.0, erase = 0.0;
	long long found = 0;
	int iterations = 0;
	for(auto _ : state) {
		Container map;
		Clock::time_point begin = Clock::now();
		for(int i = 0; i < NUM_KEYS; i++) map_insert(map,keys[i],i);
		insert += seconds_since(begin);
		begin = Clock::now();
		for(int i = 0; i < NUM_KEYS; i++) found += map_find(map,keys[i]);
		find += seconds_since(begin);
		begin = Clock::now();
		for(int i = 0; i < NUM_KEYS; i++) map_erase(map,keys[i]);
		erase += seconds_since(begin);
		iterations++;
	}
	benchmark::DoNotOptimize(found);
	state.SetItemsProcessed((int64_t)iterations * NUM_KEYS * 3);
	double items = (double)iterations * NUM_KEYS;
	std::string prefix = std::string(workload) + "/";
	results.set(prefix + "insert/" + peer,insert,items);
	results.set(prefix + "find/" + peer,find,items);
	results.set(prefix + "erase/" + peer,erase,items);
}

void BM_Map_velmora(benchmark::State &state) {
	const std::vector<String> &keys = engine_keys();
	run_map<Map<String,int> >(state,keys,"Map","velmora");
}

void BM_Map_std(benchmark::State &state) {
	const std::vector<std::string> &keys = std_keys();
	run_map<std::map<std::string,int> >(state,keys,"Map","peer");
}

// distinct random ints, so that every key is inserted once
const std::vector<int> &int_keys() {
	static std::vector<int> keys;
	if(keys.empty()) {
		keys.resize(NUM_KEYS);
		for(int i = 0; i < NUM_KEYS; i++) keys[i] = (int)((long long)i * 2654435761LL % 2147483647LL);
		std::mt19937 rng(3);
		std::shuffle(keys.begin(),keys.end(),rng);
	}
	return keys;
}

void BM_MapInt_velmora(benchmark::State &state) {
	run_map<Map<int,int> >(state,int_keys(),"MapInt","velmora");
}

void BM_MapInt_std(benchmark::State &state) {
	run_map<std::map<int,int> >(state,int_keys(),"MapInt","peer");
}

/******************************************************************************\
*
* CRC32
*
\******************************************************************************/

const int CRC_SIZE = 64 << 20;

const std::vector<unsigned char> &crc_data() {
	static std::vector<unsigned char> data;
	if(data.empty()) {
		data.resize(CRC_SIZE);
		std::mt19937 rng(2);
		for(size_t i = 0; i < data.size(); i++) data[i] = (unsigned char)rng();
	}
	return data;
}

void BM_CRC32_velmora(benchmark::State &state) {
	const std::vector<unsigned char> &data = crc_data();
	double seconds = 0.0;
	int iterations = 0;
	for(auto _ : state) {
		Clock::time_point begin = Clock::now();
		unsigned int crc = CRC32::calculate(data.data(),(int)data.size());
		seconds += seconds_since(begin);
		benchmark::DoNotOptimize(crc);
		iterations++;
	}
	state.SetBytesProcessed((int64_t)iterations * CRC_SIZE);
	results.set("CRC32/64MB/velmora",seconds,(double)iterations * CRC_SIZE);
}

void BM_CRC32_zlib(benchmark::State &state) {
	const std::vector<unsigned char> &data = crc_data();
	double seconds = 0.0;
	int iterations = 0;
	for(auto _ : state) {
		Clock::time_point begin = Clock::now();
		unsigned long crc = crc32(crc32(0L,nullptr,0),data.data(),(uInt)data.size());
		seconds += seconds_since(begin);
		benchmark::DoNotOptimize(crc);
		iterations++;
	}
	state.SetBytesProcessed((int64_t)iterations * CRC_SIZE);
	results.set("CRC32/64MB/peer",seconds,(double)iterations * CRC_SIZE);
}

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

BENCHMARK(BM_Map_velmora)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Map_std)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MapInt_velmora)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MapInt_std)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CRC32_velmora)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CRC32_zlib)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}
