/* NULLTerrain: a terrain that computes everything and draws nothing.
 *
 * Its strips go into one scratch area shared by all do-nothing terrains,
 * made by the first render_enable and freed with the last terrain.
 */

#ifndef __VELMORA_NULL_TERRAIN_H__
#define __VELMORA_NULL_TERRAIN_H__

#include "terrain/Terrain.h"

/*
 */
class VELMORA_API NULLTerrain : public Terrain {
	public:
		NULLTerrain();
		explicit NULLTerrain(const char *name);
		NULLTerrain(int size_x,int size_y,float step,float height);
		NULLTerrain(const Image &image,float step,float height);
		~NULLTerrain() override;
		
		static int getCounter() { return counter; }
		static const int *getIndices() { return indices; }
		
	protected:
		int create_vertex_buffer(RenderVertex *vertices,int num_vertices) override;
		void remove_vertex_buffer(int id) override;
		void render_enable() override;
		void render_disable() override;
		int *render_begin(int id) override;
		void render_end(int id,int num_indices) override;
		
	private:
		static int counter;
		static int *indices;
};

#endif /* __VELMORA_NULL_TERRAIN_H__ */
