/* SystemProfiler: hardware counters of the graphics processor.
 */

#include "base/Log.h"
#include "base/SystemProfiler.h"
#include "base/Vector.h"

namespace {

// Indexed by the counter enum, so the order must match it: index 3 is GPU_WAITS_FOR_TEXTURE. A
// counter added there without a name here leaves a null pointer at the end.
const char *const profiler_names[SystemProfiler::NUM_COUNTERS] = {
	"GPU idle",
	"GPU vertex busy",
	"GPU fragment busy",
	"GPU waits for texture",
	"GPU waits for rop",
	"GPU rop busy",
};

Vector<SystemProfilerBase*> profiler_providers;
int profiler_initialized = 0;

} // namespace

/*
 */
int SystemProfiler::init() {
	profiler_initialized = 1;
	return 1;
}

int SystemProfiler::shutdown() {
	profiler_initialized = 0;
	for(int i = 0; i < profiler_providers.size(); i++) {
		delete profiler_providers[i];
	}
	// the storage goes too: the allocator may shut down right after
	profiler_providers.destroy();
	return 1;
}

/*
 */
int SystemProfiler::addProvider(SystemProfilerBase *provider) {
	if(provider == nullptr) return 0;
	for(int i = 0; i < profiler_providers.size(); i++) {
		// A second entry for the same pointer would make shutdown() delete it twice. On a 0 return
		// the registry has not taken ownership.
		if(profiler_providers[i] == provider) return 0;
	}
	profiler_providers.append(provider);
	return 1;
}

int SystemProfiler::getNumProviders() {
	return profiler_providers.size();
}

/*
 */
void SystemProfiler::update() {
	for(int i = 0; i < profiler_providers.size(); i++) {
		profiler_providers[i]->update();
	}
}

/*
 */
int SystemProfiler::getNumCounters() {
	return NUM_COUNTERS;
}

int SystemProfiler::isAvailable(int counter) {
	for(int i = 0; i < profiler_providers.size(); i++) {
		// The counter goes to the providers without a range check, so each must cope with an
		// unknown number.
		if(profiler_providers[i]->isAvailable(counter)) return 1;
	}
	return 0;
}

const char *SystemProfiler::getName(int counter) {
	if(counter < 0 || counter >= NUM_COUNTERS) return "Unknown counter";
	return profiler_names[counter];
}

float SystemProfiler::getValue(int counter) {
	for(int i = 0; i < profiler_providers.size(); i++) {
		// Providers are asked in the order they were added; when two serve the same counter, the
		// earlier one gives the value.
		if(profiler_providers[i]->isAvailable(counter)) return profiler_providers[i]->getValue(counter);
	}
	Log::error("SystemProfiler::getValue(): %d counter is not available\n",counter);
	return 0.0f;
}
