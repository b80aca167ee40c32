/* NULLFfp: the remembered switch and transform.
 */

#include <string.h>

#include "render/null/NULLFfp.h"

/*
 */
NULLFfp::NULLFfp() : enabled(0) {
	// Cleared so that getTransform() yields defined values even when nothing has set a transform
	// yet.
	memset(transform,0,sizeof(transform));
}

NULLFfp::~NULLFfp() {
	
}

/*
 */
int NULLFfp::isEnabled() const {
	return enabled;
}

void NULLFfp::enable(int mode) {
	(void)mode;
	enabled = 1;
}

void NULLFfp::disable() {
	enabled = 0;
}

/*
 */
void NULLFfp::setOrtho(int width,int height) {
	(void)width;
	(void)height;
	// The zeros replace whatever setTransform() stored, and they are not an identity matrix:
	// getTransform() returns sixteen zeros until the next setTransform().
	memset(transform,0,sizeof(transform));
}

void NULLFfp::setTransform(const float *m) {
	// The size is that of the member array, so m must point to at least sixteen readable floats.
	memcpy(transform,m,sizeof(transform));
}

void NULLFfp::getTransform(float *m) {
	memcpy(m,transform,sizeof(transform));
}

/*
 */
void NULLFfp::render_lines(Vertex *vertex,int num_vertex,unsigned short *indices,int num_indices) {
	(void)vertex;
	(void)num_vertex;
	(void)indices;
	(void)num_indices;
}

void NULLFfp::render_triangles(Vertex *vertex,int num_vertex,unsigned short *indices,int num_indices) {
	(void)vertex;
	(void)num_vertex;
	(void)indices;
	(void)num_indices;
}

void NULLFfp::render_screen() {
	
}
