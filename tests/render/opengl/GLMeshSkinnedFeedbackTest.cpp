// Skinning by transform feedback on the real driver: the posed vertices
// against the CPU's, the once-a-frame slots of the feedback buffers and the
// draws from them.

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "GLTestUtil.h"
#include "../../mesh/MeshSkinnedTestUtil.h"
#include "render/opengl/GLAppWindow.h"
#include "render/opengl/GLMeshSkinnedFeedback.h"
#include "render/opengl/GLWrapper.h"

using namespace gl_test;

namespace {

class GLMeshSkinnedFeedbackTest : public GLContextTest {
	protected:
		void build(GLMeshSkinnedFeedback &mesh) {
			meshtest::buildChain(mesh,3,2);
			meshtest::addQuads(mesh,"body",3);
		mesh.setInstance(mesh.addInstance());
		}
};

// the 40-byte records of one slot
std::vector<float> readSlot(GLuint buffer,int offset,int num_vertex) {
	std::vector<float> ret((size_t)num_vertex * 10);
	glBindBuffer(GL_ARRAY_BUFFER,buffer);
	glGetBufferSubData(GL_ARRAY_BUFFER,offset,(GLsizeiptr)ret.size() * 4,ret.data());
	glBindBuffer(GL_ARRAY_BUFFER,0);
	return ret;
}

} // namespace

/*
 */
TEST_F(GLMeshSkinnedFeedbackTest, PosedVerticesMatchTheCPU) {
	for(int dual : { 0, 1 }) {
		GLMeshSkinnedFeedback mesh;
		build(mesh);
		mesh.setDualQuaternion(dual);
		mesh.setFrame(1.0f);
		mat4 rotation = rotateZ(30.0f);
		mesh.setBoneTransform(1,rotation * mesh.getBoneTransform(1));
		int nv = mesh.getNumVertex(0);
		ASSERT_GT(nv,0);
		ASSERT_EQ(mesh.createSurface(0,1,0),nv) << dual;
		ASSERT_NE(GLMeshSkinnedFeedback::quaternion_shader,nullptr);
		
		std::vector<MeshSkinned::Vertex> cpu((size_t)mesh.getNumTriangles(0) * 3);
		mesh.getTriangleSurface(cpu.data(),0);
		const MeshSkinned::Triangle *triangles = mesh.getTriangles(0);
		std::vector<float> slot = readSlot(mesh.getFeedbackBuffer(0,0),0,nv);
		float worst = 0.0f;
		for(int t = 0; t < mesh.getNumTriangles(0); t++) {
			for(int j = 0; j < 3; j++) {
				const float *v = &slot[(size_t)triangles[t].v[j] * 10];
				const vec3 &p = cpu[t * 3 + j].position;
				worst = fmaxf(worst,fabsf(v[0] - p.x));
				worst = fmaxf(worst,fabsf(v[1] - p.y));
				worst = fmaxf(worst,fabsf(v[5] - p.z));
			}
		}
		EXPECT_LT(worst,1e-3f) << dual;
	}
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}

TEST_F(GLMeshSkinnedFeedbackTest, SlotsAreClaimedOnceAFrame) {
	GLMeshSkinnedFeedback mesh;
	build(mesh);
	mesh.setNumInstances(20);
	int nv = mesh.getNumVertex(0);
	
	// 3, 5, 3: the repeated instance is dropped from the list
	int list[] = { 3, 5, 3 };
	EXPECT_EQ(mesh.createInstancedSurface(list,3,10,0),2 * nv);
	EXPECT_EQ(mesh.createSurface(3,10,0),0);
	EXPECT_EQ(mesh.getNumFeedbackBuffers(0),1);
	
	// a seventeenth instance in one frame takes a second buffer
	std::vector<int> many;
	for(int i = 0; i < 17; i++) many.push_back(i);
	EXPECT_EQ(mesh.createInstancedSurface(many.data(),17,11,0),17 * nv);
	EXPECT_EQ(mesh.getNumFeedbackBuffers(0),2);
	// the next frame reuses the slots
	for(int i = 0; i < 17; i++) many[i] = i;
	EXPECT_EQ(mesh.createInstancedSurface(many.data(),17,12,0),17 * nv);
	EXPECT_EQ(mesh.getNumFeedbackBuffers(0),2);
	int indices = mesh.getNumTriangles(0) * 3;
	EXPECT_EQ(mesh.getMemoryUsage(),2 * indices + 48 * nv + nv * 2 * 40);
	
	// drawing: an instance without a slot draws nothing; the instanced form draws one
	mesh.bind();
	mesh.enable();
	EXPECT_EQ(mesh.renderSurface(19,0),0);
	CallCounter<decltype(glDrawElementsInstanced)> instanced(glDrawElementsInstanced);
	CallCounter<decltype(glDrawRangeElements)> ranged(glDrawRangeElements);
	EXPECT_EQ(mesh.renderInstancedSurface(4,0),mesh.getNumTriangles(0));
	EXPECT_EQ(mesh.renderSurface(4,0),mesh.getNumTriangles(0));
	EXPECT_EQ(CallCounter<decltype(glDrawElementsInstanced)>::count + CallCounter<decltype(glDrawRangeElements)>::count,2);
	mesh.disable();
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
	
	// after a lost context the next bind builds anew without deleting
	CallCounter<decltype(glDeleteBuffers)> deletes(glDeleteBuffers);
	mesh.destroy();
	EXPECT_EQ(GLMeshSkinnedFeedback::quaternion_shader,nullptr);
	mesh.bind();
	EXPECT_EQ(CallCounter<decltype(glDeleteBuffers)>::count,0);
	EXPECT_EQ(mesh.getNumFeedbackBuffers(0),0);
}

/*
 */
#include <dlfcn.h>

#include "engine/Engine.h"
#include "render/opengl/GLMeshSkinned.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLRenderManager.h"

extern ConsoleVariableClamp<int> gl_render_use_arb_transform_feedback;

/* The renderer's restart with transform feedback switched on loads the
 * named skinned meshes again in the other class.
 */
TEST_F(GLMeshSkinnedFeedbackTest, RestartSwitchesTheClassOfNamedMeshes) {
	EngineRegistry saved = engine;
	engine.console = nullptr;
	int toggle = gl_render_use_arb_transform_feedback.get();
	gl_render_use_arb_transform_feedback.set(0);
	// the manager closes the library it opened: the window still needs it
	void *library = dlopen("libGL.so.1",RTLD_LAZY | RTLD_NOLOAD);
	ASSERT_NE(library,nullptr);
	GLRenderManager *manager = new GLRenderManager();
	engine.render_manager = manager;
	GLRender *render = newRender<GLRender>();
	engine.render = render;
	{
		// a name without a file: each class that takes the mesh reports it
		RenderManagedPtr<MeshSkinned> handle = manager->createMeshSkinned("missing.smesh");
		MeshSkinned *mesh = nullptr;
		std::string log = test_common::logOf([&] { mesh = handle.get(); });
		EXPECT_NE(log.find("can't open \"missing.smesh\" file"),std::string::npos) << log;
		ASSERT_NE(dynamic_cast<GLMeshSkinned*>(mesh),nullptr);
		mesh->setNumInstances(3);
		
		gl_render_use_arb_transform_feedback.set(1);
		log = test_common::logOf([&] {
			render->render_restart();
			engine.frame++;
			mesh = handle.get();
		});
		EXPECT_NE(log.find("can't open \"missing.smesh\" file"),std::string::npos) << log;
		EXPECT_EQ(render->getTransforming(),1);
		ASSERT_NE(dynamic_cast<GLMeshSkinnedFeedback*>(mesh),nullptr);
		EXPECT_EQ(mesh->getNumInstances(),3);
		
		gl_render_use_arb_transform_feedback.set(0);
		log = test_common::logOf([&] { render->render_restart(); });
		EXPECT_NE(log.find("can't open \"missing.smesh\" file"),std::string::npos) << log;
	}
	delete render;
	delete manager;
	GLWrapper::init();
	dlclose(library);
	gl_render_use_arb_transform_feedback.set(toggle);
	engine = saved;
}
