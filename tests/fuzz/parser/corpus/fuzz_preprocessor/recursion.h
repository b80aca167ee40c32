/* Macros that expand to themselves or each other, to test that expansion ends. */
#define A A B
#define B A
A
#define F(x) F(x) x
F(F(1))
#include "nothing.h"
