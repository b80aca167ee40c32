// Instances, layers, animations by name, evaluation, bone overrides,
// pose buffers and saved state.

#include <float.h>
#include <unistd.h>

#include <functional>

#include "MeshSkinnedTestUtil.h"
#include "base/Buffer.h"

using namespace meshtest;

namespace {

// the bone-0 y of the current instance's blended pose
float rootY(MeshSkinned &mesh) {
	return mesh.getBoneTransform(0).m13;
}

TEST(MeshSkinnedAnimation, FrameRanges) {
	MeshSkinned mesh;
	buildChain(mesh, 3, 10);
	addQuads(mesh, "quads", 3);
	EXPECT_EQ(mesh.addInstance(), 0);
	EXPECT_EQ(mesh.getNumLayers(), 1);
	EXPECT_EQ(mesh.getWeight(), 1.0f);
	EXPECT_EQ(rootY(mesh), 0.0f);
	struct { float time; int from, to; float y; } cases[] = {
		{ 2.5f, 0, 3, 1.0f },		// halfway between frames 2 and 0
		{ 7.0f, 5, -1, 7.0f },
		{ 0.5f, 12, -1, 9.0f },		// from past the end: the last frame
		{ 1.25f, 3, 5, 3.75f },
		{ 9.5f, -1, -1, 4.5f },		// wraps from the last frame to the first
	};
	for(auto &c : cases) {
		mesh.setFrame(c.time, c.from, c.to);
		EXPECT_NEAR(rootY(mesh), c.y, 1e-5f) << c.time << " " << c.from << " " << c.to;
	}
	mesh.setFrame(1.0f, -7, -3);
	EXPECT_EQ(mesh.getFrameFrom(), -1);
	EXPECT_EQ(mesh.getFrameTo(), -1);
	EXPECT_EQ(mesh.getFrameTime(), 1.0f);
	// a negative time blends from the layer's pose towards frame from
	mesh.setFrame(8.0f, -1, -1);
	mesh.setFrame(-0.5f, 4, -1);
	EXPECT_NEAR(rootY(mesh), 6.0f, 1e-5f);
	mesh.setFrame(-1.0f, 2, -1);
	EXPECT_EQ(mesh.isFrameBoneTransform(0), 1);
	EXPECT_NEAR(rootY(mesh), 6.0f, 1e-5f);
	EXPECT_EQ(mesh.isFrameBoneTransform(0), 0);
	// a single layer of weight 0 still poses
	mesh.setWeight(-3.0f);
	EXPECT_EQ(mesh.getWeight(), 0.0f);
	mesh.setFrame(3.0f);
	EXPECT_NEAR(rootY(mesh), 3.0f, 1e-5f);
}

TEST(MeshSkinnedAnimation, LayersAverage) {
	MeshSkinned mesh;
	buildChain(mesh, 2, 10);
	mesh.addInstance();
	mesh.setNumLayers(2);
	EXPECT_EQ(mesh.getLayer(), 0);
	mesh.setWeight(0.25f);
	mesh.setFrame(2.0f);
	mesh.setLayer(1);
	mesh.setWeight(0.75f);
	mesh.setFrame(6.0f);
	EXPECT_NEAR(rootY(mesh), 0.25f * 2.0f + 0.75f * 6.0f, 1e-5f);
	// a layer of weight 0 among two drops out; the other is copied
	mesh.setWeight(0.0f);
	mesh.setFrame(9.0f);
	mesh.setLayer(0);
	mesh.setFrame(4.0f);
	EXPECT_NEAR(rootY(mesh), 4.0f, 1e-5f);
	// no layer: nothing written anywhere
	mesh.setNumLayers(0);
	EXPECT_EQ(mesh.getNumLayers(), 0);
	mesh.setWeight(0.5f);
	mesh.setFrame(1.0f);
	EXPECT_EQ(mesh.getWeight(), 0.0f);
	EXPECT_NEAR(rootY(mesh), 4.0f, 1e-5f);
	EXPECT_EQ(mesh.addLayer(), 0);
	EXPECT_EQ(mesh.getWeight(), 1.0f);
	EXPECT_EQ(mesh.addLayer(), 1);
	mesh.removeLayer(0);
	EXPECT_EQ(mesh.getNumLayers(), 1);
}

TEST(MeshSkinnedAnimation, InstancesAreIndependent) {
	MeshSkinned mesh;
	buildChain(mesh, 2, 10);
	addQuads(mesh, "quads", 2);
	EXPECT_EQ(mesh.addInstance(), 0);
	EXPECT_EQ(mesh.addInstance(), 1);
	mesh.setInstance(0);
	mesh.setFrame(5.0f);
	mesh.setInstance(1);
	mesh.setFrame(2.0f);
	EXPECT_NEAR(rootY(mesh), 2.0f, 1e-5f);
	mesh.setInstance(0);
	EXPECT_NEAR(rootY(mesh), 5.0f, 1e-5f);
	mesh.removeInstance(0);
	EXPECT_EQ(mesh.getNumInstances(), 2);
	EXPECT_EQ(mesh.addInstance(), 0);
	EXPECT_EQ(mesh.getNumLayers(), 1);
	mesh.setNumInstances(4);
	EXPECT_EQ(mesh.getNumInstances(), 4);
	mesh.setNumInstances(1);
	EXPECT_EQ(mesh.getNumInstances(), 4);
}

TEST(MeshSkinnedAnimation, OffsetsAndOverrides) {
	MeshSkinned mesh;
	buildChain(mesh, 3, 2);
	addQuads(mesh, "quads", 3);
	mesh.addInstance();
	// the bind pose skins to where the vertices are
	const vec3 *p = mesh.getCoordinateVertexPositions(0);
	for(int i = 0; i < mesh.getNumCoordinateVertex(0); i++) EXPECT_NEAR(length(p[i] - mesh.getCoordinateVertex(0)[i].position), 0.0f, 1e-5f);
	// bone 1 is at x = 1 in mesh space, bone 2 at x = 2
	EXPECT_NEAR(mesh.getBoneTransform(2).m03, 2.0f, 1e-6f);
	mat4 moved = translate(1.0f, 5.0f, 0.0f);
	mesh.setBoneTransform(1, moved);
	EXPECT_NEAR(mesh.getBoneTransform(1).m13, 5.0f, 1e-6f);
	EXPECT_NEAR(mesh.getBoneTransform(2).m13, 0.0f, 1e-6f);
	p = mesh.getCoordinateVertexPositions(0);
	for(int i = 0; i < mesh.getNumCoordinateVertex(0); i++) {
		const MeshSkinned::CoordinateVertex &cv = mesh.getCoordinateVertex(0)[i];
		EXPECT_NEAR(p[i].y - cv.position.y, cv.weights[0].bone == 1 ? 5.0f : 0.0f, 1e-5f);
	}
	// the subtree moves along
	mesh.setBoneChildsTransform(1, translate(1.0f, 0.0f, 3.0f));
	// bone 1 goes from (1, 5, 0) to (1, 0, 3): bone 2 takes the same step
	EXPECT_NEAR(mesh.getBoneTransform(2).m23, 3.0f, 1e-5f);
	EXPECT_NEAR(mesh.getBoneTransform(2).m13, -5.0f, 1e-5f);
	EXPECT_NEAR(mesh.getBoneTransform(2).m03, 2.0f, 1e-5f);
	// until the next blend
	mesh.setFrame(1.0f);
	EXPECT_NEAR(mesh.getBoneTransform(2).m23, 0.0f, 1e-5f);
	EXPECT_NEAR(mesh.getBoneTransform(2).m13, 1.0f, 1e-5f);
	// the per-surface array: position and scale, then rotation, per surface bone
	const vec4 *t = mesh.getBoneTransforms(0);
	ASSERT_EQ(mesh.getNumBoneTransforms(0), 6);
	EXPECT_NEAR(t[0].y, 1.0f, 1e-5f);
	EXPECT_NEAR(t[0].w, 1.0f, 1e-5f);
	EXPECT_NEAR(t[1].w, 1.0f, 1e-5f);
	// dual quaternions: the real part first, then half the translation times the rotation
	mesh.setDualQuaternion(1);
	EXPECT_EQ(mesh.getDualQuaternion(), 1);
	mesh.setFrame(1.0f);
	t = mesh.getBoneTransforms(0);
	EXPECT_NEAR(t[0].w, 1.0f, 1e-5f);
	EXPECT_NEAR(t[0].x, 0.0f, 1e-5f);
	EXPECT_NEAR(t[1].y, 0.5f, 1e-5f);
	EXPECT_NEAR(t[1].w, 0.0f, 1e-5f);
}

TEST(MeshSkinnedAnimation, AnimationsByName) {
	TempDir dir;
	MeshSkinned source;
	buildChain(source, 3, 4);
	ASSERT_TRUE(source.save(dir("walk.sanim").c_str()));
	MeshSkinned mesh;
	buildChain(mesh, 3, 2);
	mesh.addInstance();
	EXPECT_EQ(mesh.setAnimation(dir("walk.sanim").c_str()), 1);
	EXPECT_STREQ(mesh.getAnimation(), dir("walk.sanim").c_str());
	EXPECT_EQ(mesh.getNumFrames(), 4);
	mesh.setFrame(3.0f);
	EXPECT_NEAR(rootY(mesh), 3.0f, 1e-3f);
	// a repeated name does not read the file again
	unlink(dir("walk.sanim").c_str());
	EXPECT_EQ(mesh.setAnimation(nullptr), 1);
	EXPECT_EQ(mesh.getNumFrames(), 2);
	EXPECT_EQ(mesh.setAnimation(dir("walk.sanim").c_str()), 1);
	EXPECT_EQ(mesh.getNumFrames(), 4);
	// a failed name keeps the own animation and is tried again next time
	std::string log = logOf([&] { EXPECT_EQ(mesh.setAnimation(dir("run.sanim").c_str()), 0); });
	EXPECT_NE(log.find("can't open"), std::string::npos) << log;
	EXPECT_EQ(mesh.getNumFrames(), 2);
	ASSERT_TRUE(source.save(dir("run.sanim").c_str()));
	EXPECT_EQ(mesh.setAnimation(dir("run.sanim").c_str()), 1);
	EXPECT_EQ(mesh.getNumFrames(), 4);
	// no bone in common
	MeshSkinned other;
	other.addBone("tail", -1);
	MeshSkinned::Frame f;
	other.addFrame(&f);
	ASSERT_TRUE(other.save(dir("tail.sanim").c_str()));
	log = logOf([&] { EXPECT_EQ(mesh.setAnimation(dir("tail.sanim").c_str()), 0); });
	EXPECT_NE(log.find("MeshSkinned::setAnimation(): can't find bones in \"" + dir("tail.sanim") + "\" animation"), std::string::npos) << log;
	EXPECT_EQ(mesh.getNumFrames(), 2);
}

TEST(MeshSkinnedAnimation, Buffers) {
	MeshSkinned mesh;
	buildChain(mesh, 2, 10);
	mesh.addInstance();
	mesh.setNumBuffers(3);
	EXPECT_EQ(mesh.getNumBuffers(), 3);
	mesh.setFrame(2.0f);
	mesh.getBuffer(0, 0);
	mesh.setFrame(6.0f);
	mesh.getBuffer(1, -1);
	// the blend consumed the layer's flags: nothing to capture
	mesh.getBuffer(2, 0);
	mesh.lerpBuffer(2, 0, 1, 0.5f);
	mesh.setBuffer(2, -1);
	EXPECT_NEAR(rootY(mesh), 4.0f, 1e-5f);
	// combination of two offsets at k = 0.5
	MeshSkinned one;
	one.addBone("b", -1);
	MeshSkinned::Frame f;
	one.addFrame(&f);
	one.addInstance();
	one.setNumBuffers(3);
	one.setFrameBoneTransform(0, translate(1.0f, 0.0f, 0.0f));
	one.getBuffer(0, 0);
	one.setFrameBoneTransform(0, translate(2.0f, 0.0f, 0.0f) * scale(2.0f, 2.0f, 2.0f));
	one.getBuffer(1, 0);
	one.mulBuffer(2, 0, 1, 0.5f);
	one.setBuffer(2, 0);
	mat4 m = one.getFrameBoneTransform(0);
	EXPECT_NEAR(m.m03, 2.0f, 1e-5f);
	EXPECT_NEAR(m.m00, 1.5f, 1e-5f);
	// a pose times its inverse is the default frame
	one.inverseBuffer(2, 1);
	one.mulBuffer(2, 1, 2, 1.0f);
	one.setBuffer(2, 0);
	m = one.getFrameBoneTransform(0);
	EXPECT_NEAR(m.m03, 0.0f, 1e-5f);
	EXPECT_NEAR(m.m00, 1.0f, 1e-5f);
	// an empty source changes nothing; out-of-range buffers are ignored
	one.clearBuffer(0);
	one.copyBuffer(1, 0);
	one.copyBuffer(7, 0);
	one.lerpBuffer(0, 1, 9, 0.5f);
	one.removeBuffer(0);
	EXPECT_EQ(one.getNumBuffers(), 2);
	EXPECT_EQ(one.addBuffer(), 2);
}

// one root bone at x per frame
void animationFramesAlongX(MeshSkinned &mesh, const std::vector<float> &xs) {
	mesh.addBone("root", -1);
	for(float x : xs) {
		MeshSkinned::Frame f = frame(x, 0.0f, 0.0f);
		mesh.addFrame(&f);
	}
}

float animationLayerX(const MeshSkinned &mesh) {
	return mesh.getFrameBoneTransform(0).m03;
}

/* Layers and buffers that a resize brings back are new ones: default
 * frames, not the pose of the layer or buffer that once stood there. The
 * reused instance of another owner gets no layer pose of the last one.
 */
TEST(MeshSkinnedAnimation, GrownLayersAndBuffersStartDefault) {
	MeshSkinned mesh;
	animationFramesAlongX(mesh, { 2.0f });
	mesh.addInstance();
	auto poseLayer1 = [&] {
		mesh.setNumLayers(2);
		mesh.setLayer(1);
		mesh.setFrame(0.0f, -1, -1);
		ASSERT_EQ(animationLayerX(mesh), 2.0f);
	};
	struct Case {
		const char *name;
		std::function<void()> grow;
	};
	const Case cases[] = {
		{ "cut to one and grown", [&] { mesh.setNumLayers(1); mesh.setNumLayers(2); } },
		{ "cut to none and grown", [&] { mesh.setNumLayers(0); mesh.setNumLayers(2); } },
		{ "removed and grown", [&] { mesh.removeLayer(1); mesh.setNumLayers(2); } },
		{ "instance reused", [&] { mesh.removeInstance(0); ASSERT_EQ(mesh.addInstance(), 0); mesh.setNumLayers(2); } },
	};
	for(const Case &c : cases) {
		poseLayer1();
		c.grow();
		mesh.setLayer(1);
		EXPECT_EQ(animationLayerX(mesh), 0.0f) << c.name;
		EXPECT_EQ(mesh.isFrameBoneTransform(0), 0) << c.name;
		// with layer 1 the only active one, half way from its default pose to frame 0
		mesh.setWeight(1.0f);
		mesh.setLayer(0);
		mesh.setWeight(0.0f);
		mesh.setLayer(1);
		mesh.setFrame(-0.5f, 0, -1);
		EXPECT_NEAR(mesh.getBoneTransform(0).m03, 1.0f, 1e-6f) << c.name;
	}
	// an existing layer keeps its pose through the reset
	poseLayer1();
	mesh.setNumLayers(3);
	mesh.setLayer(1);
	EXPECT_EQ(animationLayerX(mesh), 2.0f);
	
	// a buffer grown back holds default frames, as a fresh one: the saved
	// states agree
	MeshSkinned fresh, grown;
	for(MeshSkinned *m : { &fresh, &grown }) {
		animationFramesAlongX(*m, { 2.0f });
		m->addInstance();
		m->setNumBuffers(2);
	}
	grown.getBuffer(1, 0);
	grown.setNumBuffers(1);
	grown.setNumBuffers(2);
	Buffer a, b;
	fresh.saveState(a);
	grown.saveState(b);
	ASSERT_EQ(a.getSize(), b.getSize());
	EXPECT_EQ(memcmp(a.getData(), b.getData(), a.getSize()), 0);
}

/* floor(time) mod range at any float time: whole floats up to the largest
 * and the first frame for an infinite time.
 */
TEST(MeshSkinnedAnimation, LargeTimesPickTheirFrame) {
	MeshSkinned mesh;
	animationFramesAlongX(mesh, { 0.0f, 1.0f, 2.0f });
	mesh.addInstance();
	struct { float time; float x; } cases[] = {
		{ 16777216.0f, 1.0f },			// 2^24
		{ 1099511627776.0f, 1.0f },		// 2^40
		{ 100000000376832.0f, 0.0f },		// the float nearest 1e14 + 2
		{ 999999986991104.0f, 2.0f },		// the float nearest 1e15
		{ 5000000136282112.0f, 1.0f },		// the float nearest 5e15
		{ 1152921504606846976.0f, 1.0f },	// 2^60
		{ 1.0000000200408773e20f, 2.0f },	// the float nearest 1e20, past any 64-bit integer
		{ FLT_MAX, 0.0f },			// (2^24 - 1) x 2^104, and 2^24 = 1 mod 3
		{ INFINITY, 0.0f },
	};
	for(auto &c : cases) {
		mesh.setFrame(c.time);
		EXPECT_EQ(mesh.getBoneTransform(0).m03, c.x) << c.time;
	}
	// the fraction still interpolates below 2^23
	mesh.setFrame(4194305.5f);
	EXPECT_EQ(mesh.getBoneTransform(0).m03, 1.0f);
}

TEST(MeshSkinnedAnimation, StateRoundTrip) {
	MeshSkinned mesh;
	buildChain(mesh, 3, 10);
	addQuads(mesh, "quads", 3);
	mesh.addInstance();
	mesh.setNumLayers(2);
	mesh.setWeight(0.3f);
	mesh.setFrame(2.5f, 1, 6);
	mesh.setLayer(1);
	mesh.setWeight(0.7f);
	mesh.setFrame(7.0f);
	mesh.setNumBuffers(1);
	mesh.getBuffer(0, 1);
	mesh.setBoneTransform(2, translate(4.0f, 4.0f, 4.0f));
	Buffer stream;
	ASSERT_EQ(mesh.saveState(stream), 1);
	
	MeshSkinned other;
	buildChain(other, 3, 10);
	addQuads(other, "quads", 3);
	other.addInstance();
	stream.seekSet(0);
	ASSERT_EQ(other.restoreState(stream), 1);
	EXPECT_EQ(other.getNumLayers(), 2);
	EXPECT_EQ(other.getLayer(), 1);
	EXPECT_NEAR(other.getWeight(), 0.7f, 1e-6f);
	other.setLayer(0);
	EXPECT_NEAR(other.getWeight(), 0.3f, 1e-6f);
	EXPECT_EQ(other.getFrameTime(), 2.5f);
	EXPECT_EQ(other.getFrameFrom(), 1);
	EXPECT_EQ(other.getFrameTo(), 6);
	EXPECT_EQ(other.getNumBuffers(), 1);
	EXPECT_NEAR(other.getBoneTransform(2).m13, 4.0f, 1e-6f);
	for(int b = 0; b < 2; b++) {
		mat4 a = mesh.getBoneTransform(b), c = other.getBoneTransform(b);
		for(int k = 0; k < 16; k++) EXPECT_NEAR(a.mat[k], c.mat[k], 1e-5f) << b << " " << k;
	}
	// a second save gives the same bytes
	Buffer again;
	other.setLayer(1);
	other.saveState(again);
	ASSERT_EQ(again.getSize(), stream.getSize());
	
	// a state of 20 bones on a mesh of 21
	MeshSkinned twenty, bigger;
	buildChain(twenty, 20, 3);
	twenty.addInstance();
	buildChain(bigger, 21, 3);
	bigger.addInstance();
	Buffer saved;
	twenty.saveState(saved);
	saved.seekSet(0);
	std::string log = logOf([&] { EXPECT_EQ(bigger.restoreState(saved), 0); });
	EXPECT_NE(log.find("MeshSkinned::restoreState(): bad frames number"), std::string::npos) << log;
}

TEST(MeshSkinnedAnimation, DamagedState) {
	MeshSkinned mesh;
	buildChain(mesh, 2, 4);
	mesh.addInstance();
	mesh.setNumLayers(2);
	Buffer good;
	mesh.saveState(good);
	Bytes bytes(good.getData(), good.getData() + good.getSize());
	auto restore = [&](const Bytes &b) {
		Buffer stream;
		if(b.size()) stream.write(b.data(), 1, (unsigned)b.size());
		stream.seekSet(0);
		MeshSkinned target;
		buildChain(target, 2, 4);
		target.addInstance();
		int ret = 1;
		logOf([&] { ret = target.restoreState(stream); });
		return ret;
	};
	EXPECT_EQ(restore(bytes), 1);
	auto with = [&](size_t at, unsigned value) { Bytes b = bytes; b[at] = value & 0xff; b[at + 1] = (value >> 8) & 0xff; b[at + 2] = (value >> 16) & 0xff; b[at + 3] = value >> 24; return b; };
	EXPECT_EQ(restore(with(0, 0xffffffffu)), 0);
	EXPECT_EQ(restore(with(0, 40000)), 0);
	EXPECT_EQ(restore(with(0, 3)), 0);
	// the current layer follows the two layer records
	size_t name = 4 + 4;
	size_t layer_size = 4 + 4 + get32(bytes, name) + 4 + 4 + 4 + 4 + 2 * 33;
	size_t current = 4 + layer_size * 2;
	ASSERT_EQ(get32(bytes, current), 0u);
	EXPECT_EQ(restore(with(current, 99)), 0);
	EXPECT_EQ(restore(with(current, 0xffffffffu)), 0);
	EXPECT_EQ(restore(with(current + 4, 40000)), 0);
	EXPECT_EQ(restore(with(current + 4, 0xffffffffu)), 0);
	for(size_t n = 0; n < bytes.size(); n++) EXPECT_EQ(restore(Bytes(bytes.begin(), bytes.begin() + n)), 0) << n;
}

} // namespace
