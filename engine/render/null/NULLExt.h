/* NULLExt: the device record of the do-nothing back end.
 *
 * Remembers the viewport and the sample count the window and the renderer
 * set, so that code asking for them gets what a real device would report,
 * and owns the back end's immediate-mode drawer, which Ffp::get() returns.
 */

#ifndef __VELMORA_NULL_EXT_H__
#define __VELMORA_NULL_EXT_H__

#include "base/Base.h"

class NULLFfp;

/*
 */
class NULLExt {
	public:
		// both zero the viewport and the sample count and answer 1; init makes
		// the drawer (an existing one is kept), shutdown deletes it
		static int init();
		static int shutdown();
		// 1 while the drawer exists
		static int isInitialized();
		
		static void setViewport(int x,int y,int width,int height);
		// copies x, y, width and height into four ints
		static void getViewport(int *viewport);
		
		static void setMultisample(int multisample);
		static int getMultisample();
		
	private:
		static NULLFfp *ffp;
		static int multisample;
		static int viewport[4];
};

#endif /* __VELMORA_NULL_EXT_H__ */
