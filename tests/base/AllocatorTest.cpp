// Allocator<T,N>: per-class object pools.
//
// Every test uses classes of its own, so each starts with an empty pool even
// when the whole program runs in one process.

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "base/Allocator.h"
#include "base/Memory.h"

namespace {

template <int Tag> struct Pooled : public Allocator<Pooled<Tag>,64> {
	int value[5];
};

TEST(Allocator,FirstObjectMakesOneChunkAndThe65thASecond) {
	typedef Pooled<1> Object;
	EXPECT_EQ(Object::getNumChunks(),0);
	
	std::vector<Object*> objects;
	objects.push_back(new Object());
	EXPECT_EQ(Object::getNumChunks(),1);
	EXPECT_EQ(Object::getNumFree(0),63);
	
	while(objects.size() < 64) objects.push_back(new Object());
	EXPECT_EQ(Object::getNumChunks(),1);
	EXPECT_EQ(Object::getNumFree(0),0);
	
	// slots of a fresh chunk come out in address order
	for(int i = 1; i < 64; i++) {
		EXPECT_EQ((char*)objects[i],(char*)objects[0] + sizeof(Object) * i);
	}
	
	objects.push_back(new Object());
	EXPECT_EQ(Object::getNumChunks(),2);
	EXPECT_EQ(Object::getNumFree(1),63);
	EXPECT_EQ(Object::getNumAllocations(),65);
	
	for(Object *object : objects) delete object;
	EXPECT_EQ(Object::getNumAllocations(),0);
	EXPECT_EQ(Object::getNumChunks(),0);
}

TEST(Allocator,FreedSlotsAreReusedFirstChunkFirstLastFreedFirst) {
	typedef Pooled<2> Object;
	std::vector<Object*> objects;
	for(int i = 0; i < 128; i++) objects.push_back(new Object());
	ASSERT_EQ(Object::getNumChunks(),2);
	
	delete objects[5];
	delete objects[70];
	delete objects[9];
	
	// the first record with a free slot, and in it the most recently freed slot
	Object *a = new Object();
	Object *b = new Object();
	Object *c = new Object();
	EXPECT_EQ(a,objects[9]);
	EXPECT_EQ(b,objects[5]);
	EXPECT_EQ(c,objects[70]);
	EXPECT_EQ(Object::getNumChunks(),2);
	
	for(Object *object : objects) delete object;
	EXPECT_EQ(Object::getNumChunks(),0);
}

// Many chunks, slots freed and taken again in a scattered order: every new
// object takes the most recently freed slot of the first chunk that has one,
// as a model of the pool tells, and every freed slot finds its chunk.
TEST(Allocator,ScatteredFreesAcrossManyChunksKeepTheFirstChunkFirst) {
	typedef Pooled<9> Object;
	std::vector<Object*> objects;
	for(int i = 0; i < 64 * 40; i++) objects.push_back(new Object());
	ASSERT_EQ(Object::getNumChunks(),40);
	
	// the model: per chunk, its free slots with the last freed on top
	std::vector<std::vector<Object*> > free_slots(40);
	auto chunk_of = [&](Object *o) {
		for(int c = 0; c < 40; c++) {
			if(o >= objects[c * 64] && o <= objects[c * 64 + 63]) return c;
		}
		return -1;
	};
	std::mt19937 rng(21);
	std::vector<Object*> live = objects;
	for(int round = 0; round < 2000; round++) {
		if(rng() % 3 != 0 && !live.empty()) {
			int k = (int)(rng() % live.size());
			Object *o = live[k];
			live[k] = live.back();
			live.pop_back();
			int c = chunk_of(o);
			ASSERT_GE(c,0);
			free_slots[c].push_back(o);
			delete o;
		} else {
			Object *expected = nullptr;
			for(int c = 0; c < 40 && expected == nullptr; c++) {
				if(!free_slots[c].empty()) {
					expected = free_slots[c].back();
					free_slots[c].pop_back();
				}
			}
			// only into freed slots, so that no chunk is added
			if(expected == nullptr) continue;
			Object *o = new Object();
			ASSERT_EQ(o,expected) << "round " << round;
			live.push_back(o);
		}
		ASSERT_EQ(Object::getNumAllocations(),(int)live.size());
	}
	for(Object *o : live) delete o;
	EXPECT_EQ(Object::getNumChunks(),0);
}

// Frees far apart alternating with makes, over more chunks than one word of
// the chunks-with-room bits holds (and a chunk past the last full word): each
// make takes the most recently freed slot of the first chunk with room, the
// free counts follow, and once all is gone Memory's counters are back where
// they were.
// frees alternately from the first and the last quarter of CHUNKS chunks, each
// make checked against a model of first chunk with room, last freed slot first
template <int Tag> void allocator_farApart(const int CHUNKS) {
	typedef Pooled<Tag> Object;
	Memory::init();
	int allocations = Memory::getNumAllocations();
	int usage = Memory::getMemoryUsage();
	
	std::vector<Object*> objects;
	for(int i = 0; i < 64 * CHUNKS; i++) objects.push_back(new Object());
	ASSERT_EQ(Object::getNumChunks(),CHUNKS);
	
	// per chunk, the indices of its free slots with the last freed on top
	std::vector<std::vector<size_t> > free_slots(CHUNKS);
	std::vector<int> chunk_of_index(objects.size());
	for(size_t i = 0; i < objects.size(); i++) chunk_of_index[i] = (int)(i / 64);
	std::vector<size_t> live(objects.size());
	for(size_t i = 0; i < live.size(); i++) live[i] = i;
	
	std::mt19937 rng(5);
	struct Pattern {
		const char *name;
		int frees;	// freed before each make
	};
	const Pattern patterns[] = {
		{ "one free, one make", 1 },
		{ "two frees, one make", 2 },
		{ "three frees, one make", 3 },
	};
	for(const Pattern &pattern : patterns) {
		SCOPED_TRACE(pattern.name);
		for(int round = 0; round < 3000; round++) {
			for(int f = 0; f < pattern.frees && !live.empty(); f++) {
				// alternately from the first and the last quarter of the chunks
				size_t k = 0;
				for(int tries = 0; tries < 64; tries++) {
					k = rng() % live.size();
					int c = chunk_of_index[live[k]];
					if((round + f) % 2 ? c < CHUNKS / 4 : c >= CHUNKS - CHUNKS / 4) break;
				}
				size_t index = live[k];
				live[k] = live.back();
				live.pop_back();
				free_slots[chunk_of_index[index]].push_back(index);
				delete objects[index];
			}
			int c = 0;
			while(c < CHUNKS && free_slots[c].empty()) c++;
			ASSERT_LT(c,CHUNKS);
			size_t index = free_slots[c].back();
			free_slots[c].pop_back();
			Object *o = new Object();
			ASSERT_EQ(o,objects[index]) << "round " << round;
			live.push_back(index);
			ASSERT_EQ(Object::getNumAllocations(),(int)live.size());
		}
		for(int c = 0; c < CHUNKS; c++) ASSERT_EQ(Object::getNumFree(c),(int)free_slots[c].size()) << "chunk " << c;
	}
	
	// the pool fills up again before a chunk is added
	int room = 0;
	for(int c = 0; c < CHUNKS; c++) room += (int)free_slots[c].size();
	std::vector<Object*> refill;
	for(int i = 0; i < room; i++) refill.push_back(new Object());
	EXPECT_EQ(Object::getNumChunks(),CHUNKS);
	refill.push_back(new Object());
	EXPECT_EQ(Object::getNumChunks(),CHUNKS + 1);
	EXPECT_EQ(Object::getNumFree(CHUNKS),63);
	
	for(Object *o : refill) delete o;
	for(size_t index : live) delete objects[index];
	EXPECT_EQ(Object::getNumAllocations(),0);
	EXPECT_EQ(Object::getNumChunks(),0);
	EXPECT_EQ(Memory::getNumAllocations(),allocations);
	EXPECT_EQ(Memory::getMemoryUsage(),usage);
	Memory::shutdown();
}

TEST(Allocator,FreesAndMakesFarApartAcrossManyChunksTakeTheFirstChunkWithRoom) {
	{
		SCOPED_TRACE("200 chunks, a few words of room bits");
		allocator_farApart<10>(200);
	}
	{
		// more than 64 words of room bits: the search goes through their summary
		SCOPED_TRACE("4200 chunks");
		allocator_farApart<11>(4200);
	}
}

TEST(Allocator,EmptyChunksStayUntilTheLastObjectGoes) {
	typedef Pooled<3> Object;
	std::vector<Object*> objects;
	for(int i = 0; i < 128; i++) objects.push_back(new Object());
	
	for(int i = 0; i < 64; i++) delete objects[i];
	EXPECT_EQ(Object::getNumChunks(),2);
	EXPECT_EQ(Object::getNumFree(0),64);
	EXPECT_EQ(Object::getNumFree(1),0);
	
	for(int i = 64; i < 128; i++) delete objects[i];
	EXPECT_EQ(Object::getNumChunks(),0);
	
	// the next object starts over with a single chunk
	Object *object = new Object();
	EXPECT_EQ(Object::getNumChunks(),1);
	EXPECT_EQ(Object::getNumFree(0),63);
	delete object;
	EXPECT_EQ(Object::getNumChunks(),0);
}

TEST(Allocator,ClassesHaveSeparatePools) {
	typedef Pooled<4> A;
	typedef Pooled<5> B;
	A *a = new A();
	B *b = new B();
	EXPECT_EQ(A::getNumChunks(),1);
	EXPECT_EQ(B::getNumChunks(),1);
	delete a;
	EXPECT_EQ(A::getNumChunks(),0);
	EXPECT_EQ(B::getNumChunks(),1);
	delete b;
	EXPECT_EQ(B::getNumChunks(),0);
}

TEST(Allocator,ChunksAndRecordsComeFromMemory) {
	typedef Pooled<6> Object;
	Memory::init();
	int allocations = Memory::getNumAllocations();
	int usage = Memory::getMemoryUsage();
	
	// the record array and the chunk of 64 slots
	std::vector<Object*> objects;
	objects.push_back(new Object());
	EXPECT_EQ(Memory::getNumAllocations(),allocations + 2);
	EXPECT_EQ(Memory::getMemoryUsage(),usage + 32 + (int)((sizeof(Object) * 64 + 15) & ~15));
	
	// a second chunk: the record array is replaced by one a record longer
	while(objects.size() < 65) objects.push_back(new Object());
	EXPECT_EQ(Memory::getNumAllocations(),allocations + 3);
	
	for(Object *object : objects) delete object;
	EXPECT_EQ(Memory::getNumAllocations(),allocations);
	EXPECT_EQ(Memory::getMemoryUsage(),usage);
	Memory::shutdown();
}

// A larger derived class would overrun a slot of its base: it is served by
// Memory instead and released through the same operator delete.
struct Base : public Allocator<Base,64> {
	virtual ~Base() { }
	int value = 1;
};

struct Derived : public Base {
	char extra[256];
};

TEST(Allocator,LargerDerivedClassDoesNotUseTheSlots) {
	Base *base = new Base();
	EXPECT_EQ(Base::getNumAllocations(),1);
	Base *derived = new Derived();
	memset(static_cast<Derived*>(derived)->extra,0x5a,sizeof(Derived::extra));
	EXPECT_EQ(Base::getNumAllocations(),1);
	delete derived;
	EXPECT_EQ(Base::getNumAllocations(),1);
	EXPECT_EQ(base->value,1);
	delete base;
	EXPECT_EQ(Base::getNumChunks(),0);
}

TEST(Allocator,ThreadsShareOnePool) {
	typedef Pooled<7> Object;
	auto worker = [](int seed) {
		std::mt19937 random(seed);
		std::vector<Object*> objects;
		for(int i = 0; i < 20000; i++) {
			if(objects.size() < 300 && (objects.empty() || random() % 2)) {
				Object *object = new Object();
				for(int &v : object->value) v = seed;
				objects.push_back(object);
			} else {
				size_t index = random() % objects.size();
				Object *object = objects[index];
				objects[index] = objects.back();
				objects.pop_back();
				for(int v : object->value) ASSERT_EQ(v,seed);
				delete object;
			}
		}
		for(Object *object : objects) delete object;
	};
	std::vector<std::thread> threads;
	for(int i = 1; i <= 4; i++) threads.emplace_back(worker,i);
	for(std::thread &thread : threads) thread.join();
	EXPECT_EQ(Object::getNumAllocations(),0);
	EXPECT_EQ(Object::getNumChunks(),0);
}

} /* namespace */
