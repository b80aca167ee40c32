// Terrain tests: a back end that records buffers and strips, the triangles
// those strips make in grid coordinates, cameras, and a scratch folder.

#ifndef VELMORA_TESTS_TERRAIN_UTIL_H
#define VELMORA_TESTS_TERRAIN_UTIL_H

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_set>
#include <string>
#include <tuple>
#include <vector>

#include "math/BoundFrustum.h"
#include "math/Occluder.h"
#include "math/Transform.h"
#include "terrain/Terrain.h"

namespace terrain_test {

// one real triangle of a strip in grid coordinates, in strip order
struct Triangle {
	int x[3],y[3];
	// twice the signed area; positive when counter-clockwise from +z
	long long area2() const {
		return (long long)(x[1] - x[0]) * (y[2] - y[0]) - (long long)(x[2] - x[0]) * (y[1] - y[0]);
	}
};

// the material callback: where the next surface lies
class RecordingMaterial : public TerrainMaterialBase {
	public:
		void destroy() override { destroyed++; }
		void enable() override { enabled++; }
		void disable() override { disabled++; }
		void setPosition(const vec4 &p) override { position = p; }
		void setTexCoord(const vec4 &t) override { texcoord = t; }
		int destroyed = 0,enabled = 0,disabled = 0;
		vec4 position,texcoord;
};

/* Buffers are kept by id with their points; each drawn strip becomes its
 * triangles, placed by the material's last position.
 */
class RecordingTerrain : public Terrain {
	public:
		RecordingTerrain() { setMaterial(&material); }
		~RecordingTerrain() override { Terrain::clear(); }
		
		int create_vertex_buffer(RenderVertex *vertices,int num) override {
			int id = next_id++;
			buffers[id] = std::vector<RenderVertex>(vertices,vertices + num);
			created.push_back(num);
			return id;
		}
		void remove_vertex_buffer(int id) override {
			removed.push_back(id);
			buffers.erase(id);
		}
		void render_enable() override { enables++; }
		void render_disable() override { disables++; }
		int *render_begin(int) override {
			if(refuse) return nullptr;
			return indices;
		}
		void render_end(int id,int num) override {
			ends.push_back(num);
			if(num == 0) return;
			float step = getStep();
			int ox = (int)(material.position.z / step + 0.5f),oy = (int)(material.position.w / step + 0.5f);
			const std::vector<RenderVertex> &v = buffers.at(id);
			strips.push_back(std::vector<int>(indices,indices + num));
			for(int i = 0; i + 2 < num; i++) {
				int a = indices[i],b = indices[i + 1],c = indices[i + 2];
				if(i & 1) std::swap(a,b);
				if(a == b || b == c || a == c) continue;
				Triangle t;
				int k[3] = { a, b, c };
				for(int j = 0; j < 3; j++) {
					EXPECT_LT(k[j],(int)v.size());
					t.x[j] = ox + v[k[j]].x;
					t.y[j] = oy + v[k[j]].y;
				}
				triangles.push_back(t);
			}
		}
		void resetDraw() {
			triangles.clear();
			strips.clear();
			ends.clear();
		}
		
		RecordingMaterial material;
		std::map<int,std::vector<RenderVertex>> buffers;
		std::vector<int> created,removed,ends;
		std::vector<std::vector<int>> strips;
		std::vector<Triangle> triangles;
		int next_id = 0,enables = 0,disables = 0;
		bool refuse = false;
		int indices[262144];
};

// a camera above the grid looking at a target; far plane past everything
struct Camera {
	Camera(const vec3 &eye,const vec3 &target,float fov = 60.0f) : position(eye) {
		projection = perspective(fov,1.0f,0.5f,100000.0f);
		modelview = lookAt(eye,target,vec3(0.0f,0.0f,1.0f));
		frustum.set(projection,modelview);
		occluder.set(projection,modelview);
	}
	void clip(Terrain &terrain) const { terrain.clip(projection * modelview,position,frustum,occluder); }
	vec3 position;
	mat4 projection,modelview;
	BoundFrustum frustum;
	Occluder occluder;
};

/* How many triangles hit every unit cell of the grid: two sample points
 * per cell, one in each half of its rising diagonal, so a cell covered once
 * counts 2.
 */
struct Coverage {
	int x0 = 0,y0 = 0,width = 0,height = 0;
	std::vector<unsigned char> counts;
	int at(int x,int y) const {
		if(x < x0 || y < y0 || x >= x0 + width || y >= y0 + height) return 0;
		return counts[(size_t)(y - y0) * width + (x - x0)];
	}
	// cells hit at all, from column x on
	int covered(int from_x = -2147483647) const {
		int ret = 0;
		for(int y = 0; y < height; y++) for(int x = 0; x < width; x++) ret += (counts[(size_t)y * width + x] && x + x0 >= from_x);
		return ret;
	}
	// cells hit other than exactly once in each half
	int wrong() const {
		int ret = 0;
		for(unsigned char c : counts) ret += (c != 0 && c != 2);
		return ret;
	}
};

inline Coverage coverage(const std::vector<Triangle> &triangles) {
	Coverage ret;
	if(triangles.empty()) return ret;
	int minx = 2147483647,miny = 2147483647,maxx = -2147483647,maxy = -2147483647;
	for(const Triangle &t : triangles) {
		for(int j = 0; j < 3; j++) {
			minx = std::min(minx,t.x[j]);
			maxx = std::max(maxx,t.x[j]);
			miny = std::min(miny,t.y[j]);
			maxy = std::max(maxy,t.y[j]);
		}
	}
	ret.x0 = minx;
	ret.y0 = miny;
	ret.width = maxx - minx;
	ret.height = maxy - miny;
	ret.counts.assign((size_t)ret.width * ret.height,0);
	for(const Triangle &t : triangles) {
		int x0 = std::min({ t.x[0], t.x[1], t.x[2] }),x1 = std::max({ t.x[0], t.x[1], t.x[2] });
		int y0 = std::min({ t.y[0], t.y[1], t.y[2] }),y1 = std::max({ t.y[0], t.y[1], t.y[2] });
		for(int y = y0; y < y1; y++) {
			for(int x = x0; x < x1; x++) {
				// one sample in each half of the cell, off every lattice line
				const double sx[2] = { x + 0.6180339887, x + 0.2360679775 },sy[2] = { y + 0.2360679775, y + 0.6180339887 };
				for(int s = 0; s < 2; s++) {
					bool inside = true;
					for(int e = 0; e < 3 && inside; e++) {
						double ax = t.x[e],ay = t.y[e];
						double bx = t.x[(e + 1) % 3],by = t.y[(e + 1) % 3];
						if((bx - ax) * (sy[s] - ay) - (by - ay) * (sx[s] - ax) <= 0.0) inside = false;
					}
					if(inside) ret.counts[(size_t)(y - ret.y0) * ret.width + (x - ret.x0)] += 1;
				}
			}
		}
	}
	return ret;
}

inline long long pointKey(int x,int y) {
	return ((long long)x << 32) ^ (unsigned int)y;
}

/* A point used by one triangle that lies inside an edge of another makes a
 * crack: the number of such points.
 */
inline int tJunctions(const std::vector<Triangle> &triangles) {
	std::unordered_set<long long> points;
	for(const Triangle &t : triangles) for(int j = 0; j < 3; j++) points.insert(pointKey(t.x[j],t.y[j]));
	int ret = 0;
	for(const Triangle &t : triangles) {
		for(int e = 0; e < 3; e++) {
			int ax = t.x[e],ay = t.y[e],bx = t.x[(e + 1) % 3],by = t.y[(e + 1) % 3];
			int dx = bx - ax,dy = by - ay;
			int n = std::max(std::abs(dx),std::abs(dy));
			if(n < 2) continue;
			// lattice points strictly inside the edge
			int g = std::__gcd(std::abs(dx),std::abs(dy));
			int sx = dx / g,sy = dy / g;
			for(int i = 1; i < g; i++) ret += (int)points.count(pointKey(ax + sx * i,ay + sy * i));
		}
	}
	return ret;
}

// a scratch folder removed with the object
struct Folder {
	Folder() {
		char name[] = "/tmp/velmora-terrain-XXXXXX";
		const char *dir = mkdtemp(name);
		EXPECT_NE(dir,nullptr);
		path = (dir) ? dir : "/tmp";
	}
	~Folder() {
		std::string cmd = "rm -rf '" + path + "'";
		if(system(cmd.c_str()) != 0) { }
	}
	std::string file(const std::string &name) const { return path + "/" + name; }
	std::string path;
};

inline long long fileSize(const std::string &name) {
	FILE *f = fopen(name.c_str(),"rb");
	if(f == nullptr) return -1;
	fseek(f,0,SEEK_END);
	long long ret = ftell(f);
	fclose(f);
	return ret;
}

inline std::vector<unsigned char> readFile(const std::string &name) {
	std::vector<unsigned char> ret;
	FILE *f = fopen(name.c_str(),"rb");
	if(f == nullptr) return ret;
	unsigned char buffer[65536];
	size_t n;
	while((n = fread(buffer,1,sizeof(buffer),f)) > 0) ret.insert(ret.end(),buffer,buffer + n);
	fclose(f);
	return ret;
}

inline void writeFile(const std::string &name,const void *data,size_t size) {
	FILE *f = fopen(name.c_str(),"wb");
	ASSERT_NE(f,nullptr);
	if(size) {
		ASSERT_EQ(fwrite(data,1,size,f),size);
	}
	fclose(f);
}

// a fractal landscape of the midpoint kind, deterministic
inline void fractal(Terrain &terrain,unsigned int seed) {
	int sx = terrain.getSizeX(),sy = terrain.getSizeY();
	float h = terrain.getHeight();
	for(int y = 0; y < sy; y++) {
		for(int x = 0; x < sx; x++) {
			float v = 0.0f,amp = 0.5f;
			for(int o = 0; o < 6; o++) {
				float f = (float)(1 << o) * 0.01f;
				v += amp * (0.5f + 0.25f * std::sin(x * f + seed + o) + 0.25f * std::cos(y * f * 1.3f + seed * 0.7f + o));
				amp *= 0.5f;
			}
			terrain.setHeight(x,y,v * h);
		}
	}
}

// every height of every leaf at one level, written straight into the leaves
// (setHeight would round each through the height scale)
inline void level(Terrain &terrain,float level) {
	int cols = (terrain.getSizeX() - 1) / 256,rows = (terrain.getSizeY() - 1) / 256;
	for(int row = 0; row < rows; row++) {
		for(int col = 0; col < cols; col++) {
			TerrainSurface *s = terrain.get_surface(col,row);
			s->setHeight(0,0,level);
			std::fill(s->heights,s->heights + Terrain::SURFACE_POINTS,level);
		}
	}
	terrain.update();
}

} // namespace terrain_test

#endif /* VELMORA_TESTS_TERRAIN_UTIL_H */
