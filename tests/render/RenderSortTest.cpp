// Draw order and pass chains: keyed block sorts, the transparent tolerance,
// decal age, light kinds and spot-light groups, probes, impostors, surface
// and decal chains and the tessellation switch.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "world/WorldFixture.h"

#include "base/Xml.h"
#include "game/Game.h"
#include "math/Transform.h"
#include "objects/decals/ObjectDecal.h"
#include "objects/ObjectImpostor.h"
#include "objects/ObjectSurface.h"
#include "render/RenderSort.h"
#include "render/materials/Material.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"
#include "world/lights/LightProb.h"
#include "world/lights/LightWorld.h"

using namespace world_test;

namespace {

// Wraps a node type so that it reports fixed bounds of one unit on a side, whatever geometry it
// has or lacks. The using lines keep the base's other overloads of both getters visible, since the
// overrides below would otherwise hide them by name.
template <class Base> class RenderSortBoxed : public Base {
	public:
		// Members are built in declaration order, so box has to stay declared before sphere, which
		// is computed from it. The update runs in the body, when both exist and virtual calls
		// already reach the overrides of this class. The this-> is needed because the name lives
		// in a base that depends on the template argument.
		template <class... A> explicit RenderSortBoxed(A... a) : Base(a...), box(vec3(-0.5f),vec3(0.5f)), sphere(box) { this->update_world_position(); }
		using Base::getBoundBox;
		using Base::getBoundSphere;
		const BoundBox &getBoundBox() const override { return box; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		BoundBox box;
		BoundSphere sphere;
};

// surfaces with their own material, geometry number, distance and sequence;
// create reports a fixed run length and records its calls
class SortObject : public RenderSortBoxed<Object> {
	public:
		// The tests fill this with brace lists such as { &blended, 0, 100.0f, 1 }, so the field
		// order is part of its use: material, resource, distance, sequence.
		struct Surface {
			Material *material = nullptr;
			int resource = 0;
			float distance = 0.0f;
			int sequence = 0;
		};
		explicit SortObject(int num) : RenderSortBoxed<Object>(OBJECT_MESH), surfaces(num) { }
		int getNumSurfaces() const override { return (int)surfaces.size(); }
		int isEnabled(int) const override { return 1; }
		Material *getMaterial(int s) const override { return surfaces[s].material; }
		int getResource(int s) const override { return surfaces[s].resource; }
		// The camera position is ignored. The sorts see exactly the distance a test stored, so
		// moving the object or the camera changes nothing here.
		float getDistance(const vec3 &,int s) const override { return surfaces[s].distance; }
		int getSequence(const vec3 &,int s) const override { return surfaces[s].sequence; }
		int hasCreate() const override { return 1; }
		// Logs which surface started a run, then returns how many surfaces that run covers.
		// MakeSurfaceChain uses the result to decide when to call again.
		int create(ObjectSurface *s) override { created.push_back(s->surface); return run; }
		std::vector<Surface> surfaces;
		std::vector<int> created;
		int run = 1;
};

// Makes tessellation support a plain field, so one test can switch it off and on between two
// calls.
class SortRender : public NULLRender {
	public:
		int getTessellation() const override { return tessellation; }
		int tessellation = 1;
};

// a material from its element; the do-nothing manager makes its programs
std::unique_ptr<Material> loadMaterial(const std::string &body) {
	Xml xml;
	// The concatenated string is a temporary that lives until the end of this full expression, so
	// the pointer from c_str() is valid throughout the parse call.
	xml.parse(("<material name=\"m\">" + body + "</material>").c_str());
	std::unique_ptr<Material> material(new Material());
	// EXPECT is used because the ASSERT macros return without a value and do not compile in a
	// function that returns something. A failed load is reported, but the material is still
	// returned.
	EXPECT_EQ(material->load(&xml),1);
	return material;
}

// The tests ask for this shader as pass 4 and assert that it is found there before they rely on
// it.
const char *const ambient_shader = "<shader pass=\"ambient\" object=\"mesh\" vertex=\"sort.vert\"/>";

class RenderSortTest : public WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			// The renderer is made for each test and deleted in TearDown. The manager and the game
			// are fixture members, so their addresses stay valid for the whole test.
			render = new SortRender();
			engine.render = render;
			engine.render_manager = &manager;
			engine.game = &game;
		}
		void TearDown() override {
			// The nodes go first, while the engine still points at the renderer, the manager and
			// the game, so their destructors run in the same surroundings as the test did.
			nodes.clear();
			delete render;
			engine.render = nullptr;
			engine.render_manager = nullptr;
			engine.game = nullptr;
			WorldFixture::TearDown();
		}
		// Builds a node, moves it to the position and gives it to the nodes list. The returned
		// pointer is borrowed and is good until that list is cleared.
		template <class T,class... A> T *add(const vec3 &position,A... a) {
			T *node = new T(a...);
			node->setWorldTransform(translate(position));
			nodes.push_back(std::unique_ptr<Node>(node));
			return node;
		}
		Vector<ObjectSurface*> surfacesOf(SortObject *object) {
			Vector<ObjectSurface*> list;
			for(int i = 0; i < object->getNumSurfaces(); i++) list.append(object->getObjectSurface(i));
			return list;
		}
		
		SortRender *render = nullptr;
		NULLRenderManager manager;
		Game game;
		Material plain;
		// Declared last, so it would be destroyed before the material, game and manager above even
		// if it had not been cleared by then.
		std::vector<std::unique_ptr<Node>> nodes;
};

TEST_F(RenderSortTest,OpaqueSurfacesSortInBlocksOf1024) {
	const int num = 2500;
	SortObject *object = add<SortObject>(vec3(0.0f),num);
	for(int i = 0; i < num; i++) {
		object->surfaces[i].material = &plain;
		// Resources run downwards from 2500 at surface 0 to 1 at surface 2499, so the input is in
		// exactly the reverse of the expected order. One sort over the whole list would put
		// surface 2499 first, while sorting by blocks puts 1023 there.
		object->surfaces[i].resource = num - i;
	}
	Vector<ObjectSurface*> list = surfacesOf(object);
	SortSurfaceShader(list,4);
	ASSERT_EQ(list.size(),num);
	// Half-open ranges. The last block is a short one of 452 entries, which covers a list length
	// that is not a multiple of 1024. Its first entry, list[2048], must be surface 2499.
	const int blocks[][2] = { { 0, 1024 }, { 1024, 2048 }, { 2048, 2500 } };
	for(const auto &b : blocks) {
		for(int i = b[0]; i < b[1]; i++) {
			// each block reversed in place: nothing crosses a block border
			EXPECT_EQ(list[i]->surface,b[1] - 1 - (i - b[0])) << "entry " << i;
		}
	}
	
	// equal order, shader, material, resource and surface: nearer first
	SortObject *far = add<SortObject>(vec3(0.0f),1);
	SortObject *near = add<SortObject>(vec3(0.0f),1);
	far->surfaces[0].material = near->surfaces[0].material = &plain;
	far->surfaces[0].resource = near->surfaces[0].resource = 7;
	far->setRenderDistance(5.0f);
	near->setRenderDistance(3.0f);
	Vector<ObjectSurface*> two;
	// The farther one is appended first, so a sort that left the list alone would fail the check.
	two.append(far->getObjectSurface(0));
	two.append(near->getObjectSurface(0));
	SortSurfaceShader(two,4);
	EXPECT_EQ(two[0]->object,near);
	
	// the material's order comes before everything else
	Material late;
	late.setOrder(1);
	// Only the far object changes material. Both surfaces are then requested again after the frame
	// number has moved on, so the second sort works on entries fetched after the change.
	far->surfaces[0].material = &late;
	engine.frame++;
	two[0] = far->getObjectSurface(0);
	two[1] = near->getObjectSurface(0);
	SortSurfaceShader(two,4);
	EXPECT_EQ(two[0]->object,near);
	EXPECT_EQ(two[1]->object,far);
}

// Four surfaces form two pairs, at about 100 and at 50. The pairs are ordered by distance, and
// inside each pair a different later key has to decide.
TEST_F(RenderSortTest,TransparentDistancesWithinToleranceFallToSequenceThenBlend) {
	Material additive,blended;
	additive.setBlendFunc(1,2);
	blended.setBlendFunc(1,5);
	SortObject *object = add<SortObject>(vec3(0.0f),4);
	// 0 and 1 count as equally far: the smaller sequence first
	object->surfaces[0] = { &blended, 0, 100.00005f, 2 };
	// The gap to surface 0 is about 0.00005, which a float can still represent at 100. A strict
	// comparison would therefore put surface 0 first, and only the tolerance lets sequence 1 win
	// over 2.
	object->surfaces[1] = { &blended, 0, 100.0f, 1 };
	// 2 and 3 equal: the additive one last
	object->surfaces[2] = { &additive, 0, 50.0f, 0 };
	object->surfaces[3] = { &blended, 0, 50.0f, 0 };
	Vector<ObjectSurface*> list = surfacesOf(object);
	SortSurfaceTransparent(list,vec3(0.0f));
	ASSERT_EQ(list.size(),4);
	EXPECT_EQ(list[0]->surface,1);
	EXPECT_EQ(list[1]->surface,0);
	EXPECT_EQ(list[2]->surface,3) << "far to near, then not additive before additive";
	EXPECT_EQ(list[3]->surface,2);
	
	// beyond the tolerance the farther one comes first whatever its sequence
	object->surfaces[0].distance = 100.1f;
	object->surfaces[1].sequence = 5;
	SortSurfaceTransparent(list,vec3(0.0f));
	EXPECT_EQ(list[0]->surface,0);
}

TEST_F(RenderSortTest,NewerDecalsAreDrawnOverOlderOnes) {
	SortObject *object = add<SortObject>(vec3(0.0f),1);
	game.setTime(2.0f);
	// The clock is set before each construction, and the decal with the later time is built first.
	// Creation order and age thus disagree, and the sort has to follow the time.
	ObjectDecal *newer = new ObjectDecal(nullptr,object,0,&plain);
	game.setTime(1.0f);
	ObjectDecal *older = new ObjectDecal(nullptr,object,0,&plain);
	game.setTime(3.0f);
	Vector<ObjectDecal*> list;
	list.append(newer);
	list.append(older);
	SortDecalShader(list,4);
	EXPECT_EQ(list[0],older);
	EXPECT_EQ(list[1],newer);
	
	MakeDecalChain(list,4);
	EXPECT_EQ(list[0]->getNext(),nullptr) << "no shader for the pass: no chain";
}

TEST_F(RenderSortTest,LightsByKindMaskAndSpotGroups) {
	// Places a light on the x axis only, so the distance between two lights is the difference of
	// their x values.
	auto light = [&](int type,float x,int mask) {
		Light *l = add<RenderSortBoxed<Light>>(vec3(x,0.0f,0.0f),type);
		l->setLightMask(mask);
		return l;
	};
	// five overlapping spot lights of one mask, listed out of order
	Light *s[5];
	// The head of the group is s[3] at x 0. It takes the three nearest, at 0.5, 1 and 1.5, which
	// fills a group of four and leaves s[0] at x 2 over.
	const float xs[5] = { 2.0f, 0.5f, 1.5f, 0.0f, 1.0f };
	for(int i = 0; i < 5; i++) s[i] = light(Node::LIGHT_SPOT,xs[i],1);
	Light *omni2 = light(Node::LIGHT_OMNI,0.0f,2);
	// Farther out than omni2 but with the smaller mask, so mask order and position order can be
	// told apart.
	Light *omni1 = light(Node::LIGHT_OMNI,5.0f,1);
	Light *proj = light(Node::LIGHT_PROJ,0.0f,1);
	Light *sun = add<RenderSortBoxed<LightWorld>>(vec3(0.0f));
	Light *lone = light(Node::LIGHT_SPOT,0.0f,4);
	// Shares mask 4 with lone, so the distance of 20000 is the one thing that keeps the two out of
	// a common group. Lone itself sits where s[3] does, and its mask keeps it out of that group.
	Light *far = light(Node::LIGHT_SPOT,2e4f,4);
	
	Vector<Light*> list;
	for(Light *l : { s[0], omni2, s[1], lone, proj, s[2], far, omni1, s[3], sun, s[4] }) list.append(l);
	SortLight(list);
	std::vector<Light*> expected = {
		sun, proj, omni1, omni2,
		s[1], s[4], s[2], s[3],		// x 0.5, 1, 1.5 join the head at x 0, which comes last
		s[0],						// the fifth starts a group of its own
		lone, far,					// more than 1e4 apart: groups of one
	};
	ASSERT_EQ(list.size(),(int)expected.size());
	for(int i = 0; i < list.size(); i++) EXPECT_EQ(list[i],expected[i]) << "entry " << i;
	
	Vector<Light*> one;
	one.append(lone);
	SortLight(one);
	EXPECT_EQ(one.size(),1);
}

TEST_F(RenderSortTest,ProbesLargestFirst) {
	Vector<Light*> list;
	const float sizes[] = { 1.0f, 3.0f, 2.0f };
	for(float size : sizes) {
		LightProb *p = add<RenderSortBoxed<LightProb>>(vec3(0.0f));
		// The three radii keep the same proportions for each size, so the expected order is 3, 2,
		// 1 whichever of them is compared.
		p->setRadius(vec3(size,size * 0.5f,size * 2.0f));
		list.append(p);
	}
	// The sort reorders the list in place, so the creation order is copied first to compare
	// against.
	Vector<Light*> original;
	for(int i = 0; i < list.size(); i++) original.append(list[i]);
	SortLightProb(list);
	EXPECT_EQ(list[0],original[1]);
	EXPECT_EQ(list[1],original[2]);
	EXPECT_EQ(list[2],original[0]);
}

TEST_F(RenderSortTest,ImpostorSortsAndChain) {
	SortObject *objects[3];
	ObjectImpostor *impostors[3];
	// The three keys give three different orders: 1, 2, 0 by frame, then 1, 0, 2 by tile, then 2,
	// 1, 0 by distance. Each sort starts from the previous result and has to move something.
	const int frames[3] = { 7, 2, 5 };
	const int tiles[3] = { 4, -1, 9 };
	const float distances[3] = { 30.0f, 20.0f, 10.0f };
	Vector<ObjectImpostor*> list;
	for(int i = 0; i < 3; i++) {
		objects[i] = add<SortObject>(vec3(0.0f),1);
		// The distance belongs to the object, while frame and tile are set on the impostor itself.
		objects[i]->setRenderDistance(distances[i]);
		impostors[i] = new ObjectImpostor(objects[i]);
		impostors[i]->setRenderFrame(frames[i]);
		impostors[i]->setTexture(tiles[i]);
		objects[i]->setObjectImpostor(impostors[i]);
		list.append(impostors[i]);
	}
	SortImpostorRender(list);
	EXPECT_EQ(list[0],impostors[1]);
	EXPECT_EQ(list[2],impostors[0]);
	SortImpostorTexture(list);
	EXPECT_EQ(list[0],impostors[1]) << "no tile first";
	EXPECT_EQ(list[2],impostors[2]);
	SortImpostorDistance(list);
	EXPECT_EQ(list[0],impostors[2]);
	EXPECT_EQ(list[2],impostors[0]);
	MakeImpostorChain(list);
	EXPECT_EQ(list[0]->getNext(),list[1]);
	EXPECT_EQ(list[1]->getNext(),list[2]);
	EXPECT_EQ(list[2]->getNext(),nullptr);
	
	Vector<ObjectImpostor*> one;
	one.append(impostors[0]);
	MakeImpostorChain(one);
	EXPECT_EQ(impostors[0]->getNext(),nullptr);
}

TEST_F(RenderSortTest,SurfaceChainCreatesOncePerRun) {
	std::unique_ptr<Material> drawn = loadMaterial(ambient_shader);
	SortObject *object = add<SortObject>(vec3(0.0f),5);
	for(int i = 0; i < 5; i++) object->surfaces[i].material = drawn.get();
	// Surface 3 gets a material without shaders, and the list below places it between 0 and 1, in
	// the middle of a run.
	object->surfaces[3].material = &plain;
	object->run = 3;
	Vector<ObjectSurface*> all = surfacesOf(object);
	ASSERT_NE(all[0]->getShader(4),nullptr);
	ASSERT_EQ(all[3]->getShader(4),nullptr);
	Vector<ObjectSurface*> list;
	for(int i : { 0, 3, 1, 2, 4 }) list.append(all[i]);
	
	// Surface 0 is created and reports a run of 3, which covers 0, 1 and 2. Surface 3 is passed
	// over without ending or shortening the run, so the next call is for 4.
	MakeSurfaceChain(list,4);
	EXPECT_EQ(object->created,std::vector<int>({ 0, 4 })) << "0 handled 1 and 2; 4 starts a new run";
	EXPECT_EQ(all[0]->prev,nullptr);
	EXPECT_EQ(all[0]->next,all[1]) << "the surface without a shader is in no chain";
	EXPECT_EQ(all[1]->prev,all[0]);
	EXPECT_EQ(all[2]->next,all[4]);
	EXPECT_EQ(all[4]->next,nullptr);
	
	object->created.clear();
	// With runs of one, each surface that has a shader needs its own call. The same surfaces are
	// chained a second time, so links from the first chain must not disturb the result.
	object->run = 1;
	MakeSurfaceChain(list,4);
	EXPECT_EQ(object->created,std::vector<int>({ 0, 1, 2, 4 }));
}

TEST_F(RenderSortTest,TessellationSwitchesBeyondItsDistance) {
	// This pointer is local to the test and is released when the body ends, which is before
	// TearDown clears the nodes. That is why the test clears them itself at the end.
	std::unique_ptr<Material> tess = loadMaterial(std::string(ambient_shader) +
		"<state name=\"tessellation\">1</state>"
		"<parameter name=\"tessellation_factor\" type=\"slider\">4</parameter>"
		"<parameter name=\"tessellation_distance\" type=\"slider\">10</parameter>"
		"<parameter name=\"tessellation_threshold\" type=\"slider\">0</parameter>");
	SortObject *object = add<SortObject>(vec3(0.0f),2);
	// The material's distance is 10, so surface 0 at 20 lies beyond it and surface 1 at 5 within
	// it.
	object->surfaces[0] = { tess.get(), 0, 20.0f, 0 };
	object->surfaces[1] = { tess.get(), 0, 5.0f, 0 };
	Vector<ObjectSurface*> list = surfacesOf(object);
	// Asking for the shader also leaves pass at 4 in each surface. The later checks use that to
	// see whether the cached shader was kept or dropped.
	for(int i = 0; i < 2; i++) ASSERT_NE(list[i]->getShader(4),nullptr);
	int state = tess->findState("tessellation");
	ASSERT_NE(state,-1);
	
	render->tessellation = 0;
	UpdateTessellation(list,vec3(0.0f));
	EXPECT_EQ(list[0]->material,tess.get()) << "unsupported: nothing happens";
	EXPECT_EQ(list[0]->pass,4);
	
	render->tessellation = 1;
	UpdateTessellation(list,vec3(0.0f));
	ASSERT_NE(list[0]->material,tess.get()) << "beyond the distance: its own copy";
	EXPECT_EQ(list[0]->material->getState(state),0);
	EXPECT_EQ(list[0]->pass,-1) << "shader cache cleared";
	EXPECT_EQ(list[1]->material,tess.get()) << "near: unchanged";
	EXPECT_EQ(list[1]->pass,4);
	EXPECT_EQ(tess->getState(state),1) << "the shared material keeps its state";
	// the surface's copy goes before the material it inherits from
	nodes.clear();
}

} // namespace
