/* Grass: the processor side of a procedural grass field.
 *
 * The field covers size_x x size_y in its local xy plane, cut into a grid of
 * at most 1024 x 1024 cells. Cells grow around the camera, one a frame,
 * nearest first, each with up to 16384 blades in one vertex buffer of the
 * back end; a cell out of every camera window for 64 updates is evicted.
 * A cell's blades depend only on its index, the parameters, the transform
 * and the world's answers, so a regenerated cell is byte-identical.
 * Main thread only.
 */

#ifndef __VELMORA_GRASS_H__
#define __VELMORA_GRASS_H__

#include "base/Base.h"
#include "base/Map.h"
#include "base/Vector.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "math/Mat4.h"
#include "math/Random.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"

class BoundFrustum;

/* The scene as a grass field sees it.
 */
class GrassWorldBase {
	public:
		struct Contact {
			vec3 point;
			vec3 normal;
		};
		virtual ~GrassWorldBase() { }
		// mask density of one slot at a local point
		virtual float getDensity(const vec3 &position,int slot) = 0;
		// mean density of each slot over a local rectangle
		virtual vec4 getDensity(const vec3 &min,const vec3 &max) = 0;
		virtual int getIntersection(const vec3 &position,const vec3 &direction,Contact &contact) = 0;
};

/*
 */
class Grass {
	public:
		
		struct Cell {
			int id;
			int frame;
			vec4 counts;
			float distance;
			int num_vertex;
			int vertex_buffer;
			BoundBox bound_box;
			BoundSphere bound_sphere;
		};
		
		struct Blade {
			vec3 position;
			vec3 normal;
			float density;
			int slot;
		};
		
		struct RenderVertex {
			float position[3];
			float width;
			float height;
			unsigned char normal[4];
			unsigned char direction[4];
			unsigned char texcoord[2];
			unsigned char slot;
			unsigned char variant;
		};
		
		enum {
			MAX_CELLS = 1024,
			MAX_SLOT_BLADES = 4096,
			MAX_BLADES = 16384,
			EVICT_UPDATES = 64,
		};
		
		Grass();
		virtual ~Grass();
		
		virtual void destroy();
		virtual int getMemoryUsage() const;
		
		void setVariation(int v) { variation = v; clear(); }
		int getVariation() const { return variation; }
		void setIntersection(int i) { intersection = i; clear(); }
		int getIntersection() const { return intersection; }
		void setNumSlots(int n);
		int getNumSlots() const { return num_slots; }
		void setVisibleDistance(float d);
		float getVisibleDistance() const { return visible_distance; }
		void setFadeDistance(float d);
		float getFadeDistance() const { return fade_distance; }
		void setFadeAttenuation(float a);
		float getFadeAttenuation() const { return fade_attenuation; }
		void setSizeX(float s);
		float getSizeX() const { return size_x; }
		void setSizeY(float s);
		float getSizeY() const { return size_y; }
		void setStep(float s);
		float getStep() const { return step; }
		void setDensity(float d);
		float getDensity() const { return density; }
		void setThreshold(float t);
		float getThreshold() const { return threshold; }
		void setAngle(float a);
		float getAngle() const { return angle; }
		void setScale(const vec4 &mean,const vec4 &spread);
		const vec4 &getScaleMean() const { return scale_mean; }
		const vec4 &getScaleSpread() const { return scale_spread; }
		void setAspect(const vec4 &mean,const vec4 &spread);
		const vec4 &getAspectMean() const { return aspect_mean; }
		const vec4 &getAspectSpread() const { return aspect_spread; }
		void setHeight(const vec4 &mean,const vec4 &spread);
		const vec4 &getHeightMean() const { return height_mean; }
		const vec4 &getHeightSpread() const { return height_spread; }
		void setOffset(const vec4 &mean,const vec4 &spread);
		const vec4 &getOffsetMean() const { return offset_mean; }
		const vec4 &getOffsetSpread() const { return offset_spread; }
		
		void setWorld(GrassWorldBase *w) { world = w; }
		GrassWorldBase *getWorld() const { return world; }
		
		void setTransform(const mat4 &m);
		const mat4 &getTransform() const { return transform; }
		const BoundBox &getBoundBox() const { return bound_box; }
		const BoundSphere &getBoundSphere() const { return bound_sphere; }
		
		void update();
		int render(const BoundFrustum &frustum);
		int render(const BoundSphere &sphere,const BoundFrustum &frustum);
		int render(const BoundBox &box,const BoundFrustum &frustum);
		int renderShadow(const vec3 &camera,const BoundFrustum &frustum);
		int renderShadow(const vec3 &camera,const BoundSphere &sphere,const BoundFrustum &frustum);
		int renderShadow(const vec3 &camera,const BoundBox &box,const BoundFrustum &frustum);
		int getNumTriangles() const { return num_triangles; }
		int getNumDips() const { return num_dips; }
		
		void clear();
		int get_num_vertex(const Cell &cell,const vec3 &camera) const;
		
		// the grid, for tools and tests
		int getNumCellsX() const;
		int getNumCellsY() const;
		int getNumCells() const { return (int)cells.size(); }
		const Cell *getCell(int id) const;
		// generates one cell now, from its local corners
		void create_cell(Cell &cell,const vec3 &min,const vec3 &max);
		const Vector<RenderVertex> &getLastVertices() const { return vertices; }
		void update_cells(const vec3 &camera);
		
	protected:
		
		virtual int create_vertex_buffer(RenderVertex *vertices,int num_vertex) = 0;
		virtual void remove_vertex_buffer(int handle) = 0;
		virtual void render_enable() = 0;
		virtual void render_disable() = 0;
		virtual int render_cell(const Cell &cell,const vec3 &camera) = 0;
		
	private:
		
		void create_blade(Cell &cell,const vec3 &position,int slot);
		void update_bounds();
		int render_cells(const vec3 &camera,int kind,const BoundSphere *sphere,const BoundBox *box,const BoundFrustum &frustum);
		float draw_positive(float mean,float spread);
		
		Random random;
		GrassWorldBase *world;
		int frame;
		int can_create;
		int num_triangles;
		int num_dips;
		
		int variation;
		int intersection;
		int num_slots;
		float visible_distance;
		float fade_distance;
		float fade_attenuation;
		float size_x;
		float size_y;
		float step;
		float density;
		float threshold;
		float angle;
		vec4 scale_mean,scale_spread;
		vec4 aspect_mean,aspect_spread;
		vec4 height_mean,height_spread;
		vec4 offset_mean,offset_spread;
		
		typedef Map<int,Cell> CellMap;
		CellMap cells;
		Vector<int> evicted;
		Vector<Cell*> visible_cells;
		Vector<Blade> blades;
		Vector<RenderVertex> vertices;
		
		mat4 transform;
		mat4 itransform;
		vec3 up;
		BoundBox bound_box;
		BoundSphere bound_sphere;
		
		Grass(const Grass&);
		Grass &operator=(const Grass&);
};

static_assert(sizeof(Grass::RenderVertex) == 32,"a grass vertex is 32 bytes");

#endif /* __VELMORA_GRASS_H__ */
