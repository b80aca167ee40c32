// Shared helpers of the mesh tests: a scratch folder, byte builders, soups
// and a probe that shows the protected parts of a mesh.

#ifndef VELMORA_TESTS_MESH_TEST_UTIL_H
#define VELMORA_TESTS_MESH_TEST_UTIL_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "mesh/Mesh.h"
#include "mesh/MeshProcedures.h"
#include "common/LogCapture.h"

namespace meshtest {

using test_common::logOf;

// Lets mesh tests work from either side of the loader. A test can append values to a byte image
// with the put helpers, least significant byte first, write it under a TempDir path and load that
// path. It can also build vertices in memory and add them as a surface. MeshProbe derives from
// Mesh, so after a query a test can count and walk the trees that the query used.
typedef std::vector<unsigned char> Bytes;

// The folder lives as long as this object. A copy would remove the same folder when it is
// destroyed, so keep one owner.
struct TempDir {
	TempDir() {
		char shm[] = "/dev/shm/velmora-mesh-XXXXXX";
		char tmp[] = "/tmp/velmora-mesh-XXXXXX";
		// mkdtemp fills in the X's in place and returns its argument, so dir points into a local
		// array until path copies it. /tmp is the fallback when /dev/shm can't be used.
		const char *dir = mkdtemp(shm);
		if(dir == nullptr) dir = mkdtemp(tmp);
		EXPECT_NE(dir, nullptr);
		path = std::string(dir ? dir : "/tmp") + "/";
	}
	~TempDir() {
		// If both attempts failed, path is plain "/tmp/". It lacks this marker, so the recursive
		// delete is skipped.
		if(path.find("/velmora-mesh-") != std::string::npos) {
			std::string cmd = "rm -rf '" + path + "'";
			if(system(cmd.c_str()) != 0) { }
		}
	}
	std::string operator()(const std::string &name) const { return path + name; }
	std::string path;
};

inline void writeBytes(const std::string &path, const Bytes &bytes) {
	std::ofstream out(path, std::ios::binary);
	out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

inline Bytes readBytes(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void put8(Bytes &b, unsigned v) { b.push_back((unsigned char)v); }
inline void put16(Bytes &b, unsigned v) { put8(b, v & 0xff); put8(b, (v >> 8) & 0xff); }
// Low half first: 0x00010002 becomes 02 00 01 00.
inline void put32(Bytes &b, unsigned v) { put16(b, v & 0xffff); put16(b, v >> 16); }
// Copies the bit pattern, not the numeric value: 1.0f is 0x3f800000 and is stored as 00 00 80 3f.
inline void putf(Bytes &b, float f) { unsigned v; memcpy(&v, &f, 4); put32(b, v); }
// The length counts the closing zero: "abc" is written as 4, the three letters and 0.
inline void putString(Bytes &b, const std::string &s) { put32(b, (unsigned)s.size() + 1); for(char c : s) put8(b, (unsigned char)c); put8(b, 0); }
// There is no range check; at + 1 must be inside b.
inline unsigned get16(const Bytes &b, size_t at) { return b[at] | (b[at + 1] << 8); }
inline unsigned get32(const Bytes &b, size_t at) { return get16(b, at) | (get16(b, at + 2) << 16); }

inline Mesh::Vertex vertex(float x, float y, float z, float s = 0.0f, float t = 0.0f, const vec3 &n = vec3(0.0f, 0.0f, 1.0f)) {
	Mesh::Vertex v;
	v.position = vec3(x, y, z);
	v.normal = n;
	v.texcoord = vec4(s, t, 0.0f, 0.0f);
	return v;
}

// a soup of count triangles with corners in the unit cube, seeded
inline std::vector<Mesh::Vertex> randomSoup(int count, unsigned seed) {
	std::vector<Mesh::Vertex> soup;
	srand(seed);
	for(int i = 0; i < count; i++) {
		vec3 c((float)rand() / (float)RAND_MAX, (float)rand() / (float)RAND_MAX, (float)rand() / (float)RAND_MAX);
		for(int k = 0; k < 3; k++) {
			vec3 d((float)rand() / (float)RAND_MAX - 0.5f, (float)rand() / (float)RAND_MAX - 0.5f, (float)rand() / (float)RAND_MAX - 0.5f);
			// d reaches 0.5 either way, so a corner lies at most 0.1 from c on each axis, and
			// coordinates run from -0.1 to 1.1.
			vec3 p = c + d * 0.2f;
			// Texture coordinates are (0, 0), (1, 0) and (2, 1), which are not on one line.
			soup.push_back(vertex(p.x, p.y, p.z, (float)k, (float)(k == 2)));
		}
	}
	return soup;
}

// the protected trees and the derived-data entry of a mesh
class MeshProbe : public Mesh {
	public:
		int numTreeNodes(int surface) const { return surfaces[surface].tree.size(); }
		const Vector<Node,int> &triangleTree(int surface) const { return surfaces[surface].tree; }
		int numSurfaceTreeNodes() const { return tree.size(); }
		int pack(int surface, RenderVertex *vertex, int *indices, int base) const { return create_mesh(&surfaces[surface], vertex, indices, base); }
		// a surface from raw vertices and triangle indices, through create_surface
		void addIndexed(const char *name, const std::vector<Vertex> &v, const std::vector<int> &indices) {
			Surface &s = append_surface(name);
			s.num_vertex = (int)v.size();
			s.vertex = new Vertex[v.size()];
			for(size_t i = 0; i < v.size(); i++) s.vertex[i] = v[i];
			// Whole triangles only: 7 indices give 2 triangles and the last index is dropped.
			s.num_triangles = (int)indices.size() / 3;
			s.triangles = new Triangle[s.num_triangles];
			for(int i = 0; i < s.num_triangles; i++) for(int k = 0; k < 3; k++) s.triangles[i].v[k] = indices[i * 3 + k];
			// Must come last, as it is handed the surface with its arrays and counts already
			// filled in.
			create_surface(&s);
		}
};

} // namespace meshtest

#endif /* VELMORA_TESTS_MESH_TEST_UTIL_H */
