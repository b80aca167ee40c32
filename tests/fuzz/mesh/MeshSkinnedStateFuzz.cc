// libFuzzer target for the saved animation state of a skinned-mesh instance:
// the input is restored into a small mesh, which is then evaluated and saved.

#include <stdint.h>
#include <stdlib.h>

#include "base/Buffer.h"
#include "MeshFuzzShared.h"

static MeshSkinned *mesh;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	mesh = new MeshSkinned();
	fuzzBuildSkinned(*mesh);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Buffer stream;
	if(size) stream.write(data, 1, (unsigned int)size);
	stream.seekSet(0);
	mesh->setInstance(0);
	if(mesh->restoreState(stream)) {
		mesh->getBoundBox();
		mesh->getBoneTransforms(0);
		mesh->getCoordinateVertexPositions(0);
		mesh->getWeight();
		mesh->setFrame(0.5f);
		Buffer out;
		mesh->saveState(out);
	}
	// back to a known state for the next input
	mesh->setNumLayers(1);
	mesh->setNumBuffers(0);
	mesh->setFrame(0.0f);
	return 0;
}
