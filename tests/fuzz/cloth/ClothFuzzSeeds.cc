// Writes cloth and pin records for the fuzz targets: a torn 3 x 3 cloth
// pinned at one edge, saved by the engine itself as a state (first byte 0),
// a world element (first byte 1) and a scene snapshot (first byte 2).

#include <stdio.h>

#include <string>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/joints/JointPin.h"
#include "physics/shapes/ShapeBox.h"
#include "world/editor/Editor.h"

// Main builds a flat grid mesh, makes a cloth body from it and joins that to a box-shaped body
// with a pin, then saves the cloth three ways and the pin two ways. Binary records go straight to
// write_file, while XML trees are turned into text by write_xml first. A failed open or short
// write returns 0, which main turns into exit code 1. Both output folders must already exist,
// since fopen creates only the file.
static int write_file(const std::string &name, unsigned char kind, const void *data, size_t size) {
	FILE *file = fopen(name.c_str(), "wb");
	if(file == nullptr) return 0;
	int ok = fwrite(&kind, 1, 1, file) == 1 && fwrite(data, 1, size, file) == size;
	fclose(file);
	return ok;
}

static int write_xml(const std::string &name, Xml &xml) {
	std::string text = xml.getFormattedSubTree().get();
	return write_file(name, 1, text.data(), text.size());
}

int main(int argc, char **argv) {
	if(argc < 3) return 1;
	std::string cloth_out = argv[1];
	std::string pin_out = argv[2];
	engine.editor = new Editor();
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	for(int j = 0; j <= 3; j++) {
		for(int i = 0; i <= 3; i++) {
			object->addVertex(vec3((float)i, (float)j, 0.0f));
			object->addTexCoord(vec4((float)i, (float)j, 0.0f, 0.0f));
		}
	}
	for(int j = 0; j < 3; j++) {
		for(int i = 0; i < 3; i++) {
			// Vertices lie four to a row, so for i = 1 and j = 1 a is 5, and the cell's triangles
			// are 5, 6, 10 and 5, 10, 9, sharing the diagonal.
			int a = j * 4 + i;
			int t[6] = { a, a + 1, a + 5, a, a + 5, a + 4 };
			for(int k = 0; k < 6; k++) object->addIndex((unsigned short)t[k]);
		}
	}
	BodyCloth *cloth = new BodyCloth(object);
	cloth->setLinearThreshold(0.5f);
	cloth->tear_joint(5, 6);
	ObjectDummy *carrier = new ObjectDummy();
	BodyDummy *holder = new BodyDummy(carrier);
	holder->addShape(new ShapeBox(vec3(3.0f, 0.2f, 0.2f)));
	// The point (1.5, 0, 0) is the middle of the grid row at y = 0, which runs from x = 0 to 3.
	JointPin *pin = new JointPin(holder, cloth, vec3(1.5f, 0.0f, 0.0f), vec3(3.2f, 0.1f, 0.1f));
	int ret = 0;
	Buffer state;
	// The write is skipped if saving fails, but the records after it are still tried.
	if(cloth->saveState(state) == 0 || write_file(cloth_out + "/cloth.state", 0, state.getData(), state.getSize()) == 0) ret = 1;
	Buffer snapshot;
	if(cloth->saveScene(snapshot) == 0 || write_file(cloth_out + "/cloth.scene", 2, snapshot.getData(), snapshot.getSize()) == 0) ret = 1;
	Xml body("body");
	body.setArg("type", "BodyCloth");
	if(cloth->saveWorld(&body) == 0 || write_xml(cloth_out + "/cloth.body", body) == 0) ret = 1;
	Buffer pin_state;
	if(pin->saveState(pin_state) == 0 || write_file(pin_out + "/pin.state", 0, pin_state.getData(), pin_state.getSize()) == 0) ret = 1;
	Xml joint("joint");
	joint.setArg("type", "JointPin");
	if(pin->saveWorld(&joint) == 0 || write_xml(pin_out + "/pin.joint", joint) == 0) ret = 1;
	delete carrier;
	delete object;
	delete engine.editor;
	return ret;
}
