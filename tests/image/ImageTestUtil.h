// Shared helpers of the image tests: log capture and small image builders.

#ifndef VELMORA_TESTS_IMAGE_TEST_UTIL_H
#define VELMORA_TESTS_IMAGE_TEST_UTIL_H

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "image/Image.h"

#include "common/LogCapture.h"

namespace imagetest {

using test_common::logOf;

inline std::vector<unsigned char> bytesOf(const Image &image) {
	const unsigned char *p = image.getPixels();
	// The check cannot be left to getSize(), which is 4 for a new image that has no pixels.
	if(p == nullptr) return {};
	// Covers all layers and levels, so comparing two results compares whole images.
	return std::vector<unsigned char>(p, p + image.getSize());
}

// deterministic bytes for whole blocks
inline void fillPattern(Image &image, unsigned seed) {
	// The image must have been created already; all its layers and levels are filled.
	unsigned char *p = image.getPixels();
	unsigned x = seed * 2654435761u + 1u;
	for(size_t i = 0; i < image.getSize(); i++) {
		x = x * 1103515245u + 12345u;
		// The top byte is used because the low bits of such a generator repeat after short
		// periods.
		p[i] = (unsigned char)(x >> 24);
	}
}

// a 2D RGBA8 image from rows of texels
inline Image makeRGBA8(int w, int h, const std::vector<std::vector<int>> &texels) {
	Image image;
	// Cleared on creation, so texels missing from the list stay zero. Surplus entries are ignored,
	// and each entry needs four values.
	image.create2D(w, h, IMAGE_FORMAT_RGBA8, 1, 1);
	for(int i = 0; i < w * h && i < (int)texels.size(); i++) {
		image.set2D(i % w, i / w, texels[i][0], texels[i][1], texels[i][2], texels[i][3]);
	}
	return image;
}

// smooth gradients, soft shapes, edges and grain: stands in for a photograph
inline void makePhoto(Image &image, int w, int h, int channels, unsigned seed) {
	// The channel count must be 3 or 4, because it is also the texel step when writing below.
	int format = (channels == 3) ? IMAGE_FORMAT_RGB8 : IMAGE_FORMAT_RGBA8;
	image.create2D(w, h, format, 1, 0);
	unsigned char *p = image.getPixels();
	unsigned x = seed * 747796405u + 2891336453u;
	for(int y = 0; y < h; y++) {
		for(int i = 0; i < w; i++) {
			float u = (float)i / w, v = (float)y / h;
			float base[3] = {
				120.0f + 90.0f * u + 30.0f * sinf(v * 9.0f + u * 3.0f),
				90.0f + 60.0f * v + 40.0f * sinf(u * 13.0f) * cosf(v * 7.0f),
				70.0f + 100.0f * (1.0f - u) * v + 20.0f * cosf((u + v) * 17.0f),
			};
			// a hard-edged disc and a stripe region, like objects in a scene
			float dx = u - 0.6f, dy = v - 0.4f;
			if(dx * dx + dy * dy < 0.04f) { base[0] = 230.0f - 80.0f * v; base[1] *= 0.5f; base[2] = 40.0f; }
			// Forty bands over the height, every second one darkened, put sharp edges into the
			// left part.
			if(u < 0.3f && ((int)(v * 40.0f) & 1)) { base[0] *= 0.6f; base[1] *= 0.6f; base[2] *= 0.6f; }
			for(int c = 0; c < channels; c++) {
				x = x * 1103515245u + 12345u;
				// Four bits of the generator, shifted to the range -7.5 to 7.5.
				float noise = (float)((x >> 16) & 15) - 7.5f;
				float value = (c < 3) ? base[c] + noise : 128.0f + 100.0f * sinf(u * 5.0f + v * 3.0f) + noise;
				// Clamped first, since converting an out-of-range float to unsigned char is
				// undefined.
				if(value < 0.0f) value = 0.0f;
				if(value > 255.0f) value = 255.0f;
				p[((size_t)y * w + i) * channels + c] = (unsigned char)value;
			}
		}
	}
}

// The stride is the bytes from texel to texel and channels says how many of them count, so a
// stride of 4 with 3 channels ignores alpha. Neither count nor channels may be 0, or the mean
// becomes 0 / 0.
inline double psnr(const unsigned char *a, const unsigned char *b, size_t count, int stride, int channels) {
	double sum = 0.0;
	for(size_t i = 0; i < count; i++) {
		for(int c = 0; c < channels; c++) {
			double d = (double)a[i * stride + c] - (double)b[i * stride + c];
			sum += d * d;
		}
	}
	double mse = sum / (double)(count * channels);
	// Equal data would divide by zero, so a fixed high score stands for it. For comparison, an
	// error of 1 in every byte scores about 48.
	if(mse <= 0.0) return 99.0;
	return 10.0 * log10(255.0 * 255.0 / mse);
}

}

#endif
