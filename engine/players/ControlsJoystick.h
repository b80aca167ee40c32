/* ControlsJoystick: controls fed by a Linux joystick device.
 *
 * Reading is polled and non-blocking, once per engine frame. Buttons bind to
 * the controls states; axes and buttons can be read directly. The device
 * calls go through a table that tests point at a device of their own.
 */

#ifndef __VELMORA_CONTROLS_JOYSTICK_H__
#define __VELMORA_CONTROLS_JOYSTICK_H__

#include "base/String.h"
#include "base/Vector.h"
#include "players/Controls.h"

/*
 */
struct ControlsJoystickDevice {
	int (*open)(const char *path,int flags);
	int (*ioctl)(int fd,unsigned long request,void *data);
	long (*read)(int fd,void *data,unsigned long size);
	int (*close)(int fd);
};

/*
 */
class VELMORA_API ControlsJoystick : public Controls {
		
	public:
		
		ControlsJoystick();
		explicit ControlsJoystick(int number);
		~ControlsJoystick() override;
		
		// the system's calls by default; null puts them back
		static void setDevice(const ControlsJoystickDevice *device);
		
		int init();
		int shutdown();
		
		// once per engine frame; a second call in the frame reads nothing
		void updateEvents();
		
		int getNumber() const { return number; }
		int isAvailable() const { return available; }
		const char *getName() const { return name.get(); }
		
		// indices out of range give 0 or ""
		int getNumAxes() const { return axes.size(); }
		float getAxis(int num) const;
		const char *getAxisName(int num) const;
		int getNumPovs() const { return povs.size(); }
		int getPov(int num) const;
		const char *getPovName(int num) const;
		int getNumButtons() const { return buttons.size(); }
		const char *getButtonName(int num) const;
		
		int getButton(int button) const;
		int clearButton(int button);
		
		// states outside 0..31 change nothing and give -1 or "empty"
		void setStateButton(int state,int button);
		int getStateButton(int state) const;
		String getStateName(int state) const;
		void getStateEvent(int state);
		int isStateEvent();
		
		// int32 number, 32 x int32 state buttons, then the id
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		struct Axis {
			Axis() : value(0.0f) { }
			float value;
			String name;
		};
		struct Pov {
			Pov() : value(0) { }
			int value;
			String name;
		};
		struct Button {
			String name;
		};
		
	private:
		
		void set_defaults(int number);
		
		int number;
		int available;
		String name;
		int update_frame;
		Vector<Axis> axes;
		Vector<Pov> povs;
		int buttons_mask;
		int released_mask;
		Vector<Button> buttons;
		int pending_state;
		int state_event;
		int state_buttons[CONTROLS_NUM_STATES];
		int fd;
};

#endif /* __VELMORA_CONTROLS_JOYSTICK_H__ */
