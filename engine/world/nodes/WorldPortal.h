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
		~WorldPortal() override;
		
		void setSize(float width,float height);
		float getWidth() const { return width; }
		float getHeight() const { return height; }
		
		int getNumPoints() const { return 4; }
		const vec3 *getPoints() const { return points; }
		
		int getNumWorldSectors() const { return sectors.size(); }
		WorldSector *getWorldSector(int index) const { return sectors[index]; }
		void addWorldSector(WorldSector *sector);
		void removeWorldSector(WorldSector *sector);
		
		int isWorldBounds() const override;
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		
		void renderHandler() override;
		void renderVisualizer() override;
		
		WorldPortal *clone() const override;
		WorldPortal *copy(WorldPortal *portal) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		void update_bounds();
		void update_position() override;
		
	protected:
		
		void update_transform() override;
		
	private:
		
		float width;
		float height;
		vec3 points[4];
		BoundBox bound_box;
		BoundSphere bound_sphere;
		Vector<WorldSector*> sectors;
};

#endif /* __VELMORA_WORLD_PORTAL_H__ */
