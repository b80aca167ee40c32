/* AmbientSource: registration, state and position.
 */

#include "engine/Engine.h"
#include "sound/Sound.h"
#include "sound/AmbientSource.h"

/*
 */
AmbientSource::AmbientSource() : state(2), time(0.0f) {
	if(engine.sound) engine.sound->add_ambient_source(this);
}

AmbientSource::~AmbientSource() {
	if(engine.sound) engine.sound->remove_ambient_source(this);
}

/*
 */
void AmbientSource::play() {
	state = 0;
}

void AmbientSource::pause() {
	state = (state == 1) ? 0 : 1;
}

void AmbientSource::stop() {
	if(state == 2) return;
	if(engine.sound) engine.sound->stop_ambient_source(this);
	state = 2;
	time = 0.0f;
}

void AmbientSource::update(float step) {
	if(state == 0) time += step;
}
