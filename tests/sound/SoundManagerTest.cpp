// The sample manager: shared static records, stream records and their slots,
// the budget pass, samples made with their records, samples the back end
// still plays, and the report.

#include <cstring>

#include "SoundRootUtil.h"

using namespace soundroot;

namespace {

const int MiB = 1024 * 1024;

class SoundManagerTest : public SoundFixture { };

} // namespace

TEST_F(SoundManagerTest, StaticRecordsAreSharedByName) {
	SoundManagedPtr<SampleStatic> *a = new SoundManagedPtr<SampleStatic>(manager->createSampleStatic("a.wav"));
	SoundManagedPtr<SampleStatic> *b = new SoundManagedPtr<SampleStatic>(manager->createSampleStatic("a.wav"));
	ASSERT_EQ(a->getID(), b->getID());
	const SoundResourceSampleStatic *record = manager->getStaticRecord(a->getID());
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->count, 2);
	EXPECT_EQ(record->sample, nullptr) << "made on first use only";
	EXPECT_EQ(record->frame, -1);
	
	SampleStatic *sample = a->get();
	ASSERT_NE(sample, nullptr);
	EXPECT_EQ(b->get(), sample);
	EXPECT_EQ(manager->made_static, 1);
	EXPECT_EQ(record->frame, 1);
	
	delete a;
	EXPECT_EQ(record->count, 1);
	EXPECT_EQ(record->sample, sample) << "the other user keeps it";
	delete b;
	EXPECT_EQ(record->count, 0);
	EXPECT_EQ(record->sample, nullptr);
	EXPECT_EQ(TestSampleStatic::num_live, 0);
	EXPECT_EQ(record->name, "a.wav") << "the record stays for the next user";
	
	// the next user of the name finds the record and makes the sample anew
	SoundManagedPtr<SampleStatic> c = manager->createSampleStatic("a.wav");
	EXPECT_EQ(manager->getStaticRecord(c.getID()), record);
	EXPECT_NE(c.get(), nullptr);
	EXPECT_EQ(manager->made_static, 2);
	EXPECT_EQ(manager->getNumStaticRecords(), 1);
	
	// names are compared exactly
	SoundManagedPtr<SampleStatic> d = manager->createSampleStatic("A.wav");
	EXPECT_NE(d.getID(), c.getID());
}

TEST_F(SoundManagerTest, StreamsHaveOneRecordEachAndReuseSlots) {
	SoundManagedPtr<SampleStream> s[5];
	for(int i = 0; i < 5; i++) s[i] = manager->createSampleStream("music.ogg");
	for(int i = 0; i < 5; i++) {
		EXPECT_EQ(s[i].getID(), i);
		EXPECT_EQ(manager->getStreamRecord(i)->count, 1) << "assignment leaves one reference";
	}
	EXPECT_NE(s[0].get(), s[1].get()) << "two samples for one name";
	EXPECT_EQ(manager->made_stream, 2);
	
	s[3] = SoundManagedPtr<SampleStream>();
	EXPECT_EQ(manager->getStreamRecord(3), nullptr);
	SoundManagedPtr<SampleStream> next = manager->createSampleStream("other.ogg");
	EXPECT_EQ(next.getID(), 3) << "the freed slot is taken first";
	EXPECT_EQ(manager->getStreamRecord(3)->name, "other.ogg");
	EXPECT_EQ(manager->getNumStreamRecords(), 5);
	
	// copies count; the last one frees the record and its sample
	{
		SoundManagedPtr<SampleStream> copy = s[0];
		EXPECT_EQ(manager->getStreamRecord(0)->count, 2);
		s[0] = SoundManagedPtr<SampleStream>();
		EXPECT_EQ(manager->getStreamRecord(0)->count, 1);
		EXPECT_EQ(TestSampleStream::num_live, 2);
	}
	EXPECT_EQ(manager->getStreamRecord(0), nullptr);
	EXPECT_EQ(TestSampleStream::num_live, 1);
	
	// a handle without a file
	SoundManagedPtr<SampleStream> none;
	EXPECT_EQ(none.get(), nullptr);
	SoundManagedPtr<SampleStatic> none_static;
	EXPECT_EQ(none_static.get(), nullptr);
}

TEST_F(SoundManagerTest, HandlesFetchOncePerFrame) {
	SoundManagedPtr<SampleStatic> a = manager->createSampleStatic("a.wav");
	a.get();
	const SoundResourceSampleStatic *record = manager->getStaticRecord(a.getID());
	engine.frame = 7;
	a.get();
	EXPECT_EQ(record->frame, 7);
	// a self-assignment keeps the sample
	SampleStatic *sample = a.get();
	SoundManagedPtr<SampleStatic> &same = a;
	a = same;
	EXPECT_EQ(record->count, 1);
	EXPECT_EQ(a.get(), sample);
}

/* 70 MiB in ten samples of 7 MiB: the two idle ones in front go until the
 * total is at or below 64 MiB; one used 128 frames ago stays.
 */
TEST_F(SoundManagerTest, BudgetEvictsIdleSamplesInSlotOrder) {
	std::vector<SoundManagedPtr<SampleStatic>> handles;
	for(int i = 0; i < 10; i++) {
		std::string name = "s" + std::to_string(i) + ".wav";
		manager->sizes[name] = 7 * MiB;
		handles.push_back(manager->createSampleStatic(name.c_str()));
	}
	// at frame 1000: slot 0 used 128 frames ago, slots 1 and 2 129 frames ago, the rest now
	engine.frame = 1000 - 129;
	handles[1].get();
	handles[2].get();
	engine.frame = 1000 - 128;
	handles[0].get();
	engine.frame = 1000;
	for(int i = 3; i < 10; i++) handles[i].get();
	EXPECT_EQ(manager->getSampleMemoryUsage(), 70 * MiB);
	
	manager->update();
	EXPECT_NE(manager->getStaticRecord(0)->sample, nullptr) << "used 128 frames ago";
	EXPECT_EQ(manager->getStaticRecord(1)->sample, nullptr) << "idle 129 frames";
	EXPECT_NE(manager->getStaticRecord(2)->sample, nullptr) << "the total is within the budget before it";
	EXPECT_EQ(manager->getSampleMemoryUsage(), 63 * MiB);
	EXPECT_EQ(manager->getStaticRecord(1)->count, 1) << "the record and its handle stay";
	
	// the evicted sample comes back on its next use
	EXPECT_NE(handles[1].get(), nullptr);
	EXPECT_EQ(manager->made_static, 11);
	
	// streams have a budget of their own
	manager->sizes["big.ogg"] = 17 * MiB;
	SoundManagedPtr<SampleStream> stream = manager->createSampleStream("big.ogg");
	engine.frame = 2000;
	stream.get();
	engine.frame = 2200;
	manager->update();
	EXPECT_EQ(manager->getStreamRecord(stream.getID())->sample, nullptr);
}

TEST_F(SoundManagerTest, LoadSamplesMakesAtOnceAndNeverEvicts) {
	sound_manager_load_samples.set(1);
	manager->sizes["big.wav"] = 80 * MiB;
	manager->sizes["big.ogg"] = 20 * MiB;
	engine.frame = 5;
	SoundManagedPtr<SampleStatic> *a = new SoundManagedPtr<SampleStatic>(manager->createSampleStatic("big.wav"));
	SoundManagedPtr<SampleStream> *s = new SoundManagedPtr<SampleStream>(manager->createSampleStream("big.ogg"));
	EXPECT_NE(manager->getStaticRecord(a->getID())->sample, nullptr);
	EXPECT_NE(manager->getStreamRecord(s->getID())->sample, nullptr);
	EXPECT_EQ(manager->getStaticRecord(a->getID())->frame, 5);
	engine.frame = 1000;
	manager->update();
	EXPECT_NE(manager->getStaticRecord(a->getID())->sample, nullptr);
	EXPECT_NE(manager->getStreamRecord(s->getID())->sample, nullptr);
	// the last handle still deletes
	int id = a->getID();
	delete a;
	delete s;
	EXPECT_EQ(manager->getStaticRecord(id)->sample, nullptr);
	EXPECT_EQ(TestSampleStatic::num_live, 0);
	EXPECT_EQ(TestSampleStream::num_live, 0);
}

/* Over budget and idle for 200 frames, samples the back end plays stay: a
 * stream in the root's playing set and a static sample bound to a voice.
 */
TEST_F(SoundManagerTest, SamplesInUseAreNeverEvicted) {
	manager->sizes["voice.wav"] = 70 * MiB;
	manager->sizes["idle.wav"] = 70 * MiB;
	manager->sizes["music.ogg"] = 20 * MiB;
	manager->sizes["idle.ogg"] = 20 * MiB;
	SoundManagedPtr<SampleStatic> voice = manager->createSampleStatic("voice.wav");
	SoundManagedPtr<SampleStatic> idle = manager->createSampleStatic("idle.wav");
	SoundManagedPtr<SampleStream> music = manager->createSampleStream("music.ogg");
	SoundManagedPtr<SampleStream> idle_stream = manager->createSampleStream("idle.ogg");
	engine.frame = 10;
	voice.get()->addUser();
	idle.get();
	renderer()->add_sample_stream(music.get());
	idle_stream.get();
	engine.frame = 210;
	manager->update();
	EXPECT_NE(manager->getStaticRecord(voice.getID())->sample, nullptr) << "bound to a voice";
	EXPECT_NE(manager->getStreamRecord(music.getID())->sample, nullptr) << "in the playing set";
	EXPECT_EQ(manager->getStaticRecord(idle.getID())->sample, nullptr);
	EXPECT_EQ(manager->getStreamRecord(idle_stream.getID())->sample, nullptr);
	
	// once released by the back end they go like any other
	SampleStatic *bound = manager->getStaticRecord(voice.getID())->sample;
	bound->removeUser();
	renderer()->remove_sample_stream(manager->getStreamRecord(music.getID())->sample);
	manager->update();
	EXPECT_EQ(manager->getStaticRecord(voice.getID())->sample, nullptr);
	EXPECT_EQ(manager->getStreamRecord(music.getID())->sample, nullptr);
}

TEST_F(SoundManagerTest, IdleFramesCountAcrossTheWrap) {
	manager->sizes["a.wav"] = 70 * MiB;
	SoundManagedPtr<SampleStatic> a = manager->createSampleStatic("a.wav");
	engine.frame = 0x40000000 - 100;
	a.get();
	engine.frame = 28;
	manager->update();
	EXPECT_NE(manager->getStaticRecord(a.getID())->sample, nullptr) << "128 frames after the wrap";
	engine.frame = 29;
	manager->update();
	EXPECT_EQ(manager->getStaticRecord(a.getID())->sample, nullptr) << "129 frames after the wrap";
}

TEST_F(SoundManagerTest, InfoCountsSlotsSamplesAndKilobytes) {
	manager->sizes["a.wav"] = 3000;
	manager->sizes["b.wav"] = 2000;
	manager->sizes["m.ogg"] = 4096;
	SoundManagedPtr<SampleStatic> a = manager->createSampleStatic("a.wav");
	SoundManagedPtr<SampleStatic> b = manager->createSampleStatic("b.wav");
	{
		SoundManagedPtr<SampleStatic> gone = manager->createSampleStatic("gone.wav");
		gone.get();
	}
	SoundManagedPtr<SampleStream> m = manager->createSampleStream("m.ogg");
	a.get();
	b.get();
	m.get();
	fflush(stdout);
	testing::internal::CaptureStdout();
	manager->sound_manager_info();
	fflush(stdout);
	std::string log = testing::internal::GetCapturedStdout();
	EXPECT_EQ(log, "SampleStatic:   3/2   4Kb\nSampleStream:   1/1   4Kb\n");
}

namespace {

// A back end's table: the root's factory, then the static and the stream
// sample's. A pointer to a virtual member holds 1 + its byte offset in the
// table.
class SlotProbe : public SoundManager {
	public:
		template <class F> static ptrdiff_t slot(F f) {
			ptrdiff_t v = 0;
			memcpy(&v,&f,sizeof(v));
			return v;
		}
		static ptrdiff_t sound() { return slot(&SlotProbe::create_sound); }
		static ptrdiff_t sample_static() { return slot(&SlotProbe::create_sample_static); }
		static ptrdiff_t sample_stream() { return slot(&SlotProbe::create_sample_stream); }
};

} // namespace

TEST(SoundManagerSlots, TheRootFactoryComesBeforeTheSampleFactories) {
	ASSERT_EQ(SlotProbe::sound() & 1, 1) << "a virtual member";
	EXPECT_LT(SlotProbe::sound(), SlotProbe::sample_static());
	EXPECT_EQ(SlotProbe::sample_static() + (ptrdiff_t)sizeof(void*), SlotProbe::sample_stream());
	EXPECT_EQ(SlotProbe::sound() + (ptrdiff_t)sizeof(void*), SlotProbe::sample_static());
}
