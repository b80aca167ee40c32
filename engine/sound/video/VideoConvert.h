/* VideoConvert: writes decoded Y, U, V planes as 3-byte pixels.
 *
 * Frames are written as height rows of width pixels with no padding. The
 * chroma planes may be smaller than the luma plane by a power of two in each
 * direction (4:2:0, 4:2:2, 4:4:4): a pixel takes the chroma sample that
 * covers it. RGB uses BT.601 coefficients, on the values as they are or on
 * limited-range values (Y 16-235, U and V 16-240) expanded to full range,
 * through tables filled once on first use.
 */

#ifndef __VELMORA_VIDEO_CONVERT_H__
#define __VELMORA_VIDEO_CONVERT_H__

#include "math/Math.h"

struct VideoPlanes {
	const unsigned char *y;
	const unsigned char *u;
	const unsigned char *v;
	int y_stride;
	int uv_stride;
	int width;					// luma size in pixels
	int height;
	int x_shift;				// chroma column of pixel x is (x + x_phase) >> x_shift
	int y_shift;				// chroma row of pixel y is (y + y_phase) >> y_shift
	int x_phase;				// 1 when the planes start at an odd column of shared chroma
	int y_phase;				// the same for rows
	int limited;				// 1 for limited-range values
};

void video_convert_yuv(const VideoPlanes &planes,unsigned char *dest);
void video_convert_rgb(const VideoPlanes &planes,unsigned char *dest);

// the plain kernel and its packed twin, which give the same bytes
void video_convert_rgb_generic(const VideoPlanes &planes,unsigned char *dest);
#ifdef VELMORA_SSE
void video_convert_rgb_sse(const VideoPlanes &planes,unsigned char *dest);
#endif

// one pixel through the tables, for checks
void video_convert_rgb_pixel(int y,int u,int v,unsigned char *rgb,int limited = 0);

#endif /* __VELMORA_VIDEO_CONVERT_H__ */
