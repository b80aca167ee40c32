/* Block compression beside libsquish and stb.
 *
 * DXT1 and DXT5 encoding and decoding of a 2048x2048 image and encoding of
 * the full mip chain of a 4096x4096 image (RGB8 for DXT1, RGBA8 for DXT5).
 * Every side runs on one thread: the peers are driven block by block. At the
 * end each peer's speed is printed as a ratio to the engine's (above 1: the
 * engine is faster), with the PSNR of every encoder on the same picture.
 *
 * The engine works in place, so each iteration first copies its input with
 * the clock stopped. Its decoder returns a new block, so the peer decoder
 * writes into a newly allocated block in each iteration as well.
 */

#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "image/Image.h"

#ifdef VELMORA_HAVE_SQUISH
#include <squish.h>
#endif
#ifdef VELMORA_HAVE_STB
#include <stb_dxt.h>
#endif

namespace {

/* A picture with gradients, soft shapes, hard edges and grain.
 */
void makePhoto(Image &image, int size, int channels) {
	image.create2D(size, size, (channels == 3) ? IMAGE_FORMAT_RGB8 : IMAGE_FORMAT_RGBA8, 1, 0);
	unsigned char *p = image.getPixels();
	// The generator starts from a fixed seed, so every run compresses the same picture and speeds
	// and PSNR values stay comparable between runs.
	unsigned x = 2891336453u;
	for(int y = 0; y < size; y++) {
		for(int i = 0; i < size; i++) {
			float u = (float)i / size, v = (float)y / size;
			float base[4] = {
				120.0f + 90.0f * u + 30.0f * sinf(v * 9.0f + u * 3.0f),
				90.0f + 60.0f * v + 40.0f * sinf(u * 13.0f) * cosf(v * 7.0f),
				70.0f + 100.0f * (1.0f - u) * v + 20.0f * cosf((u + v) * 17.0f),
				128.0f + 100.0f * sinf(u * 5.0f + v * 3.0f),
			};
			float dx = u - 0.6f, dy = v - 0.4f;
			// A disc around (0.6, 0.4) with a hard rim; 0.04 is the squared radius, so it reaches
			// 0.2 of the picture's width.
			if(dx * dx + dy * dy < 0.04f) { base[0] = 230.0f - 80.0f * v; base[1] *= 0.5f; base[2] = 40.0f; }
			// Darkens every second horizontal band in the left 30 percent. There are 40 bands over
			// the height, so at 2048 rows each is about 51 rows tall.
			if(u < 0.3f && ((int)(v * 40.0f) & 1)) { base[0] *= 0.6f; base[1] *= 0.6f; base[2] *= 0.6f; }
			for(int c = 0; c < channels; c++) {
				// The generator steps once per channel, so the RGB and RGBA pictures share their
				// shapes but not their grain. Bits 16 to 19 are used because the low bits of such
				// a generator repeat quickly; they give 0 to 15, which becomes -7.5 to 7.5 around
				// the base colour.
				x = x * 1103515245u + 12345u;
				float value = base[c] + (float)((x >> 16) & 15) - 7.5f;
				// The value is clamped before the cast, since converting an out-of-range float to
				// unsigned char is undefined.
				p[((size_t)y * size + i) * channels + c] = (unsigned char)(value < 0.0f ? 0.0f : (value > 255.0f ? 255.0f : value));
			}
		}
	}
}

// Source data shared by all the benchmarks and by the PSNR pass. The engine compresses and
// decompresses in place, so users must work on copies and leave these images as they are.
struct Inputs {
	Image rgb;				// 2048x2048 RGB8
	Image rgba;				// 2048x2048 RGBA8
	Image chain;			// 4096x4096 RGBA8 with its mip chain
	Image chain_rgb;		// the same picture in RGB8
	std::vector<unsigned char> rgba_rgb;	// rgb as RGBA for the peers
	std::vector<unsigned char> rgba_rgba;
	std::vector<std::vector<unsigned char>> chain_rgb_levels;	// chain_rgb as RGBA, per level
	Image dxt1;				// the engine's encodings, decoding inputs
	Image dxt5;
};

// Built on the first call and kept until the program ends. That call is slow, so the benchmarks
// fetch the reference before their timed loops.
Inputs &inputs() {
	static Inputs *ret = nullptr;
	if(ret) return *ret;
	ret = new Inputs();
	makePhoto(ret->rgb, 2048, 3);
	makePhoto(ret->rgba, 2048, 4);
	makePhoto(ret->chain, 4096, 4);
	ret->chain.createMipmaps(IMAGE_FILTER_BOX, 1.0f);
	makePhoto(ret->chain_rgb, 4096, 3);
	ret->chain_rgb.createMipmaps(IMAGE_FILTER_BOX, 1.0f);
	for(int l = 0; l < ret->chain_rgb.getNumMipmaps(); l++) {
		size_t texels = (size_t)ret->chain_rgb.getWidth(l) * ret->chain_rgb.getHeight(l);
		// Filling with 255 makes the alpha opaque beforehand; the copy below writes only the first
		// three of each four bytes.
		std::vector<unsigned char> level(texels * 4, 255);
		for(size_t i = 0; i < texels; i++) memcpy(&level[i * 4], ret->chain_rgb.getPixels2D(l) + i * 3, 3);
		ret->chain_rgb_levels.push_back(level);
	}
	size_t count = 2048 * 2048;
	ret->rgba_rgb.assign(count * 4, 255);
	for(size_t i = 0; i < count; i++) memcpy(&ret->rgba_rgb[i * 4], ret->rgb.getPixels() + i * 3, 3);
	ret->rgba_rgba.assign(ret->rgba.getPixels(), ret->rgba.getPixels() + count * 4);
	// The copy is what gets compressed, so rgb survives as the reference picture for the PSNR. The
	// same holds for dxt5 and rgba.
	ret->dxt1 = ret->rgb;
	ret->dxt1.compress(IMAGE_FORMAT_DXT1);
	ret->dxt5 = ret->rgba;
	ret->dxt5.compress(IMAGE_FORMAT_DXT5);
	return *ret;
}

/* Peer encoders and decoders over a whole level of RGBA texels, one block at
 * a time; edge blocks of small levels repeat their last texels.
 */
void gatherBlock(const unsigned char *rgba, int w, int h, int bx, int by, unsigned char *block) {
	// Coordinates past the right or bottom edge are pulled back to the last texel. For a level 2
	// texels wide, the four columns read x = 0, 1, 1, 1, so the block is always filled with 64
	// defined bytes.
	for(int y = 0; y < 4; y++) {
		int sy = (by + y < h) ? by + y : h - 1;
		for(int x = 0; x < 4; x++) {
			int sx = (bx + x < w) ? bx + x : w - 1;
			memcpy(block + (y * 4 + x) * 4, rgba + ((size_t)sy * w + sx) * 4, 4);
		}
	}
}

// These values double as the side argument of the benchmarks, where -1 stands for the engine.
// Since side + 1 indexes side_names, the two orders must change together.
enum Peer { PEER_SQUISH, PEER_SQUISH_RANGE, PEER_STB };

// Writes blocks row by row without gaps, 8 bytes each for DXT1 and 16 for DXT5. The caller must
// provide room for the width and height rounded up to whole blocks. A peer that is not compiled in
// writes nothing, which is why registerAll leaves it out.
void peerEncode(Peer peer, const unsigned char *rgba, int w, int h, int alpha, unsigned char *dest) {
	int block_size = alpha ? 16 : 8;
	unsigned char block[64];
	for(int by = 0; by < h; by += 4) {
		for(int bx = 0; bx < w; bx += 4) {
			gatherBlock(rgba, w, h, bx, by, block);
#ifdef VELMORA_HAVE_SQUISH
			if(peer == PEER_SQUISH) squish::Compress(block, dest, alpha ? squish::kDxt5 : squish::kDxt1);
			// The range fit is squish's quick colour search with lower quality, so squish appears
			// with two points on the speed and quality scale.
			if(peer == PEER_SQUISH_RANGE) squish::Compress(block, dest, (alpha ? squish::kDxt5 : squish::kDxt1) | squish::kColourRangeFit);
#endif
#ifdef VELMORA_HAVE_STB
			if(peer == PEER_STB) stb_compress_dxt_block(dest, block, alpha, STB_DXT_NORMAL);
#endif
			dest += block_size;
		}
	}
}

#ifdef VELMORA_HAVE_SQUISH
// Unlike the encoder, this writes whole 4x4 blocks without clipping, so w and h must be multiples
// of four. The 2048x2048 inputs meet that.
void peerDecode(const unsigned char *blocks, int w, int h, int alpha, unsigned char *rgba) {
	int block_size = alpha ? 16 : 8;
	unsigned char block[64];
	for(int by = 0; by < h; by += 4) {
		for(int bx = 0; bx < w; bx += 4) {
			squish::Decompress(block, blocks, alpha ? squish::kDxt5 : squish::kDxt1);
			for(int y = 0; y < 4; y++) memcpy(rgba + ((size_t)(by + y) * w + bx) * 4, block + y * 16, 16);
			blocks += block_size;
		}
	}
}
#endif

/*
 */
void BM_Encode(benchmark::State &state, int alpha, int side) {
	Inputs &in = inputs();
	// 2048 / 4 = 512 blocks per side, so the output takes 2 MiB for DXT1 and 4 MiB for DXT5.
	size_t blocks = 512 * 512;
	std::vector<unsigned char> out(blocks * (alpha ? 16 : 8));
	Image image;
	for(auto _ : state) {
		if(side < 0) {
			state.PauseTiming();
			// The previous iteration left compressed data in the image, so it is refilled from the
			// raw picture before the clock runs again.
			image = alpha ? in.rgba : in.rgb;
			state.ResumeTiming();
			image.compress(alpha ? IMAGE_FORMAT_DXT5 : IMAGE_FORMAT_DXT1);
			benchmark::DoNotOptimize(image.getPixels());
		} else {
			peerEncode((Peer)side, alpha ? in.rgba_rgba.data() : in.rgba_rgb.data(), 2048, 2048, alpha, out.data());
			benchmark::DoNotOptimize(out.data());
		}
	}
	// Items are texels, which lets the reporter turn items per second into megapixels per second
	// by dividing by a million.
	state.SetItemsProcessed(state.iterations() * 2048 * 2048);
}

void BM_Decode(benchmark::State &state, int alpha, int side) {
	Inputs &in = inputs();
	const Image &source = alpha ? in.dxt5 : in.dxt1;
	Image image;
	for(auto _ : state) {
		if(side < 0) {
			state.PauseTiming();
			image = source;
			state.ResumeTiming();
			image.decompress();
			benchmark::DoNotOptimize(image.getPixels());
		} else {
			unsigned char *out = new unsigned char[2048 * 2048 * 4];
#ifdef VELMORA_HAVE_SQUISH
			peerDecode(source.getPixels(), 2048, 2048, alpha, out);
#endif
			benchmark::DoNotOptimize(out);
			delete[] out;
		}
	}
	state.SetItemsProcessed(state.iterations() * 2048 * 2048);
}

void BM_Chain(benchmark::State &state, int alpha, int side) {
	Inputs &in = inputs();
	const Image &chain = alpha ? in.chain : in.chain_rgb;
	// The throughput counts the texels of all levels. A full chain adds about a third to the 16.8
	// million of the top level, roughly 22.4 million.
	size_t texels = 0;
	for(int l = 0; l < chain.getNumMipmaps(); l++) texels += (size_t)chain.getWidth(l) * chain.getHeight(l);
	// Sized like the uncompressed RGBA8 chain, which is ample: DXT5 needs one byte per texel on
	// large levels, and only the tiniest levels grow, such as a 1x1 level that still takes a
	// 16-byte block.
	std::vector<unsigned char> out(in.chain.getSize());
	Image image;
	for(auto _ : state) {
		if(side < 0) {
			state.PauseTiming();
			image = chain;
			state.ResumeTiming();
			image.compress(alpha ? IMAGE_FORMAT_DXT5 : IMAGE_FORMAT_DXT1);
			benchmark::DoNotOptimize(image.getPixels());
		} else {
			unsigned char *d = out.data();
			for(int l = 0; l < chain.getNumMipmaps(); l++) {
				int w = chain.getWidth(l), h = chain.getHeight(l);
				// The peers read RGBA only. The RGB levels were widened in inputs(), so that
				// conversion does not count against them.
				const unsigned char *rgba = alpha ? chain.getPixels2D(l) : in.chain_rgb_levels[l].data();
				peerEncode((Peer)side, rgba, w, h, alpha, d);
				// Moves past the blocks just written, rounding up as peerEncode does: a 2x2 level
				// gives (2 + 3) / 4 = 1 block each way.
				d += (size_t)((w + 3) / 4) * ((h + 3) / 4) * (alpha ? 16 : 8);
			}
			benchmark::DoNotOptimize(out.data());
		}
	}
	state.SetItemsProcessed(state.iterations() * texels);
}

// It has no peer, so main's table leaves it out and its time shows only in the console report.
void BM_Mipmaps(benchmark::State &state) {
	Image level0;
	makePhoto(level0, 4096, 4);
	for(auto _ : state) {
		Image image = level0;
		image.createMipmaps(IMAGE_FILTER_BOX, 1.0f);
		benchmark::DoNotOptimize(image.getPixels());
	}
	// Counts the texels of the base level, not those of the levels generated from it.
	state.SetItemsProcessed(state.iterations() * 4096 * 4096);
}

const char *side_names[] = { "Velmora", "squish", "squish-range", "stb" };

void registerAll() {
	std::vector<int> sides = { -1 };
#ifdef VELMORA_HAVE_SQUISH
	sides.push_back(PEER_SQUISH);
	sides.push_back(PEER_SQUISH_RANGE);
#endif
#ifdef VELMORA_HAVE_STB
	sides.push_back(PEER_STB);
#endif
	for(int alpha = 0; alpha < 2; alpha++) {
		const char *format = alpha ? "DXT5" : "DXT1";
		for(int side : sides) {
			// A name such as "Encode2048/DXT1/squish" is also the key that main puts together to
			// look up the speed, so both places must agree.
			std::string name = std::string("Encode2048/") + format + "/" + side_names[side + 1];
			benchmark::RegisterBenchmark(name.c_str(), BM_Encode, alpha, side)->Unit(benchmark::kMillisecond)->MinTime(0.5);
		}
		for(int side : sides) {
			// Range fit is a choice of the encoder only, and stb_dxt has no decoder, so plain
			// squish is the one decoding peer.
			if(side == PEER_SQUISH_RANGE || side == PEER_STB) continue;
			std::string name = std::string("Decode2048/") + format + "/" + side_names[side + 1];
			benchmark::RegisterBenchmark(name.c_str(), BM_Decode, alpha, side)->Unit(benchmark::kMillisecond)->MinTime(0.5);
		}
		for(int side : sides) {
			std::string name = std::string("Chain4096/") + format + "/" + side_names[side + 1];
			benchmark::RegisterBenchmark(name.c_str(), BM_Chain, alpha, side)->Unit(benchmark::kMillisecond)->MinTime(0.5);
		}
	}
	benchmark::RegisterBenchmark("Mipmaps4096/RGBA8/Velmora", BM_Mipmaps)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

/* PSNR of every encoder on the 2048x2048 pictures, decoded by the engine.
 */
double psnr(const unsigned char *a, int stride_a, const unsigned char *b, int stride_b, size_t count, int channels) {
	double sum = 0.0;
	for(size_t i = 0; i < count; i++) {
		for(int c = 0; c < channels; c++) {
			double d = (double)a[i * stride_a + c] - (double)b[i * stride_b + c];
			sum += d * d;
		}
	}
	return 10.0 * log10(255.0 * 255.0 * (double)(count * channels) / sum);
}

double sidePsnr(int alpha, int side) {
	Inputs &in = inputs();
	const Image &source = alpha ? in.rgba : in.rgb;
	int channels = alpha ? 4 : 3;
	Image image;
	if(side < 0) {
		image = alpha ? in.dxt5 : in.dxt1;
	} else {
		// The peer's blocks go straight into the pixels of an engine image. All sides then pass
		// through the same decoder, so the PSNR differs only by the encoder.
		image.create2D(2048, 2048, alpha ? IMAGE_FORMAT_DXT5 : IMAGE_FORMAT_DXT1, 1, 0);
		peerEncode((Peer)side, alpha ? in.rgba_rgba.data() : in.rgba_rgb.data(), 2048, 2048, alpha, image.getPixels());
	}
	image.decompress();
	return psnr(source.getPixels(), channels, image.getPixels(), image.getPixelSize(), 2048 * 2048, channels);
}

class RatioReporter : public benchmark::ConsoleReporter {
	public:
		void ReportRuns(const std::vector<Run> &runs) override {
			ConsoleReporter::ReportRuns(runs);
			for(const Run &run : runs) {
				// With repetitions the library also reports means and medians; these are skipped,
				// and the last plain run of a name is the one kept.
				if(run.run_type != Run::RT_Iteration) continue;
				auto it = run.counters.find("items_per_second");
				// the name without its "/min_time:..." suffix
				std::string name = run.benchmark_name();
				size_t suffix = name.find("/min_time:");
				if(suffix != std::string::npos) name.resize(suffix);
				if(it != run.counters.end()) speeds[name] = it->second.value / 1e6;
			}
		}
		std::map<std::string, double> speeds;
};

}

/*
 */
int main(int argc, char **argv) {
	benchmark::Initialize(&argc, argv);
	registerAll();
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	
	printf("\n%-20s %-14s %12s %14s %10s\n", "operation", "side", "MPixel/s", "Velmora/side", "PSNR dB");
	const char *operations[] = { "Encode2048", "Decode2048", "Chain4096" };
	for(const char *operation : operations) {
		for(const char *format : { "DXT1", "DXT5" }) {
			std::string key = std::string(operation) + "/" + format + "/";
			auto own = reporter.speeds.find(key + "Velmora");
			// A command-line filter can leave the engine's run out, and without it there is
			// nothing to form a ratio with.
			if(own == reporter.speeds.end()) continue;
			for(int side = -1; side <= PEER_STB; side++) {
				auto it = reporter.speeds.find(key + side_names[side + 1]);
				if(it == reporter.speeds.end()) continue;
				char quality[32] = "";
				// Only encoding rows get a PSNR; the others print an empty column. For a peer this
				// encodes the picture once more, after all timing is over.
				if(strcmp(operation, "Encode2048") == 0) snprintf(quality, sizeof(quality), "%.2f", sidePsnr(strcmp(format, "DXT5") == 0, side));
				// The ratio is between speeds: 200 MPixel/s for the engine and 50 for a peer print
				// 4.00. The engine's own row prints 1.00.
				printf("%-20s %-14s %12.2f %14.2f %10s\n", (std::string(operation) + " " + format).c_str(), side_names[side + 1], it->second, own->second / it->second, quality);
			}
		}
	}
	benchmark::Shutdown();
	return 0;
}
