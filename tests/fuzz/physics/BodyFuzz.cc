// libFuzzer target of the bodies' and the physics settings' saved-state
// readers. The first byte picks the reader (even: a body of the kind byte / 2
// modulo the kinds made here, odd: the physics settings); the rest is the
// record. A body that reads is placed and saved again, so that whatever it
// kept is used; what follows its record is read as its hierarchy record (the
// stored contacts), against a floor body whose box has shape id 0.

#include <stdint.h>
#include <stddef.h>

#include <memory>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "math/Transform.h"
#include "physics/bodies/Body.h"
#include "physics/Physics.h"
#include "physics/PhysicsContact.h"
#include "physics/shapes/Shape.h"
#include "physics/shapes/ShapeBox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if(size < 1) return 0;
	Buffer record;
	record.write(data + 1, 1, (unsigned int)(size - 1));
	record.seekSet(0);
	try {
		if(data[0] & 1) {
			// the snapshots read are restored onto a live rigid body
			static Physics *physics = new Physics(1);
			physics->clear();
			BodyRigid body;
			body.addShape(new ShapeBox(vec3(1.0f)));
			if(physics->restoreState(record)) {
				for(int id = 0; id < 4; id++) physics->restoreScene(id);
			}
			Buffer out;
			physics->saveState(out);
			return 0;
		}
		Shape::clearID();
		BodyDummy floor;
		floor.addShape(new ShapeBox(vec3(10.0f, 10.0f, 1.0f)));
		std::unique_ptr<Body> body(Body::createBody((data[0] >> 1) % 2));
		if(body->restoreState(record)) {
			if(body->restoreHierarchy(record)) {
				for(int i = 0; i < body->getNumContacts(); i++) {
					body->getContactShape1(i);
					body->getContactBody1(i);
				}
				Vector<PhysicsContact> contacts;
				body->restoreContacts(contacts);
				Buffer hierarchy;
				body->saveHierarchy(hierarchy);
			}
			body->setTransform(translate(vec3(1.0f, 2.0f, 3.0f)));
			for(int i = 0; i < body->getNumShapes(); i++) body->setShapeTransform(i, body->getShapeTransform(i));
			Buffer out;
			body->saveState(out);
			Xml xml("body");
			body->saveWorld(&xml);
		}
	} catch(const char *message) {
		// the stream's read error, as the state restore's entry point reports it
	}
	return 0;
}
