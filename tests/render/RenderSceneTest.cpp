// The visible set of a view over a small world made in the test: distance
// limits, impostors, the sun light, the deferred split, probes, the exclude
// list, sectors, reflection masks, decal expiry and spot-light runs.

#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "world/WorldFixture.h"

#include "game/Game.h"
#include "math/BoundFrustum.h"
#include "math/Occluder.h"
#include "math/Transform.h"
#include "objects/decals/ObjectDecal.h"
#include "objects/ObjectImpostor.h"
#include "objects/ObjectSurface.h"
#include "render/RenderScene.h"
#include "render/RenderVariables.h"
#include "render/materials/Material.h"
#include "render/null/NULLRender.h"
#include "render/renderer/RenderRenderer.h"
#include "world/lights/LightProb.h"
#include "world/lights/LightWorld.h"
#include "world/nodes/WorldOccluder.h"
#include "world/nodes/WorldSector.h"

using namespace world_test;

namespace {

// a node class with a unit box around its position
template <class Base> class RenderSceneBoxed : public Base {
	public:
		// The base constructor runs before box and sphere exist and cannot reach the overrides
		// below, so the world position is updated here, once both are set. sphere is built from
		// box, which therefore has to stay declared first.
		template <class... A> explicit RenderSceneBoxed(A... a) : Base(a...), box(vec3(-0.5f),vec3(0.5f)), sphere(box) { this->update_world_position(); }
		using Base::getBoundBox;
		using Base::getBoundSphere;
		const BoundBox &getBoundBox() const override { return box; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		float getMaxDistance() const override { return max_distance; }
		BoundBox box;
		BoundSphere sphere;
		// Far beyond any distance used in these tests, so a node's own limit matters only where a
		// test lowers it.
		float max_distance = 1e8f;
};

// an object of unit-box surfaces with the per-surface settings the gathering reads
class SurfaceObject : public RenderSceneBoxed<Object> {
	public:
		// The defaults make an enabled surface outside any sector; a test changes one field to
		// give that surface a reason to be dropped or gathered another way.
		struct Surface {
			Material *material = nullptr;
			int enabled = 1;
			int mask = 1;
			WorldSector *sector = nullptr;
		};
		explicit SurfaceObject(int num) : RenderSceneBoxed<Object>(OBJECT_MESH), surfaces(num) { }
		// These overrides index surfaces without a range check, so s must lie between 0 and
		// getNumSurfaces() - 1.
		int getNumSurfaces() const override { return (int)surfaces.size(); }
		int isEnabled(int s) const override { return surfaces[s].enabled; }
		Material *getMaterial(int s) const override { return surfaces[s].material; }
		int getReflectionMask(int s) const override { return surfaces[s].mask; }
		WorldSector *getWorldSector(int s) const override { return surfaces[s].sector; }
		void setMaterial(Material *m) { for(Surface &s : surfaces) s.material = m; }
		std::vector<Surface> surfaces;
};

// The two capabilities are plain fields, so a test can flip them between two gatherings of the
// same scene without remaking the render.
class SceneRender : public NULLRender {
	public:
		int getDeferred() const override { return deferred; }
		int getImpostor() const override { return impostor; }
		// the scene takes the root's renderer at gathering time
		void setRenderer(RenderRenderer *r) { renderer = r; }
		int deferred = 1;
		int impostor = 1;
};

class ReflectingRenderer : public RenderRenderer {
	public:
		using RenderRenderer::RenderRenderer;
		// Writes the inherited fields directly, which puts the renderer into a reflection without
		// drawing one.
		void setReflection(int r,int mask) { reflection = r; reflection_mask = mask; }
};

// The members are public because the case tables hold lambdas that reach add and material through
// a RenderSceneTest pointer, which protected access would not allow from the derived test classes.
class RenderSceneTest : public WorldFixture {
	public:
		void SetUp() override {
			WorldFixture::SetUp();
			render = new SceneRender();
			engine.render = render;
			engine.game = &game;
			renderer = render->getRenderer();
			// The eye stands at the origin looking along +Y with Z up, in a square 60 degree view.
			// A node at y = 20 is ahead, one at y = -20 is behind, and at distance y the view
			// reaches y * tan(30) to each side, about 11.5 at y = 20.
			projection = perspective(60.0f,1.0f,0.1f,1000.0f);
			modelview = lookAt(vec3(0.0f),vec3(0.0f,1.0f,0.0f),vec3(0.0f,0.0f,1.0f));
			renderer->setProjection(projection);
			renderer->setModelview(modelview);
			// The four limits equal the far plane, so distance drops nothing until a test lowers
			// one of them.
			render->setLightDistance(1000.0f);
			render->setDecalDistance(1000.0f);
			render->setObjectDistance(1000.0f);
			render->setImpostorDistance(1000.0f);
			// These variables are globals that outlive the fixture, so their values are kept for
			// TearDown to put back; otherwise one test's setting would leak into the next.
			saved_deferred = render_force_deferred.get();
			saved_impostors = render_force_no_impostors.get();
			// With this blend function a surface lands in the opacity list; the decal expiry test
			// uses another one to get a transparent surface.
			material.setBlendFunc(0,0);
		}
		void TearDown() override {
			render_force_deferred.set(saved_deferred);
			render_force_no_impostors.set(saved_impostors);
			// The nodes are destroyed while the engine still points at a live render and game.
			// Only then is render deleted and its pointer cleared, so the base teardown does not
			// meet a deleted object.
			nodes.clear();
			delete render;
			engine.render = nullptr;
			engine.game = nullptr;
			WorldFixture::TearDown();
		}
		
		// The fixture owns the node through nodes, so the returned pointer is valid until
		// nodes.clear() or TearDown. The transform is set before the node is handed out, but the
		// spatial structure is only brought up to date by gather or by an explicit update.
		template <class T,class... A> T *add(const vec3 &position,A... a) {
			T *node = new T(a...);
			node->setWorldTransform(translate(position));
			nodes.push_back(std::unique_ptr<Node>(node));
			return node;
		}
		SurfaceObject *addObject(const vec3 &position,int num = 1) {
			SurfaceObject *object = add<SurfaceObject>(position,num);
			object->setMaterial(&material);
			return object;
		}
		// Measured from the renderer's camera to the world bounding sphere, not to the node's
		// position. The limit tests use this value exactly, since a single float step decides
		// their result.
		float distance(Node *node) const { return node->getWorldBoundSphere().distanceValid(renderer->getCameraPosition()); }
		
		// Updates the spatial structure first, so nodes added, moved or removed since the last
		// call are taken into account. Frustum and occluder are built anew from the fixture's
		// matrices, so nothing carries over from one gathering to the next, and the portal check
		// runs after each of them.
		void gather(const Vector<Node*> &exclude = Vector<Node*>()) {
			engine.world->getSpatial()->update();
			BoundFrustum frustum(projection,modelview);
			Occluder occluder(projection,modelview);
			scene.getIntersection(frustum,occluder,exclude);
			EXPECT_EQ(frustum.getNumPortals(),0) << "the frustum ends as it began";
		}
		// Compares bare addresses, so one template serves lights, objects, decals and surfaces. A
		// Node pointer matches a derived entry only if both have the same address.
		template <class T> static bool has(Vector<T*> &list,const void *item) {
			for(int i = 0; i < list.size(); i++) if(list[i] == item) return true;
			return false;
		}
		// Looks in both surface lists, so the answer does not depend on the material's blending.
		bool hasSurface(Object *object,int surface) {
			ObjectSurface *s = object->getObjectSurface(surface);
			return has(scene.getOpacitySurfaces(),s) || has(scene.getTransparentSurfaces(),s);
		}
		
		SceneRender *render = nullptr;
		RenderRenderer *renderer = nullptr;
		Game game;
		Material material;
		mat4 projection,modelview;
		RenderScene scene;
		std::vector<std::unique_ptr<Node>> nodes;
		int saved_deferred = 0,saved_impostors = 0;
};

// a node exactly at its limit is in; farther by the least float step it is out
TEST_F(RenderSceneTest,DistanceLimitsAreInclusive) {
	// make adds the node, limit sets the render's distance for that kind of node, and listed looks
	// it up in the list where it should appear.
	struct Case {
		const char *name;
		std::function<Node*(RenderSceneTest*)> make;
		std::function<void(Render*,float)> limit;
		std::function<bool(RenderScene&,Node*)> listed;
	};
	auto lightListed = [](RenderScene &s,Node *n) { return has(s.getLights(),n); };
	auto objectListed = [](RenderScene &s,Node *n) { return has(s.getObjects(),n); };
	const std::vector<Case> cases = {
		{ "light", [](RenderSceneTest *t) -> Node* { return t->add<RenderSceneBoxed<Light>>(vec3(0.0f,50.0f,0.0f),Node::LIGHT_OMNI); },
			[](Render *r,float d) { r->setLightDistance(d); }, lightListed },
		{ "light max distance", [](RenderSceneTest *t) -> Node* { return t->add<RenderSceneBoxed<Light>>(vec3(0.0f,50.0f,0.0f),Node::LIGHT_OMNI); },
			[](Render *,float) { }, lightListed },
		{ "object", [](RenderSceneTest *t) -> Node* { return t->addObject(vec3(1.0f,40.0f,0.0f)); },
			[](Render *r,float d) { r->setObjectDistance(d); }, objectListed },
		{ "object max distance", [](RenderSceneTest *t) -> Node* { return t->addObject(vec3(1.0f,40.0f,0.0f)); },
			[](Render *,float) { }, objectListed },
		{ "decal node", [](RenderSceneTest *t) -> Node* {
				auto *decal = t->add<RenderSceneBoxed<Decal>>(vec3(0.0f,30.0f,1.0f),Node::DECAL_PROJ);
				// The constructor attaches the record to the decal node, which is how listed finds
				// it again with getObjectDecal(0).
				new ObjectDecal(decal,nullptr,0,&t->material);
				return decal;
			},
			[](Render *r,float d) { r->setDecalDistance(d); },
			[](RenderScene &s,Node *n) { return has(s.getDecals(),static_cast<Decal*>(n)->getObjectDecal(0)); } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Node *node = c.make(this);
		float d = distance(node);
		// The case name selects the path: with "max" in it the node's own max_distance is lowered,
		// otherwise the render's limit. Renaming a case can therefore change what it tests.
		bool own = std::string(c.name).find("max") != std::string::npos;
		for(int farther = 0; farther < 2; farther++) {
			// The node stays put and the limit moves instead. nextafterf gives the largest float
			// below d, for a d between 32 and 64 a step of 2^-18, about 0.000004, so the second
			// pass fails by the least possible amount.
			float limit = farther ? nextafterf(d,0.0f) : d;
			if(own) {
				if(auto *l = dynamic_cast<RenderSceneBoxed<Light>*>(node)) l->max_distance = limit;
				if(auto *o = dynamic_cast<SurfaceObject*>(node)) o->max_distance = limit;
			} else c.limit(render,limit);
			gather();
			EXPECT_EQ(c.listed(scene,node),farther == 0) << "limit " << limit << " distance " << d;
		}
		// Removes this case's node and lifts the limits again, so the next case starts with
		// nothing but its own node and its own limit.
		nodes.clear();
		render->setLightDistance(1000.0f);
		render->setDecalDistance(1000.0f);
		render->setObjectDistance(1000.0f);
	}
}

TEST_F(RenderSceneTest,ImpostorsBeyondTheirDistance) {
	SurfaceObject *object = addObject(vec3(0.0f,60.0f,0.0f));
	object->setImpostor(1);
	float d = distance(object);
	render->setImpostorDistance(d);
	gather();
	EXPECT_TRUE(has(scene.getObjects(),object)) << "at the impostor distance it is an object";
	EXPECT_EQ(scene.getNumImpostors(),0);
	
	// One float step less and the same object counts as beyond the limit, so it moves from the
	// object list to the impostors.
	render->setImpostorDistance(nextafterf(d,0.0f));
	gather();
	EXPECT_FALSE(has(scene.getObjects(),object));
	ASSERT_EQ(scene.getNumImpostors(),1);
	EXPECT_EQ(scene.getImpostor(0)->getObject(),object);
	EXPECT_EQ(object->getObjectImpostor(),scene.getImpostor(0));
	EXPECT_EQ(scene.getNumOpacitySurfaces(),0) << "an impostor's surfaces are not gathered";
	
	// The pointer must be the same after a second gathering: the object keeps one record and does
	// not get a new one each time.
	ObjectImpostor *record = scene.getImpostor(0);
	gather();
	EXPECT_EQ(scene.getImpostor(0),record) << "the record is kept";
	
	render_force_no_impostors.set(1);
	gather();
	EXPECT_TRUE(has(scene.getObjects(),object));
	EXPECT_EQ(scene.getNumImpostors(),0);
	// The variable is switched off again before the capability is cleared, so each of the two is
	// shown to prevent impostors on its own.
	render_force_no_impostors.set(0);
	render->impostor = 0;
	gather();
	EXPECT_TRUE(has(scene.getObjects(),object)) << "without impostor support";
}

TEST_F(RenderSceneTest,BlackLightsAndTheSun) {
	RenderSceneBoxed<Light> *black = add<RenderSceneBoxed<Light>>(vec3(0.0f,10.0f,0.0f),Node::LIGHT_OMNI);
	// Only the colour channels are zero. An alpha of 1 does not keep the light in the lists.
	black->setColor(vec4(0.0f,0.0f,0.0f,1.0f));
	RenderSceneBoxed<LightWorld> *plain_sun = add<RenderSceneBoxed<LightWorld>>(vec3(0.0f,11.0f,0.0f));
	RenderSceneBoxed<LightWorld> *sun = add<RenderSceneBoxed<LightWorld>>(vec3(0.0f,12.0f,0.0f));
	sun->setColor(vec4(0.0f,0.0f,0.0f,1.0f));
	sun->setScattering(1);
	gather();
	EXPECT_FALSE(has(scene.getLights(),black));
	EXPECT_FALSE(has(scene.getLights(),sun)) << "black: in no list";
	EXPECT_TRUE(has(scene.getLights(),plain_sun));
	EXPECT_EQ(scene.getLightWorld(),sun) << "yet with scattering it is the world light";
	// Each listed light is counted as either deferred or forward, so the two counts must add up to
	// the total.
	EXPECT_EQ(scene.getNumLights(),scene.getNumDeferredLights() + scene.getNumForwardLights());
}

TEST_F(RenderSceneTest,DeferredOrForward) {
	RenderSceneBoxed<Light> *light = add<RenderSceneBoxed<Light>>(vec3(0.0f,20.0f,0.0f),Node::LIGHT_OMNI);
	float d = distance(light);
	// deferred is the render's capability, force the console variable and flag the light's own
	// setting. The capability outranks the other two; the distance decides only when both are 0.
	// The last two rows use a distance of 1e8, which alone would give forward, so the flag or the
	// variable must be what makes the light deferred.
	struct Case { int deferred, force, flag; float deferred_distance; bool is_deferred; };
	const Case cases[] = {
		{ 0, 1, 1, 0.0f, false },	// no deferred lighting: always forward
		{ 1, 0, 0, d, false },		// nearer than or at its deferred distance
		{ 1, 0, 0, nextafterf(d,0.0f), true },
		{ 1, 0, 1, 1e8f, true },
		{ 1, 1, 0, 1e8f, true },
	};
	for(const Case &c : cases) {
		render->deferred = c.deferred;
		render_force_deferred.set(c.force);
		light->setDeferred(c.flag);
		light->setDeferredDistance(c.deferred_distance);
		gather();
		ASSERT_EQ(scene.getNumLights(),1);
		EXPECT_EQ(scene.getNumDeferredLights(),c.is_deferred ? 1 : 0) << c.deferred << c.force << c.flag << " " << c.deferred_distance;
		EXPECT_EQ(scene.getNumForwardLights(),c.is_deferred ? 0 : 1);
	}
}

TEST_F(RenderSceneTest,ProbesAndExcludedNodesAreNeverListed) {
	add<RenderSceneBoxed<LightProb>>(vec3(0.0f,5.0f,0.0f));
	SurfaceObject *object = addObject(vec3(0.0f,20.0f,0.0f));
	SurfaceObject *hidden = addObject(vec3(0.0f,40.0f,0.0f));
	RenderSceneBoxed<WorldOccluder> *wall = add<RenderSceneBoxed<WorldOccluder>>(vec3(0.0f,10.0f,0.0f));
	// At y = 10 the view reaches only 10 * tan(30), about 5.8, to each side, so the wall covers
	// all of it and hides both objects behind.
	wall->setSize(vec3(50.0f,1.0f,50.0f));
	gather();
	EXPECT_EQ(scene.getNumLights(),0) << "probes never enter the lists";
	EXPECT_FALSE(has(scene.getObjects(),object)) << "behind the occluder";
	EXPECT_FALSE(has(scene.getObjects(),hidden));
	
	Vector<Node*> exclude;
	exclude.append(wall);
	exclude.append(hidden);
	// the world's update stamps the frame of the per-frame bits
	object->setFrame(engine.frame);
	gather(exclude);
	EXPECT_TRUE(has(scene.getObjects(),object)) << "an excluded occluder hides nothing";
	EXPECT_FALSE(has(scene.getObjects(),hidden)) << "an excluded node is not gathered";
	EXPECT_TRUE(object->isVisible());
	
	// the scene's own list as the exclude list survives the clear
	gather(scene.getExclude());
	// The argument refers to the scene's own list, so clearing that list before its contents are
	// taken over would leave 0 here and let the wall hide the object again.
	EXPECT_EQ(scene.getExclude().size(),2);
	EXPECT_TRUE(has(scene.getObjects(),object));
}

TEST_F(RenderSceneTest,SectorSurfacesGoWithTheirSector) {
	SurfaceObject *object = addObject(vec3(0.0f,20.0f,0.0f),2);
	// the camera stands in the sector, so the visibility query reaches it
	WorldSector *sector = add<WorldSector>(vec3(0.0f,20.0f,0.0f));
	// Even 50 units each way from y = 20 reach from -30 to 70, which takes in both the camera at
	// the origin and the object.
	sector->setSize(vec3(100.0f));
	// the sector files its contents when it settles: the surface joins after
	engine.world->getSpatial()->update();
	// The link has to be made on both sides: the surface's sector pointer keeps the object from
	// gathering it, and the sector's list lets the sector do so.
	object->surfaces[1].sector = sector;
	sector->addObjectSurface(object,1);
	gather();
	EXPECT_TRUE(hasSurface(object,0));
	EXPECT_TRUE(hasSurface(object,1)) << "gathered when its sector is reached";
	ASSERT_EQ(scene.getNumSectors(),1);
	// Surface 0 comes through the object and surface 1 through the sector. If the object gathered
	// both as well, the count would be 3.
	EXPECT_EQ(scene.getNumOpacitySurfaces(),2) << "once each";
	
	// a sector out of view: the sector's surface is not gathered by the object
	sector->setWorldTransform(translate(0.0f,-150.0f,0.0f));
	gather();
	EXPECT_TRUE(hasSurface(object,0));
	EXPECT_FALSE(hasSurface(object,1));
}

TEST_F(RenderSceneTest,ReflectionMasksFilterSurfacesAndDecals) {
	ReflectingRenderer reflecting(render);
	reflecting.setProjection(projection);
	reflecting.setModelview(modelview);
	RenderRenderer *own = render->getRenderer();
	Material masked;
	masked.setReflectionMask(2);
	// Surface 0 should pass, surface 1 fails by its own mask, and surface 2 keeps its own mask of
	// 1 but fails by its material's.
	SurfaceObject *object = addObject(vec3(0.0f,20.0f,0.0f),3);
	object->surfaces[1].mask = 2;
	object->surfaces[2].material = &masked;
	RenderSceneBoxed<Decal> *decal = add<RenderSceneBoxed<Decal>>(vec3(1.0f,20.0f,0.0f),Node::DECAL_ORTHO);
	ObjectDecal *kept = new ObjectDecal(decal,nullptr,0,&material);
	ObjectDecal *dropped = new ObjectDecal(decal,nullptr,0,&masked);
	// Sits on surface 0, which itself passes, so only the decal's material can be the reason it is
	// dropped.
	ObjectDecal *on_surface = new ObjectDecal(nullptr,object,0,&masked);
	
	// The gathering mask 1 shares no bit with the mask 2 given above, while surfaces and materials
	// left at their defaults still pass.
	reflecting.setReflection(1,1);
	render->setRenderer(&reflecting);
	gather();
	// reflecting lives on the stack, so render must have its own renderer back before the test
	// ends and TearDown deletes render.
	render->setRenderer(own);
	EXPECT_TRUE(hasSurface(object,0));
	EXPECT_FALSE(hasSurface(object,1)) << "the surface's own mask";
	EXPECT_FALSE(hasSurface(object,2)) << "the material's mask";
	EXPECT_TRUE(has(scene.getDecals(),kept));
	EXPECT_FALSE(has(scene.getDecals(),dropped));
	EXPECT_FALSE(has(scene.getDecals(),on_surface));
	
	gather();
	EXPECT_EQ(scene.getNumOpacitySurfaces(),3) << "outside a reflection everything passes";
	EXPECT_EQ(scene.getNumDecals(),3);
}

TEST_F(RenderSceneTest,ExpiredDecalsAreDestroyed) {
	SurfaceObject *object = addObject(vec3(0.0f,20.0f,0.0f));
	ObjectDecal *old = new ObjectDecal(nullptr,object,0,&material);
	// One second of life plus one of fading: at 1.5 the decal is past its life but still listed,
	// at 2.01 it is past the sum of 2 and goes. The other decal is given no life time and stays.
	old->setLifeTime(1.0f);
	old->setFadeTime(1.0f);
	ObjectDecal *lasting = new ObjectDecal(nullptr,object,0,&material);
	Material transparent;
	transparent.setBlendFunc(4,5);
	object->surfaces[0].material = &transparent;
	game.setTime(1.5f);
	gather();
	EXPECT_EQ(scene.getNumDecals(),2) << "still fading";
	EXPECT_EQ(scene.getNumTransparentSurfaces(),1);
	EXPECT_EQ(scene.getNumOpacitySurfaces(),0);
	// the next frame, past life and fade
	engine.frame++;
	game.setTime(2.01f);
	gather();
	ASSERT_EQ(scene.getNumDecals(),1);
	EXPECT_EQ(scene.getDecal(0),lasting);
	// From here on old points to a destroyed decal and must not be used.
	EXPECT_EQ(object->getNumObjectDecals(0),1) << "destroyed and detached";
}

TEST_F(RenderSceneTest,OneNodeGathering) {
	engine.world->getSpatial()->update();
	SurfaceObject *bare = addObject(vec3(0.0f,20.0f,0.0f));
	// With no material there is no surface to gather, and then neither the object nor the light
	// around it is listed.
	bare->setMaterial(nullptr);
	add<RenderSceneBoxed<Light>>(vec3(0.0f,20.0f,0.0f),Node::LIGHT_OMNI);
	// This test calls getIntersection directly and not through gather, so it has to update the
	// spatial structure itself after adding nodes.
	engine.world->getSpatial()->update();
	scene.getIntersection(bare);
	EXPECT_EQ(scene.getNumObjects(),0);
	EXPECT_EQ(scene.getNumLights(),0);
	EXPECT_EQ(scene.getNumOpacitySurfaces(),0);
	EXPECT_EQ(scene.getNumDecals(),0);
	
	SurfaceObject *object = addObject(vec3(0.0f,-20.0f,0.0f));
	// The light's box spans y from -21 to -20 and the object's from -20.5 to -19.5, so they
	// overlap. The omni light at -200 is far out of reach and must not be listed.
	RenderSceneBoxed<Light> *light = add<RenderSceneBoxed<Light>>(vec3(0.0f,-20.5f,0.0f),Node::LIGHT_SPOT);
	add<RenderSceneBoxed<LightProb>>(vec3(0.0f,-20.0f,0.0f));
	add<RenderSceneBoxed<Light>>(vec3(0.0f,-200.0f,0.0f),Node::LIGHT_OMNI);
	engine.world->getSpatial()->update();
	scene.getIntersection(object);
	EXPECT_EQ(scene.getNumObjects(),1) << "behind the camera: no frustum test";
	EXPECT_EQ(scene.getNumOpacitySurfaces(),1);
	ASSERT_EQ(scene.getNumLights(),1) << "the lights that reach it, no probes";
	EXPECT_EQ(scene.getLight(0),light);
	EXPECT_EQ(scene.getNumForwardLights(),1);
	EXPECT_EQ(scene.getNumDeferredLights(),0);
}

/* The renderer's own frustum gathers what it draws: with a projection that
 * has no finite far plane, and with a camera far from the origin whose far
 * plane lies 100 ahead.
 */
TEST_F(RenderSceneTest,RendererFrustumGathersWhatItDraws) {
	// As the far plane goes to infinity, -(f + n) / (f - n) tends to -1 and -2fn / (f - n) to -2n,
	// which is -0.02 for the near plane of 0.01. The two lines below set these limits.
	mat4 infinite = perspective(60.0f,1.5f,0.01f,100.0f);
	infinite.m22 = -1.0f;
	infinite.m23 = -0.02f;
	// Near 60000 neighbouring floats are 1/256 apart, so planes lose precision here. The seen
	// sphere, with a radius of about 0.87, ends near 99.3, and the hidden one starts near 100.1,
	// close to either side of the far plane at 100.
	const vec3 far_eye(10000.0f,-60000.0f,5000.0f);
	struct Case { const char *name; mat4 projection; vec3 eye; vec3 seen; vec3 hidden; };
	const Case cases[] = {
		{ "far / near 1e8", perspective(60.0f,1.5f,0.01f,1e6f), vec3(0.0f), vec3(0.0f,10.0f,0.0f), vec3(0.0f,-10.0f,0.0f) },
		{ "infinite far plane", infinite, vec3(0.0f), vec3(0.0f,10.0f,0.0f), vec3(30.0f,10.0f,0.0f) },
		{ "camera far from the origin", perspective(60.0f,1.0f,0.01f,100.0f), far_eye, far_eye + vec3(0.0f,98.4f,0.0f), far_eye + vec3(0.0f,101.0f,0.0f) },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		SurfaceObject *seen = addObject(c.seen);
		SurfaceObject *hidden = addObject(c.hidden);
		engine.world->getSpatial()->update();
		renderer->setProjection(c.projection);
		renderer->setModelview(lookAt(c.eye,c.eye + vec3(0.0f,1.0f,0.0f),vec3(0.0f,0.0f,1.0f)));
		// Frustum and occluder are copied from the renderer, not built from the fixture's matrices
		// as gather does, because the renderer's own planes are what is tested.
		BoundFrustum frustum(renderer->getBoundFrustum());
		Occluder occluder(renderer->getOccluder());
		scene.getIntersection(frustum,occluder,Vector<Node*>());
		EXPECT_TRUE(has(scene.getObjects(),seen));
		EXPECT_FALSE(has(scene.getObjects(),hidden));
		EXPECT_TRUE(hasSurface(seen,0));
		// Leaves the next case with only its own two objects.
		nodes.clear();
	}
}

TEST_F(RenderSceneTest,WithoutARootNothingIsGathered) {
	addObject(vec3(0.0f,20.0f,0.0f));
	add<RenderSceneBoxed<Light>>(vec3(0.0f,20.0f,0.0f),Node::LIGHT_OMNI);
	engine.render = nullptr;
	gather();
	// The root goes back before the checks, so TearDown finds the engine as the other tests leave
	// it.
	engine.render = render;
	EXPECT_EQ(scene.getNumObjects(),0);
	EXPECT_EQ(scene.getNumLights(),0);
	EXPECT_EQ(scene.getNumOpacitySurfaces(),0);
}

TEST_F(RenderSceneTest,SpotLightRuns) {
	std::vector<RenderSceneBoxed<Light>*> spots;
	for(int i = 0; i < 6; i++) {
		spots.push_back(add<RenderSceneBoxed<Light>>(vec3((float)i,20.0f,0.0f),Node::LIGHT_SPOT));
	}
	spots[5]->setLightMask(2);
	RenderSceneBoxed<Light> *omni = add<RenderSceneBoxed<Light>>(vec3(0.0f,20.0f,0.0f),Node::LIGHT_OMNI);
	gather();
	// A reference to the scene's own list: the reordering below changes what getNumSpotLights
	// reads, which makes the runs independent of the order of gathering.
	Vector<Light*> &lights = scene.getLights();
	ASSERT_EQ(lights.size(),7);
	// omni first, then the spots of mask 1, then the one of mask 2
	lights.clear();
	lights.append(omni);
	for(int i = 0; i < 6; i++) lights.append(spots[i]);
	EXPECT_EQ(scene.getNumSpotLights(0),0) << "not a spot light";
	// Index 1 is spots[0]. Five spots of mask 1 stand in a row from there, so the run is cut by
	// the cap and not by the mask.
	EXPECT_EQ(scene.getNumSpotLights(1),4) << "never more than 4";
	// Index 5 is spots[4], the last of mask 1; the next light has mask 2, so the run holds one
	// light.
	EXPECT_EQ(scene.getNumSpotLights(5),1) << "the mask ends the run";
	EXPECT_EQ(scene.getNumSpotLights(6),1);
	// Index 7 equals the list's size, and such an index gives 0.
	EXPECT_EQ(scene.getNumSpotLights(7),0) << "past the end";
}

} // namespace
