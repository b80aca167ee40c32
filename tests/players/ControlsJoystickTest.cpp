// The joystick controls on a FIFO of the test's own, with a stand-in for the
// driver's name and count requests.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/Buffer.h"
#include "engine/Engine.h"
#include "players/ControlsJoystick.h"

namespace {

std::string fifo_path;
int reads = 0;
int name_fails = 0;

int fake_open(const char *path,int flags) {
	// Any other index fails to open, which is how ControlsJoystick(3) comes out unavailable.
	if(strcmp(path,"/dev/input/js0") != 0) return -1;
	return ::open(fifo_path.c_str(),flags);
}
int fake_ioctl(int,unsigned long request,void *data) {
	if(request == 0x80806a13) {
		if(name_fails) return -1;
		strcpy((char*)data,"Test Stick");
		return 0;
	}
	if(request == 0x80016a11) { *(unsigned char*)data = 2; return 0; }
	if(request == 0x80016a12) { *(unsigned char*)data = 12; return 0; }
	return -1;
}
long fake_read(int fd,void *data,unsigned long size) { reads++; return (long)::read(fd,data,size); }
int fake_close(int fd) { return ::close(fd); }
const ControlsJoystickDevice fake = { fake_open, fake_ioctl, fake_read, fake_close };

class ControlsJoystickTest : public testing::Test {
	protected:
		void SetUp() override {
			// A writable array, since mkdtemp() replaces the X characters in place.
			char path[] = "/tmp/velmora-js-XXXXXX";
			ASSERT_NE(mkdtemp(path),nullptr);
			dir = path;
			fifo_path = dir + "/js0";
			ASSERT_EQ(mkfifo(fifo_path.c_str(),0600),0);
			ControlsJoystick::setDevice(&fake);
			reads = 0;
			name_fails = 0;
			saved_frame = engine.frame;
		}
		void TearDown() override {
			if(writer >= 0) close(writer);
			ControlsJoystick::setDevice(nullptr);
			unlink(fifo_path.c_str());
			rmdir(dir.c_str());
			engine.frame = saved_frame;
		}
		void openWriter() { writer = ::open(fifo_path.c_str(),O_WRONLY | O_NONBLOCK); ASSERT_GE(writer,0); }
		void event(int value,int type,int number) {
			// The value goes in low byte first, as 16-bit two's complement: -32767 is 0x8001, sent
			// as 0x01, 0x80.
			unsigned char e[8] = {0,0,0,0,(unsigned char)(value & 0xff),(unsigned char)((value >> 8) & 0xff),(unsigned char)type,(unsigned char)number};
			ASSERT_EQ(write(writer,e,8),8);
		}
		void frame() { engine.frame++; }
		std::string dir;
		int writer = -1;
		int saved_frame = 0;
};

} // namespace

TEST_F(ControlsJoystickTest,AButtonSetsItsStateForTheFrame) {
	ControlsJoystick js(0);
	openWriter();
	EXPECT_EQ(js.isAvailable(),1);
	EXPECT_STREQ(js.getName(),"Test Stick");
	EXPECT_EQ(js.getNumAxes(),2);
	EXPECT_EQ(js.getNumButtons(),12);
	js.setStateButton(CONTROLS_STATE_JUMP,3);
	event(1,1,3);
	// Press and release arrive in one batch, yet the state must last this frame; the release shows
	// only after the next frame's update.
	event(0,1,3);
	frame();
	js.updateEvents();
	EXPECT_EQ(js.getState(CONTROLS_STATE_JUMP),1);
	EXPECT_EQ(js.getButton(3),1);
	// one read per frame
	int before = reads;
	// Stays queued in the FIFO, as the frame has not advanced; button 5 shows up after the next
	// frame().
	event(1,1,5);
	js.updateEvents();
	EXPECT_EQ(reads,before);
	frame();
	js.updateEvents();
	EXPECT_EQ(js.getState(CONTROLS_STATE_JUMP),0);
	EXPECT_EQ(js.getButton(3),0);
	EXPECT_EQ(js.getButton(5),1);
	EXPECT_EQ(js.getButton(-1),0);
	EXPECT_EQ(js.clearButton(-3),0);
	EXPECT_EQ(js.clearButton(5),1);
	EXPECT_EQ(js.getButton(5),0);
	
	// pressed, released and pressed again between two frames: held on the
	// frame after too (the early release used to end it there)
	event(1,1,3);
	event(0,1,3);
	event(1,1,3);
	frame();
	js.updateEvents();
	frame();
	js.updateEvents();
	EXPECT_EQ(js.getState(CONTROLS_STATE_JUMP),1);
	EXPECT_EQ(js.getButton(3),1);
}

TEST_F(ControlsJoystickTest,AxesAreScaledAndClamped) {
	ControlsJoystick js(0);
	openWriter();
	// -32768 divided by 32767 falls just below -1, so it shows the clamp.
	struct { int value; float axis; } cases[] = { {32767,1.0f}, {-32767,-1.0f}, {-32768,-1.0f}, {0,0.0f} };
	for(const auto &c : cases) {
		event(c.value,2,1);
		event(c.value,2,7);  // past the axes: ignored
		frame();
		js.updateEvents();
		EXPECT_FLOAT_EQ(js.getAxis(1),c.axis) << c.value;
	}
	EXPECT_FLOAT_EQ(js.getAxis(7),0.0f);
	EXPECT_FLOAT_EQ(js.getAxis(-1),0.0f);
	EXPECT_STREQ(js.getAxisName(9),"");
	EXPECT_EQ(js.getPov(0),0);
}

TEST_F(ControlsJoystickTest,CaptureBindsAndUnbinds) {
	ControlsJoystick js(0);
	openWriter();
	js.setStateButton(CONTROLS_STATE_FIRE,3);
	// The first capture takes button 3 away from FIRE; the second presses the button JUMP already
	// has, which unbinds it to -1.
	for(int expected : {3,-1}) {
		js.getStateEvent(CONTROLS_STATE_JUMP);
		event(1,1,3);
		frame();
		js.updateEvents();
		EXPECT_EQ(js.getStateButton(CONTROLS_STATE_JUMP),expected);
		EXPECT_EQ(js.getStateButton(CONTROLS_STATE_FIRE),-1);
		EXPECT_EQ(js.getState(CONTROLS_STATE_JUMP),0);
		EXPECT_EQ(js.isStateEvent(),1);
		EXPECT_EQ(js.isStateEvent(),0);
	}
	js.setStateButton(0,40);
	EXPECT_STREQ(js.getStateName(0).get(),"button 40");
	EXPECT_STREQ(js.getStateName(1).get(),"empty");
	for(int state : {32,99,-1}) {
		js.setStateButton(state,1);
		js.getStateEvent(state);
		EXPECT_EQ(js.getStateButton(state),-1);
		EXPECT_STREQ(js.getStateName(state).get(),"empty");
	}
}

TEST_F(ControlsJoystickTest,AGoneWriterAndAPartialRecordEndTheLoop) {
	ControlsJoystick js(0);
	openWriter();
	js.setStateButton(2,4);
	// Five of a record's eight bytes: one read may return them and a second the end of file, hence
	// the limit of two.
	unsigned char partial[5] = {0,0,0,0,1};
	ASSERT_EQ(write(writer,partial,5),5);
	close(writer);
	// Keeps TearDown() from closing the descriptor again.
	writer = -1;
	frame();
	js.updateEvents();
	EXPECT_EQ(js.getState(2),0);
	EXPECT_LE(reads,2);
}

TEST_F(ControlsJoystickTest,StandInsAndDefaults) {
	name_fails = 1;
	ControlsJoystick js(0);
	EXPECT_STREQ(js.getName(),"Unknown");
	ControlsJoystick none(3);
	EXPECT_EQ(none.isAvailable(),0);
	EXPECT_STREQ(none.getName(),"");
	Controls *made = Controls::createControls(CONTROLS_JOYSTICK);
	ASSERT_NE(made,nullptr);
	EXPECT_STREQ(made->getTypeName(),"ControlsJoystick");
	ControlsJoystick *dj = static_cast<ControlsJoystick*>(made);
	// The factory's joystick has no device open, and updating it must still be harmless.
	EXPECT_EQ(dj->isAvailable(),0);
	EXPECT_EQ(dj->getNumButtons(),0);
	frame();
	dj->updateEvents();
	delete made;
	
	js.setStateButton(4,7);
	Buffer buffer;
	js.saveState(buffer);
	EXPECT_EQ(buffer.getSize(),4 + 128 + 4);
	// Built without an index; restoring both brings back the binding and opens the device.
	ControlsJoystick back;
	buffer.seekSet(0);
	back.restoreState(buffer);
	EXPECT_EQ(back.getStateButton(4),7);
	EXPECT_EQ(back.isAvailable(),1);
}
