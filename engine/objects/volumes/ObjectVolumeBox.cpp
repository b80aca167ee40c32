/* ObjectVolumeBox: settings and persistence, and the box rebuilt for each
 * draw with the entry and exit of the camera ray at every vertex.
 *
 * Sections: settings; persistence; geometry from inside (clipped faces and
 * the cap); geometry from outside (one, two or three faces towards the
 * camera); drawing.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "math/Transform.h"
#include "mesh/MeshDynamic.h"
#include "objects/volumes/ObjectVolume.h"
#include "objects/volumes/ObjectVolumeBox.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/RenderState.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"

/*
 */
static FactoryCreator<Node,ObjectVolumeBox> object_volume_box_creator(Node::OBJECT_VOLUME_BOX);

// position, entry and exit: 36 bytes a vertex
static const MeshDynamic::Attribute box_attributes[] = {
	{ 0, MeshDynamic::TYPE_FLOAT, 3, 4 },
	{ 12, MeshDynamic::TYPE_FLOAT, 3, 4 },
	{ 24, MeshDynamic::TYPE_FLOAT, 3, 4 },
};

static_assert(sizeof(ObjectVolumeBox::Vertex) == 36,"the box volume vertex is the mesh's 36-byte vertex");

// corner i takes the maximum along x, y, z by its bits 0, 1, 2; each face's
// corners run counter-clockwise seen from outside
static const int box_faces[6][4] = {
	{ 3, 7, 5, 1 },		// +X
	{ 0, 4, 6, 2 },		// -X
	{ 2, 6, 7, 3 },		// +Y
	{ 1, 5, 4, 0 },		// -Y
	{ 4, 5, 7, 6 },		// +Z
	{ 2, 3, 1, 0 },		// -Z
};

static int in_face(int corner,int face) {
	return ((corner >> (face >> 1)) & 1) == ((face & 1) == 0);
}

// the corner shared by three faces of different axes
static int shared_corner(int f0,int f1,int f2) {
	int corner = 0;
	const int faces[3] = { f0, f1, f2 };
	for(int i = 0; i < 3; i++) {
		if((faces[i] & 1) == 0) corner |= 1 << (faces[i] >> 1);
	}
	return corner;
}

static int face_next(int face,int corner) {
	for(int i = 0; i < 4; i++) {
		if(box_faces[face][i] == corner) return box_faces[face][(i + 1) & 3];
	}
	return corner;
}

static int face_prev(int face,int corner) {
	for(int i = 0; i < 4; i++) {
		if(box_faces[face][i] == corner) return box_faces[face][(i + 3) & 3];
	}
	return corner;
}

static float at_least(float v,float least) {
	return (v > least) ? v : least;
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

/*
 */
ObjectVolumeBox::ObjectVolumeBox() : Object(OBJECT_VOLUME_BOX), num_triangles(0) {
	update_surfaces();
	setSize(vec3(1.0f,1.0f,1.0f));
}

ObjectVolumeBox::ObjectVolumeBox(const vec3 &s) : Object(OBJECT_VOLUME_BOX), num_triangles(0) {
	update_surfaces();
	setSize(s);
}

ObjectVolumeBox::~ObjectVolumeBox() {
	
}

void ObjectVolumeBox::setSize(const vec3 &s) {
	size = vec3(at_least(s.x,0.0f),at_least(s.y,0.0f),at_least(s.z,0.0f));
	update_bounds();
}


void ObjectVolumeBox::update_bounds() {
	bound_box.set(-size * 0.5f,size * 0.5f);
	bound_sphere.set(bound_box);
}

void ObjectVolumeBox::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(1.0f,1.0f,1.0f,1.0f));
}

int ObjectVolumeBox::getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity,int surface) {
	(void)surface;
	float r[3] = { 0.0f, 0.0f, 0.0f };
	for(int i = 0; engine.game && i < 3; i++) r[i] = engine.game->getRandomFloat(-0.5f,0.5f);
	point = vec3(r[0] * size.x,r[1] * size.y,r[2] * size.z);
	normal = vec3(0.0f,0.0f,0.0f);
	velocity = vec3(0.0f,0.0f,0.0f);
	return 1;
}

/*
 */
Node *ObjectVolumeBox::clone() const {
	return copy(new ObjectVolumeBox(size));
}

ObjectVolumeBox *ObjectVolumeBox::copy(ObjectVolumeBox *dest) const {
	dest->fading = fading;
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
int ObjectVolumeBox::loadWorld(const Xml *xml) {
	if(xml->isChild("size")) {
		vec3 s = size;
		xml->getChild("size")->getFloatArrayData(&s.x,3);
		setSize(s);
	}
	fading.load(xml);
	return Object::loadWorld(xml);
}

int ObjectVolumeBox::saveWorld(Xml *xml) const {
	xml->addChild("size")->setFloatArrayData(&size.x,3);
	fading.save(xml);
	return Object::saveWorld(xml);
}

int ObjectVolumeBox::saveState(const Stream &stream) const {
	const float values[6] = { size.x, size.y, size.z, fading.visible_distance, fading.fade_distance, fading.fade_attenuation };
	stream.writeFloatArray(values,6);
	return Object::saveState(stream);
}

int ObjectVolumeBox::restoreState(const Stream &stream) {
	float v[6];
	if(stream.readFloatArray(v,6) == 0) {
		Log::error("ObjectVolumeBox::restoreState(): can't read state\n");
		return 0;
	}
	setSize(vec3(v[0],v[1],v[2]));
	setVisibleDistance(v[3]);
	setFadeDistance(v[4]);
	setFadeAttenuation(v[5]);
	return Object::restoreState(stream);
}

/******************************************************************************\
*
* Geometry from inside
*
\******************************************************************************/

/*
 */
static void add_vertex(MeshDynamic *m,const vec3 &p,const vec3 &entry,const vec3 &exit) {
	ObjectVolumeBox::Vertex v;
	v.xyz[0] = p.x; v.xyz[1] = p.y; v.xyz[2] = p.z;
	v.entry[0] = entry.x; v.entry[1] = entry.y; v.entry[2] = entry.z;
	v.exit[0] = exit.x; v.exit[1] = exit.y; v.exit[2] = exit.z;
	m->addVertexArray(&v,1);
}

static int same_point(const vec3 &a,const vec3 &b) {
	for(int i = 0; i < 3; i++) {
		if(fabsf(a[i] - b[i]) > (fabsf(a[i]) + fabsf(b[i]) + 1.0f) * 0.01f) return 0;
	}
	return 1;
}

void ObjectVolumeBox::create_inside(MeshDynamic *m,const vec3 *P,const vec3 &camera,const mat4 &modelview,float zfar) {
	vec3 n = ObjectVolume::direction(modelview.getRow3(2));
	float w = -dot(n,camera) + 0.99f * zfar;
	// two cut points for every face the plane crosses
	vec3 cuts[12];
	int num_cuts = 0;
	for(int f = 0; f < 6; f++) {
		vec3 points[8];
		int num = 0;
		for(int k = 0; k < 4; k++) {
			const vec3 &p = P[box_faces[f][(4 - k) & 3]];
			const vec3 &q = P[box_faces[f][(4 - k - 1) & 3]];
			float vp = dot(n,p) + w;
			float vq = dot(n,q) + w;
			if(vp > 0.0f) points[num++] = p;
			if((vp > 0.0f) != (vq > 0.0f)) {
				vec3 c = p + (q - p) * (vp / (vp - vq));
				points[num++] = c;
				if(num_cuts < 12) cuts[num_cuts++] = c;
			}
		}
		if(num < 3) continue;
		m->addFan(num);
		for(int i = 0; i < num; i++) add_vertex(m,points[i],camera,points[i]);
	}
	if(num_cuts <= 2) return;
	
	// the cap: the cut segments joined end to end
	int num_segments = num_cuts / 2;
	int used[6] = { 1, 0, 0, 0, 0, 0 };
	vec3 polygon[8];
	int num = 0;
	polygon[num++] = cuts[0];
	polygon[num++] = cuts[1];
	for(int pass = 1; pass < num_segments; pass++) {
		for(int s = 1; s < num_segments && num < 8; s++) {
			if(used[s]) continue;
			if(same_point(cuts[s * 2],polygon[num - 1])) polygon[num++] = cuts[s * 2 + 1];
			else if(same_point(cuts[s * 2 + 1],polygon[num - 1])) polygon[num++] = cuts[s * 2];
			else continue;
			used[s] = 1;
		}
	}
	// the last point closes the loop
	num--;
	if(num < 3) return;
	int forward = (dot(cross(polygon[1] - polygon[0],polygon[2] - polygon[0]),n) > 0.0f);
	m->addFan(num);
	for(int i = 0; i < num; i++) {
		const vec3 &p = polygon[forward ? i : num - 1 - i];
		add_vertex(m,p,camera,p);
	}
}

/******************************************************************************\
*
* Geometry from outside
*
\******************************************************************************/

namespace {

struct Outside {
	MeshDynamic *m;
	const vec3 *P;
	vec3 camera;
	vec3 normal[6];
	float w[6];
	
	float value(int f,const vec3 &p) const { return dot(normal[f],p) + w[f]; }
	// where the ray from the camera through q meets the plane of face f
	vec3 project(const vec3 &q,int f) const {
		vec3 d = q - camera;
		float den = dot(normal[f],d);
		if(fabsf(den) < 1e-12f) return q;
		return camera + d * (-value(f,camera) / den);
	}
	// the two corners shared by two faces
	void edge(int f0,int f1,int &c0,int &c1) const {
		c0 = c1 = -1;
		for(int i = 0; i < 8; i++) {
			if(in_face(i,f0) == 0 || in_face(i,f1) == 0) continue;
			if(c0 == -1) c0 = i;
			else c1 = i;
		}
	}
	void quad(const vec3 &p0,const vec3 &e0,const vec3 &p1,const vec3 &e1,const vec3 &p2,const vec3 &e2,const vec3 &p3,const vec3 &e3) {
		m->addQuads(1);
		add_vertex(m,p0,p0,e0);
		add_vertex(m,p1,p1,e1);
		add_vertex(m,p2,p2,e2);
		add_vertex(m,p3,p3,e3);
	}
	void triangle(const vec3 &p0,const vec3 &e0,const vec3 &p1,const vec3 &e1,const vec3 &p2,const vec3 &e2) {
		m->addTriangles(1);
		add_vertex(m,p0,p0,e0);
		add_vertex(m,p1,p1,e1);
		add_vertex(m,p2,p2,e2);
	}
	const vec3 &C(int corner) const { return P[corner]; }
};

}

void ObjectVolumeBox::create_outside(MeshDynamic *m,const vec3 *P,const vec3 &camera) {
	Outside o;
	o.m = m;
	o.P = P;
	o.camera = camera;
	for(int f = 0; f < 6; f++) {
		const int *c = box_faces[f];
		o.normal[f] = ObjectVolume::direction(cross(P[c[1]] - P[c[0]],P[c[2]] - P[c[0]]));
		o.w[f] = -dot(o.normal[f],P[c[0]]);
	}
	int facing[3];
	int num = 0;
	for(int f = 0; f < 6 && num < 3; f++) {
		if(o.value(f,camera) > size[f >> 1] * 1e-6f) facing[num++] = f;
	}
	if(num == 0) return;
	// the main face: the one the camera stands farthest in front of
	int A = facing[0];
	float best = o.value(A,camera) / size[A >> 1];
	for(int i = 1; i < num; i++) {
		float d = o.value(facing[i],camera) / size[facing[i] >> 1];
		if(d > best) {
			best = d;
			A = facing[i];
		}
	}
	
	if(num == 1) {
		int axis = A >> 1;
		vec3 I[4];
		int F[4], B[4];
		for(int l = 0; l < 4; l++) {
			F[l] = box_faces[A][l];
			B[l] = F[l] ^ (1 << axis);
			I[l] = o.project(P[B[l]],A);
		}
		o.quad(I[0],P[B[0]],I[1],P[B[1]],I[2],P[B[2]],I[3],P[B[3]]);
		for(int l = 0; l < 4; l++) {
			int k = (l + 1) & 3;
			o.quad(I[k],P[B[k]],I[l],P[B[l]],P[F[l]],P[F[l]],P[F[k]],P[F[k]]);
		}
		return;
	}
	
	if(num == 2) {
		int B = (facing[0] == A) ? facing[1] : facing[0];
		int Ao = A ^ 1, Bo = B ^ 1;
		int e0 = -1, e1 = -1;
		for(int i = 0; i < 4; i++) {
			int c = box_faces[A][i], cn = box_faces[A][(i + 1) & 3];
			if(in_face(c,B) && in_face(cn,B)) {
				e0 = c;
				e1 = cn;
			}
		}
		if(e0 == -1) return;
		vec3 dir = P[e1] - P[e0];
		int E, F;
		o.edge(Ao,Bo,E,F);
		if(dot(P[F] - P[E],dir) < 0.0f) {
			int t = E;
			E = F;
			F = t;
		}
		// the plane through the camera and the edge e0-e1 across the back face
		vec3 np = cross(dir,camera - P[e0]);
		vec3 Q[2];
		int found = 0;
		for(int l = 0; l < 4 && found < 2; l++) {
			const vec3 &P0 = P[box_faces[Ao][l]];
			const vec3 &P1 = P[box_faces[Ao][(l + 1) & 3]];
			float s = dot(np,P1 - P0);
			float t = -dot(np,P0 - P[e0]);
			if((s > 1e-6f && t >= 0.0f && t <= s) || (s < -1e-6f && t >= s && t <= 0.0f)) Q[found++] = P0 + (P1 - P0) * (t / s);
		}
		if(found < 2) {
			float nearest = 1e8f;
			for(int l = 0; l < 4; l++) {
				const vec3 &P0 = P[box_faces[Ao][l]];
				const vec3 &P1 = P[box_faces[Ao][(l + 1) & 3]];
				float d = fabsf(dot(np,P0 - P[e0])) + fabsf(dot(np,P1 - P[e0]));
				if(d < nearest) {
					nearest = d;
					Q[0] = P0;
					Q[1] = P1;
				}
			}
		}
		if(dot(Q[1] - Q[0],dir) < 0.0f) {
			vec3 t = Q[0];
			Q[0] = Q[1];
			Q[1] = t;
		}
		vec3 M0 = o.project(Q[0],A), M1 = o.project(Q[1],A);
		vec3 HE = o.project(P[E],A), HF = o.project(P[F],A);
		const vec3 &nA = P[face_next(A,e1)], &pA = P[face_prev(A,e0)];
		const vec3 &nB = P[face_next(B,e0)], &pB = P[face_prev(B,e1)];
		o.quad(M0,Q[0],M1,Q[1],HF,P[F],HE,P[E]);
		o.quad(HE,P[E],HF,P[F],nA,nA,pA,pA);
		o.quad(M1,Q[1],P[e1],P[e1],nA,nA,HF,P[F]);
		o.quad(M0,Q[0],HE,P[E],pA,pA,P[e0],P[e0]);
		o.quad(M1,Q[1],M0,Q[0],nB,nB,pB,pB);
		o.triangle(M1,Q[1],pB,pB,P[e1],P[e1]);
		o.triangle(M0,Q[0],P[e0],P[e0],nB,nB);
		return;
	}
	
	// three faces: the near corner N and the far corner Fr
	int X = -1, Y = -1;
	for(int i = 0; i < 3; i++) {
		if(facing[i] == A) continue;
		if(X == -1) X = facing[i];
		else Y = facing[i];
	}
	int N = shared_corner(A,X,Y);
	int nN = face_next(A,N);
	int B = in_face(nN,X) ? X : Y;
	int C = (B == X) ? Y : X;
	int Ao = A ^ 1, Bo = B ^ 1, Co = C ^ 1;
	int Fr = shared_corner(Ao,Bo,Co);
	vec3 exit_N = o.project(P[N],Ao);
	vec3 PFr = o.project(P[Fr],A);
	// where the plane through the camera and an edge of A meets a back edge
	auto cut = [&](int c0,int c1,int f0,int f1) {
		vec3 np = cross(P[c1] - P[c0],camera - P[c0]);
		int l0, l1;
		o.edge(f0,f1,l0,l1);
		vec3 d = P[l1] - P[l0];
		float den = dot(np,d);
		if(fabsf(den) < 1e-12f) return P[l0];
		return P[l0] + d * (-dot(np,P[l0] - P[c0]) / den);
	};
	vec3 XB = cut(N,nN,Ao,Co);
	vec3 XC = cut(N,face_prev(A,N),Ao,Bo);
	vec3 JB = o.project(XB,A), JC = o.project(XC,A);
	const vec3 &c1 = P[shared_corner(Ao,Bo,C)], &c2 = P[shared_corner(Ao,B,C)];
	const vec3 &c3 = P[shared_corner(A,Bo,Co)], &c4 = P[shared_corner(A,Bo,C)];
	const vec3 &c5 = P[shared_corner(Ao,B,Co)], &c6 = P[shared_corner(A,B,Co)];
	o.quad(P[N],exit_N,JB,XB,PFr,P[Fr],JC,XC);
	o.quad(P[N],exit_N,JC,XC,c1,c1,c2,c2);
	o.quad(PFr,P[Fr],c3,c3,c4,c4,JC,XC);
	o.quad(P[N],exit_N,c2,c2,c5,c5,JB,XB);
	o.quad(PFr,P[Fr],JB,XB,c6,c6,c3,c3);
	o.triangle(JB,XB,c5,c5,c6,c6);
	o.triangle(JC,XC,c4,c4,c1,c1);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

/*
 */
static vec3 camera_position() {
	RenderRenderer *renderer = engine.render ? engine.render->getRenderer() : nullptr;
	return renderer ? renderer->getCameraPosition() : vec3(0.0f,0.0f,0.0f);
}

float ObjectVolumeBox::getFade() const {
	float d = getWorldBoundSphere().distance(camera_position());
	return fading.get(d);
}

int ObjectVolumeBox::create_mesh(MeshDynamic *m,const vec3 &camera,const mat4 &modelview,float znear,float zfar) {
	const mat4 &transform = getWorldTransform();
	vec3 P[8];
	const vec3 &mn = bound_box.getMin();
	const vec3 &mx = bound_box.getMax();
	for(int i = 0; i < 8; i++) {
		P[i] = transform * vec3((i & 1) ? mx.x : mn.x,(i & 2) ? mx.y : mn.y,(i & 4) ? mx.z : mn.z);
	}
	vec3 local = inverse(transform) * camera;
	int inside = bound_box.inside(local,znear);
	if(inside) create_inside(m,P,camera,modelview,zfar);
	else create_outside(m,P,camera);
	return inside;
}

MeshDynamic *ObjectVolumeBox::get_mesh() {
	return ObjectVolume::getMesh(mesh,1,"object_volume_box",box_attributes,3);
}

int ObjectVolumeBox::render(int pass,ObjectSurface *surface) {
	(void)surface;
	MeshDynamic *m = get_mesh();
	if(m == nullptr) return 1;
	m->clearVertex();
	m->clearIndices();
	// a flat box draws nothing, like a faded one: its texture matrix would
	// be infinite
	if(size.x <= 0.0f || size.y <= 0.0f || size.z <= 0.0f) return 1;
	float fade = getFade();
	if(fade < 1e-6f) return 1;
	Render *render = engine.render;
	RenderState *state = render ? render->getState() : nullptr;
	RenderRenderer *renderer = render ? render->getRenderer() : nullptr;
	if(renderer == nullptr) return 1;
	int depth_func = state ? state->getDepthFunc() : 0;
	int inside = create_mesh(m,renderer->getCameraPosition(),renderer->getModelview(),renderer->getZNear(),renderer->getZFar());
	if(state) {
		if(inside && pass == 4) state->setDepthFunc(8);
		const mat4 &transform = getWorldTransform();
		vec3 n = transform.getColumn3(2);
		vec3 p = transform * vec3(0.0f,0.0f,-size.z * 0.5f);
		int id = state->findShaderParameter("s_volume_plane",SLOT_PLANE);
		if(id != -1) state->setShaderParameterFloat4(id,n.x,n.y,n.z,-dot(n,p));
		id = state->findShaderParameter("s_volume_texcoord",SLOT_TEXCOORD);
		if(id != -1) {
			mat4 t = translate(0.5f,0.5f,0.5f) * scale(1.0f / size.x,1.0f / size.y,1.0f / size.z) * inverse(transform);
			float rows[16];
			for(int i = 0; i < 4; i++) {
				vec4 r = t.getRow(i);
				rows[i * 4 + 0] = r.x;
				rows[i * 4 + 1] = r.y;
				rows[i * 4 + 2] = r.z;
				rows[i * 4 + 3] = r.w;
			}
			state->setShaderParameterFloatArray(id,rows,4,4);
		}
		id = state->findShaderParameter("s_volume_fade",SLOT_FADE);
		if(id != -1) state->setShaderParameterFloat1(id,fade);
		state->flushStates();
	}
	num_triangles = m->render(1);
	if(render) {
		render->addTriangles(num_triangles);
		render->addSurfaces(1);
		render->addDips(1);
	}
	if(state) state->setDepthFunc(depth_func);
	return 1;
}
