// libFuzzer target of the ragdoll and fracture bodies' readers: the saved-state
// record (first byte even) and the world element (first byte odd, the rest as
// text). A ragdoll that reads is attached to a skinned object without a mesh,
// so that every stored bone index lies outside the mesh, driven through a
// frame and a step; a fracture body is attached to an empty dynamic mesh,
// its first pieces split by a slice, a shatter and a crack, and it is broken
// and mended. Both are saved again both ways.

#include <stdint.h>
#include <stddef.h>

#include <string>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/bodies/BodyFracture.h"
#include "physics/bodies/BodyRagDoll.h"
#include "world/editor/Editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if(size < 1) return 0;
	if(engine.editor == nullptr) engine.editor = new Editor();
	engine.editor->clearBuffers();
#ifdef VELMORA_FUZZ_FRACTURE
	BodyFracture *ragdoll = new BodyFracture();
#else
	BodyRagDoll *ragdoll = new BodyRagDoll();
#endif
	int ok = 0;
	try {
		if(data[0] & 1) {
			std::string text((const char *)data + 1, size - 1);
			Xml xml;
			xml.parse(text.c_str());
			ok = ragdoll->loadWorld(&xml);
		} else {
			Buffer record;
			record.write(data + 1, 1, (unsigned int)(size - 1));
			record.seekSet(0);
			ok = ragdoll->restoreState(record);
		}
	} catch(...) {
		ok = 0;
	}
#ifdef VELMORA_FUZZ_FRACTURE
	// pieces read before a refusal stay and must be usable
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	ragdoll->setObject(object, 1);
	ragdoll->integrate(0.01f);
	ragdoll->flush(0.0f);
	ragdoll->flush(0.5f);
	for(int i = 0; i < ragdoll->getNumChilds(); i++) ragdoll->getChild(i);
	// read pieces carry meshes of the input: they are split further
	if(engine.game == nullptr) engine.game = new Game();
	for(int i = 0; i < ragdoll->getNumChilds() && i < 3; i++) {
		Body *child = ragdoll->getChild(i);
		if(child == nullptr || child->getType() != Body::BODY_FRACTURE || child->getObject() == nullptr) continue;
		BodyFracture *piece = static_cast<BodyFracture*>(child);
		piece->setThreshold(0.0f);
		const BoundBox &box = child->getObject()->getWorldBoundBox();
		vec3 centre = box.isValid() ? (box.getMin() + box.getMax()) * 0.5f : vec3_zero;
		if(i == 0) piece->createSlicePieces(centre, vec3(1.0f, 0.3f, 0.2f));
		else if(i == 1) piece->createShatterPieces(4);
		else piece->createCrackPieces(centre, vec3(0.0f, 0.0f, 1.0f), 3, 1, 0.1f);
	}
	ragdoll->setBroken(!ragdoll->isBroken());
	ragdoll->getDensity();
#else
	// bones read before a refusal stay and must be usable
	ObjectMeshSkinned *object = new ObjectMeshSkinned();
	ragdoll->setObject(object, 1);
	ragdoll->updateBones();
	ragdoll->accumulate(0.01f);
	ragdoll->setFrameBased(!ragdoll->isFrameBased());
	ragdoll->updateBones();
	ragdoll->accumulate(0.01f);
	ragdoll->getMass();
#endif
	if(ok) {
		engine.editor->clearBuffers();
		Buffer out;
		ragdoll->saveState(out);
		Xml xml("body");
		ragdoll->saveWorld(&xml);
	}
	// the object owns the body it carries
	delete object;
	return 0;
}
