/* The particles scene's world script: the emitters run by themselves.
 */

int init() {
	return 1;
}

int shutdown() {
	return 1;
}
