/* BodyCloth: settings, accessors, building from a mesh, copying.
 */

#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "math/Geometry.h"
#include "math/Random.h"
#include "math/Sort.h"
#include "mesh/MeshDynamic.h"
#include "mesh/MeshProcedures.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/shapes/ShapeSphere.h"

static FactoryCreator<Body,BodyCloth> body_cloth_creator(Body::BODY_CLOTH);

// the object's mesh is copied whole into and out of the cloth's vertices
static_assert(sizeof(BodyCloth::Vertex) == 64,"the cloth vertex is the dynamic mesh's 64-byte vertex");
static_assert(sizeof(BodyCloth::Vertex) == sizeof(ObjectMeshDynamic::RenderVertex),"the cloth vertex is the dynamic mesh's vertex");

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

BodyCloth::BodyCloth() : Body(TYPE), itransform(mat4_identity), num_updates(0) {
	sphere = new ShapeSphere();
	setCollision(1);
	setCollisionMask(-1);
	setNumIterations(1);
	setDistance(1e8f);
	setMass(1.0f);
	setRadius(0.5f);
	setRigidity(0.0f);
	setFriction(0.5f);
	setRestitution(0.5f);
	setLinearThreshold(1e8f);
	setAngularThreshold(1e8f);
	setLinearRestitution(1.0f);
	setAngularRestitution(1.0f);
}

BodyCloth::BodyCloth(Object *object) : BodyCloth() {
	setObject(object,1);
}

BodyCloth::~BodyCloth() {
	delete sphere;
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

// NaN falls to the lower end
static float clamp_min(float v,float lo) {
	return (v > lo) ? v : lo;
}

static float clamp_01(float v) {
	return (v > 1.0f) ? 1.0f : ((v > 0.0f) ? v : 0.0f);
}

void BodyCloth::setDistance(float d) {
	distance = clamp_min(d,0.0f);
}

void BodyCloth::setMass(float m) {
	if(m > 0.0f) {
		mass = m;
		imass = 1.0f / m;
	} else {
		mass = 0.0f;
		imass = 0.0f;
	}
}

void BodyCloth::setRadius(float radius) {
	sphere->setRadius(clamp_min(radius,0.0f));
}

float BodyCloth::getRadius() const {
	return sphere->getRadius();
}

void BodyCloth::setRigidity(float r) {
	rigidity = clamp_01(r);
}

void BodyCloth::setFriction(float f) {
	friction = clamp_min(f,0.0f);
}

void BodyCloth::setRestitution(float r) {
	restitution = clamp_01(r);
}

void BodyCloth::setLinearThreshold(float t) {
	linear_threshold = clamp_min(t,0.0f);
}

void BodyCloth::setAngularThreshold(float t) {
	angular_threshold = clamp_min(t,0.0f);
}

void BodyCloth::setLinearRestitution(float r) {
	linear_restitution = clamp_01(r);
}

void BodyCloth::setAngularRestitution(float r) {
	angular_restitution = clamp_01(r);
}

/******************************************************************************\
*
* Particles
*
\******************************************************************************/

#define PARTICLE_VALID(NUM) ((NUM) >= 0 && (NUM) < positions.size())

void BodyCloth::setParticlePosition(int num,const vec3 &position) {
	if(PARTICLE_VALID(num)) positions[num] = position;
}

const vec3 &BodyCloth::getParticlePosition(int num) const {
	return PARTICLE_VALID(num) ? positions[num] : vec3_zero;
}

void BodyCloth::setParticleVelocity(int num,const vec3 &velocity) {
	if(PARTICLE_VALID(num)) velocities[num] = velocity;
}

const vec3 &BodyCloth::getParticleVelocity(int num) const {
	return PARTICLE_VALID(num) ? velocities[num] : vec3_zero;
}

void BodyCloth::setParticleMass(int num,float m) {
	if(PARTICLE_VALID(num) == 0) return;
	masses[num] = m;
	imasses[num] = (m != 0.0f) ? 1.0f / m : 0.0f;
}

float BodyCloth::getParticleMass(int num) const {
	return PARTICLE_VALID(num) ? masses[num] : 0.0f;
}

float BodyCloth::getParticleIMass(int num) const {
	return PARTICLE_VALID(num) ? imasses[num] : 0.0f;
}

void BodyCloth::setParticlePinned(int num,int p) {
	if(PARTICLE_VALID(num)) pinned[num] = (char)(p != 0);
}

int BodyCloth::isParticlePinned(int num) const {
	return PARTICLE_VALID(num) ? pinned[num] : 0;
}

void BodyCloth::addParticleForce(int num,const vec3 &force) {
	if(PARTICLE_VALID(num) && pinned[num] == 0) forces[num] += force;
}

const vec3 &BodyCloth::getParticleForce(int num) const {
	return PARTICLE_VALID(num) ? forces[num] : vec3_zero;
}

void BodyCloth::addParticleImpulse(int num,const vec3 &impulse) {
	if(PARTICLE_VALID(num) && pinned[num] == 0) velocities[num] += impulse * (imasses[num] * imass);
}

void BodyCloth::resize_particles(int num) {
	int old = positions.size();
	positions.resize(num);
	velocities.resize(num);
	old_positions.resize(num);
	mesh_positions.resize(num);
	forces.resize(num);
	masses.resize(num);
	imasses.resize(num);
	pinned.resize(num);
	for(int i = old; i < num; i++) {
		positions[i] = vec3_zero;
		velocities[i] = vec3_zero;
		old_positions[i] = vec3_zero;
		mesh_positions[i] = vec3_zero;
		forces[i] = vec3_zero;
		masses[i] = 0.0f;
		imasses[i] = 0.0f;
		pinned[i] = 0;
	}
}

void BodyCloth::clear_cloth() {
	resize_particles(0);
	linear_joints.clear();
	angular_joints.clear();
	vertices.clear();
	triangles.clear();
}

int BodyCloth::addParticle(const vec3 &position,float im) {
	if(positions.size() >= MAX_PARTICLES) return -1;
	int num = positions.size();
	resize_particles(num + 1);
	positions[num] = position;
	old_positions[num] = position;
	if(im > 0.0f) setParticleMass(num,1.0f / im);
	return num;
}

static BodyCloth::Vertex new_vertex() {
	BodyCloth::Vertex v;
	v.position = vec3_zero;
	v.texcoord = vec4(0.0f,0.0f,0.0f,1.0f);
	v.normal = vec3_zero;
	v.tangent = vec4(0.0f,0.0f,0.0f,1.0f);
	return v;
}

int BodyCloth::addTriangle(int p0,int p1,int p2) {
	if(PARTICLE_VALID(p0) == 0 || PARTICLE_VALID(p1) == 0 || PARTICLE_VALID(p2) == 0) return -1;
	if(vertices.size() + 3 > MAX_VERTEX) return -1;
	Triangle t;
	int p[3] = { p0, p1, p2 };
	for(int i = 0; i < 3; i++) {
		t.p[i] = (unsigned short)p[i];
		t.v[i] = (unsigned short)vertices.size();
		vertices.append(new_vertex());
	}
	triangles.append(t);
	return triangles.size() - 1;
}

int BodyCloth::getTriangleParticle(int triangle,int corner) const {
	if(triangle < 0 || triangle >= triangles.size() || corner < 0 || corner > 2) return -1;
	return triangles[triangle].p[corner];
}

int BodyCloth::getTriangleVertex(int triangle,int corner) const {
	if(triangle < 0 || triangle >= triangles.size() || corner < 0 || corner > 2) return -1;
	return triangles[triangle].v[corner];
}

/******************************************************************************\
*
* Contacts
*
\******************************************************************************/

#define CONTACT_GETTER(TYPE,NAME,FIELD,NONE) \
TYPE BodyCloth::NAME(int num) const { \
	if(num < 0 || num >= contacts.size()) return NONE; \
	return contacts[num].FIELD; \
}

CONTACT_GETTER(vec3,getContactPoint,point,vec3_zero)
CONTACT_GETTER(vec3,getContactNormal,normal,vec3_zero)
CONTACT_GETTER(vec3,getContactVelocity,velocity,vec3_zero)
CONTACT_GETTER(float,getContactDepth,depth,0.0f)
CONTACT_GETTER(float,getContactFriction,friction,0.0f)
CONTACT_GETTER(float,getContactRestitution,restitution,0.0f)
CONTACT_GETTER(Body*,getContactBody1,body,nullptr)
CONTACT_GETTER(Shape*,getContactShape1,shape,nullptr)
CONTACT_GETTER(Object*,getContactObject,object,nullptr)
CONTACT_GETTER(int,getContactSurface,surface,0)
CONTACT_GETTER(int,getContactParticle,particle,-1)

#undef CONTACT_GETTER

/******************************************************************************\
*
* Object and shapes
*
\******************************************************************************/

void BodyCloth::update_object() {
	Object *object = getObject();
	if(object == nullptr) return;
	if(object->getType() == Node::OBJECT_MESH_DYNAMIC) {
		create_mesh(static_cast<ObjectMeshDynamic*>(object)->getMeshUnique(1));
		return;
	}
	Log::error("BodyCloth::update_object(): can't set %s to %s\n",getTypeName(),object->getTypeName());
	setObject(nullptr,0);
	object->setBody(nullptr,1);
}

void BodyCloth::update_shapes() {
	while(getNumShapes()) {
		Shape *shape = getShape(getNumShapes() - 1);
		Log::error("BodyCloth::update_shapes(): can't create shape\n");
		removeShape(shape);
		delete shape;
	}
}

/******************************************************************************\
*
* Building from a mesh
*
\******************************************************************************/

namespace {

struct Edge {
	int p0;			// the smaller particle
	int p1;
	int t0;			// adjacent triangles, -1 when none
	int t1;
};

struct PositionCompare {
	int operator()(const vec3 &a,const vec3 &b) const { return MeshVectorCompare(a,b); }
};

struct EdgeCompare {
	int operator()(const Edge &a,const Edge &b) const {
		if(a.p0 != b.p0) return (a.p0 < b.p0) ? -1 : 1;
		if(a.p1 != b.p1) return (a.p1 < b.p1) ? -1 : 1;
		return 0;
	}
};

// the last corner (in corner order) that is neither edge particle, -1 when none
int opposite(const BodyCloth::Triangle &t,int a,int b) {
	int ret = -1;
	for(int i = 0; i < 3; i++) {
		if(t.p[i] != a && t.p[i] != b) ret = t.p[i];
	}
	return ret;
}

}

/* Particles are the welded world positions in the order the sorted walk
 * creates them; the walk looks back at most 8 particles, so only positions
 * that sort next to each other weld.
 */
void BodyCloth::create_mesh(MeshDynamic *mesh) {
	Random random(0);
	clear_cloth();
	if(mesh == nullptr || mesh->getVertexSize() != (int)sizeof(Vertex)) return;
	
	int num_vertex = mesh->getNumVertex();
	int num_triangles = mesh->getNumIndices() / 3;
	if(num_vertex <= 0) return;
	if(num_vertex > MAX_VERTEX) {
		Log::error("BodyCloth::create_mesh(): too many vertices\n");
		return;
	}
	const Vertex *mesh_vertex = reinterpret_cast<const Vertex*>(mesh->getVertex());
	const unsigned short *mesh_indices = mesh->getIndices();
	
	Object *object = getObject();
	mat4 world = object ? object->getWorldTransform() : mat4_identity;
	itransform = object ? object->getIWorldTransform() : mat4_identity;
	
	// welding
	Vector<vec3> keys;
	Vector<int> index;
	keys.resize(num_vertex);
	index.resize(num_vertex);
	for(int i = 0; i < num_vertex; i++) {
		keys[i] = world * mesh_vertex[i].position;
		index[i] = i;
	}
	quick_double_sort_2(keys.get(),index.get(),num_vertex,PositionCompare());
	Vector<int> particle;
	particle.resize(num_vertex);
	Vector<vec3> welded;
	welded.append(keys[0]);
	particle[index[0]] = 0;
	for(int i = 1; i < num_vertex; i++) {
		int found = -1;
		for(int k = welded.size() - 1; k >= 0 && k >= welded.size() - 8; k--) {
			if(MeshVectorCompare(keys[i],welded[k]) == 0) {
				found = k;
				break;
			}
		}
		if(found < 0) {
			found = welded.size();
			welded.append(keys[i]);
		}
		particle[index[i]] = found;
	}
	int num_particles = welded.size();
	resize_particles(num_particles);
	for(int i = 0; i < num_particles; i++) {
		positions[i] = welded[i];
		old_positions[i] = welded[i];
		mesh_positions[i] = welded[i];
	}
	
	// triangles, with indices past the vertices read as vertex 0
	triangles.resize(num_triangles);
	for(int i = 0; i < num_triangles; i++) {
		Triangle &t = triangles[i];
		for(int j = 0; j < 3; j++) {
			int v = mesh_indices[i * 3 + j];
			if(v >= num_vertex) v = 0;
			t.v[j] = (unsigned short)v;
			t.p[j] = (unsigned short)particle[v];
		}
	}
	
	// masses from the triangle areas; without any area the mass is shared equally
	Vector<float> m;
	m.resize(num_particles);
	for(int i = 0; i < num_particles; i++) m[i] = 0.0f;
	float total = 0.0f;
	for(int i = 0; i < num_triangles; i++) {
		const Triangle &t = triangles[i];
		float area = triangleArea(positions[t.p[0]],positions[t.p[1]],positions[t.p[2]]);
		for(int j = 0; j < 3; j++) m[t.p[j]] += area;
		total += area;
	}
	if(total > 0.0f) {
		float k = 1.0f / (3.0f * total);
		for(int i = 0; i < num_particles; i++) m[i] *= k;
	} else {
		for(int i = 0; i < num_particles; i++) m[i] = 1.0f / (float)num_particles;
	}
	set_masses_from(m);
	
	// edges, sorted and made unique like the positions
	int num_edges = num_triangles * 3;
	Vector<Edge> edges;
	Vector<int> edge_index;
	edges.resize(num_edges);
	edge_index.resize(num_edges);
	for(int i = 0; i < num_triangles; i++) {
		const Triangle &t = triangles[i];
		int pairs[3][2] = { { t.p[1], t.p[2] }, { t.p[2], t.p[0] }, { t.p[0], t.p[1] } };
		for(int j = 0; j < 3; j++) {
			Edge &e = edges[i * 3 + j];
			e.p0 = (pairs[j][0] < pairs[j][1]) ? pairs[j][0] : pairs[j][1];
			e.p1 = (pairs[j][0] < pairs[j][1]) ? pairs[j][1] : pairs[j][0];
			e.t0 = e.t1 = -1;
			edge_index[i * 3 + j] = i * 3 + j;
		}
	}
	Vector<Edge> kept;
	Vector<int> edge_map;
	edge_map.resize(num_edges);
	if(num_edges > 0) {
		quick_double_sort_2(edges.get(),edge_index.get(),num_edges,EdgeCompare());
		EdgeCompare compare;
		kept.append(edges[0]);
		edge_map[edge_index[0]] = 0;
		for(int i = 1; i < num_edges; i++) {
			int found = -1;
			for(int k = kept.size() - 1; k >= 0 && k >= kept.size() - 8; k--) {
				if(compare(edges[i],kept[k]) == 0) {
					found = k;
					break;
				}
			}
			if(found < 0) {
				found = kept.size();
				kept.append(edges[i]);
			}
			edge_map[edge_index[i]] = found;
		}
	}
	
	// adjacency: an edge of more than two triangles keeps the first two
	for(int i = 0; i < num_triangles; i++) {
		for(int j = 0; j < 3; j++) {
			Edge &e = kept[edge_map[i * 3 + j]];
			if(e.t0 == -1) e.t0 = i;
			else if(e.t1 == -1) e.t1 = i;
		}
	}
	
	// linear links, shuffled
	for(int i = 0; i < kept.size(); i++) {
		const Edge &e = kept[i];
		if(e.p0 == e.p1) continue;
		JointLinear j;
		j.p0 = e.p0;
		j.p1 = e.p1;
		j.length = length(positions[e.p1] - positions[e.p0]);
		linear_joints.append(j);
	}
	int num_linear = linear_joints.size();
	for(int k = 0; k < num_linear; k++) {
		int i = random.getInt(0,num_linear);
		int j = random.getInt(0,num_linear);
		JointLinear t = linear_joints[i];
		linear_joints[i] = linear_joints[j];
		linear_joints[j] = t;
	}
	
	// angular links, shuffled by the same sequence
	for(int i = 0; i < kept.size(); i++) {
		const Edge &e = kept[i];
		if(e.p0 == e.p1 || e.t1 == -1) continue;
		int y = opposite(triangles[e.t0],e.p0,e.p1);
		int z = opposite(triangles[e.t1],e.p0,e.p1);
		if(y == z || y == -1 || z == -1) continue;
		const vec3 &a = positions[e.p0];
		const vec3 &b = positions[e.p1];
		float x = dot(triangleNormal(a,b,positions[y]),triangleNormal(a,b,positions[z]));
		x = (x > 1.0f) ? 1.0f : ((x < -1.0f) ? -1.0f : x);
		JointAngular j;
		j.p0 = e.p0;
		j.p1 = e.p1;
		j.p2 = y;
		j.p3 = z;
		j.angle = atan2f(sqrtf(1.0f - x * x),x);
		angular_joints.append(j);
	}
	int num_angular = angular_joints.size();
	for(int k = 0; k < num_angular; k++) {
		int i = random.getInt(0,num_angular);
		int j = random.getInt(0,num_angular);
		JointAngular t = angular_joints[i];
		angular_joints[i] = angular_joints[j];
		angular_joints[j] = t;
	}
	
	// one render vertex per mesh vertex
	vertices.resize(num_vertex);
	for(int i = 0; i < num_vertex; i++) {
		vertices[i] = new_vertex();
		vertices[i].texcoord = mesh_vertex[i].texcoord;
	}
}

void BodyCloth::set_masses_from(const Vector<float> &m) {
	for(int i = 0; i < m.size() && i < positions.size(); i++) setParticleMass(i,m[i]);
}

/******************************************************************************\
*
* Copying
*
\******************************************************************************/

Body *BodyCloth::clone(Object *object) const {
	BodyCloth *body = copy(new BodyCloth());
	body->setObject(object,0);
	return body;
}

BodyCloth *BodyCloth::copy(BodyCloth *body) const {
	body->setCollision(collision);
	body->setCollisionMask(collision_mask);
	body->setNumIterations(num_iterations);
	body->setDistance(distance);
	body->setMass(mass);
	body->setRadius(getRadius());
	body->setRigidity(rigidity);
	body->setFriction(friction);
	body->setRestitution(restitution);
	body->setLinearThreshold(linear_threshold);
	body->setAngularThreshold(angular_threshold);
	body->setLinearRestitution(linear_restitution);
	body->setAngularRestitution(angular_restitution);
	body->itransform = itransform;
	if(body != this) {
		body->positions = positions;
		body->velocities = velocities;
		body->old_positions = old_positions;
		body->mesh_positions = mesh_positions;
		body->forces = forces;
		body->masses = masses;
		body->imasses = imasses;
		body->pinned = pinned;
		body->linear_joints = linear_joints;
		body->angular_joints = angular_joints;
		body->vertices = vertices;
		body->triangles = triangles;
	}
	Body::copy(body);
	return body;
}
