/* The grass scene's world script: nothing moves.
 */

int init() {
	return 1;
}

int shutdown() {
	return 1;
}
