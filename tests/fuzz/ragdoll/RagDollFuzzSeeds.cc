// Writes ragdoll records for the fuzz target: three bones with ball joints
// between them, saved by the engine itself as a state (first byte 0) and as a
// world element (first byte 1); given a second folder, a sliced fracture body
// the same two ways.

#include <stdio.h>

#include <string>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyFracture.h"
#include "physics/bodies/BodyRagDoll.h"
#include "physics/joints/JointBall.h"
#include "physics/shapes/ShapeBox.h"
#include "world/editor/Editor.h"
#include "world/NodeDummy.h"

// Builds a jointed chain of bodies, lets a ragdoll take its bones from it and saves that as a
// state and as an element; a second folder adds a sliced cube saved likewise. The leading kind
// byte tells the reader which form follows, even for a state and odd for an element. Both paths
// use engine.editor, so it is created first and deleted last. A failed save or write makes the
// exit code 1.
static int write_file(const std::string &name, unsigned char kind, const void *data, size_t size) {
	FILE *file = fopen(name.c_str(), "wb");
	if(file == nullptr) return 0;
	int ok = fwrite(&kind, 1, 1, file) == 1 && fwrite(data, 1, size, file) == size;
	fclose(file);
	return ok;
}

// a unit cube sliced in two: a broken body whose pieces carry capped meshes
static int write_fracture(const std::string &out) {
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	for(int axis = 0; axis < 3; axis++) {
		for(int side = 0; side < 2; side++) {
			object->addQuads(1);
			const float u[4] = { -0.5f, 0.5f, 0.5f, -0.5f };
			const float v[4] = { -0.5f, -0.5f, 0.5f, 0.5f };
			for(int i = 0; i < 4; i++) {
				vec3 p;
				// Swapping u and v between the two sides keeps the corner order counter-clockwise
				// seen from outside. For axis 0, side 1 runs (y, z) from (-0.5, -0.5) to (0.5,
				// -0.5), which turns about +x; side 0 goes to (-0.5, 0.5) instead and turns about
				// -x, matching the normals.
				p[axis] = side ? 0.5f : -0.5f;
				p[(axis + 1) % 3] = side ? u[i] : v[i];
				p[(axis + 2) % 3] = side ? v[i] : u[i];
				object->addVertex(p);
				vec3 n(0.0f, 0.0f, 0.0f);
				n[axis] = side ? 1.0f : -1.0f;
				object->addNormal(n);
				object->addTexCoord(vec4(p.x, p.y, p.z, 0.0f));
			}
		}
	}
	object->addSurface("cube");
	object->updateSurfaces();
	object->updateBounds();
	BodyFracture *body = new BodyFracture(object);
	body->setThreshold(0.01f);
	int ok = body->createSlicePieces(vec3(0.1f, 0.0f, 0.0f), vec3(1.0f, 0.5f, 0.0f));
	engine.editor->clearBuffers();
	Buffer state;
	if(ok) ok = body->saveState(state) && write_file(out + "/sliced.state", 0, state.getData(), state.getSize());
	engine.editor->clearBuffers();
	Xml xml("body");
	xml.setArg("type", "BodyFracture");
	if(ok) ok = body->saveWorld(&xml);
	std::string text = xml.getFormattedSubTree().get();
	if(ok) ok = write_file(out + "/sliced.body", 1, text.data(), text.size());
	// Frees the body too, since the object owns the body it carries; it runs after a failure as
	// well.
	delete object;
	return ok;
}

int main(int argc, char **argv) {
	if(argc < 2) return 1;
	std::string out = argv[1];
	engine.editor = new Editor();
	// a chain of three boxes, as a hierarchy the ragdoll clones
	NodeDummy root;
	Body *previous = nullptr;
	for(int i = 0; i < 3; i++) {
		ObjectDummy *carrier = new ObjectDummy();
		carrier->setWorldTransform(translate(vec3((float)i, 0.0f, 0.0f)));
		BodyRigid *body = new BodyRigid(carrier);
		body->setName(i == 0 ? "root" : i == 1 ? "upper" : "lower");
		body->addShape(new ShapeBox(vec3(1.0f)));
		// Anchors the joint midway between neighbours: x = 0.5 for the second body, 1.5 for the
		// third. The first has nothing to join.
		if(previous) new JointBall(previous, body, vec3((float)i - 0.5f, 0.0f, 0.0f));
		previous = body;
		root.addChild(carrier);
	}
	BodyRagDoll *ragdoll = new BodyRagDoll();
	ObjectDummy holder;
	ragdoll->setObject(&holder, 0);
	ragdoll->setBones(&root);
	ragdoll->setRigidity(0.5f);
	// Bone 1 exists only once setBones has run.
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
	// Text stays empty when saveWorld fails, which counts as a failure here.
	if(text.empty() || write_file(out + "/chain.body", 1, text.data(), text.size()) == 0) ret = 1;
	// Takes the ragdoll off holder before deleting it, so that holder, destroyed when main
	// returns, no longer carries it.
	ragdoll->setObject(nullptr, 0);
	delete ragdoll;
	if(argc > 2 && write_fracture(argv[2]) == 0) ret = 1;
	while(root.getNumChilds()) delete root.getChild(0);
	delete engine.editor;
	return ret;
}
