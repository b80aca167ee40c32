// The host's handles on script arrays: a vector and a map array that a script
// hands over by id, edited through the handles and read back by the script.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "api/Array.h"
#include "api/Variable.h"

#include "ApiTestUtil.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternFunction.h"

namespace {

typedef Velmora::Variable ArrayValue;

using api_test::raised;

// the id of the last array a script handed to "capture"
int captured = -1;
int capture(int id) {
	captured = id;
	return id;
}

/* A loaded script with a vector array "v" and a map array "m", its
 * interpreter current for the test; vec() and map() give handles on them.
 */
class ApiArray : public ::testing::Test {
	protected:
		void SetUp() override {
			saved = Interpreter::get();
			interpreter = new Interpreter();
			interpreter->addExternFunction("capture",MakeExternFunction(&capture,"[]"));
			std::string path = testing::TempDir() + "velmora_api_array_" + std::to_string(getpid()) + ".cpp";
			{
				std::ofstream file(path,std::ios::binary);
				file << "int v[0];\n"
					"int m[];\n"
					"int vid() { return capture(v); }\n"
					"int mid() { return capture(m); }\n"
					"int fill() { v.clear(); v.append(5); v.append(7); v.append(7); return v.size(); }\n"
					"int count() { return v.size() * 100 + m.size(); }\n"
					"string show() { string s = \"\"; for(int i = 0; i < v.size(); i++) s += typeinfo(v[i]) + \";\"; return s; }\n";
			}
			testing::internal::CaptureStderr();
			int ok = interpreter->load(path.c_str(),nullptr);
			std::string log = testing::internal::GetCapturedStderr();
			std::remove(path.c_str());
			ASSERT_EQ(ok,1) << log;
			vector_id = run("vid").getInt();
			map_id = run("mid").getInt();
			interpreter->push_state();
		}
		void TearDown() override {
			interpreter->pop_state();
			delete interpreter;
			Interpreter::set(saved);
		}
		
		::Variable run(const char *name) {
			testing::internal::CaptureStderr();
			::Variable ret = interpreter->runFunction(name);
			std::string log = testing::internal::GetCapturedStderr();
			EXPECT_EQ(log,"") << name;
			return ret;
		}
		
		Velmora::ArrayVector vec() { return Velmora::ArrayVector(&interpreter->getArrayVector(vector_id)); }
		Velmora::ArrayMap map() { return Velmora::ArrayMap(&interpreter->getArrayMap(map_id)); }
		
		Interpreter *saved;
		Interpreter *interpreter;
		int vector_id;
		int map_id;
};

} // namespace

/******************************************************************************\
*
* ArrayVector
*
\******************************************************************************/

TEST_F(ApiArray, VectorReadsFindsAndEditsTheScriptsArray) {
	ASSERT_EQ(run("fill").getInt(),3);
	Velmora::ArrayVector v = vec();
	EXPECT_EQ(v.size(),3);
	EXPECT_EQ(v.get(0).getInt(),5);
	EXPECT_EQ(v.find(ArrayValue(7)),1);
	EXPECT_EQ(v.find(ArrayValue(9)),-1);
	EXPECT_EQ(v.find(ArrayValue(5.0f)),0);
	
	v.set(2,ArrayValue("x"));
	v.append(ArrayValue(1.5f));
	EXPECT_EQ(std::string(run("show").getStringSafe()),"int: 5;int: 7;string: \"x\";float: 1.5;");
	
	v.remove(1);
	EXPECT_EQ(std::string(run("show").getStringSafe()),"int: 5;string: \"x\";float: 1.5;");
	v.clear();
	EXPECT_EQ(run("count").getInt(),0);
}

TEST_F(ApiArray, VectorInsertsBeforeAPosition) {
	run("fill");
	Velmora::ArrayVector v = vec();
	v.append(0,ArrayValue(1));
	EXPECT_EQ(std::string(run("show").getStringSafe()),"int: 1;int: 5;int: 7;int: 7;");
	// at the size: the end
	v.append(4,ArrayValue(2));
	v.append(2,ArrayValue(3));
	EXPECT_EQ(std::string(run("show").getStringSafe()),"int: 1;int: 5;int: 3;int: 7;int: 7;int: 2;");
}

TEST_F(ApiArray, VectorResizeFillsNewStorageWithZero) {
	Velmora::ArrayVector v = vec();
	v.resize(40);
	EXPECT_EQ(v.size(),40);
	for(int i = 0; i < 40; i++) {
		EXPECT_EQ(v.get(i).getType(),0);
		EXPECT_EQ(v.get(i).getInt(),0);
	}
	v.set(39,ArrayValue(8));
	v.resize(10);
	EXPECT_EQ(run("count").getInt(),1000);
	// within the storage the slot comes back as it was
	v.resize(40);
	EXPECT_EQ(v.get(39).getInt(),8);
}

TEST_F(ApiArray, CopiedHandlesAddressOneArray) {
	Velmora::ArrayVector a = vec();
	Velmora::ArrayVector b(a);
	Velmora::ArrayVector c;
	c = a;
	a.append(ArrayValue(4));
	EXPECT_EQ(b.size(),1);
	EXPECT_EQ(c.get(0).getInt(),4);
	
	Velmora::ArrayMap m = map();
	Velmora::ArrayMap n(m);
	Velmora::ArrayMap o;
	o = n;
	m.set(ArrayValue(1),ArrayValue(2));
	EXPECT_EQ(o.size(),1);
	EXPECT_EQ(n.find(ArrayValue(1)).getInt(),2);
}

TEST_F(ApiArray, VectorIndexesOutsideTheArrayAreRefused) {
	run("fill");
	Velmora::ArrayVector v = vec();
	const struct {
		const char *name;
		std::function<void()> run;
		const char *message;
	} cases[] = {
		{ "get -1", [&]() { v.get(-1); }, "Velmora::ArrayVector::get(): bad array index -1\n" },
		{ "get size", [&]() { v.get(3); }, "Velmora::ArrayVector::get(): bad array index 3\n" },
		{ "set size", [&]() { v.set(3,ArrayValue(1)); }, "Velmora::ArrayVector::set(): bad array index 3\n" },
		{ "insert past the end", [&]() { v.append(4,ArrayValue(1)); }, "Velmora::ArrayVector::append(): bad array index 4\n" },
		{ "insert -1", [&]() { v.append(-1,ArrayValue(1)); }, "Velmora::ArrayVector::append(): bad array index -1\n" },
		{ "remove size", [&]() { v.remove(3); }, "Velmora::ArrayVector::remove(): bad array index 3\n" },
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(raised(c.run),c.message);
	}
	EXPECT_EQ(std::string(run("show").getStringSafe()),"int: 5;int: 7;int: 7;");
}

TEST(ApiArrayHandle, HandlesWithoutAnArrayAreRefused) {
	Velmora::ArrayVector v;
	Velmora::ArrayMap m;
	EXPECT_EQ(raised([&]() { v.size(); }),"Velmora::ArrayVector::size(): array is NULL\n");
	EXPECT_EQ(raised([&]() { v.append(ArrayValue(1)); }),"Velmora::ArrayVector::append(): array is NULL\n");
	EXPECT_EQ(raised([&]() { m.get(ArrayValue(1)); }),"Velmora::ArrayMap::get(): array is NULL\n");
	EXPECT_EQ(raised([&]() { m.find(ArrayValue(1)); }),"Velmora::ArrayMap::find(): array is NULL\n");
}

/******************************************************************************\
*
* ArrayMap
*
\******************************************************************************/

TEST_F(ApiArray, MapGetAddsAnAbsentKeyAndFindDoesNot) {
	Velmora::ArrayMap m = map();
	const ArrayValue &got = m.get(ArrayValue("a"));
	EXPECT_EQ(got.getType(),0);
	EXPECT_EQ(got.getInt(),0);
	EXPECT_EQ(m.size(),1);
	const ArrayValue &found = m.find(ArrayValue("b"));
	EXPECT_EQ(found.getInt(),-1);
	EXPECT_EQ(m.size(),1);
	EXPECT_EQ(&got,&found);
	EXPECT_EQ(run("count").getInt(),1);
}

TEST_F(ApiArray, MapStoresReplacesAndRemoves) {
	Velmora::ArrayMap m = map();
	m.set(ArrayValue(3),ArrayValue("three"));
	m.append(ArrayValue(1),ArrayValue("one"));
	m.set(ArrayValue(2),ArrayValue(2.5f));
	m.append(ArrayValue(3),ArrayValue("THREE"));
	EXPECT_EQ(m.size(),3);
	EXPECT_STREQ(m.get(ArrayValue(3)).getString(),"THREE");
	EXPECT_STREQ(m.find(ArrayValue(1)).getString(),"one");
	EXPECT_EQ(m.find(ArrayValue(2)).getFloat(),2.5f);
	// a float key equal to an int key names the same pair
	EXPECT_STREQ(m.find(ArrayValue(1.0f)).getString(),"one");
	m.remove(ArrayValue(2));
	m.remove(ArrayValue(9));
	EXPECT_EQ(m.size(),2);
	EXPECT_EQ(m.find(ArrayValue(2)).getInt(),-1);
	m.clear();
	EXPECT_EQ(m.size(),0);
	EXPECT_EQ(run("count").getInt(),0);
}

// keys within 1e-6 of each other are two pairs, and find tells them apart
TEST_F(ApiArray, MapFindTellsCloseFloatKeysApart) {
	Velmora::ArrayMap m = map();
	float one = 1.0f;
	float near = nextafterf(nextafterf(one,2.0f),2.0f);
	m.set(ArrayValue(near),ArrayValue("near"));
	m.set(ArrayValue(one),ArrayValue("one"));
	EXPECT_EQ(m.size(),2);
	EXPECT_STREQ(m.find(ArrayValue(one)).getString(),"one");
	EXPECT_STREQ(m.find(ArrayValue(near)).getString(),"near");
	m.remove(ArrayValue(near));
	EXPECT_EQ(m.find(ArrayValue(near)).getInt(),-1);
	EXPECT_STREQ(m.find(ArrayValue(one)).getString(),"one");
}

TEST_F(ApiArray, MapFindWalksManyKeys) {
	Velmora::ArrayMap m = map();
	for(int i = 0; i < 100; i++) m.set(ArrayValue((i * 37) % 100),ArrayValue(i));
	for(int i = 0; i < 100; i++) {
		EXPECT_EQ(m.find(ArrayValue((i * 37) % 100)).getInt(),i);
	}
	EXPECT_EQ(m.find(ArrayValue(100)).getInt(),-1);
	EXPECT_EQ(m.size(),100);
}
