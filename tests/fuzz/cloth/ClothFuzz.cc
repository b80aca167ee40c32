// libFuzzer target of the cloth body's readers (fuzz_cloth_body) and the pin
// joint's (fuzz_pin_joint). The first byte picks the reader: 0 the saved
// state, 1 the world element (the rest as text), 2 the scene snapshot (cloth
// only). A cloth that reads, or whatever a refusal left, is bound to a dynamic
// mesh, stepped with tearing on, refreshed into the mesh and saved again; a
// pin is put between a holder and a small cloth and run through its phases,
// so every stored index meets the arrays it names.

#include <stdint.h>
#include <stddef.h>

#include <string>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/joints/JointPin.h"
#include "physics/shapes/ShapeBox.h"
#include "players/Player.h"
#include "world/editor/Editor.h"

static int read_record(const uint8_t *data, size_t size, BodyCloth *cloth, JointPin *pin) {
	try {
		if(data[0] % 3 == 1) {
			std::string text((const char *)data + 1, size - 1);
			Xml xml;
			xml.parse(text.c_str());
			return cloth ? cloth->loadWorld(&xml) : pin->loadWorld(&xml);
		}
		Buffer record;
		record.write(data + 1, 1, (unsigned int)(size - 1));
		record.seekSet(0);
		if(data[0] % 3 == 2 && cloth) return cloth->restoreScene(record);
		return cloth ? cloth->restoreState(record) : pin->restoreState(record);
	} catch(...) {
		return 0;
	}
}

static void step(BodyCloth *cloth) {
	cloth->update(0.01f);
	cloth->response(0.01f);
	cloth->integrate(0.01f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if(size < 1) return 0;
	if(engine.editor == nullptr) {
		engine.editor = new Editor();
		engine.editor->setPlayer(new Player());
	}
	engine.editor->clearBuffers();
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
#ifdef VELMORA_FUZZ_PIN
	BodyCloth *cloth = new BodyCloth();
	for(int i = 0; i < 4; i++) cloth->addParticle(vec3((float)(i & 1), (float)(i >> 1), 0.0f), 4.0f);
	cloth->addTriangle(0, 1, 3);
	cloth->addTriangle(0, 3, 2);
	object->setBody(cloth, 0);
	ObjectDummy *carrier = new ObjectDummy();
	BodyRigid *holder = new BodyRigid(carrier);
	holder->addShape(new ShapeBox(vec3(1.0f)));
	JointPin *pin = new JointPin();
	int ok = read_record(data, size, nullptr, pin);
	holder->addJoint(pin);
	cloth->addJoint(pin);
	for(int i = 0; i < 3; i++) {
		pin->accumulate(0.01f);
		step(cloth);
		pin->integrate(0.01f);
	}
	cloth->updateMesh();
	pin->updateMesh();
	if(ok) {
		Buffer out;
		pin->saveState(out);
		Xml xml("joint");
		pin->saveWorld(&xml);
	}
	pin->setSize(vec3(2.0f));
	delete carrier;
#else
	BodyCloth *cloth = new BodyCloth();
	int ok = read_record(data, size, cloth, nullptr);
	object->setBody(cloth, 0);
	// the passes per step are the user's cost to choose; a record may ask
	// for millions, which is slow and not wrong
	if(cloth->getNumIterations() > 4) cloth->setNumIterations(4);
	cloth->setLinearThreshold(0.01f);
	cloth->setAngularThreshold(1.0f);
	cloth->setRigidity(0.5f);
	for(int i = 0; i < 3; i++) step(cloth);
	cloth->updateMesh();
	for(int i = -1; i <= cloth->getNumContacts(); i++) cloth->getContactPoint(i);
	if(ok) {
		Buffer out;
		cloth->saveState(out);
		cloth->saveScene(out);
		Xml xml("body");
		cloth->saveWorld(&xml);
	}
#endif
	// the object owns the body it carries
	delete object;
	return 0;
}
