/* ControlsXPad360: game-pad controls.
 *
 * No pad driver exists on this platform: the pad is never available, its
 * sticks and triggers stay 0 and no button is ever held, but bindings, names
 * and saved states work as on a platform with a pad.
 */

#ifndef __VELMORA_CONTROLS_XPAD360_H__
#define __VELMORA_CONTROLS_XPAD360_H__

#include "base/String.h"
#include "players/Controls.h"

/*
 */
enum {
	CONTROLS_XPAD360_BUTTON_A = 0,
	CONTROLS_XPAD360_BUTTON_B,
	CONTROLS_XPAD360_BUTTON_X,
	CONTROLS_XPAD360_BUTTON_Y,
	CONTROLS_XPAD360_BUTTON_BACK,
	CONTROLS_XPAD360_BUTTON_START,
	CONTROLS_XPAD360_BUTTON_DPAD_UP,
	CONTROLS_XPAD360_BUTTON_DPAD_DOWN,
	CONTROLS_XPAD360_BUTTON_DPAD_LEFT,
	CONTROLS_XPAD360_BUTTON_DPAD_RIGHT,
	CONTROLS_XPAD360_BUTTON_THUMB_LEFT,
	CONTROLS_XPAD360_BUTTON_THUMB_RIGHT,
	CONTROLS_XPAD360_BUTTON_SHOULDER_LEFT,
	CONTROLS_XPAD360_BUTTON_SHOULDER_RIGHT,
	CONTROLS_XPAD360_NUM_BUTTONS,
};

/*
 */
class VELMORA_API ControlsXPad360 : public Controls {
		
	public:
		
		ControlsXPad360();
		explicit ControlsXPad360(int number);
		~ControlsXPad360() override;
		
		int init();
		int shutdown();
		void updateEvents();
		
		int getNumber() const { return number; }
		int isAvailable() const { return available; }
		const char *getName() const { return name.get(); }
		
		float getLeftX() const { return left_x; }
		float getLeftY() const { return left_y; }
		float getRightX() const { return right_x; }
		float getRightY() const { return right_y; }
		float getLeftTrigger() const { return left_trigger; }
		float getRightTrigger() const { return right_trigger; }
		void setLeftMotor(float value) { left_motor = value; }
		void setRightMotor(float value) { right_motor = value; }
		
		// buttons outside 0..31 give 0
		int getButton(int button) const;
		int clearButton(int button);
		
		// states outside 0..31 change nothing and give -1 or "empty"
		void setStateButton(int state,int button);
		int getStateButton(int state) const;
		String getStateName(int state) const;
		void getStateEvent(int state);
		int isStateEvent();
		
		static const char *getButtonName(int button);
		
		// int32 number, 32 x int32 state buttons, then the id
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	private:
		
		int number;
		int available;
		String name;
		int update_frame;
		float left_x,left_y,right_x,right_y;
		float left_trigger,right_trigger;
		float left_motor,right_motor;
		int buttons_mask;
		int released_mask;
		int pending_state;
		int state_event;
		int state_buttons[CONTROLS_NUM_STATES];
};

#endif /* __VELMORA_CONTROLS_XPAD360_H__ */
