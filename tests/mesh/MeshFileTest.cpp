// The ".mesh" file: round trips, the stored encodings, the header-only read
// and a table of damaged files.

#include "MeshTestUtil.h"
#include "mesh/MeshPrimitives.h"

using namespace meshtest;

namespace {

// Writes meshes to a temporary folder, reads them back, and checks both the loaded data and the
// raw bytes, so that a change on the writing side cannot hide behind a matching change on the
// reading side. The layout is a 48-byte header followed by surfaces, each with its name, bounds,
// vertices, two optional texture coordinate sets and triangles. The later tests build files by
// hand and damage them in chosen places, expecting a refused load, an empty mesh and a message
// that names the file. Byte offsets are computed by hand, so a format change has to be carried
// into them.
TEST(MeshFile, BoxRoundTrip) {
	TempDir dir;
	Mesh mesh;
	MeshCreateBoxSurface(&mesh, vec3(2, 2, 2));
	ASSERT_TRUE(mesh.save(dir("box.mesh").c_str()));
	Bytes bytes = readBytes(dir("box.mesh"));
	ASSERT_GE(bytes.size(), 4u);
	EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "mi08");
	
	Mesh loaded;
	ASSERT_TRUE(loaded.load(dir("box.mesh").c_str()));
	ASSERT_EQ(loaded.getNumSurfaces(), 1);
	EXPECT_EQ(std::string(loaded.getSurfaceName(0)), "box");
	EXPECT_EQ(loaded.getNumVertex(0), 24);
	EXPECT_EQ(loaded.getNumTriangles(0), 12);
	for(int i = 0; i < 24; i++) {
		const Mesh::Vertex &v = loaded.getVertex(0)[i];
		const Mesh::Vertex &w = mesh.getVertex(0)[i];
		EXPECT_EQ(fabsf(v.position.x), 1.0f);
		EXPECT_EQ(fabsf(v.position.y), 1.0f);
		EXPECT_EQ(fabsf(v.position.z), 1.0f);
		// Positions and texture coordinates are stored as floats and return unchanged. Normals are
		// packed into 16 bits per component, hence the tolerance in the next check.
		EXPECT_EQ(MeshVectorCompare(v.position, w.position), 0);
		EXPECT_NEAR(length(v.normal - w.normal), 0.0f, 1e-4f);
		EXPECT_EQ(v.texcoord.x, w.texcoord.x);
		EXPECT_EQ(v.texcoord.w, w.texcoord.w);
	}
	// Triangles keep their order and starting corner, not just their shape.
	for(int i = 0; i < 12; i++) for(int k = 0; k < 3; k++) EXPECT_EQ(loaded.getTriangles(0)[i].v[k], mesh.getTriangles(0)[i].v[k]);
	EXPECT_EQ(loaded.getBoundBox().getMax().y, 1.0f);
}

TEST(MeshFile, NormalEncoding) {
	TempDir dir;
	MeshProbe mesh;
	std::vector<Mesh::Vertex> v = { vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0) };
	v[1].normal = vec3(-1, 0, 0);
	mesh.addIndexed("n", v, { 0, 1, 2 });
	// the tangent pass normalises; set the normals wanted in the file afterwards
	mesh.getVertex(0)[0].normal = vec3(0, 0, 1);
	mesh.getVertex(0)[1].normal = vec3(-1, 0, 0);
	ASSERT_TRUE(mesh.save(dir("n.mesh").c_str()));
	Bytes b = readBytes(dir("n.mesh"));
	// header 48, name "n" 6, bounds 40, V 4, then position 12 and normal 6 per vertex
	size_t at = 48 + 6 + 40 + 4;
	// A component n in -1..1 is stored as (n * 0.5 + 0.5) * 65535 with the fraction cut off: 0
	// gives 32767.5 and so 32767, 1 gives 65535 and -1 gives 0.
	EXPECT_EQ(get16(b, at + 12), 32767u);
	EXPECT_EQ(get16(b, at + 14), 32767u);
	EXPECT_EQ(get16(b, at + 16), 65535u);
	// One vertex is 12 bytes of position and 6 of normal.
	at += 18;
	EXPECT_EQ(get16(b, at + 12), 0u);
	EXPECT_EQ(get16(b, at + 14), 32767u);
	EXPECT_EQ(get16(b, at + 16), 32767u);
	// all texture coordinates are zero: neither set is written
	at += 36;
	// After the other two vertices come the counts of both texture sets, here zero, then the
	// triangle count and three 2-byte indices, which end the file.
	EXPECT_EQ(get32(b, at), 0u);
	EXPECT_EQ(get32(b, at + 4), 0u);
	EXPECT_EQ(get32(b, at + 8), 1u);
	EXPECT_EQ(b.size(), at + 12 + 6);
}

TEST(MeshFile, SecondSetOnly) {
	TempDir dir;
	MeshProbe mesh;
	std::vector<Mesh::Vertex> v = { vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0) };
	for(auto &x : v) x.texcoord = vec4(0, 0, 0, 0);
	// One vertex with a value in z or w is enough to have the second set written for all three
	// vertices, while the empty first set costs only its zero count.
	v[2].texcoord = vec4(0, 0, 0.25f, 0.5f);
	mesh.addIndexed("uv", v, { 0, 1, 2 });
	// The name ends in ".bak", yet it is accepted: ".mesh" does not have to be the last part.
	ASSERT_TRUE(mesh.save(dir("uv.mesh.bak").c_str()));
	Mesh loaded;
	ASSERT_TRUE(loaded.load(dir("uv.mesh.bak").c_str()));
	EXPECT_EQ(loaded.getVertex(0)[2].texcoord.z, 0.25f);
	EXPECT_EQ(loaded.getVertex(0)[2].texcoord.w, 0.5f);
	EXPECT_EQ(loaded.getVertex(0)[1].texcoord.w, 0.0f);
	Bytes b = readBytes(dir("uv.mesh.bak"));
	// Header 48, name 7 (its length plus 5), bounds 40, vertex count 4 and three vertices of 18
	// bytes lead to the two set counts.
	size_t at = 48 + 7 + 40 + 4 + 3 * 18;
	EXPECT_EQ(get32(b, at), 0u);
	EXPECT_EQ(get32(b, at + 4), 3u);
}

// a strip of count vertices along x, triangles (i, i+1, i+2)
void addStrip(MeshProbe &mesh, int count) {
	std::vector<Mesh::Vertex> v(count);
	for(int i = 0; i < count; i++) v[i] = vertex((float)(i / 2), (float)(i % 2), 0.0f);
	std::vector<int> indices;
	// The winding is not alternated as a drawn strip would need; this mesh is there for its index
	// range.
	for(int i = 0; i + 2 < count; i++) { indices.push_back(i); indices.push_back(i + 1); indices.push_back(i + 2); }
	mesh.addIndexed("strip", v, indices);
}

// The width depends on the number of vertices, not on the largest index. With 65536 vertices the
// largest index is 65535 and would still fit 16 bits, but the file already uses 4 bytes. Reader
// and writer must agree on this limit, as the test finds no width field in the file.
TEST(MeshFile, IndexWidth) {
	TempDir dir;
	for(int count : { 65535, 65536 }) {
		MeshProbe mesh;
		addStrip(mesh, count);
		std::string name = dir("w" + std::to_string(count) + ".mesh");
		ASSERT_TRUE(mesh.save(name.c_str()));
		Bytes b = readBytes(name);
		size_t body = 48 + 10 + 40;
		// Skips the vertex count, the vertices and the two zero texture set counts to reach the
		// triangle count.
		size_t tri = body + 4 + (size_t)count * 18 + 4 + 4;
		EXPECT_EQ(get32(b, tri), (unsigned)(count - 2));
		size_t index_size = (count < 65536) ? 2 : 4;
		EXPECT_EQ(b.size(), tri + 4 + (size_t)(count - 2) * 3 * index_size) << count;
		Mesh loaded;
		ASSERT_TRUE(loaded.load(name.c_str()));
		EXPECT_EQ(loaded.getNumTriangles(0), count - 2);
		// The last corner of the last triangle is the highest index, the first to go wrong if it
		// were cut to a narrower type.
		EXPECT_EQ(loaded.getTriangles(0)[count - 3].v[2], count - 1);
	}
}

// Three surfaces of different sizes, because reading the second and third header requires stepping
// over the bodies before them by the right number of bytes.
TEST(MeshFile, InfoReadsHeadersOnly) {
	TempDir dir;
	Mesh mesh;
	MeshCreateBoxSurface(&mesh, vec3(2, 2, 2));
	MeshCreateSphereSurface(&mesh, 3.0f, 4, 6);
	MeshCreateDodecahedronSurface(&mesh, 1.0f);
	ASSERT_TRUE(mesh.save(dir("three.MESH").c_str()));
	Mesh info;
	ASSERT_TRUE(info.info(dir("three.MESH").c_str()));
	ASSERT_EQ(info.getNumSurfaces(), 3);
	const char *names[] = { "box", "sphere", "dodecahedron" };
	for(int i = 0; i < 3; i++) {
		EXPECT_STREQ(info.getSurfaceName(i), names[i]);
		// Counts stay at zero although the file has vertices, so after info() a mesh offers names
		// and bounds but no geometry.
		EXPECT_EQ(info.getNumVertex(i), 0);
		EXPECT_EQ(info.getNumTriangles(i), 0);
		EXPECT_EQ(info.getBoundBox(i).getMax().x, mesh.getBoundBox(i).getMax().x);
		EXPECT_EQ(info.getBoundSphere(i).getRadius(), mesh.getBoundSphere(i).getRadius());
	}
	EXPECT_EQ(info.getBoundBox().getMin().y, mesh.getBoundBox().getMin().y);
	EXPECT_EQ(info.info("x.obj"), 0);
}

TEST(MeshFile, Extensions) {
	TempDir dir;
	Mesh mesh;
	MeshCreateBoxSurface(&mesh, vec3(1, 1, 1));
	// ".mesh" and ".MESH" are accepted elsewhere in these tests, but mixed case is not.
	std::string log = logOf([&] { EXPECT_EQ(mesh.save(dir("box.Mesh").c_str()), 0); });
	EXPECT_NE(log.find("Mesh::save(): unknown format of \"" + dir("box.Mesh") + "\" file"), std::string::npos) << log;
	log = logOf([&] { EXPECT_EQ(mesh.load(dir("box.Mesh").c_str()), 0); });
	EXPECT_NE(log.find("Mesh::load(): unknown format"), std::string::npos) << log;
	// The mesh held a box before; a failed load leaves it empty instead of keeping the old
	// surface.
	EXPECT_EQ(mesh.getNumSurfaces(), 0);
	log = logOf([&] { EXPECT_EQ(mesh.load(dir("missing.mesh").c_str()), 0); });
	EXPECT_NE(log.find("Mesh::load_mesh(): can't open \"" + dir("missing.mesh") + "\" file"), std::string::npos) << log;
	log = logOf([&] { EXPECT_EQ(mesh.save("/nonexistent-folder/x.mesh"), 0); });
	EXPECT_NE(log.find("Mesh::save_mesh(): can't create"), std::string::npos) << log;
}

// a one-surface file: V vertices, the given texcoord counts and indices
Bytes makeFile(int surfaces, const std::string &name, int num_vertex, int n0, int n1, const std::vector<int> &indices, int num_triangles = -1) {
	Bytes b;
	// Stored low byte first, this reads "mi08" in the file.
	put32(b, 0x3830696d);
	// Magic 4 plus ten floats of bounds puts the surface count at byte 44, which the damage tests
	// rely on.
	for(int i = 0; i < 10; i++) putf(b, 0.0f);
	put32(b, (unsigned)surfaces);
	putString(b, name);
	for(int i = 0; i < 10; i++) putf(b, 1.0f);
	put32(b, (unsigned)num_vertex);
	// a huge count is written, not its vertices
	for(int i = 0; i < num_vertex && i < 1000; i++) {
		putf(b, (float)(i % 2)); putf(b, (float)(i / 2)); putf(b, 0.0f);
		put16(b, 32767); put16(b, 32767); put16(b, 65535);
	}
	put32(b, (unsigned)n0);
	// The count is written as given, but pairs stop at the number of vertices, so a count that is
	// too large or negative does not come with matching data.
	for(int i = 0; i < n0 && i < num_vertex; i++) { putf(b, 0.5f); putf(b, 0.5f); }
	put32(b, (unsigned)n1);
	for(int i = 0; i < n1 && i < num_vertex; i++) { putf(b, 0.5f); putf(b, 0.5f); }
	// A negative num_triangles means that the count is taken from the indices; another value lets
	// the count disagree with the data.
	put32(b, (unsigned)(num_triangles < 0 ? (int)indices.size() / 3 : num_triangles));
	for(int i : indices) put16(b, (unsigned)i);
	return b;
}

TEST(MeshFile, DamagedFiles) {
	TempDir dir;
	Bytes good = makeFile(1, "quad", 4, 4, 0, { 0, 1, 2, 1, 3, 2 });
	{
		Mesh mesh;
		writeBytes(dir("good.mesh"), good);
		// The undamaged file has to load first, otherwise the refusals below could come from a
		// mistake in the builder.
		ASSERT_TRUE(mesh.load(dir("good.mesh").c_str()));
		EXPECT_EQ(mesh.getNumTriangles(0), 2);
	}
	Bytes magic = good;
	magic[0] = 'x';
	// Header 48 and name "quad" 9 end at byte 57, so this cut falls 3 bytes into the surface
	// bounds.
	Bytes cut(good.begin(), good.begin() + 60);
	Bytes many = good;
	// Bytes 44 to 47 hold the surface count, low byte first.
	many[44] = 0xff; many[45] = 0xff; many[46] = 0xff; many[47] = 0x7f;
	Bytes negative = good;
	// Setting the top bit of the count 1 makes it negative as a signed number.
	negative[47] = 0x80;
	// The message is a part that the log must contain. Where the exact complaint is left open,
	// just the function prefix is given.
	struct Case {
		const char *what;
		Bytes bytes;
		const char *message;
	} cases[] = {
		{ "magic", magic, "Mesh::load_mesh(): wrong magic 0x38306978" },
		{ "cut at 60", cut, "Mesh::load_mesh(): " },
		{ "0x7fffffff surfaces", many, "bad surfaces number" },
		{ "negative surfaces", negative, "bad surfaces number" },
		{ "N0 above V", makeFile(1, "quad", 4, 5, 0, { 0, 1, 2 }), "bad texture coordinates number" },
		{ "N1 negative", makeFile(1, "quad", 4, 0, -1, { 0, 1, 2 }), "bad texture coordinates number" },
		{ "index equal to V", makeFile(1, "quad", 4, 0, 0, { 0, 1, 4 }), "bad index" },
		{ "huge vertex count", makeFile(1, "quad", 0x7ffffff0, 0, 0, {}), "bad vertices number" },
		{ "huge triangle count", makeFile(1, "quad", 4, 0, 0, { 0, 1, 2 }, 0x40000000), "bad triangles number" },
		{ "5000-byte name", makeFile(1, std::string(5000, 'a'), 4, 0, 0, { 0, 1, 2 }), "bad surface name" },
		{ "two surfaces, one body", makeFile(2, "quad", 4, 0, 0, { 0, 1, 2 }), "Mesh::load_mesh(): " },
	};
	for(auto &c : cases) {
		std::string name = dir("bad.mesh");
		writeBytes(name, c.bytes);
		Mesh mesh;
		// Starts from a filled mesh, so the checks for no surfaces and invalid bounds prove that a
		// failed load clears it.
		MeshCreateBoxSurface(&mesh, vec3(1, 1, 1));
		int ret = 1;
		std::string log = logOf([&] { ret = mesh.load(name.c_str()); });
		EXPECT_EQ(ret, 0) << c.what;
		EXPECT_EQ(mesh.getNumSurfaces(), 0) << c.what;
		EXPECT_FALSE(mesh.getBoundBox().isValid()) << c.what;
		EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
		EXPECT_NE(log.find("\"" + name + "\" file"), std::string::npos) << c.what << ": " << log;
		// the header reader refuses what lies in the headers
		Mesh info;
		log = logOf([&] { ret = info.info(name.c_str()); });
		// Damage inside a body may go unnoticed by the header reader, so success is allowed here;
		// a refusal must leave no surfaces.
		if(ret == 0) { EXPECT_EQ(info.getNumSurfaces(), 0) << c.what; }
	}
	// every cut of a good file is refused or complete
	for(size_t n = 0; n < good.size(); n++) {
		writeBytes(dir("cut.mesh"), Bytes(good.begin(), good.begin() + n));
		Mesh mesh;
		int ret = 1;
		logOf([&] { ret = mesh.load(dir("cut.mesh").c_str()); });
		EXPECT_EQ(ret, 0) << n;
		EXPECT_EQ(mesh.getNumSurfaces(), 0) << n;
	}
}

TEST(MeshFile, WrongMagicMessage) {
	TempDir dir;
	Bytes b = makeFile(1, "quad", 4, 0, 0, { 0, 1, 2 });
	// Read low byte first, 'M' 0x4d and 'I' 0x49 followed by two zeros give 0x494d; the message
	// prints it without leading zeros. Both readers report it under their own name.
	b[0] = 'M'; b[1] = 'I'; b[2] = 0; b[3] = 0;
	writeBytes(dir("bad.mesh"), b);
	Mesh mesh;
	std::string log = logOf([&] { EXPECT_EQ(mesh.load(dir("bad.mesh").c_str()), 0); });
	EXPECT_NE(log.find("Mesh::load_mesh(): wrong magic 0x494d in \"" + dir("bad.mesh") + "\" file"), std::string::npos) << log;
	log = logOf([&] { EXPECT_EQ(mesh.info(dir("bad.mesh").c_str()), 0); });
	EXPECT_NE(log.find("Mesh::info_mesh(): wrong magic 0x494d"), std::string::npos) << log;
}

} // namespace
