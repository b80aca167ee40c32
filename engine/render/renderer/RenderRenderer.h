/* RenderRenderer: the renderer of one view.
 *
 * Owns the camera of the view being drawn with its stack of saved states,
 * the two visible-set collectors, the working lists of the passes and the
 * post-process stage the back end makes. The passes are virtual slots in
 * frame order; a back end derives from this class. Main thread only.
 *
 * Sources:
 *   RenderRenderer.cpp         construction, frame brackets, entry points,
 *                              camera, state stack, material lookup, the
 *                              slots of passes that other files do not fill,
 *                              the debug overlay
 *   RenderRendererWorld.cpp    render_world, render_scene, render_screen
 *   RenderRendererShader.cpp   the "s_" uniforms
 *   RenderRendererState.cpp    shader, material and surface binding, the
 *                              derived states and the mask tests
 *   RenderRendererLights.cpp   light setup, deferred lighting
 *   RenderRendererShadows.cpp  caster selection, shadow maps
 *   RenderRendererForward.cpp  forward lighting and light probes
 *   RenderRendererPasses.cpp   ambient, auxiliary, refraction, wireframe and
 *                              query passes, buffer fills, predicates
 *   RenderRendererTransparent.cpp  the transparent walk and its batches
 *   RenderRendererViews.cpp    node, material and stereo views
 *   RenderRendererReflections.cpp  mirror and cube reflections
 *   RenderRendererImpostors.cpp  impostor refresh and drawing
 *   RenderRendererDecals.cpp   decal passes
 */

#ifndef __VELMORA_RENDER_RENDERER_H__
#define __VELMORA_RENDER_RENDERER_H__

#include "base/Base.h"
#include "base/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundFrustum.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"
#include "math/Occluder.h"
#include "math/Scissor.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

class Render;
class RenderState;
class RenderScene;
class RenderPostProcess;
class Material;
class Mesh;
class Node;
class Decal;
class Light;
class Shader;
class Texture;
class TextureRender;
class ObjectSurface;
class ObjectDecal;
class ObjectImpostor;
class Object;

/* Render pass numbers shared by materials and passes.
 */
enum {
	RENDER_PASS_WIREFRAME = 0,
	RENDER_PASS_DEFERRED,
	RENDER_PASS_AUXILIARY,
	RENDER_PASS_REFRACTION,
	RENDER_PASS_AMBIENT,
	RENDER_PASS_LIGHT_PROB,
	RENDER_PASS_LIGHT_SPOT,
	RENDER_PASS_LIGHT_OMNI,
	RENDER_PASS_LIGHT_PROJ,
	RENDER_PASS_LIGHT_WORLD,
	RENDER_PASS_SHADOW_OMNI,
	RENDER_PASS_SHADOW_PROJ,
	RENDER_PASS_SHADOW_WORLD,
	RENDER_PASS_TRANSLUCENT_OMNI,
	RENDER_PASS_TRANSLUCENT_PROJ,
	RENDER_PASS_TRANSLUCENT_WORLD,
	RENDER_PASS_POST,
};

/*
 */
class RenderRenderer {
	public:
		// one saved camera
		struct State {
			mat4 projection;
			mat4 modelview;
			mat4 imodelview;
			mat4 modelview_projection;
			mat4 shader_modelview_projection;
			float znear;
			float zfar;
			BoundFrustum bound_frustum;
			Occluder occluder;
			Scissor scissor;
		};
		
		// parameter cache slots of the "s_" uniforms and the material ranges
		enum {
			SLOT_SHARED_STATES = 32,
			SLOT_SHARED_PARAMETERS = 96,
			NUM_SHARED_SLOTS = 64,
			SLOT_MATERIAL = 160,
		};
		
		// reserves the sorts' scratch and the working lists; the destructor
		// frees them and deletes the post-process stage the back end made
		explicit RenderRenderer(Render *render);
		virtual ~RenderRenderer();
		
		// releases GPU data before the device goes
		virtual void destroy();
		
		// brackets of each drawing of a view
		virtual void beginFrame();
		virtual void endFrame();
		
		// entry points; the caller sets the camera first
		int renderWorld(const char *post_materials,int shadows);
		int renderStereo(const char *post_materials,int shadows);
		void renderMaterial(Material *material,Mesh *mesh);
		void renderNode(Node *node,int shadows);
		int renderViewport(const char *post_materials,int shadows);
		
		// the visible sets of world views and of node and reflection views
		RenderScene *getScene() const { return view_scene; }
		RenderScene *getSecondaryScene() const { return secondary_scene; }
		RenderPostProcess *getPostProcess() const { return post_process; }
		
		int isNode() const { return node; }
		int isStereo() const { return stereo; }
		int isViewport() const { return viewport; }
		int isReflection() const { return reflection; }
		int getReflectionMask() const { return reflection_mask; }
		
		// the camera; the projection first, the modelview derives the rest
		void setProjection(const mat4 &projection);
		void setModelview(const mat4 &modelview);
		const mat4 &getProjection() const { return projection; }
		const mat4 &getModelview() const { return modelview; }
		const mat4 &getIModelview() const { return imodelview; }
		const mat4 &getModelviewProjection() const { return modelview_projection; }
		const mat4 &getShaderModelviewProjection() const { return shader_modelview_projection; }
		float getZNear() const { return znear; }
		float getZFar() const { return zfar; }
		const BoundFrustum &getBoundFrustum() const { return bound_frustum; }
		const Occluder &getOccluder() const { return occluder; }
		const Scissor &getScissor() const { return scissor; }
		const vec3 &getCameraPosition() const { return camera_position; }
		const vec3 &getCameraDirection() const { return camera_direction; }
		
		// camera position and direction around drawing with another camera
		void saveCamera();
		void restoreCamera();
		
		// the camera stack; it grows past its first four states, and a
		// restore without a save is logged and ignored
		void saveState();
		void restoreState();
		int getNumSavedStates() const { return num_saved_states; }
		
		// flat colour of wireframe and debug drawing
		void setSolidColor(const vec4 &color) { solid_color = color; }
		const vec4 &getSolidColor() const { return solid_color; }
		
		// internal materials by name, logged when missing; the list form
		// splits at commas and keeps blanks in the names
		Material *get_material(const char *name) const;
		void get_materials(const char *list,Vector<Material*> &materials) const;
		
		/////////////////////////////////
		// binding
		/////////////////////////////////
		
		void setShader(int pass,Shader *shader) const;
		void setMaterial(int pass,Material *material) const;
		void setObjectSurface(int pass,int index,ObjectSurface *surface,Shader *shader,Material *material);
		void setObjectDecal(int pass,int index,ObjectDecal *decal,Shader *shader,Material *material);
		
		void setAlphaFunc(int pass,Material *material) const;
		void setPolygonOffset(int pass,Material *material) const;
		void setPolygonCull(int pass,Material *material) const;
		void setBlendFunc(int pass,Material *material) const;
		void setBufferMask(int pass,Material *material) const;
		
		int check_light_mask(Light *light,Material *material) const;
		int check_light_mask(Light *light,ObjectSurface *surface) const;
		int check_light_mask(Light *light,ObjectDecal *decal) const;
		int check_reflection_mask(Material *material) const;
		int check_reflection_mask(ObjectSurface *surface) const;
		
		// predicates of the pipeline
		int get_auxiliary_surfaces(RenderScene *scene) const;
		int get_refraction_surfaces(RenderScene *scene) const;
		int get_up_sample_surfaces(RenderScene *scene) const;
		int get_emission_glow_surfaces(RenderScene *scene) const;
		
		/////////////////////////////////
		// passes, in frame-table order
		/////////////////////////////////
		
		virtual void render_deferred(Vector<ObjectSurface*> &surfaces,int post_deferred);
		virtual void render_query_deferred(RenderScene *scene);
		virtual void render_query_ambient(RenderScene *scene);
		virtual void render_auxiliary(Vector<ObjectSurface*> &surfaces);
		virtual void render_refraction(Vector<ObjectSurface*> &surfaces);
		virtual void render_ambient(Vector<ObjectSurface*> &surfaces);
		
		virtual void render_shadow_opacity_surfaces(Light *light,Vector<ObjectSurface*> &surfaces,int pass);
		virtual void render_shadow_translucent_surfaces(Light *light,Vector<ObjectSurface*> &surfaces,int pass);
		virtual void render_shadow_omni(Light *light,const Vector<ObjectSurface*> &surfaces);
		virtual void render_shadow_proj(Light *light,const Vector<ObjectSurface*> &surfaces);
		virtual void render_shadow_world(Light *light,Vector<ObjectSurface*> *surfaces);
		virtual void render_shadow(Light *light,Vector<ObjectSurface*> &surfaces);
		
		virtual int set_light_spot_parameters(Light **lights,int num);
		virtual int set_light_omni_parameters(Light *light);
		virtual int set_light_proj_parameters(Light *light);
		virtual int set_light_world_parameters(Light *light);
		
		virtual int get_light_omni_shadow_surfaces(Light *light,const Vector<Node*> &exclude);
		virtual int get_light_proj_shadow_surfaces(Light *light,const Vector<Node*> &exclude);
		virtual int get_light_world_shadow_surfaces(Light *light,const Vector<Node*> &exclude);
		// the map size for a light of these bounds, halved with the
		// camera's distance but never below 16
		int get_shadow_lod_size(const BoundSphere &bounds,int size) const;
		
		virtual void render_deferred_light_spot(Light **lights,int num,Material *material,Texture *color,TextureRender *target);
		virtual void render_deferred_light_omni(Light *light,Material *material,Texture *color,TextureRender *target,const Vector<Node*> &nodes,int shadows);
		virtual void render_deferred_light_proj(Light *light,Material *material,Texture *color,TextureRender *target,const Vector<Node*> &nodes,int shadows);
		virtual void render_deferred_light_world(Light *light,Material *material,Texture *color,TextureRender *target,const Vector<Node*> &nodes,int shadows);
		virtual void render_deferred_lights(RenderScene *scene,Texture *color,TextureRender *target,const Vector<Node*> &nodes,int shadows);
		
		virtual void render_forward_light_surfaces(Vector<ObjectSurface*> &surfaces,int pass);
		virtual void render_forward_light_receive_surfaces(Light *light,Vector<ObjectSurface*> &surfaces,int pass);
		virtual void render_forward_light_no_receive_surfaces(Light *light,Vector<ObjectSurface*> &surfaces,int pass);
		virtual void render_forward_light_shadow(Light *light,const Vector<ObjectSurface*> &surfaces,Vector<ObjectSurface*> &casters,int opacity,int pass);
		virtual void render_forward_light_prob(const Vector<ObjectSurface*> &surfaces,const Vector<Node*> &exclude,int opacity);
		virtual void render_forward_light_spot(Light **lights,int num,const Vector<ObjectSurface*> &surfaces,int opacity);
		virtual void render_forward_light_omni(Light *light,const Vector<ObjectSurface*> &surfaces,const Vector<Node*> &exclude,int opacity,int shadows);
		virtual void render_forward_light_proj(Light *light,const Vector<ObjectSurface*> &surfaces,const Vector<Node*> &exclude,int opacity,int shadows);
		virtual void render_forward_light_world(Light *light,const Vector<ObjectSurface*> &surfaces,const Vector<Node*> &exclude,int opacity,int shadows);
		virtual void render_forward_lights(RenderScene *scene,const Vector<ObjectSurface*> &surfaces,const Vector<Node*> &exclude,int shadows);
		
		virtual void render_transparent_lights(RenderScene *scene,const Vector<ObjectSurface*> &surfaces,const Vector<Node*> &exclude);
		virtual void render_transparent(RenderScene *scene,Texture *color,TextureRender *target,int scattering);
		virtual void render_wireframe(Vector<ObjectSurface*> &surfaces);
		
		virtual void render_decal_deferred(Vector<ObjectDecal*> &decals);
		virtual void render_decal_ambient(Vector<ObjectDecal*> &decals);
		virtual void render_decal_light_decals(Vector<ObjectDecal*> &decals,int pass);
		virtual void render_decal_light_receive_decals(Light *light,Vector<ObjectDecal*> &decals,int pass);
		virtual void render_decal_light_no_receive_decals(Light *light,Vector<ObjectDecal*> &decals,int pass);
		virtual void render_decal_lights(RenderScene *scene,Vector<ObjectDecal*> &decals);
		virtual void render_decal_wireframe(Vector<ObjectDecal*> &decals);
		
		virtual void render_impostors(Vector<ObjectImpostor*> &impostors,int pass);
		virtual void render_impostor_deferred(Vector<ObjectImpostor*> &impostors);
		virtual void render_impostor_ambient(Vector<ObjectImpostor*> &impostors);
		virtual void render_impostor_wireframe(Vector<ObjectImpostor*> &impostors);
		virtual void render_impostors(RenderScene *scene);
		
		virtual void render_reflection_2d(Vector<ObjectSurface*> &surfaces);
		virtual void render_reflection_cube(Vector<ObjectSurface*> &surfaces);
		virtual void render_reflections(RenderScene *scene);
		// the texture size a "reflection_size" switch names, 0 when it names none
		int get_reflection_size(Material *material,int state) const;
		int get_reflection_lod_size(const BoundSphere &sphere,int size) const;
		
		virtual void render_auxiliary(RenderScene *scene,Texture *color,TextureRender *target,Texture *&out);
		virtual void render_refraction(RenderScene *scene,Texture *color,TextureRender *target,Texture *&out);
		
		virtual void render_scene(RenderScene *scene,Texture *deferred_texture,TextureRender *deferred_target,int reflections,int shadows);
		virtual void render_deferred_light(RenderScene *scene,Texture *color,TextureRender *target,Texture *&light_texture,int shadows);
		virtual void render_screen(RenderScene *scene,Texture *deferred_texture,TextureRender *deferred_target,int shadows);
		// the debug overlay of the view, drawn with the visualizer's camera
		virtual void render_visualizer(RenderScene *scene);
		virtual int render_world(const char *post_materials,int shadows);
		virtual int render_stereo(const char *post_materials,int shadows);
		virtual void render_material(Material *material,Mesh *mesh);
		virtual void render_node(Node *node,Texture *deferred_texture,TextureRender *deferred_target,int shadows);
		
		virtual void set_shader_parameters() const;
		// the object's transform (three rows) for the shader in use; null
		// sets nothing
		virtual void set_shader_transform_parameter(const vec4 *transform) const;
		virtual void set_shader_mesh_instances_parameter(const vec4 *transform) const;
		virtual void set_shader_light_parameters(int pass) const;
		virtual void set_shader_material_parameters(int pass) const;
		virtual void set_shader_material_ambient_parameters(int pass) const;
		virtual void set_shader_material_light_parameters(int pass) const;
		
		/////////////////////////////////
		// the current light (written by the light setup)
		/////////////////////////////////
		
		BoundSphere light_spheres[4];
		vec4 light_positions[4];
		vec4 light_direction;
		vec4 light_colors[4];
		float light_radius[4];
		float light_attenuation[4];
		float light_diffuse_scale[4];
		float light_specular_power[4];
		float light_specular_scale[4];
		mat4 light_transform;
		mat4 light_projection;
		vec4 light_coefficients[9];
		vec4 shadow_offset;
		vec4 shadow_offsets[4];
		float shadow_radius;
		float shadow_ambient;
		float shadow_softness;
		float shadow_bias;
		float shadow_slope;
		float translucent_bias;
		float shadow_depth_range[2];
		mat4 shadow_projections[4];
		mat4 light_modelviewprojections[4];
		
	protected:
		// one queued surface as lines, once the overlay found it drawable
		virtual void render_visualizer_surface(Object *object,int surface);
		
		// the light's rectangle in the debug overlay when scissors show
		void draw_scissor() const;
		// the texture, receive-option and screen-draw tail of the omni,
		// projected and world deferred passes
		void render_deferred_light_shaded(Light *light,Material *material,Texture *color,TextureRender *target,int pass,int keep,int use_scissor);
		
		// caster selection
		int check_shadow_surface(Light *light,ObjectSurface *surface) const;
		int find_shadow_receiver(Light *light,ObjectSurface *surface,int world) const;
		int check_receive_decal(Light *light,ObjectDecal *decal,int world) const;
		int find_shadow_decal_nodes(Light *light,int world) const;
		int is_deep_caster(ObjectSurface *surface) const;
		void add_world_casters(Light *light,Object *object,Vector<ObjectSurface*> &casters,const BoundFrustum *split,int &keep);
		int get_local_shadow_surfaces(Light *light,const Vector<Node*> &exclude,int proj);
		
		// shadow maps
		void open_shadow_target(TextureRender *target,int mask,int camera);
		void close_shadow_target(TextureRender *target);
		int split_shadow_casters(const Vector<ObjectSurface*> &casters);
		int translucent_shadows(Light *light,int casters) const;
		void draw_shadow_list(Light *light,Vector<ObjectSurface*> &list,int pass,int invert,int depth);
		void gather_omni_face(const Vector<ObjectSurface*> &surfaces,int face,int translucent,const vec3 &offset);
		void render_translucent_list(Light *light,Vector<ObjectSurface*> &surfaces,int pass);
		
		// forward lighting
		void set_forward_light_state(int opacity,int use_scissor);
		void reset_forward_scissor();
		void render_forward_list(Light *light,Vector<ObjectSurface*> &surfaces,int pass,int textures,Texture *image,Texture *color,Texture *depth,Texture *lit_color);
		void render_forward_sides(Light *light,Vector<ObjectSurface*> &surfaces,int pass,int textures,Texture *image,Texture *color,Texture *depth,Texture *lit_color);
		void blend_probes(const Vector<Light*> &probes,const vec3 &point,vec3 *accumulator);
		void draw_forward_scissor(int opacity) const;
		void split_forward_receivers(const Vector<ObjectSurface*> &surfaces,int world);
		void draw_forward_receivers(Light *light,int opacity,int pass,int use_scissor);
		void render_forward_light_local(Light *light,const Vector<ObjectSurface*> &surfaces,const Vector<Node*> &exclude,int opacity,int shadows,int pass);
		
		// the common list loop of the simple passes; states is a member
		// that sets the per-material states of a chain head, or null
		typedef void (RenderRenderer::*StateFunc)(int pass,Material *material) const;
		void render_surfaces(Vector<ObjectSurface*> &surfaces,int pass,const StateFunc *states,int num_states);
		
		// the decal loop of a pass; with a light, its textures are set on
		// the material around each draw (the fixed ones for no_receive)
		void render_decals(Vector<ObjectDecal*> &decals,int pass,const StateFunc *states,int num_states,Light *light,int no_receive);
		
		// the material view's mesh draw; light marks the light pass
		void render_preview_mesh(Material *material,Mesh *mesh,int light);
		
		// gives back the reflection textures of a prepared scene
		void release_reflection_textures();
		
		// fills the deferred buffer of a view into its target
		void render_deferred_buffer(RenderScene *scene,Texture *texture,TextureRender *target,int queries);
		// the final image of render_world
		void render_composite(Texture *screen,Texture *deferred,Texture *auxiliary,Texture *refraction,Texture *glow,Texture *dof,Texture *luminance,Texture *bright);
		
		// a uniform by slot, or by name past the slot ranges
		int find_shader_parameter(Shader *shader,const char *name,int slot) const;
		
		Render *render;
		RenderState *state;
		RenderPostProcess *post_process;
		RenderScene *view_scene;
		RenderScene *secondary_scene;
		
		unsigned char node;
		unsigned char stereo;
		unsigned char viewport;
		unsigned char reflection;
		int reflection_mask;
		
		mat4 projection;
		mat4 modelview;
		mat4 imodelview;
		mat4 modelview_projection;
		mat4 shader_modelview_projection;
		float znear;
		float zfar;
		BoundFrustum bound_frustum;
		Occluder occluder;
		Scissor scissor;
		
		// saved states stay allocated for reuse
		Vector<State*> saved_states;
		int num_saved_states;
		
		// working lists, kept between frames for their storage
		Vector<unsigned char> omni_casters;
		Vector<Light*> prob_lights;
		Vector<Decal*> decal_nodes;
		Vector<Object*> split_objects[4];
		Vector<ObjectSurface*> split_casters[4];
		Vector<ObjectSurface*> deferred_surfaces;
		Vector<ObjectSurface*> transparent_surfaces;
		Vector<ObjectSurface*> light_surfaces;
		Vector<ObjectSurface*> light_receive_surfaces;
		Vector<ObjectSurface*> light_no_receive_surfaces;
		Vector<ObjectSurface*> shadow_surfaces;
		Vector<ObjectSurface*> shadow_opacity_surfaces;
		Vector<ObjectSurface*> shadow_translucent_surfaces;
		Vector<ObjectSurface*> batch_surfaces;
		// the back faces of a forward light pass: apart from the transparent
		// batch, which that pass may be lighting
		Vector<ObjectSurface*> two_sided_surfaces;
		Vector<ObjectSurface*> shadow_two_sided_surfaces;
		// casters deep inside a finer split of the current world selection;
		// kept here rather than switching the surfaces off on their objects,
		// which physics reads from its own thread during the frame
		Vector<ObjectSurface*> deep_surfaces;
		int deep_sorted;
		Vector<int> surface_indices;
		Vector<ObjectSurface*> reflection_2d_surfaces;
		Vector<ObjectSurface*> reflection_cube_surfaces;
		Vector<ObjectDecal*> light_decals;
		Vector<ObjectDecal*> light_receive_decals;
		Vector<ObjectDecal*> light_no_receive_decals;
		Vector<ObjectImpostor*> update_impostors;
		
		int last_pass;
		Material *last_material;
		
		BoundBox light_bound_box;
		BoundSphere light_bound_sphere;
		BoundFrustum light_bound_frustum;
		
		vec4 solid_color;
		vec3 camera_position;
		vec3 camera_direction;
		vec3 saved_camera_position;
		vec3 saved_camera_direction;
		
	private:
		RenderRenderer(const RenderRenderer&) = delete;
		RenderRenderer &operator=(const RenderRenderer&) = delete;
};

#endif /* __VELMORA_RENDER_RENDERER_H__ */
