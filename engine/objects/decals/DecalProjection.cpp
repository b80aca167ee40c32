/* Decal: projection of the node's volume onto the objects inside it.
 *
 * Per object, everything runs in the object's space: the frustum is taken
 * there, triangles facing the decal are lifted by the offset, given their
 * projective texture coordinates and clipped by the six planes. Skinned
 * triangles are taken whole and re-skinned with the object.
 */

#include "objects/decals/Decal.h"
#include "objects/Object.h"
#include "objects/decals/ObjectDecal.h"
#include "objects/gui/ObjectGui.h"
#include "objects/gui/ObjectGuiMesh.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "math/BoundFrustum.h"
#include "math/Mat3.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "mesh/MeshDynamic.h"
#include "mesh/MeshSkinned.h"
#include "render/materials/Material.h"
#include "terrain/ObjectTerrain.h"
#include "terrain/Terrain.h"
#include "world/World.h"

namespace {

struct Projection {
	BoundFrustum frustum;
	mat4 texture;
	vec3 direction;
	int two_sided;
	float offset;
	
	int faces(const vec3 &normal) const { return two_sided || dot(normal,direction) >= 0.0f; }
	
	void add(ObjectDecal *decal,const vec3 *p,const vec3 *n) const {
		if(frustum.inside(p,3) == 0) return;
		if(faces(n[0]) == 0 || faces(n[1]) == 0 || faces(n[2]) == 0) return;
		ObjectDecal::StaticVertex v[3];
		for(int k = 0; k < 3; k++) {
			v[k].xyz = p[k] + n[k] * offset;
			v[k].normal = n[k];
			v[k].texcoord = texture * vec4(p[k],1.0f);
		}
		decal->addStaticPolygon(v,3,frustum.getPlanes(),6);
	}
};

// only the triangles the mesh's own tree finds under the local frustum
void add_mesh(ObjectDecal *decal,Mesh *mesh,int surface,const Projection &p) {
	if(mesh == nullptr || surface < 0 || surface >= mesh->getNumSurfaces()) return;
	const Mesh::Vertex *vertex = mesh->getVertex(surface);
	int num_vertex = mesh->getNumVertex(surface);
	VectorStack<Mesh::Triangle*,128> triangles;
	mesh->getCollision(p.frustum,triangles,surface);
	for(int i = 0; i < triangles.size(); i++) {
		const Mesh::Triangle &t = *triangles[i];
		vec3 pos[3];
		vec3 normal[3];
		int k = 0;
		for(; k < 3; k++) {
			int index = t.v[k];
			if(index < 0 || index >= num_vertex) break;
			pos[k] = vertex[index].position;
			normal[k] = vertex[index].normal;
		}
		if(k == 3) p.add(decal,pos,normal);
	}
}

// the terrain's triangles under the local frustum, one normal per triangle
// (the region is read back whatever the extraction answered: that also lets its lock go)
void add_terrain(ObjectDecal *decal,Terrain *terrain,const Projection &p) {
	if(terrain == nullptr || terrain->isLoaded() == 0) return;
	terrain->getCollision(p.frustum);
	const vec3 *vertices = nullptr,*normals = nullptr;
	int num = 0;
	terrain->getCollisionMesh(vertices,normals,num);
	for(int i = 0; i + 2 < num; i += 3) {
		vec3 n[3] = { normals[i / 3], normals[i / 3], normals[i / 3] };
		p.add(decal,vertices + i,n);
	}
}

// the triangles of the record's own surface: every record taking the whole
// mesh would draw the decal once per surface it meets
void add_mesh_dynamic(ObjectDecal *decal,const ObjectMeshDynamic *object,int surface,const Projection &p) {
	MeshDynamic *mesh = object->getMesh();
	if(mesh == nullptr) return;
	const unsigned char *data = mesh->getVertex();
	int num_vertex = mesh->getNumVertex();
	int size = mesh->getVertexSize();
	const MeshDynamic::Attribute *attributes = mesh->getVertexAttributes();
	// positions and normals as the object's own format lays them out
	if(data == nullptr || mesh->getNumVertexAttributes() < 3 || attributes[0].type != MeshDynamic::TYPE_FLOAT || attributes[2].type != MeshDynamic::TYPE_FLOAT) return;
	if(attributes[0].size < 3 || attributes[2].size < 3) return;
	const unsigned short *indices = mesh->getIndices();
	int num = mesh->getNumIndices() / 3;
	int begin = object->getSurfaceBegin(surface);
	int end = object->getSurfaceEnd(surface);
	if(end > num) end = num;
	for(int i = (begin > 0) ? begin : 0; i < end; i++) {
		vec3 pos[3];
		vec3 normal[3];
		int k = 0;
		for(; k < 3; k++) {
			int index = indices[i * 3 + k];
			if(index >= num_vertex) break;
			const float *position = (const float*)(data + size * index + attributes[0].offset);
			const float *n = (const float*)(data + size * index + attributes[2].offset);
			pos[k] = vec3(position[0],position[1],position[2]);
			normal[k] = vec3(n[0],n[1],n[2]);
		}
		if(k == 3) p.add(decal,pos,normal);
	}
}

void add_mesh_skinned(ObjectDecal *decal,ObjectMeshSkinned *object,int surface,const Projection &p) {
	MeshSkinned *mesh = object->getMesh();
	if(mesh == nullptr || surface < 0 || surface >= mesh->getNumSurfaces()) return;
	int instance = object->getInstance();
	const vec3 *positions = mesh->getCoordinateVertexPositions(instance,surface);
	if(positions == nullptr) return;
	int num_vertex = mesh->getNumVertex(surface);
	int num_cvertex = mesh->getNumCoordinateVertex(surface);
	const MeshSkinned::Triangle *triangles = mesh->getTriangles(surface);
	for(int i = 0; i < mesh->getNumTriangles(surface); i++) {
		const MeshSkinned::Triangle &t = triangles[i];
		int k = 0;
		for(; k < 3; k++) {
			if(t.v[k] < 0 || t.v[k] >= num_vertex || t.cv[k] < 0 || t.cv[k] >= num_cvertex) break;
		}
		if(k != 3) continue;
		vec3 pos[3] = { positions[t.cv[0]], positions[t.cv[1]], positions[t.cv[2]] };
		if(p.frustum.inside(pos,3) == 0) continue;
		if(p.two_sided == 0) {
			int facing = 1;
			for(k = 0; k < 3 && facing; k++) {
				MeshSkinned::Vertex v;
				mesh->getVertexSurface(v,instance,t.v[k],surface);
				facing = p.faces(v.normal);
			}
			if(facing == 0) continue;
		}
		ObjectDecal::DynamicVertex v[3];
		for(k = 0; k < 3; k++) {
			v[k].index = t.v[k];
			v[k].texcoord = p.texture * vec4(pos[k],1.0f);
		}
		decal->addDynamicPolygon(v,3);
	}
}

// one quad in the GUI's plane, lifted by the offset, when it faces the decal
void add_gui(ObjectDecal *decal,const ObjectGui *object,const Projection &p) {
	if(p.two_sided == 0 && !(p.direction.z > 0.0f)) return;
	float hw = object->getPhysicalWidth() * 0.5f;
	float hh = object->getPhysicalHeight() * 0.5f;
	const vec3 corners[4] = { vec3(-hw,-hh,p.offset), vec3(hw,-hh,p.offset), vec3(hw,hh,p.offset), vec3(-hw,hh,p.offset) };
	ObjectDecal::StaticVertex v[4];
	for(int k = 0; k < 4; k++) {
		v[k].xyz = corners[k];
		v[k].normal = vec3(0.0f,0.0f,1.0f);
		v[k].texcoord = p.texture * vec4(corners[k],1.0f);
	}
	decal->addStaticPolygon(v,4,p.frustum.getPlanes(),6);
}

} // namespace

/*
 */
void Decal::create_decal(const mat4 &projection) {
	if(material == nullptr || engine.world == nullptr) return;
	Projection p;
	p.two_sided = material->getTwoSided();
	p.offset = offset;
	BoundFrustum frustum(projection,getIWorldTransform());
	VectorStack<Object*,128> objects;
	engine.world->getIntersection(frustum,objects);
	const mat4 bias = scale(0.5f,0.5f,1.0f) * translate(1.0f,1.0f,0.0f);
	for(int i = 0; i < objects.size(); i++) {
		Object *object = objects[i];
		int type = object->getType();
		// terrain and GUI objects join with their triangle sources
		if(type != OBJECT_MESH && type != OBJECT_MESH_SKINNED && type != OBJECT_MESH_DYNAMIC && type != OBJECT_TERRAIN && type != OBJECT_GUI && type != OBJECT_GUI_MESH) continue;
		int local = (object->isWorldBounds() == 0);
		p.frustum = frustum;
		if(local) p.frustum.setTransform(object->getIWorldTransform());
		p.texture = bias * projection * getIWorldTransform();
		if(local) p.texture = p.texture * object->getWorldTransform();
		p.direction = getWorldTransform().getColumn3(2);
		if(local) p.direction = mat3(object->getIWorldTransform()) * p.direction;
		for(int s = 0; s < object->getNumSurfaces(); s++) {
			if(p.frustum.inside(object->getBoundBox(s)) == 0) continue;
			if(object->isEnabled(s) == 0 || object->getDecal(s) == 0) continue;
			if((object->getDecalMask(s) & decal_mask) == 0) continue;
			ObjectDecal *decal = new ObjectDecal(object,s);
			decal->setLightMask(light_mask);
			decal->setDecal(this);
			addObjectDecal(decal);
			switch(type) {
				case OBJECT_MESH: add_mesh(decal,static_cast<ObjectMesh*>(object)->getMesh(),s,p); break;
				case OBJECT_MESH_DYNAMIC: add_mesh_dynamic(decal,static_cast<ObjectMeshDynamic*>(object),s,p); break;
				case OBJECT_MESH_SKINNED: add_mesh_skinned(decal,static_cast<ObjectMeshSkinned*>(object),s,p); break;
				case OBJECT_TERRAIN: add_terrain(decal,static_cast<ObjectTerrain*>(object)->getTerrain(),p); break;
				case OBJECT_GUI: add_gui(decal,static_cast<ObjectGui*>(object),p); break;
				case OBJECT_GUI_MESH: {
					// every surface of the mesh goes into the one record
					Mesh *mesh = static_cast<ObjectGuiMesh*>(object)->getMesh();
					for(int k = 0; mesh && k < mesh->getNumSurfaces(); k++) add_mesh(decal,mesh,k,p);
					break;
				}
			}
			if(decal->getNumTriangles() == 0) delete decal;
		}
	}
}
