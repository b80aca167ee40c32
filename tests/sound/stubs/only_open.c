/* A stand-in audio library that exports one entry point and no device. */

void *alcOpenDevice(const char *name) {
	(void)name;
	return 0;
}
