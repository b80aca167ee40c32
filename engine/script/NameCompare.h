/* Equality of two names, in line: the compiler compares short names by the
 * ten thousand per load, where a call of the C library costs more than the
 * compare itself.
 */

#ifndef __VELMORA_NAME_COMPARE_H__
#define __VELMORA_NAME_COMPARE_H__

static inline int same_name(const char *a,const char *b) {
	while(*a && *a == *b) {
		a++;
		b++;
	}
	return (*a == *b);
}

#endif /* __VELMORA_NAME_COMPARE_H__ */
