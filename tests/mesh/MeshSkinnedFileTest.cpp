// The ".smesh" and ".sanim" files: round trips, the stored codes and a table
// of damaged files.

#include <functional>
#include <set>

#include "MeshSkinnedTestUtil.h"

using namespace meshtest;

namespace {

// weight bytes of every vertex record of the first surface of a one-surface ".smesh"
std::vector<std::vector<int>> weightBytes(const Bytes &b, size_t &after_vertices) {
	// Walks the file by hand, so it has to follow the layout exactly: a 4-byte magic, the bones
	// (length-prefixed name, 4-byte parent), then the frames, the surface names and the vertices.
	// With a second surface the offsets after the names would no longer be known to fit.
	size_t at = 4;
	unsigned nb = get32(b, at); at += 4;
	for(unsigned i = 0; i < nb; i++) { at += 4 + get32(b, at); at += 4; }
	unsigned nf = get32(b, at); at += 4;
	// A bone takes 32 bytes in each frame. The cast keeps the product in size_t.
	at += (size_t)nf * nb * 32;
	unsigned ns = get32(b, at); at += 4;
	for(unsigned i = 0; i < ns; i++) at += 4 + get32(b, at);
	unsigned nv = get32(b, at); at += 4;
	std::vector<std::vector<int>> ret;
	for(unsigned i = 0; i < nv; i++) {
		// The 18 fixed bytes of a vertex are skipped; the weight count follows in one byte, then 3
		// bytes per weight with the weight code last.
		at += 18;
		int nw = b[at++];
		std::vector<int> w;
		for(int k = 0; k < nw; k++) { w.push_back(b[at + 2]); at += 3; }
		ret.push_back(w);
	}
	// Lets the caller go on with the texture coordinates, which come right after the vertex
	// records.
	after_vertices = at;
	return ret;
}

// Weights are stored relative to the largest one, which gets code 255, and loading divides by the
// sum of the codes. Weights that don't add up to 1 therefore come back normalised.
TEST(MeshSkinnedFile, WeightCodes) {
	TempDir dir;
	MeshSkinned mesh;
	buildChain(mesh, 2, 1);
	std::vector<MeshSkinned::Vertex> v = {
		skinnedVertex(0, 0, 0, 0, 0.25f, 1, 0.75f), skinnedVertex(1, 0, 0, 0, 0.25f, 1, 0.75f), skinnedVertex(0, 1, 0, 0, 0.25f, 1, 0.75f),
		skinnedVertex(5, 0, 0, 0, 0.5f, 1, 0.25f), skinnedVertex(6, 0, 0, 0, 0.5f, 1, 0.25f), skinnedVertex(5, 1, 0, 0, 0.5f, 1, 0.25f),
	};
	mesh.addTriangleSurface("skin", v.data(), 6, 1);
	ASSERT_TRUE(mesh.save(dir("w.smesh").c_str()));
	size_t end;
	auto bytes = weightBytes(readBytes(dir("w.smesh")), end);
	// A multiset counts the code pairs whatever order the surface keeps its vertices in.
	std::multiset<std::vector<int>> codes(bytes.begin(), bytes.end());
	// 0.25 / 0.75 * 255 = 85.
	EXPECT_EQ(codes.count({ 85, 255 }), 3u);
	// 0.25 / 0.5 * 255 = 127.5, cut to 127.
	EXPECT_EQ(codes.count({ 255, 127 }), 3u);
	
	MeshSkinned loaded;
	ASSERT_TRUE(loaded.load(dir("w.smesh").c_str()));
	ASSERT_EQ(loaded.getNumSurfaces(), 1);
	ASSERT_EQ(loaded.getNumVertex(0), 6);
	for(int i = 0; i < 6; i++) {
		const MeshSkinned::Vertex &x = loaded.getVertex(0)[i];
		ASSERT_EQ(x.num_weights, 2);
		// The two triangles are told apart by position: the first ends at x = 1, the second starts
		// at x = 5. The first gives 85 / 340 = 0.25 exactly.
		if(x.position.x < 3.0f) {
			EXPECT_NEAR(x.weights[0].weight, 0.25f, 1e-6f);
			EXPECT_NEAR(x.weights[1].weight, 0.75f, 1e-6f);
		} else {
			// 255 / (255 + 127) = 0.6675 and 127 / 382 = 0.3325: the lost half code shifts the
			// ratio slightly from 2 : 1, hence the wider tolerance.
			EXPECT_NEAR(x.weights[0].weight, 0.6675f, 1e-4f);
			EXPECT_NEAR(x.weights[1].weight, 0.3325f, 1e-4f);
		}
	}
	// Loading adds an instance by itself, and the file's name becomes the name of the current
	// animation.
	EXPECT_EQ(loaded.getNumInstances(), 1);
	EXPECT_STREQ(loaded.getAnimation(), dir("w.smesh").c_str());
}

TEST(MeshSkinnedFile, RoundTripKeepsBonesFramesAndTriangles) {
	TempDir dir;
	MeshSkinned mesh;
	buildChain(mesh, 4, 5);
	addQuads(mesh, "quads", 4);
	// An extension in capitals throughout is accepted; the Extensions test shows that mixed case
	// is not.
	ASSERT_TRUE(mesh.save(dir("chain.SMESH").c_str()));
	MeshSkinned loaded;
	ASSERT_TRUE(loaded.load(dir("chain.SMESH").c_str()));
	ASSERT_EQ(loaded.getNumBones(), 4);
	EXPECT_STREQ(loaded.getBoneName(3), "bone3");
	EXPECT_EQ(loaded.getBoneParent(3), 2);
	EXPECT_EQ(loaded.getNumBoneChilds(1), 1);
	EXPECT_EQ(loaded.getBoneChild(1, 0), 2);
	EXPECT_EQ(loaded.getNumFrames(), 5);
	EXPECT_STREQ(loaded.getSurfaceName(0), "quads");
	ASSERT_EQ(loaded.getNumTriangles(0), mesh.getNumTriangles(0));
	// Indices are compared one by one, so neither saving nor loading may reorder triangles or
	// vertices.
	for(int i = 0; i < mesh.getNumTriangles(0); i++) for(int k = 0; k < 3; k++) EXPECT_EQ(loaded.getTriangles(0)[i].v[k], mesh.getTriangles(0)[i].v[k]);
	// Two vec4 per surface bone, with all 4 bones used by the quads.
	EXPECT_EQ(loaded.getNumBoneTransforms(0), 8);
	// texture coordinates survive; a frame of the own animation too
	for(int i = 0; i < mesh.getNumVertex(0); i++) EXPECT_EQ(loaded.getVertex(0)[i].texcoord.x, mesh.getVertex(0)[i].texcoord.x);
	MeshSkinned::Frame *f = loaded.getFrame(3);
	// Exact, unlike in a ".sanim" file: the frames of a ".smesh" are not quantised.
	EXPECT_EQ(f[0].position.y, 3.0f);
	// getFrame() hands over an array with one entry per bone, which the caller has to free.
	Memory::deallocate(f);
}

// Indices take 2 bytes up to 65535 vertices and 4 bytes above. Both counts are multiples of 3, as
// a triangle soup needs, and 65538 is the first such count past the limit.
TEST(MeshSkinnedFile, IndexWidth) {
	TempDir dir;
	for(int count : { 65535, 65538 }) {
		MeshSkinned mesh;
		buildChain(mesh, 1, 1);
		// a soup in which no vertex repeats, so that the weld keeps them all
		std::vector<MeshSkinned::Vertex> v(count);
		// Triangle i / 3 stands at its own x, with corners at (x, 0, 0), (x, 1, 0) and (x, 0, 1).
		// Vertex 4, for example, is (1, 1, 0).
		for(size_t i = 0; i < v.size(); i++) v[i] = skinnedVertex((float)(i / 3), (float)(i % 3 == 1), (float)(i % 3 == 2), 0, 1.0f);
		mesh.addTriangleSurface("soup", v.data(), (int)v.size(), 0);
		ASSERT_EQ(mesh.getNumVertex(0), (int)v.size());
		std::string name = dir("w" + std::to_string(count) + ".smesh");
		ASSERT_TRUE(mesh.save(name.c_str()));
		Bytes b = readBytes(name);
		size_t end;
		// Called only for the offset behind the vertex records; the weights are not used.
		weightBytes(b, end);
		size_t index_size = (v.size() <= 65535) ? 2 : 4;
		// the first texcoord set is written (x varies), the second is not
		size_t tri = end + 4 + v.size() * 8 + 4;
		EXPECT_EQ(get32(b, tri), (unsigned)(v.size() / 3));
		// In a soup there are as many indices as vertices: 65535 * 2 = 131070 bytes or 65538 * 4 =
		// 262152. Nothing may follow them.
		EXPECT_EQ(b.size(), tri + 4 + v.size() * index_size);
		MeshSkinned loaded;
		ASSERT_TRUE(loaded.load(name.c_str()));
		EXPECT_EQ(loaded.getNumTriangles(0), (int)v.size() / 3);
	}
}

TEST(MeshSkinnedFile, AnimationFile) {
	TempDir dir;
	MeshSkinned mesh;
	buildChain(mesh, 4, 6);
	ASSERT_TRUE(mesh.save(dir("walk.sanim").c_str()));
	Bytes b = readBytes(dir("walk.sanim"));
	// header: magic, count, bones, minimum, range, frame count
	size_t at = 8;
	for(int i = 0; i < 4; i++) { at += 4 + get32(b, at); at += 4; }
	at += 32;
	// The frame count comes after the 32 bytes of minimum and range, and reading it correctly also
	// proves the offsets so far.
	ASSERT_EQ(get32(b, at), 6u);
	at += 4;
	// frame 0: every bone all components
	for(int i = 0; i < 4; i++) { EXPECT_EQ(b[at], 255); at += 1 + 16; }
	// later frames: bone 0 moves along y only, the others never move
	for(int f = 1; f < 6; f++) {
		// Bit 1 is position y, the only component that changes. The record is the flag byte and
		// one 2-byte code, so 3 bytes.
		EXPECT_EQ(b[at], 2) << f;
		at += 3;
		// A bone that doesn't move still costs its flag byte, or the reader would lose track of
		// which bone comes next.
		for(int i = 1; i < 4; i++) { EXPECT_EQ(b[at], 0) << f << " " << i; at += 1; }
	}
	EXPECT_EQ(at, b.size());
	
	MeshSkinned loaded;
	ASSERT_TRUE(loaded.load(dir("walk.sanim").c_str()));
	EXPECT_EQ(loaded.getNumBones(), 4);
	EXPECT_EQ(loaded.getNumSurfaces(), 0);
	EXPECT_EQ(loaded.getNumInstances(), 1);
	MeshSkinned::Frame *f = loaded.getFrame(4);
	// Codes are quantised: y runs from 0 to 5 over the six frames, so a 16-bit step is about
	// 0.00008, well within the tolerance.
	EXPECT_NEAR(f[0].position.y, 4.0f, 1e-3f);
	// a component that never changes has range 1 and decodes exactly to its minimum
	EXPECT_NEAR(f[1].position.x, 1.0f, 1e-4f);
	EXPECT_EQ(f[1].position.w, 1.0f);
	EXPECT_NEAR(f[2].rotation.w, 1.0f, 1e-4f);
	Memory::deallocate(f);
}

// a frame that nothing sets is the identity pose, exactly: no turn and unit scale
TEST(MeshSkinnedFile, UnsetFramesAreTheIdentity) {
	TempDir dir;
	MeshSkinned mesh;
	buildChain(mesh, 1, 1);
	ASSERT_TRUE(mesh.save(dir("one.sanim").c_str()));
	// frame 0 of the one bone: its flags, four position and four rotation codes;
	// with the rotation bits off the frame keeps the default rotation
	Bytes b = readBytes(dir("one.sanim"));
	// With one bone and one frame the last 17 bytes of the file are that record, starting with its
	// flags.
	ASSERT_EQ(b[b.size() - 17], 255);
	// The low four bits are position and scale, the high four the rotation. Clearing the high bits
	// means their four codes, 8 bytes at the end, have to go as well.
	b[b.size() - 17] = 0x0f;
	b.resize(b.size() - 8);
	writeBytes(dir("still.sanim"), b);
	MeshSkinned still;
	ASSERT_TRUE(still.load(dir("still.sanim").c_str()));
	MeshSkinned bare;
	bare.addBone("root", -1);
	
	MeshSkinned::Frame *loaded = still.getFrame(0);
	// This mesh has a bone but no frame at all, so getFrame() has only default values to give.
	MeshSkinned::Frame *unset = bare.getFrame(0);
	const struct { const char *what; MeshSkinned::Frame frame; } cases[] = {
		{ "new frame", MeshSkinned::Frame() },
		{ "frame of a mesh without frames", unset[0] },
		{ "file frame without rotation", loaded[0] },
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.frame.rotation.x, 0.0f);
		EXPECT_EQ(c.frame.rotation.y, 0.0f);
		EXPECT_EQ(c.frame.rotation.z, 0.0f);
		EXPECT_EQ(c.frame.rotation.w, 1.0f);
		EXPECT_EQ(c.frame.position.w, 1.0f);
	}
	// The cases hold copies of the frames, and both arrays belong to this test.
	Memory::deallocate(loaded);
	Memory::deallocate(unset);
}

TEST(MeshSkinnedFile, Extensions) {
	TempDir dir;
	MeshSkinned mesh;
	buildChain(mesh, 2, 1);
	std::string log = logOf([&] { EXPECT_EQ(mesh.save(dir("x.SMesh").c_str()), 0); });
	EXPECT_NE(log.find("MeshSkinned::save(): unknown format of \"" + dir("x.SMesh") + "\" file"), std::string::npos) << log;
	// both extensions: read as a mesh
	ASSERT_TRUE(mesh.save(dir("x.sanim.smesh").c_str()));
	// The first byte of the magic shows which writer ran: ".smesh" wins over ".sanim" in the same
	// name.
	EXPECT_EQ(readBytes(dir("x.sanim.smesh"))[0], 'm');
	// No such file exists, yet the message is about the format: the extension is checked before
	// the file is opened.
	log = logOf([&] { EXPECT_EQ(mesh.load(dir("x.Sanim").c_str()), 0); });
	EXPECT_NE(log.find("MeshSkinned::load(): unknown format"), std::string::npos) << log;
	// A failed load still empties the mesh, which had 2 bones before.
	EXPECT_EQ(mesh.getNumBones(), 0);
	MeshSkinned::Animation a;
	log = logOf([&] { EXPECT_EQ(mesh.load_animation(dir("x.Sanim").c_str(), &a), 0); });
	EXPECT_NE(log.find("MeshSkinned::load(): unknown format"), std::string::npos) << log;
	log = logOf([&] { EXPECT_EQ(mesh.load(dir("none.smesh").c_str()), 0); });
	EXPECT_NE(log.find("MeshSkinned::load_smesh(): can't open"), std::string::npos) << log;
}

// frames of no bones take no bytes, which the readers can't tell from a
// damaged count: the writers refuse them and leave no file behind, and a
// mesh without bones or frames still goes both ways
TEST(MeshSkinnedFile, FramesWithoutBones) {
	for(const char *name : { "static.smesh", "static.sanim" }) {
		SCOPED_TRACE(name);
		TempDir dir;
		MeshSkinned mesh;
		buildChain(mesh, 0, 3);
		std::string func = strstr(name, "smesh") ? "save_smesh" : "save_sanim";
		std::string log = logOf([&] { EXPECT_EQ(mesh.save(dir(name).c_str()), 0); });
		// The whole log is compared, so the refusal has to be the only message.
		EXPECT_EQ(log, "MeshSkinned::" + func + "(): can't save 3 frames without bones into \"" + dir(name) + "\" file\n");
		FILE *file = fopen(dir(name).c_str(), "rb");
		EXPECT_EQ(file, nullptr) << "no file written";
		if(file) fclose(file);
		
		MeshSkinned empty;
		// A surface without bones is valid in a ".smesh"; the ".sanim" case saves a mesh with
		// nothing in it.
		if(strstr(name, "smesh")) addQuads(empty, "skin", 0);
		ASSERT_EQ(empty.save(dir(name).c_str()), 1);
		MeshSkinned loaded;
		EXPECT_EQ(loaded.load(dir(name).c_str()), 1);
		EXPECT_EQ(loaded.getNumFrames(), 0);
		MeshSkinned::Animation a;
		// Zero frames count as a successful animation load, from either kind of file.
		EXPECT_EQ(loaded.load_animation(dir(name).c_str(), &a), 1);
	}
}

TEST(MeshSkinnedFile, DamagedFiles) {
	TempDir dir;
	{
		// The unchanged recipe must load first; otherwise the cases below could fail for some
		// other reason than their one damaged field.
		MeshSkinned mesh;
		writeBytes(dir("good.smesh"), smeshBytes(SmeshRecipe()));
		ASSERT_TRUE(mesh.load(dir("good.smesh").c_str()));
		EXPECT_EQ(mesh.getNumTriangles(0), 1);
		EXPECT_EQ(mesh.getVertex(0)[0].texcoord.y, 0.25f);
	}
	struct Case {
		const char *what;
		SmeshRecipe recipe;
		const char *message;
	};
	std::vector<Case> cases;
	auto add = [&](const char *what, const char *message, std::function<void(SmeshRecipe&)> f) {
		Case c { what, SmeshRecipe(), message };
		f(c.recipe);
		cases.push_back(c);
	};
	add("parent 99", "bad bone parent", [](SmeshRecipe &s) { s.bones[2].second = 99; });
	// -1 marks a root, so -2 is the first value below the valid range.
	add("parent -2", "bad bone parent", [](SmeshRecipe &s) { s.bones[2].second = -2; });
	// Both parents are valid indices, so only a check of the whole hierarchy finds the loop 1 -> 2
	// -> 1.
	add("two-bone cycle", "bad bone hierarchy", [](SmeshRecipe &s) { s.bones[1].second = 2; s.bones[2].second = 1; });
	add("texcoord count above nv", "bad texture coordinates number", [](SmeshRecipe &s) { s.n0 = 4; });
	add("negative texcoord count", "bad texture coordinates number", [](SmeshRecipe &s) { s.n1 = -1; });
	// A vertex has room for four weights; a larger count would write past them.
	add("weight count 7", "bad weights number", [](SmeshRecipe &s) { s.num_weights = 7; });
	add("weight bone 3", "bad weight bone", [](SmeshRecipe &s) { s.weight_bone = 3; });
	// The recipe has 3 vertices, so 2 is the last valid index.
	add("index equal to nv", "bad index", [](SmeshRecipe &s) { s.indices = { 0, 1, 3 }; });
	add("5000-byte name", "bad string", [](SmeshRecipe &s) { s.surface = std::string(5000, 's'); });
	add("huge vertex count", "bad vertices number", [](SmeshRecipe &s) { s.num_vertex = 0x7fffffff; });
	// 2^30 frames of 3 bones at 32 bytes make 3 * 2^35 bytes, which is 0 in 32-bit arithmetic: a
	// size check done in int would let this count through.
	add("huge frame count", "bad frames number", [](SmeshRecipe &s) { s.num_frames = 0x40000000; });
	add("negative frame count", "bad frames number", [](SmeshRecipe &s) { s.num_frames = -1; });
	for(auto &c : cases) {
		std::string name = dir("bad.smesh");
		Bytes bytes = smeshBytes(c.recipe);
		writeBytes(name, bytes);
		MeshSkinned mesh;
		// Gives the mesh bones beforehand, so that the zeros below show that a failed load clears
		// old content.
		buildChain(mesh, 2, 1);
		int ret = 1;
		std::string log = logOf([&] { ret = mesh.load(name.c_str()); });
		EXPECT_EQ(ret, 0) << c.what;
		EXPECT_EQ(mesh.getNumBones(), 0) << c.what;
		EXPECT_EQ(mesh.getNumSurfaces(), 0) << c.what;
		EXPECT_EQ(mesh.getNumInstances(), 0) << c.what;
		EXPECT_NE(log.find("MeshSkinned::load_smesh(): "), std::string::npos) << c.what << ": " << log;
		EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
		EXPECT_NE(log.find("\"" + name + "\" file"), std::string::npos) << c.what << ": " << log;
		// the same bones and frames as an animation
		MeshSkinned::Animation a;
		logOf([&] { ret = mesh.load_animation(name.c_str(), &a); });
		// Damage in the surfaces need not stop the animation from loading, so the result is left
		// open. A refused load must leave no bones behind, though.
		if(ret == 0) { EXPECT_EQ(a.bones.size(), 0) << c.what; }
	}
	// every cut of the good file is refused
	Bytes good = smeshBytes(SmeshRecipe());
	// Starts with the empty file and ends one byte short of the whole, so each field is cut at
	// least once.
	for(size_t n = 0; n < good.size(); n++) {
		writeBytes(dir("cut.smesh"), Bytes(good.begin(), good.begin() + n));
		MeshSkinned mesh;
		int ret = 1;
		logOf([&] { ret = mesh.load(dir("cut.smesh").c_str()); });
		EXPECT_EQ(ret, 0) << n;
		EXPECT_EQ(mesh.getNumBones(), 0) << n;
	}
}

TEST(MeshSkinnedFile, ZeroWeights) {
	TempDir dir;
	// all weight bytes zero: the whole weight goes to the first slot's bone
	SmeshRecipe zero;
	zero.num_weights = 2;
	zero.weight_byte = 0;
	writeBytes(dir("zero.smesh"), smeshBytes(zero));
	MeshSkinned mesh;
	ASSERT_TRUE(mesh.load(dir("zero.smesh").c_str()));
	for(int i = 0; i < mesh.getNumVertex(0); i++) {
		const MeshSkinned::Vertex &v = mesh.getVertex(0)[i];
		// The codes add up to 0, so dividing by their sum is not possible; the vertex follows one
		// bone fully instead of collapsing.
		EXPECT_EQ(v.weights[0].weight, 1.0f);
		EXPECT_EQ(v.weights[1].weight, 0.0f);
		EXPECT_EQ(v.weights[0].bone, 1);
	}
	// no weights: zeros, and queries on it stay finite
	SmeshRecipe none;
	none.num_weights = 0;
	writeBytes(dir("none.smesh"), smeshBytes(none));
	// Loads into the mesh still filled from the first file, so old weights must not show through.
	ASSERT_TRUE(mesh.load(dir("none.smesh").c_str()));
	for(int i = 0; i < mesh.getNumVertex(0); i++) {
		const MeshSkinned::Vertex &v = mesh.getVertex(0)[i];
		EXPECT_EQ(v.num_weights, 0);
		for(int k = 0; k < 4; k++) EXPECT_EQ(v.weights[k].weight, 0.0f);
	}
	const vec3 *p = mesh.getCoordinateVertexPositions(0);
	// False only for NaN, which a division by a zero weight sum would give.
	for(int i = 0; i < mesh.getNumCoordinateVertex(0); i++) EXPECT_TRUE(p[i].x == p[i].x);
}

TEST(MeshSkinnedFile, DamagedAnimationFiles) {
	TempDir dir;
	MeshSkinned mesh;
	buildChain(mesh, 3, 4);
	ASSERT_TRUE(mesh.save(dir("a.sanim").c_str()));
	Bytes good = readBytes(dir("a.sanim"));
	// Frame records vary in length, so a cut may fall inside the flags or the codes; either way
	// nothing of the file may remain in the mesh.
	for(size_t n = 0; n < good.size(); n++) {
		writeBytes(dir("cut.sanim"), Bytes(good.begin(), good.begin() + n));
		MeshSkinned loaded;
		int ret = 1;
		logOf([&] { ret = loaded.load(dir("cut.sanim").c_str()); });
		EXPECT_EQ(ret, 0) << n;
		EXPECT_EQ(loaded.getNumBones(), 0) << n;
		EXPECT_EQ(loaded.getNumInstances(), 0) << n;
	}
	Bytes cycle = good;
	// bone 0's parent: after magic, count and its name "bone0"
	size_t parent0 = 8 + 4 + 6;
	// The stored name is 6 bytes long with its closing zero. Bone 2 hangs from 1 and 1 from 0, so
	// parent 2 for bone 0 closes a loop through all three.
	cycle[parent0] = 2;
	// The root's parent was -1, all bytes 0xff, so the upper three have to be cleared to make the
	// value 2.
	cycle[parent0 + 1] = cycle[parent0 + 2] = cycle[parent0 + 3] = 0;
	writeBytes(dir("cycle.sanim"), cycle);
	std::string log = logOf([&] { EXPECT_EQ(mesh.load(dir("cycle.sanim").c_str()), 0); });
	EXPECT_NE(log.find("MeshSkinned::load_sanim(): bad bone hierarchy in \"" + dir("cycle.sanim") + "\" file"), std::string::npos) << log;
}

} // namespace
