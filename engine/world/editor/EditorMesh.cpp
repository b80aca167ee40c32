/* EditorMesh: node-set export and mesh-object import.
 */

#include <string.h>

#include "world/editor/EditorMesh.h"
#include "world/Node.h"
#include "base/Log.h"
#include "mesh/Mesh.h"
#include "mesh/MeshDynamic.h"
#include "mesh/MeshSkinned.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"

// Collects surfaces from static, skinned and dynamic mesh objects into one temporary mesh, then
// saves it; in the other direction it picks an object class from a file name. Saving walks the
// node list once and hands each enabled node to the helper for its type. Each helper appends
// surfaces and at once applies the object's world transform to the one just added, so objects keep
// their places relative to each other.
EditorMesh::EditorMesh() {
	
}

EditorMesh::~EditorMesh() {
	
}

namespace {

void add_static(Mesh &mesh,ObjectMesh *object) {
	Mesh *source = object->getMesh();
	if(source == nullptr) return;
	// the file may hold fewer surfaces than the object's header said
	int num_surfaces = object->getNumSurfaces();
	if(num_surfaces > source->getNumSurfaces()) num_surfaces = source->getNumSurfaces();
	for(int i = 0; i < num_surfaces; i++) {
		if(object->isEnabled(i) == 0) continue;
		mesh.addMeshSurface(object->getSurfaceName(i),source,i);
		// The new surface is the last one, so its index is the count minus one; source index i
		// would be wrong once a surface is skipped or another object came first.
		mesh.setTransform(object->getWorldTransform(),mesh.getNumSurfaces() - 1);
	}
}

void add_skinned(Mesh &mesh,ObjectMeshSkinned *object) {
	MeshSkinned *source = object->getMesh();
	if(source == nullptr) return;
	int num_surfaces = object->getNumSurfaces();
	if(num_surfaces > source->getNumSurfaces()) num_surfaces = source->getNumSurfaces();
	for(int j = 0; j < num_surfaces; j++) {
		if(object->isEnabled(j) == 0) continue;
		// Corners are written out per triangle without sharing, so 12 triangles give 36 vertices.
		int num = source->getNumTriangles(j) * 3;
		Vector<MeshSkinned::Vertex> skinned;
		Vector<Mesh::Vertex> vertex;
		skinned.resize(num);
		vertex.resize(num);
		if(num > 0) {
			// a frame set since the last update is evaluated first
			source->getBoneTransforms(object->getInstance(),j);
			source->getTriangleSurface(skinned.get(),object->getInstance(),j);
		}
		for(int k = 0; k < num; k++) {
			vertex[k] = Mesh::Vertex();
			vertex[k].position = skinned[k].position;
			vertex[k].normal = skinned[k].normal;
			vertex[k].texcoord = skinned[k].texcoord;
		}
		mesh.addTriangleSurface(object->getSurfaceName(j),vertex.get(),num,1);
		mesh.setTransform(object->getWorldTransform(),mesh.getNumSurfaces() - 1);
	}
}

void add_dynamic(Mesh &mesh,ObjectMeshDynamic *object) {
	if(object->getNumSurfaces() < 1 || object->isEnabled(0) == 0) return;
	MeshDynamic *source = object->getMesh();
	if(source == nullptr) return;
	const ObjectMeshDynamic::RenderVertex *vertices = object->getVertexArray();
	int num_vertex = object->getNumVertex();
	const unsigned short *indices = source->getIndices();
	// Integer division ignores an incomplete last triangle: 8 indices give 2 triangles.
	int num_triangles = source->getNumIndices() / 3;
	Vector<Mesh::Vertex> vertex;
	vertex.allocate(num_triangles * 3);
	for(int i = 0; i < num_triangles; i++) {
		// a corner past the vertices drops its triangle
		const unsigned short *t = indices + i * 3;
		// Indices are unsigned, so only the upper bound needs a test; with 4 vertices, the
		// triangle 0, 1, 4 is left out.
		if(t[0] >= num_vertex || t[1] >= num_vertex || t[2] >= num_vertex) continue;
		for(int k = 0; k < 3; k++) {
			Mesh::Vertex v;
			v.position = vertices[t[k]].position;
			v.normal = vertices[t[k]].normal;
			v.texcoord = vertices[t[k]].texcoord;
			vertex.append(v);
		}
	}
	// Passes the number of corners kept, which is below the reserved count when triangles were
	// dropped.
	mesh.addTriangleSurface(object->getSurfaceName(0),vertex.get(),vertex.size(),1);
	mesh.setTransform(object->getWorldTransform(),mesh.getNumSurfaces() - 1);
}

} // namespace

// Nodes of other types add nothing, and children are not visited, so they must be in the list
// themselves. The result is that of the final file save.
int EditorMesh::save(const char *name,const Vector<Node*> &nodes) {
	Mesh mesh;
	for(int i = 0; i < nodes.size(); i++) {
		Node *node = nodes[i];
		if(node == nullptr || node->isEnabled() == 0) continue;
		switch(node->getType()) {
			case Node::OBJECT_MESH: add_static(mesh,static_cast<ObjectMesh*>(node)); break;
			case Node::OBJECT_MESH_SKINNED: add_skinned(mesh,static_cast<ObjectMeshSkinned*>(node)); break;
			case Node::OBJECT_MESH_DYNAMIC: add_dynamic(mesh,static_cast<ObjectMeshDynamic*>(node)); break;
		}
	}
	return mesh.save(name);
}

Object *EditorMesh::load(const char *name) {
	if(name == nullptr) name = "";
	// A name ending in ".smesh" does not match here, because ".mesh" needs the m right after the
	// dot. The match may fall anywhere in the name, and mixed case such as ".Mesh" is refused.
	if(strstr(name,".mesh") || strstr(name,".MESH")) return new ObjectMesh(name);
	if(strstr(name,".smesh") || strstr(name,".SMESH")) return new ObjectMeshSkinned(name);
	Log::error("EditorMesh::load(): unknown type of \"%s\" file\n",name);
	return nullptr;
}
