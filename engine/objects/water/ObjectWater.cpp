/* ObjectWater: waves and bounds, persistence, the per-frame material
 * settings, the projected grid of the surface and the volume polygons.
 *
 * Sections: settings; persistence; frame and frustum helpers; surface;
 * volume and query.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "math/Geometry.h"
#include "math/Transform.h"
#include "mesh/MeshDynamic.h"
#include "objects/ObjectSurface.h"
#include "objects/volumes/ObjectVolume.h"
#include "objects/water/ObjectWater.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/RenderState.h"
#include "render/materials/Material.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"

/*
 */
static FactoryCreator<Node,ObjectWater> object_water_creator(Node::OBJECT_WATER);

// the grid's 8-byte vertex and the volume's 16-byte one
static const MeshDynamic::Attribute grid_attribute[] = { { 0, MeshDynamic::TYPE_FLOAT, 2, 4 } };
static const MeshDynamic::Attribute volume_attribute[] = { { 0, MeshDynamic::TYPE_FLOAT, 4, 4 } };

struct GridVertex {
	float uv[2];
};

struct VolumeVertex {
	float xyzw[4];
};

static_assert(sizeof(GridVertex) == 8,"the grid vertex is the mesh's 8-byte vertex");
static_assert(sizeof(VolumeVertex) == 16,"the volume vertex is the mesh's 16-byte vertex");

static const char *wave_names[4] = { "wave_0", "wave_1", "wave_2", "wave_3" };

// the frustum's edges: near rectangle, far rectangle, sides
static const int frustum_edges[12][2] = {
	{ 0, 1 }, { 1, 3 }, { 3, 2 }, { 2, 0 },
	{ 4, 5 }, { 5, 7 }, { 7, 6 }, { 6, 4 },
	{ 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 },
};


static float plane_value(const vec4 &plane,const vec3 &p) {
	return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

/*
 */
ObjectWater::ObjectWater() : Object(OBJECT_WATER), surface_triangles(0), volume_triangles(0) {
	update_surfaces();
	for(int i = 0; i < 4; i++) setWave(i,vec4(0.0f,0.0f,0.0f,0.0f));
}

ObjectWater::~ObjectWater() {
	
}

void ObjectWater::setWave(int num,const vec4 &wave) {
	waves[num & 3] = wave;
	update_bounds();
}

void ObjectWater::update_bounds() {
	float a = 0.0f;
	for(int i = 0; i < 4; i++) a += fabsf(waves[i].w);
	bound_box.set(vec3(-1e8f,-1e8f,-a),vec3(1e8f,1e8f,a));
	bound_sphere.set(vec3(0.0f,0.0f,0.0f),1e8f);
}

float ObjectWater::getHeight(const vec3 &point) const {
	vec3 p = inverse(getWorldTransform()) * point;
	return p.z - get_wave_height(waves,p);
}

double ObjectWater::get_wave_time() {
	return engine.game ? engine.game->getDayTime() : 0.0;
}

void ObjectWater::get_wave_phases(const vec4 *waves,double *phases) {
	double t = engine.game ? engine.game->getTime() : 0.0;
	for(int i = 0; i < 4; i++) phases[i] = fmod(t * waves[i].z,6.283185307179586);
}

float ObjectWater::get_wave_height(const vec4 *waves,const vec3 &p) {
	double phases[4];
	get_wave_phases(waves,phases);
	double h = 0.0;
	for(int i = 0; i < 4; i++) {
		const vec4 &w = waves[i];
		h += w.w * sin((double)(w.x * p.x - w.y * p.y) * w.z + phases[i]);
	}
	return (float)h;
}

void ObjectWater::set_wave_parameters(RenderState *state,const vec4 *waves,int waves_slot,int time_slot,int phases_slot) {
	int id = state->findShaderParameter("s_water_waves",waves_slot);
	if(id != -1) state->setShaderParameterFloatArray(id,&waves[0].x,4,4);
	id = state->findShaderParameter("s_water_time",time_slot);
	if(id != -1) state->setShaderParameterFloat1(id,(float)get_wave_time());
	id = state->findShaderParameter("s_water_phases",phases_slot);
	if(id != -1) {
		double phases[4];
		get_wave_phases(waves,phases);
		state->setShaderParameterFloat4(id,(float)phases[0],(float)phases[1],(float)phases[2],(float)phases[3]);
	}
}

const char *ObjectWater::getSurfaceName(int surface) const {
	if(surface == 0) return "surface";
	if(surface == 1) return "volume";
	return nullptr;
}

int ObjectWater::getNumTriangles(int surface) const {
	if(surface == 0) return surface_triangles;
	if(surface == 1) return volume_triangles;
	return 0;
}

void ObjectWater::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(0.333333f),vec4(1.0f,1.0f,1.0f,1.0f));
}

void ObjectWater::update(float ifps) {
	if(needUpdate() == 0) return;
	update_materials(this);
	Node::update(ifps);
}

// forced every frame, whatever the material files say
void ObjectWater::update_materials(Object *object) {
	Material *m = object->getMaterialInherit(0);
	if(m) {
		m->setPostDeferred(1);
		m->setBlendFunc(RENDER_BLEND_ONE,RENDER_BLEND_ONE);
		int state = m->findState("surface",2);
		if(state != -1) m->setState(state,0);
		object->setObjectSurfaceFrame(-1,0);
	}
	m = object->getMaterialInherit(1);
	if(m) {
		m->setUpSample(0);
		m->setPostDeferred(1);
		m->setBlendFunc(RENDER_BLEND_SRC_ALPHA,RENDER_BLEND_ONE_MINUS_SRC_ALPHA);
		int state = m->findState("surface",2);
		if(state != -1) m->setState(state,1);
		object->setObjectSurfaceFrame(-1,1);
	}
}

/*
 */
Node *ObjectWater::clone() const {
	return copy(new ObjectWater());
}

ObjectWater *ObjectWater::copy(ObjectWater *dest) const {
	for(int i = 0; i < 4; i++) dest->setWave(i,waves[i]);
	Object::copy(dest);
	return dest;
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/*
 */
int ObjectWater::loadWorld(const Xml *xml) {
	for(int i = 0; i < 4; i++) {
		if(xml->isChild(wave_names[i])) xml->getChild(wave_names[i])->getFloatArrayData(&waves[i].x,4);
	}
	update_bounds();
	return Object::loadWorld(xml);
}

int ObjectWater::saveWorld(Xml *xml) const {
	for(int i = 0; i < 4; i++) xml->addChild(wave_names[i])->setFloatArrayData(&waves[i].x,4);
	return Object::saveWorld(xml);
}

int ObjectWater::saveState(const Stream &stream) const {
	for(int i = 0; i < 4; i++) stream.writeFloatArray(&waves[i].x,4);
	return Object::saveState(stream);
}

int ObjectWater::restoreState(const Stream &stream) {
	vec4 w[4];
	for(int i = 0; i < 4; i++) {
		if(stream.readFloatArray(&w[i].x,4) == 0) {
			Log::error("ObjectWater::restoreState(): can't read state\n");
			return 0;
		}
	}
	for(int i = 0; i < 4; i++) waves[i] = w[i];
	update_bounds();
	return Object::restoreState(stream);
}

/******************************************************************************\
*
* Frame and frustum helpers
*
\******************************************************************************/

/*
 */
int ObjectWater::get_frame(Frame &f) const {
	RenderRenderer *renderer = engine.render ? engine.render->getRenderer() : nullptr;
	if(renderer == nullptr) return 0;
	f.position = renderer->getIModelview().getColumn3(3);
	f.direction = -renderer->getModelview().getRow3(2);
	f.up = renderer->getModelview().getRow3(1);
	f.view = lookAt(vec3(0.0f,0.0f,0.0f),f.direction,f.up);
	f.viewprojection = renderer->getProjection() * f.view;
	f.iviewprojection = inverse(f.viewprojection);
	const mat4 &transform = getWorldTransform();
	f.normal = ObjectVolume::direction(transform.getColumn3(2));
	vec3 origin = transform.getColumn3(3);
	f.d = dot(f.normal,f.position - origin);
	f.plane = vec4(f.normal,f.d);
	return 1;
}

int ObjectWater::create_points(const mat4 &ivp,const vec4 &plane,vec3 *corners,vec3 *crossings) {
	vec3 c[8];
	for(int i = 0; i < 8; i++) {
		vec4 p((i & 1) ? 1.0f : -1.0f,(i & 2) ? 1.0f : -1.0f,(i & 4) ? 1.0f : -1.0f,1.0f);
		// just inside the frustum at the near plane
		if(i < 4) p.z += 1e-6f;
		vec4 q = ivp * p;
		c[i] = vec3(q.x,q.y,q.z) * (1.0f / q.w);
		if(corners) corners[i] = c[i];
	}
	int mask = 0;
	vec3 n(plane.x,plane.y,plane.z);
	for(int k = 0; k < 12; k++) {
		const vec3 &a = c[frustum_edges[k][0]];
		const vec3 &b = c[frustum_edges[k][1]];
		float w = dot(n,b - a);
		float s = -(dot(n,a) + plane.w);
		if((w > 0.0f && s >= 0.0f && s <= w) || (w <= 0.0f && s <= 0.0f && s >= w)) {
			mask |= 1 << k;
			// an edge lying in the plane takes its start
			if(crossings) crossings[k] = (w != 0.0f) ? a + (b - a) * (s / w) : a;
		}
	}
	return mask;
}

int ObjectWater::create_convex(MeshDynamic *mesh,const vec3 *points,int count) {
	if(count < 3) return 0;
	if(count > 32) count = 32;
	int taken[32] = { 0 };
	vec3 hull[32];
	int num = 0;
	hull[num++] = points[0];
	taken[0] = 1;
	vec3 N = cross(points[2] - points[0],points[1] - points[0]);
	for(int pass = 0; pass < count; pass++) {
		for(int i = 0; i < count; i++) {
			if(taken[i]) continue;
			const vec3 &L = hull[num - 1];
			vec3 S = cross(points[i] - L,N);
			float e = -dot(S,points[i]);
			int blocked = 0;
			for(int k = 0; k < count && blocked == 0; k++) {
				if(k != i && taken[k] == 0 && dot(S,points[k]) + e < 0.0f) blocked = 1;
			}
			if(blocked) continue;
			hull[num++] = points[i];
			taken[i] = 1;
		}
	}
	mesh->addFan(num);
	for(int i = 0; i < num; i++) {
		const float v[4] = { hull[i].x, hull[i].y, hull[i].z, 1.0f };
		mesh->addVertexFloat(0,v,4);
	}
	return 1;
}

void ObjectWater::create_volume(MeshDynamic *mesh,const mat4 &ivp,const vec4 &plane) {
	vec3 corners[8], crossings[12];
	int mask = create_points(ivp,plane,corners,crossings);
	int under = 1;
	for(int i = 0; i < 8; i++) under &= (plane_value(plane,corners[i]) < 0.0f);
	vec3 points[24];
	int num = 0;
	if(mask & 0x0f) {
		for(int k = 0; k < 4; k++) {
			if(plane_value(plane,corners[k]) < 0.0f) points[num++] = corners[k];
			if(mask & (1 << k)) points[num++] = crossings[k];
		}
		create_convex(mesh,points,num);
		if(plane.w > 0.0f) {
			num = 0;
			for(int k = 0; k < 12; k++) {
				if(mask & (1 << k)) points[num++] = crossings[k];
			}
			create_convex(mesh,points,num);
		}
	} else if(plane.w < 0.0f || under) {
		for(int k = 0; k < 4; k++) points[num++] = corners[k];
		create_convex(mesh,points,num);
	} else if(mask) {
		for(int k = 0; k < 12; k++) {
			if(mask & (1 << k)) points[num++] = crossings[k];
		}
		create_convex(mesh,points,num);
	}
}

void ObjectWater::create_grid(MeshDynamic *mesh,int n) {
	mesh->clearVertex();
	mesh->clearIndices();
	float s = 1.0f / (float)(n - 1);
	for(int i = 0; i <= n; i++) {
		for(int j = 0; j <= n; j++) mesh->addVertexFloat2(0,j * s,i * s);
	}
	for(int i = 0; i < n; i++) {
		for(int j = 0; j < n; j++) {
			int a = i * (n + 1) + j;
			int b = a + n + 1;
			const unsigned short indices[6] = { (unsigned short)a, (unsigned short)(a + 1), (unsigned short)b,
				(unsigned short)b, (unsigned short)(a + 1), (unsigned short)(b + 1) };
			mesh->addIndicesArray(indices,6);
		}
	}
}

/*
 */
int ObjectWater::getOrder(const vec3 &camera,int surface) const {
	(void)camera;
	Frame f;
	if(get_frame(f) == 0) return 0;
	int mask = create_points(f.iviewprojection,f.plane,nullptr,nullptr);
	Material *m = const_cast<ObjectWater*>(this)->getMaterialInherit(surface);
	// under the water both surfaces come after every other one
	if(f.d < 0.0f) {
		if(m) m->setPostScattering(1);
		if(surface == 0) return 1000000;
		if(surface == 1) return 1000001;
		return 0;
	}
	if(m) m->setPostScattering((mask & 0x0f) ? 1 : 0);
	return (surface == 1) ? -1 : 0;
}

/******************************************************************************\
*
* Surface
*
\******************************************************************************/

/*
 */
static void set_matrix(RenderState *state,int id,const mat4 &m) {
	if(id == -1) return;
	state->setShaderParameterFloatArray(id,m.get(),4,4);
}

void ObjectWater::render_surface(int pass) {
	RenderRenderer *renderer = engine.render->getRenderer();
	RenderState *state = engine.render->getState();
	if(renderer == nullptr || state == nullptr || engine.render_manager == nullptr) return;
	int low = (pass == 1 || pass == 3);
	RenderManagedPtr<MeshDynamic> &handle = low ? low_grid : high_grid;
	MeshDynamic *grid = handle.get();
	if(grid == nullptr) {
		handle = engine.render_manager->createMeshDynamic(0,low ? "object_water_surface_low" : "object_water_surface_high");
		grid = handle.get();
		if(grid == nullptr) return;
		if(grid->getNumVertexAttributes() != 1) grid->setVertexFormat(grid_attribute,1);
		if(grid->getNumVertex() == 0) create_grid(grid,low ? 32 : 128);
	}
	int cull = state->getPolygonCull();
	Frame f;
	get_frame(f);
	const vec3 &n = f.normal;
	vec3 corners[8];
	for(int i = 0; i < 8; i++) {
		vec4 q = f.iviewprojection * vec4((i & 1) ? 1.0f : -1.0f,(i & 2) ? 1.0f : -1.0f,(i & 4) ? 1.0f : -1.0f,1.0f);
		corners[i] = vec3(q.x,q.y,q.z) * (1.0f / q.w);
	}
	// where the projector aims: the view ray's meeting with the water
	vec3 D = f.direction;
	vec3 Dp = D - n * plane_value(f.plane,D);
	float g = dot(n,D);
	if((g >= 0.0f) == (f.d >= 0.0f)) {
		D = ObjectVolume::direction(D - n * (2.0f * g));
		g = dot(n,D);
	}
	vec3 I = Dp;
	if(fabsf(g) > 1e-6f) I = D * (-f.d / g);
	vec3 aim = Dp + (I - Dp) * fabsf(g);
	// the projector's eye stays out of the slab that holds the waves
	float amplitude = 0.0f;
	for(int i = 0; i < 4; i++) amplitude += fabsf(waves[i].w);
	float h = 8.0f * renderer->getZNear() + amplitude;
	vec3 E(0.0f,0.0f,0.0f);
	if(fabsf(f.d) < h) E = (f.d >= 0.0f) ? n * (h - f.d) : n * (-f.d - h);
	vec3 up = n;
	if(fabsf(dot(n,ObjectVolume::direction(aim - E))) >= 0.999999f) {
		vec3 b1, b2;
		orthoBasis(&n.x,&b1.x,&b2.x);
		up = b1;
	}
	mat4 vp2 = renderer->getProjection() * lookAt(E,aim,up);
	mat4 ivp2 = inverse(vp2);
	// the projector's clip-space box around the visible slab
	vec3 mn(1e8f,1e8f,1e8f), mx(-1e8f,-1e8f,-1e8f);
	auto widen = [&](const vec3 &x) {
		vec3 p = x - n * plane_value(f.plane,x);
		vec4 q = vp2 * vec4(p,1.0f);
		vec3 c = vec3(q.x,q.y,q.z) * (1.0f / q.w);
		for(int k = 0; k < 3; k++) {
			if(c[k] < mn[k]) mn[k] = c[k];
			if(c[k] > mx[k]) mx[k] = c[k];
		}
	};
	for(int i = 0; i < 8; i++) {
		if(fabsf(plane_value(f.plane,corners[i])) < h) widen(corners[i]);
	}
	const vec4 slabs[2] = { vec4(n,f.d - h), vec4(n,f.d + h) };
	for(int k = 0; k < 12; k++) {
		for(int l = 0; l < 2; l++) {
			const vec3 &a = corners[frustum_edges[k][0]];
			const vec3 &b = corners[frustum_edges[k][1]];
			float w = dot(n,b - a);
			float s = -(dot(n,a) + slabs[l].w);
			if((w > 0.0f && s >= 0.0f && s <= w) || (w <= 0.0f && s <= 0.0f && s >= w)) widen((w != 0.0f) ? a + (b - a) * (s / w) : a);
		}
	}
	if(fabsf(mn.x - 1e8f) < 1e-6f && fabsf(mn.y - 1e8f) < 1e-6f && fabsf(mn.z - 1e8f) < 1e-6f) {
		state->setPolygonCull(cull);
		return;
	}
	state->setPolygonCull(0);
	set_matrix(state,state->findShaderParameter("s_water_projection",SLOT_PROJECTION),ivp2 * translate(mn) * scale(mx - mn));
	int id = state->findShaderParameter("s_water_position",SLOT_POSITION);
	if(id != -1) state->setShaderParameterFloat3(id,E.x,E.y,E.z);
	id = state->findShaderParameter("s_water_plane",SLOT_PLANE);
	if(id != -1) state->setShaderParameterFloat4(id,f.plane.x,f.plane.y,f.plane.z,f.plane.w);
	id = state->findShaderParameter("s_water_direction",SLOT_DIRECTION);
	if(id != -1) {
		vec3 v = D * (renderer->getZFar() / renderer->getZNear());
		state->setShaderParameterFloat3(id,v.x,v.y,v.z);
	}
	set_wave_parameters(state,waves,SLOT_WAVES,SLOT_TIME,SLOT_PHASES);
	state->flushStates();
	int triangles = grid->render(0);
	surface_triangles = triangles;
	engine.render->addTriangles(triangles);
	engine.render->addSurfaces(1);
	engine.render->addDips(1);
	state->setPolygonCull(cull);
}

/******************************************************************************\
*
* Volume and query
*
\******************************************************************************/

/*
 */
void ObjectWater::render_volume() {
	RenderState *state = engine.render->getState();
	RenderRenderer *renderer = engine.render->getRenderer();
	if(state == nullptr || renderer == nullptr || engine.render_manager == nullptr) return;
	MeshDynamic *mesh = volume_mesh.get();
	if(mesh == nullptr) {
		volume_mesh = engine.render_manager->createMeshDynamic(1,"object_water_volume");
		mesh = volume_mesh.get();
		if(mesh == nullptr) return;
	}
	if(mesh->getNumVertexAttributes() != 1) mesh->setVertexFormat(volume_attribute,1);
	mesh->clearVertex();
	mesh->clearIndices();
	int buffer_mask = state->getBufferMask();
	int cull = state->getPolygonCull();
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->setPolygonCull(0);
	Frame f;
	get_frame(f);
	create_volume(mesh,f.iviewprojection,f.plane);
	if(mesh->getNumVertex()) {
		set_matrix(state,state->findShaderParameter("s_water_projection",SLOT_VOLUME_PROJECTION),hardwareProjection(f.viewprojection,state->getWidth(),state->getHeight()));
		int id = state->findShaderParameter("s_water_plane",SLOT_VOLUME_PLANE);
		if(id != -1) state->setShaderParameterFloat4(id,f.plane.x,f.plane.y,f.plane.z,f.plane.w);
		state->flushStates();
		int triangles = mesh->render(1);
		volume_triangles = triangles;
		engine.render->addTriangles(triangles);
		engine.render->addSurfaces(1);
		engine.render->addDips(1);
	}
	state->setPolygonCull(cull);
	state->setBufferMask(buffer_mask);
}

int ObjectWater::render(int pass,ObjectSurface *surface) {
	if(engine.render == nullptr || surface == nullptr) return 1;
	if(surface->surface == 0) render_surface(pass);
	else if(surface->surface == 1) render_volume();
	return 1;
}

int ObjectWater::renderQuery() {
	MeshDynamic *query = engine.render ? engine.render->getQueryMesh() : nullptr;
	Frame f;
	if(query == nullptr || get_frame(f) == 0) return 1;
	query->clearVertex();
	query->clearIndices();
	create_volume(query,f.iviewprojection,f.plane);
	if(query->getNumVertex() == 0) return 1;
	// camera-centred points into view space
	float *v = (float*)query->getVertex();
	int stride = query->getVertexSize() / 4;
	for(int i = 0; stride >= 3 && i < query->getNumVertex(); i++) {
		vec3 p = f.view * vec3(v[i * stride + 0],v[i * stride + 1],v[i * stride + 2]);
		v[i * stride + 0] = p.x;
		v[i * stride + 1] = p.y;
		v[i * stride + 2] = p.z;
	}
	int triangles = query->render(1);
	engine.render->addTriangles(triangles);
	engine.render->addDips(1);
	return 1;
}
