/* Terrain: a height grid with holes, as far as collisions read it.
 *
 * Heights lie on a square grid of a given step, row-major from the grid's
 * origin; a hole flag per grid point removes the cells that have it as a
 * corner. A query selects the window of grid points under a box's x and y
 * extent. Each query may own its window (Window), so that collision jobs on
 * one terrain never interleave; the stateful pair getCollision and
 * getCollisionData keeps one window inside the terrain under a lock held
 * from the first call to the second.
 */

#ifndef __VELMORA_TERRAIN_H__
#define __VELMORA_TERRAIN_H__

#include "base/Base.h"
#include "base/Mutex.h"
#include "base/Vector.h"
#include "math/BoundBox.h"

/*
 */
class VELMORA_API Terrain {
	public:
		
		// a window of grid points, ends exclusive, its heights and holes row-major
		struct Window {
			int x0,y0,x1,y1;
			Vector<float> heights;
			Vector<char> holes;			// empty when the terrain has no holes
		};
		
		Terrain();
		~Terrain();
		
		// a grid of width x height points, step apart, all at height 0
		int create(int width,int height,float step);
		void clear();
		int isLoaded() const { return (width > 1 && height > 1); }
		
		int getWidth() const { return width; }
		int getHeight() const { return height; }
		float getStep() const { return step; }
		
		void setHeight(int x,int y,float value);
		float getHeight(int x,int y) const;
		void setHole(int x,int y,int hole);
		int isHole(int x,int y) const;
		int hasHoles() const { return holes.size() > 0; }
		
		// 1 when some height of the window under the box lies within its z range
		int getCollision(const BoundBox &bb,Window &window) const;
		
		// the same into the terrain's own window, read back by getCollisionData;
		// the lock taken by getCollision is released by getCollisionData
		int getCollision(const BoundBox &bb);
		void getCollisionData(int &x0,int &y0,int &x1,int &y1,const float *&heights,const char *&holes);
		
	private:
		
		int width;
		int height;
		float step;
		Vector<float> heights;
		Vector<char> holes;
		
		Mutex window_mutex;
		int window_locked;
		Window window;
};

#endif /* __VELMORA_TERRAIN_H__ */
