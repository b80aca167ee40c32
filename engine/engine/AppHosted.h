/* Velmora::AppInterface: the engine's App for a window a host brings along.
 *
 * It forwards every window operation to the host's Velmora::App; frame
 * timing, the multisample count and the engine's installed functions stay
 * those of the App base. The one adapter is made and deleted by the host's
 * Velmora::App.
 */

#ifndef __VELMORA_APP_HOSTED_H__
#define __VELMORA_APP_HOSTED_H__

#include "engine/App.h"
#include "api/App.h"

namespace Velmora {

/*
 */
class AppInterface : public ::App {
	public:
		explicit AppInterface(Velmora::App *app);
		virtual ~AppInterface();
		
		// the one adapter, null when no host window exists
		static AppInterface *get();
		
		Velmora::App *getApp() const;
		
		virtual const char *getName();
		
		virtual int setVideoMode(int width,int height,int flags,int refresh);
		virtual int restoreVideoMode();
		virtual int setUpdate(int update);
		virtual int setGamma(float gamma);
		virtual int setTitle(const char *title);
		virtual int setIcon(const unsigned char *rgba,int size);
		virtual int getWidth();
		virtual int getHeight();
		virtual int getFlags();
		virtual int getUpdate();
		
		virtual void setMouse(int x,int y);
		virtual void setMouseGrab(int grab);
		virtual void setMouseShow(int show);
		virtual int getMouseX();
		virtual int getMouseY();
		virtual int getMouseGrab();
		virtual int getMouseShow();
		virtual int getMouseButton();
		virtual int getMouseButtonState(int button);
		virtual int clearMouseButtonState(int button);
		
		virtual int getKeyState(int key);
		virtual int clearKeyState(int key);
		
		virtual int isDone();
		virtual int needDestroy();
		virtual void doUpdate();
		virtual void doRender();
		virtual void doSwap();
		// the engine runs its own loop
		virtual void main();
		virtual void exit();
		
		virtual void setClipboard(const char *text);
		virtual const char *getClipboard();
		virtual int dialogMessage(const char *title,const char *text);
		virtual int dialogFile(const char *title,char *name,int size);
		
	private:
		Velmora::App *app;
		
		static AppInterface *instance;
};

} /* namespace Velmora */

#endif /* __VELMORA_APP_HOSTED_H__ */
