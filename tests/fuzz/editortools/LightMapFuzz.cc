// libFuzzer target for the light-map rasteriser over mesh files: whatever
// texture coordinates, positions and normals a ".mesh" file holds, every
// triangle of its second set is scan-converted into a small map and shaded
// by a shadowed world light, and no texel outside the map is touched.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "image/Image.h"
#include "mesh/Mesh.h"
#include "mesh/MeshRenderTriangle.h"
#include "objects/ObjectDummy.h"
#include "world/editor/EditorLightMap.h"
#include "world/Node.h"

static char path[256];

static void remove_input() {
	unlink(path);
}

namespace {

const int SIZE = 16;

// shades through the baker and checks the window
struct Checked {
	const EditorLightMapRender &func;
	void operator()(EditorLightMapRender::Vertex **v,int x,int y,float s,float t,const float *ds,const float *dt) const {
		if(x < 0 || x >= SIZE || y < 0 || y >= SIZE) abort();
		func(v,x,y,s,t,ds,dt);
	}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	const char *dir = (access("/dev/shm", W_OK) == 0) ? "/dev/shm" : "/tmp";
	snprintf(path, sizeof(path), "%s/velmora-fuzz-lightmap-%d.mesh", dir, (int)getpid());
	atexit(remove_input);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FILE *file = fopen(path, "wb");
	if(file == nullptr) abort();
	if(size && fwrite(data, 1, size, file) != size) abort();
	fclose(file);
	
	Mesh mesh;
	if(mesh.load(path) == 0) return 0;
	
	ObjectDummy object;
	Image image;
	image.create2D(SIZE, SIZE, IMAGE_FORMAT_RGBA8, 1, 1);
	Vector<EditorLightMapRender::Light> lights;
	EditorLightMapRender::Light light;
	light.type = Node::LIGHT_WORLD;
	light.shadow = 1;
	light.color = vec3(1.0f);
	lights.append(light);
	EditorLightMapRender func(&object, lights, image);
	Checked checked = { func };
	
	EditorLightMapRender::Vertex corners[3];
	EditorLightMapRender::Vertex *corner[3] = { &corners[0], &corners[1], &corners[2] };
	for(int i = 0; i < mesh.getNumSurfaces(); i++) {
		const Mesh::Vertex *vertex = mesh.getVertex(i);
		const Mesh::Triangle *triangles = mesh.getTriangles(i);
		for(int j = 0; j < mesh.getNumTriangles(i); j++) {
			for(int k = 0; k < 3; k++) {
				const Mesh::Vertex &v = vertex[triangles[j].v[k]];
				corners[k].x = SIZE * v.texcoord.z - 0.5f;
				corners[k].y = SIZE * v.texcoord.w - 0.5f;
				corners[k].position = v.position;
				corners[k].normal = v.normal;
			}
			MeshRenderTriangle(corner, 0, 0, SIZE, SIZE, checked);
		}
	}
	return 0;
}
