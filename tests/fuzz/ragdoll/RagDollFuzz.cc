// libFuzzer target of the ragdoll body's readers: its saved-state record
// (first byte even) and its world element (first byte odd, the rest as text).
// A ragdoll that reads is attached to a skinned object without a mesh, so
// that every stored bone index lies outside the mesh, driven through a frame
// and a step, and saved again both ways.

#include <stdint.h>
#include <stddef.h>

#include <string>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/BodyRagDoll.h"
#include "world/Editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if(size < 1) return 0;
	if(engine.editor == nullptr) engine.editor = new Editor();
	engine.editor->clearBuffers();
	BodyRagDoll *ragdoll = new BodyRagDoll();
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
	// bones read before a refusal stay and must be usable
	ObjectMeshSkinned *object = new ObjectMeshSkinned();
	ragdoll->setObject(object, 1);
	ragdoll->updateBones();
	ragdoll->accumulate(0.01f);
	ragdoll->setFrameBased(!ragdoll->isFrameBased());
	ragdoll->updateBones();
	ragdoll->accumulate(0.01f);
	ragdoll->getMass();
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
