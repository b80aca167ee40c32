/* Velmora::Controls: the engine's input states as a host program sees them.
 *
 * Every operation forwards to the engine controls' operation of the same
 * name. A wrapper from Controls::create_controls owns its engine controls
 * (controls that only their owner sets) and deletes them with itself; one
 * from MakeControlsInterface only borrows them, and the engine controls must
 * outlive it. Wrappers are ended with Controls::release. States outside the
 * engine's range are ignored by the engine and read as 0.
 *
 * The order of the virtual operations is fixed: compiled hosts rely on it.
 */

#ifndef __VELMORA_API_CONTROLS_H__
#define __VELMORA_API_CONTROLS_H__

#include "base/Base.h"

// the engine's own controls, behind the public ones
class Controls;

namespace Velmora {

/*
 */
class VELMORA_API Controls {
		
	public:
		
		virtual ~Controls();
		
		// new engine controls that only their owner sets, in an owning wrapper
		static Controls *create_controls();
		// deletes the wrapper (and the engine controls when it owns them);
		// null is ignored
		static void release(Controls *controls);
		
		virtual void setMouseDX(float dx) = 0;
		virtual void setMouseDY(float dy) = 0;
		virtual float getMouseDX() const = 0;
		virtual float getMouseDY() const = 0;
		
		virtual void setState(int state,int value) = 0;
		virtual int getState(int state) = 0;
		// the state before it was cleared
		virtual int clearState(int state) = 0;
};

// a borrowing wrapper of engine controls, null for null
VELMORA_API Controls *MakeControlsInterface(::Controls *controls);
// the engine controls behind a wrapper, null for null
VELMORA_API ::Controls *GetControlsInterface(const Controls *controls);

// the same engine controls behind both wrappers
VELMORA_API int operator==(const Controls &a,const Controls &b);
VELMORA_API int operator!=(const Controls &a,const Controls &b);

} /* namespace Velmora */

#endif /* __VELMORA_API_CONTROLS_H__ */
