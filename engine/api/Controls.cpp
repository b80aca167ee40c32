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
		~ControlsInterface() override {
			if(owned) delete controls;
		}
		
		::Controls *getControls() const { return controls; }
		
		void setMouseDX(float dx) override { controls->setMouseDX(dx); }
		void setMouseDY(float dy) override { controls->setMouseDY(dy); }
		float getMouseDX() const override { return controls->getMouseDX(); }
		float getMouseDY() const override { return controls->getMouseDY(); }
		
		void setState(int state,int value) override { controls->setState(state,value); }
		int getState(int state) override { return controls->getState(state); }
		int clearState(int state) override { return controls->clearState(state); }
		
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
	if(controls == nullptr) return nullptr;
	return new ControlsInterface(controls,0);
}

// a host's own subclass has no engine controls behind it
::Controls *GetControlsInterface(const Controls *controls) {
	const ControlsInterface *c = dynamic_cast<const ControlsInterface*>(controls);
	return (c) ? c->getControls() : nullptr;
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
