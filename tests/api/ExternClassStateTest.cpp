// Host classes in saved states: objects the scripts own saved and made anew
// through the description's stream hooks, objects the host keeps saved as
// references, and engine images and streams crossing between host and
// scripts through their public interfaces.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/Buffer.h"
#include "engine/EngineFakes.h"
#include "engine/scripts/EngineInterpreter.h"
#include "image/Image.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClassObjects.h"
#include "world/NodeDummy.h"
#include "api/ExternClass.h"
#include "api/ExternFunction.h"
#include "api/Image.h"
#include "api/Interpreter.h"
#include "api/Node.h"
#include "api/Stream.h"

#include "ApiTestUtil.h"

using testing::HasSubstr;

namespace {

/* A counter with a label; the scripts make them. */
struct ExternClassStateCounter {
	static int alive;
	int value;
	std::string label;
	ExternClassStateCounter(int value, const char *label) : value(value), label(label ? label : "") { alive++; }
	~ExternClassStateCounter() { alive--; }
	int get() const { return value; }
	void set(int v) { value = v; }
	int length() const { return (int)label.size(); }
};
int ExternClassStateCounter::alive = 0;

ExternClassStateCounter *make_counter(int value) { return new ExternClassStateCounter(value, "made"); }

/* Writes the value and the label through the stream it is given. */
class CounterClass : public Velmora::ExternClass<ExternClassStateCounter> {
	public:
		int isSaveRestoreState() const override { return 1; }
		void saveState(Velmora::Ptr<Velmora::Stream> stream, void *object) const override {
			const ExternClassStateCounter *c = static_cast<const ExternClassStateCounter*>(object);
			counters.push_back(stream.getCounter());
			stream->writeInt(c->value);
			stream->writeString(c->label.c_str());
			saves++;
			if(keep) kept = stream;
		}
		void *restoreState(Velmora::Ptr<Velmora::Stream> stream) const override {
			restores++;
			int value = stream->readInt();
			std::string label = stream->readString();
			if(label == "lost") return nullptr;
			return new ExternClassStateCounter(value, label.c_str());
		}
		mutable int saves = 0;
		mutable int restores = 0;
		mutable std::vector<int> counters;
		int keep = 0;
		mutable Velmora::Ptr<Velmora::Stream> kept;
};

/* Scripts own a counter that dies with its last reference. */
class Managed : public Velmora::ExternFunctionBase {
	public:
		Managed() : ExternFunctionBase(1, "") { }
		Velmora::Variable run(const Velmora::Variable *args) override {
			return Velmora::Variable(typeid(ExternClassStateCounter*), new ExternClassStateCounter(args[0].getInt(), "managed"), 1, 1);
		}
};

/* Lamps stay the host's: a saved state names them by number. */
struct Lamp {
	int id;
	int getId() const { return id; }
};
Lamp lamps[3] = { { 0 }, { 1 }, { 2 } };
Lamp *lamp(int id) { return (id >= 0 && id < 3) ? &lamps[id] : nullptr; }

class LampClass : public Velmora::ExternClass<Lamp> {
	public:
		int isSaveRestorePointer() const override { return 1; }
		void savePointer(Velmora::Ptr<Velmora::Stream> stream, void *object) const override {
			stream->writeInt(static_cast<Lamp*>(object)->id);
		}
		void *restorePointer(Velmora::Ptr<Velmora::Stream> stream) const override {
			restores++;
			return lamp(stream->readInt());
		}
		mutable int restores = 0;
};

/* A lamp seen through a second exported base that would also name it. */
struct Spot : public Lamp { };
Spot spot;
Spot *get_spot() { return &spot; }

class ForgetfulClass : public Velmora::ExternClass<Lamp> {
	public:
		int isSaveRestorePointer() const override { return 1; }
		void savePointer(Velmora::Ptr<Velmora::Stream> stream, void*) const override { stream->writeInt(-1); }
		void *restorePointer(Velmora::Ptr<Velmora::Stream> stream) const override {
			stream->readInt();
			return nullptr;
		}
};

/* Engine images and streams handed between host and scripts. */
Velmora::Image *host_image = nullptr;
Velmora::Stream *host_stream = nullptr;
std::vector<int> extern_class_state_seen_equal;

Velmora::Image *get_image() { return host_image; }
Velmora::Stream *get_stream() { return host_stream; }

// every wrapper that arrives is new and the host's to release
int image_width(Velmora::Image *image) {
	if(image == nullptr) return -1;
	extern_class_state_seen_equal.push_back(host_image != nullptr && *image == *host_image && image != host_image);
	int ret = image->getWidth();
	Velmora::Image::release(image);
	return ret;
}

int stream_put(Velmora::Stream *stream, int value) {
	if(stream == nullptr) return -1;
	int ret = stream->writeInt(value);
	Velmora::Stream::release(stream);
	return ret;
}

/* Engine nodes handed between host and scripts. */
Velmora::Node *host_node = nullptr;

Velmora::Node *get_node() { return host_node; }

// the name of a node that arrives, and a rename that the host makes on it
const char *node_rename(Velmora::Node *node, const char *name) {
	if(node == nullptr) return "none";
	static std::string old;
	old = node->getName();
	node->setName(name);
	Velmora::Node::release(node);
	return old.c_str();
}

// the name form: a value built by the host from the interface object
Velmora::Variable node_by_name() { return Velmora::Variable("Node", host_node); }

using test_common::raised;

class ExternClassStateTest : public api_test::ExportFixture {
	protected:
		void SetUp() override {
			ExportFixture::SetUp();
			ExternClassStateCounter::alive = 0;
			extern_class_state_seen_equal.clear();
			counters.addConstructor(make_counter);
			counters.addConstructor<int, const char*>();
			counters.addFunction("get", &ExternClassStateCounter::get);
			counters.addFunction("set", &ExternClassStateCounter::set);
			counters.addFunction("length", &ExternClassStateCounter::length);
			lamps_class.addFunction("getId", &Lamp::getId);
			forgetful.addFunction("forgotten", &Lamp::getId);
			spots.addBaseClass(&forgetful);
			spots.addBaseClass(&lamps_class);
		}
		void add(const char *name, Velmora::ExternFunctionBase *function) {
			functions.emplace_back(function);
			Velmora::Interpreter::addExternFunction(name, function);
		}
		
		static int run(EngineInterpreter &h, const char *name) { return run_int(h, name); }
		
		CounterClass counters;
		LampClass lamps_class;
		ForgetfulClass forgetful;
		Velmora::ExternClass<Spot> spots;
		std::vector<std::unique_ptr<Velmora::ExternFunctionBase>> functions;
};

} // namespace

/******************************************************************************\
*
* Objects the scripts own
*
\******************************************************************************/

TEST_F(ExternClassStateTest, ConstructedObjectsComeBackThroughTheHostsHooks) {
	Velmora::Interpreter::addExternClass("Counter", &counters);
	add("managed", new Managed());
	auto h = host(
		"Counter a; Counter m; Counter gone;\n"
		"int make() { a = new Counter(5, \"plain\"); m = managed(7); gone = new Counter(9); delete gone; return 1; }\n"
		"int change() { a.set(50); m.set(70); return 1; }\n"
		"int sum() { return a.get() + m.get() * 100 + a.length() * 10000; }\n"
		"int dropManaged() { m = 0; return 1; }\n"
		"int dropPlain() { a = 0; return 1; }\n");
	ASSERT_TRUE(h) << output();
	ASSERT_EQ(run(*h, "make"), 1);
	EXPECT_EQ(ExternClassStateCounter::alive, 2);
	
	Buffer buffer;
	ASSERT_EQ(h->saveState(buffer), 1) << output();
	// one hook call per live entry, each with its own handle and our copy
	EXPECT_EQ(counters.saves, 2);
	EXPECT_EQ(counters.counters, (std::vector<int>{ 2, 2 }));
	
	ASSERT_EQ(run(*h, "change"), 1);
	EXPECT_EQ(run(*h, "sum"), 50 + 7000 + 50000);
	buffer.seekSet(0);
	ASSERT_EQ(h->restoreState(buffer), 1) << output();
	EXPECT_EQ(counters.restores, 2);
	EXPECT_EQ(buffer.tell(), buffer.getSize());
	
	// the objects of before are gone, their saved twins took their places
	EXPECT_EQ(ExternClassStateCounter::alive, 2);
	EXPECT_EQ(run(*h, "sum"), 5 + 700 + 50000);
	ExternClassObjects *t = tables(*h, "Counter");
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(t->get_num_constructed_objects(), 3);
	EXPECT_EQ(t->get_constructed_object(2), nullptr);
	ExternClassStateCounter *plain = static_cast<ExternClassStateCounter*>(t->get_constructed_object(0));
	ExternClassStateCounter *owned = static_cast<ExternClassStateCounter*>(t->get_constructed_object(1));
	ASSERT_NE(plain, nullptr);
	ASSERT_NE(owned, nullptr);
	EXPECT_EQ(plain->label, "plain");
	EXPECT_EQ(owned->label, "managed");
	EXPECT_FALSE(t->is_managed_object(plain));
	EXPECT_TRUE(t->is_managed_object(owned));
	
	// only the managed one dies with its last reference
	ASSERT_EQ(run(*h, "dropManaged"), 1);
	EXPECT_EQ(ExternClassStateCounter::alive, 1);
	ASSERT_EQ(run(*h, "dropPlain"), 1);
	EXPECT_EQ(ExternClassStateCounter::alive, 1);
	h.reset();
	EXPECT_EQ(ExternClassStateCounter::alive, 0);
}

TEST_F(ExternClassStateTest, AStreamTheHostKeepsOutlivesTheSave) {
	Velmora::Interpreter::addExternClass("Counter", &counters);
	counters.keep = 1;
	auto h = host("Counter a;\nint make() { a = new Counter(3); return 1; }\n");
	ASSERT_TRUE(h) << output();
	ASSERT_EQ(run(*h, "make"), 1);
	Buffer buffer;
	ASSERT_EQ(h->saveState(buffer), 1) << output();
	// our copy went with the call; the wrapper is the host's alone now (its
	// engine stream was the save's and must not be used any more)
	ASSERT_NE(counters.kept.get(), nullptr);
	EXPECT_EQ(counters.kept.getCounter(), 1);
	counters.kept.clear();
}

TEST_F(ExternClassStateTest, ObjectsTheHooksDoNotMakeComeBackEmpty) {
	Velmora::Interpreter::addExternClass("Counter", &counters);
	auto h = host(
		"Counter a; Counter b; Counter c;\n"
		"int make() { a = new Counter(1, \"lost\"); b = new Counter(2, \"kept\"); c = a; return 1; }\n"
		"int nulls() { return (a == 0) + (b == 0) * 10 + (c == 0) * 100 + b.get() * 1000; }\n");
	ASSERT_TRUE(h) << output();
	ASSERT_EQ(run(*h, "make"), 1);
	Buffer buffer;
	ASSERT_EQ(h->saveState(buffer), 1) << output();
	buffer.seekSet(0);
	ASSERT_EQ(h->restoreState(buffer), 1) << output();
	EXPECT_EQ(counters.restores, 2);
	EXPECT_EQ(ExternClassStateCounter::alive, 1);
	// both values that pointed to the lost one read as null
	EXPECT_EQ(run(*h, "nulls"), 2101);
	ExternClassObjects *t = tables(*h, "Counter");
	EXPECT_EQ(t->get_num_constructed_objects(), 2);
	EXPECT_EQ(t->get_constructed_object(0), nullptr);
	h.reset();
	EXPECT_EQ(ExternClassStateCounter::alive, 0);
}

/******************************************************************************\
*
* Objects the host keeps
*
\******************************************************************************/

TEST_F(ExternClassStateTest, HostObjectsAreSavedAsTheHostNamesThem) {
	Velmora::Interpreter::addExternClass("Lamp", &lamps_class);
	add("lamp", Velmora::MakeExternFunction(lamp));
	auto h = host(
		"Lamp l;\n"
		"int takeOne() { l = lamp(1); return 1; }\n"
		"int takeTwo() { l = lamp(2); return 1; }\n"
		"int which() { return l.getId(); }\n");
	ASSERT_TRUE(h) << output();
	ASSERT_EQ(run(*h, "takeOne"), 1);
	EXPECT_EQ(run(*h, "which"), 1);
	
	Buffer buffer;
	ASSERT_EQ(h->saveState(buffer), 1) << output();
	ASSERT_EQ(run(*h, "takeTwo"), 1);
	EXPECT_EQ(run(*h, "which"), 2);
	buffer.seekSet(0);
	ASSERT_EQ(h->restoreState(buffer), 1) << output();
	EXPECT_GE(lamps_class.restores, 1);
	EXPECT_EQ(run(*h, "which"), 1);
}

TEST_F(ExternClassStateTest, TheBaseThatSavedAReferenceAloneReadsItBack) {
	Velmora::Interpreter::addExternClass("Forgetful", &forgetful);
	Velmora::Interpreter::addExternClass("Lamp", &lamps_class);
	Velmora::Interpreter::addExternClass("Spot", &spots);
	add("get_spot", Velmora::MakeExternFunction(get_spot));
	auto h = host(
		"Spot s; int after = 42;\n"
		"int take() { s = get_spot(); return 1; }\n"
		"int check() { return (s == 0) + after; }\n");
	ASSERT_TRUE(h) << output();
	ASSERT_EQ(run(*h, "take"), 1);
	Buffer buffer;
	ASSERT_EQ(h->saveState(buffer), 1) << output();
	buffer.seekSet(0);
	ASSERT_EQ(h->restoreState(buffer), 1) << output();
	// the first base wrote the reference and found nothing: the second base
	// never reads, so the rest of the state is intact
	EXPECT_EQ(lamps_class.restores, 0);
	EXPECT_EQ(run(*h, "check"), 43);
}

/******************************************************************************\
*
* Engine images and streams in script values
*
\******************************************************************************/

TEST_F(ExternClassStateTest, ImagesCrossAsTheEngineImageBehindTheWrapper) {
	add("get_image", Velmora::MakeExternFunction(get_image));
	add("image_width", Velmora::MakeExternFunction(image_width));
	auto h = host(
		"int widths() { Image i = get_image(); return i.getWidth() * 100 + image_width(i); }\n"
		"int none() { return image_width(0); }\n");
	ASSERT_TRUE(h) << output();
	host_image = Velmora::Image::create_image();
	ASSERT_EQ(host_image->create2D(7, 3, IMAGE_FORMAT_RGBA8, 1), 1);
	
	// the script sees the engine image through the engine's own class
	EXPECT_EQ(run(*h, "widths"), 707) << output();
	EXPECT_EQ(extern_class_state_seen_equal, (std::vector<int>{ 1 }));
	EXPECT_EQ(run(*h, "none"), -1);
	
	// both forms by hand: the value holds the engine image, and taking it out
	// gives a new wrapper of it
	::Interpreter::set(h->getInterpreter());
	{
		Velmora::Variable by_type(typeid(Velmora::Image*), host_image);
		Velmora::Variable by_name("Image", host_image);
		Velmora::Variable empty(typeid(Velmora::Image*), nullptr);
		EXPECT_EQ(by_type.getExternClassType(), typeid(::Image*));
		EXPECT_EQ(by_name.getExternClassObject(typeid(::Image*)), Velmora::GetImageInterface(host_image));
		Velmora::Image *out = static_cast<Velmora::Image*>(by_type.getExternClassObject(typeid(Velmora::Image*)));
		ASSERT_NE(out, nullptr);
		EXPECT_NE(out, host_image);
		EXPECT_TRUE(*out == *host_image);
		Velmora::Image::release(out);
		EXPECT_EQ(empty.getExternClassObject(typeid(Velmora::Image*)), nullptr);
		EXPECT_EQ(Velmora::Variable().getExternClassObject(typeid(Velmora::Image*)), nullptr);
		// a value of another class is not an image
		Velmora::Variable number(3);
		EXPECT_THAT(raised([&]() { number.getExternClassObject(typeid(Velmora::Image*)); }), HasSubstr("can't convert int"));
	}
	::Interpreter::set(saved);
	h.reset();
	// the scripts never owned the host's image
	EXPECT_EQ(host_image->getWidth(), 7);
	Velmora::Image::release(host_image);
	host_image = nullptr;
}

TEST_F(ExternClassStateTest, StreamsCrossAsTheEngineStreamBehindTheWrapper) {
	add("get_stream", Velmora::MakeExternFunction(get_stream));
	add("stream_put", Velmora::MakeExternFunction(stream_put));
	std::string path = dir.file("out.bin");
	auto h = host(
		"int fill() { Stream s = get_stream(); s.writeInt(77); return stream_put(s, 78); }\n"
		"int file() {\n"
		"	File f = new File(\"" + path + "\", \"wb\");\n"
		"	int ret = stream_put(f, 99);\n"
		"	f.close();\n"
		"	delete f;\n"
		"	return ret;\n"
		"}\n");
	ASSERT_TRUE(h) << output();
	Velmora::Buffer *buffer = Velmora::Buffer::create_buffer();
	host_stream = buffer;
	
	EXPECT_EQ(run(*h, "fill"), 1) << output();
	buffer->seekSet(0);
	EXPECT_EQ(buffer->readInt(), 77);
	EXPECT_EQ(buffer->readInt(), 78);
	
	// a script's file reaches the host as a stream
	EXPECT_EQ(run(*h, "file"), 1) << output();
	std::ifstream in(path, std::ios::binary);
	int value = 0;
	in.read(reinterpret_cast<char*>(&value), 4);
	EXPECT_EQ(value, 99);
	
	::Interpreter::set(h->getInterpreter());
	{
		Velmora::Variable by_name("Stream", static_cast<Velmora::Stream*>(buffer));
		Velmora::Stream *out = static_cast<Velmora::Stream*>(by_name.getExternClassObject(typeid(Velmora::Stream*)));
		ASSERT_NE(out, nullptr);
		EXPECT_TRUE(*out == *buffer);
		Velmora::Stream::release(out);
	}
	::Interpreter::set(saved);
	h.reset();
	Velmora::Buffer::release(buffer);
	host_stream = nullptr;
}

/* Nodes cross like images: the script holds the engine node behind the
 * host's interface object, under the engine's Node class, in all three
 * forms; node methods called by the script work on the real node.
 */
TEST_F(ExternClassStateTest, NodesCrossAsTheEngineNodeBehindTheWrapper) {
	add("get_node", Velmora::MakeExternFunction(get_node));
	add("node_rename", Velmora::MakeExternFunction(node_rename));
	add("node_by_name", Velmora::MakeExternFunction(node_by_name));
	auto h = host(
		"string typed() { Node n = get_node(); string ret = n.getName(); n.setName(\"script\"); return ret + \" \" + node_rename(n, \"host\"); }\n"
		"string named() { Node n = node_by_name(); string ret = n.getName(); n.setName(\"named\"); return ret; }\n"
		"string none() { return node_rename(0, \"x\"); }\n");
	ASSERT_TRUE(h) << output();
	NodeDummy node;
	node.setName("first");
	host_node = Velmora::MakeNodeInterface(&node);
	
	::Variable ret = h->getInterpreter()->runFunction("typed");
	ASSERT_EQ(ret.getType(), VARIABLE_STRING) << output();
	EXPECT_STREQ(ret.getString(), "first script");
	EXPECT_STREQ(node.getName(), "host");
	ret = h->getInterpreter()->runFunction("named");
	ASSERT_EQ(ret.getType(), VARIABLE_STRING) << output();
	EXPECT_STREQ(ret.getString(), "host");
	EXPECT_STREQ(node.getName(), "named");
	ret = h->getInterpreter()->runFunction("none");
	EXPECT_STREQ(ret.getString(), "none");
	
	::Interpreter::set(h->getInterpreter());
	{
		Velmora::Variable by_type(typeid(Velmora::Node*), host_node);
		Velmora::Variable by_name("Node", host_node);
		Velmora::Variable empty(typeid(Velmora::Node*), nullptr);
		EXPECT_EQ(by_type.getExternClassType(), typeid(::Node*));
		EXPECT_EQ(by_name.getExternClassType(), typeid(::Node*));
		EXPECT_EQ(by_type.getExternClassObject(typeid(::Node*)), &node);
		EXPECT_EQ(by_name.getExternClassObject(typeid(::Node*)), &node);
		for(Velmora::Variable *v : { &by_type, &by_name }) {
			Velmora::Node *out = static_cast<Velmora::Node*>(v->getExternClassObject(typeid(Velmora::Node*)));
			ASSERT_NE(out, nullptr);
			EXPECT_NE(out, host_node);
			EXPECT_TRUE(*out == *host_node);
			Velmora::Node::release(out);
		}
		EXPECT_EQ(empty.getExternClassObject(typeid(Velmora::Node*)), nullptr);
		EXPECT_EQ(Velmora::Variable().getExternClassObject(typeid(Velmora::Node*)), nullptr);
		Velmora::Variable number(3);
		EXPECT_THAT(raised([&]() { number.getExternClassObject(typeid(Velmora::Node*)); }), HasSubstr("can't convert int"));
	}
	::Interpreter::set(saved);
	h.reset();
	// the scripts never owned the node
	EXPECT_STREQ(node.getName(), "named");
	Velmora::Node::release(host_node);
	host_node = nullptr;
}
