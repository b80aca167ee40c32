// QueryAsync: the pool that hands out queries and recycles the oldest answered
// one, driven by queries whose answers the test releases by hand.

#include <gtest/gtest.h>

#include <vector>

#include "render/Query.h"

namespace {

/* What happened to every query the pool made, kept past their deletion.
 */
struct Record {
	int begins = 0;
	int ends = 0;
	int destroys = 0;
	bool answered = false;		// the GPU's answer has arrived
	bool deleted = false;
	bool open = false;			// between begin and end
};

class ScriptedQuery : public Query {
	public:
		ScriptedQuery(std::vector<Record> &records,int index) : records(records), index(index) { }
		~ScriptedQuery() override { records[index].deleted = true; }
		
		void clear() override { }
		void destroy() override { records[index].destroys++; }
		void begin() override {
			Record &r = records[index];
			r.begins++;
			r.answered = false;
			r.open = true;
		}
		void end() override {
			records[index].ends++;
			records[index].open = false;
		}
		int isCompleted() override { return records[index].answered && !records[index].open; }
		// each query answers with its own number of samples, 100 + its index
		int getResult() override { return isCompleted() ? 100 + index : 1; }
		int getData(void *data,int size) override { return 4; }
		
	private:
		std::vector<Record> &records;
		int index;
};

class ScriptedAsync : public QueryAsync {
	public:
		// the records outlive the pool, so that its own destructor can be checked
		explicit ScriptedAsync(std::vector<Record> &records) : records(records) { }
		
		std::vector<Record> &records;
		
	protected:
		Query *create_query() const override {
			records.push_back(Record());
			return new ScriptedQuery(records,(int)records.size() - 1);
		}
};

} // namespace

TEST(QueryAsyncTest, NoAnswerBeforeTheGpuReplies) {
	std::vector<Record> records;
	ScriptedAsync async(records);
	// nothing started
	EXPECT_EQ(async.isCompleted(), 0);
	EXPECT_EQ(async.getResult(), 1);
	EXPECT_EQ(async.getData(nullptr,0), 0);
	
	async.begin();
	// recording is not answering
	EXPECT_EQ(async.isCompleted(), 0);
	EXPECT_EQ(async.getResult(), 1);
	async.end();
	ASSERT_EQ(records.size(), 1u);
	EXPECT_EQ(records[0].begins, 1);
	EXPECT_EQ(records[0].ends, 1);
	EXPECT_EQ(async.isCompleted(), 0);
	EXPECT_EQ(async.getResult(), 1);
	EXPECT_EQ(async.getData(nullptr,0), 0);
}

TEST(QueryAsyncTest, AnswerArrivingLateIsReadAfterALaterEnd) {
	std::vector<Record> records;
	ScriptedAsync async(records);
	async.begin();
	async.end();
	// a second frame while the first query is still out
	async.begin();
	records[0].answered = true;
	async.end();
	ASSERT_EQ(records.size(), 2u);
	EXPECT_EQ(async.isCompleted(), 1);
	EXPECT_EQ(async.getResult(), 100);
	EXPECT_EQ(async.getData(nullptr,0), 4);
	
	// the answered query is handed out again by the next begin
	async.begin();
	async.end();
	EXPECT_EQ(records.size(), 2u);
	EXPECT_EQ(records[0].begins, 2);
}

TEST(QueryAsyncTest, OneEndRecyclesOnlyTheOldestAnswer) {
	std::vector<Record> records;
	ScriptedAsync async(records);
	for(int i = 0; i < 3; i++) {
		async.begin();
		async.end();
	}
	ASSERT_EQ(records.size(), 3u);
	EXPECT_EQ(async.isCompleted(), 0);
	records[0].answered = true;
	records[1].answered = true;
	
	async.begin();
	async.end();
	EXPECT_EQ(records.size(), 4u);
	EXPECT_EQ(async.getResult(), 100);
	
	// the next end recycles the other answered one, while query 0 is reused
	async.begin();
	EXPECT_EQ(records[0].begins, 2);
	async.end();
	EXPECT_EQ(async.isCompleted(), 1);
	EXPECT_EQ(async.getResult(), 101);
	EXPECT_EQ(records.size(), 4u);
}

TEST(QueryAsyncTest, NothingAnsweredMeansNoCurrentQuery) {
	std::vector<Record> records;
	ScriptedAsync async(records);
	async.begin();
	records[0].answered = true;
	async.end();
	EXPECT_EQ(async.getResult(), 100);
	// next frame nothing answers: the earlier answer is not current any more
	async.begin();
	async.end();
	EXPECT_EQ(async.isCompleted(), 0);
	EXPECT_EQ(async.getResult(), 1);
}

TEST(QueryAsyncTest, UnpairedCallsKeepEveryQueryBalanced) {
	std::vector<Record> records;
	ScriptedAsync async(records);
	// end with nothing begun: nothing to end
	async.end();
	EXPECT_EQ(records.size(), 0u);
	EXPECT_EQ(async.isCompleted(), 0);
	
	// a second end must not end the answered query again
	async.begin();
	records[0].answered = true;
	async.end();
	async.end();
	EXPECT_EQ(records[0].ends, 1);
	
	// begin twice: the first query is closed rather than left open for good
	async.begin();
	async.begin();
	async.end();
	for(size_t i = 0; i < records.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(records[i].begins, records[i].ends);
		EXPECT_FALSE(records[i].open);
	}
}

TEST(QueryAsyncTest, ClearAndDestroyEmptyThePool) {
	std::vector<Record> records;
	ScriptedAsync async(records);
	async.begin();
	async.end();
	async.begin();
	records[0].answered = true;
	async.end();
	ASSERT_EQ(async.isCompleted(), 1);
	
	async.clear();
	for(const Record &r : records) EXPECT_TRUE(r.deleted);
	// the current query went with the pool
	EXPECT_EQ(async.isCompleted(), 0);
	EXPECT_EQ(async.getResult(), 1);
	EXPECT_EQ(async.getData(nullptr,0), 0);
	async.end();
	
	// the pool starts over
	async.begin();
	async.end();
	ASSERT_EQ(records.size(), 3u);
	async.begin();
	records[2].answered = true;
	async.end();
	
	// destroy reaches pending and free queries alike, then deletes them
	async.destroy();
	for(size_t i = 2; i < records.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(records[i].destroys, 1);
		EXPECT_TRUE(records[i].deleted);
	}
	EXPECT_EQ(async.isCompleted(), 0);
}

TEST(QueryAsyncTest, DestructorDeletesThePool) {
	std::vector<Record> records;
	{
		ScriptedAsync async(records);
		async.begin();
		async.end();
		async.begin();
		records[0].answered = true;
		async.end();
		// one query free, one pending
		EXPECT_EQ(async.isCompleted(), 1);
		EXPECT_EQ(records.size(), 2u);
	}
	for(const Record &r : records) EXPECT_TRUE(r.deleted);
}
