/* SoundManager: the sample pools, their handles and the budget pass.
 *
 *   records   - making samples and the eviction step
 *   manager   - construction, handles, the budget pass, the report
 */

#include "base/Log.h"
#include "engine/Console.h"
#include "engine/ConsoleCommand.h"
#include "engine/Engine.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"

ConsoleVariableClamp<int> sound_manager_load_samples("sound_manager_load_samples","create samples at world loading\n0 is not to create samples\n1 is to create samples",0,0,1);

namespace {

// the engine's frame counter wraps to 0 here
const int FRAME_WRAP = 0x40000000;

// frames since a record's last use, across the counter's wrap
int get_idle_frames(int frame) {
	int idle = engine.frame - frame;
	if(idle < 0) idle += FRAME_WRAP;
	return idle;
}

/* A sample the back end still plays never goes: past 30 renders a second at
 * 128 frames, or while a disabled root stops refreshing its sources, a
 * playing sample can look idle.
 */
int is_used(const SampleStatic *sample) {
	return sample->getNumUsers() > 0;
}

int is_used(const SampleStream *sample) {
	if(sample->getNumUsers() > 0) return 1;
	return engine.sound && engine.sound->isPlayingStream(sample);
}

template <class T> void evict(SoundResource<T> &record,unsigned int &memory,unsigned int budget) {
	if(sound_manager_load_samples.get()) return;
	if(get_idle_frames(record.frame) <= SoundManager::IDLE_FRAMES) return;
	if(memory <= budget) return;
	if(record.sample == nullptr) return;
	if(is_used(record.sample)) return;
	memory -= (unsigned int)record.sample->getMemoryUsage();
	delete record.sample;
	record.sample = nullptr;
}

const char *info_help = "print sound manager information";

} // namespace

/******************************************************************************\
*
* Records
*
\******************************************************************************/

/*
 */
SampleStatic *SoundResourceSampleStatic::create() {
	return (engine.sound_manager) ? engine.sound_manager->create_sample_static(name.get()) : nullptr;
}

void SoundResourceSampleStatic::update(unsigned int &memory,unsigned int budget) {
	evict(*this,memory,budget);
}

SampleStream *SoundResourceSampleStream::create() {
	return (engine.sound_manager) ? engine.sound_manager->create_sample_stream(name.get()) : nullptr;
}

void SoundResourceSampleStream::update(unsigned int &memory,unsigned int budget) {
	evict(*this,memory,budget);
}

/******************************************************************************\
*
* Manager
*
\******************************************************************************/

/*
 */
struct SoundManager::SoundManagerData {
	Hash<SoundResourceSampleStatic,int> static_records;
	Map<String,int> static_names;
	Hash<SoundResourceSampleStream,int> stream_records;
	Console *console;		// where this manager's command is registered
};

/*
 */
SoundManager::SoundManager() {
	data = new SoundManagerData();
	data->console = nullptr;
	Console *console = engine.console;
	if(console && console->isCommand("sound_manager_info") == 0) {
		console->addCommand("sound_manager_info",info_help,new ConsoleCommand_Const<SoundManager>(this,&SoundManager::sound_manager_info));
		data->console = console;
	}
}

/* The console outlives the manager at shut-down: its command must not call
 * a deleted manager.
 */
SoundManager::~SoundManager() {
	destroy_samples();
	if(data->console && data->console == engine.console) data->console->removeCommand("sound_manager_info");
	delete data;
	data = nullptr;
}

/* A back end whose samples need its library deletes them while it is open.
 */
void SoundManager::destroy_samples() {
	clear();
	// samples still made: records with handles left, or made with their record
	for(Hash<SoundResourceSampleStatic,int>::Iterator it = data->static_records.begin(); it != data->static_records.end(); ++it) {
		delete it->sample;
		it->sample = nullptr;
	}
	for(Hash<SoundResourceSampleStream,int>::Iterator it = data->stream_records.begin(); it != data->stream_records.end(); ++it) {
		delete it->sample;
		it->sample = nullptr;
	}
}

/* Records whose samples were made with them but never taken go first.
 */
void SoundManager::clear() {
	Hash<SoundResourceSampleStatic,int> &records = data->static_records;
	for(int i = 0; i < records.getCapacity(); i++) {
		if(records.isUsed(i) == 0) continue;
		SoundResourceSampleStatic &record = records[i];
		if(record.sample == nullptr || record.count != 0) continue;
		delete record.sample;
		record.sample = nullptr;
		data->static_names.remove(record.name);
		records.remove(i);
	}
}

/*
 */
Sound *SoundManager::createSound() const {
	return create_sound();
}

/******************************************************************************\
*
* Handles
*
\******************************************************************************/

/*
 */
SoundManagedPtr<SampleStatic> SoundManager::createSampleStatic(const char *name) {
	if(name == nullptr) name = "";
	int id = -1;
	Map<String,int>::Iterator it = data->static_names.find(String(name));
	if(it != data->static_names.end()) {
		id = it->data;
	} else {
		SoundResourceSampleStatic record;
		record.name = name;
		if(sound_manager_load_samples.get()) {
			record.sample = create_sample_static(name);
			record.frame = engine.frame;
		}
		id = data->static_records.append(record);
		data->static_names.append(record.name,id);
	}
	SoundManagedPtr<SampleStatic> ptr;
	ptr.id = id;
	grab_resource(ptr);
	return ptr;
}

SoundManagedPtr<SampleStream> SoundManager::createSampleStream(const char *name) {
	if(name == nullptr) name = "";
	SoundResourceSampleStream record;
	record.name = name;
	if(sound_manager_load_samples.get()) {
		record.sample = create_sample_stream(name);
		record.frame = engine.frame;
	}
	SoundManagedPtr<SampleStream> ptr;
	ptr.id = data->stream_records.append(record);
	grab_resource(ptr);
	return ptr;
}

/*
 */
void SoundManager::grab_resource(const SoundManagedPtr<SampleStatic> &ptr) {
	if(data->static_records.isUsed(ptr.id) == 0) return;
	data->static_records[ptr.id].count++;
}

void SoundManager::grab_resource(const SoundManagedPtr<SampleStream> &ptr) {
	if(data->stream_records.isUsed(ptr.id) == 0) return;
	data->stream_records[ptr.id].count++;
}

/* A static record keeps its slot and name for the next user of the file.
 */
void SoundManager::release_resource(const SoundManagedPtr<SampleStatic> &ptr) {
	if(data->static_records.isUsed(ptr.id) == 0) return;
	SoundResourceSampleStatic &record = data->static_records[ptr.id];
	if(record.count <= 0) return;
	if(--record.count == 0) {
		delete record.sample;
		record.sample = nullptr;
	}
}

/* A stream record goes with its last handle; its slot is taken next.
 */
void SoundManager::release_resource(const SoundManagedPtr<SampleStream> &ptr) {
	if(data->stream_records.isUsed(ptr.id) == 0) return;
	SoundResourceSampleStream &record = data->stream_records[ptr.id];
	if(record.count <= 0) return;
	if(--record.count == 0) {
		delete record.sample;
		record.sample = nullptr;
		record.name.clear();
		data->stream_records.remove(ptr.id);
	}
}

/*
 */
SampleStatic *SoundManager::get_resource(const SoundManagedPtr<SampleStatic> &ptr) {
	if(data->static_records.isUsed(ptr.id) == 0) return nullptr;
	SoundResourceSampleStatic &record = data->static_records[ptr.id];
	if(record.sample == nullptr) record.sample = record.create();
	record.frame = engine.frame;
	return record.sample;
}

SampleStream *SoundManager::get_resource(const SoundManagedPtr<SampleStream> &ptr) {
	if(data->stream_records.isUsed(ptr.id) == 0) return nullptr;
	SoundResourceSampleStream &record = data->stream_records[ptr.id];
	if(record.sample == nullptr) record.sample = record.create();
	record.frame = engine.frame;
	return record.sample;
}

/******************************************************************************\
*
* Budget and report
*
\******************************************************************************/

/*
 */
template <class R> static unsigned int get_memory(const Hash<R,int> &records,int *num_samples) {
	unsigned int memory = 0;
	int num = 0;
	for(typename Hash<R,int>::Iterator it = records.begin(); it != records.end(); ++it) {
		if(it->sample == nullptr) continue;
		memory += (unsigned int)it->sample->getMemoryUsage();
		num++;
	}
	if(num_samples) *num_samples = num;
	return memory;
}

/* Idle samples go in slot order until the pool is within its budget.
 */
void SoundManager::update() {
	unsigned int memory = get_memory(data->static_records,nullptr);
	for(Hash<SoundResourceSampleStatic,int>::Iterator it = data->static_records.begin(); it != data->static_records.end(); ++it) {
		it->update(memory,STATIC_BUDGET);
	}
	memory = get_memory(data->stream_records,nullptr);
	for(Hash<SoundResourceSampleStream,int>::Iterator it = data->stream_records.begin(); it != data->stream_records.end(); ++it) {
		it->update(memory,STREAM_BUDGET);
	}
}

int SoundManager::getSampleMemoryUsage() const {
	return (int)(get_memory(data->static_records,nullptr) + get_memory(data->stream_records,nullptr));
}

/*
 */
void SoundManager::sound_manager_info() const {
	int num_static = 0;
	int num_stream = 0;
	unsigned int static_memory = get_memory(data->static_records,&num_static);
	unsigned int stream_memory = get_memory(data->stream_records,&num_stream);
	Log::message("SampleStatic: %3d/%-3d %dKb\n",data->static_records.size(),num_static,(int)(static_memory / 1024));
	Log::message("SampleStream: %3d/%-3d %dKb\n",data->stream_records.size(),num_stream,(int)(stream_memory / 1024));
}

/*
 */
int SoundManager::getNumStaticRecords() const {
	return data->static_records.size();
}

int SoundManager::getNumStreamRecords() const {
	return data->stream_records.size();
}

const SoundResourceSampleStatic *SoundManager::getStaticRecord(int id) const {
	if(data->static_records.isUsed(id) == 0) return nullptr;
	return &data->static_records[id];
}

const SoundResourceSampleStream *SoundManager::getStreamRecord(int id) const {
	if(data->stream_records.isUsed(id) == 0) return nullptr;
	return &data->stream_records[id];
}
