// libFuzzer target of the force fields' saved-state readers. The first byte
// picks the field (wind, force, water), the rest is its record. A field that
// reads acts on a rigid body and a cloth inside it, and its state written
// again must read back.

#include <stdint.h>
#include <stddef.h>
#include <stdlib.h>

#include <memory>

#include "base/Allocator.h"
#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "game/PropertyManager.h"
#include "math/Transform.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/fields/Physical.h"
#include "physics/fields/PhysicalForce.h"
#include "physics/fields/PhysicalWater.h"
#include "physics/fields/PhysicalWind.h"
#include "physics/Physics.h"
#include "physics/shapes/ShapeBox.h"
#include "render/renderer/Visualizer.h"
#include "world/editor/Editor.h"
#include "world/World.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	engine.property_manager = new PropertyManager();
	engine.visualizer = new Visualizer();
	engine.physics = new Physics();
	engine.world = new World();
	engine.editor = new Editor();
	return 0;
}

// made by class, not through the factory: a static link keeps only the
// creators of classes it names
static Physical *makeField(int kind) {
	if(kind == 0) return new PhysicalWind();
	if(kind == 1) return new PhysicalForce();
	return new PhysicalWater();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if(size < 1) return 0;
	Buffer record;
	record.write(data + 1, 1, (unsigned int)(size - 1));
	record.seekSet(0);
	std::unique_ptr<Physical> node(makeField(data[0] % 3));
	Physical *field = node.get();
	try {
		if(field->restoreState(record) == 0) return 0;
	} catch(const char *message) {
		// the stream's read error, as a state restore's entry point reports it
		return 0;
	}
	engine.frame++;
	field->update(0.01f);
	BodyRigid rigid;
	rigid.addShape(new ShapeBox(vec3(1.0f)));
	rigid.setLinearVelocity(vec3(3.0f, 0.0f, 1.0f));
	rigid.setAngularVelocity(vec3(0.0f, 1.0f, 0.0f));
	field->update(&rigid, 0.01f);
	BodyCloth cloth;
	cloth.addParticle(vec3(0.0f), 1.0f);
	cloth.addParticle(vec3(0.3f, 0.0f, 0.0f), 1.0f);
	cloth.addParticle(vec3(0.0f, 0.3f, 0.1f), 1.0f);
	cloth.addTriangle(0, 1, 2);
	field->update(&cloth, 0.01f);
	if(field->getType() == Node::PHYSICAL_WATER) {
		PhysicalWater *water = static_cast<PhysicalWater*>(field);
		engine.frame++;
		water->update(0.01f);
		for(int i = -1; i <= water->getNumContacts(); i++) water->getContactBody(i);
	}
	Xml xml("node");
	field->saveWorld(&xml);
	Buffer again;
	if(field->saveState(again) == 0) abort();
	again.seekSet(0);
	std::unique_ptr<Physical> copy(makeField(data[0] % 3));
	if(copy->restoreState(again) == 0) abort();
	return 0;
}
