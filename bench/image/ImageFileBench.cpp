/* Image file decoding beside stb_image.
 *
 * 50 PNG, JPEG, TGA and DDS (DXT5 with mip chain) files of 1 to 4 megapixels
 * are written by the engine into a scratch folder on first use; each
 * benchmark iteration decodes all 50 of one kind with the engine and then
 * with the peer, timing both sides. stb_image has no DDS reader, so the DDS
 * peer is a plain read of the file into memory: the floor for a loader that
 * only copies. Counters give ms per file for each side and the ratio (above
 * 1: the engine is faster); a summary table is printed when the program ends.
 */

#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "image/Image.h"

#ifdef VELMORA_HAVE_STB
#include <stb_image.h>
#endif

namespace {

const int NUM_FILES = 50;

// sizes from 1 to 4 megapixels, cycled over the files
const int sizes[][2] = { { 1024, 1024 }, { 1280, 960 }, { 1920, 1080 }, { 2048, 1536 }, { 2304, 1728 } };

/* A picture with gradients, soft shapes, hard edges and grain, so that the
 * compressed formats see realistic data.
 */
void makePhoto(Image &image, int w, int h, int channels, unsigned seed) {
	image.create2D(w, h, (channels == 3) ? IMAGE_FORMAT_RGB8 : IMAGE_FORMAT_RGBA8, 1, 0);
	unsigned char *p = image.getPixels();
	unsigned x = seed * 747796405u + 2891336453u;
	float phase = (float)seed * 0.37f;
	for(int y = 0; y < h; y++) {
		float v = (float)y / h;
		for(int i = 0; i < w; i++) {
			float u = (float)i / w;
			float base[4] = {
				120.0f + 90.0f * u + 30.0f * sinf(v * 9.0f + u * 3.0f + phase),
				90.0f + 60.0f * v + 40.0f * sinf(u * 13.0f + phase) * cosf(v * 7.0f),
				70.0f + 100.0f * (1.0f - u) * v + 20.0f * cosf((u + v) * 17.0f),
				200.0f + 50.0f * sinf(u * 5.0f + v * 3.0f),
			};
			float dx = u - 0.6f, dy = v - 0.4f;
			if(dx * dx + dy * dy < 0.04f) { base[0] = 230.0f - 80.0f * v; base[1] *= 0.5f; base[2] = 40.0f; }
			if(u < 0.3f && ((int)(v * 40.0f) & 1)) { base[0] *= 0.6f; base[1] *= 0.6f; base[2] *= 0.6f; }
			for(int c = 0; c < channels; c++) {
				x = x * 1103515245u + 12345u;
				float value = base[c] + (float)((x >> 16) & 7) - 3.5f;
				p[((size_t)y * w + i) * channels + c] = (unsigned char)(value < 0.0f ? 0.0f : value > 255.0f ? 255.0f : value);
			}
		}
	}
}

enum Kind { KIND_PNG, KIND_JPEG, KIND_TGA, KIND_DDS, NUM_KINDS };
const char *kind_names[NUM_KINDS] = { "PNG", "JPEG", "TGA", "DDS" };
const char *kind_extensions[NUM_KINDS] = { "png", "jpg", "tga", "dds" };

struct Files {
	std::string dir;
	std::vector<std::string> names[NUM_KINDS];
	double megapixels = 0.0;
};

void removeFiles();

Files &files() {
	static Files *ret = nullptr;
	if(ret) return *ret;
	ret = new Files();
	char pattern[] = "/tmp/velmora-filebench-XXXXXX";
	const char *dir = mkdtemp(pattern);
	if(dir == nullptr) {
		fprintf(stderr, "ImageFileBench: can't make a scratch folder\n");
		exit(1);
	}
	ret->dir = std::string(dir) + "/";
	atexit(removeFiles);
	fprintf(stderr, "ImageFileBench: writing %d files of each kind into %s\n", NUM_FILES, ret->dir.c_str());
	for(int i = 0; i < NUM_FILES; i++) {
		int w = sizes[i % 5][0];
		int h = sizes[i % 5][1];
		ret->megapixels += (double)w * h / 1e6;
		Image rgb, rgba;
		makePhoto(rgb, w, h, 3, (unsigned)i);
		makePhoto(rgba, w, h, 4, (unsigned)i + 100);
		for(int k = 0; k < NUM_KINDS; k++) {
			std::string name = ret->dir + std::to_string(i) + "." + kind_extensions[k];
			int ok = 0;
			switch(k) {
				case KIND_PNG: ok = rgb.save(name.c_str()); break;
				case KIND_JPEG: ok = rgb.save_jpeg(name.c_str(), 90); break;
				case KIND_TGA: ok = rgba.save(name.c_str()); break;
				case KIND_DDS: {
					Image dxt = rgba;
					ok = dxt.createMipmaps() && dxt.compress(IMAGE_FORMAT_DXT5) && dxt.save(name.c_str());
					break;
				}
			}
			if(ok == 0) {
				fprintf(stderr, "ImageFileBench: can't write %s\n", name.c_str());
				exit(1);
			}
			ret->names[k].push_back(name);
		}
	}
	ret->megapixels /= NUM_FILES;
	return *ret;
}

void removeFiles() {
	Files &f = files();
	if(f.dir.find("/velmora-filebench-") == std::string::npos) return;
	for(int k = 0; k < NUM_KINDS; k++) {
		for(const std::string &name : f.names[k]) unlink(name.c_str());
	}
	rmdir(f.dir.c_str());
}

/* The peer's decode of one file; the checksum keeps the work alive. */
size_t peerDecode(int kind, const std::string &name) {
	if(kind == KIND_DDS) {
		FILE *file = fopen(name.c_str(), "rb");
		if(file == nullptr) return 0;
		fseek(file, 0, SEEK_END);
		long size = ftell(file);
		fseek(file, 0, SEEK_SET);
		unsigned char *data = (unsigned char*)malloc((size_t)size);
		size_t ret = fread(data, 1, (size_t)size, file);
		fclose(file);
		ret += data[ret / 2];
		free(data);
		return ret;
	}
#ifdef VELMORA_HAVE_STB
	int w = 0, h = 0, n = 0;
	unsigned char *data = stbi_load(name.c_str(), &w, &h, &n, 0);
	if(data == nullptr) return 0;
	size_t ret = (size_t)w * h * n + data[(size_t)w * h * n / 2];
	stbi_image_free(data);
	return ret;
#else
	return 0;
#endif
}

size_t ownDecode(const std::string &name) {
	Image image;
	if(image.load(name.c_str()) == 0) return 0;
	return image.getSize() + image.getPixels()[image.getSize() / 2];
}

struct Result {
	double own_ms = 0.0;
	double peer_ms = 0.0;
};
std::map<int, Result> results;

void printSummary() {
	if(results.empty()) return;
	Files &f = files();
	printf("\nImage file decoding, %d files of each kind, %.2f megapixels on average\n", NUM_FILES, f.megapixels);
	printf("%-6s %-10s %14s %14s %16s\n", "kind", "peer", "Velmora ms", "peer ms", "peer/Velmora");
	for(const auto &r : results) {
		const char *peer = (r.first == KIND_DDS) ? "file read" : "stb_image";
		printf("%-6s %-10s %14.2f %14.2f %16.2f\n", kind_names[r.first], peer, r.second.own_ms, r.second.peer_ms, r.second.peer_ms / r.second.own_ms);
	}
}

void BM_FileDecode(benchmark::State &state, int kind) {
	Files &f = files();
	const std::vector<std::string> &names = f.names[kind];
	// the files are read once beforehand, so both sides find them cached
	for(const std::string &name : names) benchmark::DoNotOptimize(peerDecode(KIND_DDS, name));
	
	double own = 0.0, peer = 0.0;
	size_t sink = 0;
	for(auto _ : state) {
		auto t0 = std::chrono::steady_clock::now();
		for(const std::string &name : names) sink += ownDecode(name);
		auto t1 = std::chrono::steady_clock::now();
		for(const std::string &name : names) sink += peerDecode(kind, name);
		auto t2 = std::chrono::steady_clock::now();
		own += std::chrono::duration<double, std::milli>(t1 - t0).count();
		peer += std::chrono::duration<double, std::milli>(t2 - t1).count();
	}
	benchmark::DoNotOptimize(sink);
	double count = (double)state.iterations() * names.size();
	state.counters["Velmora_ms"] = own / count;
	state.counters["peer_ms"] = peer / count;
	state.counters["peer/Velmora"] = peer / own;
	Result &r = results[kind];
	r.own_ms = own / count;
	r.peer_ms = peer / count;
	static bool registered = false;
	if(!registered) {
		registered = true;
		atexit(printSummary);
	}
}

int registerAll() {
	for(int kind = 0; kind < NUM_KINDS; kind++) {
#ifndef VELMORA_HAVE_STB
		if(kind != KIND_DDS) continue;
#endif
		std::string name = std::string("FileDecode50/") + kind_names[kind];
		benchmark::RegisterBenchmark(name.c_str(), BM_FileDecode, kind)->Unit(benchmark::kMillisecond)->Iterations(3);
	}
	return 0;
}

int registered = registerAll();

}
