/* Controls: the input state that players read each frame.
 *
 * 32 integer action states and two mouse deltas. Every live object has an id
 * in a process-wide registry so saved states can find it again; a factory
 * makes the kinds by number or name. State numbers outside 0..31 never reach
 * the arrays: getters give 0 and setters do nothing.
 */

#ifndef __VELMORA_CONTROLS_H__
#define __VELMORA_CONTROLS_H__

#include "base/Base.h"
#include "base/Instance.h"
#include "base/Factory.h"

class Stream;

/*
 */
enum {
	CONTROLS_STATE_FORWARD = 0,
	CONTROLS_STATE_BACKWARD,
	CONTROLS_STATE_MOVE_LEFT,
	CONTROLS_STATE_MOVE_RIGHT,
	CONTROLS_STATE_TURN_UP,
	CONTROLS_STATE_TURN_DOWN,
	CONTROLS_STATE_TURN_LEFT,
	CONTROLS_STATE_TURN_RIGHT,
	CONTROLS_STATE_CROUCH,
	CONTROLS_STATE_JUMP,
	CONTROLS_STATE_RUN,
	CONTROLS_STATE_USE,
	CONTROLS_STATE_FIRE,
	CONTROLS_STATE_SAVE,
	CONTROLS_STATE_RESTORE,
	CONTROLS_STATE_SCREENSHOT,
	CONTROLS_STATE_AUX_0,
	CONTROLS_STATE_AUX_1,
	CONTROLS_STATE_AUX_2,
	CONTROLS_STATE_AUX_3,
	CONTROLS_STATE_AUX_4,
	CONTROLS_STATE_AUX_5,
	CONTROLS_STATE_AUX_6,
	CONTROLS_STATE_AUX_7,
	CONTROLS_STATE_AUX_8,
	CONTROLS_STATE_AUX_9,
	CONTROLS_STATE_AUX_A,
	CONTROLS_STATE_AUX_B,
	CONTROLS_STATE_AUX_C,
	CONTROLS_STATE_AUX_D,
	CONTROLS_STATE_AUX_E,
	CONTROLS_STATE_AUX_F,
	CONTROLS_NUM_STATES,
};

enum {
	CONTROLS_APP = 0,
	CONTROLS_DUMMY,
	CONTROLS_XPAD360,
	CONTROLS_JOYSTICK,
	CONTROLS_NUM_TYPES,
};

/*
 */
class VELMORA_API Controls : public Instance<Controls>, public Factory<Controls> {
		
	public:
		
		virtual ~Controls();
		
		static int isControls(Controls *controls);
		static Controls *getControls(int id);
		static Controls *createControls(int type);
		static Controls *createControls(const char *name);
		
		// uchar 0 | uchar 1, uchar 0 (the application's) | uchar 1, uchar 1, int32 id
		static int savePointer(const Stream &stream,Controls *controls);
		static Controls *restorePointer(const Stream &stream);
		
		static const char *getTypeName(int type);
		
		int getType() const { return type; }
		const char *getTypeName() const { return getTypeName(type); }
		
		virtual void setMouseDX(float dx);
		virtual void setMouseDY(float dy);
		virtual float getMouseDX() const;
		virtual float getMouseDY() const;
		
		virtual void setState(int state,int value);
		virtual int getState(int state);
		virtual int clearState(int state);
		
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
		static int isState(int state) { return (unsigned int)state < CONTROLS_NUM_STATES; }
		
	protected:
		
		explicit Controls(int type);
		
		int type;
		int states[CONTROLS_NUM_STATES];
		float mouse_dx;
		float mouse_dy;
};

/*
 */
class VELMORA_API ControlsDummy : public Controls {
		
	public:
		
		ControlsDummy();
		~ControlsDummy() override;
		
		// 32 x int32 states, float dx, float dy, int32 id: 140 bytes
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
};

#endif /* __VELMORA_CONTROLS_H__ */
