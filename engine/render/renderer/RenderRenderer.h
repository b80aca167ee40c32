/* RenderRenderer: the renderer of one view.
 *
 * For now the camera of the view and the last drawing of a world frame, the
 * debug overlay; the frame pipeline and its passes join later as virtual
 * slots of this class, which the back ends derive from. Main thread only.
 */

#ifndef __VELMORA_RENDER_RENDERER_H__
#define __VELMORA_RENDER_RENDERER_H__

#include "base/Base.h"
#include "base/Vector.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

class Render;
class RenderScene;
class RenderPostProcess;
class ObjectSurface;
class ObjectDecal;
class ObjectImpostor;
class Object;

/*
 */
class RenderRenderer {
	public:
		// reserves the sorts' scratch; the destructor frees it and deletes
		// the post-process stage the back end made
		explicit RenderRenderer(Render *render);
		virtual ~RenderRenderer();
		
		// releases GPU data after a lost context
		virtual void destroy();
		
		// the visible set of the view being rendered
		RenderScene *getScene() const { return scene; }
		RenderPostProcess *getPostProcess() const { return post_process; }
		
		// non-zero while a reflection is rendered, with its mask
		int isReflection() const { return reflection; }
		int getReflectionMask() const { return reflection_mask; }
		
		// the camera; the projection first, the modelview derives the rest
		void setProjection(const mat4 &projection);
		void setModelview(const mat4 &modelview);
		const mat4 &getProjection() const { return projection; }
		const mat4 &getModelview() const { return modelview; }
		const mat4 &getIModelview() const { return imodelview; }
		const mat4 &getModelviewProjection() const { return modelview_projection; }
		const vec3 &getCameraPosition() const { return camera_position; }
		const vec3 &getCameraDirection() const { return camera_direction; }
		
		// flat colour of wireframe and debug drawing
		const vec4 &getSolidColor() const { return solid_color; }
		
		// wireframes of the scene lists
		virtual void render_wireframe(Vector<ObjectSurface*> &surfaces);
		virtual void render_decal_wireframe(Vector<ObjectDecal*> &decals);
		virtual void render_impostor_wireframe(Vector<ObjectImpostor*> &impostors);
		
		// the debug overlay of the view, drawn with the visualizer's camera
		virtual void render_visualizer(RenderScene *scene);
		
		// the object's transform (three rows) for the shader in use; null
		// when the object has none
		virtual void set_shader_transform_parameter(const vec4 *transform);
		
	protected:
		// one queued surface as lines, once the overlay found it drawable; the
		// binding of the surface joins with the objects' surface records
		virtual void render_visualizer_surface(Object *object,int surface);
		
		Render *render;
		RenderScene *scene;
		RenderPostProcess *post_process;
		
		int reflection;
		int reflection_mask;
		
		mat4 projection;
		mat4 modelview;
		mat4 imodelview;
		mat4 modelview_projection;
		vec3 camera_position;
		vec3 camera_direction;
		vec4 solid_color;
		
	private:
		RenderRenderer(const RenderRenderer&) = delete;
		RenderRenderer &operator=(const RenderRenderer&) = delete;
};

#endif /* __VELMORA_RENDER_RENDERER_H__ */
