/* Decompose: convex decomposition by recursive splitting and merging.
 */

#include "base/Log.h"
#include "base/VectorStack.h"
#include "math/BoundBox.h"
#include "math/Decompose.h"
#include "math/Simd.h"
#include "math/Sort.h"

/* Points in one plane give a hull without vertices: nothing to decompose
 * or to collide with, so it counts as a failed hull here.
 */
static int decompose_hull(Convex *hull,const vec3 *vertex,int count,float distance) {
	return (hull->create(vertex,count,distance) && hull->getNumVertex() > 0);
}

/*
 */
Decompose::Decompose() {
	clear();
}

Decompose::~Decompose() {
	clear();
	convexes.destroy();
}

void Decompose::clear() {
	distance = 0.0f;
	threshold = 0.0f;
	for(int i = 0; i < convexes.size(); i++) {
		delete convexes[i];
	}
	convexes.clear();
}

/*
 */
int Decompose::create(const vec3 *vertex,int count,int depth,float d,float t) {
	clear();
	distance = d;
	threshold = fmaxf(fminf(t,1.0f),1e-6f);
	
	Convex *hull = new Convex();
	if(decompose_hull(hull,vertex,count,distance) == 0) {
		Log::error("Decompose::create(): can't create convex hull\n");
		delete hull;
		return 0;
	}
	
	decompose(vertex,count,hull,depth);
	while(merge()) { }
	
	return 1;
}

/* Takes the hull over: it ends in the list or is destroyed. The list holds
 * the convexes depth first, the side below each plane before the one above.
 */
int Decompose::decompose(const vec3 *vertex,int count,Convex *hull,int depth) {
	if(depth < 1) {
		convexes.append(hull);
		return 1;
	}
	
	double volume = hull->getVolume();
	if(volume < 0.0) {
		Log::error("Decompose::decompose(): bad convex volume %f\n",volume);
		delete hull;
		return 0;
	}
	
	double concavity = get_concavity(vertex,count,hull);
	if(concavity < volume * threshold) {
		convexes.append(hull);
		return 1;
	}
	
	vec4 plane = get_split_plane(vertex,count,hull);
	VectorStack<vec3,128> below;
	VectorStack<vec3,128> above;
	split(vertex,count,plane,below,above);
	if(below.size() <= 3 || above.size() <= 3) {
		Log::error("Decompose::decompose(): can't split mesh\n");
		convexes.append(hull);
		return 1;
	}
	
	Convex *hull_below = new Convex();
	Convex *hull_above = new Convex();
	if(decompose_hull(hull_below,below.get(),below.size(),distance) == 0 || decompose_hull(hull_above,above.get(),above.size(),distance) == 0) {
		Log::error("Decompose::decompose(): can't create convex hull\n");
		convexes.append(hull);
		delete hull_below;
		delete hull_above;
		return 1;
	}
	
	decompose(below.get(),below.size(),hull_below,depth - 1);
	decompose(above.get(),above.size(),hull_above,depth - 1);
	delete hull;
	
	return 1;
}

/* Each triangle's area times the depth of its centroid below the nearest
 * face plane of the hull: about 0 for a triangle on the hull, a volume for
 * the mesh's hollows.
 */
double Decompose::get_concavity(const vec3 *vertex,int count,Convex *hull) const {
	VectorStack<dvec4,128> planes;
	for(int i = 0; i < hull->getNumFaces(); i++) {
		const dvec3 &f0 = hull->getVertex(hull->getFaceVertex(i,0));
		const dvec3 &f1 = hull->getVertex(hull->getFaceVertex(i,1));
		const dvec3 &f2 = hull->getVertex(hull->getFaceVertex(i,2));
		dvec3 n = cross(f1 - f0,f2 - f0);
		double l2 = length2(n);
		n *= (l2 < 1e-8) ? 1e8 : 1.0 / sqrt(l2);
		planes.append(dvec4(n,-dot(n,f0)));
	}
	
	double sum = 0.0;
	if(planes.size() == 0) return sum;
	for(int i = 0; i + 2 < count; i += 3) {
		const vec3 &p0 = vertex[i + 0];
		const vec3 &p1 = vertex[i + 1];
		const vec3 &p2 = vertex[i + 2];
		vec3 c = (p0 + p1 + p2) * 0.33333334f;
		float area = length(cross(p1 - p0,p2 - p0)) * 0.5f;
		double m = -(double)MATH_INF;
		for(int j = 0; j < planes.size(); j++) {
			const dvec4 &p = planes[j];
			double d = p.x * c.x + p.y * c.y + p.z * c.z + p.w;
			if(d > m) m = d;
		}
		sum += -m * area;
	}
	return sum;
}

/* A plane through the hull's centre, across the largest extent of the hull
 * along the rows of the eigenvector matrix of its inertia tensor.
 */
vec4 Decompose::get_split_plane(const vec3 *vertex,int count,Convex *hull) const {
	mat3 R;
	jacobi(hull->getInertia(),R);
	mat4 rotation(R);
	
	int num_vertex = hull->getNumVertex();
	VectorStack<vec3,128> points(num_vertex);
	for(int i = 0; i < num_vertex; i++) {
		points[i] = vec3(hull->getVertex(i));
	}
	Simd::mulMat4Vec3(points.get(),sizeof(vec3),rotation,points.get(),sizeof(vec3),num_vertex);
	BoundBox bb(points.get(),num_vertex);
	vec3 extent = bb.getMax() - bb.getMin();
	
	int row;
	if(extent.x > extent.y) row = (extent.x > extent.z) ? 0 : 2;
	else row = (extent.y <= extent.z) ? 2 : 1;
	
	vec3 n = R.getRow(row);
	vec3 center = vec3(hull->getCenter());
	return vec4(n,-dot(n,center));
}

/* Triangles on one side go whole to it; crossing ones are clipped into a
 * polygon on each side, appended as fans. Points on the plane go to both.
 */
void Decompose::split(const vec3 *vertex,int count,const vec4 &plane,Vector<vec3> &below,Vector<vec3> &above) const {
	for(int i = 0; i + 2 < count; i += 3) {
		const vec3 *v = vertex + i;
		float d[3];
		for(int k = 0; k < 3; k++) {
			d[k] = plane.x * v[k].x + plane.y * v[k].y + plane.z * v[k].z + plane.w;
		}
		if(d[0] <= 0.0f && d[1] <= 0.0f && d[2] <= 0.0f) {
			for(int k = 0; k < 3; k++) below.append(v[k]);
			continue;
		}
		if(d[0] >= 0.0f && d[1] >= 0.0f && d[2] >= 0.0f) {
			for(int k = 0; k < 3; k++) above.append(v[k]);
			continue;
		}
		vec3 polygon_below[4];
		vec3 polygon_above[4];
		int num_below = 0;
		int num_above = 0;
		for(int k = 0; k < 3; k++) {
			int next = (k + 1) % 3;
			if(d[k] <= 0.0f) polygon_below[num_below++] = v[k];
			if(d[k] >= 0.0f) polygon_above[num_above++] = v[k];
			if((d[k] > 0.0f) != (d[next] > 0.0f)) {
				vec3 p = lerp(v[k],v[next],d[k] / (d[k] - d[next]));
				polygon_below[num_below++] = p;
				polygon_above[num_above++] = p;
			}
		}
		for(int j = 2; j < num_below; j++) {
			below.append(polygon_below[0]);
			below.append(polygon_below[j - 1]);
			below.append(polygon_below[j]);
		}
		for(int j = 2; j < num_above; j++) {
			above.append(polygon_above[0]);
			above.append(polygon_above[j - 1]);
			above.append(polygon_above[j]);
		}
	}
}

/* One pass over the pairs whose boxes overlap, largest convexes first: a
 * pair whose joint hull is about as large as the two together becomes that
 * hull.
 */
int Decompose::merge() {
	if(convexes.size() > 1) quick_sort(convexes.get(),convexes.size(),convex_compare);
	
	VectorStack<double,128> volumes;
	VectorStack<BoundBox,128> boxes;
	for(int i = 0; i < convexes.size(); i++) {
		dvec3 min,max;
		convexes[i]->getBoundBox(min,max);
		volumes.append(convexes[i]->getVolume());
		boxes.append(BoundBox(vec3(min),vec3(max)));
	}
	
	int ret = 0;
	Convex *scratch = nullptr;
	VectorStack<dvec3,128> points;
	for(int i = 0; i < convexes.size(); i++) {
		for(int j = i + 1; j < convexes.size(); j++) {
			if(boxes[i].inside(boxes[j]) == 0) continue;
			
			const Convex *ci = convexes[i];
			const Convex *cj = convexes[j];
			points.clear();
			for(int k = 0; k < ci->getNumVertex(); k++) points.append(ci->getVertex(k));
			for(int k = 0; k < cj->getNumVertex(); k++) points.append(cj->getVertex(k));
			if(scratch == nullptr) scratch = new Convex();
			if(scratch->create(points.get(),points.size(),distance) == 0) continue;
			
			double volume = scratch->getVolume();
			if(fabs(volume - volumes[i] - volumes[j]) > volume * threshold) continue;
			
			delete convexes[j];
			delete convexes[i];
			convexes.remove(j,1);
			volumes.remove(j,1);
			boxes.remove(j,1);
			convexes.remove(i,1);
			volumes.remove(i,1);
			boxes.remove(i,1);
			
			dvec3 min,max;
			scratch->getBoundBox(min,max);
			convexes.append(scratch);
			volumes.append(volume);
			boxes.append(BoundBox(vec3(min),vec3(max)));
			scratch = nullptr;
			ret = 1;
		}
	}
	delete scratch;
	
	return ret;
}

/*
 */
int Decompose::convex_compare(const Convex *c0,const Convex *c1) {
	return (c1->getVolume() < c0->getVolume());
}
