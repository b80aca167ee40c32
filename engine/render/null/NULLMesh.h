/* NULLMesh, NULLMeshSkinned, NULLMeshDynamic: meshes of the do-nothing back end.
 *
 * They keep the CPU data of their bases (files, skinning, bounds) so that an
 * engine without a display loads and simulates the same worlds; every draw
 * and GPU slot stays the base's or does nothing.
 */

#ifndef __VELMORA_NULL_MESH_H__
#define __VELMORA_NULL_MESH_H__

#include "mesh/Mesh.h"
#include "mesh/MeshDynamic.h"
#include "mesh/MeshSkinned.h"

/*
 */
class NULLMesh : public Mesh {
	public:
		NULLMesh();
		explicit NULLMesh(const char *name);
		virtual ~NULLMesh();
};

/*
 */
class NULLMeshSkinned : public MeshSkinned {
	public:
		NULLMeshSkinned();
		explicit NULLMeshSkinned(const char *name);
		virtual ~NULLMeshSkinned();
};

/*
 */
class NULLMeshDynamic : public MeshDynamic {
	public:
		explicit NULLMeshDynamic(int mode);
		NULLMeshDynamic(int mode,const Attribute *attributes,int num);
		virtual ~NULLMeshDynamic();
		
		virtual void destroy();
		virtual void bind();
		virtual void unbind();
		virtual void enable();
		virtual void disable();
		virtual void flushSurface();
		virtual int renderSurface();
		virtual int renderInstancedSurface(int num);
		virtual int renderSurface(int begin,int end);
		virtual int renderInstancedSurface(int begin,int end,int num);
};

#endif /* __VELMORA_NULL_MESH_H__ */
