// The distance fade settings the four volume objects share: the same
// bounds on every class (NaN takes the lower bound, an infinity stays
// finite so that a saved world reads back), and the world keys.

#include <math.h>

#include <functional>
#include <memory>

#include "base/Xml.h"
#include "objects/volumes/ObjectVolumeBox.h"
#include "objects/volumes/ObjectVolumeOmni.h"
#include "objects/volumes/ObjectVolumeProj.h"
#include "objects/volumes/ObjectVolumeSphere.h"
#include "objects/ObjectMeshFixture.h"

using namespace objects_test;

namespace {

class ObjectVolumeFadeTest : public ObjectMeshFixture { };

// the three settings of any volume object
struct Settings {
	std::function<void(float,float,float)> set;
	std::function<vec3()> get;
	std::function<Object*()> object;
};

template <class T> Settings objectVolumeFadeSettingsOf(T *v) {
	return Settings {
		[v](float a,float b,float c) { v->setVisibleDistance(a); v->setFadeDistance(b); v->setFadeAttenuation(c); },
		[v]() { return vec3(v->getVisibleDistance(),v->getFadeDistance(),v->getFadeAttenuation()); },
		[v]() { return (Object*)v; },
	};
}

} // namespace

TEST_F(ObjectVolumeFadeTest,BoundsAndWorldKeysAlikeOnEveryVolume) {
	std::unique_ptr<ObjectVolumeBox> box(new ObjectVolumeBox());
	std::unique_ptr<ObjectVolumeSphere> sphere(new ObjectVolumeSphere());
	std::unique_ptr<ObjectVolumeOmni> omni(new ObjectVolumeOmni());
	std::unique_ptr<ObjectVolumeProj> proj(new ObjectVolumeProj());
	const Settings all[] = { objectVolumeFadeSettingsOf(box.get()), objectVolumeFadeSettingsOf(sphere.get()), objectVolumeFadeSettingsOf(omni.get()), objectVolumeFadeSettingsOf(proj.get()) };
	struct Case { float in[3]; float out[3]; };
	const Case cases[] = {
		{ { 5.0f, 2.0f, 1.5f }, { 5.0f, 2.0f, 1.5f } },
		{ { -1.0f, -1.0f, 0.0f }, { 0.0f, 0.0f, 1e-6f } },
		{ { NAN, NAN, NAN }, { 0.0f, 0.0f, 1e-6f } },
		{ { INFINITY, INFINITY, INFINITY }, { 1e30f, 1e30f, 1e30f } },
	};
	for(int i = 0; i < 4; i++) {
		const Settings &s = all[i];
		EXPECT_EQ(s.get(),vec3(1e8f,1e8f,2.0f)) << i;
		for(const Case &c : cases) {
			s.set(c.in[0],c.in[1],c.in[2]);
			vec3 v = s.get();
			EXPECT_EQ(v,vec3(c.out[0],c.out[1],c.out[2])) << i << " " << c.in[0];
		}
		// a saved infinity comes back as the same finite value
		s.set(INFINITY,3.0f,2.5f);
		Xml xml("node");
		ASSERT_EQ(s.object()->saveWorld(&xml),1) << i;
		s.set(1.0f,1.0f,1.0f);
		ASSERT_EQ(s.object()->loadWorld(&xml),1) << i;
		EXPECT_EQ(s.get(),vec3(1e30f,3.0f,2.5f)) << i;
		// absent keys keep the values
		Xml bare("node");
		ASSERT_EQ(s.object()->loadWorld(&bare),1) << i;
		EXPECT_EQ(s.get(),vec3(1e30f,3.0f,2.5f)) << i;
	}
}
