// The renderer's pass flags (reflection, viewport), which only the frame
// renderer sets, reached through a pointer to member: tests of what an
// object draws in a reflection or a viewport set them around its drawing.

#ifndef VELMORA_TESTS_COMMON_PASS_FLAGS_H
#define VELMORA_TESTS_COMMON_PASS_FLAGS_H

#include "render/renderer/RenderRenderer.h"

namespace test_common {

struct PassFlags : RenderRenderer {
	static void set(RenderRenderer *renderer,int reflection,int viewport) {
		unsigned char RenderRenderer::*r = &PassFlags::reflection;
		unsigned char RenderRenderer::*v = &PassFlags::viewport;
		renderer->*r = (unsigned char)reflection;
		renderer->*v = (unsigned char)viewport;
	}
};

} // namespace test_common

#endif /* VELMORA_TESTS_COMMON_PASS_FLAGS_H */
