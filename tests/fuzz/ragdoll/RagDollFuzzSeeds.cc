// Writes ragdoll records for the fuzz target: three bones with ball joints
// between them, saved by the engine itself as a state (first byte 0) and as a
// world element (first byte 1).

#include <stdio.h>

#include <string>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/BodyRagDoll.h"
#include "physics/JointBall.h"
#include "physics/ShapeBox.h"
#include "world/Editor.h"
#include "world/NodeDummy.h"

static int write_file(const std::string &name, unsigned char kind, const void *data, size_t size) {
	FILE *file = fopen(name.c_str(), "wb");
	if(file == NULL) return 0;
	int ok = fwrite(&kind, 1, 1, file) == 1 && fwrite(data, 1, size, file) == size;
	fclose(file);
	return ok;
}

int main(int argc, char **argv) {
	if(argc < 2) return 1;
	std::string out = argv[1];
	engine.editor = new Editor();
	// a chain of three boxes, as a hierarchy the ragdoll clones
	NodeDummy root;
	Body *previous = NULL;
	for(int i = 0; i < 3; i++) {
		ObjectDummy *carrier = new ObjectDummy();
		carrier->setWorldTransform(translate(vec3((float)i, 0.0f, 0.0f)));
		BodyRigid *body = new BodyRigid(carrier);
		body->setName(i == 0 ? "root" : i == 1 ? "upper" : "lower");
		body->addShape(new ShapeBox(vec3(1.0f)));
		if(previous) new JointBall(previous, body, vec3((float)i - 0.5f, 0.0f, 0.0f));
		previous = body;
		root.addChild(carrier);
	}
	BodyRagDoll *ragdoll = new BodyRagDoll();
	ObjectDummy holder;
	ragdoll->setObject(&holder, 0);
	ragdoll->setBones(&root);
	ragdoll->setRigidity(0.5f);
	ragdoll->setBoneFrameBased(1, 0);
	int ret = 0;
	engine.editor->clearBuffers();
	Buffer state;
	if(ragdoll->saveState(state) == 0 || write_file(out + "/chain.state", 0, state.getData(), state.getSize()) == 0) ret = 1;
	engine.editor->clearBuffers();
	Xml xml("body");
	xml.setArg("type", "BodyRagDoll");
	std::string text;
	if(ragdoll->saveWorld(&xml)) {
		text = xml.getFormattedSubTree().get();
	}
	if(text.empty() || write_file(out + "/chain.body", 1, text.data(), text.size()) == 0) ret = 1;
	ragdoll->setObject(NULL, 0);
	delete ragdoll;
	while(root.getNumChilds()) delete root.getChild(0);
	delete engine.editor;
	return ret;
}
