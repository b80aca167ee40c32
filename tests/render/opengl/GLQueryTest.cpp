// GLQuery: samples counted on the real driver, and the answer that never
// waits, on the recording double.

#include <gtest/gtest.h>

#include "render/opengl/GLFfp.h"
#include "render/opengl/GLQuery.h"
#include "render/opengl/GLTestUtil.h"

namespace {

class GLQueryTest : public gl_test::GLContextTest { };

// Draws a size x size square through the fixed-function helper. The 320 x 240 projection maps one
// unit to one pixel, so the square covers size * size samples.
void quad(int x,int y,int size) {
	Ffp *f = Ffp::get();
	f->enable(3);
	f->setOrtho(320,240);
	f->beginTriangles();
	f->addQuads(1);
	f->addVertex((float)x,(float)y,0.0f);
	f->addVertex((float)x,(float)(y + size),0.0f);
	f->addVertex((float)(x + size),(float)(y + size),0.0f);
	f->addVertex((float)(x + size),(float)y,0.0f);
	f->endTriangles();
	f->disable();
}

TEST_F(GLQueryTest, CountsSamplesOnceAvailable) {
	GLQuery query;
	// A query that was never begun counts as completed with a result of 1.
	EXPECT_EQ(query.isCompleted(),1);
	EXPECT_EQ(query.getResult(),1);
	EXPECT_EQ(query.getData(nullptr,0),0);
	
	// With culling off the quad's winding does not matter, and the cleared depth keeps earlier
	// drawing from rejecting its samples.
	dlglDisable(GL_CULL_FACE);
	dlglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	query.begin();
	quad(100,100,10);
	query.end();
	GLuint name = query.getQueryID();
	EXPECT_NE(name,0u);
	dlglFinish();
	// getResult does not wait for the driver, so the test polls for about a second at most before
	// it expects 10 * 10 samples.
	for(int i = 0; i < 1000 && query.isCompleted() == 0; i++) usleep(1000);
	EXPECT_EQ(query.getResult(),100);
	
	// clear forgets the count, yet the driver still has it
	query.clear();
	EXPECT_EQ(query.getResult(),100);
	
	// the same name again
	query.begin();
	quad(0,0,5);
	query.end();
	EXPECT_EQ(query.getQueryID(),name);
	dlglFinish();
	for(int i = 0; i < 1000 && query.isCompleted() == 0; i++) usleep(1000);
	EXPECT_EQ(query.getResult(),25);
	
	// a lost context: the name is forgotten, a new one is made
	query.destroy();
	// destroy only drops the name. The driver still holds the old query, so the next begin must
	// receive a different name, and the test deletes the old one itself at the end.
	EXPECT_EQ(query.getQueryID(),0u);
	EXPECT_EQ(query.getResult(),1);
	query.begin();
	query.end();
	EXPECT_NE(query.getQueryID(),0u);
	EXPECT_NE(query.getQueryID(),name);
	EXPECT_EQ(GLExt::error(),0);
	glDeleteQueries(1,&name);
}

TEST(GLQuery, PendingAnswerIsThePreviousCount) {
	gl_test::Recorder recorder;
	// Static because the captureless lambdas below can use these without capturing them; they are
	// set again here so that a repeated run starts clean.
	static int available;
	static int reads;
	available = 0;
	reads = 0;
	// Fills one name whatever count is asked for, which suits a query that generates a single name
	// at a time.
	glGenQueries = [](GLsizei,GLuint *names) { names[0] = 7; };
	glBeginQuery = [](GLenum,GLuint) { };
	glEndQuery = [](GLenum) { };
	glIsQuery = [](GLuint) -> GLboolean { return 1; };
	glDeleteQueries = [](GLsizei,const GLuint*) { };
	glGetQueryObjectiv = [](GLuint,GLenum,GLint *value) { *value = available; };
	glGetQueryObjectuiv = [](GLuint,GLenum,GLuint *value) { reads++; *value = 64; };
	
	GLQuery query;
	query.begin();
	query.end();
	EXPECT_EQ(query.isCompleted(),0);
	// While the answer is pending the result is the last known count, here the initial 1, and the
	// driver's count is not read, since that read could block.
	EXPECT_EQ(query.getResult(),1);
	EXPECT_EQ(reads,0);
	available = 1;
	EXPECT_EQ(query.getResult(),64);
	// Withdrawn before the second query starts, so its answer is pending: getResult repeats 64
	// from the first query and the read count stays at 1.
	available = 0;
	query.begin();
	query.end();
	EXPECT_EQ(query.getResult(),64);
	EXPECT_EQ(reads,1);
}

// The fakes answer at once with 9, a value that differs from the default 1, so getting it back
// shows that the pool's begin and end went through a GL query.
TEST(GLQuery, AsyncPoolMakesGLQueries) {
	gl_test::Recorder recorder;
	glGenQueries = [](GLsizei,GLuint *names) { names[0] = 3; };
	glBeginQuery = [](GLenum,GLuint) { };
	glEndQuery = [](GLenum) { };
	glIsQuery = [](GLuint) -> GLboolean { return 1; };
	glDeleteQueries = [](GLsizei,const GLuint*) { };
	glGetQueryObjectiv = [](GLuint,GLenum,GLint *value) { *value = 1; };
	glGetQueryObjectuiv = [](GLuint,GLenum,GLuint *value) { *value = 9; };
	GLQueryAsync pool;
	pool.begin();
	pool.end();
	EXPECT_EQ(pool.isCompleted(),1);
	EXPECT_EQ(pool.getResult(),9);
}

} // namespace
