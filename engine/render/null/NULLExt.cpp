/* NULLExt: the remembered viewport and sample count, and the drawer.
 */

#include "render/null/NULLExt.h"
#include "render/null/NULLFfp.h"

NULLFfp *NULLExt::ffp = nullptr;
int NULLExt::multisample = 0;
int NULLExt::viewport[4] = { 0, 0, 0, 0 };

/*
 */
int NULLExt::init() {
	multisample = 0;
	setViewport(0,0,0,0);
	// a second init keeps the drawer, so pointers taken from Ffp::get() stay valid
	if(ffp == nullptr) ffp = new NULLFfp();
	return 1;
}

int NULLExt::shutdown() {
	multisample = 0;
	setViewport(0,0,0,0);
	delete ffp;
	ffp = nullptr;
	return 1;
}

int NULLExt::isInitialized() {
	return (ffp != nullptr);
}

/*
 */
void NULLExt::setViewport(int x,int y,int width,int height) {
	viewport[0] = x;
	viewport[1] = y;
	viewport[2] = width;
	viewport[3] = height;
}

void NULLExt::getViewport(int *v) {
	v[0] = viewport[0];
	v[1] = viewport[1];
	v[2] = viewport[2];
	v[3] = viewport[3];
}

/*
 */
void NULLExt::setMultisample(int value) {
	multisample = value;
}

int NULLExt::getMultisample() {
	return multisample;
}
