// The public object interfaces: wrappers only for nodes of the right kind,
// forwarding with the public value types, numbers outside the object read as
// zero, and wrappers that never own their object.

#include <gtest/gtest.h>

#include "api/Object.h"
#include "engine/Engine.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"
#include "world/NodeDummy.h"

namespace {

// Gives each test a null renderer in the global engine registry, with no world or editor, and puts
// the earlier registry back afterwards. The engine objects in the tests are locals of the test
// body, so they are destroyed before TearDown deletes the renderer.
class ObjectApiTest : public testing::Test {
	protected:
		void SetUp() override {
			// The whole registry is copied before any field changes, so TearDown can restore it
			// with one assignment.
			saved = engine;
			engine.world = nullptr;
			engine.editor = nullptr;
			engine.render_manager = new NULLRenderManager();
			engine.render = new NULLRender();
		}
		void TearDown() override {
			// The deletes must come before the restore: once the registry is overwritten, the
			// pointers to this test's renderer and manager are gone and the deletes would hit the
			// saved ones.
			delete engine.render;
			delete engine.render_manager;
			engine = saved;
		}
		EngineRegistry saved;
};

} // namespace

TEST_F(ObjectApiTest,WrappersOnlyForTheirKind) {
	NodeDummy node;
	ObjectDummy dummy;
	ObjectMeshDynamic dynamic;
	Velmora::Node *n = Velmora::MakeNodeInterface(&node);
	Velmora::Node *d = Velmora::MakeNodeInterface(&dummy);
	Velmora::Node *m = Velmora::MakeNodeInterface(&dynamic);
	EXPECT_EQ(Velmora::Object::create_object(n),nullptr) << "a plain node is no object";
	EXPECT_EQ(Velmora::Object::create_object(nullptr),nullptr);
	// The dummy passes as a plain object but not as a mesh, so each interface checks for its own
	// kind.
	EXPECT_EQ(Velmora::ObjectMeshDynamic::create_object(d),nullptr);
	EXPECT_EQ(Velmora::ObjectMeshSkinned::create_object(m),nullptr) << "a dynamic mesh is no skinned mesh";
	Velmora::Object *o = Velmora::Object::create_object(d);
	ASSERT_NE(o,nullptr);
	EXPECT_EQ(o->getNumSurfaces(),0);
	EXPECT_EQ(o->getSurfaceName(0),nullptr);
	// Two separate wrappers compare equal because both stand for the same dummy.
	EXPECT_TRUE(*o == *d);
	Velmora::ObjectMeshDynamic *md = Velmora::ObjectMeshDynamic::create_object(m);
	ASSERT_NE(md,nullptr);
	EXPECT_EQ(md->getType(),::Node::OBJECT_MESH_DYNAMIC);
	// No surface was added, so both names may be null; EXPECT_STREQ accepts two nulls as equal.
	EXPECT_STREQ(md->getSurfaceName(0),dynamic.getSurfaceName(0));
	Velmora::Object::release(o);
	Velmora::ObjectMeshDynamic::release(md);
	Velmora::ObjectMeshDynamic::release(nullptr);
	Velmora::Node::release(n);
	Velmora::Node::release(d);
	Velmora::Node::release(m);
	EXPECT_EQ(dummy.getType(),::Node::OBJECT_DUMMY) << "releasing leaves the object";
}

// Values written through the wrapper are read from the engine object directly, then back through
// the wrapper, so both directions are covered.
TEST_F(ObjectApiTest,DynamicMeshGeometryCrossesTheBoundary) {
	ObjectMeshDynamic dynamic;
	Velmora::Node *node = Velmora::MakeNodeInterface(&dynamic);
	Velmora::ObjectMeshDynamic *d = Velmora::ObjectMeshDynamic::create_object(node);
	ASSERT_NE(d,nullptr);
	d->addVertex(Velmora::vec3(1.0f,2.0f,3.0f));
	d->addVertex(Velmora::vec3(4.0f,5.0f,6.0f));
	d->addVertex(Velmora::vec3(7.0f,8.0f,9.0f));
	EXPECT_EQ(dynamic.getVertex(0).x,1.0f);
	EXPECT_EQ(dynamic.getVertex(0).z,3.0f);
	Velmora::vec3 v = d->getVertex(2);
	EXPECT_EQ(v.x,7.0f);
	EXPECT_EQ(v.y,8.0f);
	EXPECT_EQ(v.z,9.0f);
	d->setTexCoord(1,Velmora::vec4(0.5f,0.25f,0.0f,1.0f));
	EXPECT_EQ(d->getTexCoord(1).y,0.25f);
	d->addIndex(0);
	d->addIndex(1);
	d->addIndex(2);
	// An index value is not checked against the three vertices. 65535 also shows that the value
	// isn't read back as a signed 16-bit number, which would give -1.
	d->setIndex(2,65535);
	EXPECT_EQ(d->getIndex(2),65535);
	// numbers outside the object change nothing and read as zero
	d->setVertex(3,Velmora::vec3(1.0f,1.0f,1.0f));
	d->setIndex(-1,7);
	EXPECT_EQ(d->getVertex(-1).x,0.0f);
	EXPECT_EQ(d->getIndex(3),0);
	// Still three: writing vertex 3, one past the last, did not append.
	EXPECT_EQ(d->getNumVertex(),3);
	EXPECT_EQ(d->getNumIndices(),3);
	EXPECT_EQ(d->addSurface("first"),0);
	Velmora::ObjectMeshDynamic::release(d);
	Velmora::Node::release(node);
}

// The mesh has no bones, so even bone 0 is outside it.
TEST_F(ObjectApiTest,SkinnedBonesOutsideTheMeshReadAsNone) {
	ObjectMeshSkinned skinned;
	Velmora::Node *node = Velmora::MakeNodeInterface(&skinned);
	Velmora::ObjectMeshSkinned *s = Velmora::ObjectMeshSkinned::create_object(node);
	ASSERT_NE(s,nullptr);
	EXPECT_EQ(s->getNumBones(),0);
	EXPECT_EQ(s->getBoneName(0),nullptr);
	// Here "none" is -1, since 0 would be a valid bone number.
	EXPECT_EQ(s->getBoneParent(0),-1);
	EXPECT_EQ(s->getBoneChild(0,0),-1);
	EXPECT_EQ(s->isFrameBoneTransform(5),0);
	// Nothing is expected of this write except that it returns.
	s->setBoneTransform(0,Velmora::mat4());
	Velmora::Object *o = Velmora::Object::create_object(node);
	ASSERT_NE(o,nullptr);
	EXPECT_EQ(o->getType(),::Node::OBJECT_MESH_SKINNED);
	Velmora::Object::release(o);
	Velmora::ObjectMeshSkinned::release(s);
	Velmora::Node::release(node);
}
