/* ControlsApp: the controls that follow the window's keyboard and mouse.
 *
 * Each state binds one key and one button; a bound press sets it to 1 and
 * the release to 0, though a press lasts for one update at least: a tap
 * whose release comes before the next update still counts once. The mouse
 * gives scaled deltas once per frame. While the console is open it has
 * the keyboard and the mouse: no state is held and the view does not
 * turn. Bindings and mouse settings live in the engine configuration
 * between runs.
 */

#ifndef __VELMORA_CONTROLS_APP_H__
#define __VELMORA_CONTROLS_APP_H__

#include "base/String.h"
#include "players/Controls.h"

/*
 */
class VELMORA_API ControlsApp : public Controls {
		
	public:
		
		ControlsApp();
		~ControlsApp() override;
		
		void setAlwaysRun(int run) { always_run = run; }
		int getAlwaysRun() const { return always_run; }
		void setMouseEnabled(int enabled) { mouse_enabled = enabled; }
		int isMouseEnabled() const { return mouse_enabled; }
		void setMouseInverse(int inverse) { mouse_inverse = inverse; }
		int getMouseInverse() const { return mouse_inverse; }
		void setMouseSensitivity(float sensitivity) { mouse_sensitivity = sensitivity; }
		float getMouseSensitivity() const { return mouse_sensitivity; }
		
		void setMouseDX(float dx) override;
		void setMouseDY(float dy) override;
		
		void clear();
		
		int getState(int state) override;
		int clearState(int state) override;
		
		// bindings; 0 unbinds, states outside 0..31 change nothing and give 0
		void setStateKey(int state,int key);
		int getStateKey(int state) const;
		void setStateButton(int state,int button);
		int getStateButton(int state) const;
		int isStateKey(int key) const;
		int isStateButton(int button) const;
		String getStateName(int state) const;
		
		// binding capture: the next key press or button release binds the state
		void getStateEvent(int state);
		int isStateEvent();
		
		// the hooks see every event first; a non-zero result swallows it
		void setKeyPressFunc(int (*func)(unsigned int)) { key_press_func = func; }
		void setKeyReleaseFunc(int (*func)(unsigned int)) { key_release_func = func; }
		void setButtonPressFunc(int (*func)(int)) { button_press_func = func; }
		void setButtonReleaseFunc(int (*func)(int)) { button_release_func = func; }
		
		int keyPress(unsigned int key);
		int keyRelease(unsigned int key);
		int buttonPress(int button);
		int buttonRelease(int button);
		
		void update();
		
		void load_config();
		void save_config();
		
		// 20 bytes: the window's update, grab and visibility, mouse-look, pointer and old pointer
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	private:
		
		int console_active() const;
		int gui_key(unsigned int key) const;
		int gui_mouse() const;
		
		void press_state(int state);
		void release_state(int state);
		
		int keys[CONTROLS_NUM_STATES];
		int buttons[CONTROLS_NUM_STATES];
		// one bit per state: pressed since the last update, and released
		// before an update saw the press
		unsigned int pressed_mask;
		unsigned int released_mask;
		int always_run;
		int mouse_enabled;
		int mouse_inverse;
		float mouse_sensitivity;
		int mouse_set;
		int old_mouse_x;
		int old_mouse_y;
		int state_event;
		int state_event_count;
		int (*button_press_func)(int);
		int (*button_release_func)(int);
		int (*key_press_func)(unsigned int);
		int (*key_release_func)(unsigned int);
};

#endif /* __VELMORA_CONTROLS_APP_H__ */
