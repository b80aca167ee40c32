// libFuzzer targets of the skinned mesh object's readers: its saved state
// after the mesh name, which the target supplies so that inputs reach the
// instance and playback records (fuzz_object_skinned_state), and its world
// element as XML text, whose mesh is always the target's
// (fuzz_object_skinned_world). What loads plays a few frames, is drawn
// through its queries and saved again.

#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "MeshObjectFuzzShared.h"
#include "base/Buffer.h"
#include "base/Xml.h"
#include "objects/ObjectMeshSkinned.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	fuzz::startObjects();
	fuzz::skinnedMesh();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	ObjectMeshSkinned object;
	int loaded;
#ifdef VELMORA_FUZZ_WORLD
	std::string text((const char*)data, size);
	Xml xml;
	xml.parse(text.c_str());
	// the removed elements are the caller's
	for(Xml *x = xml.removeChild("mesh"); x; x = xml.removeChild("mesh")) delete x;
	xml.addChild("mesh")->setData(fuzz::skinnedMesh().c_str());
	loaded = object.loadWorld(&xml);
#else
	Buffer stream;
	stream.writeString(fuzz::skinnedMesh().c_str());
	if(size) stream.write(data, 1, (unsigned int)size);
	stream.seekSet(0);
	loaded = object.restoreState(stream);
#endif
	if(loaded) {
		for(int i = 0; i < 4; i++) {
			engine.frame++;
			object.update(0.37f);
		}
		object.getBoundBox();
		object.getWorldBoneTransform(2);
		vec3 point, normal, velocity;
		object.getRandomPoint(point, normal, velocity, 0);
		Buffer out;
		object.saveState(out);
		Xml element("node");
		object.saveWorld(&element);
	}
	return 0;
}
