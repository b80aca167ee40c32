/* BodyWater: parameters, the grid from the mesh, the ground, the lookup, the
 * activity test, the render refresh, the bounds and the object binding.
 */

#include <float.h>
#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "math/Simd.h"
#include "math/Sort.h"
#include "mesh/MeshDynamic.h"
#include "mesh/MeshProcedures.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/water/ObjectWaterMesh.h"
#include "physics/bodies/BodyWater.h"
#include "physics/Physics.h"
#include "terrain/ObjectTerrain.h"
#include "world/editor/Editor.h"
#include "world/World.h"

static FactoryCreator<Body,BodyWater> body_water_creator(Body::BODY_WATER);

namespace {

// the 64-byte record both water objects draw
struct WaterVertex {
	vec3 position;
	vec4 texcoord;
	vec3 normal;		// w: the height
	vec4 tangent;
};
static_assert(sizeof(WaterVertex) == 64,"the water vertex is 64 bytes");
static_assert(sizeof(ObjectMeshDynamic::RenderVertex) == 64,"the dynamic mesh vertex is 64 bytes");

inline float max0(float v) { return (0.0f > v) ? 0.0f : v; }

// normalised gravity; a vanishing one is scaled up instead
vec3 gravity_direction() {
	vec3 g = (engine.physics) ? engine.physics->getGravity() : vec3(0.0f,0.0f,-9.81f);
	float l2 = g.length2();
	if(l2 < 1e-8f) return g * 1e8f;
	return g * (1.0f / sqrtf(l2));
}

struct PositionCompare {
	int operator()(const vec3 &a,const vec3 &b) const { return MeshVectorCompare(a,b); }
};

// a value already collected within the tolerance
int find_value(const Vector<float> &values,float v,float tolerance) {
	for(int i = 0; i < values.size(); i++) {
		if(fabsf(values[i] - v) <= tolerance) return 1;
	}
	return 0;
}

}

/******************************************************************************\
*
* Lifecycle and parameters
*
\******************************************************************************/

BodyWater::BodyWater() : Body(BODY_WATER), size_x(0), size_y(0), step_x(1.0f), step_y(1.0f), offset_x(0.0f), offset_y(0.0f), volume(0.0f) {
	setAbsorption(0);
	setIntersection(1);
	setDistance(1e8f);
	setDepth(1.0f);
	setDensity(1.0f);
	setLiquidity(1.0f);
	setLinearDamping(1.0f);
	setAngularDamping(1.0f);
	setInteractionForce(1.0f);
}

BodyWater::BodyWater(Object *object) : BodyWater() {
	setObject(object,1);
}

BodyWater::~BodyWater() {
	
}

void BodyWater::setIntersection(int i) {
	intersection = i;
	update_parameters();
}

void BodyWater::setDistance(float d) { distance = max0(d); }

void BodyWater::setDepth(float d) {
	depth = max0(d);
	update_parameters();
	update_bounds();
}

void BodyWater::setDensity(float d) { density = max0(d); }
void BodyWater::setLiquidity(float l) { liquidity = max0(l); }
void BodyWater::setLinearDamping(float d) { linear_damping = max0(d); }
void BodyWater::setAngularDamping(float d) { angular_damping = max0(d); }
void BodyWater::setInteractionForce(float f) { interaction_force = max0(f); }

/*
 */
vec3 BodyWater::getContactPoint(int num) const {
	return (num >= 0 && num < contacts.size()) ? contacts[num].point : vec3_zero;
}

vec3 BodyWater::getContactVelocity(int num) const {
	return (num >= 0 && num < contacts.size()) ? contacts[num].velocity : vec3_zero;
}

Body *BodyWater::getContactBody1(int num) const {
	return (num >= 0 && num < contacts.size()) ? contacts[num].body : nullptr;
}

int BodyWater::getContactSurface(int num) const {
	return (num >= 0 && num < contacts.size()) ? -1 : 0;
}

/******************************************************************************\
*
* Grid arrays
*
\******************************************************************************/

int BodyWater::is_grid_size(int width,int height) {
	if(width < 2 || height < 2) return 0;
	return ((long long)width * (long long)height <= MAX_POINTS);
}

int BodyWater::is_grid_step(float step_x,float step_y) {
	return (step_x > 0.0f && step_x <= FLT_MAX && step_y > 0.0f && step_y <= FLT_MAX);
}

void BodyWater::resize_grid(int width,int height) {
	size_x = width;
	size_y = height;
	int n = width * height;
	Vector<float> *arrays[] = { &depths, &heights, &grounds, &velocity_x, &velocity_y, &old_depths, &old_heights, &old_velocity_x, &old_velocity_y };
	for(Vector<float> *a : arrays) {
		a->resize(n);
		if(n) memset(a->get(),0,sizeof(float) * n);
	}
	usage.resize(n);
	if(n) memset(usage.get(),0,n);
	vertices.resize(n);
	for(int i = 0; i < n; i++) vertices[i] = vec3_zero;
}

void BodyWater::clear_grid() {
	resize_grid(0,0);
	step_x = step_y = 1.0f;
	offset_x = offset_y = 0.0f;
	volume = 0.0f;
}

void BodyWater::place_vertices() {
	for(int i = 0; i < size_y; i++) {
		for(int j = 0; j < size_x; j++) {
			int p = i * size_x + j;
			vertices[p] = vec3(offset_x + step_x * j,offset_y + step_y * i,heights[p]);
		}
	}
}

/******************************************************************************\
*
* Grid construction
*
\******************************************************************************/

int BodyWater::create_mesh(MeshDynamic *mesh) {
	clear_grid();
	if(mesh == nullptr) return 0;
	
	// positions; a record other than ours is not read
	int num_vertex = (mesh->getVertexSize() == (int)sizeof(WaterVertex)) ? mesh->getNumVertex() : 0;
	Vector<vec3> positions;
	positions.reserve(num_vertex);
	const WaterVertex *records = (const WaterVertex*)mesh->getVertex();
	for(int i = 0; i < num_vertex; i++) {
		const vec3 &p = records[i].position;
		// a position that is not a number would make a grid of no size
		if(isfinite(p.x) && isfinite(p.y) && isfinite(p.z)) positions.append(vec3(p.x,p.y,p.z));
	}
	
	// weld against the 8 most recent unique positions, in sorted order
	Vector<vec3> unique;
	if(positions.size() >= 2) {
		quick_sort_2(positions.get(),positions.size(),PositionCompare());
		for(int i = 0; i < positions.size(); i++) {
			int found = 0;
			for(int k = unique.size() - 1; k >= 0 && k >= unique.size() - 8; k--) {
				if(MeshVectorCompare(unique[k],positions[i]) == 0) {
					found = 1;
					break;
				}
			}
			if(found == 0) unique.append(positions[i]);
		}
	} else {
		unique = positions;
	}
	
	// the exact box: the margin of BoundBox would shift the grid
	vec3 min(0.0f),max(0.0f);
	if(unique.size()) Simd::minMaxVec3(min,max,unique.get(),sizeof(vec3),unique.size());
	float ex = max.x - min.x;
	float ey = max.y - min.y;
	Vector<float> xs;
	Vector<float> ys;
	for(int i = 0; i < unique.size(); i++) {
		if(find_value(xs,unique[i].x,ex / 8192.0f) == 0) xs.append(unique[i].x);
		if(find_value(ys,unique[i].y,ey / 8192.0f) == 0) ys.append(unique[i].y);
	}
	if(xs.size() <= 3 || ys.size() <= 3) {
		Log::error("BodyWater::create_mesh(): can't create grid\n");
		return 0;
	}
	float sx = ex / (float)(xs.size() - 1);
	float sy = ey / (float)(ys.size() - 1);
	// a quotient a rounding error above a whole number is that number
	double w = ceil((double)(ex / sx) - 1e-4) + 1.0;
	double h = ceil((double)(ey / sy) - 1e-4) + 1.0;
	// 16-bit indices address the grid
	if(!(w * h <= (double)MAX_POINTS)) {
		Log::error("BodyWater::create_mesh(): can't create grid\n");
		return 0;
	}
	resize_grid((int)w,(int)h);
	step_x = sx;
	step_y = sy;
	offset_x = min.x;
	offset_y = min.y;
	
	// each grid point takes the first remaining position within a quarter step
	for(int i = 0; i < size_y; i++) {
		for(int j = 0; j < size_x; j++) {
			int p = i * size_x + j;
			float gx = offset_x + step_x * j;
			float gy = offset_y + step_y * i;
			for(int k = 0; k < unique.size(); k++) {
				if(fabsf(unique[k].x - gx) <= step_x * 0.25f && fabsf(unique[k].y - gy) <= step_y * 0.25f) {
					usage[p] = 1;
					heights[p] = unique[k].z;
					unique[k] = unique[unique.size() - 1];
					unique.resize(unique.size() - 1);
					break;
				}
			}
		}
	}
	place_vertices();
	update_parameters();
	
	// the mesh becomes the grid
	int n = size_x * size_y;
	mesh->clearVertex();
	mesh->clearIndices();
	WaterVertex *v = (WaterVertex*)mesh->addVertexArray(n);
	for(int p = 0; p < n; p++) {
		v[p].position = vertices[p];
		v[p].position.w = 0.0f;
		v[p].texcoord = vec4(0.0f,0.0f,0.0f,0.0f);
		v[p].normal = vec3(0.0f,0.0f,1.0f);
		v[p].normal.w = vertices[p].z;
		v[p].tangent = vec4(1.0f,0.0f,0.0f,1.0f);
	}
	for(int i = 0; i < size_y - 1; i++) {
		for(int j = 0; j < size_x - 1; j++) {
			int p = i * size_x + j;
			int w1 = p + size_x;
			if(usage[p] == 0 || usage[p + 1] == 0 || usage[w1] == 0 || usage[w1 + 1] == 0) continue;
			unsigned short q[6];
			if((i ^ j) & 1) {
				q[0] = p; q[1] = p + 1; q[2] = w1;
				q[3] = w1 + 1; q[4] = w1; q[5] = p + 1;
			} else {
				q[0] = p; q[1] = p + 1; q[2] = w1 + 1;
				q[3] = w1 + 1; q[4] = w1; q[5] = p;
			}
			mesh->addIndicesArray(q,6);
		}
	}
	
	// erode: simulated where the point and its four sides had a vertex
	Vector<char> first = usage;
	float sum = 0.0f;
	int count = 0;
	for(int i = 0; i < size_y; i++) {
		for(int j = 0; j < size_x; j++) {
			int p = i * size_x + j;
			int use = 0;
			if(i >= 1 && i <= size_y - 2 && j >= 1 && j <= size_x - 2) {
				use = first[p] && first[p - 1] && first[p + 1] && first[p - size_x] && first[p + size_x];
			}
			usage[p] = (char)use;
			if(use) {
				sum += heights[p];
				count++;
			}
		}
	}
	volume = (count) ? sum / (float)count : 0.0f;
	return 1;
}

/******************************************************************************\
*
* Ground and reset
*
\******************************************************************************/

void BodyWater::update_parameters() {
	Object *object = getObject();
	if(object == nullptr) return;
	int n = size_x * size_y;
	for(int p = 0; p < n; p++) grounds[p] = -depth;
	
	Node *parent = object->getParent();
	if(intersection && parent && n) {
		int type = parent->getType();
		mat4 t = parent->getIWorldTransform() * object->getWorldTransform();
		if(type == Node::OBJECT_MESH || type == Node::OBJECT_MESH_DYNAMIC) {
			const Object *mesh = static_cast<const Object*>(parent);
			vec3 s;
			mul3(s,parent->getIWorldTransform(),gravity_direction() * depth);
			int mask = object->getIntersectionMask(0);
			for(int k = 0; k < mesh->getNumSurfaces(); k++) {
				if(mesh->isEnabled(k) == 0 || mesh->getIntersection(k) == 0) continue;
				if((mesh->getIntersectionMask(k) & mask) == 0) continue;
				for(int p = 0; p < n; p++) {
					if(usage[p] == 0) continue;
					vec3 q = t * vec3(vertices[p].x,vertices[p].y,0.0f);
					vec3 point;
					vec4 plane;
					int triangle = -1;
					if(mesh->getIntersection(q,q + s,point,plane,triangle,k)) grounds[p] = -(point - q).length();
				}
			}
		} else if(type == Node::OBJECT_TERRAIN) {
			const ObjectTerrain *terrain = static_cast<const ObjectTerrain*>(parent);
			for(int p = 0; p < n; p++) {
				if(usage[p] == 0) continue;
				vec3 q = t * vec3(vertices[p].x,vertices[p].y,0.0f);
				if(terrain->getHole(q.x,q.y)) continue;
				float height = terrain->getHeight(q.x,q.y);
				if(height > q.z) grounds[p] = 0.0f;
				else if(height > q.z - depth) grounds[p] = height - q.z;
			}
		}
	}
	
	for(int p = 0; p < n; p++) {
		depths[p] = heights[p] - grounds[p];
		velocity_x[p] = velocity_y[p] = 0.0f;
	}
	for(int i = 0; i < size_y; i++) {
		for(int j = 0; j < size_x; j++) {
			int p = i * size_x + j;
			int ring = (i == 0 || j == 0 || i == size_y - 1 || j == size_x - 1);
			if(ring || usage[p] == 0) depths[p] = heights[p] = grounds[p] = 0.0f;
		}
	}
	old_depths = depths;
	old_heights = heights;
	old_velocity_x = velocity_x;
	old_velocity_y = velocity_y;
}

/******************************************************************************\
*
* Lookup and activity
*
\******************************************************************************/

int BodyWater::get_position(const vec3 &point,int &x,int &y,float &fx,float &fy) const {
	Object *object = getObject();
	if(object == nullptr || size_x < 2 || size_y < 2) return 0;
	vec3 l = object->getIWorldTransform() * point;
	float gx = (l.x - offset_x) / step_x;
	float gy = (l.y - offset_y) / step_y;
	if(!(gx >= 0.0f && gx <= (float)(size_x - 1) && gy >= 0.0f && gy <= (float)(size_y - 1))) return 0;
	x = (int)floorf(gx);
	y = (int)floorf(gy);
	fx = gx - (float)x;
	fy = gy - (float)y;
	// a point on the last column or row is in that border cell, fraction 0:
	// the border is not simulated, unless a loaded file marks it in use
	return usage[y * size_x + x];
}

int BodyWater::get_camera(vec3 &camera) const {
	return engine.getCameraPosition(camera);
}

int BodyWater::need_update() const {
	Object *object = getObject();
	vec3 camera;
	if(object == nullptr || get_camera(camera) == 0) return 0;
	return (object->getWorldBoundSphere().distanceValid(camera) < distance);
}

/******************************************************************************\
*
* Render refresh
*
\******************************************************************************/

void BodyWater::updateMesh() {
	Object *object = getObject();
	if(object == nullptr || isEnabled() == 0 || need_update() == 0) return;
	if(object->getType() == Node::OBJECT_MESH_DYNAMIC) {
		ObjectMeshDynamic *mesh = static_cast<ObjectMeshDynamic*>(object);
		update_mesh(mesh->getMeshUnique(1));
		mesh->updateSurfaces();
		mesh->updateBounds();
		mesh->flush();
	} else if(object->getType() == Node::OBJECT_WATER_MESH) {
		ObjectWaterMesh *mesh = static_cast<ObjectWaterMesh*>(object);
		update_mesh(mesh->getMeshUnique(1));
		mesh->updateBounds();
		mesh->flush();
	}
}

void BodyWater::update_mesh(MeshDynamic *mesh) {
	Object *object = getObject();
	vec3 camera;
	if(mesh == nullptr || object == nullptr || get_camera(camera) == 0) return;
	if(size_x < 2 || size_y < 2 || mesh->getVertexSize() != (int)sizeof(WaterVertex)) return;
	int w = size_x;
	int h = size_y;
	
	float r = object->getWorldBoundSphere().distanceValid(camera) / distance;
	float f = 1.0f - r;
	f = (f < 0.0f) ? 0.0f : (f > 1.0f) ? 1.0f : f;
	float fade = sqrtf(f);
	float a = 1.0f;
	if(engine.physics && engine.physics->getIFps() > 0.0f) a = engine.physics->getTime() / engine.physics->getIFps();
	
	for(int i = 1; i < h - 1; i++) {
		for(int j = 1; j < w - 1; j++) {
			int p = i * w + j;
			const int q[4] = { p, p + 1, p + w, p + w + 1 };
			float sum = 0.0f;
			for(int k = 0; k < 4; k++) sum += old_heights[q[k]] + a * (heights[q[k]] - old_heights[q[k]]);
			vertices[p].z = fade * 0.25f * sum;
		}
	}
	
	mesh->clearVertex();
	WaterVertex *v = (WaterVertex*)mesh->addVertexArray(w * h);
	for(int i = 0; i < h; i++) {
		for(int j = 0; j < w; j++) {
			int p = i * w + j;
			WaterVertex &out = v[p];
			const vec3 &pos = vertices[p];
			out.position = pos;
			out.position.w = 0.0f;
			out.texcoord = vec4(pos.x,pos.y,0.0f,0.0f);
			if(i < h - 1 && j < w - 1) {
				vec3 da(step_x,0.0f,vertices[p + 1].z - pos.z);
				vec3 db(0.0f,step_y,vertices[p + w].z - pos.z);
				out.normal = cross(da,db);
				out.tangent = vec4(da.x,da.y,da.z,1.0f);
			} else {
				out.normal = vec3(0.0f,0.0f,1.0f);
				out.tangent = vec4(1.0f,0.0f,0.0f,1.0f);
			}
			out.normal.w = pos.z;
		}
	}
}

/******************************************************************************\
*
* Bounds and binding
*
\******************************************************************************/

void BodyWater::update_bounds() {
	Body::update_bounds();
	Object *object = getObject();
	if(object == nullptr || vertices.size() == 0) return;
	vec3 s = gravity_direction() * depth;
	vec3 min,max;
	Simd::minMaxVec3(min,max,object->getWorldTransform(),vertices.get(),sizeof(vec3),vertices.size());
	BoundBox box = getWorldBoundBox();
	box.expand(min);
	box.expand(max);
	box.expand(min + s);
	box.expand(max + s);
	BoundSphere sphere;
	sphere.set(box);
	setWorldBounds(box,sphere);
}

void BodyWater::update_object() {
	Object *object = getObject();
	if(object == nullptr) return;
	if(object->getType() == Node::OBJECT_MESH_DYNAMIC) {
		ObjectMeshDynamic *mesh = static_cast<ObjectMeshDynamic*>(object);
		create_mesh(mesh->getMeshUnique(1));
		mesh->updateSurfaces();
		mesh->updateBounds();
		mesh->flush();
		return;
	}
	if(object->getType() == Node::OBJECT_WATER_MESH) {
		ObjectWaterMesh *mesh = static_cast<ObjectWaterMesh*>(object);
		create_mesh(mesh->getMeshUnique(1));
		mesh->updateBounds();
		mesh->flush();
		return;
	}
	Log::error("BodyWater::update_object(): can't set %s to %s\n",getTypeName(),object->getTypeName());
	setObject(nullptr,0);
	object->setBody(nullptr,1);
}

void BodyWater::update_transform(int mode) {
	if(engine.world && engine.world->isLoaded() == 0) return;
	Body::update_transform(mode);
	update_parameters();
}

void BodyWater::update_shapes() {
	while(getNumShapes()) {
		Shape *s = getShape(getNumShapes() - 1);
		Log::error("BodyWater::update_shapes(): can't create shape\n");
		removeShape(s);
		delete s;
	}
}
