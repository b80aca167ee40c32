// GranuleIndex: the chunks that an address falls in.

#include <gtest/gtest.h>

#include <stdint.h>

#include <set>
#include <vector>

#include "base/GranuleIndex.h"

namespace {

// the references the index gives for an address, as a set
std::set<unsigned int> granuleIndex_refs(const GranuleIndex &index,uintptr_t address) {
	std::set<unsigned int> refs;
	const GranuleIndex::Entry *entry = index.find((const void*)address);
	if(entry) {
		for(unsigned int ref : entry->refs) if(ref) refs.insert(ref);
	}
	return refs;
}

TEST(GranuleIndex,ChunksThatShareAGranuleAreBothNamedUntilEachGoes) {
	// only addresses are entered: no memory behind them is touched
	const uintptr_t base = (uintptr_t)1 << 40;
	GranuleIndex index = {};
	index.init(10);
	// 1100-byte chunks, end to end from an odd start: most granules hold two
	std::vector<uintptr_t> starts;
	for(unsigned int i = 0; i < 2000; i++) {
		uintptr_t start = base + 300 + i * 1100;
		starts.push_back(start);
		ASSERT_EQ(index.insert((void*)start,(void*)(start + 1100),i + 1),1);
	}
	EXPECT_EQ(index.getNumEntries(),(size_t)(((starts.back() + 1099) >> 10) - (starts[0] >> 10) + 1));
	for(unsigned int i = 0; i < 2000; i++) {
		for(uintptr_t offset : { (uintptr_t)0, (uintptr_t)550, (uintptr_t)1099 }) {
			std::set<unsigned int> refs = granuleIndex_refs(index,starts[i] + offset);
			ASSERT_TRUE(refs.count(i + 1)) << i << " " << offset;
			ASSERT_LE(refs.size(),2u);
		}
	}
	EXPECT_TRUE(granuleIndex_refs(index,base - 1).empty());
	EXPECT_TRUE(granuleIndex_refs(index,starts.back() + 3000).empty());
	
	// a chunk renumbered, then every other chunk gone: the rest are still found
	index.move((void*)starts[7],(void*)(starts[7] + 1100),8,5000);
	EXPECT_TRUE(granuleIndex_refs(index,starts[7] + 10).count(5000));
	EXPECT_FALSE(granuleIndex_refs(index,starts[7] + 10).count(8));
	index.move((void*)starts[7],(void*)(starts[7] + 1100),5000,8);
	for(unsigned int i = 0; i < 2000; i += 2) index.remove((void*)starts[i],(void*)(starts[i] + 1100),i + 1);
	for(unsigned int i = 0; i < 2000; i++) {
		std::set<unsigned int> refs = granuleIndex_refs(index,starts[i] + 550);
		EXPECT_EQ(refs.count(i + 1),(size_t)(i & 1)) << i;
	}
	for(unsigned int i = 1; i < 2000; i += 2) index.remove((void*)starts[i],(void*)(starts[i] + 1100),i + 1);
	EXPECT_EQ(index.getNumEntries(),0u);
	EXPECT_TRUE(granuleIndex_refs(index,starts[3]).empty());
	index.shutdown();
}

} // namespace
