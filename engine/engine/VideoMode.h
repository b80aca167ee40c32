/* VideoMode: turns the video console variables into the window's mode and
 * gamma, and writes back what the window obtained.
 *
 * video_restart runs at start-up (no arguments) and as the console command
 * "video_restart" ("mode" or "gamma" applies one half). A refused mode falls
 * back to refresh 0, then to 640x480 windowed; only the failure of that is
 * fatal.
 */

#ifndef __VELMORA_VIDEO_MODE_H__
#define __VELMORA_VIDEO_MODE_H__

#include "base/Base.h"

class App;
class Console;

/*
 */
class VideoMode {
	public:
		
		enum {
			NUM_MODES = 21,
		};
		
		// the table of video_mode sizes; 0 outside it
		static int getModeWidth(int mode);
		static int getModeHeight(int mode);
		
		// the highest table index of that size, -1 when there is none
		static int findMode(int width,int height);
		
		// the size and the window flags the video settings ask for
		static int getWidth();
		static int getHeight();
		static int getFlags();
		
		// start-up calls it with (0, nullptr); the console with its words
		static void video_restart(int argc,char **argv);
		
		// adds the "video_restart" command to the console
		static int addCommand(Console *console);
		
		// a window handed over by a host that names its renderer decides
		// video_app, over the configuration and the command line
		static void applyAppName(App *app);
		
	private:
		static int set_mode(App *app);
		static int apply_mode(App *app,int width,int height,int flags,int refresh);
		static void set_gamma(App *app);
		static void dialog_error(App *app,const char *title);
};

#endif /* __VELMORA_VIDEO_MODE_H__ */
