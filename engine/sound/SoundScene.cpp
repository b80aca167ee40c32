/* SoundScene: the world's spatial query, filtered and sorted.
 */

#include "engine/Engine.h"
#include "math/BoundSphere.h"
#include "math/Sort.h"
#include "world/World.h"
#include "sound/SoundReverb.h"
#include "sound/SoundScene.h"
#include "sound/SoundSource.h"

namespace {

// room kept between queries
const int NUM_ENTRIES = 128;

// a goes first when its box lies inside b; a zone lies inside itself, but
// does not go before itself, or the sort's partition runs off
struct SoundSceneReverbCompare {
	int operator()(SoundReverb *a,SoundReverb *b) const {
		if(a == b) return 0;
		return b->inside(a->getBoundBox()) > 0.0f;
	}
};

} // namespace

/*
 */
SoundScene::SoundScene() {
	
}

SoundScene::~SoundScene() {
	sources.destroy();
	reverbs.destroy();
	nodes.destroy();
}

void SoundScene::clear() {
	sources.clear();
	reverbs.clear();
	nodes.clear();
	sources.allocate(NUM_ENTRIES);
	reverbs.allocate(NUM_ENTRIES);
	nodes.allocate(NUM_ENTRIES);
}

/* Removal swaps the last entry in, so the order is none in particular apart
 * from the zones' sort.
 */
void SoundScene::getIntersection(const vec3 &point) {
	clear();
	World *world = engine.world;
	if(world == nullptr) return;
	BoundSphere sphere(point,1e-6f);
	
	world->getIntersection(sphere,Node::SOUND_SOURCE,nodes);
	for(int i = 0; i < nodes.size(); i++) {
		SoundSource *source = dynamic_cast<SoundSource*>(nodes[i]);
		if(source) sources.append(source);
	}
	nodes.clear();
	world->getIntersection(sphere,Node::SOUND_REVERB,nodes);
	for(int i = 0; i < nodes.size(); i++) {
		SoundReverb *reverb = dynamic_cast<SoundReverb*>(nodes[i]);
		if(reverb) reverbs.append(reverb);
	}
	nodes.clear();
	
	for(int i = 0; i < sources.size(); i++) {
		if(sources[i]->getGain() > 1e-6f) continue;
		sources.removeFast(i--);
	}
	for(int i = 0; i < reverbs.size(); i++) {
		if(reverbs[i]->inside(point) > 0.0f) continue;
		reverbs.removeFast(i--);
	}
	sortReverbs(reverbs);
}

void SoundScene::sortReverbs(Vector<SoundReverb*> &list) {
	if(list.size() > 1) quick_sort(list.get(),list.size(),SoundSceneReverbCompare());
}
