// Memory: size classes, counters, heap chunk handling, reports and fatal paths
// of the engine allocator.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Log.h"
#include "base/Memory.h"
#include "base/MemoryAllocator.h"
#include "common/CommaLocale.h"

namespace {

/******************************************************************************\
*
* Helpers
*
\******************************************************************************/

std::string memoryReadFile(const std::string &path) {
	std::ifstream file(path,std::ios::binary);
	std::stringstream s;
	s << file.rdbuf();
	return s.str();
}

struct MemoryTempDir {
	MemoryTempDir() {
		char dir[] = "/tmp/velmora-memory-XXXXXX";
		if(mkdtemp(dir)) path = dir;
	}
	~MemoryTempDir() {
		if(path.empty()) return;
		std::string command = "rm -rf '" + path + "'";
		if(system(command.c_str())) { }
	}
	std::string path;
};

// Texts of the entries of one class ("m", "f") of a log file, with the time
// stamp removed and the newline that the log drops put back.
std::vector<std::string> logEntries(const std::string &log,const char *level) {
	std::vector<std::string> ret;
	std::string open = std::string("<div class=\"") + level + "\">";
	size_t pos = 0;
	while((pos = log.find(open,pos)) != std::string::npos) {
		pos += open.size();
		size_t end = log.find("</div>",pos);
		if(end == std::string::npos) break;
		std::string text = log.substr(pos,end - pos);
		if(text.size() >= 9) text = text.substr(9);
		if(text != "Shutdown") ret.push_back(text + "\n");
		pos = end;
	}
	return ret;
}

// Opens a log file for the lifetime of a test and returns what was logged.
class LogCapture {
	public:
		LogCapture() {
			path = dir.path + "/log.html";
			EXPECT_EQ(Log::init(path.c_str()),1);
		}
		std::vector<std::string> finish() {
			Log::shutdown();
			return logEntries(memoryReadFile(path),"m");
		}
	private:
		MemoryTempDir dir;
		std::string path;
};

// Runs body in a child that opens a log file first. A child that does not end
// within the deadline is killed and reported as hung.
struct MemoryChildResult {
	bool finished = false;
	int status = 0;
	std::string err;
	std::string log;
};

MemoryChildResult memoryRunChild(const std::function<void()> &body) {
	MemoryChildResult ret;
	MemoryTempDir dir;
	std::string log = dir.path + "/log.html";
	std::string err = dir.path + "/stderr.txt";
	fflush(stdout);
	fflush(stderr);
	pid_t pid = fork();
	if(pid == 0) {
		int fd = open(err.c_str(),O_WRONLY | O_CREAT | O_TRUNC,0644);
		int null = open("/dev/null",O_WRONLY);
		if(fd < 0 || null < 0) _exit(90);
		dup2(fd,STDERR_FILENO);
		dup2(null,STDOUT_FILENO);
		if(Log::init(log.c_str()) == 0) _exit(91);
		body();
		_exit(92);
	}
	if(pid < 0) return ret;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while(std::chrono::steady_clock::now() < deadline) {
		if(waitpid(pid,&ret.status,WNOHANG) == pid) {
			ret.finished = true;
			break;
		}
		usleep(1000);
	}
	if(ret.finished == false) {
		kill(pid,SIGKILL);
		waitpid(pid,&ret.status,0);
	}
	ret.err = memoryReadFile(err);
	ret.log = memoryReadFile(log);
	return ret;
}

void expectFatal(const MemoryChildResult &result,const std::string &message) {
	ASSERT_TRUE(result.finished) << "the child hung";
	ASSERT_TRUE(WIFEXITED(result.status)) << "status " << result.status;
	EXPECT_EQ(WEXITSTATUS(result.status),1);
	EXPECT_NE(result.err.find(message),std::string::npos) << result.err;
	std::vector<std::string> fatal = logEntries(result.log,"f");
	ASSERT_EQ(fatal.size(),1u) << result.log;
	EXPECT_EQ(fatal[0],message);
	const std::string closing = "</body></html>\n";
	ASSERT_GE(result.log.size(),closing.size());
	EXPECT_EQ(result.log.substr(result.log.size() - closing.size()),closing);
}

unsigned int *systemHeader(void *ptr) {
	return (unsigned int*)ptr - 4;
}

std::string owner(const Allocator &allocator,const void *ptr) {
	for(int i = 0; i < allocator.getNumFixed(); i++) {
		if(allocator.getFixed(i).isAllocator(ptr)) return "fixed " + std::to_string(allocator.getFixed(i).getSize());
	}
	if(allocator.getMedium().isAllocator(ptr)) return "medium";
	if(allocator.getLarge().isAllocator(ptr)) return "large";
	return "system";
}

// A private allocator per test: counters start at 0 and nothing leaks into
// the process-wide one.
class MemoryAllocatorTest : public ::testing::Test {
	protected:
		void SetUp() override {
			allocator = new Allocator();
		}
		void TearDown() override {
			EXPECT_EQ(allocator->getNumAllocations(),0);
			EXPECT_EQ(allocator->getMemoryUsage(),0);
			delete allocator;
		}
		void release(void *ptr) {
			if(allocator->deallocate(ptr) == 0) SystemAllocator::deallocate(ptr);
		}
		std::vector<std::string> info() {
			LogCapture capture;
			allocator->info();
			return capture.finish();
		}
		std::vector<std::string> dump() {
			LogCapture capture;
			allocator->dump();
			return capture.finish();
		}
		
		Allocator *allocator = nullptr;
};

/******************************************************************************\
*
* Size classes and counters
*
\******************************************************************************/

struct SizeCase {
	unsigned int size;
	const char *owner;
	int usage;
};

const SizeCase size_cases[] = {
	{ 1, "fixed 4", 4 },
	{ 4, "fixed 4", 4 },
	{ 5, "fixed 8", 8 },
	{ 16, "fixed 16", 16 },
	{ 17, "fixed 32", 32 },
	{ 64, "fixed 64", 64 },
	{ 65, "fixed 128", 128 },
	{ 127, "fixed 128", 128 },
	{ 128, "medium", 128 },
	{ 129, "medium", 144 },
	{ 32767, "medium", 32768 },
	{ 32768, "large", 32768 },
	{ 16777215, "large", 16777216 },
	{ 16777216, "system", 0 },
};

TEST_F(MemoryAllocatorTest,SizeClasses) {
	for(int sized = 0; sized < 2; sized++) {
		for(const SizeCase &c : size_cases) {
			SCOPED_TRACE(testing::Message() << "size " << c.size << (sized ? " sized" : " unsized"));
			int usage = allocator->getMemoryUsage();
			int allocations = allocator->getNumAllocations();
			
			unsigned char *ptr = (unsigned char*)allocator->allocate(c.size);
			ASSERT_NE(ptr,nullptr);
			EXPECT_EQ(owner(*allocator,ptr),c.owner);
			EXPECT_EQ(allocator->getMemoryUsage(),usage + c.usage);
			EXPECT_EQ(allocator->getNumAllocations(),allocations + (c.usage ? 1 : 0));
			
			// fixed blocks align to their size up to 16, the rest to 16
			uintptr_t alignment = c.usage && c.usage < 16 ? c.usage : 16;
			EXPECT_EQ((uintptr_t)ptr % alignment,0u);
			
			// the whole block is usable; a heap block's trailer must survive it
			memset(ptr,0xa5,c.size);
			
			if(sized) {
				if(allocator->deallocate(ptr,c.size) == 0) {
					EXPECT_EQ(SystemAllocator::deallocate(ptr),c.size);
				}
			} else {
				release(ptr);
			}
			EXPECT_EQ(allocator->getMemoryUsage(),usage);
			EXPECT_EQ(allocator->getNumAllocations(),allocations);
		}
	}
}

TEST_F(MemoryAllocatorTest,SizedReleaseOfAnotherClassChangesNothing) {
	void *ptr = allocator->allocate(8);
	EXPECT_EQ(allocator->deallocate(ptr,100),0);
	EXPECT_EQ(allocator->getNumAllocations(),1);
	EXPECT_EQ(allocator->getMemoryUsage(),8);
	EXPECT_EQ(allocator->deallocate(ptr,8),1);
}

TEST_F(MemoryAllocatorTest,FrameAllocations) {
	void *a = allocator->allocate(10);
	void *b = allocator->allocate(1000);
	void *c = allocator->allocate(100000);
	void *d = allocator->allocate(1 << 24);
	EXPECT_EQ(allocator->getNumFrameAllocations(),3);
	EXPECT_EQ(allocator->getNumFrameAllocations(),0);
	release(a);
	release(b);
	release(c);
	release(d);
	EXPECT_EQ(allocator->getNumFrameAllocations(),0);
	EXPECT_EQ(allocator->getNumAllocations(),0);
}

/******************************************************************************\
*
* Fixed classes
*
\******************************************************************************/

TEST_F(MemoryAllocatorTest,FixedChunksAreCreatedAndReturned) {
	const FixedAllocator &fixed = allocator->getFixed(2);
	ASSERT_EQ(fixed.getSize(),16u);
	
	std::vector<void*> blocks;
	for(int i = 0; i < 255; i++) blocks.push_back(allocator->allocate(16));
	EXPECT_EQ(fixed.getNumChunks(),1);
	blocks.push_back(allocator->allocate(16));
	EXPECT_EQ(fixed.getNumChunks(),2);
	while(blocks.size() < 3 * 255) blocks.push_back(allocator->allocate(16));
	ASSERT_EQ(fixed.getNumChunks(),3);
	
	unsigned char *second = fixed.getChunk(1).getStart();
	unsigned char *third = fixed.getChunk(2).getStart();
	
	// blocks of one chunk come out in address order, with no header between them
	for(int i = 1; i < 255; i++) {
		EXPECT_EQ((unsigned char*)blocks[i],(unsigned char*)blocks[0] + 16 * i);
	}
	
	// the most recently released block is handed out next
	allocator->deallocate(blocks[300]);
	allocator->deallocate(blocks[10]);
	EXPECT_EQ(allocator->allocate(16),blocks[10]);
	
	// emptying the first chunk returns it and moves the last record into its place
	for(int i = 0; i < 255; i++) allocator->deallocate(blocks[i]);
	ASSERT_EQ(fixed.getNumChunks(),2);
	EXPECT_EQ(fixed.getChunk(0).getStart(),third);
	EXPECT_EQ(fixed.getChunk(1).getStart(),second);
	
	for(size_t i = 255; i < blocks.size(); i++) {
		if(i != 300) allocator->deallocate(blocks[i]);
	}
	EXPECT_EQ(fixed.getNumChunks(),0);
}

TEST_F(MemoryAllocatorTest,MixedClassesReleasedInAnyOrder) {
	std::mt19937 random(7);
	std::vector<void*> blocks;
	for(int i = 0; i < 3000; i++) {
		blocks.push_back(allocator->allocate(1 + random() % 127));
	}
	std::shuffle(blocks.begin(),blocks.end(),random);
	for(void *ptr : blocks) EXPECT_EQ(allocator->deallocate(ptr),1);
	for(int i = 0; i < allocator->getNumFixed(); i++) {
		EXPECT_EQ(allocator->getFixed(i).getNumChunks(),0);
	}
}

// A full last record that moves into the place of a returned chunk is no
// candidate for the next allocation: that one makes a new chunk.
TEST_F(MemoryAllocatorTest,FullChunkMovedIntoAReturnedPlace) {
	const FixedAllocator &fixed = allocator->getFixed(1);
	std::vector<void*> blocks;
	for(int i = 0; i < 3 * 255; i++) blocks.push_back(allocator->allocate(8));
	ASSERT_EQ(fixed.getNumChunks(),3);
	unsigned char *third = fixed.getChunk(2).getStart();
	
	for(int i = 0; i < 255; i++) allocator->deallocate(blocks[i],8);
	ASSERT_EQ(fixed.getNumChunks(),2);
	EXPECT_EQ(fixed.getChunk(0).getStart(),third);
	EXPECT_TRUE(fixed.checkIndex());
	
	unsigned char *ptr = (unsigned char*)allocator->allocate(8);
	ASSERT_EQ(fixed.getNumChunks(),3);
	EXPECT_EQ(ptr,fixed.getChunk(2).getStart());
	EXPECT_TRUE(fixed.checkIndex());
	
	allocator->deallocate(ptr);
	for(size_t i = 255; i < blocks.size(); i++) allocator->deallocate(blocks[i]);
	EXPECT_EQ(fixed.getNumChunks(),0);
}

/******************************************************************************\
*
* Heap chunks
*
\******************************************************************************/

TEST(HeapChunk,HeaderAndTrailerLayout) {
	EXPECT_EQ(sizeof(HeapChunk),16u);
	
	Allocator allocator;
	unsigned char *ptr = (unsigned char*)allocator.allocate(128);
	EXPECT_EQ((uintptr_t)ptr % 16,0u);
	
	HeapChunk *chunk = HeapChunk::getChunk(ptr);
	EXPECT_EQ(chunk->getSize(),160u);
	EXPECT_TRUE(chunk->isAllocated());
	EXPECT_EQ((unsigned char*)chunk->getNext(),(unsigned char*)chunk + 160);
	EXPECT_EQ(chunk->getNext()->getPrev(),chunk);
	
	const unsigned int *trailer = (const unsigned int*)((unsigned char*)chunk + 160 - 16);
	EXPECT_EQ(trailer[0],0x131c3c1fu);
	EXPECT_EQ(trailer[1],144u);
	EXPECT_EQ(trailer[2],160u);
	EXPECT_EQ(trailer[3],0x1f0f1cdu);
	
	// the second block follows the first without a gap
	unsigned char *next = (unsigned char*)allocator.allocate(200);
	EXPECT_EQ(next,ptr + 160);
	
	allocator.deallocate(ptr);
	allocator.deallocate(next);
	EXPECT_EQ(allocator.getNumAllocations(),0);
}

std::vector<std::pair<unsigned int,bool>> chunkList(const HeapPool &pool) {
	std::vector<std::pair<unsigned int,bool>> ret;
	for(HeapChunk *chunk = pool.getFirstChunk(); chunk; chunk = chunk->getNext()) {
		ret.push_back(std::make_pair(chunk->getSize(),chunk->isAllocated() != 0));
	}
	return ret;
}

typedef std::vector<std::pair<unsigned int,bool>> Chunks;

TEST(HeapPool,SplitOnlyAboveTwiceTheRequest) {
	struct Case {
		unsigned int request;
		Chunks chunks;
	};
	const Case cases[] = {
		{ 600, { { 1000, true } } },
		{ 500, { { 1000, true } } },
		{ 496, { { 496, true }, { 504, false } } },
		{ 400, { { 400, true }, { 600, false } } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.request);
		HeapPool pool;
		pool.init(1000);
		void *ptr = pool.allocate(c.request);
		ASSERT_NE(ptr,nullptr);
		EXPECT_EQ(chunkList(pool),c.chunks);
		// the remainder of a split is tried first by the next request
		if(c.chunks.size() == 2) EXPECT_EQ(pool.getCachedChunk(),pool.getFirstChunk()->getNext());
		else EXPECT_EQ(pool.getCachedChunk(),nullptr);
		EXPECT_EQ(pool.deallocate(ptr),c.request - 32);
		EXPECT_TRUE(pool.isFree());
		pool.shutdown();
	}
}

TEST(HeapPool,FullPoolRefuses) {
	HeapPool pool;
	pool.init(1000);
	void *ptr = pool.allocate(600);
	EXPECT_EQ(pool.allocate(32),nullptr);
	pool.deallocate(ptr);
	pool.shutdown();
}

TEST(HeapPool,LargestFreeChunkWinsLowestAmongEquals) {
	HeapPool pool;
	pool.init(480);
	void *a = pool.allocate(96);
	void *b = pool.allocate(96);
	void *c = pool.allocate(96);
	void *d = pool.allocate(96);
	ASSERT_EQ(chunkList(pool),(Chunks{ { 96, true }, { 96, true }, { 96, true }, { 192, true } }));
	
	pool.deallocate(a);
	EXPECT_TRUE(pool.checkIndex());
	pool.deallocate(c);
	EXPECT_TRUE(pool.checkIndex());
	EXPECT_EQ(pool.allocate(64),a);
	EXPECT_TRUE(pool.checkIndex());
	pool.deallocate(a);
	EXPECT_TRUE(pool.checkIndex());
	
	// c and d merge into 288 bytes, larger than a
	pool.deallocate(d);
	EXPECT_TRUE(pool.checkIndex());
	EXPECT_EQ(pool.allocate(64),c);
	EXPECT_TRUE(pool.checkIndex());
	EXPECT_EQ(chunkList(pool),(Chunks{ { 96, false }, { 96, true }, { 64, true }, { 224, false } }));
	
	pool.deallocate(b);
	EXPECT_TRUE(pool.checkIndex());
	pool.deallocate(c);
	EXPECT_TRUE(pool.checkIndex());
	EXPECT_TRUE(pool.isFree());
	pool.shutdown();
}

TEST(HeapPool,ReleaseLeftRightMiddleMergesAll) {
	// with an allocated neighbour after the three blocks
	{
		HeapPool pool;
		pool.init(4096);
		void *a = pool.allocate(96);
		void *b = pool.allocate(96);
		void *c = pool.allocate(96);
		void *d = pool.allocate(96);
		pool.deallocate(a);
		EXPECT_TRUE(pool.checkIndex());
		pool.deallocate(c);
		EXPECT_TRUE(pool.checkIndex());
		EXPECT_EQ(chunkList(pool),(Chunks{ { 96, false }, { 96, true }, { 96, false }, { 96, true }, { 3712, false } }));
		pool.deallocate(b);
		EXPECT_TRUE(pool.checkIndex());
		EXPECT_EQ(chunkList(pool),(Chunks{ { 288, false }, { 96, true }, { 3712, false } }));
		pool.deallocate(d);
		EXPECT_TRUE(pool.checkIndex());
		EXPECT_TRUE(pool.isFree());
		pool.shutdown();
	}
	// with the free remainder after them: the cache follows every merge
	{
		HeapPool pool;
		pool.init(4096);
		void *a = pool.allocate(96);
		void *b = pool.allocate(96);
		void *c = pool.allocate(96);
		pool.deallocate(a);
		EXPECT_TRUE(pool.checkIndex());
		pool.deallocate(c);
		EXPECT_TRUE(pool.checkIndex());
		EXPECT_EQ(pool.getCachedChunk(),HeapChunk::getChunk(c));
		EXPECT_EQ(chunkList(pool),(Chunks{ { 96, false }, { 96, true }, { 3904, false } }));
		pool.deallocate(b);
		EXPECT_TRUE(pool.checkIndex());
		EXPECT_EQ(pool.getCachedChunk(),pool.getFirstChunk());
		EXPECT_TRUE(pool.isFree());
		EXPECT_EQ(pool.getFirstChunk()->getSize(),4096u);
		pool.shutdown();
	}
}

TEST_F(MemoryAllocatorTest,HeapPoolsGrowAndStay) {
	// each large block takes 16 MB + 32 of a 32 MB pool: one per pool
	std::vector<void*> blocks;
	for(int i = 0; i < 3; i++) blocks.push_back(allocator->allocate(0xffffff));
	EXPECT_EQ(allocator->getLarge().getNumPools(),3);
	for(void *ptr : blocks) release(ptr);
	EXPECT_EQ(allocator->getLarge().getNumPools(),3);
	for(int i = 0; i < 3; i++) EXPECT_TRUE(allocator->getLarge().getPool(i).isFree());
}

/******************************************************************************\
*
* Reference models
*
\******************************************************************************/

/* Plain models of the placement rules: a fixed class as an array of chunk
 * records with explicit free lists, a heap as pools of chunk lists searched
 * from end to end. The allocator's indices must pick exactly the blocks that
 * these pick, for long random runs that create, fragment and return chunks
 * and pools. Addresses are compared relative to the chunk and pool starts.
 */
class FixedModel {
	public:
		struct Block {
			int chunk;		// chunk identity, stable across record moves
			int block;
		};
		
		Block allocate() {
			if(allocate_chunk < 0 || records[allocate_chunk].free.empty()) {
				allocate_chunk = -1;
				for(size_t i = 0; i < records.size(); i++) {
					if(records[i].free.empty() == false) {
						allocate_chunk = (int)i;
						break;
					}
				}
				if(allocate_chunk < 0) {
					if((int)records.size() == capacity) capacity = (int)records.size() * 2 + 1;
					Record record;
					record.id = next_id++;
					for(int i = 254; i >= 0; i--) record.free.push_back(i);
					records.push_back(record);
					allocate_chunk = (int)records.size() - 1;
				}
			}
			Record &record = records[allocate_chunk];
			Block ret = { record.id, record.free.back() };
			record.free.pop_back();
			return ret;
		}
		
		void release(const Block &block) {
			int index = getRecord(block.chunk);
			records[index].free.push_back(block.block);
			if(records[index].free.size() == 255) {
				records[index] = records.back();
				records.pop_back();
				allocate_chunk = -1;
			}
		}
		
		int getRecord(int id) const {
			for(size_t i = 0; i < records.size(); i++) {
				if(records[i].id == id) return (int)i;
			}
			return -1;
		}
		int getNumChunks() const { return (int)records.size(); }
		
	private:
		struct Record {
			int id;
			std::vector<int> free;	// the last element is the first free block
		};
		std::vector<Record> records;
		int allocate_chunk = -1;
		int capacity = 0;
		int next_id = 0;
};

TEST_F(MemoryAllocatorTest,FixedPlacementFollowsTheModel) {
	
	struct Live {
		unsigned char *ptr;
		unsigned int size;
		int number;
		FixedModel::Block block;
	};
	
	std::mt19937 random(11);
	FixedModel models[6];
	std::map<int,Live> live;		// by age, so that the oldest can go first
	int age = 0;
	int usage = 0;
	
	// where the model says a block of class number must be
	auto expected = [&](int number,const FixedModel::Block &block) -> unsigned char* {
		const FixedAllocator &fixed = allocator->getFixed(number);
		int record = models[number].getRecord(block.chunk);
		if(record < 0 || record >= fixed.getNumChunks()) return nullptr;
		return fixed.getChunk(record).getStart() + block.block * fixed.getSize();
	};
	
	// every granule of every chunk has one index entry, and no other entry remains
	auto checkIndex = [&]() {
		std::set<uintptr_t> granules;
		for(int i = 0; i < 6; i++) {
			const FixedAllocator &fixed = allocator->getFixed(i);
			ASSERT_TRUE(fixed.checkIndex()) << "class " << i;
			for(int j = 0; j < fixed.getNumChunks(); j++) {
				uintptr_t first = (uintptr_t)fixed.getChunk(j).getStart() >> FixedIndex::GRANULE_SHIFT;
				uintptr_t last = ((uintptr_t)fixed.getChunk(j).getEnd() - 1) >> FixedIndex::GRANULE_SHIFT;
				for(uintptr_t granule = first; granule <= last; granule++) granules.insert(granule);
			}
		}
		ASSERT_EQ(allocator->getFixed(0).getIndex()->getNumEntries(),granules.size());
	};
	
	auto release = [&](std::map<int,Live>::iterator it) {
		Live block = it->second;
		live.erase(it);
		ASSERT_EQ(block.ptr,expected(block.number,block.block));
		int released = (random() % 2) ? allocator->deallocate(block.ptr,block.size) : allocator->deallocate(block.ptr);
		ASSERT_EQ(released,1);
		models[block.number].release(block.block);
		usage -= 4 << block.number;
	};
	
	// One class grows past a hundred chunks; then every class churns. Oldest
	// first releases empty whole chunks, so records move while the index
	// must keep finding them.
	struct Phase {
		int steps;
		int allocate_percent;
		int oldest_percent;
		unsigned int max_size;
	};
	const Phase phases[] = {
		{ 30000, 100, 0, 4 },
		{ 20000, 50, 50, 4 },
		{ 20000, 70, 30, 127 },
		{ 20000, 40, 50, 127 },
		{ 20000, 55, 10, 32 },
	};
	for(const Phase &phase : phases) {
		for(int step = 0; step < phase.steps; step++) {
			SCOPED_TRACE(testing::Message() << "step " << step << " of a phase with " << phase.allocate_percent << "% allocations");
			if(live.empty() || (int)(random() % 100) < phase.allocate_percent) {
				Live block;
				block.size = 1 + random() % phase.max_size;
				block.number = block.size <= 4 ? 0 : 32 - __builtin_clz(block.size - 1) - 2;
				block.ptr = (unsigned char*)allocator->allocate(block.size);
				block.block = models[block.number].allocate();
				ASSERT_EQ(block.ptr,expected(block.number,block.block));
				usage += 4 << block.number;
				live[age++] = block;
			} else if((int)(random() % 100) < phase.oldest_percent) {
				release(live.begin());
			} else {
				auto it = live.lower_bound(live.begin()->first + (int)(random() % (age - live.begin()->first)));
				release(it == live.end() ? live.begin() : it);
			}
			if(HasFatalFailure()) return;
			ASSERT_EQ(allocator->getMemoryUsage(),usage);
			ASSERT_EQ(allocator->getNumAllocations(),(int)live.size());
			if(step % 256 == 0) checkIndex();
			if(HasFatalFailure()) return;
		}
		for(int i = 0; i < 6; i++) {
			EXPECT_EQ(allocator->getFixed(i).getNumChunks(),models[i].getNumChunks()) << "class " << i;
		}
		checkIndex();
	}
	
	std::vector<unsigned char*> released;
	while(live.empty() == false) {
		auto it = live.begin();
		std::advance(it,random() % std::min<size_t>(live.size(),16));
		released.push_back(it->second.ptr);
		release(it);
		if(HasFatalFailure()) return;
	}
	for(int i = 0; i < 6; i++) {
		EXPECT_EQ(allocator->getFixed(i).getNumChunks(),0);
	}
	checkIndex();
	
	// the chunks are gone from the index too: nothing claims their addresses
	for(unsigned char *ptr : released) {
		ASSERT_EQ(owner(*allocator,ptr),"system");
	}
}

class HeapModel {
	public:
		struct Block {
			int pool;
			unsigned int offset;	// of the chunk from the pool's start
		};
		
		explicit HeapModel(unsigned int pool_size) : pool_size(pool_size) { }
		
		// size already rounded up to 16; -1 in pool when no pool serves it
		Block allocate(unsigned int size) {
			unsigned int n = size + 32;
			Block ret = { -1, 0 };
			if(n > pool_size) return ret;
			if(allocate_pool >= 0 && pools[allocate_pool].allocate(n,ret.offset)) {
				ret.pool = allocate_pool;
				return ret;
			}
			for(size_t i = 0; i < pools.size(); i++) {
				if((int)i == allocate_pool) continue;
				if(pools[i].allocate(n,ret.offset)) {
					allocate_pool = (int)i;
					ret.pool = (int)i;
					return ret;
				}
			}
			if((int)pools.size() == capacity) {
				capacity = (int)pools.size() * 2 + 1;
				allocate_pool = -1;
			}
			pools.push_back(Pool(pool_size));
			allocate_pool = (int)pools.size() - 1;
			ret.pool = allocate_pool;
			pools.back().allocate(n,ret.offset);
			return ret;
		}
		
		unsigned int release(const Block &block) {
			return pools[block.pool].release(block.offset);
		}
		
		Chunks getChunks(int pool) const { return pools[pool].getChunks(); }
		long getCache(int pool) const { return pools[pool].cache; }
		int getNumPools() const { return (int)pools.size(); }
		
	private:
		struct Chunk {
			unsigned int offset;
			unsigned int size;
			bool free;
			unsigned int request;
		};
		
		struct Pool {
			explicit Pool(unsigned int size) { chunks.push_back(Chunk{ 0, size, true, 0 }); }
			
			size_t find(unsigned int offset) const {
				for(size_t i = 0; i < chunks.size(); i++) {
					if(chunks[i].offset == offset) return i;
				}
				return chunks.size();
			}
			
			bool allocate(unsigned int n,unsigned int &offset) {
				size_t index = chunks.size();
				if(cache >= 0 && chunks[find((unsigned int)cache)].size >= n) {
					index = find((unsigned int)cache);
				} else {
					// worst fit over the whole list: strictly larger replaces
					cache = -1;
					for(size_t i = 0; i < chunks.size(); i++) {
						if(chunks[i].free == false || chunks[i].size < n) continue;
						if(index == chunks.size() || chunks[i].size > chunks[index].size) index = i;
					}
					if(index == chunks.size()) return false;
				}
				Chunk &chunk = chunks[index];
				if(chunk.size > n * 2) {
					Chunk rest = { chunk.offset + n, chunk.size - n, true, 0 };
					chunk.size = n;
					cache = rest.offset;
					chunks.insert(chunks.begin() + index + 1,rest);
				} else {
					cache = -1;
				}
				chunks[index].free = false;
				chunks[index].request = n;
				offset = chunks[index].offset;
				return true;
			}
			
			unsigned int release(unsigned int offset) {
				size_t index = find(offset);
				unsigned int ret = chunks[index].request - 32;
				chunks[index].free = true;
				// a chunk that absorbs the cached one becomes the cache
				auto absorb = [this](size_t into) {
					if(cache == (long)chunks[into + 1].offset) cache = chunks[into].offset;
					chunks[into].size += chunks[into + 1].size;
					chunks.erase(chunks.begin() + into + 1);
				};
				if(index + 1 < chunks.size() && chunks[index + 1].free) absorb(index);
				if(index > 0 && chunks[index - 1].free) absorb(index - 1);
				return ret;
			}
			
			Chunks getChunks() const {
				Chunks ret;
				for(const Chunk &chunk : chunks) ret.push_back(std::make_pair(chunk.size,chunk.free == false));
				return ret;
			}
			
			std::vector<Chunk> chunks;
			long cache = -1;
		};
		
		unsigned int pool_size;
		std::vector<Pool> pools;
		int allocate_pool = -1;
		int capacity = 0;
};

// Small pools so that a few thousand requests fill several of them and
// leave hundreds of free chunks spread over many index regions; the smaller
// pools run full often, so most requests search.
struct HeapModelCase {
	unsigned int pool_size;
	unsigned int limits[3];
};

class HeapPlacement : public ::testing::TestWithParam<HeapModelCase> { };

TEST_P(HeapPlacement,FollowsTheModel) {
	
	const unsigned int pool_size = GetParam().pool_size;
	HeapAllocator heap;
	heap.init(pool_size);
	HeapModel model(pool_size);
	
	struct Live {
		unsigned char *ptr;
		unsigned int size;
		HeapModel::Block block;
	};
	std::mt19937 random(5);
	std::vector<Live> live;
	
	auto offset = [&](const unsigned char *ptr,int pool) -> long {
		if(pool < 0 || pool >= heap.getNumPools()) return -1;
		return (long)((const unsigned char*)HeapChunk::getChunk(ptr) - heap.getPool(pool).getBegin());
	};
	auto cached = [&](int pool) -> long {
		const HeapChunk *chunk = heap.getPool(pool).getCachedChunk();
		return chunk ? (long)((const unsigned char*)chunk - heap.getPool(pool).getBegin()) : -1;
	};
	
	// request sizes from a few bytes to tens of kilobytes, mostly small
	auto request = [&]() -> unsigned int {
		unsigned int limit = GetParam().limits[random() % 3];
		return 16 * (1 + random() % (limit / 16));
	};
	
	const int percents[] = { 80, 50, 40, 60, 45, 30, 55 };
	for(int percent : percents) {
		for(int step = 0; step < 4000; step++) {
			if(live.empty() || (int)(random() % 100) < percent) {
				Live block;
				block.size = request();
				block.ptr = (unsigned char*)heap.allocate(block.size);
				block.block = model.allocate(block.size);
				ASSERT_NE(block.ptr,nullptr);
				ASSERT_EQ(heap.getNumPools(),model.getNumPools());
				ASSERT_TRUE(heap.getPool(block.block.pool).isAllocator(block.ptr)) << "allocation " << step;
				ASSERT_EQ(offset(block.ptr,block.block.pool),(long)block.block.offset) << "allocation " << step;
				ASSERT_EQ(cached(block.block.pool),model.getCache(block.block.pool)) << "allocation " << step;
				ASSERT_TRUE(heap.getPool(block.block.pool).checkIndex()) << "allocation " << step;
				live.push_back(block);
			} else {
				size_t index = random() % live.size();
				Live block = live[index];
				live[index] = live.back();
				live.pop_back();
				ASSERT_EQ(heap.deallocate(block.ptr),model.release(block.block));
				ASSERT_EQ(cached(block.block.pool),model.getCache(block.block.pool)) << "release " << step;
				ASSERT_TRUE(heap.getPool(block.block.pool).checkIndex()) << "release " << step;
			}
		}
		for(int i = 0; i < model.getNumPools(); i++) {
			EXPECT_EQ(chunkList(heap.getPool(i)),model.getChunks(i)) << "pool " << i;
			EXPECT_TRUE(heap.getPool(i).checkIndex()) << "pool " << i;
		}
	}
	EXPECT_GE(model.getNumPools(),2);
	
	for(const Live &block : live) {
		ASSERT_EQ(heap.deallocate(block.ptr),model.release(block.block));
	}
	for(int i = 0; i < heap.getNumPools(); i++) {
		EXPECT_TRUE(heap.getPool(i).isFree());
	}
	heap.shutdown();
}

INSTANTIATE_TEST_SUITE_P(HeapAllocator,HeapPlacement,::testing::Values(
	HeapModelCase{ 1 << 20, { 256, 2048, 40000 } },
	HeapModelCase{ 1 << 17, { 64, 512, 4096 } }));

/******************************************************************************\
*
* Reports
*
\******************************************************************************/

TEST_F(MemoryAllocatorTest,InfoFormats) {
	struct Case {
		std::vector<unsigned int> sizes;
		std::vector<std::string> lines;
	};
	const Case cases[] = {
		{ { }, { "Memory usage: none\n", "Allocations:  none\n" } },
		{ { 3 }, { "Memory usage: 4b\n", "Allocations:  1\n" } },
		{ { 1008, 8, 4 }, { "Memory usage: 1020b\n", "Allocations:  3\n" } },
		{ { 1024 }, { "Memory usage: 1.0Kb\n", "Allocations:  1\n" } },
		{ { 1048560 }, { "Memory usage: 1024.0Kb\n", "Allocations:  1\n" } },
		{ { 1048576 }, { "Memory usage: 1.0Mb\n", "Allocations:  1\n" } },
		{ { 1048576, 524288, 1 << 24 }, { "Memory usage: 1.5Mb\n", "Allocations:  2\n" } },
	};
	for(const Case &c : cases) {
		std::vector<void*> blocks;
		for(unsigned int size : c.sizes) blocks.push_back(allocator->allocate(size));
		EXPECT_EQ(info(),c.lines);
		for(void *ptr : blocks) release(ptr);
	}
}

TEST_F(MemoryAllocatorTest,DumpOfFreshAllocator) {
	EXPECT_EQ(dump(),(std::vector<std::string>{
		"Fixed    4:       0/0           0.0/0.0Kb\n",
		"Fixed    8:       0/0           0.0/0.0Kb\n",
		"Fixed   16:       0/0           0.0/0.0Kb\n",
		"Fixed   32:       0/0           0.0/0.0Kb\n",
		"Fixed   64:       0/0           0.0/0.0Kb\n",
		"Fixed  128:       0/0           0.0/0.0Kb\n",
		"Memory usage: none\n",
	}));
}

// a host in a comma locale: the reports keep the point
TEST_F(MemoryAllocatorTest,ReportsKeepThePointInACommaLocale) {
	COMMA_LOCALE_SCOPE(locale);
	std::vector<void*> blocks = { allocator->allocate(1048576), allocator->allocate(524288) };
	EXPECT_EQ(info(),(std::vector<std::string>{ "Memory usage: 1.5Mb\n", "Allocations:  2\n" }));
	for(void *ptr : blocks) release(ptr);
	void *block = allocator->allocate(1536);
	EXPECT_EQ(info(),(std::vector<std::string>{ "Memory usage: 1.5Kb\n", "Allocations:  1\n" }));
	std::vector<std::string> lines = dump();
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines[0],"Fixed    4:       0/0           0.0/0.0Kb\n");
	release(block);
}

TEST_F(MemoryAllocatorTest,DumpMapsAllocatedChunks) {
	void *fixed = allocator->allocate(16);
	std::vector<void*> medium;
	for(int i = 0; i < 10; i++) medium.push_back(allocator->allocate(128));
	// 5 MB + 32 reaches from the first 4 MB window into the second
	void *large = allocator->allocate(5 * 1048576);
	
	const std::string blank(64,' ');
	std::vector<std::string> expected = {
		"Fixed    4:       0/0           0.0/0.0Kb\n",
		"Fixed    8:       0/0           0.0/0.0Kb\n",
		"Fixed   16:     255/1           4.0/0.0Kb\n",
		"Fixed   32:       0/0           0.0/0.0Kb\n",
		"Fixed   64:       0/0           0.0/0.0Kb\n",
		"Fixed  128:       0/0           0.0/0.0Kb\n",
		"Medium  32:      11/10         32.0/0.0Mb\n",
		"|A" + blank.substr(1) + "| 0.0Mb\n",
	};
	for(int i = 1; i < 8; i++) expected.push_back("|" + blank + "| 0.0Mb\n");
	expected.push_back("Large   32:       2/1          32.0/5.0Mb\n");
	expected.push_back("|" + std::string(64,'1') + "| 4.0Mb\n");
	expected.push_back("|" + std::string(17,'1') + blank.substr(17) + "| 1.0Mb\n");
	for(int i = 2; i < 8; i++) expected.push_back("|" + blank + "| 0.0Mb\n");
	expected.push_back("Memory usage: 64.0Mb\n");
	EXPECT_EQ(dump(),expected);
	
	release(fixed);
	for(void *ptr : medium) release(ptr);
	release(large);
}

TEST_F(MemoryAllocatorTest,DumpSlotCharacters) {
	const std::pair<int,char> cases[] = { { 1, '1' }, { 9, '9' }, { 10, 'A' }, { 15, 'F' }, { 16, 'X' }, { 40, 'X' } };
	for(const auto &c : cases) {
		std::vector<void*> blocks;
		for(int i = 0; i < c.first; i++) blocks.push_back(allocator->allocate(200));
		std::vector<std::string> lines = dump();
		ASSERT_GE(lines.size(),8u);
		EXPECT_EQ(lines[7].substr(0,3),std::string("|") + c.second + " ") << c.first;
		for(void *ptr : blocks) release(ptr);
	}
}

/******************************************************************************\
*
* Threads
*
\******************************************************************************/

TEST_F(MemoryAllocatorTest,ThreadsShareOneAllocator) {
	auto worker = [this](int seed) {
		std::mt19937 random(seed);
		std::vector<std::pair<unsigned char*,unsigned int>> blocks;
		for(int i = 0; i < 20000; i++) {
			if(blocks.size() < 200 && (blocks.empty() || random() % 3)) {
				static const unsigned int limits[] = { 128, 32768, 100000 };
				unsigned int size = 1 + random() % limits[random() % 3];
				unsigned char *ptr = (unsigned char*)allocator->allocate(size);
				memset(ptr,seed,size);
				blocks.push_back(std::make_pair(ptr,size));
			} else {
				size_t index = random() % blocks.size();
				auto block = blocks[index];
				blocks[index] = blocks.back();
				blocks.pop_back();
				for(unsigned int j = 0; j < block.second; j += 61) ASSERT_EQ(block.first[j],(unsigned char)seed);
				ASSERT_EQ(allocator->deallocate(block.first,block.second),1);
			}
		}
		for(auto &block : blocks) ASSERT_EQ(allocator->deallocate(block.first),1);
	};
	std::vector<std::thread> threads;
	for(int i = 1; i <= 4; i++) threads.emplace_back(worker,i);
	for(std::thread &thread : threads) thread.join();
}

/* The process-wide allocator keeps per-thread caches of fixed blocks. The
 * counters, the dump and the blocks themselves must not show them: blocks
 * cached by a thread count as free, the counts of a thread that ended are
 * kept, and a block may be released by another thread than its own.
 */
int dumpedUsedBlocks(int size) {
	LogCapture capture;
	Memory::dump();
	for(const std::string &line : capture.finish()) {
		int block = 0;
		int total = 0;
		int used = 0;
		if(sscanf(line.c_str(),"Fixed %d: %d/%d",&block,&total,&used) == 3 && block == size) return used;
	}
	return -1;
}

TEST(MemoryCache,CountersAndDumpStayExact) {
	ASSERT_EQ(Memory::init(),1);
	int usage = Memory::getMemoryUsage();
	int allocations = Memory::getNumAllocations();
	int used[6];
	for(int i = 0; i < 6; i++) {
		used[i] = dumpedUsedBlocks(4 << i);
		ASSERT_GE(used[i],0);
	}
	Memory::getNumFrameAllocations();
	
	// blocks of every class, some released at once so that caches fill,
	// flush and refill; the rest by another thread
	std::vector<std::pair<void*,unsigned int>> kept;
	int expected_usage = 0;
	for(int i = 0; i < 3000; i++) {
		unsigned int size = 1 + (unsigned int)(i * 37) % 127;
		void *ptr = Memory::allocate(size);
		memset(ptr,0x5a,size);
		if(i % 3) {
			if(i % 2) Memory::deallocate(ptr);
			else Memory::deallocate(ptr,size);
		} else {
			kept.push_back(std::make_pair(ptr,size));
			expected_usage += 4 << ((size <= 4) ? 0 : 30 - __builtin_clz(size - 1));
		}
	}
	EXPECT_EQ(Memory::getMemoryUsage(),usage + expected_usage);
	EXPECT_EQ(Memory::getNumAllocations(),allocations + (int)kept.size());
	EXPECT_EQ(Memory::getNumFrameAllocations(),3000);
	EXPECT_EQ(Memory::getNumFrameAllocations(),0);
	
	// a thread that stays alive with a filled cache, then ends
	std::mutex mutex;
	std::condition_variable cond;
	int stage = 0;
	std::thread other([&] {
		for(int i = 0; i < 500; i++) Memory::deallocate(Memory::allocate(1 + i % 127));
		for(auto &block : kept) {
			for(unsigned int j = 0; j < block.second; j++) ASSERT_EQ(((unsigned char*)block.first)[j],0x5a);
			Memory::deallocate(block.first);
		}
		std::unique_lock<std::mutex> lock(mutex);
		stage = 1;
		cond.notify_all();
		cond.wait(lock,[&] { return stage == 2; });
	});
	{
		std::unique_lock<std::mutex> lock(mutex);
		cond.wait(lock,[&] { return stage == 1; });
	}
	EXPECT_EQ(Memory::getMemoryUsage(),usage);
	EXPECT_EQ(Memory::getNumAllocations(),allocations);
	EXPECT_EQ(Memory::getNumFrameAllocations(),500);
	for(int i = 0; i < 6; i++) EXPECT_EQ(dumpedUsedBlocks(4 << i),used[i]) << "class " << (4 << i);
	{
		std::unique_lock<std::mutex> lock(mutex);
		stage = 2;
		cond.notify_all();
	}
	other.join();
	EXPECT_EQ(Memory::getMemoryUsage(),usage);
	EXPECT_EQ(Memory::getNumAllocations(),allocations);
	for(int i = 0; i < 6; i++) EXPECT_EQ(dumpedUsedBlocks(4 << i),used[i]) << "class " << (4 << i);
}

// blocks handed between threads while chunks are made and returned
TEST(MemoryCache,BlocksCrossThreadsWhileChunksComeAndGo) {
	ASSERT_EQ(Memory::init(),1);
	int usage = Memory::getMemoryUsage();
	int allocations = Memory::getNumAllocations();
	std::mutex mutex;
	std::vector<std::pair<unsigned char*,unsigned char>> shared;
	auto worker = [&](int seed) {
		std::mt19937 random(seed);
		std::vector<std::pair<unsigned char*,unsigned char>> own;
		for(int i = 0; i < 20000; i++) {
			int action = random() % 4;
			if(action < 2 && own.size() < 2000) {
				unsigned int size = 1 + random() % 127;
				unsigned char *ptr = (unsigned char*)Memory::allocate(size);
				unsigned char mark = (unsigned char)random();
				memset(ptr,mark,size);
				own.push_back(std::make_pair(ptr,mark));
			} else if(action == 2 && own.empty() == false) {
				std::lock_guard<std::mutex> lock(mutex);
				shared.push_back(own.back());
				own.pop_back();
			} else {
				std::pair<unsigned char*,unsigned char> block(nullptr,0);
				if(action == 3) {
					std::lock_guard<std::mutex> lock(mutex);
					if(shared.empty() == false) {
						block = shared.back();
						shared.pop_back();
					}
				}
				if(block.first == nullptr && own.empty() == false) {
					block = own.back();
					own.pop_back();
				}
				if(block.first == nullptr) continue;
				ASSERT_EQ(block.first[0],block.second);
				Memory::deallocate(block.first);
			}
		}
		for(auto &block : own) Memory::deallocate(block.first);
	};
	std::vector<std::thread> threads;
	for(int i = 1; i <= 4; i++) threads.emplace_back(worker,i);
	for(std::thread &thread : threads) thread.join();
	for(auto &block : shared) Memory::deallocate(block.first);
	EXPECT_EQ(Memory::getMemoryUsage(),usage);
	EXPECT_EQ(Memory::getNumAllocations(),allocations);
}

/* Medium chunks released by a thread stay in its cache, marked, until the
 * thread takes them again, a bin overflows, a long run of releases comes or
 * the thread ends. Meanwhile the counters and the dump read as if they had
 * gone back to the pool.
 */
std::vector<std::string> dumpLines() {
	LogCapture capture;
	Memory::dump();
	return capture.finish();
}

// runs body on a thread of its own, with its own cache
void onThread(const std::function<void()> &body) {
	std::thread thread(body);
	thread.join();
}

TEST(MemoryCache,HeapBinsHoldChunksThatFitTheirRequests) {
	// a request of n bytes with the overhead takes any chunk of its bin
	// whole: the chunk must fit it and be one the pool would not split
	for(unsigned int n = AllocatorCache::MIN_HEAP_CHUNK; n <= AllocatorCache::MAX_HEAP + HeapChunk::OVERHEAD; n += 16) {
		int bin = AllocatorCache::heap_bin(n - 1) + 1;
		ASSERT_LT(bin,(int)AllocatorCache::HEAP_BINS) << n;
		for(unsigned int size = AllocatorCache::MIN_HEAP_CHUNK; size < 4 * n; size += 16) {
			if(AllocatorCache::heap_bin(size) != bin) continue;
			EXPECT_GE(size,n) << "request " << n;
			EXPECT_LE(size,n * 2) << "request " << n;
		}
	}
	// bins follow the sizes in order
	for(unsigned int size = AllocatorCache::MIN_HEAP_CHUNK; size < 8192; size += 16) {
		EXPECT_LE(AllocatorCache::heap_bin(size),AllocatorCache::heap_bin(size + 16)) << size;
	}
}

TEST(MemoryCache,CachedHeapChunksReadAsReleased) {
	ASSERT_EQ(Memory::init(),1);
	// the first medium pool exists before the first dump
	onThread([] { Memory::deallocate(Memory::allocate(1000)); });
	int usage = Memory::getMemoryUsage();
	int allocations = Memory::getNumAllocations();
	std::vector<std::string> before = dumpLines();
	Memory::getNumFrameAllocations();
	
	std::mutex mutex;
	std::condition_variable cond;
	int stage = 0;
	std::vector<unsigned char*> cached;
	int kept_usage = 0;
	int made = 600;
	std::thread other([&] {
		// pairs of a release and an allocation, never a long run of releases
		std::vector<std::pair<unsigned char*,unsigned int>> blocks;
		for(int i = 0; i < 600; i++) {
			unsigned int size = 128 + (unsigned int)(i * 389) % 3969;
			unsigned char *ptr = (unsigned char*)Memory::allocate(size);
			memset(ptr,0x3c,size);
			blocks.push_back(std::make_pair(ptr,size));
			if(blocks.size() > 40) {
				size_t index = (size_t)(i * 7) % blocks.size();
				Memory::deallocate(blocks[index].first);
				blocks[index] = blocks.back();
				blocks.pop_back();
			}
		}
		// two blocks stay, the rest are released with some allocations between
		for(size_t i = 2; i < blocks.size(); i++) {
			Memory::deallocate(blocks[i].first);
			if(i % 8 == 0) {
				Memory::deallocate(Memory::allocate(100 + i * 50));
				made++;
			}
		}
		for(size_t i = 2; i < blocks.size(); i++) {
			if(HeapChunk::getChunk(blocks[i].first)->isCached()) cached.push_back(blocks[i].first);
		}
		for(int i = 0; i < 2; i++) kept_usage += (int)((blocks[i].second + 15) & ~15u);
		std::unique_lock<std::mutex> lock(mutex);
		stage = 1;
		cond.notify_all();
		cond.wait(lock,[&] { return stage == 2; });
		for(int i = 0; i < 2; i++) {
			for(unsigned int j = 0; j < blocks[i].second; j++) ASSERT_EQ(blocks[i].first[j],0x3c);
			Memory::deallocate(blocks[i].first,blocks[i].second);
		}
	});
	{
		std::unique_lock<std::mutex> lock(mutex);
		cond.wait(lock,[&] { return stage == 1; });
	}
	// the thread holds chunks in its cache: the counters and the dump don't show them
	EXPECT_GT(cached.size(),10u);
	EXPECT_EQ(Memory::getMemoryUsage(),usage + kept_usage);
	EXPECT_EQ(Memory::getNumAllocations(),allocations + 2);
	EXPECT_EQ(Memory::getNumFrameAllocations(),made);
	{
		std::unique_lock<std::mutex> lock(mutex);
		stage = 2;
		cond.notify_all();
	}
	other.join();
	
	// the thread ended: its chunks went back and merged
	for(unsigned char *ptr : cached) EXPECT_FALSE(HeapChunk::getChunk(ptr)->isCached());
	EXPECT_EQ(Memory::getMemoryUsage(),usage);
	EXPECT_EQ(Memory::getNumAllocations(),allocations);
	EXPECT_EQ(dumpLines(),before);
}

// the dump with chunks in a live cache matches the dump once they went back
TEST(MemoryCache,DumpWithCachedChunksMatchesTheDumpAfterTheirRelease) {
	ASSERT_EQ(Memory::init(),1);
	std::mutex mutex;
	std::condition_variable cond;
	int stage = 0;
	std::vector<unsigned char*> kept;
	std::thread other([&] {
		// a layout of kept and released chunks side by side, so that the
		// released ones would merge with free neighbours and with each other
		std::vector<unsigned char*> blocks;
		for(int i = 0; i < 48; i++) blocks.push_back((unsigned char*)Memory::allocate(200 + (i % 5) * 300));
		for(int i = 0; i < 48; i++) {
			if(i % 4 == 3) kept.push_back(blocks[i]);
			else Memory::deallocate(blocks[i]);
		}
		std::unique_lock<std::mutex> lock(mutex);
		stage = 1;
		cond.notify_all();
		cond.wait(lock,[&] { return stage == 2; });
	});
	{
		std::unique_lock<std::mutex> lock(mutex);
		cond.wait(lock,[&] { return stage == 1; });
	}
	std::vector<std::string> cached = dumpLines();
	{
		std::unique_lock<std::mutex> lock(mutex);
		stage = 2;
		cond.notify_all();
	}
	other.join();
	EXPECT_EQ(dumpLines(),cached);
	for(unsigned char *ptr : kept) Memory::deallocate(ptr);
}

// a block released by another thread than its own goes to that thread's cache and serves it
TEST(MemoryCache,HeapBlocksReleasedOnAnotherThread) {
	ASSERT_EQ(Memory::init(),1);
	int usage = Memory::getMemoryUsage();
	int allocations = Memory::getNumAllocations();
	std::vector<unsigned char*> blocks;
	onThread([&] {
		for(int i = 0; i < 20; i++) {
			unsigned char *ptr = (unsigned char*)Memory::allocate(300);
			memset(ptr,i,300);
			blocks.push_back(ptr);
		}
	});
	onThread([&] {
		// the first release of this thread finds no pool yet and takes the lock
		for(unsigned char *ptr : blocks) Memory::deallocate(ptr);
		EXPECT_EQ(Memory::getNumAllocations(),allocations);
		int reused = 0;
		std::vector<unsigned char*> again;
		for(int i = 0; i < 8; i++) {
			unsigned char *ptr = (unsigned char*)Memory::allocate(290);
			if(std::find(blocks.begin(),blocks.end(),ptr) != blocks.end()) reused++;
			memset(ptr,0xee,290);
			again.push_back(ptr);
		}
		EXPECT_GT(reused,0);
		EXPECT_EQ(Memory::getMemoryUsage(),usage + 8 * 304);
		for(unsigned char *ptr : again) Memory::deallocate(ptr,290);
	});
	EXPECT_EQ(Memory::getMemoryUsage(),usage);
	EXPECT_EQ(Memory::getNumAllocations(),allocations);
	for(unsigned char *ptr : blocks) EXPECT_FALSE(HeapChunk::getChunk(ptr)->isCached());
}

// a long run of releases bypasses the cache and gives back what it held
TEST(MemoryCache,LongRunOfReleasesEmptiesTheCache) {
	ASSERT_EQ(Memory::init(),1);
	int usage = Memory::getMemoryUsage();
	onThread([&] {
		std::vector<unsigned char*> blocks;
		for(int i = 0; i < 3 * AllocatorCache::HEAP_RUN; i++) blocks.push_back((unsigned char*)Memory::allocate(160 + i % 9 * 16));
		for(int i = 0; i < AllocatorCache::HEAP_RUN / 2; i++) Memory::deallocate(blocks[i]);
		int cached = 0;
		for(int i = 0; i < AllocatorCache::HEAP_RUN / 2; i++) cached += HeapChunk::getChunk(blocks[i])->isCached();
		EXPECT_GT(cached,0);
		for(size_t i = AllocatorCache::HEAP_RUN / 2; i < blocks.size(); i++) Memory::deallocate(blocks[i]);
		for(unsigned char *ptr : blocks) EXPECT_FALSE(HeapChunk::getChunk(ptr)->isCached());
		EXPECT_EQ(Memory::getMemoryUsage(),usage);
	});
	EXPECT_EQ(Memory::getMemoryUsage(),usage);
}

/******************************************************************************\
*
* SystemAllocator
*
\******************************************************************************/

TEST(SystemAllocator,GuardedHeader) {
	unsigned char *ptr = (unsigned char*)SystemAllocator::allocate(100);
	EXPECT_EQ((uintptr_t)ptr % 16,0u);
	unsigned int *header = systemHeader(ptr);
	EXPECT_EQ(header[0],0x131c3c1fu);
	EXPECT_GE(header[1],16u);
	EXPECT_LT(header[1],32u);
	EXPECT_EQ(header[2],100u);
	EXPECT_EQ(header[3],0x1f0f1cdu);
	memset(ptr,0,100);
	EXPECT_EQ(SystemAllocator::deallocate(ptr),100u);
}

/******************************************************************************\
*
* Memory facade
*
\******************************************************************************/

TEST(Memory,Lifecycle) {
	Memory::shutdown();
	
	// before init: a system block, not counted
	int usage = Memory::getMemoryUsage();
	void *early = Memory::allocate(100);
	EXPECT_EQ(systemHeader(early)[0],0x131c3c1fu);
	EXPECT_EQ(Memory::getMemoryUsage(),usage);
	
	EXPECT_EQ(Memory::init(),1);
	usage = Memory::getMemoryUsage();
	int allocations = Memory::getNumAllocations();
	
	EXPECT_EQ(Memory::allocate(0),nullptr);
	Memory::deallocate(nullptr);
	Memory::deallocate(nullptr,16);
	EXPECT_EQ(Memory::getNumAllocations(),allocations);
	
	void *pooled = Memory::allocate(200);
	EXPECT_NE(systemHeader(pooled)[0],0x131c3c1fu);
	EXPECT_EQ(Memory::getMemoryUsage(),usage + 208);
	EXPECT_EQ(Memory::getNumAllocations(),allocations + 1);
	
	// a block from before init is still released through its header
	Memory::deallocate(early);
	EXPECT_EQ(Memory::getMemoryUsage(),usage + 208);
	
	// after shutdown: system blocks again, and pool blocks can still be released
	EXPECT_EQ(Memory::shutdown(),1);
	void *late = Memory::allocate(100);
	EXPECT_EQ(systemHeader(late)[0],0x131c3c1fu);
	Memory::deallocate(pooled,200);
	EXPECT_EQ(Memory::getMemoryUsage(),usage);
	EXPECT_EQ(Memory::getNumAllocations(),allocations);
	
	// init again reuses the allocator and its counters
	EXPECT_EQ(Memory::init(),1);
	Memory::deallocate(late);
	void *again = Memory::allocate(40);
	EXPECT_EQ(Memory::getMemoryUsage(),usage + 64);
	Memory::deallocate(again);
	EXPECT_EQ(Memory::getMemoryUsage(),usage);
	Memory::shutdown();
}

/******************************************************************************\
*
* Fatal paths
*
\******************************************************************************/

struct FatalCase {
	const char *name;
	std::function<void()> body;
	const char *message;
};

TEST(MemoryFatal,EndsTheProcessWithAClosedLog) {
	const FatalCase cases[] = {
		{ "heap block released twice", [] {
			Memory::init();
			void *ptr = Memory::allocate(200);
			Memory::deallocate(ptr);
			Memory::deallocate(ptr);
		}, "HeapChunk::deallocate(): chunk is not allocated\n" },
		{ "large block released twice", [] {
			Memory::init();
			void *a = Memory::allocate(100000);
			void *b = Memory::allocate(100000);
			Memory::deallocate(a);
			Memory::deallocate(a,100000);
			Memory::deallocate(b);
		}, "HeapChunk::deallocate(): chunk is not allocated\n" },
		{ "heap trailer overwritten", [] {
			Memory::init();
			unsigned char *ptr = (unsigned char*)Memory::allocate(200);
			ptr[208] ^= 1;
			Memory::deallocate(ptr);
		}, "HeapChunk::deallocate(): memory corruption detected\n" },
		{ "size of the last heap chunk overwritten", [] {
			HeapPool pool;
			pool.init(1000);
			unsigned char *ptr = (unsigned char*)pool.allocate(600);
			((unsigned int*)(ptr - 16))[0] = 0x40000000;
			pool.deallocate(ptr);
		}, "HeapChunk::deallocate(): memory corruption detected\n" },
		{ "link to the previous heap chunk overwritten", [] {
			Memory::init();
			Memory::allocate(200);
			unsigned char *ptr = (unsigned char*)Memory::allocate(200);
			((unsigned int*)(ptr - 16))[2] = 0x7ffffff0;
			Memory::deallocate(ptr);
		}, "HeapChunk::deallocate(): memory corruption detected\n" },
		{ "heap block released again on another thread", [] {
			Memory::init();
			// the other thread keeps the block in its cache while this one releases it
			void *ptr = Memory::allocate(200);
			static std::atomic<int> released(0);
			std::thread other([ptr] {
				Memory::deallocate(ptr);
				released.store(1,std::memory_order_release);
				usleep(2000000);
			});
			while(released.load(std::memory_order_acquire) == 0) usleep(1000);
			Memory::deallocate(ptr);
			other.join();
		}, "HeapChunk::deallocate(): chunk is not allocated\n" },
		{ "heap block released twice by size", [] {
			Memory::init();
			void *ptr = Memory::allocate(1000);
			Memory::deallocate(ptr,1000);
			Memory::deallocate(ptr,1000);
		}, "HeapChunk::deallocate(): chunk is not allocated\n" },
		{ "link back from the next heap chunk overwritten while cached", [] {
			// only the lock can check the neighbours: the chunk is caught when
			// its thread ends and gives it back
			Memory::init();
			std::thread other([] {
				unsigned char *a = (unsigned char*)Memory::allocate(200);
				unsigned char *b = (unsigned char*)Memory::allocate(200);
				if(b != a + 240) _exit(93);
				Memory::deallocate(a);
				((unsigned int*)(b - 16))[2] = 48;
			});
			other.join();
		}, "HeapChunk::deallocate(): memory corruption detected\n" },
		{ "system header overwritten", [] {
			Memory::init();
			unsigned char *ptr = (unsigned char*)Memory::allocate(1 << 24);
			ptr[-1] ^= 1;
			Memory::deallocate(ptr);
		}, "SystemAllocator::deallocate(): memory corruption detected\n" },
		{ "pointer that no allocator owns", [] {
			Memory::init();
			alignas(16) static unsigned char buffer[64];
			Memory::deallocate(buffer + 32);
		}, "SystemAllocator::deallocate(): memory corruption detected\n" },
		{ "fixed block released with the size of another class", [] {
			// a block right after another one, so that the header read stays in the chunk
			Memory::init();
			unsigned char *blocks[300];
			for(int i = 0; i < 300; i++) blocks[i] = (unsigned char*)Memory::allocate(16);
			Memory::deallocate(Memory::allocate(16));
			for(int i = 0; i < 300; i++) {
				for(int j = 0; j < 300; j++) {
					if(blocks[j] == blocks[i] + 16) Memory::deallocate(blocks[j],100);
				}
			}
		}, "SystemAllocator::deallocate(): memory corruption detected\n" },
		{ "4 GB request with pools", [] {
			Memory::init();
			Memory::allocate(0xffffffffu);
		}, "SystemAllocator::allocate(): can't allocate 4294967295 bytes\n" },
		{ "4 GB request without pools", [] {
			Memory::shutdown();
			Memory::allocate(0xffffffffu);
		}, "SystemAllocator::allocate(): can't allocate 4294967295 bytes\n" },
		{ "request whose header wraps to 0", [] {
			Memory::init();
			Memory::allocate(0xffffffe0u);
		}, "SystemAllocator::allocate(): can't allocate 4294967295 bytes\n" },
	};
	for(const FatalCase &c : cases) {
		SCOPED_TRACE(c.name);
		expectFatal(memoryRunChild(c.body),c.message);
	}
}

#if !defined(VELMORA_SANITIZE) && !defined(VELMORA_TSAN)
// A request of 3 GB that the system refuses is reported with its size as it
// is, not as a negative number (the sanitizers reserve address space of their own)
TEST(MemoryFatal,RefusedLargeRequestPrintsItsSize) {
	MemoryChildResult result = memoryRunChild([] {
		struct rlimit limit;
		limit.rlim_cur = limit.rlim_max = (rlim_t)1 << 30;
		if(setrlimit(RLIMIT_AS,&limit) != 0) _exit(3);
		Memory::init();
		Memory::allocate(0xc0000000u - 32);
	});
	expectFatal(result,"SystemAllocator::allocate(): can't allocate 3221225472 bytes\n");
}
#endif

// The fatal path runs with the allocator's mutex released: another thread
// waiting for the allocator gets it, and the process still ends at once.
TEST(MemoryFatal,FatalWhileAnotherThreadAllocates) {
	MemoryChildResult result = memoryRunChild([] {
		Memory::init();
		void *ptr = Memory::allocate(300);
		Memory::deallocate(ptr);
		// fixed blocks: the freed heap chunk stays free
		std::thread other([] {
			for(;;) Memory::deallocate(Memory::allocate(16));
		});
		usleep(10000);
		Memory::deallocate(ptr);
		other.join();
	});
	expectFatal(result,"HeapChunk::deallocate(): chunk is not allocated\n");
}

#if !defined(VELMORA_SANITIZE) && !defined(VELMORA_TSAN)
// the cleared header catches a second release of a system block (under the
// sanitizers the read of freed memory is reported first)
TEST(MemoryFatal,SystemBlockReleasedTwice) {
	MemoryChildResult result = memoryRunChild([] {
		Memory::shutdown();
		void *ptr = Memory::allocate(100);
		Memory::deallocate(ptr);
		Memory::deallocate(ptr);
	});
	expectFatal(result,"SystemAllocator::deallocate(): memory corruption detected\n");
}
#endif

} /* namespace */
