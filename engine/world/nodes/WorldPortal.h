/* WorldPortal: a rectangular opening between sectors.
 *
 * The portal lies in its local xy plane, centred on the origin. It joins
 * every sector that holds all four corners: one sector makes it an opening
 * to the outside, two or more connect them. The portal keeps its own sector
 * list and the sectors' portal lists in step.
 */

#ifndef __VELMORA_WORLD_PORTAL_H__
#define __VELMORA_WORLD_PORTAL_H__

#include "world/Node.h"

class WorldSector;

/*
 */
class VELMORA_API WorldPortal : public Node {
		
	public:
		
		WorldPortal();
		WorldPortal(float width,float height);
		virtual ~WorldPortal();
		
		void setSize(float width,float height);
		float getWidth() const { return width; }
		float getHeight() const { return height; }
		
		int getNumPoints() const { return 4; }
		const vec3 *getPoints() const { return points; }
		
		int getNumWorldSectors() const { return sectors.size(); }
		WorldSector *getWorldSector(int index) const { return sectors[index]; }
		void addWorldSector(WorldSector *sector);
		void removeWorldSector(WorldSector *sector);
		
		virtual int isWorldBounds() const;
		virtual const BoundBox &getBoundBox() const;
		virtual const BoundSphere &getBoundSphere() const;
		
		virtual void renderHandler();
		virtual void renderVisualizer();
		
		virtual WorldPortal *clone() const;
		WorldPortal *copy(WorldPortal *portal) const;
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
		void update_bounds();
		virtual void update_position();
		
	protected:
		
		virtual void update_transform();
		
	private:
		
		float width;
		float height;
		vec3 points[4];
		BoundBox bound_box;
		BoundSphere bound_sphere;
		Vector<WorldSector*> sectors;
};

#endif /* __VELMORA_WORLD_PORTAL_H__ */
