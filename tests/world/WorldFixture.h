// The world and its neighbours for one test, and nodes of any type with
// bounds of their own.

#ifndef VELMORA_TESTS_WORLD_WORLD_FIXTURE_H
#define VELMORA_TESTS_WORLD_WORLD_FIXTURE_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "engine/Engine.h"
#include "game/PropertyManager.h"
#include "objects/decals/Decal.h"
#include "objects/Object.h"
#include "physics/fields/Physical.h"
#include "physics/Physics.h"
#include "render/renderer/Visualizer.h"
#include "world/editor/Editor.h"
#include "world/lights/Light.h"
#include "world/Node.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

namespace world_test {

// a box volume (sector, trigger) of size 2 that grows in 400 steps under
// 1e-6 each: its faces must have moved with it
template <class Volume> void expect_tiny_size_steps_move_the_faces() {
	Volume volume(vec3(2.0f));
	float size = 2.0f;
	for(int i = 0; i < 400; i++) {
		size += 5e-7f;
		volume.setSize(vec3(size));
	}
	EXPECT_EQ(volume.getSize().x,size);
	EXPECT_EQ(volume.inside(vec3(size * 0.5f - 2e-5f,0.0f,0.0f)),1);
}

// a node of the given kind whose local bounds and visible distance are set
// by the test; it counts its update_position calls
template <class Base> class Shaped : public Base {
	public:
		explicit Shaped(int type) : Base(type), box(vec3(-0.5f),vec3(0.5f)), sphere(box), distance(1e8f), num_positions(0) { }
		void setBounds(const BoundBox &b) {
			box = b;
			sphere.set(b);
			this->update_world_position();
		}
		void setMaxDistance(float d) {
			distance = d;
			this->update_world_position();
		}
		using Base::getBoundBox;
		using Base::getBoundSphere;
		const BoundBox &getBoundBox() const override { return box; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		float getMaxDistance() const override { return distance; }
		void update_position() override { num_positions++; }
		BoundBox box;
		BoundSphere sphere;
		float distance;
		int num_positions;
};

typedef Shaped<Node> TestNode;
typedef Shaped<Object> TestObject;

// a force field that acts on no body
class StillField : public Physical {
	public:
		explicit StillField(int type) : Physical(type) { }
		using Physical::update;
		void update(Body *body,float ifps) override { }
};

// a node of any type, of the class its category needs
inline Node *makeNode(int type) {
	if(type >= Node::OBJECT_BEGIN && type <= Node::OBJECT_END) return new Shaped<Object>(type);
	if(type >= Node::LIGHT_BEGIN && type <= Node::LIGHT_END) return new Shaped<Light>(type);
	if(type >= Node::DECAL_BEGIN && type <= Node::DECAL_END) return new Shaped<Decal>(type);
	if(type >= Node::PHYSICAL_BEGIN && type <= Node::PHYSICAL_END) return new Shaped<StillField>(type);
	return new Shaped<Node>(type);
}

template <class F> void setBounds(Node *node,const BoundBox &box) {
	F *f = dynamic_cast<F*>(node);
	if(f) f->setBounds(box);
}

inline void setNodeBounds(Node *node,const BoundBox &box) {
	setBounds<Shaped<Node> >(node,box);
	setBounds<Shaped<Object> >(node,box);
	setBounds<Shaped<Light> >(node,box);
	setBounds<Shaped<Decal> >(node,box);
	setBounds<Shaped<StillField> >(node,box);
}

inline void setNodeDistance(Node *node,float distance) {
	if(auto *n = dynamic_cast<Shaped<Node>*>(node)) n->setMaxDistance(distance);
	if(auto *n = dynamic_cast<Shaped<Object>*>(node)) n->setMaxDistance(distance);
	if(auto *n = dynamic_cast<Shaped<Light>*>(node)) n->setMaxDistance(distance);
	if(auto *n = dynamic_cast<Shaped<Decal>*>(node)) n->setMaxDistance(distance);
	if(auto *n = dynamic_cast<Shaped<StillField>*>(node)) n->setMaxDistance(distance);
}

/*
 */
class WorldFixture : public testing::Test {
	protected:
		void SetUp() override {
			saved = engine;
			engine.world = new World();
			engine.editor = new Editor();
			engine.physics = new Physics();
			engine.property_manager = new PropertyManager();
			engine.visualizer = new Visualizer();
			engine.frame = 1;
			Node::clearID();
		}
		void TearDown() override {
			EXPECT_EQ(Node::getNumInstances(),0) << "a test left nodes alive";
			// the world clears through its neighbours: it goes first
			delete engine.world;
			engine.world = nullptr;
			delete engine.editor;
			engine.editor = nullptr;
			delete engine.visualizer;
			delete engine.property_manager;
			delete engine.physics;
			engine = saved;
		}
		WorldSpatial *spatial() const { return engine.world->getSpatial(); }
		// an empty world loaded from files made and removed here: bodies take
		// transforms only while a world is loaded
		void loadEmptyWorld() {
			char dir[] = "/tmp/velmora-empty-world-XXXXXX";
			ASSERT_NE(mkdtemp(dir),nullptr);
			std::string base = std::string(dir) + "/empty";
			FILE *file = fopen((base + ".cpp").c_str(),"wb");
			ASSERT_NE(file,nullptr);
			fputs("int init() { return 1; }\n",file);
			fclose(file);
			file = fopen((base + ".world").c_str(),"wb");
			ASSERT_NE(file,nullptr);
			fputs("<world version=\"1.09\"/>\n",file);
			fclose(file);
			ASSERT_EQ(engine.world->loadWorld(base.c_str()),1);
			unlink((base + ".cpp").c_str());
			unlink((base + ".world").c_str());
			rmdir(dir);
		}
		EngineRegistry saved;
};

} // namespace world_test

#endif /* VELMORA_TESTS_WORLD_WORLD_FIXTURE_H */
