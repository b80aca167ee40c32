/* ObjectBillboard: one textured rectangle at the object, turned by the
 * material's vertex shader.
 *
 * It keeps no geometry between frames: each draw writes its corners and
 * those of the following billboards of the draw chain with the same
 * material into one streamed mesh shared by all billboards, and draws them
 * in one call. The vertices carry world data, so no per-object transform is
 * bound for it.
 */

#ifndef __VELMORA_OBJECT_BILLBOARD_H__
#define __VELMORA_OBJECT_BILLBOARD_H__

#include "objects/Object.h"
#include "render/RenderResource.h"

class MeshDynamic;

/*
 */
class VELMORA_API ObjectBillboard : public Object {
	public:
		ObjectBillboard();
		ObjectBillboard(float width,float height);
		~ObjectBillboard() override;
		
		// one corner of the shared mesh
		struct Vertex {
			float corner[4];		// corner x, y and texture s, t
			float position[4];		// world position and mode
			float axis[4];			// world Z axis and offset.z
		};
		
		// negative sizes are stored as 0
		void setSize(float width,float height);
		float getWidth() const { return width; }
		float getHeight() const { return height; }
		void setOffset(const vec3 &offset);
		const vec3 &getOffset() const { return offset; }
		// turn only about the object's Z axis
		void setAxis(int axis);
		int getAxis() const { return axis; }
		void setScreen(int screen);
		int getScreen() const { return screen; }
		// (s0, t0, s1, t1): left, top, right, bottom
		void setTexCoord(const vec4 &texcoord) { this->texcoord = texcoord; }
		const vec4 &getTexCoord() const { return texcoord; }
		
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		
		void renderHandler() override;
		
		Node *clone() const override;
		ObjectBillboard *copy(ObjectBillboard *dest) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		int getNumSurfaces() const override { return 1; }
		const char *getSurfaceName(int surface) const override;
		int getResource(int surface) const override { return 0; }
		int getNumTriangles(int surface) const override { return (surface == 0) ? 2 : 0; }
		const BoundBox &getBoundBox(int surface) const override { return bound_box; }
		const BoundSphere &getBoundSphere(int surface) const override { return bound_sphere; }
		
		int isWorldRender() const override { return 1; }
		// draws this billboard and the chained ones after it; returns how many
		int render(int pass,ObjectSurface *surface) override;
		
		// the four corners of this billboard as the mesh gets them
		void getVertices(Vertex *vertices) const;
		// adds this billboard's quad to the batch of the drawer
		void create_mesh(ObjectBillboard *drawer,MeshDynamic *mesh);
		
		enum {
			// a batch holding more vertices is drawn before the next quad
			MAX_VERTEX = 8192,
		};
		
	private:
		void init(float width,float height);
		void update_bounds();
		MeshDynamic *get_mesh();
		
		float width;
		float height;
		vec3 offset;
		int axis;
		int screen;
		vec4 texcoord;
		RenderManagedPtr<MeshDynamic> mesh;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_OBJECT_BILLBOARD_H__ */
