/* WorldOccluder: an oriented box for the occlusion buffer.
 *
 * From a camera position the box answers the faces that face the camera, or
 * its one quad when it is flat. Planes point out of the box. The renderer
 * uses an occluder only while the camera is within its distance.
 */

#ifndef __VELMORA_WORLD_OCCLUDER_H__
#define __VELMORA_WORLD_OCCLUDER_H__

#include "world/Node.h"
#include "math/Vec4.h"

/*
 */
class VELMORA_API WorldOccluder : public Node {
		
	public:
		
		WorldOccluder();
		explicit WorldOccluder(const vec3 &size);
		~WorldOccluder() override;
		
		void setSize(const vec3 &size);
		const vec3 &getSize() const { return size; }
		void setDistance(float distance);
		float getDistance() const { return distance; }
		
		const vec3 *getCorners() const { return corners; }
		const vec4 &getPlane(int index) const { return planes[index]; }
		
		// room for 8 vertices and 18 indices; world-space geometry
		using Node::update;
		void update(const vec3 &camera,vec3 *vertex,int &num_vertex,unsigned short *indices,int &num_indices) const;
		
		int isWorldBounds() const override;
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		
		void renderHandler() override;
		void renderVisualizer() override;
		
		WorldOccluder *clone() const override;
		WorldOccluder *copy(WorldOccluder *occluder) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		void update_bounds();
		
	protected:
		
		void update_transform() override;
		
	private:
		
		vec3 size;
		float distance;
		vec3 corners[8];
		vec4 planes[6];
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_WORLD_OCCLUDER_H__ */
