// A hull's digest: the vertices in order, the faces in order and the volume,
// bit for bit. A change that keeps the hull keeps it; the tests and the hull
// benchmark both check it.

#ifndef __VELMORA_TESTS_CONVEX_DIGEST_H__
#define __VELMORA_TESTS_CONVEX_DIGEST_H__

#include <stddef.h>

#include "math/Convex.h"

inline unsigned long long convex_digest(const Convex &convex) {
	unsigned long long h = 14695981039346656037ULL;
	auto mix = [&h](const void *data,size_t size) {
		const unsigned char *bytes = (const unsigned char*)data;
		for(size_t i = 0; i < size; i++) h = (h ^ bytes[i]) * 1099511628211ULL;
	};
	for(int i = 0; i < convex.getNumVertex(); i++) mix(convex.getVertex(i).v,sizeof(double) * 3);
	for(int i = 0; i < convex.getNumFaces(); i++) {
		int n = convex.getNumFaceVertex(i);
		mix(&n,sizeof(n));
		for(int j = 0; j < n; j++) {
			int v = convex.getFaceVertex(i,j);
			mix(&v,sizeof(v));
		}
	}
	double volume = convex.getVolume();
	mix(&volume,sizeof(volume));
	return h;
}

#endif
