// Terrain segment tests and normals: segments along the lines the triangles
// share, the nearest hit against a brute force in double precision over the
// heightfield's triangles, and unit normals at every grid step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "TerrainTestUtil.h"

using namespace terrain_test;

namespace {

/* The grid in double precision: heights, hole flags, and the two triangles
 * of every cell, (P00, P10, P11) and (P00, P11, P01), as the engine splits it.
 */
struct TerrainSegmentGrid {
	explicit TerrainSegmentGrid(const Terrain &terrain) : sx(terrain.getSizeX()),sy(terrain.getSizeY()),step(terrain.getStep()) {
		heights.resize((size_t)sx * sy);
		holes.resize((size_t)sx * sy);
		for(int y = 0; y < sy; y++) {
			for(int x = 0; x < sx; x++) {
				heights[(size_t)y * sx + x] = terrain.getHeight(x,y);
				holes[(size_t)y * sx + x] = (char)(terrain.getHole(x,y) != 0);
			}
		}
	}
	double h(int x,int y) const { return heights[(size_t)y * sx + x]; }
	// a cell that is part of the surface
	bool valid(int x,int y,bool skip_holes) const {
		if(x < 0 || y < 0 || x >= sx - 1 || y >= sy - 1) return false;
		if(skip_holes == false) return true;
		size_t i = (size_t)y * sx + x;
		return !(holes[i] || holes[i + 1] || holes[i + sx] || holes[i + sx + 1]);
	}
	// the surface's height over a point, or false off the surface
	bool height(double x,double y,bool skip_holes,double &ret) const {
		double gx = x / step,gy = y / step;
		int i = (int)std::floor(gx),j = (int)std::floor(gy);
		if(valid(i,j,skip_holes) == false) return false;
		double fx = gx - i,fy = gy - j;
		double h00 = h(i,j),h10 = h(i + 1,j),h01 = h(i,j + 1),h11 = h(i + 1,j + 1);
		if(fy > fx) ret = h01 + (h11 - h01) * fx + (h00 - h01) * (1.0 - fy);
		else ret = h10 + (h00 - h10) * (1.0 - fx) + (h11 - h10) * fy;
		return true;
	}
	int sx,sy;
	double step;
	std::vector<double> heights;
	std::vector<char> holes;
};

struct TerrainSegmentVec {
	double x,y,z;
	TerrainSegmentVec operator-(const TerrainSegmentVec &v) const { return { x - v.x, y - v.y, z - v.z }; }
	TerrainSegmentVec operator+(const TerrainSegmentVec &v) const { return { x + v.x, y + v.y, z + v.z }; }
	TerrainSegmentVec operator*(double k) const { return { x * k, y * k, z * k }; }
};

inline double terrainSegmentDot(const TerrainSegmentVec &a,const TerrainSegmentVec &b) {
	return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline TerrainSegmentVec terrainSegmentCross(const TerrainSegmentVec &a,const TerrainSegmentVec &b) {
	return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

inline double terrainSegmentLength(const TerrainSegmentVec &v) {
	return std::sqrt(terrainSegmentDot(v,v));
}

// a crossing of the segment with an upper face, its triangle's normal, and
// whether no rounding can move it off the surface or off the segment
struct TerrainSegmentHit {
	double t;
	TerrainSegmentVec normal;
	bool robust;
};

/* Every upper face the segment meets, among the triangles of every cell its
 * path comes near, with a little slack at the borders of triangles and of
 * the segment. A crossing is robust when the segment runs from clearly
 * above to clearly below the surface around it, on the surface and inside
 * the segment: shared edges do not make it ambiguous.
 */
std::vector<TerrainSegmentHit> terrainSegmentBruteForce(const TerrainSegmentGrid &grid,const vec3 &fp0,const vec3 &fp1,bool skip_holes,double delta_length) {
	std::vector<TerrainSegmentHit> ret;
	TerrainSegmentVec p0 = { fp0.x, fp0.y, fp0.z },p1 = { fp1.x, fp1.y, fp1.z };
	TerrainSegmentVec dir = p1 - p0;
	double length = terrainSegmentLength(dir);
	if(!(length > 0.0)) return ret;
	double delta = delta_length / length;
	double s = grid.step;
	// the cells under the segment, row by row, with a hundredth of a cell of
	// margin: more than the slack lets a crossing stray from its triangle
	const double margin = 0.01 * s;
	double ymin = std::min(p0.y,p1.y),ymax = std::max(p0.y,p1.y);
	int j0 = std::max((int)std::floor((ymin - margin) / s),0),j1 = std::min((int)std::floor((ymax + margin) / s),grid.sy - 2);
	for(int j = j0; j <= j1; j++) {
		double t0 = 0.0,t1 = 1.0;
		if(dir.y != 0.0) {
			t0 = (j * s - margin - p0.y) / dir.y;
			t1 = ((j + 1) * s + margin - p0.y) / dir.y;
			if(t0 > t1) std::swap(t0,t1);
			t0 = std::max(t0,0.0);
			t1 = std::min(t1,1.0);
			if(t0 > t1) continue;
		}
		double xa = p0.x + dir.x * t0,xb = p0.x + dir.x * t1;
		int i0 = std::max((int)std::floor((std::min(xa,xb) - margin) / s),0),i1 = std::min((int)std::floor((std::max(xa,xb) + margin) / s),grid.sx - 2);
		for(int i = i0; i <= i1; i++) {
			if(grid.valid(i,j,skip_holes) == false) continue;
			TerrainSegmentVec P00 = { i * s, j * s, grid.h(i,j) },P10 = { (i + 1) * s, j * s, grid.h(i + 1,j) };
			TerrainSegmentVec P01 = { i * s, (j + 1) * s, grid.h(i,j + 1) },P11 = { (i + 1) * s, (j + 1) * s, grid.h(i + 1,j + 1) };
			const TerrainSegmentVec *triangles[2][3] = { { &P00, &P10, &P11 }, { &P00, &P11, &P01 } };
			for(int k = 0; k < 2; k++) {
				TerrainSegmentVec v0 = *triangles[k][0];
				TerrainSegmentVec e1 = *triangles[k][1] - v0,e2 = *triangles[k][2] - v0;
				TerrainSegmentVec normal = terrainSegmentCross(e1,e2);
				TerrainSegmentVec p = terrainSegmentCross(dir,e2);
				double det = terrainSegmentDot(e1,p);
				// upper faces only: the normal points up and against the segment
				if(!(det > 0.0)) continue;
				TerrainSegmentVec o = p0 - v0;
				TerrainSegmentVec q = terrainSegmentCross(o,e1);
				double u = terrainSegmentDot(o,p) / det,v = terrainSegmentDot(dir,q) / det,t = terrainSegmentDot(e2,q) / det;
				const double slack = 1e-3;
				if(u < -slack || v < -slack || u + v > 1.0 + slack || t < -delta || t > 1.0 + delta) continue;
				TerrainSegmentHit hit;
				hit.t = t;
				hit.normal = normal * (1.0 / terrainSegmentLength(normal));
				hit.robust = false;
				if(t > 2.0 * delta && t < 1.0 - 2.0 * delta) {
					TerrainSegmentVec a = p0 + dir * (t - delta),b = p0 + dir * (t + delta);
					double ha,hb;
					// every cell around the crossing is part of the surface
					bool around = true;
					TerrainSegmentVec c = p0 + dir * t;
					int ci = (int)std::floor(c.x / s),cj = (int)std::floor(c.y / s);
					for(int dj = -1; dj <= 1; dj++) for(int di = -1; di <= 1; di++) around = around && grid.valid(ci + di,cj + dj,skip_holes);
					hit.robust = (around && grid.height(a.x,a.y,skip_holes,ha) && grid.height(b.x,b.y,skip_holes,hb) && a.z - ha > delta_length * 0.1 && b.z - hb < -delta_length * 0.1);
				}
				ret.push_back(hit);
			}
		}
	}
	return ret;
}

/* The engine's answer beside the brute force: a hit that is one of the
 * crossings, no farther than the nearest robust one, with that triangle's
 * unit plane through the point; no hit only when no crossing is robust.
 */
int terrainSegmentCheck(Terrain &terrain,const TerrainSegmentGrid &grid,const vec3 &p0,const vec3 &p1,bool skip_holes,double delta_length,std::string &why,bool &robust) {
	std::vector<TerrainSegmentHit> hits = terrainSegmentBruteForce(grid,p0,p1,skip_holes,delta_length);
	double nearest_robust = 2.0;
	robust = false;
	for(const TerrainSegmentHit &h : hits) robust = robust || h.robust;
	for(const TerrainSegmentHit &h : hits) if(h.robust) nearest_robust = std::min(nearest_robust,h.t);
	vec3 point;
	vec4 plane;
	int ret = terrain.getIntersection(p0,p1,skip_holes ? 1 : 0,point,plane);
	if(terrain.getIntersection(p0,p1,skip_holes ? 1 : 0) != ret) {
		why = "the two forms disagree";
		return 0;
	}
	if(ret == 0) {
		if(nearest_robust <= 1.0) {
			why = "missed the crossing at " + std::to_string(nearest_robust);
			return 0;
		}
		return 1;
	}
	TerrainSegmentVec a = { p0.x, p0.y, p0.z },dir = TerrainSegmentVec { p1.x, p1.y, p1.z } - a;
	TerrainSegmentVec pt = { point.x, point.y, point.z };
	double length = terrainSegmentLength(dir);
	double t = terrainSegmentDot(pt - a,dir) / (length * length);
	double delta = delta_length / length;
	if(terrainSegmentLength(pt - (a + dir * t)) > delta_length) {
		why = "the point is off the segment";
		return 0;
	}
	if(t > nearest_robust + delta) {
		why = "hit at " + std::to_string(t) + " behind the crossing at " + std::to_string(nearest_robust);
		return 0;
	}
	TerrainSegmentVec normal = { plane.x, plane.y, plane.z };
	if(std::fabs(terrainSegmentLength(normal) - 1.0) > 1e-5) {
		why = "plane normal of length " + std::to_string(terrainSegmentLength(normal));
		return 0;
	}
	if(std::fabs(terrainSegmentDot(normal,pt) + plane.w) > delta_length) {
		why = "the plane misses the point";
		return 0;
	}
	for(const TerrainSegmentHit &h : hits) {
		if(std::fabs(h.t - t) <= delta && terrainSegmentLength(h.normal - normal) < 1e-3) return 1;
	}
	why = "hit at " + std::to_string(t) + " where no triangle is crossed";
	return 0;
}

std::string terrainSegmentText(const vec3 &p0,const vec3 &p1) {
	char buffer[256];
	snprintf(buffer,sizeof(buffer),"(%.9g, %.9g, %.9g) to (%.9g, %.9g, %.9g)",p0.x,p0.y,p0.z,p1.x,p1.y,p1.z);
	return buffer;
}

// a value in 0 .. 1 for each grid point and seed
double terrainSegmentNoise(int x,int y,unsigned int seed) {
	unsigned int h = (unsigned int)x * 73856093u ^ (unsigned int)y * 19349663u ^ seed * 83492791u;
	h ^= h >> 16;
	h *= 0x7feb352du;
	h ^= h >> 15;
	h *= 0x846ca68bu;
	h ^= h >> 16;
	return h / 4294967296.0;
}

void terrainSegmentFlat(Terrain &terrain,int size,float step,float level) {
	ASSERT_TRUE(terrain.create(size,size,step,1.0f));
	terrain_test::level(terrain,level);
}

} // namespace

/* Segments through a flat surface along the lines two triangles share: the
 * cells' diagonals, grid lines, and a diagonal over the point where four
 * leaves meet. Neither triangle may leave a point of such a line to the other.
 */
TEST(TerrainSegment, SharedEdgesLetNothingThrough) {
	// the smallest case: every height 0.312398821 at step 0.01
	{
		RecordingTerrain terrain;
		terrainSegmentFlat(terrain,257,0.01f,0.312398821f);
		vec3 point;
		vec4 plane;
		int hit = terrain.getIntersection(vec3(0.59f,0.19f,0.493050784f),vec3(2.33f,1.93f,0.0629270747f),0,point,plane);
		EXPECT_EQ(hit,1);
		if(hit) {
			EXPECT_NEAR(point.z,0.312398821f,1e-5f);
			EXPECT_NEAR(point.x - point.y,0.4f,1e-5f);
		}
	}
	struct Line {
		const char *name;
		float x0,y0,x1,y1;
		int size;
	} lines[] = {
		{ "diagonal", 59.0f, 19.0f, 233.0f, 193.0f, 257 },
		{ "diagonal back", 233.0f, 193.0f, 59.0f, 19.0f, 257 },
		{ "grid line x", 37.0f, 11.0f, 37.0f, 201.0f, 257 },
		{ "grid line y", 11.0f, 83.0f, 240.0f, 83.0f, 257 },
		{ "diagonal over a leaf corner", 214.0f, 214.0f, 314.0f, 314.0f, 513 },
	};
	const double steps[] = { 0.005, 0.01, 0.1, 0.37 };
	for(const Line &line : lines) {
		for(double step : steps) {
			RecordingTerrain terrain;
			terrainSegmentFlat(terrain,line.size,(float)step,0.0f);
			int missed = 0,wrong = 0;
			std::string first;
			std::mt19937 rng(99);
			std::uniform_real_distribution<float> unit(0.0f,1.0f);
			for(int k = 0; k < 12; k++) {
				float level = 0.05f + 0.9f * unit(rng);
				terrain_test::level(terrain,level);
				// the shape of the smallest case, along this line
				vec3 p0((float)(line.x0 * step),(float)(line.y0 * step),level + 0.180651963f);
				vec3 p1((float)(line.x1 * step),(float)(line.y1 * step),level - 0.249471746f);
				vec3 point;
				vec4 plane;
				if(terrain.getIntersection(p0,p1,0,point,plane) == 0) {
					if(missed++ == 0) first = terrainSegmentText(p0,p1);
				} else if(std::fabs(point.z - level) > 1e-5f) {
					wrong++;
				}
			}
			EXPECT_EQ(missed,0) << line.name << " at step " << step << ", first " << first;
			EXPECT_EQ(wrong,0) << line.name << " at step " << step;
		}
	}
}

/* Seeded terrains of every kind of relief and seeded segments over them:
 * long and short, steep and flat, starting below the surface or near it,
 * with and without holes.
 */
TEST(TerrainSegment, NearestHitAgainstBruteForce) {
	struct Kind {
		int size;
		float step,height;
		int relief;		// 0 noise, 1 smooth, 2 terraces, 3 spikes
		int holes;
	} kinds[] = {
		{ 257, 1.0f, 10.0f, 0, 0 },
		{ 257, 0.01f, 0.05f, 1, 1 },
		{ 257, 0.1f, 1.0f, 2, 0 },
		{ 513, 0.005f, 0.2f, 0, 1 },
		{ 513, 3.7f, 40.0f, 1, 0 },
		{ 513, 1.0f, 1000.0f, 0, 0 },		// far taller than a leaf is wide
		{ 257, 2.0f, 30.0f, 3, 1 },
		{ 513, 0.25f, 8.0f, 2, 1 },
	};
	std::mt19937 rng(20261218);
	std::uniform_real_distribution<double> unit(0.0,1.0);
	int total = 0,failed = 0,robust = 0;
	for(const Kind &kind : kinds) {
		RecordingTerrain terrain;
		ASSERT_TRUE(terrain.create(kind.size,kind.size,kind.step,kind.height));
		int n = kind.size;
		// waves along each axis, summed: hills without a sine per point
		unsigned int seed = (unsigned int)rng();
		std::vector<double> wave_x(n),wave_y(n);
		for(int i = 0; i < n; i++) {
			wave_x[i] = wave_y[i] = 0.0;
			for(int o = 0; o < 5; o++) {
				double f = (double)(1 << o) * 0.013;
				wave_x[i] += std::sin(i * f + seed % 7 + o) / (2 << o);
				wave_y[i] += std::cos(i * f * 1.3 + seed % 5 + o) / (2 << o);
			}
		}
		for(int y = 0; y < n; y++) {
			for(int x = 0; x < n; x++) {
				double v = terrainSegmentNoise(x,y,seed);
				double hills = 0.5 + 0.5 * (wave_x[x] + wave_y[y]);
				if(kind.relief == 1) v = hills;
				if(kind.relief == 2) v = std::floor(hills * 4.0 + v * 0.3) / 4.0;
				if(kind.relief == 3) v = (v < 0.05) ? 1.0 : 0.1 * v;
				terrain.setHeight(x,y,(float)(v * kind.height));
			}
		}
		if(kind.holes) {
			for(int k = 0; k < n * n / 200; k++) terrain.setHole((int)(unit(rng) * n),(int)(unit(rng) * n),1);
		}
		terrain.update();
		TerrainSegmentGrid grid(terrain);
		double extent = (n - 1) * (double)kind.step;
		double scale = std::max(extent,(double)kind.height);
		for(int k = 0; k < 250; k++) {
			vec3 p0,p1;
			double kind_of = unit(rng);
			auto surface = [&](double x,double y) {
				double h = 0.0;
				grid.height(x,y,false,h);
				return h;
			};
			if(kind_of < 0.3) {
				// long: anywhere around the terrain
				p0 = vec3((float)((unit(rng) * 1.2 - 0.1) * extent),(float)((unit(rng) * 1.2 - 0.1) * extent),(float)((unit(rng) * 1.4 - 0.2) * kind.height));
				p1 = vec3((float)((unit(rng) * 1.2 - 0.1) * extent),(float)((unit(rng) * 1.2 - 0.1) * extent),(float)((unit(rng) * 1.4 - 0.2) * kind.height));
			} else {
				// short, from near the surface: a few cells long, steep or flat,
				// starting just above or just below it
				double x = unit(rng) * extent,y = unit(rng) * extent;
				double h = surface(x,y);
				double cells = 0.5 + unit(rng) * 12.0;
				double angle = unit(rng) * 6.283185307;
				double horizontal = (kind_of < 0.4) ? 0.0 : cells * kind.step;
				double dz = (unit(rng) * 2.0 - 1.3) * kind.height * 0.3;
				double above = (unit(rng) - 0.3) * kind.height * 0.02;
				p0 = vec3((float)x,(float)y,(float)(h + above));
				p1 = vec3((float)(x + std::cos(angle) * horizontal),(float)(y + std::sin(angle) * horizontal),(float)(h + above + dz));
			}
			for(int skip = 0; skip < 1 + kind.holes; skip++) {
				double delta_length = 1e-4 * scale;
				std::string why;
				bool crossed = false;
				total++;
				int ok = terrainSegmentCheck(terrain,grid,p0,p1,skip != 0,delta_length,why,crossed);
				robust += crossed;
				if(ok == 0) {
					if(failed++ < 10) ADD_FAILURE() << terrainSegmentText(p0,p1) << " over terrain " << (&kind - kinds) << (skip ? " skipping holes: " : ": ") << why;
				}
			}
		}
	}
	EXPECT_EQ(failed,0) << "of " << total << " segments";
	// most segments cross the surface where it counts
	EXPECT_GT(robust,total / 3);
}

/* Normals of the terrain and of a segment's hit are unit vectors whatever the
 * grid step, on flat ground and on a slope.
 */
TEST(TerrainSegment, UnitNormalsAtEveryStep) {
	const float steps[] = { 0.001f, 0.005f, 0.01f, 0.02f, 0.1f, 1.0f, 10.0f, 1000.0f };
	for(float step : steps) {
		for(int slope = 0; slope < 2; slope++) {
			RecordingTerrain terrain;
			ASSERT_TRUE(terrain.create(257,257,step,1.0f));
			// a slope of one height unit across the terrain in x
			for(int y = 0; y < 257; y++) for(int x = 0; x < 257; x++) terrain.setHeight(x,y,slope ? x / 256.0f : 0.5f);
			terrain.update();
			float x = 100.3f * step,y = 50.6f * step;
			vec3 n = terrain.getNormal(x,y);
			EXPECT_NEAR(length(n),1.0f,1e-5f) << "step " << step << (slope ? " slope" : " flat");
			EXPECT_GT(n.z,0.0f);
			vec3 n2 = terrain.getNormal(y,x);
			EXPECT_NEAR(length(n2),1.0f,1e-5f) << "step " << step << (slope ? " slope" : " flat");
			// the slope's direction: dz/dx = 1 / (256 step)
			double k = 1.0 / (256.0 * step);
			if(slope) {
				EXPECT_NEAR(n.x,-k / std::sqrt(1.0 + k * k),1e-4) << "step " << step;
			}
			vec3 point;
			vec4 plane;
			float z = terrain.getHeight(x,y);
			ASSERT_EQ(terrain.getIntersection(vec3(x,y,z + 2.0f),vec3(x,y,z - 2.0f),0,point,plane),1) << "step " << step;
			vec3 pn(plane.x,plane.y,plane.z);
			EXPECT_NEAR(length(pn),1.0f,1e-5f) << "step " << step << (slope ? " slope" : " flat");
			EXPECT_NEAR(dot(pn,n),1.0f,1e-5f) << "step " << step;
			EXPECT_NEAR(dot(pn,point) + plane.w,0.0f,1e-4f * std::max(1.0f,step)) << "step " << step;
		}
	}
}
