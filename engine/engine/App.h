/* App: the application window.
 *
 * For now only the frame-time measurement that long console commands pause;
 * a window system will derive from it.
 */

#ifndef __VELMORA_APP_H__
#define __VELMORA_APP_H__

#include "base/Base.h"

class App {
	public:
		App();
		virtual ~App();
		
		// pause and resume the measurement of frame times; pairs may nest
		virtual void stopFps();
		virtual void startFps();
		
		int isFpsStopped() const;
		
	private:
		App(const App&) = delete;
		App &operator=(const App&) = delete;
		
		int fps_stopped;
};

#endif /* __VELMORA_APP_H__ */
