// Writes the seeds of the object fuzz target with the engine's own writers:
// states of a three-surface object with defaults, with changed settings,
// inherited copies and a body, and with object decals.

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "ObjectFuzzCommon.h"
#include "base/Buffer.h"
#include "game/Property.h"
#include "objects/decals/ObjectDecal.h"
#include "physics/bodies/Body.h"
#include "render/materials/Material.h"

static void write_state(const std::string &name, FuzzObject *object) {
	Buffer buffer;
	if(object->saveState(buffer) == 0 || object->saveHierarchy(buffer) == 0) exit(1);
	fuzz::write(name, buffer.getData(), (size_t)buffer.getSize());
}

int main(int argc, char **argv) {
	if(argc < 2) return 1;
	std::string out = std::string(argv[1]) + "/fuzz_object_state/";
	if(fuzz_object_init() == 0) return 1;
	
	FuzzObject plain;
	write_state(out + "plain.state", &plain);
	
	FuzzObject changed;
	changed.setEnabled(0, 0);
	changed.setParent(2, 0);
	changed.setCastShadow(0, 1);
	changed.setLightMask(5, 1);
	changed.setLodMinParent(0, 2);
	changed.setLodMaxDistance(40.0f, 2);
	changed.setMaterial("moss", 0);
	changed.getMaterialInherit(0)->setOrder(7);
	changed.setMaterial("stone", 1);
	changed.setProperty("crate", 2);
	Property *p = changed.getPropertyInherit(2);
	p->setParameterString(p->findParameter("p"), "oak");
	changed.setBody(Body::createBody(Body::BODY_RIGID), 1);
	write_state(out + "changed.state", &changed);
	
	FuzzObject decals;
	ObjectDecal *d = new ObjectDecal(nullptr, &decals, 1, engine.material_manager->findMaterial("stone"));
	d->setLifeTime(3.0f);
	new ObjectDecal(nullptr, &decals, 1, nullptr);
	write_state(out + "decals.state", &decals);
	return 0;
}
