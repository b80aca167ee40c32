// The game pad without a driver: bindings, names and saved states.

#include <gtest/gtest.h>

#include "base/Buffer.h"
#include "players/ControlsXPad360.h"

// Runs pad 1 without a driver through its refusals and its bindings, then sends its saved state
// into a second pad made by class name.
TEST(ControlsXPad360,ANewPadAndItsBindings) {
	ControlsXPad360 pad(1);
	EXPECT_EQ(pad.isAvailable(),0);
	EXPECT_STREQ(pad.getName(),"");
	EXPECT_FLOAT_EQ(pad.getLeftX() + pad.getRightY() + pad.getLeftTrigger(),0.0f);
	for(int b : {0,13,31,32,-1}) EXPECT_EQ(pad.getButton(b),0) << b;
	EXPECT_EQ(pad.clearButton(40),0);
	struct { int state; int button; const char *name; } cases[] = {
		{CONTROLS_STATE_FIRE,CONTROLS_XPAD360_BUTTON_A,"button a"},
		{1,CONTROLS_XPAD360_BUTTON_SHOULDER_RIGHT,"button shoulder right"},
		{2,-1,"empty"},
		{3,20,"button 20"},
		{32,1,"empty"},
		{-1,1,"empty"},
	};
	// State 32 and state -1 lie outside the table, so binding them changes nothing and they read
	// "empty", as does a valid state bound to -1. Button 20 has no name of its own and falls back
	// to its number.
	for(const auto &c : cases) {
		pad.setStateButton(c.state,c.button);
		EXPECT_STREQ(pad.getStateName(c.state).get(),c.name) << c.state;
	}
	EXPECT_EQ(pad.getStateButton(32),-1);
	pad.setState(5,3);
	pad.getStateEvent(5);
	EXPECT_EQ(pad.getState(5),0);
	EXPECT_EQ(pad.isStateEvent(),0);
	pad.setLeftMotor(0.5f);
	
	Buffer buffer;
	pad.saveState(buffer);
	EXPECT_EQ(buffer.getSize(),4 + 128 + 4);
	Controls *back = Controls::createControls("ControlsXPad360");
	ASSERT_NE(back,nullptr);
	// Writing left the position at the end, so the read must start over.
	buffer.seekSet(0);
	back->restoreState(buffer);
	ControlsXPad360 *p = static_cast<ControlsXPad360*>(back);
	EXPECT_EQ(p->getNumber(),1);
	EXPECT_STREQ(p->getStateName(CONTROLS_STATE_FIRE).get(),"button a");
	delete back;
}
