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
		~NULLMesh() override;
};

/*
 */
class NULLMeshSkinned : public MeshSkinned {
	public:
		NULLMeshSkinned();
		explicit NULLMeshSkinned(const char *name);
		~NULLMeshSkinned() override;
};

/*
 */
class NULLMeshDynamic : public MeshDynamic {
	public:
		explicit NULLMeshDynamic(int mode);
		NULLMeshDynamic(int mode,const Attribute *attributes,int num);
		~NULLMeshDynamic() override;
		
		void destroy() override;
		void bind() override;
		void unbind() override;
		void enable() override;
		void disable() override;
		void flushSurface() override;
		int renderSurface() override;
		int renderInstancedSurface(int num) override;
		int renderSurface(int begin,int end) override;
		int renderInstancedSurface(int begin,int end,int num) override;
};

#endif /* __VELMORA_NULL_MESH_H__ */
