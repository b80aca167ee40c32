/* Material: how a surface is drawn.
 *
 * A single-parent tree: a child stores only what it overrides (override bits
 * for scalars, own flags for list entries) and reads the rest up the chain.
 * Shader entries are kept per pass and node type (pass * 17 + type - 22) and
 * chosen by the options and states of the material that asks.
 *
 * Sources:
 *   Material.cpp        records, name tables, inheritance, run-time values
 *   MaterialShader.cpp  conditions, shader choice and building
 *   MaterialLoad.cpp    the material element, world overrides, saved state
 */

#ifndef __VELMORA_MATERIAL_H__
#define __VELMORA_MATERIAL_H__

#include <atomic>

#include "base/Base.h"
#include "base/Allocator.h"
#include "base/Identifier.h"
#include "base/String.h"
#include "base/Vector.h"
#include "math/Vec4.h"
#include "render/RenderResource.h"

// Forward declarations suffice while the inline code below merely passes these types around by
// pointer. An inline method added here that reads a member of one of them would need that type's
// full header.
class Xml;
class Stream;
class Shader;
class Texture;
class Image;

/*
 */
class VELMORA_API Material : public Allocator<Material,64>, public Identifier<Material> {
	public:
		
		// The constants must agree with each other: NUM_TYPES equals TYPE_END - TYPE_BEGIN + 1,
		// here 38 - 22 + 1 = 17. Changing the type range without it makes the flat shader index of
		// one pass run into the next.
		enum {
			NUM_PASSES = 17,
			NUM_TYPES = 17,
			// 17 * 17 = 289 slots. Pass 0 with type 22 gives index 0, pass 2 with type 25 gives 2
			// * 17 + 3 = 37, and pass 16 with type 38 gives 288, the last one.
			NUM_SHADERS = NUM_PASSES * NUM_TYPES,
			TYPE_BEGIN = 22,
			TYPE_END = 38,
			// Both ends are inclusive, so there are sixteen options. Numbers 0 to 4 lie outside
			// the range.
			OPTION_BEGIN = 5,
			OPTION_END = 20,
			// Bits 7, 8, 9, 13, 14, 16, 17 and 20 are set, all of them inside the 5 to 20 range.
			DEFAULT_OPTIONS = 0x136380,
		};
		
		// a condition on one option or one state; state indices are wide so
		// that long state lists never wrap
		struct MCondition {
			signed char option;
			// A signed char would turn state index 200 into -56; option numbers end at 20, so the
			// narrower type is enough for them.
			short state;
			signed char count;
			// There is room for eight values, so count must stay within 0 to 8. Each value has to
			// fit -128 to 127.
			signed char values[8];
		};
		typedef Vector<MCondition,short> Conditions;
		
		// There is no constructor here, so type, flags and value carry no dependable default. Code
		// that adds an entry should set them before anything reads it.
		struct MState {
			String name;
			signed char type;
			unsigned char flags;
			Conditions conditions;
			int value;
			Vector<String,short> items;
		};
		
		// The implicit copy duplicates the raw shader pointer together with loaded, so two copies
		// refer to the same Shader. Code that destroys it through one copy must make sure the
		// other no longer uses it.
		struct MShader {
			MShader() : loaded(0), shader(nullptr) { }
			String defines;
			String vertex;
			String control;
			String evaluate;
			String geometry;
			String fragment;
			String compute;
			Conditions conditions;
			int loaded;
			Shader *shader;
		};
		
		// The image is held through a managed pointer, unlike the raw Shader pointer in MShader.
		// The member called shader is a small number here, not a Shader object.
		struct MTexture {
			String name;
			signed char type;
			signed char shader;
			signed char unit;
			unsigned char flags;
			Conditions conditions;
			RenderManagedPtr<Texture> texture;
			int pass;
			int texture_flags;
			String image;
			String materials;
		};
		
		struct MParameter {
			String name;
			signed char type;
			unsigned char flags;
			Conditions conditions;
			vec4 value;
			int slider_flags;
			float slider_min;
			float slider_max;
			String expression;
			// Copied verbatim along with the expression text, so a copied entry carries the same
			// id as its source until one of them is given another.
			int expression_id;
		};
		
		// FLAG_SHARED and TEXTURE_OWN are both 2, while FLAG_OWN is 4. A flags byte therefore has
		// a meaning only together with the kind of entry it belongs to: testing a texture with
		// FLAG_OWN would look at the wrong bit.
		enum {
			FLAG_HIDDEN = 1 << 0,
			FLAG_SHARED = 1 << 1,
			FLAG_OWN = 1 << 2,
			TEXTURE_OWN = 1 << 1,
		};
		
		Material();
		// Virtual, so a derived object can be deleted through a Material pointer.
		virtual ~Material();
		
		void clear();
		
		// tree
		void add_child(Material *material);
		int remove_child(Material *material);
		// moves it under another parent; what it sets itself stays
		void set_parent(Material *material);
		Material *getParent() const { return parent; }
		int getNumChilds() const { return childs.size(); }
		// The index goes straight to the vector, so callers keep it within 0 to getNumChilds() -
		// 1. Removing children while counting upwards can shift the ones not yet visited.
		Material *getChild(int num) const { return childs[num]; }
		
		void setName(const char *name);
		const char *getName() const;
		void setDescription(const char *description);
		const char *getDescription() const;
		
		// These two read the material's own flags byte with literal bits, 1 and 2, separate from
		// the FLAG_ values of list entries. The comparison with zero reduces the result to 0 or 1.
		int isHidden() const { return (flags & 1) != 0; }
		int isEditable() const { return (flags & 2) != 0; }
		void setHidden(int hidden);
		void setEditable(int editable);
		
		// copies
		Material *inherit(const char *name = nullptr);
		Material *clone(const char *name);
		
		// the nearest material that sets anything itself
		Material *getCompare() const;
		Material *getStateParent() const;
		Material *getTextureParent() const;
		Material *getParameterParent() const;
		
		// name tables: number to name (null outside), name to number (-1)
		const char *get_option_name(int num) const;
		int get_option(const char *name) const;
		const char *get_blend_func_name(int num) const;
		int get_blend_func(const char *name) const;
		const char *get_state_type_name(int num) const;
		int get_state_type(const char *name) const;
		const char *get_render_pass_name(int num) const;
		int get_render_pass(const char *name) const;
		const char *get_object_type_name(int num) const;
		int get_object_type(const char *name) const;
		const char *get_texture_type_name(int num) const;
		int get_texture_type(const char *name) const;
		const char *get_texture_shader_name(int num) const;
		int get_texture_shader(const char *name) const;
		const char *get_texture_format_name(int num) const;
		int get_texture_format(const char *name) const;
		const char *get_texture_wrap_name(int num) const;
		int get_texture_wrap(const char *name) const;
		const char *get_texture_filter_name(int num) const;
		int get_texture_filter(const char *name) const;
		const char *get_parameter_type_name(int num) const;
		int get_parameter_type(const char *name) const;
		
		// scalar settings
		int getBlendSrcFunc() const;
		int getBlendDestFunc() const;
		// refuses codes outside 0 to 14
		int setBlendFunc(int src,int dest);
		int isOpacity() const;
		int isTransparent() const;
		int getOrder() const;
		void setOrder(int order);
		int getOffset() const;
		void setOffset(int offset);
		int getLightMask() const;
		void setLightMask(int mask);
		int getReflectionMask() const;
		void setReflectionMask(int mask);
		
		// options 5 to 20
		int get_option(int num) const;
		void set_option(int num,int value);
		int getOverrideFlags() const { return override_flags; }
		
		// Pastes NAME into a getter and a setter that forward to get_option and set_option.
		// PostDeferred with 5 becomes getPostDeferred() and setPostDeferred(value), so range
		// checks or override handling belong in those two methods, not in the macro.
		#define VELMORA_MATERIAL_OPTION(NAME,NUM) \
			int get ## NAME() const { return get_option(NUM); } \
			void set ## NAME(int value) { set_option(NUM,value); }
		VELMORA_MATERIAL_OPTION(PostDeferred,5)
		VELMORA_MATERIAL_OPTION(PostScattering,6)
		VELMORA_MATERIAL_OPTION(ParallaxMask,7)
		VELMORA_MATERIAL_OPTION(DepthMask,8)
		VELMORA_MATERIAL_OPTION(GlowMask,9)
		VELMORA_MATERIAL_OPTION(AlphaTest,10)
		VELMORA_MATERIAL_OPTION(TwoSided,11)
		VELMORA_MATERIAL_OPTION(UpSample,12)
		VELMORA_MATERIAL_OPTION(CastShadow,13)
		VELMORA_MATERIAL_OPTION(ReceiveShadow,14)
		VELMORA_MATERIAL_OPTION(BackShadow,15)
		VELMORA_MATERIAL_OPTION(CastWorldShadow,16)
		VELMORA_MATERIAL_OPTION(ReceiveWorldShadow,17)
		VELMORA_MATERIAL_OPTION(BackWorldShadow,18)
		VELMORA_MATERIAL_OPTION(CastTranslucent,19)
		VELMORA_MATERIAL_OPTION(ReceiveTranslucent,20)
		#undef VELMORA_MATERIAL_OPTION
		
		void setRenderReceiveShadow(int pass,int value);
		int getRenderReceiveShadow(int pass) const;
		
		// states
		int getNumStates() const;
		const char *getStateName(int num) const;
		int getStateType(int num) const;
		int getStateSwitchNumItems(int num) const;
		const char *getStateSwitchItem(int num,int item) const;
		int getState(int num) const;
		void setState(int num,int value);
		int isStateHidden(int num);
		void getStateShares(Vector<short,short> &shares) const;
		int findState(const char *name) const;
		// Not const, unlike the search by name alone, so code holding a const Material can call
		// only the other overload.
		int findState(const char *name,int slot);
		
		// textures
		int getNumTextures() const;
		const char *getTextureName(int num) const;
		int findTexture(const char *name) const;
		int getTextureType(int num);
		int getTextureUnit(int num);
		int getTextureShader(int num);
		int isTexturePass(int num,int pass);
		void getTexturePass(int pass,Vector<int,int> &out);
		int isTextureHidden(int num);
		const char *getImageTextureName(int num) const;
		void setImageTextureName(int num,const char *name);
		Texture *getImageTexture(int num) const;
		int getImageTextureImage(int num,Image &image);
		int setImageTextureImage(int num,const Image &image);
		const char *getReflectionMaterials(int num) const;
		
		// These setters store the bare pointer and take no reference, so the caller keeps the
		// texture alive for as long as it is set here, or sets null first. The getters return this
		// material's own pointer and do not ask the parent.
		void setLightImageTexture(Texture *t) { light_image_texture = t; }
		Texture *getLightImageTexture() const { return light_image_texture; }
		void setLightColorTexture(Texture *t) { light_color_texture = t; }
		Texture *getLightColorTexture() const { return light_color_texture; }
		void setLightDepthTexture(Texture *t) { light_depth_texture = t; }
		Texture *getLightDepthTexture() const { return light_depth_texture; }
		void setReflection2DTexture(Texture *t) { reflection_2d_texture = t; }
		Texture *getReflection2DTexture() const { return reflection_2d_texture; }
		void setReflectionCubeTexture(Texture *t) { reflection_cube_texture = t; }
		Texture *getReflectionCubeTexture() const { return reflection_cube_texture; }
		
		// parameters
		int getNumParameters() const;
		const char *getParameterName(int num) const;
		int getParameterType(int num) const;
		int findParameter(const char *name) const;
		int findParameter(const char *name,int slot);
		// Returns a reference, so copy the value if it must outlive a change to the parameters.
		const vec4 &getParameter(int num) const;
		void setParameter(int num,const vec4 &value);
		float getParameterSlider(int num) const;
		void setParameterSlider(int num,float value);
		int getParameterSliderLog10(int num) const;
		int getParameterSliderMinExpand(int num) const;
		int getParameterSliderMaxExpand(int num) const;
		float getParameterSliderMinValue(int num) const;
		float getParameterSliderMaxValue(int num) const;
		const char *getParameterExpression(int num) const;
		int setParameterExpression(int num,const char *expression);
		int isParameterHidden(int num);
		void getParameterShares(Vector<short,short> &shares);
		
		// per frame and derived values
		void update();
		int getTessellation();
		float getTessellationDistance();
		float getTessellationFactor();
		int getEmissionGlow();
		
		// shaders
		Shader *getShader(int pass,int type);
		// Shorthand for node type 22, the first column of a pass: getShader(3) asks for the
		// entries at 3 * 17 + 0 = 51.
		Shader *getShader(int pass) { return getShader(pass,TYPE_BEGIN); }
		int getNumShaders() const;
		int getNumLoadedShaders() const;
		void createShader(int num);
		void reloadShader(int num);
		void destroyShader(int num);
		
		// condition caches
		void update_conditions();
		void update_shader_conditions(Material *material);
		void update_texture_conditions(Material *material);
		void update_parameter_conditions(Material *material);
		// The outcome depends on the material it is called on, so one inherited entry can apply to
		// a child and not to its parent.
		int get_condition(const MCondition *condition) const;
		
		// the material element
		int load(const Xml *xml);
		int save(Xml *xml) const;
		int load_conditions(const Xml *xml,Conditions &conditions);
		int save_conditions(Xml *xml,const Conditions &conditions) const;
		
		// per-object overrides
		int saveWorld(Xml *xml) const;
		int loadWorld(const Xml *xml);
		int saveState(const Stream &stream) const;
		// Must read fields in the same order and sizes as saveState writes them, so change the two
		// together.
		int restoreState(const Stream &stream);
		
		// raw access for tests and tools
		int getNumOwnStates() const { return states.size(); }
		int getNumOwnTextures() const { return textures.size(); }
		int getNumOwnParameters() const { return parameters.size(); }
		int getNumOwnShaderTable() const { return shaders.size(); }
		const Vector<MShader,short> &getShaderList(int pass,int type) const;
		int getNumBindings() const { return bindings.size(); }
		int getBinding(int num) const { return bindings[num]; }
		
	private:
		
		// A memberwise copy would name a parent whose child list does not contain it, and would
		// share raw pointers with the source. Use inherit or clone instead.
		Material(const Material&) = delete;
		Material &operator=(const Material&) = delete;
		
		void copy_parent_states();
		void copy_parent_textures();
		void copy_parent_parameters();
		void clear_parent_states();
		void clear_parent_textures();
		void clear_parent_parameters();
		
		const Material *find_override(int bit) const;
		static void forget_sources(Material *material);
		
		// Locking and unlocking are separate calls with no guard object, so each path that leaves
		// the locked section, early returns included, has to unlock.
		void lock_slots();
		void unlock_slots();
		
		MShader *get_entry(int num);
		Shader *get_shader(MShader &entry);
		void create_shader(MShader &entry);
		int entry_applies(const MShader &entry) const;
		void create_shader_table();
		void destroy_shaders();
		
		void load_state(const Xml *xml);
		void load_shader(const Xml *xml);
		void load_bind(const Xml *xml);
		void load_texture(const Xml *xml);
		void load_parameter(const Xml *xml);
		void save_texture_wrap(Xml *xml,int flags) const;
		
		std::atomic<int> slot_lock;
		unsigned char flags;
		String name;
		int update_frame;
		// parent and childs are two sides of one link and must change together. A material missing
		// from its parent's list would be skipped by anything that walks down the tree.
		Material *parent;
		Vector<Material*> childs;
		// Tells which scalars are set here. A scalar field below is meaningful only with its bit
		// set; otherwise the value comes from further up the chain, so writing a field without its
		// bit has no visible effect.
		int override_flags;
		signed char blend_src;
		signed char blend_dest;
		int order;
		int offset;
		int light_mask;
		int reflection_mask;
		int options;
		int render_options;
		Vector<MState,short> states;
		// The outer index is the flat pass and type index; the inner list holds the candidates
		// among which conditions choose.
		Vector<Vector<MShader,short>,short> shaders;
		Vector<signed char,short> bindings;
		Vector<MTexture,short> textures;
		Vector<MParameter,short> parameters;
		// A raw pointer to a material with its own lifetime, so it must be reset before that
		// material goes away.
		Material *condition_source;
		// Raw pointers again: one left here after its shader is destroyed would dangle, so
		// destroying or reloading shaders has to clear it as well.
		Vector<Shader*,short> shader_cache;
		Vector<signed char,short> texture_types;
		Vector<signed char,short> texture_stages;
		Vector<signed char,short> texture_units;
		Vector<int,short> texture_passes;
		Vector<signed char,short> texture_visibility;
		Vector<signed char,short> parameter_visibility;
		Vector<short,short> parameter_shares;
		Vector<short,short> state_slots;
		Vector<short,short> parameter_slots;
		Texture *light_image_texture;
		Texture *light_color_texture;
		Texture *light_depth_texture;
		Texture *reflection_2d_texture;
		Texture *reflection_cube_texture;
		String description;
};

#endif /* __VELMORA_MATERIAL_H__ */
