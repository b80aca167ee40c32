/* ShapeBox: a rectangular box of given edge lengths, centred on the shape's
 * position and aligned with its local axes.
 *
 * It keeps its eight corners and six face planes in world space for the
 * colliders and computes its buoyancy exactly. It is not swept.
 */

#ifndef __VELMORA_SHAPE_BOX_H__
#define __VELMORA_SHAPE_BOX_H__

#include "base/Allocator.h"
#include "physics/shapes/Shape.h"

/*
 */
class VELMORA_API ShapeBox : public Shape, public Allocator<ShapeBox,64> {
	public:
		using Allocator<ShapeBox,64>::operator new;
		using Allocator<ShapeBox,64>::operator delete;
		
		ShapeBox();
		explicit ShapeBox(const vec3 &size);
		ShapeBox(Body *body,const vec3 &size);
		~ShapeBox() override;
		
		// full edge lengths
		void setSize(const vec3 &size);
		const vec3 &getSize() const { return size; }
		
		const vec3 &getCenter() const { return center; }
		
		vec3 getArea() const override;
		float getVolume() const override;
		mat3 getInertia() const override;
		vec3 getCenterOfMass() const override;
		
		float getBuoyancy(const vec4 &plane,vec3 &center) const override;
		
		// a segment from p0 to p1 hits where it enters the box, between its ends
		int getIntersection(const vec3 &p0,const vec3 &p1) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &ret_point,vec3 &ret_normal) const override;
		
		void renderVisualizer(const vec4 &color) override;
		
		Shape *clone() const override;
		ShapeBox *copy(ShapeBox *shape) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		void update_transform() override;
		void update_bounds();
		
		// corner numbers of each face, counter-clockwise seen from outside: +X, -X, +Y, -Y, +Z, -Z
		static const int faces[6][4];
		
		vec3 size;
		vec3 world_size;		// size times the placement's scale: what the colliders read
		vec3 half_size;			// of world_size
		vec3 center;
		float half_diagonal;	// of world_size
		vec3 scale;
		vec3 axis_x;
		vec3 axis_y;
		vec3 axis_z;
		vec3 corners[8];	// bit 0 +x, bit 1 +y, bit 2 +z
		vec4 planes[6];		// +X, -X, +Y, -Y, +Z, -Z; positive outside
		
	private:
		
		// world_size, half_size and half_diagonal from the size and the scale
		void update_size();
		
		// the entry's t in 0 .. 1 and the face's normal, or -1
		float intersection(const vec3 &p0,const vec3 &p1,vec3 &normal) const;
};

#endif /* __VELMORA_SHAPE_BOX_H__ */
