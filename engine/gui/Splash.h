/* Splash: the loading screens.
 *
 * While the engine is busy in one long call, each progress report draws and
 * presents one whole frame by itself. Three kinds of screen, each with its
 * own image: splash, system and world; without an image a "LOADING" screen
 * with a row of dots. An image's upper half is the screen before loading, its
 * lower half's colour the screen after, and the lower half's alpha orders the
 * pixels' switch; the threshold is the width of the soft band.
 *
 * A frame is bracketed by the render root's beginFrame and endFrame, which
 * the engine installs with setFrameFunctions() when it makes the splash.
 */

#ifndef __VELMORA_SPLASH_H__
#define __VELMORA_SPLASH_H__

#include "base/String.h"
#include "math/Vec4.h"
#include "gui/Widget.h"

class Gui;
class Texture;

/*
 */
class WidgetSplash : public Widget {
	public:
		WidgetSplash(Gui *gui);
		~WidgetSplash() override;
		
		void setSplash(const char *name,int threshold);
		void setSystem(const char *name,int threshold);
		void setWorld(const char *name,int threshold);
		
		// kinds of screen
		enum {
			SPLASH = 0,
			SYSTEM,
			WORLD,
		};
		
		// draws the screen of a kind at a progress
		void renderSplash(int kind,int progress);
		
		// drops the current texture
		void clearTexture();
		Texture *getCurrentTexture() const { return texture; }
		int getCurrentThreshold() const { return threshold; }
		int getThreshold(int kind) const;
		
		// not drawn with the GUI
		void render() override;
		void destroy() override;
		
	private:
		String names[3];
		int thresholds[3];
		Texture *texture;
		int threshold;
};

/*
 */
class Splash {
	public:
		Splash(Gui *gui);
		virtual ~Splash();
		
		// the render root's frame bracket; null entries are skipped
		static void setFrameFunctions(void (*begin)(),void (*end)());
		
		void setColor(const vec4 &color);
		void setSplash(const char *name,int threshold);
		void setSystem(const char *name,int threshold);
		void setWorld(const char *name,int threshold);
		
		void setEnabled(int enable);
		int isEnabled() const;
		
		void renderSplash(int progress);
		void renderSystem(int progress);
		void renderWorld(int progress);
		void renderInterface();
		
		WidgetSplash *getWidget() const { return widget; }
		
	private:
		Splash(const Splash&) = delete;
		Splash &operator=(const Splash&) = delete;
		
		void render(int kind,int progress);
		
		WidgetSplash *widget;
		int enabled;
		int last_progress;
		int saved_update;
		int saved_mouse_grab;
		int saved_mouse_show;
};

#endif /* __VELMORA_SPLASH_H__ */
