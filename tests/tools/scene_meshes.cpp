// Writes the meshes of the object scenes that no procedural surface gives.
// Run from the repository root:
//   build/release/bin/scene_meshes data/scenes
// The files are committed; run it again only when a shape changes.

#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "mesh/Mesh.h"

namespace {

// a screen bent about the Z axis: 60 degrees of a cylinder of radius 3,
// 1.5 high, bulging towards -Y; texture v grows downwards like GUI rows
void curved_screen(Mesh &mesh) {
	const int columns = 24;
	const float radius = 3.0f, height = 1.5f;
	const float a0 = -30.0f * 3.14159265f / 180.0f, a1 = 30.0f * 3.14159265f / 180.0f;
	auto vertex = [&](int column,int row) {
		Mesh::Vertex v;
		float u = (float)column / columns;
		float a = a0 + (a1 - a0) * u;
		v.position = vec3(radius * sinf(a),radius * (1.0f - cosf(a)),height * (float)row);
		v.normal = vec3(sinf(a),-cosf(a),0.0f);
		v.tangent = vec4(cosf(a),sinf(a),0.0f,1.0f);
		v.texcoord = vec4(u,1.0f - (float)row,0.0f,0.0f);
		return v;
	};
	std::vector<Mesh::Vertex> vertices;
	for(int i = 0; i < columns; i++) {
		// counter-clockwise seen from the front
		Mesh::Vertex quad[6] = { vertex(i,0), vertex(i + 1,0), vertex(i + 1,1), vertex(i,0), vertex(i + 1,1), vertex(i,1) };
		vertices.insert(vertices.end(),quad,quad + 6);
	}
	mesh.addTriangleSurface("screen",vertices.data(),(int)vertices.size(),1);
}

}

int main(int argc,char **argv) {
	if(argc != 2) {
		fprintf(stderr,"usage: %s FOLDER\n",argv[0]);
		return 1;
	}
	std::string path = std::string(argv[1]) + "/gui/screen.mesh";
	Mesh mesh;
	curved_screen(mesh);
	if(mesh.save(path.c_str()) == 0) {
		fprintf(stderr,"can't save \"%s\"\n",path.c_str());
		return 1;
	}
	return 0;
}
