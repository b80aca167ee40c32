// Flat grids of triangles and seeded segments through their interior edges
// and vertices, each with the hit a double-precision reference finds. Such a
// segment passes between two triangles within rounding: a query that lets
// it slip between the neighbours misses where the grid has no hole.

#ifndef VELMORA_TESTS_COMMON_SEGMENT_GRIDS_H
#define VELMORA_TESTS_COMMON_SEGMENT_GRIDS_H

#include <math.h>

#include <random>
#include <string>
#include <vector>

#include "math/MathLib.h"

namespace test_common {

struct SegmentGrid {
	struct Segment {
		vec3 p0,p1;
		vec3 hit;			// the reference's nearest hit
		float tolerance;		// for the hit point of a float query
	};
	int cells = 0;				// per side
	float step = 0.0f;
	mat4 transform;				// tilt and move; identity for a plain grid
	std::vector<vec3> local;		// (cells + 1)^2 corners in z = 0, row by row
	std::vector<vec3> placed;		// the corners moved by the transform
	std::vector<int> indices;		// per cell (c00, c10, c11) and (c00, c11, c01)
	std::vector<Segment> segments;		// through interior edges and vertices
};

// the nearest hit of p0 -> p1 with the triangles in double, borders
// included; 0 when there is none
inline int segmentGridReference(const SegmentGrid &grid,const vec3 &p0,const vec3 &p1,vec3 &hit) {
	double best = 2.0;
	double o[3] = { p0.x, p0.y, p0.z };
	double d[3] = { (double)p1.x - p0.x, (double)p1.y - p0.y, (double)p1.z - p0.z };
	for(size_t i = 0; i + 2 < grid.indices.size(); i += 3) {
		double v[3][3];
		for(int k = 0; k < 3; k++) {
			const vec3 &c = grid.placed[grid.indices[i + k]];
			v[k][0] = c.x; v[k][1] = c.y; v[k][2] = c.z;
		}
		double e1[3],e2[3],s[3];
		for(int k = 0; k < 3; k++) {
			e1[k] = v[1][k] - v[0][k];
			e2[k] = v[2][k] - v[0][k];
			s[k] = o[k] - v[0][k];
		}
		double pv[3] = { d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0] };
		double det = e1[0] * pv[0] + e1[1] * pv[1] + e1[2] * pv[2];
		if(fabs(det) < 1e-300) continue;
		double u = (s[0] * pv[0] + s[1] * pv[1] + s[2] * pv[2]) / det;
		double qv[3] = { s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0] };
		double w = (d[0] * qv[0] + d[1] * qv[1] + d[2] * qv[2]) / det;
		double t = (e2[0] * qv[0] + e2[1] * qv[1] + e2[2] * qv[2]) / det;
		const double eps = 1e-9;
		if(u < -eps || w < -eps || u + w > 1.0 + eps || t < 0.0 || t > 1.0 || t >= best) continue;
		best = t;
	}
	if(best > 1.0) return 0;
	hit = vec3((float)(o[0] + d[0] * best),(float)(o[1] + d[1] * best),(float)(o[2] + d[2] * best));
	return 1;
}

/* Grids of 2 to 5 cells a side with steps from 1/8 to 8, in four kinds by
 * index: plain at the origin, plain and moved far from it, tilted, tilted
 * and moved. A segment crosses a point of an interior edge (along a row, a
 * column or a diagonal) or an interior corner, from either side, at least
 * 0.3 of the way off the grid's plane.
 */
inline std::vector<SegmentGrid> segmentGrids(unsigned seed,int num_grids,int num_segments) {
	std::mt19937 random(seed);
	auto uniform = [&](double lo,double hi) { return std::uniform_real_distribution<double>(lo,hi)(random); };
	auto index = [&](int n) { return (int)(random() % (unsigned)n); };
	std::vector<SegmentGrid> grids(num_grids);
	for(int g = 0; g < num_grids; g++) {
		SegmentGrid &grid = grids[g];
		int n = grid.cells = 2 + index(4);
		grid.step = (float)pow(2.0,uniform(-3.0,3.0));
		vec3 offset(0.0f);
		if(g % 2) offset = vec3((float)uniform(-1000.0,1000.0),(float)uniform(-1000.0,1000.0),(float)uniform(-1000.0,1000.0));
		mat4 rotation;
		if((g / 2) % 2) {
			vec3 axis((float)uniform(-1.0,1.0),(float)uniform(-1.0,1.0),(float)uniform(-1.0,1.0));
			if(length(axis) < 0.1f) axis = vec3(1.0f,1.0f,0.0f);
			rotation = mat4(quat(normalize(axis),(float)uniform(-180.0,180.0)));
		}
		grid.transform = translate(offset) * rotation;
		const mat4 &m = grid.transform;
		for(int j = 0; j <= n; j++) {
			for(int i = 0; i <= n; i++) {
				vec3 c((float)i * grid.step,(float)j * grid.step,0.0f);
				grid.local.push_back(c);
				// placed in double, rounded once
				double p[3];
				for(int r = 0; r < 3; r++) p[r] = (double)m.mat[r] * c.x + (double)m.mat[4 + r] * c.y + (double)m.mat[8 + r] * c.z + (double)m.mat[12 + r];
				grid.placed.push_back(vec3((float)p[0],(float)p[1],(float)p[2]));
			}
		}
		auto corner = [n](int i,int j) { return j * (n + 1) + i; };
		for(int j = 0; j < n; j++) {
			for(int i = 0; i < n; i++) {
				int c00 = corner(i,j),c10 = corner(i + 1,j),c01 = corner(i,j + 1),c11 = corner(i + 1,j + 1);
				grid.indices.insert(grid.indices.end(),{ c00, c10, c11, c00, c11, c01 });
			}
		}
		double normal[3] = { m.mat[8], m.mat[9], m.mat[10] };
		while((int)grid.segments.size() < num_segments) {
			// the two ends of an interior edge, or an interior corner twice
			int a,b;
			int kind = index(4);
			if(kind == 0) { int j = 1 + index(n - 1),i = index(n); a = corner(i,j); b = corner(i + 1,j); }
			else if(kind == 1) { int i = 1 + index(n - 1),j = index(n); a = corner(i,j); b = corner(i,j + 1); }
			else if(kind == 2) { int i = index(n),j = index(n); a = corner(i,j); b = corner(i + 1,j + 1); }
			else { a = b = corner(1 + index(n - 1),1 + index(n - 1)); }
			double u = uniform(0.0,1.0);
			const vec3 &A = grid.placed[a],&B = grid.placed[b];
			double q[3] = { A.x + (B.x - (double)A.x) * u, A.y + (B.y - (double)A.y) * u, A.z + (B.z - (double)A.z) * u };
			double d[3],l2;
			do {
				for(int k = 0; k < 3; k++) d[k] = uniform(-1.0,1.0);
				l2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
			} while(l2 < 0.01 || l2 > 1.0 || fabs(d[0] * normal[0] + d[1] * normal[1] + d[2] * normal[2]) < 0.3 * sqrt(l2));
			double l = sqrt(l2);
			double before = grid.step * uniform(0.5,2.0 * n) / l,after = grid.step * uniform(0.5,2.0 * n) / l;
			SegmentGrid::Segment s;
			s.p0 = vec3((float)(q[0] - d[0] * before),(float)(q[1] - d[1] * before),(float)(q[2] - d[2] * before));
			s.p1 = vec3((float)(q[0] + d[0] * after),(float)(q[1] + d[1] * after),(float)(q[2] + d[2] * after));
			if(segmentGridReference(grid,s.p0,s.p1,s.hit) == 0) continue;
			s.tolerance = 1e-5f * (length(s.p0) + length(s.p1 - s.p0) + 1.0f);
			grid.segments.push_back(s);
		}
	}
	return grids;
}

inline std::string segmentGridDescribe(const SegmentGrid::Segment &s) {
	char buffer[256];
	snprintf(buffer,sizeof(buffer),"(%.9g, %.9g, %.9g) -> (%.9g, %.9g, %.9g)",s.p0.x,s.p0.y,s.p0.z,s.p1.x,s.p1.y,s.p1.z);
	return buffer;
}

struct SegmentGridMisses {
	int forms[3] = { 0, 0, 0 };
	int total = 0;
	std::string first;
};

/* Runs a query in three forms over every segment of the seeded grids:
 * begin(grid) builds what is queried; hit(segment, form, point) answers
 * form 0 (any hit) and forms 1 and 2 (the nearest hit, its point written).
 * A form misses when it finds nothing or a point off the reference's.
 */
template <class Begin,class Hit>
SegmentGridMisses segmentGridCampaign(unsigned seed,int num_grids,int num_segments,Begin begin,Hit hit) {
	SegmentGridMisses misses;
	for(const SegmentGrid &grid : segmentGrids(seed,num_grids,num_segments)) {
		begin(grid);
		for(const SegmentGrid::Segment &s : grid.segments) {
			misses.total++;
			int missed = 0;
			for(int form = 0; form < 3; form++) {
				vec3 point = s.hit;
				int ret = hit(s,form,point);
				if(ret == 0 || !(length(point - s.hit) <= s.tolerance)) {
					misses.forms[form]++;
					missed = 1;
				}
			}
			if(missed && misses.first.empty()) misses.first = segmentGridDescribe(s);
		}
	}
	return misses;
}

// the three forms of a surface's segment query, surface 0
template <class Query>
int segmentGridSurfaceHit(Query &query,const SegmentGrid::Segment &s,int form,vec3 &at) {
	vec3 normal;
	vec4 plane,texcoord;
	int triangle = -1;
	if(form == 0) return query.getIntersection(s.p0,s.p1,0);
	if(form == 1) return query.getIntersection(s.p0,s.p1,at,plane,triangle,0);
	return query.getIntersection(s.p0,s.p1,at,normal,texcoord,0);
}

} // namespace test_common

#endif /* VELMORA_TESTS_COMMON_SEGMENT_GRIDS_H */
