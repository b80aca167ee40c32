/*
 * Preprocessor seed mixing macro arguments, pasting, stringizing, conditionals, comments, literals
 * and line renumbering.
 */
#ifndef __MACROS_H__
#define __MACROS_H__
#define SQUARE(X) ((X) * (X))
#define CAT(A,B) A ## B
#define STR(A) #A
#if defined(__VERSION__) && 2 * 3 > 5 || !defined(NOTHING)
	float f = 1.5e3f; int h = 0x1F; char c = '\n';
#elif 0
	#error never
#else
	#undef SQUARE
#endif
// Pasting forms the name value, and SQUARE(3) + 2 comes to 11.
int CAT(va,lue) = SQUARE(3) + 2; // comment
/* block
   comment */ string s = STR(a b) "joined" "text\"";
vec4 v = vec4(1.0, 2.0, 3.0, 4.0);
void f() { if(a) { b = (c + d) * e; } }
#line 100
int after_line = __LINE__;
#endif
