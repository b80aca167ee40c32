/* SoundManager: the sound back end's factory and the owner of every sample.
 *
 * The back end derives from it and fills the creation slots. The manager
 * keeps two pools of sample records: static samples shared by file name, and
 * streams with one record per handle, since each keeps its own decoding
 * position. Sources hold counted handles (SoundManagedPtr); a sample is made
 * on first use and, once a frame, idle samples go while a pool is over its
 * budget.
 */

#ifndef __VELMORA_SOUND_MANAGER_H__
#define __VELMORA_SOUND_MANAGER_H__

#include "base/Hash.h"
#include "base/Map.h"
#include "base/String.h"
#include "engine/ConsoleVariable.h"
#include "engine/Engine.h"
#include "sound/Sample.h"

class Sound;
class SoundManager;

// 1 makes samples with their records and never evicts
extern ConsoleVariableClamp<int> sound_manager_load_samples;

/* One sample record; the pool copies records by value, so the record never
 * deletes its sample on its own: the manager does.
 */
template <class T> class SoundResource {
	public:
		SoundResource() : sample(nullptr), count(0), frame(-1) { }
		virtual ~SoundResource() { }
		
		virtual T *create() { return nullptr; }
		// the budget step: memory is the pool's running total in bytes
		virtual void update(unsigned int &memory,unsigned int budget) { }
		
		T *sample;
		int count;
		int frame;
		String name;
};

class SoundResourceSampleStatic : public SoundResource<SampleStatic> {
	public:
		SampleStatic *create() override;
		void update(unsigned int &memory,unsigned int budget) override;
};

class SoundResourceSampleStream : public SoundResource<SampleStream> {
	public:
		SampleStream *create() override;
		void update(unsigned int &memory,unsigned int budget) override;
};

/* A counted handle on a record; id -1 holds no sample. The sample is fetched
 * at most once a frame.
 */
template <class T> class SoundManagedPtr {
	public:
		SoundManagedPtr() : id(-1), frame(-1), sample(nullptr) { }
		SoundManagedPtr(const SoundManagedPtr &ptr);
		virtual ~SoundManagedPtr();
		
		SoundManagedPtr &operator=(const SoundManagedPtr &ptr);
		
		T *get();
		int getID() const { return id; }
		
	private:
		friend class SoundManager;
		
		int id;
		int frame;
		T *sample;
};

/*
 */
class SoundManager {
	public:
		SoundManager();
		virtual ~SoundManager();
		
		// the sound root of the back end, with its renderer
		Sound *createSound() const;
		
		// one reference each; a static record is shared by name
		SoundManagedPtr<SampleStatic> createSampleStatic(const char *name);
		SoundManagedPtr<SampleStream> createSampleStream(const char *name);
		
		void grab_resource(const SoundManagedPtr<SampleStatic> &ptr);
		void grab_resource(const SoundManagedPtr<SampleStream> &ptr);
		void release_resource(const SoundManagedPtr<SampleStatic> &ptr);
		void release_resource(const SoundManagedPtr<SampleStream> &ptr);
		SampleStatic *get_resource(const SoundManagedPtr<SampleStatic> &ptr);
		SampleStream *get_resource(const SoundManagedPtr<SampleStream> &ptr);
		
		// the budget pass, once a frame
		void update();
		
		// bytes held by the made samples of both pools
		int getSampleMemoryUsage() const;
		
		void sound_manager_info() const;
		
		// budgets in bytes
		enum {
			STATIC_BUDGET = 64 * 1024 * 1024,
			STREAM_BUDGET = 16 * 1024 * 1024,
		};
		
		// frames a sample stays after its last use, whatever the budget
		enum {
			IDLE_FRAMES = 128,
		};
		
		// records and the made samples of a pool, for reports and tests
		int getNumStaticRecords() const;
		int getNumStreamRecords() const;
		const SoundResourceSampleStatic *getStaticRecord(int id) const;
		const SoundResourceSampleStream *getStreamRecord(int id) const;
		
	protected:
		// the back end's root; its table slot comes first, before the samples'
		virtual Sound *create_sound() const = 0;
		
	public:
		// every back end's samples are made here
		virtual SampleStatic *create_sample_static(const char *name) const = 0;
		virtual SampleStream *create_sample_stream(const char *name) const = 0;
		
	protected:
		void clear();
		// clear, then every sample still made; the records stay
		void destroy_samples();
		
	private:
		SoundManager(const SoundManager&) = delete;
		SoundManager &operator=(const SoundManager&) = delete;
		
		struct SoundManagerData;
		SoundManagerData *data;
};

/******************************************************************************\
*
* SoundManagedPtr
*
\******************************************************************************/

/*
 */
template <class T> SoundManagedPtr<T>::SoundManagedPtr(const SoundManagedPtr &ptr) : id(ptr.id), frame(-1), sample(nullptr) {
	if(id != -1 && engine.sound_manager) engine.sound_manager->grab_resource(*this);
}

template <class T> SoundManagedPtr<T>::~SoundManagedPtr() {
	if(id != -1 && engine.sound_manager) engine.sound_manager->release_resource(*this);
}

/* The new record is grabbed before the old one goes, so assigning a handle
 * to itself keeps its sample.
 */
template <class T> SoundManagedPtr<T> &SoundManagedPtr<T>::operator=(const SoundManagedPtr &ptr) {
	if(this == &ptr) return *this;
	SoundManager *manager = engine.sound_manager;
	if(manager) {
		manager->grab_resource(ptr);
		manager->release_resource(*this);
	}
	id = ptr.id;
	frame = -1;
	sample = nullptr;
	return *this;
}

template <class T> T *SoundManagedPtr<T>::get() {
	if(sample && frame == engine.frame) return sample;
	SoundManager *manager = engine.sound_manager;
	sample = (manager) ? manager->get_resource(*this) : nullptr;
	frame = engine.frame;
	return sample;
}

#endif /* __VELMORA_SOUND_MANAGER_H__ */
