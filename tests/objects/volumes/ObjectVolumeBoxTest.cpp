// Box volumes on the do-nothing back end: the pieces seen from outside with
// one, two and three faces towards the camera (every ray piece runs along
// the view ray and leaves on the box), the six reversed faces from inside,
// the cap past 0.99 zfar, the depth test the ambient pass draws with from
// inside, fading and flat boxes, and persistence.

#include <memory>
#include <vector>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "mesh/MeshDynamic.h"
#include "objects/volumes/ObjectVolumeBox.h"
#include "render/RenderState.h"
#include "render/null/NULLMesh.h"
#include "render/renderer/RenderRenderer.h"
#include "math/Transform.h"
#include "common/LogCapture.h"
#include "objects/ObjectMeshFixture.h"

using namespace objects_test;

namespace {

// the depth function of every draw of a dynamic mesh
std::vector<int> &drawDepthFuncs() {
	static std::vector<int> funcs;
	return funcs;
}

class DepthMeshDynamic : public NULLMeshDynamic {
	public:
		explicit DepthMeshDynamic(int mode) : NULLMeshDynamic(mode) { }
		int renderSurface() override {
			drawDepthFuncs().push_back(engine.render->getState()->getDepthFunc());
			return NULLMeshDynamic::renderSurface();
		}
		int renderSurface(int begin,int end) override {
			drawDepthFuncs().push_back(engine.render->getState()->getDepthFunc());
			return NULLMeshDynamic::renderSurface(begin,end);
		}
};

class DepthManager : public TestManager {
	protected:
		MeshDynamic *create_meshdynamic(int mode) const override { return new DepthMeshDynamic(mode); }
};

class ObjectVolumeBoxTest : public ObjectMeshFixture {
	protected:
		MeshDynamic *mesh() {
			keep = manager->createMeshDynamic(1,"object_volume_box");
			MeshDynamic *m = keep.get();
			if(m && m->getNumVertexAttributes() != 3) {
				static const MeshDynamic::Attribute a[] = { { 0, 0, 3, 4 }, { 12, 0, 3, 4 }, { 24, 0, 3, 4 } };
				m->setVertexFormat(a,3);
			}
			return m;
		}
		mat4 view(const vec3 &eye) {
			vec3 up = (fabsf(eye.x) < 1e-3f && fabsf(eye.y) < 1e-3f) ? vec3(0.0f,1.0f,0.0f) : vec3(0.0f,0.0f,1.0f);
			vec3 target = (eye.length() < 1e-3f) ? vec3(1.0f,0.0f,0.0f) : vec3(0.0f,0.0f,0.0f);
			return lookAt(eye,target,up);
		}
		// the handle goes before the manager does
		void TearDown() override {
			keep = RenderManagedPtr<MeshDynamic>();
			ObjectMeshFixture::TearDown();
		}
		RenderManagedPtr<MeshDynamic> keep;
};

vec3 at(const float *f) { return vec3(f[0],f[1],f[2]); }

float box_distance(const vec3 &p) {
	return std::max(fabsf(p.x),std::max(fabsf(p.y),fabsf(p.z)));
}

TEST_F(ObjectVolumeBoxTest,FromOutside) {
	struct Case { const char *name; vec3 eye; int vertices; int indices; } cases[] = {
		{ "one face", vec3(10.0f,0.0f,0.0f), 20, 30 },
		{ "two faces", vec3(10.0f,6.0f,0.0f), 26, 36 },
		{ "three faces", vec3(10.0f,6.0f,4.0f), 26, 36 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ObjectVolumeBox box(vec3(2.0f,2.0f,2.0f));
		box.setWorldTransform(mat4_identity);
		MeshDynamic *m = mesh();
		m->clearVertex();
		m->clearIndices();
		EXPECT_EQ(box.create_mesh(m,c.eye,view(c.eye),0.1f,1000.0f),0);
		ASSERT_EQ(m->getNumVertex(),c.vertices);
		EXPECT_EQ(m->getNumIndices(),c.indices);
		const ObjectVolumeBox::Vertex *v = (const ObjectVolumeBox::Vertex*)m->getVertex();
		for(int i = 0; i < c.vertices; i++) {
			vec3 p = at(v[i].xyz), entry = at(v[i].entry), exit = at(v[i].exit);
			EXPECT_FLOAT_EQ(entry.x,p.x) << i;
			// the ray leaves on the box, along the view ray through the vertex
			EXPECT_NEAR(box_distance(exit),1.0f,1e-4f) << i;
			vec3 ray = p - c.eye;
			vec3 piece = exit - p;
			EXPECT_NEAR(cross(ray,piece).length(),0.0f,1e-3f * ray.length() * (piece.length() + 1.0f)) << i;
			EXPECT_GE(dot(ray,piece),-1e-4f) << i;
		}
		if(strcmp(c.name,"one face") == 0) {
			// the centre quad: on the front face, leaving through the back corners
			for(int i = 0; i < 4; i++) {
				EXPECT_NEAR(v[i].xyz[0],1.0f,1e-5f) << i;
				EXPECT_NEAR(v[i].exit[0],-1.0f,1e-5f) << i;
			}
		}
	}
}

TEST_F(ObjectVolumeBoxTest,FromInside) {
	ObjectVolumeBox box(vec3(2.0f,2.0f,2.0f));
	box.setWorldTransform(mat4_identity);
	MeshDynamic *m = mesh();
	vec3 eye(0.2f,0.1f,0.0f);
	m->clearVertex();
	m->clearIndices();
	ASSERT_EQ(box.create_mesh(m,eye,view(eye),0.1f,1000.0f),1);
	// six faces, no cap
	EXPECT_EQ(m->getNumVertex(),24);
	EXPECT_EQ(m->getNumIndices(),36);
	const ObjectVolumeBox::Vertex *v = (const ObjectVolumeBox::Vertex*)m->getVertex();
	for(int i = 0; i < 24; i++) {
		EXPECT_FLOAT_EQ(v[i].entry[0],eye.x) << i;
		EXPECT_FLOAT_EQ(v[i].exit[0],v[i].xyz[0]) << i;
	}
	// face +X with its corners reversed: 3, 1, 5, 7
	EXPECT_FLOAT_EQ(v[0].xyz[1],1.0f);
	EXPECT_FLOAT_EQ(v[1].xyz[1],-1.0f);
	EXPECT_FLOAT_EQ(v[1].xyz[2],-1.0f);
	EXPECT_FLOAT_EQ(v[2].xyz[2],1.0f);
	// a near camera counts as inside
	vec3 near(1.05f,0.0f,0.0f);
	m->clearVertex();
	m->clearIndices();
	EXPECT_EQ(box.create_mesh(m,near,view(near),0.1f,1000.0f),1);
	
	// a box far larger than the view depth: clipped and closed by a cap
	ObjectVolumeBox big(vec3(100.0f,100.0f,100.0f));
	big.setWorldTransform(mat4_identity);
	vec3 centre(0.0f,0.0f,0.0f);
	m->clearVertex();
	m->clearIndices();
	ASSERT_EQ(big.create_mesh(m,centre,view(centre),0.1f,10.0f),1);
	v = (const ObjectVolumeBox::Vertex*)m->getVertex();
	int on_plane = 0;
	for(int i = 0; i < m->getNumVertex(); i++) {
		// looking along +X: nothing beyond 9.9
		EXPECT_LE(v[i].xyz[0],9.9f + 1e-3f) << i;
		if(fabsf(v[i].xyz[0] - 9.9f) < 1e-3f) on_plane++;
	}
	// the cut points of four faces and the cap's four corners
	EXPECT_EQ(on_plane,12);
}

TEST_F(ObjectVolumeBoxTest,DrawingFadingAndFlatBoxes) {
	delete manager;
	manager = new DepthManager();
	engine.render_manager = manager;
	RenderState *state = render->getState();
	// from inside the ambient pass draws whatever the depth buffer holds
	struct Case { const char *name; vec3 size; vec3 eye; float visible; int pass; int dips; int depth_func; } cases[] = {
		{ "outside", vec3(2.0f), vec3(10.0f,0.0f,0.0f), 1e8f, 4, 1, 1 },
		{ "inside, ambient", vec3(2.0f), vec3(0.0f,0.0f,0.5f), 1e8f, 4, 1, 8 },
		{ "inside, deferred", vec3(2.0f), vec3(0.0f,0.0f,0.5f), 1e8f, 1, 1, 1 },
		{ "faded", vec3(2.0f), vec3(100.0f,0.0f,0.0f), 10.0f, 4, 0, 0 },
		{ "flat", vec3(2.0f,0.0f,2.0f), vec3(10.0f,0.0f,0.0f), 1e8f, 4, 0, 0 },
	};
	for(const Case &c : cases) {
		drawDepthFuncs().clear();
		SCOPED_TRACE(c.name);
		render->getRenderer()->setModelview(view(c.eye));
		ObjectVolumeBox box(c.size);
		box.setVisibleDistance(c.visible);
		box.setFadeDistance(c.visible);
		box.setWorldTransform(mat4_identity);
		state->setDepthFunc(1);
		int dips = render->getNumDips();
		EXPECT_EQ(box.render(c.pass,nullptr),1);
		EXPECT_EQ(render->getNumDips() - dips,c.dips);
		EXPECT_EQ(drawDepthFuncs(),c.dips ? std::vector<int>({ c.depth_func }) : std::vector<int>());
		EXPECT_EQ(state->getDepthFunc(),1);
	}
}

TEST_F(ObjectVolumeBoxTest,Persistence) {
	ObjectVolumeBox box;
	box.setSize(vec3(-1.0f,3.0f,4.0f));
	EXPECT_EQ(box.getSize().x,0.0f);
	EXPECT_FLOAT_EQ(box.getBoundBox().getMax().z,2.0f);
	box.setFadeAttenuation(0.0f);
	EXPECT_FLOAT_EQ(box.getFadeAttenuation(),1e-6f);
	box.setSize(vec3(1.0f,2.0f,3.0f));
	box.setVisibleDistance(7.0f);
	box.setFadeDistance(8.0f);
	box.setFadeAttenuation(2.5f);
	Xml xml("node");
	ASSERT_EQ(box.saveWorld(&xml),1);
	ObjectVolumeBox loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	Buffer buffer;
	ASSERT_EQ(loaded.saveState(buffer),1);
	buffer.seekSet(0);
	ObjectVolumeBox restored;
	ASSERT_EQ(restored.restoreState(buffer),1);
	std::unique_ptr<Node> copy(restored.clone());
	ObjectVolumeBox *c = static_cast<ObjectVolumeBox*>(copy.get());
	EXPECT_EQ(c->getSize().z,3.0f);
	EXPECT_EQ(c->getVisibleDistance(),7.0f);
	EXPECT_EQ(c->getFadeDistance(),8.0f);
	EXPECT_EQ(c->getFadeAttenuation(),2.5f);
	std::unique_ptr<Node> made(Node::createNode(Node::OBJECT_VOLUME_BOX));
	ASSERT_NE(made,nullptr);
	Buffer cut;
	cut.write(buffer.getData(),1,12);
	cut.seekSet(0);
	int ret = -1;
	test_common::logOf([&] { ret = restored.restoreState(cut); });
	EXPECT_EQ(ret,0);
}

} // namespace
