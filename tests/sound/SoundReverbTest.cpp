// Reverb zones: weights inside the box, clamps, copies and state records,
// and the sound scene that lists sources and nested zones around a point.

#include <math.h>

#include <algorithm>
#include <memory>

#include "SoundNodesUtil.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "math/Transform.h"
#include "sound/SoundReverb.h"
#include "sound/SoundScene.h"
#include "sound/SoundSource.h"

using namespace soundnodes;
using test_common::logOf;

namespace {

class SoundReverbTest : public SoundNodesFixture { };

} // namespace

TEST_F(SoundReverbTest, WeightsFadeOverTheThreshold) {
	SoundReverb unit;
	struct Point { vec3 p; float w; };
	const Point unit_points[] = {
		{ vec3(0.0f), 1.0f },
		{ vec3(0.5f, 0.0f, 0.0f), 1.0f },
		{ vec3(0.5f, 0.5f, -0.5f), 1.0f },
		{ vec3(0.5001f, 0.0f, 0.0f), 0.0f },
		{ vec3(0.0f, 0.0f, -0.6f), 0.0f },
	};
	for(const Point &c : unit_points) EXPECT_FLOAT_EQ(unit.inside(c.p), c.w) << c.p.x << " " << c.p.y << " " << c.p.z;
	
	SoundReverb zone(vec3(10.0f));
	zone.setThreshold(vec3(2.0f, 0.0f, 0.0f));
	const Point zone_points[] = {
		{ vec3(0.0f), 1.0f },
		{ vec3(4.0f, 0.0f, 0.0f), 0.5f },
		{ vec3(-4.0f, 0.0f, 0.0f), 0.5f },
		{ vec3(3.0f, 0.0f, 0.0f), 1.0f },
		{ vec3(5.0f, 0.0f, 0.0f), 0.0f },
		{ vec3(0.0f, 4.9f, 4.9f), 1.0f },
		{ vec3(0.0f, 5.0f, 0.0f), 1.0f },
	};
	for(const Point &c : zone_points) EXPECT_NEAR(zone.inside(c.p), c.w, 1e-5f) << c.p.x << " " << c.p.y << " " << c.p.z;
	
	for(int axis = 0; axis < 3; axis++) {
		vec3 size(2.0f);
		size[axis] = 0.0f;
		SoundReverb flat(size);
		EXPECT_EQ(flat.inside(vec3(0.0f)), 0.0f) << "size 0 on axis " << axis;
	}
	EXPECT_EQ(zone.inside(vec3(NAN, 0.0f, 0.0f)), 0.0f);
	
	// box inside: every corner, the smallest weight
	EXPECT_NEAR(zone.inside(BoundBox(vec3(-1.0f), vec3(4.0f, 1.0f, 1.0f))), 0.5f, 1e-5f);
	EXPECT_EQ(zone.inside(BoundBox(vec3(-1.0f), vec3(6.0f, 1.0f, 1.0f))), 0.0f);
}

TEST_F(SoundReverbTest, RotatedAndScaledZonesUseWorldDistances) {
	SoundReverb zone(vec3(2.0f, 1.0f, 1.0f));
	zone.setThreshold(vec3(1.0f, 0.0f, 0.0f));
	// the local x axis becomes the world y axis, at twice the length
	zone.setWorldTransform(translate(vec3(10.0f, 0.0f, 0.0f)) * rotateZ(90.0f) * scale(vec3(2.0f)));
	EXPECT_NEAR(zone.inside(vec3(10.0f, 0.0f, 0.0f)), 1.0f, 1e-5f);
	EXPECT_NEAR(zone.inside(vec3(10.0f, 1.5f, 0.0f)), 0.5f, 1e-5f) << "0.5 world units from the face over a threshold of 1";
	EXPECT_NEAR(zone.inside(vec3(10.9f, 0.0f, 0.9f)), 1.0f, 1e-5f);
	EXPECT_EQ(zone.inside(vec3(11.5f, 0.0f, 0.0f)), 0.0f);
	EXPECT_EQ(zone.inside(vec3(10.0f, 2.5f, 0.0f)), 0.0f);
	EXPECT_EQ(zone.inside(vec3(0.0f)), 0.0f);
	EXPECT_NEAR(zone.getWorldBoundBox().getMax().y, 2.0f, 1e-5f);
}

TEST_F(SoundReverbTest, ParametersClampIntoTheirRanges) {
	SoundReverb zone;
	EXPECT_FLOAT_EQ(zone.getGain(), 0.32f);
	EXPECT_FLOAT_EQ(zone.getAirAbsorption(), 0.994f);
	zone.setAirAbsorption(0.5f);
	EXPECT_FLOAT_EQ(zone.getAirAbsorption(), 0.892f);
	zone.setEchoTime(1.0f);
	EXPECT_FLOAT_EQ(zone.getEchoTime(), 0.25f);
	zone.setDecayTime(0.0f);
	EXPECT_FLOAT_EQ(zone.getDecayTime(), 0.1f);
	zone.setReflectionGain(5.0f);
	EXPECT_FLOAT_EQ(zone.getReflectionGain(), 3.16f);
	zone.setModulationTime(0.01f);
	EXPECT_FLOAT_EQ(zone.getModulationTime(), 0.04f);
	zone.setSize(vec3(-1.0f, 2.0f, 3.0f));
	EXPECT_EQ(zone.getSize(), vec3(0.0f, 2.0f, 3.0f));
	zone.setThreshold(vec3(-1.0f, 1.0f, 0.0f));
	EXPECT_EQ(zone.getThreshold(), vec3(0.0f, 1.0f, 0.0f));
}

TEST_F(SoundReverbTest, CloneAndStateKeepEveryParameter) {
	SoundReverb zone(vec3(4.0f, 5.0f, 6.0f));
	zone.setThreshold(vec3(0.5f, 1.0f, 1.5f));
	for(int i = 0; i < SoundReverb::NUM_PARAMETERS; i++) zone.setParameter(i, 0.08f + 0.01f * i);
	std::unique_ptr<SoundReverb> c(zone.clone());
	Buffer buffer;
	ASSERT_EQ(zone.saveState(buffer), 1);
	buffer.seekSet(0);
	SoundReverb r;
	ASSERT_EQ(r.restoreState(buffer), 1);
	for(SoundReverb *z : { c.get(), &r }) {
		EXPECT_EQ(z->getSize(), vec3(4.0f, 5.0f, 6.0f));
		EXPECT_EQ(z->getThreshold(), vec3(0.5f, 1.0f, 1.5f));
		for(int i = 0; i < SoundReverb::NUM_PARAMETERS; i++) {
			EXPECT_EQ(z->getParameter(i), zone.getParameter(i)) << SoundReverb::getParameterName(i);
		}
	}
	Buffer shortened;
	shortened.writeFloat(1.0f);
	shortened.seekSet(0);
	std::string log = logOf([&] { EXPECT_EQ(r.restoreState(shortened), 0); });
	EXPECT_EQ(log, "SoundReverb::restoreState(): can't read state\n");
	EXPECT_EQ(r.getSize(), vec3(4.0f, 5.0f, 6.0f));
}

TEST_F(SoundReverbTest, EditorDrawingGoesThroughTheVisualizer) {
	SoundReverb zone(vec3(2.0f));
	engine.visualizer->setEnabled(1);
	zone.renderVisualizer();
	int box = engine.visualizer->getNumPrimitives();
	EXPECT_GT(box, 0);
	zone.renderHandler();
	engine.visualizer->clear();
	ASSERT_EQ(engine.visualizer->getNumHandlers(), 1);
	vec3 size;
	EXPECT_EQ(engine.visualizer->getHandler(0, size), &zone);
	engine.visualizer->renderSolidBox(zone.getWorldTransform(), vec3(2.0f), vec4(1.0f, 1.0f, 1.0f, 0.25f));
	EXPECT_EQ(engine.visualizer->getNumPrimitives(), box);
	engine.visualizer->setEnabled(0);
}

/******************************************************************************\
*
* Scene
*
\******************************************************************************/

TEST_F(SoundReverbTest, SceneDropsSilentSourcesAndKeepsQuietOnes) {
	SoundSource silent, quiet, far;
	silent.setMaxDistance(10.0f);
	quiet.setMaxDistance(10.0f);
	far.setMaxDistance(10.0f);
	silent.setGain(0.0f);
	quiet.setGain(0.000002f);
	far.setWorldTransform(translate(vec3(30.0f, 0.0f, 0.0f)));
	spatial()->update();
	SoundScene scene;
	scene.getIntersection(vec3(1.0f, 0.0f, 0.0f));
	ASSERT_EQ(scene.getNumSources(), 1);
	EXPECT_EQ(scene.getSource(0), &quiet);
	EXPECT_EQ(scene.getNumReverbs(), 0);
	
	far.setMaxDistance(40.0f);
	spatial()->update();
	scene.getIntersection(vec3(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(scene.getNumSources(), 2) << "a larger max_distance reaches the point at once";
}

TEST_F(SoundReverbTest, SceneSortsNestedZonesInnermostFirst) {
	SoundReverb a(vec3(2.0f)), b(vec3(4.0f)), c(vec3(8.0f)), off(vec3(2.0f)), edge(vec3(2.0f));
	off.setWorldTransform(translate(vec3(20.0f, 0.0f, 0.0f)));
	// the point sits on edge's +x face, across which edge fades
	edge.setWorldTransform(translate(vec3(-0.5f, 0.0f, 0.0f)));
	edge.setThreshold(vec3(0.5f, 0.0f, 0.0f));
	spatial()->update();
	SoundScene scene;
	scene.getIntersection(vec3(0.5f, 0.0f, 0.0f));
	ASSERT_EQ(scene.getNumReverbs(), 3);
	EXPECT_EQ(scene.getReverb(0), &a);
	EXPECT_EQ(scene.getReverb(1), &b);
	EXPECT_EQ(scene.getReverb(2), &c);
	
	std::vector<SoundReverb*> order = { &a, &b, &c };
	std::sort(order.begin(), order.end());
	do {
		Vector<SoundReverb*> list;
		for(SoundReverb *r : order) list.append(r);
		SoundScene::sortReverbs(list);
		EXPECT_EQ(list[0], &a);
		EXPECT_EQ(list[1], &b);
		EXPECT_EQ(list[2], &c);
	} while(std::next_permutation(order.begin(), order.end()));
	
	scene.getIntersection(vec3(50.0f, 0.0f, 0.0f));
	EXPECT_EQ(scene.getNumReverbs(), 0);
	EXPECT_EQ(scene.getNumSources(), 0);
}
