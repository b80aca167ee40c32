// Classes a host exports: construction and deletion from scripts, ownership
// (constructed, managed, handed-in objects), reference counts, constructor
// and member selection, base classes, the adapter's object tables and their
// errors, saved states, and the reference-counted handle Velmora::Ptr.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Buffer.h"
#include "engine/EngineFakes.h"
#include "engine/scripts/EngineInterpreter.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClassObjects.h"
#include "api/ExternClass.h"
#include "api/ExternFunction.h"
#include "api/Interpreter.h"
#include "api/Ptr.h"

#include "ApiTestUtil.h"

#include "common/ScriptError.h"

using testing::HasSubstr;

namespace {

/* Native classes that count their objects. A box is a shape. */
struct Shape {
	static int alive;
	static int destroyed;
	static std::vector<Shape*> made;
	int size;
	explicit Shape(int size = 0) : size(size) { alive++; made.push_back(this); }
	virtual ~Shape() { alive--; destroyed++; }
	int getSize() const { return size; }
	void setSize(int s) { size = s; }
	int kind() { return 1; }
};
int Shape::alive = 0;
int Shape::destroyed = 0;
std::vector<Shape*> Shape::made;

struct Box : public Shape {
	Box(int size, int depth) : Shape(size), depth(depth) { }
	int getDepth() const { return depth; }
	int kind() { return 2; }
	int depth;
};

// a shape the host keeps for itself
Shape *kept_shape = nullptr;
Shape *hand_in() { return kept_shape; }
int size_of(Shape *shape) { return shape ? shape->size : -1; }
int is_null(Shape *shape) { return shape == nullptr; }

/* Makes a shape that the scripts own, managed when the second argument says so. */
class Owned : public Velmora::ExternFunctionBase {
	public:
		Owned() : ExternFunctionBase(2, ",0") { }
		Velmora::Variable run(const Velmora::Variable *args) override {
			return Velmora::Variable(typeid(Shape*), new Shape(args[0].getInt()), 1, args[1].getInt());
		}
};

/* A description written by hand: a pair whose one constructor takes two
 * arguments with a default for the second; a negative first argument makes
 * the constructor return null. State support can be claimed.
 */
struct Pair {
	static int alive;
	int a, b;
	Pair(int a, int b) : a(a), b(b) { alive++; }
	~Pair() { alive--; }
};
int Pair::alive = 0;

class PairClass : public Velmora::ExternClassBase {
	public:
		const std::type_info &getClassType() const override { return typeid(Pair*); }
		const std::type_info &getConstClassType() const override { return typeid(const Pair*); }
		int isSaveRestoreState() const override { return state; }
		void saveState(Velmora::Ptr<Velmora::Stream>, void*) const override { }
		void *restoreState(Velmora::Ptr<Velmora::Stream>) const override { return nullptr; }
		int isSaveRestorePointer() const override { return pointer; }
		void savePointer(Velmora::Ptr<Velmora::Stream>, void*) const override { }
		void *restorePointer(Velmora::Ptr<Velmora::Stream>) const override { return nullptr; }
		int getNumBases() const override { return (int)bases.size(); }
		Velmora::ExternClassBase *getBase(int index) const override { return bases[index]; }
		int getNumConstructors() const override { return 1; }
		int getConstructorNumArgs(int) const override { return 2; }
		const char *getConstructorArgs(int) const override { return ",0"; }
		void *runConstructor(int, const Velmora::Variable *args) override {
			seen = { args[0].getInt(), args[1].getInt() };
			if(seen[0] < 0) return nullptr;
			return new Pair(seen[0], seen[1]);
		}
		void runDestructor(void *object) override { destructors++; delete static_cast<Pair*>(object); }
		int getNumFunctions() const override { return 1; }
		const char *getFunctionName(int) const override { return "sum"; }
		int getFunctionNumArgs(int) const override { return 1; }
		const char *getFunctionArgs(int) const override { return ""; }
		Velmora::Variable runFunction(void *object, int, const Velmora::Variable *args) override {
			Pair *p = static_cast<Pair*>(object);
			return Velmora::Variable(p->a + p->b + args[0].getInt());
		}
		int state = 0;
		int pointer = 0;
		int destructors = 0;
		std::vector<int> seen;
		std::vector<Velmora::ExternClassBase*> bases;
};

using test_common::raised;

/* Shapes and boxes exported with the host-side templates, the helper
 * functions, and hosts created on demand.
 */
class ExternClassExportTest : public api_test::ExportFixture {
	protected:
		void SetUp() override {
			ExportFixture::SetUp();
			Shape::alive = 0;
			Shape::destroyed = 0;
			Shape::made.clear();
			Pair::alive = 0;
			
			shapes.addConstructor<>();
			shapes.addConstructor<int>();
			shapes.addFunction("getSize", &Shape::getSize);
			shapes.addFunction("setSize", &Shape::setSize);
			shapes.addFunction("kind", &Shape::kind);
			boxes.addConstructor<int, int>(",0");
			boxes.addFunction("getDepth", &Box::getDepth);
			boxes.addFunction("kind", &Box::kind);
			boxes.addBaseClass(&shapes);
			functions.emplace_back(Velmora::MakeExternFunction(hand_in));
			functions.emplace_back(Velmora::MakeExternFunction(size_of));
			functions.emplace_back(Velmora::MakeExternFunction(is_null));
			functions.emplace_back(new Owned());
		}
		void exportShapes() {
			Velmora::Interpreter::addExternClass("Shape", &shapes);
			Velmora::Interpreter::addExternClass("Box", &boxes);
			const char *names[] = { "hand_in", "size_of", "is_null", "owned" };
			for(int i = 0; i < 4; i++) Velmora::Interpreter::addExternFunction(names[i], functions[i].get());
		}
		
		static int run(EngineInterpreter &h, const char *name) { return run_int(h, name); }
		
		Velmora::ExternClass<Shape> shapes;
		Velmora::ExternClass<Box> boxes;
		std::vector<std::unique_ptr<Velmora::ExternFunctionBase>> functions;
};

} // namespace

/******************************************************************************\
*
* Construction and ownership
*
\******************************************************************************/

TEST_F(ExternClassExportTest, DeletedObjectsFreeTheirSlotForANewInstance) {
	exportShapes();
	auto h = host(
		"Shape a; Shape b; Shape c; Shape copy; Shape d;\n"
		"int make() { a = new Shape(1); b = new Shape(2); c = new Shape(3); copy = b; return a.getSize() + b.getSize() * 10 + c.getSize() * 100; }\n"
		"int remove() { delete b; return is_null(copy); }\n"
		"int again() { d = new Shape(4); return is_null(copy) * 10 + size_of(d); }\n");
	ASSERT_TRUE(h) << output();
	ExternClassObjects *t = tables(*h, "Shape");
	ASSERT_NE(t, nullptr);
	
	EXPECT_EQ(run(*h, "make"), 321);
	ASSERT_EQ(Shape::made.size(), 3u);
	EXPECT_EQ(t->get_num_constructed_objects(), 3);
	EXPECT_EQ(t->find_object(Shape::made[1]), 1);
	EXPECT_EQ(t->get_instance(1), 1);
	
	EXPECT_EQ(run(*h, "remove"), 1);
	EXPECT_EQ(Shape::destroyed, 1);
	EXPECT_EQ(Shape::alive, 2);
	
	EXPECT_EQ(run(*h, "again"), 14);
	ASSERT_EQ(Shape::made.size(), 4u);
	EXPECT_EQ(t->find_constructed_object(Shape::made[3]), 1);
	EXPECT_EQ(t->find_object(Shape::made[3]), 1);
	EXPECT_EQ(t->get_instance(1), 3);
	EXPECT_EQ(t->get_next_instance(), 4);
	EXPECT_EQ(Shape::destroyed, 1);
	
	// the host's exit clears the interpreter: the scripts' objects go with it
	h.reset();
	EXPECT_EQ(Shape::alive, 0);
	EXPECT_EQ(Shape::destroyed, 4);
}

TEST_F(ExternClassExportTest, ManagedObjectsDieWithTheirLastReference) {
	exportShapes();
	auto h = host(
		"Shape keep; Shape loose;\n"
		"int make() { keep = owned(5, 1); loose = owned(6); return 1; }\n"
		"int sizes() { return size_of(keep) + size_of(loose) * 10; }\n"
		"int drop() { keep = 0; loose = 0; return 1; }\n");
	ASSERT_TRUE(h) << output();
	ExternClassObjects *t = tables(*h, "Shape");
	ASSERT_NE(t, nullptr);
	
	EXPECT_EQ(run(*h, "make"), 1);
	ASSERT_EQ(Shape::made.size(), 2u);
	Shape *managed = Shape::made[0];
	Shape *unmanaged = Shape::made[1];
	EXPECT_TRUE(t->is_managed_object(managed));
	EXPECT_FALSE(t->is_managed_object(unmanaged));
	int held = t->get_counter(t->find_object(managed));
	EXPECT_GE(held, 1);
	
	// a call that takes the objects leaves no reference of its own behind
	EXPECT_EQ(run(*h, "sizes"), 65);
	EXPECT_EQ(t->get_counter(t->find_object(managed)), held);
	
	EXPECT_EQ(run(*h, "drop"), 1);
	EXPECT_EQ(Shape::destroyed, 1);
	EXPECT_EQ(t->find_object(managed), -1);
	EXPECT_NE(t->find_constructed_object(unmanaged), -1);
	
	h->clear();
	EXPECT_EQ(Shape::destroyed, 2);
	EXPECT_EQ(Shape::alive, 0);
}

TEST_F(ExternClassExportTest, HandedInObjectsStayTheHosts) {
	exportShapes();
	Shape mine(7);
	kept_shape = &mine;
	auto h = host(
		"Shape s;\n"
		"int take() { s = hand_in(); return s.getSize(); }\n"
		"int remove() { delete s; return 1; }\n"
		"int none() { return is_null(hand_in()); }\n");
	ASSERT_TRUE(h) << output();
	EXPECT_EQ(run(*h, "take"), 7);
	clear();
	EXPECT_EQ(run(*h, "remove"), 0);
	EXPECT_THAT(output(), HasSubstr("Velmora::ExternClassExport::destructor(): object is not constructed\n"));
	
	kept_shape = nullptr;
	EXPECT_EQ(run(*h, "none"), 1);
	h.reset();
	EXPECT_EQ(Shape::destroyed, 0);
	EXPECT_EQ(mine.size, 7);
}

TEST_F(ExternClassExportTest, ValuesMadeByTheHostTakeOwnershipAsAsked) {
	exportShapes();
	auto h = host("int nothing() { return 0; }\n");
	ASSERT_TRUE(h);
	ExternClassObjects *t = tables(*h, "Shape");
	::Interpreter::set(h->getInterpreter());
	{
		Shape *owned = new Shape(1);
		Shape *borrowed = new Shape(2);
		Velmora::Variable a(typeid(Shape*), owned, 1, 1);
		Velmora::Variable b(typeid(Shape*), borrowed, 0, 0);
		EXPECT_NE(t->find_constructed_object(owned), -1);
		EXPECT_TRUE(t->is_managed_object(owned));
		EXPECT_EQ(t->find_constructed_object(borrowed), -1);
		EXPECT_EQ(a.getExternClassObject(typeid(Shape*)), owned);
		// a second append of one object is refused
		EXPECT_THAT(raised([&]() { Velmora::Variable again(typeid(Shape*), owned, 1, 0); }), HasSubstr("object is already constructed"));
		a.setInt(0);
		EXPECT_EQ(Shape::destroyed, 1);
		b.setInt(0);
		EXPECT_EQ(Shape::destroyed, 1);
		// the host destroys its own object, after freeing its slots
		::Interpreter::removeExternObject(borrowed);
		delete borrowed;
	}
	::Interpreter::set(saved);
	h.reset();
	EXPECT_EQ(Shape::alive, 0);
}

/******************************************************************************\
*
* Constructors and members
*
\******************************************************************************/

TEST_F(ExternClassExportTest, ConstructorsAreChosenByCountThenByDefaults) {
	PairClass pairs;
	Velmora::Interpreter::addExternClass("Pair", &pairs);
	auto h = host(
		"int one() { Pair p = new Pair(5); int ret = p.sum(100); delete p; return ret; }\n"
		"int two() { Pair p = new Pair(5, 6); int ret = p.sum(100); delete p; return ret; }\n"
		"int none() { Pair p = new Pair(-1); return p.sum(1); }\n");
	ASSERT_TRUE(h) << output();
	EXPECT_EQ(run(*h, "one"), 105);
	EXPECT_EQ(pairs.seen, (std::vector<int>{ 5, 0 }));
	EXPECT_EQ(run(*h, "two"), 111);
	EXPECT_EQ(pairs.seen, (std::vector<int>{ 5, 6 }));
	EXPECT_EQ(pairs.destructors, 2);
	
	// a null object is accepted, and calls through it fail
	clear();
	EXPECT_EQ(run(*h, "none"), 0);
	EXPECT_THAT(output(), HasSubstr("Velmora::ExternClassExport::run_function(): object is NULL\n"));
	EXPECT_EQ(Pair::alive, 0);
	
	::ExternClassBase *binding = h->getInterpreter()->getExternClass("Pair");
	EXPECT_EQ(binding->get_constructor(2), 0);
	EXPECT_EQ(binding->get_constructor(1), 0);
	EXPECT_EQ(binding->get_function("sum", 1), 0);
	EXPECT_EQ(raised([&]() { binding->get_function("sum", 2); }), "Velmora::ExternClassExport::get_function(): can't find \"sum\" function with 2 arguments\n");
	EXPECT_EQ(raised([&]() { binding->get_function("other", 1); }), "Velmora::ExternClassExport::get_function(): can't find \"other\" function with 1 arguments\n");
	EXPECT_EQ(binding->get_info("Pair").get(), std::string("class Pair { };\n"));
}

TEST_F(ExternClassExportTest, AConstructorWithoutMatchFailsTheCompile) {
	exportShapes();
	EXPECT_FALSE(host("int main() { Shape s = new Shape(1, 2, 3); return 1; }\n"));
	EXPECT_THAT(output(), HasSubstr("Velmora::ExternClassExport::get_constructor(): can't find constructor with 3 arguments"));
	EXPECT_EQ(Shape::alive, 0);
}

TEST_F(ExternClassExportTest, DerivedClassesInheritTheBasesMembers) {
	exportShapes();
	auto h = host(
		"int own() { Box b = new Box(3, 4); int ret = b.getDepth() * 10 + b.kind(); delete b; return ret; }\n"
		"int inherited() { Box b = new Box(3); b.setSize(8); int ret = b.getSize() + size_of(b) * 10; delete b; return ret; }\n"
		"int through_base() { Shape s = new Box(5, 6); int ret = s.getSize() * 10 + s.kind(); delete s; return ret; }\n");
	ASSERT_TRUE(h) << output();
	EXPECT_EQ(run(*h, "own"), 42);
	EXPECT_EQ(run(*h, "inherited"), 88);
	// the declared type picks the member: the base's, on the box
	EXPECT_EQ(run(*h, "through_base"), 51);
	EXPECT_EQ(Shape::alive, 0);
	
	// own functions first, then the base's whole table
	::ExternClassBase *box = h->getInterpreter()->getExternClass("Box");
	std::vector<std::string> names;
	for(int i = 0; i < box->get_num_functions(); i++) names.push_back(box->get_function_name(i));
	EXPECT_EQ(names, (std::vector<std::string>{ "getDepth", "kind", "getSize", "setSize", "kind" }));
	EXPECT_EQ(box->get_function("kind", 0), 1);
	EXPECT_EQ(box->get_function("getSize", 0), 2);
	EXPECT_EQ(box->get_num_constructors(), 1);
	EXPECT_TRUE(box->isBaseClass(TypeInfo(typeid(Shape*))));
	EXPECT_TRUE(box->isBaseClass(TypeInfo(typeid(const Box*))));
	EXPECT_FALSE(box->isBaseClass(TypeInfo(typeid(Pair*))));
	EXPECT_EQ(box->getBaseClass(TypeInfo(typeid(Box*))), box);
	EXPECT_EQ(box->getBaseClass(TypeInfo(typeid(Pair*))), nullptr);
	// the base is the description's one adapter, shared by derived classes
	EXPECT_EQ(static_cast<void*>(box->getBaseClass(TypeInfo(typeid(Shape*)))), static_cast<void*>(shapes.get_export()));
}

TEST_F(ExternClassExportTest, ClassesOfOneNameOrTypeAreRefused) {
	exportShapes();
	Velmora::ExternClass<Shape> again;
	Velmora::Interpreter::addExternClass("Shape", &again);
	Velmora::Interpreter::addExternClass("Form", &shapes);
	EXPECT_EQ(Velmora::Interpreter::getExternClass("Shape"), &again);
	EXPECT_EQ(shapes.get_export(), shapes.get_export());
	clear();
	auto h = host("int main() { return 1; }\n");
	ASSERT_TRUE(h);
	EXPECT_THAT(output(), HasSubstr("Interpreter::addExternClass(): \"Shape\" class is already defined\n"));
	EXPECT_THAT(output(), HasSubstr("Interpreter::addExternClass(): \"Form\" class is already defined\n"));
	EXPECT_EQ(h->getInterpreter()->findExternClass("Form"), -1);
}

TEST_F(ExternClassExportTest, ACycleOfBasesIsBrokenAndLogged) {
	// a pair that derives from a class deriving from the pair
	struct Other : public PairClass {
		const std::type_info &getClassType() const override { return typeid(Shape*); }
		const std::type_info &getConstClassType() const override { return typeid(const Shape*); }
	} other;
	PairClass pairs;
	pairs.bases.push_back(&other);
	other.bases.push_back(&pairs);
	clear();
	Velmora::Interpreter::addExternClass("Pair", &pairs);
	EXPECT_THAT(output(), HasSubstr("can't derive from itself"));
	auto h = host("int main() { return 1; }\n");
	ASSERT_TRUE(h);
	::ExternClassBase *binding = h->getInterpreter()->getExternClass("Pair");
	ASSERT_NE(binding, nullptr);
	EXPECT_FALSE(binding->isBaseClass(TypeInfo(typeid(Box*))));
	EXPECT_EQ(run(*h, "main"), 1);
}

/******************************************************************************\
*
* Object tables
*
\******************************************************************************/

TEST_F(ExternClassExportTest, TableIndicesAreChecked) {
	exportShapes();
	auto h = host("Shape s;\nint make() { s = new Shape(1); return 1; }\n");
	ASSERT_TRUE(h);
	ASSERT_EQ(run(*h, "make"), 1);
	::ExternClassBase *t = h->getInterpreter()->getExternClass("Shape");
	int size = t->get_num_objects();
	EXPECT_EQ(size, 1);
	EXPECT_EQ(t->get_object(-1, 17), nullptr);
	EXPECT_EQ(t->get_instance(-1), 0);
	EXPECT_EQ(t->get_object(0, t->get_instance(0) + 1), nullptr);
	
	struct Case { std::function<void()> call; std::string message; } cases[] = {
		{ [&]() { t->get_object(size, 0); }, "Velmora::ExternClassExport::get_object(): bad object 1\n" },
		{ [&]() { t->get_object(-2, 0); }, "Velmora::ExternClassExport::get_object(): bad object -2\n" },
		{ [&]() { t->get_instance(size); }, "Velmora::ExternClassExport::get_instance(): bad object 1\n" },
		{ [&]() { t->remove_constructed_object(5); }, "Velmora::ExternClassExport::remove_constructed_object(): bad object 5\n" },
		{ [&]() { t->manage_constructed_object(-1); }, "Velmora::ExternClassExport::manage_constructed_object(): bad object -1\n" },
		{ [&]() { t->get_constructed_object(1); }, "Velmora::ExternClassExport::get_constructed_object(): bad object 1\n" },
		{ [&]() { t->get_constructor(4); }, "Velmora::ExternClassExport::get_constructor(): can't find constructor with 4 arguments\n" },
	};
	for(const Case &c : cases) EXPECT_EQ(raised(c.call), c.message);
	
	// a member call through a type that is no base of the class
	std::string message = raised([&]() { t->run_function(0, t->get_instance(0), 0, TypeInfo(typeid(Pair*)), h->getInterpreter()); });
	EXPECT_THAT(message, HasSubstr("Velmora::ExternClassExport::run_function(): can't find \""));
	EXPECT_THAT(message, HasSubstr("\" base class in \""));
	EXPECT_EQ(raised([&]() { t->run_function(-1, 0, 0, h->getInterpreter()); }), "Velmora::ExternClassExport::run_function(): object is NULL\n");
	EXPECT_EQ(Shape::alive, 1);
}

TEST_F(ExternClassExportTest, ClearingKeepsTheInstanceNumbers) {
	exportShapes();
	auto h = host("Shape s;\nint make() { s = new Shape(1); s = new Shape(2); return 1; }\n");
	ASSERT_TRUE(h);
	ASSERT_EQ(run(*h, "make"), 1);
	ExternClassObjects *t = tables(*h, "Shape");
	EXPECT_EQ(t->get_next_instance(), 2);
	h->clear();
	EXPECT_EQ(Shape::alive, 0);
	EXPECT_EQ(t->get_num_objects(), 0);
	EXPECT_EQ(t->get_num_constructed_objects(), 0);
	EXPECT_EQ(t->get_next_instance(), 2);
	// a clone starts afresh
	std::unique_ptr<::ExternClassBase> clone(t->clone());
	EXPECT_EQ(dynamic_cast<ExternClassObjects*>(clone.get())->get_next_instance(), 0);
}

/******************************************************************************\
*
* Saved states
*
\******************************************************************************/

TEST_F(ExternClassExportTest, ObjectsWithoutStateComeBackEmpty) {
	exportShapes();
	auto h = host(
		"Shape a; Shape m; Shape gone;\n"
		"int make() { a = new Shape(1); m = owned(2, 1); gone = new Shape(3); delete gone; return 1; }\n"
		"int check() { return is_null(a) + is_null(m) * 10; }\n"
		"int replace() { a = new Shape(4); return 1; }\n");
	ASSERT_TRUE(h) << output();
	ASSERT_EQ(run(*h, "make"), 1);
	ExternClassObjects *t = tables(*h, "Shape");
	EXPECT_EQ(t->get_num_constructed_objects(), 3);
	
	Buffer buffer;
	ASSERT_EQ(h->saveState(buffer), 1) << output();
	ASSERT_EQ(run(*h, "replace"), 1);
	buffer.seekSet(0);
	ASSERT_EQ(h->restoreState(buffer), 1) << output();
	
	// restoring destroyed every live object; the entries come back empty
	EXPECT_EQ(Shape::alive, 0);
	EXPECT_EQ(run(*h, "check"), 11);
	EXPECT_EQ(t->get_num_constructed_objects(), 3);
	for(int i = 0; i < 3; i++) EXPECT_EQ(t->get_constructed_object(i), nullptr);
	EXPECT_EQ(t->get_next_instance(), 3);
	// the freed index of the deleted object is reused first
	ASSERT_EQ(run(*h, "replace"), 1);
	EXPECT_EQ(t->find_constructed_object(Shape::made.back()), 2);
}

TEST_F(ExternClassExportTest, SavedBlocksListEntriesFreeIndicesAndManagedObjects) {
	exportShapes();
	Shape mine(9);
	kept_shape = &mine;
	auto h = host(
		"Shape held; Shape a; Shape m; Shape gone;\n"
		"int make() { held = hand_in(); a = new Shape(1); m = owned(2, 1); gone = new Shape(3); delete gone; return 1; }\n");
	ASSERT_TRUE(h) << output();
	ASSERT_EQ(run(*h, "make"), 1);
	::ExternClassBase *t = h->getInterpreter()->getExternClass("Shape");
	
	// entries without state (flag 0 each), one free index, one managed object
	Buffer constructed;
	t->save_constructed_objects(constructed, h->getInterpreter());
	constructed.seekSet(0);
	EXPECT_EQ(constructed.readInt(), 3);
	for(int i = 0; i < 3; i++) EXPECT_EQ(constructed.readUChar(), 0);
	EXPECT_EQ(constructed.readInt(), 1);
	EXPECT_EQ(constructed.readInt(), 2);
	EXPECT_EQ(constructed.readInt(), 1);
	EXPECT_EQ(constructed.readInt(), 1);
	EXPECT_EQ(constructed.tell(), constructed.getSize());
	
	// slots: the host's object can't be saved (kind 0), the constructed ones
	// by index (kind 1), the freed one as empty, then the free slots
	Buffer objects;
	t->save_objects(objects, h->getInterpreter());
	objects.seekSet(0);
	EXPECT_EQ(objects.readInt(), 4);
	EXPECT_EQ(objects.readInt(), 4);
	struct Slot { int instance; int kind; int index; } slots[] = { { 0, 0, -1 }, { 1, 1, 0 }, { 2, 1, 1 }, { 3, 0, -1 } };
	for(const Slot &slot : slots) {
		objects.readInt();
		EXPECT_EQ(objects.readInt(), slot.instance);
		EXPECT_EQ(objects.readUChar(), slot.kind);
		if(slot.kind == 1) {
			EXPECT_EQ(objects.readInt(), slot.index);
		}
	}
	EXPECT_EQ(objects.readInt(), 1);
	EXPECT_EQ(objects.readInt(), 3);
	EXPECT_EQ(objects.tell(), objects.getSize());
	kept_shape = nullptr;
}

TEST_F(ExternClassExportTest, BrokenStatesAreRefused) {
	exportShapes();
	auto h = host("Shape a;\nint make() { a = new Shape(1); return 1; }\n");
	ASSERT_TRUE(h) << output();
	ASSERT_EQ(run(*h, "make"), 1);
	::ExternClassBase *t = h->getInterpreter()->getExternClass("Shape");
	::Interpreter::set(h->getInterpreter());
	
	struct Case { std::vector<int> ints; const char *message; } cases[] = {
		{ { -1 }, "read_count(): bad count -1" },
		{ { 0x7fffffff }, "read_count(): bad count" },
		{ { 0, 1, 0 }, "get_constructed_object(): bad object 0" },
		{ { 0, 0, 1, 3 }, "get_constructed_object(): bad object 3" },
	};
	for(const Case &c : cases) {
		Buffer buffer;
		for(int v : c.ints) buffer.writeInt(v);
		buffer.seekSet(0);
		EXPECT_THAT(raised([&]() { t->restore_constructed_objects(buffer, h->getInterpreter()); }), HasSubstr(c.message));
	}
	
	// slots: next instance, count, then (references, instance, kind ...)
	struct Slots { std::vector<int> ints; std::vector<int> kinds; const char *message; } slots[] = {
		{ { -5 }, { }, "restore_objects(): bad instance -5" },
		{ { 3, 1, -1, 0 }, { 0 }, "restore_objects(): bad counter -1" },
		{ { 3, 1, 0, 0 }, { 9 }, "restore_objects(): bad kind 9" },
		{ { 3, 1, 0, 0 }, { 1 }, "get_constructed_object(): bad object" },
	};
	for(const Slots &s : slots) {
		Buffer buffer;
		for(size_t i = 0; i < s.ints.size(); i++) buffer.writeInt(s.ints[i]);
		for(int k : s.kinds) {
			buffer.writeUChar((unsigned char)k);
			if(k == 1) buffer.writeInt(7);
		}
		buffer.seekSet(0);
		EXPECT_THAT(raised([&]() { t->restore_objects(buffer, h->getInterpreter()); }), HasSubstr(s.message));
	}
	::Interpreter::set(saved);
}

/******************************************************************************\
*
* Velmora::Ptr
*
\******************************************************************************/

namespace {

struct Handle {
	static int released;
	static void release(Handle *handle) { released++; delete handle; }
};
int Handle::released = 0;

} // namespace

TEST(ExternPtrTest, TheLastCopyReleasesTheObject) {
	Handle::released = 0;
	{
		Velmora::Ptr<Handle> empty;
		Velmora::Ptr<Handle> copy_of_empty(empty);
		EXPECT_EQ(copy_of_empty.getCounter(), 0);
		EXPECT_EQ(copy_of_empty.get(), nullptr);
		
		Velmora::Ptr<Handle> a(new Handle());
		EXPECT_EQ(a.getCounter(), 1);
		{
			Velmora::Ptr<Handle> b(a);
			EXPECT_EQ(a.getCounter(), 2);
			EXPECT_TRUE(a == b);
			Velmora::Ptr<Handle> c;
			c = b;
			EXPECT_EQ(a.getCounter(), 3);
			c = *&c;
			EXPECT_EQ(a.getCounter(), 3);
		}
		EXPECT_EQ(a.getCounter(), 1);
		EXPECT_EQ(Handle::released, 0);
		
		// assignment drops the old object's share
		Velmora::Ptr<Handle> other(new Handle());
		other = a;
		EXPECT_EQ(Handle::released, 1);
		EXPECT_EQ(a.getCounter(), 2);
		a.clear();
		EXPECT_EQ(a.get(), nullptr);
		EXPECT_EQ(other.getCounter(), 1);
	}
	EXPECT_EQ(Handle::released, 2);
}
