/* Velmora::ControlsInterface: the public controls over the engine's own.
 */

#include "players/Controls.h"
#include "api/Controls.h"

namespace Velmora {

/******************************************************************************\
*
* ControlsInterface
*
\******************************************************************************/

/*
 */
class ControlsInterface : public Controls {
		
	public:
		
		ControlsInterface(::Controls *controls,int owned) : owned(owned), controls(controls) { }
		virtual ~ControlsInterface() {
			if(owned) delete controls;
		}
		
		::Controls *getControls() const { return controls; }
		
		virtual void setMouseDX(float dx) { controls->setMouseDX(dx); }
		virtual void setMouseDY(float dy) { controls->setMouseDY(dy); }
		virtual float getMouseDX() const { return controls->getMouseDX(); }
		virtual float getMouseDY() const { return controls->getMouseDY(); }
		
		virtual void setState(int state,int value) { controls->setState(state,value); }
		virtual int getState(int state) { return controls->getState(state); }
		virtual int clearState(int state) { return controls->clearState(state); }
		
	private:
		
		ControlsInterface(const ControlsInterface&) = delete;
		ControlsInterface &operator=(const ControlsInterface&) = delete;
		
		int owned;
		::Controls *controls;
};

/******************************************************************************\
*
* Controls
*
\******************************************************************************/

/*
 */
Controls::~Controls() {
	
}

// the engine controls are freed when the wrapper can't be made
Controls *Controls::create_controls() {
	::ControlsDummy *controls = new ::ControlsDummy();
	try {
		return new ControlsInterface(controls,1);
	} catch(...) {
		delete controls;
		throw;
	}
}

void Controls::release(Controls *controls) {
	delete controls;
}

/*
 */
Controls *MakeControlsInterface(::Controls *controls) {
	if(controls == NULL) return NULL;
	return new ControlsInterface(controls,0);
}

// a host's own subclass has no engine controls behind it
::Controls *GetControlsInterface(const Controls *controls) {
	const ControlsInterface *c = dynamic_cast<const ControlsInterface*>(controls);
	return (c) ? c->getControls() : NULL;
}

/*
 */
int operator==(const Controls &a,const Controls &b) {
	return (GetControlsInterface(&a) == GetControlsInterface(&b));
}

int operator!=(const Controls &a,const Controls &b) {
	return (GetControlsInterface(&a) != GetControlsInterface(&b));
}

} /* namespace Velmora */
