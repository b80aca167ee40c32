// The do-nothing back end's shader and query, made through its factory.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "render/null/NULLQuery.h"
#include "render/null/NULLRenderManager.h"
#include "render/null/NULLShader.h"

namespace {

// Runs a body and returns what it wrote to stderr, because a message or its absence is often the
// only visible result of these classes. Shader setters by index must stay silent, while setters by
// name look the parameter up, fail and say so. A NULLQuery counts as finished and visible without
// being started, and that is what lets the async pool get by with one query. Captures can't be
// nested, so a body must not start another.
std::string capture_errors(const std::function<void()> &body) {
	testing::internal::CaptureStderr();
	body();
	return testing::internal::GetCapturedStderr();
}

} // namespace

TEST(NULLShaderTest, FactoryMakesNewShadersAndQueries) {
	// used through the base, as the engine does
	const RenderManager *manager = new NULLRenderManager();
	
	Shader *first = manager->createShader();
	Shader *second = manager->createShader();
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_NE(first, second);
	EXPECT_NE(dynamic_cast<NULLShader*>(first), nullptr);
	// Only the difference is checked, since the first number can depend on shaders made earlier in
	// the process.
	EXPECT_EQ(second->getID(), first->getID() + 1);
	
	Query *query = manager->createQuery();
	ASSERT_NE(query, nullptr);
	EXPECT_NE(dynamic_cast<NULLQuery*>(query), nullptr);
	Query *other = manager->createQuery();
	EXPECT_NE(other, query);
	
	// the caller owns them; the manager may go first
	delete manager;
	delete first;
	delete second;
	delete query;
	delete other;
}

TEST(NULLShaderTest, StagesLoadWithoutReadingAnything) {
	const char *missing = "/nonexistent/velmora/shader.vert";
	// The path doesn't exist and "#endif" has no matching #if, so a shader that read or parsed its
	// source would have something to report. The empty log shows that this one doesn't.
	std::string log = capture_errors([&] {
		NULLShader a(missing,missing,"A,B");
		NULLShader b(missing,nullptr);
		NULLShader shader;
		// vertex and fragment are accepted whatever the source
		EXPECT_EQ(shader.loadVertex(missing,nullptr), 1);
		EXPECT_EQ(shader.loadFragment("#endif\n","X"), 1);
		// the other stages are the base's: not loaded
		EXPECT_EQ(shader.loadControl(missing,nullptr), 0);
		EXPECT_EQ(shader.loadEvaluate(missing,nullptr), 0);
		EXPECT_EQ(shader.loadGeometry(missing,nullptr), 0);
		EXPECT_EQ(shader.loadCompute(missing,nullptr), 0);
		EXPECT_EQ(shader.compile(), 1);
		shader.clear();
		shader.destroy();
		shader.flushParameters();
		// Compiling needs no loaded stage, so it still succeeds after clear() and destroy().
		EXPECT_EQ(shader.compile(), 1);
	});
	EXPECT_EQ(log, "");
}

TEST(NULLShaderTest, KnowsNoParameter) {
	NULLShader shader;
	EXPECT_EQ(shader.findParameter("s_transform"), -1);
	EXPECT_EQ(shader.findParameter("s_transform",10), -1);
	// the slot was never filled, so asking it again still finds nothing
	EXPECT_EQ(shader.findParameter(10), -1);
	EXPECT_EQ(shader.findParameter(0), -1);
	EXPECT_EQ(shader.findParameter(""), -1);
}

TEST(NULLShaderTest, SettersByIndexAreSilent) {
	NULLShader shader;
	const int ints[4] = { 1, 2, 3, 4 };
	const float floats[16] = { };
	std::string log = capture_errors([&] {
		shader.setParameterBool(0,1);
		shader.setParameterInt(0,ints,4);
		// An index of -1 is what findParameter() returns for an unknown name, so its result can be
		// passed on unchecked.
		shader.setParameterFloat(-1,floats,16);
		shader.setParameterFloatArray(3,floats,4,4);
		shader.setParameterInt4(1,1,2,3,4);
		shader.setParameterFloat3(2,1.0f,2.0f,3.0f);
	});
	EXPECT_EQ(log, "");
}

TEST(NULLShaderTest, SettersByNameFindNothing) {
	NULLShader shader;
	Shader &base = shader;
	const int ints[1] = { 1 };
	const float floats[4] = { };
	struct Case {
		std::function<void()> call;
		const char *function;
	};
	// The sized setters report under the general name, as setParameterInt2() does with
	// setParameterInt. The lambdas hold the locals above by reference, so they must be run inside
	// this test.
	const Case cases[] = {
		{ [&] { shader.setParameterBool("s_flag",1); }, "setParameterBool" },
		{ [&] { shader.setParameterInt("s_count",ints,1); }, "setParameterInt" },
		{ [&] { shader.setParameterFloat("s_color",floats,4); }, "setParameterFloat" },
		{ [&] { shader.setParameterFloatArray("s_bones",floats,4,1); }, "setParameterFloatArray" },
		{ [&] { shader.setParameterInt2("s_count",1,2); }, "setParameterInt" },
		{ [&] { shader.setParameterFloat1("s_color",0.5f); }, "setParameterFloat" },
		// through the base, as a material calls it
		{ [&] { base.setParameterFloat("s_color",floats,4); }, "setParameterFloat" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.function);
		std::string log = capture_errors(c.call);
		// The message is matched in two halves, which leaves the parameter name between the quotes
		// open.
		EXPECT_NE(log.find(std::string("Shader::") + c.function + "(): can't find \""), std::string::npos) << log;
		EXPECT_NE(log.find("\" parameter\n"), std::string::npos) << log;
	}
}

TEST(NULLQueryTest, AlwaysAnsweredAndVisible) {
	NULLQuery query;
	// never started
	EXPECT_EQ(query.isCompleted(), 1);
	EXPECT_EQ(query.getResult(), 1);
	query.begin();
	EXPECT_EQ(query.isCompleted(), 1);
	EXPECT_EQ(query.getResult(), 1);
	query.end();
	EXPECT_EQ(query.getResult(), 1);
	char data[16];
	// No data is handed out even with room for 16 bytes, although the query counts as finished.
	EXPECT_EQ(query.getData(data,sizeof(data)), 0);
	query.clear();
	query.destroy();
	EXPECT_EQ(query.getResult(), 1);
}

namespace {

// counts the queries that the pool asks for
class CountingAsync : public NULLQueryAsync {
	public:
		// Mutable because create_query() is const and still has to count.
		mutable int made = 0;
	protected:
		Query *create_query() const override {
			made++;
			return NULLQueryAsync::create_query();
		}
};

} // namespace

TEST(NULLQueryTest, AsyncPoolReusesOneQueryEveryFrame) {
	CountingAsync async;
	for(int frame = 0; frame < 8; frame++) {
		SCOPED_TRACE(frame);
		async.begin();
		async.end();
		// every end completes the query just ended
		EXPECT_EQ(async.isCompleted(), 1);
		EXPECT_EQ(async.getResult(), 1);
		EXPECT_EQ(async.getData(nullptr,0), 0);
	}
	// A query is complete as soon as it ends, so the next begin() can take it again and eight
	// frames need just one.
	EXPECT_EQ(async.made, 1);
	async.destroy();
	// Destroying empties the pool: no finished query is left to report, and the next begin() has
	// to make a second one.
	EXPECT_EQ(async.isCompleted(), 0);
	async.begin();
	async.end();
	EXPECT_EQ(async.made, 2);
}
