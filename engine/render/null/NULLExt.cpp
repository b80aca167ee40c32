/* NULLExt: the remembered viewport and sample count.
 */

#include "render/null/NULLExt.h"

int NULLExt::initialized = 0;
int NULLExt::multisample = 0;
int NULLExt::viewport[4] = { 0, 0, 0, 0 };

/*
 */
int NULLExt::init() {
	multisample = 0;
	setViewport(0,0,0,0);
	initialized = 1;
	return 1;
}

int NULLExt::shutdown() {
	multisample = 0;
	setViewport(0,0,0,0);
	initialized = 0;
	return 1;
}

int NULLExt::isInitialized() {
	return initialized;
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
