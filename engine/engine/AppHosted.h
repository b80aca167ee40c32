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
		~AppInterface() override;
		
		// the one adapter, null when no host window exists
		static AppInterface *get();
		
		Velmora::App *getApp() const;
		
		const char *getName() override;
		
		int setVideoMode(int width,int height,int flags,int refresh) override;
		int restoreVideoMode() override;
		int setUpdate(int update) override;
		int setGamma(float gamma) override;
		int setTitle(const char *title) override;
		int setIcon(const unsigned char *rgba,int size) override;
		int getWidth() override;
		int getHeight() override;
		int getFlags() override;
		int getUpdate() override;
		
		void setMouse(int x,int y) override;
		void setMouseGrab(int grab) override;
		void setMouseShow(int show) override;
		int getMouseX() override;
		int getMouseY() override;
		int getMouseGrab() override;
		int getMouseShow() override;
		int getMouseButton() override;
		int getMouseButtonState(int button) override;
		int clearMouseButtonState(int button) override;
		
		int getKeyState(int key) override;
		int clearKeyState(int key) override;
		
		int isDone() override;
		int needDestroy() override;
		void doUpdate() override;
		void doRender() override;
		void doSwap() override;
		// the engine runs its own loop
		void main() override;
		void exit() override;
		
		void setClipboard(const char *text) override;
		const char *getClipboard() override;
		int dialogMessage(const char *title,const char *text) override;
		int dialogFile(const char *title,char *name,int size) override;
		
	private:
		Velmora::App *app;
		
		static AppInterface *instance;
};

} /* namespace Velmora */

#endif /* __VELMORA_APP_HOSTED_H__ */
