/* ObjectGui: a whole user interface on a rectangle in the world.
 *
 * The rectangle has a physical size in world units and a screen size in GUI
 * pixels, lies in the object's xy plane and faces +z (or the camera, as a
 * billboard); GUI pixel (0, 0) is its top-left corner. The player works it
 * by aiming the mouse: the ray through the cursor, within the control
 * distance, gives the GUI its pointer. A black quad may stand behind it.
 */

#ifndef __VELMORA_OBJECT_GUI_H__
#define __VELMORA_OBJECT_GUI_H__

#include "gui/Gui.h"
#include "objects/Object.h"
#include "objects/gui/ObjectGuiMaterial.h"
#include "render/RenderResource.h"

/*
 */
class VELMORA_API ObjectGui : public Object {
	public:
		ObjectGui();
		ObjectGui(float width,float height,const char *name);
		~ObjectGui() override;
		
		Gui *getGui() const { return gui.get(); }
		const char *getGuiName() const { return gui_name.get(); }
		ObjectGuiMaterial *getGuiMaterial() const { return material; }
		
		void setBillboard(int billboard);
		int isBillboard() const { return billboard; }
		void setBackground(int background) { this->background = background; }
		int getBackground() const { return background; }
		void setPhysicalSize(float width,float height);
		float getPhysicalWidth() const { return physical_width; }
		float getPhysicalHeight() const { return physical_height; }
		// without a Gui these log an error; the getters then answer 0
		void setScreenSize(int width,int height);
		int getScreenWidth() const;
		int getScreenHeight() const;
		void setControlDistance(float distance);
		float getControlDistance() const { return control_distance; }
		
		void update(float ifps) override;
		
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		
		Node *clone() const override;
		ObjectGui *copy(ObjectGui *dest) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		int getNumSurfaces() const override { return 1; }
		const char *getSurfaceName(int surface) const override { return (surface == 0) ? "gui" : nullptr; }
		int getIntersection(const vec3 &p0,const vec3 &p1,int surface) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) const override;
		int getNumTriangles(int surface) const override { return (surface == 0) ? 2 : 0; }
		const BoundBox &getBoundBox(int surface) const override { return bound_box; }
		const BoundSphere &getBoundSphere(int surface) const override { return bound_sphere; }
		
		int render(int pass,ObjectSurface *surface) override;
		int hasQuery() const override { return 1; }
		
		// the nearest object a world-space segment meets, with the texture
		// coordinates of the hit; null without a world or a hit
		static Object *pickObject(const vec3 &p0,const vec3 &p1,vec4 *texcoord = nullptr);
		// the ray through the cursor of a camera with this projection and
		// inverse modelview, distance units into the scene; 0 without a window
		// or with a flat projection
		static int getPickRay(const mat4 &projection,const mat4 &imodelview,float distance,vec3 &p0,vec3 &p1);
		// the GUI pointer for a pick ray in world space: 1 with x, y on a hit
		int getMouse(const vec3 &p0,const vec3 &p1,int &x,int &y) const;
		// the world matrix of the rectangle's frame: the world transform, or
		// for a billboard the world position turned like the camera
		mat4 get_frame(const mat4 &camera) const;
		
		enum {
			// what the GUI is told when it has no pointer
			NO_MOUSE = -1000000,
		};
		
	private:
		friend class ObjectGuiMaterial;
		
		void update_bounds();
		void create_gui(const char *name);
		int check_gui(const char *func) const;
		int billboard;
		int background;
		float physical_width;
		float physical_height;
		float control_distance;
		String gui_name;
		// registered with the render-resource manager, which releases the
		// GUI's own device objects when the context is lost
		RenderPtr<Gui> gui;
		ObjectGuiMaterial *material;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_OBJECT_GUI_H__ */
