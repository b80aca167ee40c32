// Writes seed states for the particle state target with the engine's own
// writer: an empty system and a running one with a force and a deflector.

#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "FuzzFiles.h"
#include "base/Buffer.h"
#include "render/null/NULLParticles.h"

static void seed(const Particles &particles,const std::string &path) {
	Buffer b;
	particles.saveState(b);
	fuzz::write(path,b.getData(),b.getSize());
}

int main(int argc,char **argv) {
	if(argc < 2) {
		fprintf(stderr,"usage: %s OUT\n",argv[0]);
		return 1;
	}
	mkdir(argv[1],0755);
	std::string out = std::string(argv[1]) + "/fuzz_particles_state";
	mkdir(out.c_str(),0755);
	NULLParticles empty;
	empty.setSeed(1);
	seed(empty,out + "/empty");
	NULLParticles running;
	running.setSeed(2);
	running.setType(Particles::TYPE_LENGTH);
	running.setLengthStretch(0.3f);
	running.setEmitterType(Particles::EMITTER_BOX);
	running.setEmitterSize(vec3(1.0f,1.0f,1.0f));
	running.setEmitterEnabled(1);
	running.addForce();
	running.addDeflector();
	for(int i = 0; i < 4; i++) running.update(vec3(0.0f,0.0f,0.0f),0.05f);
	seed(running,out + "/running");
	return 0;
}
