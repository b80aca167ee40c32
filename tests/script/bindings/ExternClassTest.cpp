// Class bindings: constructors, members, base classes, prototypes, clones,
// and the object tables behind bound-class values (slots, instance numbers,
// counts, owned and managed objects, deletion).

#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"

#include "common/ScriptError.h"

// native classes; each counts its live instances and deletions
struct XWidget {
	static int alive;
	static int deleted;
	int value;
	explicit XWidget(int value = 0) : value(value) { alive++; }
	virtual ~XWidget() { alive--; deleted++; }
	int getValue() const { return value; }
	void setValue(int v) { value = v; }
	int add(int a,int b) { return value + a + b; }
	int which() { return 1; }
};
int XWidget::alive = 0;
int XWidget::deleted = 0;

struct XButton : public XWidget {
	explicit XButton(int value = 0) : XWidget(value) { }
	int isToggled() { return value > 10; }
	int which() { return 2; }
};

struct XToggle : public XButton {
	XToggle() : XButton(20) { }
};

struct XGui { };

namespace {

using test_common::raised;

std::string externClassText(const String &s) { return std::string(s.get()); }

template <class F> std::string externClassLogged(F f) {
	testing::internal::CaptureStderr();
	f();
	return testing::internal::GetCapturedStderr();
}

int free_twice(XWidget *w,int a) { return w->value * 2 + a; }
XWidget *make_widget(int v) { return new XWidget(v * 100); }

/* One interpreter, current during the test, with widgets and buttons bound;
 * a button derives from a widget.
 */
class ExternClassTest : public ::testing::Test {
	protected:
		void SetUp() override {
			XWidget::alive = 0;
			XWidget::deleted = 0;
			interpreter = new Interpreter();
			widgets = MakeExternClass<XWidget>();
			widgets->add_constructor(MakeExternClassConstructor<XWidget>());
			widgets->add_constructor(MakeExternClassConstructor<XWidget,int>());
			widgets->addFunction("getValue",&XWidget::getValue);
			widgets->addFunction("setValue",&XWidget::setValue);
			widgets->addFunction("which",&XWidget::which);
			buttons = MakeExternClass<XButton>();
			buttons->add_constructor(MakeExternClassConstructor<XButton,int>());
			buttons->addFunction("isToggled",&XButton::isToggled);
			buttons->addBaseClass(widgets);
			interpreter->addExternClass("Widget",widgets);
			interpreter->addExternClass("Button",buttons);
			interpreter->push_state();
		}
		void TearDown() override {
			interpreter->pop_state();
			delete interpreter;
			EXPECT_EQ(XWidget::alive,0);
		}
		
		// what the virtual machine does for "new Class(args)": the value of the new object
		Variable construct(ExternClassBase *binding,std::initializer_list<Variable> args) {
			std::vector<Variable> list(args);
			for(int i = (int)list.size() - 1; i >= 0; i--) interpreter->pushStack(list[i]);
			int slot = binding->run_constructor(binding->get_constructor((int)list.size()),interpreter);
			Variable ret;
			ret.setExternClass(interpreter->findExternClass(binding->getTypeInfo()),slot,binding->get_instance(slot));
			return ret;
		}
		
		// a member call on a value, arguments first to last; returns the result
		Variable call(const Variable &value,const char *name,std::initializer_list<Variable> args) {
			ExternClassBase *binding = interpreter->getExternClass(value.getExternClassID());
			std::vector<Variable> list(args);
			for(int i = (int)list.size() - 1; i >= 0; i--) interpreter->pushStack(list[i]);
			int f = binding->get_function(name,(int)list.size());
			binding->run_function(value.getExternClassSlot(),value.getExternClassInstance(),f,interpreter);
			return *interpreter->popStack();
		}
		
		// the script's delete
		void destroy(const Variable &value) {
			ExternClassBase *binding = interpreter->getExternClass(value.getExternClassID());
			binding->destructor(value.getExternClassSlot(),value.getExternClassInstance(),interpreter);
		}
		
		void *object(const Variable &value) {
			return value.getExternClassObject(TypeInfo(typeid(XWidget*)));
		}
		
		Interpreter *interpreter;
		ExternClass<XWidget> *widgets;
		ExternClass<XButton> *buttons;
};

} // namespace

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

TEST_F(ExternClassTest, DuplicateConstructorsAndFunctionsAreRefused) {
	std::string log = externClassLogged([&]() { widgets->add_constructor(MakeExternClassConstructor<XWidget,int>(",1")); });
	EXPECT_EQ(log,"ExternClass::add_constructor(): constructor with 1 arguments is already defined\n");
	EXPECT_EQ(widgets->get_num_constructors(),2);
	EXPECT_STREQ(widgets->get_constructor_args(1).get(),"");
	
	log = externClassLogged([&]() { widgets->addFunction("getValue",&XWidget::which); });
	EXPECT_EQ(log,"ExternClass::add_function(): \"getValue\" function with 0 arguments is already defined\n");
	
	// an own function after the base with an inherited name and count is refused too
	log = externClassLogged([&]() { buttons->addFunction("setValue",&XWidget::setValue); });
	EXPECT_EQ(log,"ExternClass::add_function(): \"setValue\" function with 1 arguments is already defined\n");
	EXPECT_EQ(buttons->get_num_functions(),4);
}

TEST_F(ExternClassTest, FunctionLookupPrefersTheCountThenDefaults) {
	ExternClass<XWidget> *c = MakeExternClass<XWidget>();
	c->add_function("f",MakeExternClassFunction(&XWidget::add,",0"));
	c->add_function("f",new ExternClassFunction<XWidget,TypeList<int,int,int,int>,int (*)(XWidget*,int,int,int)>(
		[](XWidget *w,int a,int b,int d) { return a + b + d; },nullptr));
	EXPECT_EQ(c->get_function("f",1),0);
	EXPECT_EQ(c->get_function("f",2),0);
	EXPECT_EQ(c->get_function("f",3),1);
	EXPECT_EQ(raised([&]() { c->get_function("g",0); }),"ExternClass::get_function(): can't find \"g\" function with 0 arguments\n");
	EXPECT_TRUE(c->is_function("f"));
	EXPECT_FALSE(c->is_function("g"));
	EXPECT_STREQ(c->get_function_name(1),"f");
	EXPECT_EQ(c->get_function_num_args(1),3);
	EXPECT_STREQ(c->get_function_args(0).get(),",0");
	
	EXPECT_EQ(widgets->get_constructor(0),0);
	EXPECT_EQ(widgets->get_constructor(1),1);
	EXPECT_EQ(raised([&]() { widgets->get_constructor(2); }),"ExternClass::get_constructor(): can't find constructor with 2 arguments\n");
	c->add_constructor(MakeExternClassConstructor<XWidget,int>(",5"));
	EXPECT_EQ(c->get_constructor(3),0);
	delete c;
}

TEST_F(ExternClassTest, PrototypesNameTheBasesByTheirScriptNames) {
	ExternClass<XToggle> *t = MakeExternClass<XToggle>();
	t->add_constructor(new ExternClassConstructor<XToggle,TypeList<XGui*,const char*>,XToggle *(*)(XGui*,const char*)>(
		[](XGui*,const char*) { return new XToggle(); },nullptr));
	t->addFunction("isToggled",&XButton::isToggled);
	t->addBaseClass(buttons);
	t->addBaseClass(widgets);
	interpreter->addExternClass("Toggle",t);
	EXPECT_EQ(externClassText(t->get_info("Toggle")),"class Toggle : Button, Widget {\n\tToggle(P4XGui,string);\n\tint isToggled();\n};\n");
	EXPECT_EQ(externClassText(widgets->get_info("Widget")),"class Widget {\n\tWidget();\n\tWidget(int);\n\tint getValue();\n\tvoid setValue(int);\n\tint which();\n};\n");
	// inherited functions are shown by their base
	EXPECT_EQ(externClassText(buttons->get_info("Button")),"class Button : Widget {\n\tButton(int);\n\tint isToggled();\n};\n");
}

TEST_F(ExternClassTest, AddBaseClassRefusesItselfAndRepeats) {
	int n = widgets->get_num_functions();
	EXPECT_EQ(externClassLogged([&]() { widgets->addBaseClass(widgets); }),"ExternClass::addBaseClass(): it the same class\n");
	EXPECT_EQ(widgets->get_num_functions(),n);
	std::string log = externClassLogged([&]() { buttons->addBaseClass(widgets); });
	EXPECT_EQ(log,"ExternClass::addBaseClass(): " + std::string(String::format("%p",(void*)widgets).get()) + " base class is already defined\n");
	EXPECT_EQ(buttons->get_num_functions(),4);
}

TEST_F(ExternClassTest, TypesAnswerForThemselvesConstAndBases) {
	EXPECT_TRUE(buttons->getTypeInfo() == TypeInfo(typeid(XButton*)));
	EXPECT_TRUE(buttons->isBaseClass(TypeInfo(typeid(XButton*))));
	EXPECT_TRUE(buttons->isBaseClass(TypeInfo(typeid(const XButton*))));
	EXPECT_TRUE(buttons->isBaseClass(TypeInfo(typeid(XWidget*))));
	EXPECT_TRUE(buttons->isBaseClass(TypeInfo(typeid(const XWidget*))));
	EXPECT_FALSE(widgets->isBaseClass(TypeInfo(typeid(XButton*))));
	EXPECT_FALSE(buttons->isBaseClass(TypeInfo(typeid(XGui*))));
	EXPECT_EQ(buttons->getBaseClass(TypeInfo(typeid(XWidget*))),widgets);
	EXPECT_EQ(buttons->getBaseClass(TypeInfo(typeid(const XButton*))),buttons);
	EXPECT_EQ(buttons->getBaseClass(TypeInfo(typeid(XGui*))),nullptr);
}

/******************************************************************************\
*
* Calls
*
\******************************************************************************/

TEST_F(ExternClassTest, MembersRunOnTheObjectAndInheritedOnesThroughTheBases) {
	Variable w = construct(widgets,{ Variable(5) });
	EXPECT_EQ(call(w,"getValue",{}).getInt(),5);
	Variable r = call(w,"setValue",{ Variable(9) });
	EXPECT_EQ(r.getType(),VARIABLE_INT);
	EXPECT_EQ(r.getInt(),0);
	EXPECT_EQ(call(w,"getValue",{}).getInt(),9);
	EXPECT_EQ(interpreter->getStack(),0);
	
	// two levels: Toggle from Button from Widget runs Widget's binding on the toggle
	ExternClass<XToggle> *t = MakeExternClass<XToggle>();
	t->add_constructor(MakeExternClassConstructor<XToggle>());
	t->addBaseClass(buttons);
	interpreter->addExternClass("Toggle",t);
	Variable toggle = construct(t,{});
	EXPECT_EQ(call(toggle,"getValue",{}).getInt(),20);
	EXPECT_EQ(call(toggle,"isToggled",{}).getInt(),1);
	EXPECT_EQ(call(toggle,"which",{}).getInt(),1);
	
	// through a named base: the function index is one of the base's
	int which = widgets->get_function("which",0);
	t->run_function(toggle.getExternClassSlot(),toggle.getExternClassInstance(),which,TypeInfo(typeid(XWidget*)),interpreter);
	EXPECT_EQ(interpreter->popStack()->getInt(),1);
	EXPECT_EQ(raised([&]() { t->run_function(toggle.getExternClassSlot(),toggle.getExternClassInstance(),0,TypeInfo(typeid(XGui*)),interpreter); }),
		"ExternClass::run_function(): can't find \"P4XGui\" base class in \"P7XToggle\" class\n");
	EXPECT_EQ(raised([&]() { t->run_function(toggle.getExternClassSlot(),toggle.getExternClassInstance(),0,TypeInfo(),interpreter); }),
		"ExternClass::run_function(): can't find \"unknown\" base class in \"P7XToggle\" class\n");
	
	// a free function that receives the object first, and a factory constructor
	widgets->add_function("twice",MakeExternClassFunction(free_twice));
	EXPECT_EQ(call(w,"twice",{ Variable(1) }).getInt(),19);
	ExternClass<XWidget> *made = MakeExternClass<XWidget>();
	made->add_constructor(MakeExternClassConstructor(make_widget));
	EXPECT_EQ(externClassText(made->get_info("Made")),"class Made {\n\tMade(int);\n};\n");
	int slot = made->run_constructor(0,(interpreter->pushStack(Variable(3)),interpreter));
	EXPECT_EQ(static_cast<XWidget*>(made->get_object(slot,made->get_instance(slot)))->value,300);
	delete made;
	EXPECT_EQ(interpreter->getStack(),0);
}

TEST_F(ExternClassTest, AFailedConstructorArgumentCreatesNothing) {
	Variable s;
	s.setString("x");
	EXPECT_EQ(raised([&]() { construct(widgets,{ s }); }),"Variable::getIntSafe(): can't convert string to int\n");
	EXPECT_EQ(XWidget::alive,0);
	EXPECT_EQ(widgets->get_num_objects(),0);
	EXPECT_EQ(widgets->get_num_constructed_objects(),0);
}

TEST_F(ExternClassTest, ClonesHaveTheMembersButNoObjects) {
	Variable w = construct(widgets,{ Variable(1) });
	ExternClassBase *c = buttons->clone();
	EXPECT_EQ(c->get_num_objects(),0);
	EXPECT_EQ(c->get_num_constructors(),1);
	EXPECT_EQ(c->get_num_functions(),buttons->get_num_functions());
	EXPECT_TRUE(c->isBaseClass(TypeInfo(typeid(XWidget*))));
	
	// the clone works in another interpreter after the first binding is gone
	Interpreter other;
	ExternClassBase *wc = widgets->clone();
	other.addExternClass("Widget",wc);
	other.addExternClass("Button",c);
	other.push_state();
	interpreter->pushStack(Variable(12));
	int slot = c->run_constructor(0,interpreter);
	other.pushStack(Variable(0));
	c->run_function(slot,c->get_instance(slot),c->get_function("isToggled",0),&other);
	EXPECT_EQ(other.popStack()->getInt(),1);
	other.pop_state();
	EXPECT_EQ(XWidget::alive,2);
}

/******************************************************************************\
*
* Object tables
*
\******************************************************************************/

TEST_F(ExternClassTest, ADeletedObjectsSlotIsReusedWithANewInstance) {
	Variable first = construct(widgets,{ Variable(1) });
	Variable stale = first;
	int slot = first.getExternClassSlot();
	int instance = first.getExternClassInstance();
	destroy(first);
	EXPECT_EQ(XWidget::deleted,1);
	EXPECT_EQ(object(stale),nullptr);
	
	Variable second = construct(widgets,{ Variable(2) });
	EXPECT_EQ(second.getExternClassSlot(),slot);
	EXPECT_EQ(second.getExternClassInstance(),instance + 1);
	// the old value reads null and its calls raise
	EXPECT_EQ(object(stale),nullptr);
	EXPECT_EQ(raised([&]() { call(stale,"getValue",{}); }),"ExternClass::run_function(): object is NULL\n");
	EXPECT_EQ(call(second,"getValue",{}).getInt(),2);
	// grabbing and releasing through the stale value leaves the new count alone
	EXPECT_EQ(widgets->get_counter(slot),1);
	{
		Variable copy = stale;
	}
	EXPECT_EQ(widgets->get_counter(slot),1);
	// deleting through the stale value does nothing
	destroy(stale);
	EXPECT_EQ(XWidget::alive,1);
}

TEST_F(ExternClassTest, AManagedObjectIsDeletedOnceWithItsLastReference) {
	Variable w = construct(buttons,{ Variable(3) });
	w.manageExternClass();
	XWidget *native = static_cast<XWidget*>(object(w));
	// the same object under its base class
	Variable as_base;
	as_base.setExternClassObject(TypeInfo(typeid(XWidget*)),native);
	int base_slot = as_base.getExternClassSlot();
	ASSERT_NE(widgets->find_object(native),-1);
	
	Variable copy = w;
	EXPECT_EQ(buttons->get_counter(w.getExternClassSlot()),2);
	copy.setInt(0);
	EXPECT_EQ(XWidget::deleted,0);
	w.setInt(0);
	EXPECT_EQ(XWidget::deleted,1);
	// its slots in every binding are freed
	EXPECT_EQ(widgets->find_object(native),-1);
	EXPECT_EQ(buttons->find_object(native),-1);
	EXPECT_EQ(buttons->find_constructed_object(native),-1);
	EXPECT_EQ(widgets->get_object(base_slot,as_base.getExternClassInstance()),nullptr);
	EXPECT_EQ(object(as_base),nullptr);
	EXPECT_EQ(raised([&]() { call(as_base,"getValue",{}); }),"ExternClass::run_function(): object is NULL\n");
	
	// nothing is deleted a second time by clear or by the interpreter going
	interpreter->clear();
	as_base.setInt(0);
	EXPECT_EQ(XWidget::deleted,1);
}

TEST_F(ExternClassTest, AnUnmanagedObjectStaysUntilClear) {
	{
		Variable w = construct(widgets,{ Variable(1) });
	}
	EXPECT_EQ(XWidget::alive,1);
	int before = widgets->get_next_instance();
	interpreter->clear();
	EXPECT_EQ(XWidget::alive,0);
	EXPECT_EQ(widgets->get_num_objects(),0);
	// the next object starts the table again with a newer instance number
	Variable w = construct(widgets,{ Variable(1) });
	EXPECT_EQ(w.getExternClassSlot(),0);
	EXPECT_GE(w.getExternClassInstance(),before);
	EXPECT_EQ(call(w,"getValue",{}).getInt(),1);
}

TEST_F(ExternClassTest, OnlyTheOwningBindingMayDelete) {
	XWidget native(4);
	Variable handed;
	handed.setExternClassObject(TypeInfo(typeid(XWidget*)),&native);
	EXPECT_EQ(raised([&]() { destroy(handed); }),"ExternClass::destructor(): object is not constructed\n");
	
	// a script-constructed button held through its base class
	Variable button = construct(buttons,{ Variable(1) });
	Variable as_base;
	as_base.setExternClassObject(TypeInfo(typeid(XWidget*)),object(button));
	EXPECT_EQ(raised([&]() { destroy(as_base); }),"ExternClass::destructor(): object is not constructed\n");
	EXPECT_EQ(XWidget::alive,2);
	destroy(button);
	EXPECT_EQ(XWidget::alive,1);
	EXPECT_EQ(object(as_base),nullptr);
	handed.setInt(0);
}

TEST_F(ExternClassTest, OneObjectHasOneSlotPerBinding) {
	XWidget native;
	Variable a;
	Variable b;
	a.setExternClassObject(TypeInfo(typeid(XWidget*)),&native);
	b.setExternClassObject(TypeInfo(typeid(XWidget*)),&native);
	EXPECT_EQ(a.getExternClassSlot(),b.getExternClassSlot());
	EXPECT_EQ(widgets->get_num_objects(),1);
	EXPECT_EQ(widgets->get_counter(a.getExternClassSlot()),2);
}

TEST_F(ExternClassTest, TableErrorsChangeNothing) {
	struct Case { std::function<void()> f; std::string message; };
	const Case cases[] = {
		{ [&]() { widgets->get_object(5,0); },"ExternClass::get_object(): bad object 5\n" },
		{ [&]() { widgets->get_object(-2,0); },"ExternClass::get_object(): bad object -2\n" },
		{ [&]() { widgets->get_instance(5); },"ExternClass::get_instance(): bad object 5\n" },
		{ [&]() { widgets->get_constructed_object(0); },"ExternClass::get_constructed_object(): bad object 0\n" },
		{ [&]() { widgets->remove_constructed_object(3); },"ExternClass::remove_constructed_object(): bad object 3\n" },
		{ [&]() { widgets->manage_constructed_object(-1); },"ExternClass::manage_constructed_object(): bad object -1\n" },
	};
	for(const Case &c : cases) EXPECT_EQ(raised(c.f),c.message);
	EXPECT_EQ(widgets->get_object(-1,-1),nullptr);
	EXPECT_EQ(widgets->get_instance(-1),0);
	EXPECT_EQ(widgets->get_num_objects(),0);
}

TEST_F(ExternClassTest, AFreedSlotIsHandedOutOnce) {
	int a = widgets->add_object(&widgets);
	widgets->remove_object(a);
	widgets->remove_object(a);
	int b = widgets->add_object(&buttons);
	int c = widgets->add_object(&interpreter);
	EXPECT_EQ(b,a);
	EXPECT_NE(c,b);
	// a null object takes a new slot and no map entry
	int n = widgets->add_object(nullptr);
	EXPECT_EQ(n,2);
	EXPECT_EQ(widgets->find_object(nullptr),-1);
	// set_object moves the mapping
	widgets->set_object(b,&widgets);
	EXPECT_EQ(widgets->find_object(&buttons),-1);
	EXPECT_EQ(widgets->find_object(&widgets),b);
	widgets->clear();
}

TEST_F(ExternClassTest, RemovedConstructedObjectsAreNoLongerDeleted) {
	Variable w = construct(widgets,{ Variable(1) });
	XWidget *native = static_cast<XWidget*>(object(w));
	EXPECT_EQ(w.isExternClass(),1);
	w.removeExternClass();
	EXPECT_EQ(w.isExternClass(),0);
	interpreter->clear();
	EXPECT_EQ(XWidget::alive,1);
	delete native;
}

/******************************************************************************\
*
* Native objects dying
*
\******************************************************************************/

TEST_F(ExternClassTest, ANativeObjectRemovedByItsOwnerReadsNullEverywhere) {
	Interpreter other;
	ExternClassBase *other_widgets = widgets->clone();
	other.addExternClass("Widget",other_widgets);
	
	XWidget *native = new XWidget(8);
	Variable here;
	here.setExternClassObject(TypeInfo(typeid(XWidget*)),native);
	other.push_state();
	Variable there;
	there.setExternClassObject(TypeInfo(typeid(XWidget*)),native);
	other.pop_state();
	
	// the owner tells the bindings before it deletes
	Interpreter::removeExternObject(native);
	delete native;
	EXPECT_EQ(object(here),nullptr);
	EXPECT_EQ(raised([&]() { call(here,"getValue",{}); }),"ExternClass::run_function(): object is NULL\n");
	other.push_state();
	EXPECT_EQ(there.getExternClassObject(TypeInfo(typeid(XWidget*))),nullptr);
	there.setInt(0);
	other.pop_state();
	
	// an object that scripts own in one interpreter and another one holds
	Variable w = construct(widgets,{ Variable(1) });
	void *owned = object(w);
	other.push_state();
	there.setExternClassObject(TypeInfo(typeid(XWidget*)),owned);
	ASSERT_NE(there.getExternClassObject(TypeInfo(typeid(XWidget*))),nullptr);
	other.pop_state();
	destroy(w);
	other.push_state();
	EXPECT_EQ(there.getExternClassObject(TypeInfo(typeid(XWidget*))),nullptr);
	there.setInt(0);
	other.pop_state();
}

TEST_F(ExternClassTest, AnObjectAdoptedByTwoInterpretersIsDeletedOnce) {
	Interpreter other;
	other.addExternClass("Widget",widgets->clone());
	Variable w = construct(widgets,{ Variable(1) });
	void *owned = object(w);
	other.push_state();
	Variable there;
	there.setExternClassObject(TypeInfo(typeid(XWidget*)),owned);
	// the other interpreter's script claims it too
	there.appendExternClass();
	other.pop_state();
	interpreter->clear();
	EXPECT_EQ(XWidget::deleted,1);
	other.push_state();
	EXPECT_EQ(there.getExternClassObject(TypeInfo(typeid(XWidget*))),nullptr);
	there.setInt(0);
	other.pop_state();
	other.clear();
	EXPECT_EQ(XWidget::deleted,1);
}

/* The process-wide count behind the quick exit of removeExternObject: an
 * object stays named while any table of any binding holds it, whichever
 * operation put it there or took it out.
 */
TEST_F(ExternClassTest, AnObjectIsNamedWhileAnyTableHoldsIt) {
	XWidget a(1), b(2);
	ExternClassBase *other = widgets->clone();
	EXPECT_EQ(ExternObjectMap::isNamed(&a),0);
	
	int slot = widgets->add_object(&a);
	int again = widgets->add_object(&a);
	int there = other->add_object(&a);
	EXPECT_EQ(ExternObjectMap::isNamed(&a),1);
	// one binding's slots go, the other still holds it
	widgets->remove_object(slot);
	widgets->remove_object(again);
	EXPECT_EQ(ExternObjectMap::isNamed(&a),1);
	// moving the other's slot moves the name
	other->set_object(there,&b);
	EXPECT_EQ(ExternObjectMap::isNamed(&a),0);
	EXPECT_EQ(ExternObjectMap::isNamed(&b),1);
	
	// the constructed table counts apart from the slots
	int index = widgets->add_constructed_object(&a);
	EXPECT_EQ(ExternObjectMap::isNamed(&a),1);
	widgets->remove_constructed_object(index);
	EXPECT_EQ(ExternObjectMap::isNamed(&a),0);
	
	// a binding that goes takes its names with it; clear does the same
	widgets->add_object(&a);
	delete other;
	EXPECT_EQ(ExternObjectMap::isNamed(&b),0);
	EXPECT_EQ(ExternObjectMap::isNamed(&a),1);
	widgets->clear();
	EXPECT_EQ(ExternObjectMap::isNamed(&a),0);
	
	// the null object is never named
	widgets->add_object(nullptr);
	EXPECT_EQ(ExternObjectMap::isNamed(nullptr),0);
	widgets->clear();
}
