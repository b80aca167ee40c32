/* ObjectGuiMesh: a user interface on an arbitrary mesh.
 *
 * The GUI is drawn into a render target of its own pixel size during the
 * world update, for objects drawn since the last one, and the mesh samples
 * it through its material; the pointer comes from the texture coordinates
 * where the ray through the cursor meets the mesh. Surfaces, bounds and
 * intersections are the mesh's.
 */

#ifndef __VELMORA_OBJECT_GUI_MESH_H__
#define __VELMORA_OBJECT_GUI_MESH_H__

#include "gui/Gui.h"
#include "objects/Object.h"
#include "render/RenderResource.h"
#include "render/TextureRender.h"

class Mesh;
struct EngineCamera;

/*
 */
class VELMORA_API ObjectGuiMesh : public Object {
	public:
		ObjectGuiMesh();
		ObjectGuiMesh(const char *mesh,const char *gui);
		~ObjectGuiMesh() override;
		
		Mesh *getMesh() const;
		const char *getMeshName() const { return mesh_name.get(); }
		Gui *getGui() const { return gui.get(); }
		const char *getGuiName() const { return gui_name.get(); }
		TextureRender *getTextureRender() const { return texture.get(); }
		int isRendered() const { return rendered; }
		
		// clamped to 1 ... the largest texture, with an error; without a Gui
		// these log an error and the getters answer 0
		void setScreenSize(int width,int height);
		int getScreenWidth() const;
		int getScreenHeight() const;
		void setControlDistance(float distance);
		float getControlDistance() const { return control_distance; }
		
		void update(float ifps) override;
		
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		
		Node *clone() const override;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		int getNumSurfaces() const override;
		int findSurface(const char *name) const override;
		const char *getSurfaceName(int surface) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,int surface) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) const override;
		int getNumTriangles(int surface) const override;
		const BoundBox &getBoundBox(int surface) const override;
		const BoundSphere &getBoundSphere(int surface) const override;
		
		int render(int pass,ObjectSurface *surface) override;
		int hasQuery() const override { return 1; }
		
		// the ray through the cursor from the player's camera, control
		// distance units into the scene; 0 without a camera or a window
		int getPickRay(const EngineCamera *camera,vec3 &p0,vec3 &p1) const;
		// the GUI pointer of a hit at texture coordinates (u, v)
		void getMouse(float u,float v,int &x,int &y) const;
		
		enum {
			NO_MOUSE = -1000000,
			// RGBA8, linear filtering, no edge clamping, depth and stencil
			TEXTURE_FLAGS = 0x34502,
		};
		
	private:
		void create_mesh(const char *name);
		void create_gui(const char *name);
		int check_gui(const char *func) const;
		void refresh(float ifps,const EngineCamera &camera);
		
		String mesh_name;
		mutable RenderManagedPtr<Mesh> mesh;
		float control_distance;
		int rendered;
		String gui_name;
		// both registered with the render-resource manager, which releases
		// their device objects when the context is lost
		RenderPtr<Gui> gui;
		RenderPtr<TextureRender> texture;
		BoundBox empty_box;
		BoundSphere empty_sphere;
};

#endif /* __VELMORA_OBJECT_GUI_MESH_H__ */
