/* Visualizer: state, the primitive adders and the drawing of the lists.
 */

#include <math.h>

#include "engine/App.h"
#include "engine/Engine.h"
#include "gui/fonts/Font.h"
#include "gui/Gui.h"
#include "math/Math.h"
#include "math/Sort.h"
#include "math/Transform.h"
#include "objects/Object.h"
#include "render/Render.h"
#include "render/RenderState.h"
#include "render/renderer/Visualizer.h"
#include "world/nodes/WorldSector.h"

/*
 */
namespace {
	
	// floor(c * 255), low eight bits; a value with no integer form gives 0
	// instead of an undefined conversion
	inline unsigned char color_byte(float c) {
		float f = floorf(c * 255.0f);
		if(!(f > -2147483648.0f && f < 2147483648.0f)) return 0;
		return (unsigned char)((int)f & 0xff);
	}
	
	inline void color_bytes(unsigned char *ret,const vec4 &color) {
		ret[0] = color_byte(color.x);
		ret[1] = color_byte(color.y);
		ret[2] = color_byte(color.z);
		ret[3] = color_byte(color.w);
	}
	
	inline void set_vertex(Ffp::Vertex &v,const vec3 &p,const unsigned char *color) {
		v.xyz[0] = p.x;
		v.xyz[1] = p.y;
		v.xyz[2] = p.z;
		v.texcoord[0] = 0.0f;
		v.texcoord[1] = 0.0f;
		v.texcoord[2] = 0.0f;
		v.texcoord[3] = 0.0f;
		v.color[0] = color[0];
		v.color[1] = color[1];
		v.color[2] = color[2];
		v.color[3] = color[3];
	}
	
	inline void get_window_size(int &width,int &height) {
		width = 0;
		height = 0;
		if(engine.app) {
			width = engine.app->getWidth();
			height = engine.app->getHeight();
		}
	}
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

/*
 */
Visualizer::Visualizer() : enabled(0), size(128),
	camera_position(vec3_zero), camera_direction(vec3_zero) {
	projection.setIdentity();
	modelview.setIdentity();
	transform.setIdentity();
	for(int i = 0; i < 32; i++) {
		Math::sincosf(MATH_PI2 * i / 32.0f,sincos[i][0],sincos[i][1]);
	}
}

Visualizer::~Visualizer() {
	
}

/*
 */
/* Job threads test the switch while the main thread sets it every update.
 */
void Visualizer::setEnabled(int e) {
	__atomic_store_n(&enabled,(e != 0) ? 1 : 0,__ATOMIC_RELAXED);
}

int Visualizer::isEnabled() const {
	return __atomic_load_n(&enabled,__ATOMIC_RELAXED);
}

void Visualizer::setSize(int s) {
	MutexLock lock(mutex);
	size = s;
}

/* The camera is set while the physics job may be adding keyed triangles and
 * asking for scales: both sides hold the lock.
 */
void Visualizer::setProjection(const mat4 &p) {
	if(isEnabled() == 0) return;
	MutexLock lock(mutex);
	projection = p;
}

void Visualizer::setModelview(const mat4 &m) {
	if(isEnabled() == 0) return;
	MutexLock lock(mutex);
	modelview = m;
	transform = projection * modelview;
	camera_position = inverse(modelview).getColumn3(3);
	camera_direction = modelview.getRow3(2);
}

/*
 */
float Visualizer::getScale(const vec3 &point) const {
	vec4 a,b;
	int pixels;
	{
		MutexLock lock(mutex);
		a = transform * vec4(point,1.0f);
		b = transform * vec4(point + modelview.getRow3(1),1.0f);
		pixels = size;
	}
	if(a.w < 1e-6f || b.w < 1e-6f) return 0.0f;
	int width,height;
	get_window_size(width,height);
	float ax = (a.x / a.w + 1.0f) * 0.5f * width;
	float ay = (a.y / a.w * -0.5f + 0.5f) * height;
	float bx = (b.x / b.w + 1.0f) * 0.5f * width;
	float by = (b.y / b.w * -0.5f + 0.5f) * height;
	float distance = sqrtf((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
	// no window or a degenerate camera: no size rather than an infinite one
	if(!(distance > 0.0f)) return 0.0f;
	return pixels / distance;
}

/******************************************************************************\
*
* Primitive adders
*
\******************************************************************************/

/*
 */
void Visualizer::add_line(Vector<Ffp::Vertex> &lines,const vec3 &p0,const vec3 &p1,const vec4 &color) {
	unsigned char c[4];
	color_bytes(c,color);
	Ffp::Vertex v;
	set_vertex(v,p0,c);
	lines.append(v);
	set_vertex(v,p1,c);
	lines.append(v);
}

void Visualizer::add_triangle(Vector<Triangle> &triangles,const vec3 &p0,const vec3 &p1,const vec3 &p2,const unsigned char *color,float distance) {
	Triangle t;
	t.p0 = p0;
	t.p1 = p1;
	t.p2 = p2;
	for(int i = 0; i < 4; i++) t.color[i] = color[i];
	t.distance = distance;
	triangles.append(t);
}

// depth of the point along the view axis, positive in front of the camera
float Visualizer::get_distance(const vec3 &point) const {
	return dot(camera_direction,camera_position - point);
}

/*
 */
void Visualizer::renderLine2D(const vec3 &p0,const vec3 &p1,const vec4 &color) {
	if(isEnabled() == 0) return;
	MutexLock lock(mutex);
	add_line(lines_2d,p0,p1,color);
}

void Visualizer::renderLine3D(const vec3 &p0,const vec3 &p1,const vec4 &color) {
	if(isEnabled() == 0) return;
	MutexLock lock(mutex);
	add_line(lines_3d,p0,p1,color);
}

void Visualizer::renderTriangle2D(const vec3 &p0,const vec3 &p1,const vec3 &p2,const vec4 &color) {
	if(isEnabled() == 0) return;
	unsigned char c[4];
	color_bytes(c,color);
	float distance = p0.z * 0.33333334f + p1.z * 0.33333334f + p2.z * 0.33333334f;
	MutexLock lock(mutex);
	add_triangle(triangles_2d,p0,p1,p2,c,distance);
}

void Visualizer::renderTriangle3D(const vec3 &p0,const vec3 &p1,const vec3 &p2,const vec4 &color) {
	if(isEnabled() == 0) return;
	unsigned char c[4];
	color_bytes(c,color);
	MutexLock lock(mutex);
	float distance = get_distance((p0 + p1 + p2) * 0.33333334f);
	add_triangle(triangles_3d,p0,p1,p2,c,distance);
}

void Visualizer::renderQuad2D(const vec3 &p0,const vec3 &p1,const vec3 &p2,const vec3 &p3,const vec4 &color) {
	if(isEnabled() == 0) return;
	unsigned char c[4];
	color_bytes(c,color);
	float distance = p0.z * 0.25f + p1.z * 0.25f + p2.z * 0.25f + p3.z * 0.25f;
	MutexLock lock(mutex);
	add_triangle(triangles_2d,p0,p1,p2,c,distance);
	add_triangle(triangles_2d,p2,p3,p0,c,distance);
}

void Visualizer::renderQuad3D(const vec3 &p0,const vec3 &p1,const vec3 &p2,const vec3 &p3,const vec4 &color) {
	if(isEnabled() == 0) return;
	unsigned char c[4];
	color_bytes(c,color);
	MutexLock lock(mutex);
	float distance = get_distance((p0 + p1 + p2 + p3) * 0.25f);
	add_triangle(triangles_3d,p0,p1,p2,c,distance);
	add_triangle(triangles_3d,p2,p3,p0,c,distance);
}

void Visualizer::renderPoint2D(const vec3 &point,float s,const vec4 &color) {
	if(isEnabled() == 0) return;
	unsigned char c[4];
	color_bytes(c,color);
	vec3 p0(point.x - s,point.y - s,point.z);
	vec3 p1(point.x + s,point.y - s,point.z);
	vec3 p2(point.x + s,point.y + s,point.z);
	vec3 p3(point.x - s,point.y + s,point.z);
	MutexLock lock(mutex);
	add_triangle(triangles_2d,p0,p1,p2,c,point.z);
	add_triangle(triangles_2d,p2,p3,p0,c,point.z);
}

void Visualizer::renderPoint3D(const vec3 &point,float s,const vec4 &color) {
	if(isEnabled() == 0) return;
	unsigned char c[4];
	color_bytes(c,color);
	MutexLock lock(mutex);
	vec3 r = modelview.getRow3(0) * s;
	vec3 u = modelview.getRow3(1) * s;
	float distance = get_distance(point);
	add_triangle(triangles_3d,point - r - u,point + r - u,point + r + u,c,distance);
	add_triangle(triangles_3d,point + r + u,point - r + u,point - r - u,c,distance);
}

/*
 */
void Visualizer::renderScissor(float x,float y,float width,float height,const vec4 &color) {
	float top = 1.0f - y;
	float bottom = 1.0f - y - height;
	renderLine2D(vec3(x,top,0.0f),vec3(x + width,top,0.0f),color);
	renderLine2D(vec3(x,bottom,0.0f),vec3(x + width,bottom,0.0f),color);
	renderLine2D(vec3(x,top,0.0f),vec3(x,bottom,0.0f),color);
	renderLine2D(vec3(x + width,top,0.0f),vec3(x + width,bottom,0.0f),color);
}

void Visualizer::renderMessage(const vec3 &position,const char *text,const vec4 &color,int outline) {
	if(isEnabled() == 0) return;
	Message m;
	m.position = position;
	m.text = text;
	m.color = color;
	m.outline = outline;
	messages.append(m);
}

void Visualizer::renderObjectSurface(Object *object,int surface,const vec4 &color) {
	if(isEnabled() == 0) return;
	ObjectSurface s;
	s.object = object;
	s.surface = surface;
	s.color = color;
	object_surfaces.append(s);
}

/* Scripts reach this: a null object adds nothing.
 */
void Visualizer::renderObject(Object *object,const vec4 &color) {
	if(isEnabled() == 0 || object == nullptr) return;
	for(int i = 0; i < object->getNumSurfaces(); i++) {
		renderObjectSurface(object,i,color);
	}
}

/* Object nodes only: a light or any other node of the sector adds nothing.
 */
void Visualizer::renderWorldSectorObjectSurfaces(const WorldSector *sector,const vec4 &color) {
	if(isEnabled() == 0 || sector == nullptr) return;
	for(int i = 0; i < sector->getNumNodes(); i++) {
		Node *node = sector->getNode(i);
		if(node->isObject()) renderObject(static_cast<Object*>(node),color);
	}
	for(int i = 0; i < sector->getNumObjectSurfaces(); i++) {
		int surface = -1;
		Object *object = sector->getObjectSurface(i,surface);
		renderObjectSurface(object,surface,color);
	}
}

/******************************************************************************\
*
* Counters and getters
*
\******************************************************************************/

/* Read every world frame while jobs add under the lock.
 */
int Visualizer::getNumPrimitives() const {
	MutexLock lock(mutex);
	return lines_2d.size() + lines_3d.size() + triangles_2d.size() + triangles_3d.size() + object_surfaces.size();
}

int Visualizer::getNumHandlers() const {
	if(isEnabled() == 0) return 0;
	return last_handlers.size();
}

Node *Visualizer::getHandler(int index,vec3 &s) const {
	if(isEnabled() == 0 || index < 0 || index >= last_handlers.size()) return nullptr;
	const Handler &h = last_handlers[index];
	s = h.size;
	return h.node;
}

int Visualizer::getNumObjectSurfaces() const {
	if(isEnabled() == 0) return 0;
	return object_surfaces.size();
}

Object *Visualizer::getObjectSurface(int index,int &surface,vec4 &color) const {
	if(isEnabled() == 0 || index < 0 || index >= object_surfaces.size()) return nullptr;
	const ObjectSurface &s = object_surfaces[index];
	surface = s.surface;
	color = s.color;
	return s.object;
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

/*
 */
void Visualizer::render_triangles(Vector<Triangle> &triangles) {
	if(triangles.size() == 0) return;
	Ffp *ffp = Ffp::get();
	RenderState *state = (engine.render) ? engine.render->getState() : nullptr;
	
	if(triangles.size() > 1) quick_sort(triangles.get(),triangles.size(),VisualizerDistanceCompare());
	
	int num_vertices = triangles.size() * 3;
	if(vertices.size() < num_vertices) vertices.resize(num_vertices);
	Ffp::Vertex *v = vertices.get();
	for(int i = 0; i < triangles.size(); i++) {
		const Triangle &t = triangles[i];
		set_vertex(*v++,t.p0,t.color);
		set_vertex(*v++,t.p1,t.color);
		set_vertex(*v++,t.p2,t.color);
	}
	
	if(state) {
		state->setBlendFunc(RENDER_BLEND_SRC_ALPHA,RENDER_BLEND_ONE_MINUS_SRC_ALPHA);
		state->flushStates();
	}
	for(int first = 0; first < num_vertices; first += TRIANGLE_BATCH) {
		int n = num_vertices - first;
		if(n > TRIANGLE_BATCH) n = TRIANGLE_BATCH;
		ffp->beginTriangles();
		ffp->addTriangles(n / 3);
		ffp->addVertex(vertices.get() + first,n);
		ffp->endTriangles();
	}
}

void Visualizer::render_lines(const Vector<Ffp::Vertex> &lines) {
	if(lines.size() == 0) return;
	Ffp *ffp = Ffp::get();
	RenderState *state = (engine.render) ? engine.render->getState() : nullptr;
	
	// blending off: the alpha of a line has no effect
	if(state) {
		state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
		state->flushStates();
	}
	int num_vertices = lines.size();
	for(int first = 0; first < num_vertices; first += LINE_BATCH) {
		int n = num_vertices - first;
		if(n > LINE_BATCH) n = LINE_BATCH;
		ffp->beginLines();
		ffp->addLines(n / 2);
		ffp->addVertex(lines.get() + first,n);
		ffp->endLines();
	}
}

/* World triangles back to front, world lines, screen triangles, screen
 * lines. World primitives test depth but do not write it.
 */
void Visualizer::renderPrimitives() {
	if(isEnabled() == 0) {
		clear();
		return;
	}
	
	MutexLock lock(mutex);
	
	Ffp *ffp = Ffp::get();
	Render *render = engine.render;
	RenderState *state = (render) ? render->getState() : nullptr;
	
	// nothing to draw with: the primitives of this frame are dropped all the same
	if(ffp) {
		ffp->enable(0);
		// white on unit 0 of the fragment stage: the output is the vertex colour
		if(state && render) state->setTexture(4,0,render->getWhite2DTexture());
		int width = (state) ? state->getWidth() : 0;
		int height = (state) ? state->getHeight() : 0;
		
		if(triangles_3d.size() || lines_3d.size()) {
			if(state) {
				state->setBufferMask(RENDER_BUFFER_COLOR);
				state->setDepthFunc(RENDER_DEPTH_LEQUAL);
				state->flushStates();
			}
			mat4 m = hardwareProjection(projection,width,height);
			m = m * modelview;
			ffp->setTransform(m.mat);
			render_triangles(triangles_3d);
			render_lines(lines_3d);
		}
		
		if(triangles_2d.size() || lines_2d.size()) {
			if(state) {
				state->setBufferMask(RENDER_BUFFER_COLOR);
				state->setDepthFunc(RENDER_DEPTH_NONE);
				state->flushStates();
			}
			mat4 m = hardwareProjection(ortho(0.0f,1.0f,1.0f,0.0f,-1.0f,1.0f),width,height);
			ffp->setTransform(m.mat);
			render_triangles(triangles_2d);
			render_lines(lines_2d);
		}
		
		ffp->disable();
	}
	
	lines_2d.clear();
	lines_3d.clear();
	triangles_2d.clear();
	triangles_3d.clear();
}

/* Each message is centred on its projected point; those on or behind the
 * camera plane are skipped.
 */
void Visualizer::renderMessages() {
	if(isEnabled() == 0) {
		clear();
		return;
	}
	if(messages.size() == 0) return;
	
	Font *font = (engine.gui) ? engine.gui->getFont() : nullptr;
	if(font == nullptr) {
		messages.clear();
		return;
	}
	
	int width,height;
	get_window_size(width,height);
	int font_size = engine.gui->getDefaultSize();
	
	font->enable(width,height);
	for(int i = 0; i < messages.size(); i++) {
		const Message &m = messages[i];
		vec4 c = transform * vec4(m.position,1.0f);
		if(!(c.w > 1e-6f)) continue;
		font->setColor(m.color.v);
		font->setOutline(m.outline);
		int text_width = 0;
		int text_height = 0;
		font->getSize(font_size,m.text.get(),text_width,text_height);
		float fx = (c.x / c.w + 1.0f) * width * 0.5f;
		float fy = (0.5f - 0.5f * c.y / c.w) * height;
		// far outside the window the pixel position has no integer form
		if(!(fabsf(fx) < 1e9f && fabsf(fy) < 1e9f)) continue;
		int x = (int)fx;
		int y = (int)fy;
		font->puts(x - text_width / 2,y - text_height / 2,font_size,m.text.get());
	}
	font->disable();
	
	messages.clear();
}

/*
 */
void Visualizer::clear() {
	MutexLock lock(mutex);
	lines_2d.clear();
	lines_3d.clear();
	triangles_2d.clear();
	triangles_3d.clear();
	object_surfaces.clear();
	messages.clear();
	last_handlers = handlers;
	handlers.clear();
}
