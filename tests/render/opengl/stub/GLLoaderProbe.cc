// Runs the loader in a process of its own, so that LD_LIBRARY_PATH decides
// which libGL.so.1 it finds: prints init's result, then calls glClear twice
// and closes the library.

#include <stdio.h>

#include "render/opengl/GLWrapper.h"

int main() {
	int ret = GLWrapper::init();
	fflush(stderr);
	printf("init %d\n",ret);
	fflush(stdout);
	if(ret) {
		dlglClear(GL_COLOR_BUFFER_BIT);
		dlglClear(GL_COLOR_BUFFER_BIT);
		fflush(stderr);
		printf("cleared\n");
		fflush(stdout);
		void (*clear)(GLbitfield) = dlglClear;
		GLWrapper::shutdown();
		GLWrapper::shutdown();
		printf("kept %d\n",(dlglClear == clear) ? 1 : 0);
	}
	return 0;
}
