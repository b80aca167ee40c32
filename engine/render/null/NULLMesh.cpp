/* NULLMesh, NULLMeshSkinned, NULLMeshDynamic: nothing reaches a device.
 */

#include "render/null/NULLMesh.h"

/*
 */
NULLMesh::NULLMesh() {
	
}

NULLMesh::NULLMesh(const char *name) {
	// Runs once the Mesh base is fully built, so the file is read into a complete object.
	load(name);
}

NULLMesh::~NULLMesh() {
	
}

/*
 */
NULLMeshSkinned::NULLMeshSkinned() {
	
}

NULLMeshSkinned::NULLMeshSkinned(const char *name) {
	load(name);
}

NULLMeshSkinned::~NULLMeshSkinned() {
	// The qualified name calls the base version directly, with no virtual dispatch. It runs before
	// the base destructor, while the object is still a complete NULLMeshSkinned.
	MeshSkinned::clear();
}

/*
 */
NULLMeshDynamic::NULLMeshDynamic(int mode) : MeshDynamic(mode) {
	
}

NULLMeshDynamic::NULLMeshDynamic(int mode,const Attribute *attributes,int num) : MeshDynamic(mode,attributes,num) {
	
}

NULLMeshDynamic::~NULLMeshDynamic() {
	
}

// Empty, so the base's CPU data is left as it is.
void NULLMeshDynamic::destroy() { }
void NULLMeshDynamic::bind() { }
void NULLMeshDynamic::unbind() { }
void NULLMeshDynamic::enable() { }
void NULLMeshDynamic::disable() { }
void NULLMeshDynamic::flushSurface() { }
// All four draws return 0, whatever range or instance count is asked for.
int NULLMeshDynamic::renderSurface() { return 0; }
int NULLMeshDynamic::renderInstancedSurface(int) { return 0; }
int NULLMeshDynamic::renderSurface(int,int) { return 0; }
int NULLMeshDynamic::renderInstancedSurface(int,int,int) { return 0; }
