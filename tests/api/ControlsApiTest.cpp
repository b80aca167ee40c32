// The public controls interface: forwarding to the engine controls, ownership
// by each kind of wrapper, comparison, states outside the range, the slot
// order, and controls that cross into scripts inside values.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "players/Controls.h"
#include "players/ControlsApp.h"
#include "api/Controls.h"
#include "api/ExternFunction.h"
#include "api/Interpreter.h"
#include "api/Variable.h"
#include "ApiTestUtil.h"

using ::testing::HasSubstr;

TEST(ApiControlsTest, CreatedControlsKeepStatesAndDeltas) {
	Velmora::Controls *c = Velmora::Controls::create_controls();
	ASSERT_NE(c, nullptr);
	::Controls *engine = Velmora::GetControlsInterface(c);
	ASSERT_NE(engine, nullptr);
	EXPECT_EQ(engine->getType(), CONTROLS_DUMMY);
	
	c->setState(0, 1);
	EXPECT_EQ(c->getState(0), 1);
	EXPECT_EQ(engine->getState(0), 1);
	EXPECT_EQ(c->clearState(0), 1);
	EXPECT_EQ(c->getState(0), 0);
	EXPECT_EQ(c->clearState(0), 0);
	
	struct { float dx, dy; } deltas[] = { { 0.0f, 0.0f }, { 1.5f, -2.25f }, { -1000.0f, 0.125f } };
	for(const auto &d : deltas) {
		c->setMouseDX(d.dx);
		c->setMouseDY(d.dy);
		EXPECT_EQ(c->getMouseDX(), d.dx);
		EXPECT_EQ(c->getMouseDY(), d.dy);
		EXPECT_EQ(engine->getMouseDX(), d.dx);
		EXPECT_EQ(engine->getMouseDY(), d.dy);
	}
	Velmora::Controls::release(c);
}

TEST(ApiControlsTest, StatesOutsideTheRangeTouchNothing) {
	Velmora::Controls *c = Velmora::Controls::create_controls();
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) c->setState(i, 100 + i);
	for(int state : { -1, (int)CONTROLS_NUM_STATES, 40, -1000, 1 << 30 }) {
		c->setState(state, 7);
		EXPECT_EQ(c->getState(state), 0) << state;
		EXPECT_EQ(c->clearState(state), 0) << state;
	}
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) EXPECT_EQ(c->getState(i), 100 + i) << i;
	EXPECT_EQ(c->getMouseDX(), 0.0f);
	EXPECT_EQ(c->getMouseDY(), 0.0f);
	Velmora::Controls::release(c);
}

TEST(ApiControlsTest, OnlyCreatedWrappersOwnTheirControls) {
	// a created wrapper deletes its engine controls with itself
	Velmora::Controls *c = Velmora::Controls::create_controls();
	::Controls *engine = Velmora::GetControlsInterface(c);
	EXPECT_EQ(::Controls::isControls(engine), 1);
	Velmora::Controls::release(c);
	EXPECT_EQ(::Controls::isControls(engine), 0);
	
	// one made over the application's controls only borrows them
	ControlsApp app;
	app.setState(CONTROLS_STATE_JUMP, 1);
	Velmora::Controls *w = Velmora::MakeControlsInterface(&app);
	ASSERT_NE(w, nullptr);
	EXPECT_EQ(w->getState(CONTROLS_STATE_JUMP), 1);
	w->setState(CONTROLS_STATE_FIRE, 2);
	Velmora::Controls::release(w);
	EXPECT_EQ(::Controls::isControls(&app), 1);
	EXPECT_EQ(app.getState(CONTROLS_STATE_FIRE), 2);
	
	// null in, null out
	EXPECT_EQ(Velmora::MakeControlsInterface(nullptr), nullptr);
	EXPECT_EQ(Velmora::GetControlsInterface(nullptr), nullptr);
	Velmora::Controls::release(nullptr);
}

namespace {

/* A host's own controls: nothing of the engine's behind them. */
struct HostControls : public Velmora::Controls {
	void setMouseDX(float) override { }
	void setMouseDY(float) override { }
	float getMouseDX() const override { return 0.0f; }
	float getMouseDY() const override { return 0.0f; }
	void setState(int,int) override { }
	int getState(int) override { return 0; }
	int clearState(int) override { return 0; }
};

} // namespace

TEST(ApiControlsTest, WrappersCompareByTheirEngineControls) {
	ControlsDummy a, b;
	Velmora::Controls *a0 = Velmora::MakeControlsInterface(&a);
	Velmora::Controls *a1 = Velmora::MakeControlsInterface(&a);
	Velmora::Controls *b0 = Velmora::MakeControlsInterface(&b);
	EXPECT_NE(a0, a1);
	EXPECT_TRUE(*a0 == *a1);
	EXPECT_FALSE(*a0 != *a1);
	EXPECT_FALSE(*a0 == *b0);
	EXPECT_TRUE(*a0 != *b0);
	
	HostControls host;
	EXPECT_EQ(Velmora::GetControlsInterface(&host), nullptr);
	EXPECT_TRUE(*a0 != host);
	
	for(Velmora::Controls *c : { a0, a1, b0 }) Velmora::Controls::release(c);
}

namespace {

/* An implementation that notes each call. Compiled hosts call the operations
 * by their slot: called slot by slot after the two destructor slots, the
 * probe must see them in their order.
 */
struct ControlsApiSlotProbe : public Velmora::Controls {
	std::vector<std::string> calls;
	void setMouseDX(float) override { calls.push_back("setMouseDX"); }
	void setMouseDY(float) override { calls.push_back("setMouseDY"); }
	float getMouseDX() const override { const_cast<ControlsApiSlotProbe*>(this)->calls.push_back("getMouseDX"); return 0.0f; }
	float getMouseDY() const override { const_cast<ControlsApiSlotProbe*>(this)->calls.push_back("getMouseDY"); return 0.0f; }
	void setState(int,int) override { calls.push_back("setState"); }
	int getState(int) override { calls.push_back("getState"); return 0; }
	int clearState(int) override { calls.push_back("clearState"); return 0; }
};

} // namespace

TEST(ApiControlsTest, OperationsKeepTheirSlots) {
	const std::vector<std::string> order = {
		"setMouseDX", "setMouseDY", "getMouseDX", "getMouseDY", "setState", "getState", "clearState",
	};
	ControlsApiSlotProbe probe;
	Velmora::Controls *c = &probe;
	// the probe ignores its arguments: ints in the integer registers and a
	// float in the first vector register cover every operation
	typedef void (*Slot)(Velmora::Controls*,int,int,float);
	Slot *table = *reinterpret_cast<Slot**>(c);
	for(size_t i = 0; i < order.size(); i++) table[2 + i](c,0,0,0.0f);
	EXPECT_EQ(probe.calls, order);
	
	// and the engine's wrapper fills the same slots with its forwarding
	Velmora::Controls *w = Velmora::Controls::create_controls();
	typedef void (*SetState)(Velmora::Controls*,int,int);
	typedef int (*GetState)(Velmora::Controls*,int);
	void **wtable = *reinterpret_cast<void***>(w);
	reinterpret_cast<SetState>(wtable[2 + 4])(w, 3, 9);
	EXPECT_EQ(reinterpret_cast<GetState>(wtable[2 + 5])(w, 3), 9);
	EXPECT_EQ(reinterpret_cast<GetState>(wtable[2 + 6])(w, 3), 9);
	EXPECT_EQ(w->getState(3), 0);
	Velmora::Controls::release(w);
}

/******************************************************************************\
*
* Controls in script values
*
\******************************************************************************/

namespace {

Velmora::Controls *host_controls = nullptr;
std::vector<int> controls_api_seen_equal;

Velmora::Controls *get_controls() { return host_controls; }

// every wrapper that arrives is new and the host's to release
int controls_state(Velmora::Controls *controls, int state) {
	if(controls == nullptr) return -1;
	controls_api_seen_equal.push_back(host_controls != nullptr && *controls == *host_controls && controls != host_controls);
	int ret = controls->getState(state);
	Velmora::Controls::release(controls);
	return ret;
}

class ControlsValueTest : public api_test::ExportFixture {
	protected:
		void SetUp() override {
			ExportFixture::SetUp();
			controls_api_seen_equal.clear();
		}
		void TearDown() override {
			for(Velmora::ExternFunctionBase *f : functions) delete f;
			functions.clear();
			ExportFixture::TearDown();
		}
		void add(const char *name, Velmora::ExternFunctionBase *function) {
			functions.push_back(function);
			Velmora::Interpreter::addExternFunction(name, function);
		}
		std::vector<Velmora::ExternFunctionBase*> functions;
};

} // namespace

TEST_F(ControlsValueTest, ControlsCrossAsTheEngineControlsBehindTheWrapper) {
	add("get_controls", Velmora::MakeExternFunction(get_controls));
	add("controls_state", Velmora::MakeExternFunction(controls_state));
	auto h = host(
		"int read() { Controls c = get_controls(); return c.getState(CONTROLS_STATE_JUMP) * 100 + controls_state(c, CONTROLS_STATE_FIRE); }\n"
		"int clear() { Controls c = get_controls(); return c.clearState(CONTROLS_STATE_JUMP); }\n"
		"int none() { return controls_state(0, 0); }\n");
	ASSERT_TRUE(h) << output();
	host_controls = Velmora::Controls::create_controls();
	host_controls->setState(CONTROLS_STATE_JUMP, 3);
	host_controls->setState(CONTROLS_STATE_FIRE, 4);
	
	// the script reads what the host set, through the engine's own class
	EXPECT_EQ(api_test::ExportFixture::run_int(*h, "read"), 304) << output();
	EXPECT_EQ(controls_api_seen_equal, (std::vector<int>{ 1 }));
	EXPECT_EQ(api_test::ExportFixture::run_int(*h, "clear"), 3) << output();
	EXPECT_EQ(host_controls->getState(CONTROLS_STATE_JUMP), 0);
	EXPECT_EQ(api_test::ExportFixture::run_int(*h, "none"), -1);
	
	// both forms by hand: the value holds the engine controls, and taking
	// them out gives a new wrapper of the same object
	::Interpreter::set(h->getInterpreter());
	{
		Velmora::Variable by_type(typeid(Velmora::Controls*), host_controls);
		Velmora::Variable by_name("Controls", host_controls);
		Velmora::Variable empty(typeid(Velmora::Controls*), nullptr);
		EXPECT_EQ(by_type.getExternClassType(), typeid(::Controls*));
		EXPECT_EQ(by_name.getExternClassObject(typeid(::Controls*)), Velmora::GetControlsInterface(host_controls));
		Velmora::Controls *out = static_cast<Velmora::Controls*>(by_type.getExternClassObject(typeid(Velmora::Controls*)));
		ASSERT_NE(out, nullptr);
		EXPECT_NE(out, host_controls);
		EXPECT_TRUE(*out == *host_controls);
		Velmora::Controls::release(out);
		Velmora::Controls *named = static_cast<Velmora::Controls*>(by_name.getExternClassObject(typeid(Velmora::Controls*)));
		ASSERT_NE(named, nullptr);
		EXPECT_TRUE(*named == *host_controls);
		Velmora::Controls::release(named);
		EXPECT_EQ(empty.getExternClassObject(typeid(Velmora::Controls*)), nullptr);
		EXPECT_EQ(Velmora::Variable().getExternClassObject(typeid(Velmora::Controls*)), nullptr);
		// a value of another class is not controls
		Velmora::Variable number(3);
		EXPECT_THAT(test_common::raised([&]() { number.getExternClassObject(typeid(Velmora::Controls*)); }), HasSubstr("can't convert int"));
	}
	::Interpreter::set(saved);
	h.reset();
	// the scripts never owned the host's controls
	EXPECT_EQ(host_controls->getState(CONTROLS_STATE_FIRE), 4);
	Velmora::Controls::release(host_controls);
	host_controls = nullptr;
}
