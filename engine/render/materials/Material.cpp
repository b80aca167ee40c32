/* Material: records, name tables, inheritance and run-time values.
 *
 * Sections:
 *   Life          construction, clear, tree, names
 *   Names         the name tables
 *   Inheritance   resolution up the chain, list copies, inherit and clone
 *   Scalars       blend, order, offset, masks, options
 *   States        values, slots, shares
 *   Textures      caches, images, managed textures
 *   Parameters    values, sliders, expressions, slots
 *   Derived       update, tessellation, glow
 */

#include <math.h>
#include <string.h>

#include "render/materials/Material.h"
#include "script/Interpreter.h"
#include "base/Log.h"
#include "engine/Engine.h"
#include "engine/EngineExpression.h"
#include "image/Image.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/Shader.h"
#include "render/Texture.h"

namespace {

const char *option_names[] = {
	"post_deferred", "post_scattering", "parallax_mask", "depth_mask", "glow_mask", "alpha_test",
	"two_sided", "up_sample", "cast_shadow", "receive_shadow", "back_shadow", "cast_world_shadow",
	"receive_world_shadow", "back_world_shadow", "cast_translucent", "receive_translucent",
};
const char *blend_names[] = {
	"none", "zero", "one", "src_color", "one_minus_src_color", "src_alpha", "one_minus_src_alpha",
	"dest_color", "one_minus_dest_color", "dest_alpha", "one_minus_dest_alpha",
};
const char *state_type_names[] = { "toggle", "switch" };
const char *pass_names[] = {
	"wireframe", "deferred", "auxiliary", "refraction", "ambient", "light_prob", "light_spot",
	"light_omni", "light_proj", "light_world", "shadow_omni", "shadow_proj", "shadow_world",
	"translucent_omni", "translucent_proj", "translucent_world", "post",
};
// node types 23 to 38; 22 has no name
const char *object_names[] = {
	"mesh", "mesh_skinned", "mesh_dynamic", "terrain", "grass", "particles", "billboard",
	"volume_box", "volume_sphere", "volume_omni", "volume_proj", "gui", "gui_mesh", "water",
	"water_mesh", "sky",
};
const char *texture_type_names[] = {
	"image", "environment", "light_image", "light_color", "light_depth", "light_noise",
	"light_vcube", "deferred_color", "deferred_depth", "deferred_light", "reflection_2d",
	"reflection_cube", "procedural",
};
const char *texture_shader_names[] = { "vertex", "control", "evaluate", "geometry", "fragment", "compute" };
const char *parameter_type_names[] = { "constant", "color", "slider", "expression" };

struct Named {
	int num;
	const char *name;
};
const Named format_names[] = { { 1, "srgb" }, { 2, "signed" } };
const Named wrap_names[] = {
	{ 16, "clamp_x" }, { 32, "clamp_y" }, { 64, "clamp_z" }, { 112, "clamp" },
	{ 128, "border_x" }, { 256, "border_y" }, { 512, "border_z" }, { 896, "border" }, { 1024, "border_w" },
};
const Named filter_names[] = { { 2048, "point" }, { 4096, "linear" }, { 8192, "bilinear" }, { 16384, "trilinear" } };

template <int N> const char *table_name(const char *(&table)[N],int num) {
	if(num < 0 || num >= N) return nullptr;
	return table[num];
}

template <int N> int table_num(const char *(&table)[N],const char *name) {
	if(name == nullptr) return -1;
	for(int i = 0; i < N; i++) {
		if(strcmp(table[i],name) == 0) return i;
	}
	return -1;
}

template <int N> const char *named_name(const Named (&table)[N],int num) {
	for(int i = 0; i < N; i++) {
		if(table[i].num == num) return table[i].name;
	}
	return nullptr;
}

template <int N> int named_num(const Named (&table)[N],const char *name) {
	if(name == nullptr) return -1;
	for(int i = 0; i < N; i++) {
		if(strcmp(table[i].name,name) == 0) return table[i].num;
	}
	return -1;
}

const vec4 zero_vec4(0.0f,0.0f,0.0f,0.0f);

} // namespace

/******************************************************************************\
*
* Life
*
\******************************************************************************/

/*
 */
Material::Material() : slot_lock(0), parent(nullptr), condition_source(nullptr) {
	clear();
}

Material::~Material() {
	// script values of it read as null from now on
	Interpreter::removeExternObject(this);
	clear();
	// children that outlive it (copies whose owners were not told) must not
	// reach back into freed memory
	for(int i = 0; i < childs.size(); i++) {
		childs[i]->parent = nullptr;
		forget_sources(childs[i]);
	}
	// releasing the storage drops the texture references
	textures.destroy();
	states.destroy();
	parameters.destroy();
	childs.destroy();
}

/* Shader caches of a subtree may be borrowed from an ancestor that goes.
 */
void Material::forget_sources(Material *material) {
	material->condition_source = nullptr;
	for(int i = 0; i < material->childs.size(); i++) forget_sources(material->childs[i]);
}

/*
 */
void Material::clear() {
	if(parent) parent->remove_child(this);
	parent = nullptr;
	destroy_shaders();
	slot_lock.store(0);
	flags = 0;
	name.clear();
	update_frame = -1;
	override_flags = -1;
	blend_src = 0;
	blend_dest = 0;
	order = 0;
	offset = 0;
	light_mask = -1;
	reflection_mask = -1;
	options = DEFAULT_OPTIONS;
	render_options = DEFAULT_OPTIONS;
	states.destroy();
	bindings.destroy();
	textures.destroy();
	parameters.destroy();
	condition_source = nullptr;
	shader_cache.destroy();
	texture_types.destroy();
	texture_stages.destroy();
	texture_units.destroy();
	texture_passes.destroy();
	texture_visibility.destroy();
	parameter_visibility.destroy();
	state_slots.destroy();
	parameter_slots.destroy();
	light_image_texture = nullptr;
	light_color_texture = nullptr;
	light_depth_texture = nullptr;
	reflection_2d_texture = nullptr;
	reflection_cube_texture = nullptr;
	description.clear();
}

/*
 */
void Material::add_child(Material *material) {
	if(childs.size() == childs.getCapacity()) childs.reserve(childs.size() + 1);
	childs.append(material);
}

int Material::remove_child(Material *material) {
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i] == material) {
			childs.remove(i,1);
			return 1;
		}
	}
	return 0;
}

void Material::set_parent(Material *material) {
	if(material == parent || material == this) return;
	if(parent) parent->remove_child(this);
	parent = material;
	if(parent) parent->add_child(this);
	// the shader caches and conditions came through the old chain
	forget_sources(this);
	update_conditions();
}

/*
 */
void Material::setName(const char *n) {
	name = n ? n : "";
}

const char *Material::getName() const {
	for(const Material *m = this; m; m = m->parent) {
		if(m->name.size()) return m->name.get();
	}
	return "";
}

void Material::setDescription(const char *d) {
	description = d ? d : "";
}

const char *Material::getDescription() const {
	for(const Material *m = this; m; m = m->parent) {
		if(m->description.size()) return m->description.get();
	}
	return nullptr;
}

void Material::setHidden(int hidden) {
	if(hidden) flags |= 1;
	else flags &= ~1;
}

void Material::setEditable(int editable) {
	if(editable) flags |= 2;
	else flags &= ~2;
}

/******************************************************************************\
*
* Names
*
\******************************************************************************/

/*
 */
const char *Material::get_option_name(int num) const { return table_name(option_names,num - OPTION_BEGIN); }
int Material::get_option(const char *n) const {
	int num = table_num(option_names,n);
	return (num == -1) ? -1 : num + OPTION_BEGIN;
}
const char *Material::get_blend_func_name(int num) const { return table_name(blend_names,num); }
int Material::get_blend_func(const char *n) const { return table_num(blend_names,n); }
const char *Material::get_state_type_name(int num) const { return table_name(state_type_names,num); }
int Material::get_state_type(const char *n) const { return table_num(state_type_names,n); }
const char *Material::get_render_pass_name(int num) const { return table_name(pass_names,num); }
int Material::get_render_pass(const char *n) const { return table_num(pass_names,n); }
const char *Material::get_object_type_name(int num) const { return table_name(object_names,num - TYPE_BEGIN - 1); }
int Material::get_object_type(const char *n) const {
	int num = table_num(object_names,n);
	return (num == -1) ? -1 : num + TYPE_BEGIN + 1;
}
const char *Material::get_texture_type_name(int num) const { return table_name(texture_type_names,num); }
int Material::get_texture_type(const char *n) const { return table_num(texture_type_names,n); }
const char *Material::get_texture_shader_name(int num) const { return table_name(texture_shader_names,num); }
int Material::get_texture_shader(const char *n) const { return table_num(texture_shader_names,n); }
const char *Material::get_texture_format_name(int num) const { return named_name(format_names,num); }
int Material::get_texture_format(const char *n) const { return named_num(format_names,n); }
const char *Material::get_texture_wrap_name(int num) const { return named_name(wrap_names,num); }
int Material::get_texture_wrap(const char *n) const { return named_num(wrap_names,n); }
const char *Material::get_texture_filter_name(int num) const { return named_name(filter_names,num); }
int Material::get_texture_filter(const char *n) const { return named_num(filter_names,n); }
const char *Material::get_parameter_type_name(int num) const { return table_name(parameter_type_names,num); }
int Material::get_parameter_type(const char *n) const { return table_num(parameter_type_names,n); }

/******************************************************************************\
*
* Inheritance
*
\******************************************************************************/

/*
 */
const Material *Material::find_override(int bit) const {
	const Material *m = this;
	while(m->parent && ((m->override_flags >> bit) & 1) == 0) m = m->parent;
	return m;
}

Material *Material::getCompare() const {
	const Material *m = this;
	while(m->parent && m->override_flags == 0 && m->states.size() == 0 && m->shaders.size() == 0 && m->textures.size() == 0 && m->parameters.size() == 0) m = m->parent;
	return const_cast<Material*>(m);
}

Material *Material::getStateParent() const {
	const Material *m = this;
	while(m->parent && m->states.size() == 0) m = m->parent;
	return const_cast<Material*>(m);
}

Material *Material::getTextureParent() const {
	const Material *m = this;
	while(m->parent && m->states.size() == 0 && m->textures.size() == 0) m = m->parent;
	return const_cast<Material*>(m);
}

Material *Material::getParameterParent() const {
	const Material *m = this;
	while(m->parent && m->states.size() == 0 && m->parameters.size() == 0) m = m->parent;
	return const_cast<Material*>(m);
}

/* The list owners of name lookups: the nearest material whose list of that
 * kind is not empty.
 */
#define LIST_OWNER(LIST) \
	const Material *owner = this; \
	while(owner->parent && owner->LIST.size() == 0) owner = owner->parent;

/*
 */
void Material::copy_parent_states() {
	for(Material *m = parent; m; m = m->parent) {
		if(m->states.size() == 0) continue;
		for(int i = 0; i < m->states.size(); i++) {
			states.append(m->states[i]);
			states[states.size() - 1].flags &= ~FLAG_OWN;
		}
		return;
	}
}

void Material::copy_parent_textures() {
	for(Material *m = parent; m; m = m->parent) {
		if(m->textures.size() == 0) continue;
		for(int i = 0; i < m->textures.size(); i++) {
			textures.append(m->textures[i]);
			textures[textures.size() - 1].flags &= ~TEXTURE_OWN;
		}
		texture_visibility.clear();
		return;
	}
}

void Material::copy_parent_parameters() {
	for(Material *m = parent; m; m = m->parent) {
		if(m->parameters.size() == 0) continue;
		for(int i = 0; i < m->parameters.size(); i++) {
			parameters.append(m->parameters[i]);
			MParameter &p = parameters[parameters.size() - 1];
			p.flags &= ~FLAG_OWN;
			p.expression.clear();
			p.expression_id = -1;
		}
		parameter_visibility.clear();
		return;
	}
}

void Material::clear_parent_states() {
	for(int i = 0; i < states.size(); i++) {
		if(states[i].flags & FLAG_OWN) return;
	}
	states.destroy();
}

void Material::clear_parent_textures() {
	for(int i = 0; i < textures.size(); i++) {
		if(textures[i].flags & TEXTURE_OWN) return;
	}
	textures.destroy();
	texture_visibility.clear();
}

void Material::clear_parent_parameters() {
	for(int i = 0; i < parameters.size(); i++) {
		if(parameters[i].flags & FLAG_OWN) return;
	}
	parameters.destroy();
	parameter_visibility.clear();
}

/*
 */
Material *Material::inherit(const char *n) {
	Material *material = new Material();
	material->flags = 2;
	if(n) material->name = n;
	material->parent = this;
	add_child(material);
	material->override_flags = 0;
	return material;
}

Material *Material::clone(const char *n) {
	Material *material = new Material();
	if(n) material->name = n;
	material->parent = parent;
	if(parent) parent->add_child(material);
	material->flags = flags;
	material->override_flags = override_flags;
	material->blend_src = blend_src;
	material->blend_dest = blend_dest;
	material->order = order;
	material->offset = offset;
	material->light_mask = light_mask;
	material->reflection_mask = reflection_mask;
	material->options = options;
	material->render_options = render_options;
	material->states = states;
	// the clone builds its own programs on first use
	material->shaders = shaders;
	for(int i = 0; i < material->shaders.size(); i++) {
		Vector<MShader,short> &list = material->shaders[i];
		for(int j = 0; j < list.size(); j++) {
			list[j].loaded = 0;
			list[j].shader = nullptr;
		}
	}
	material->bindings = bindings;
	material->textures = textures;
	material->parameters = parameters;
	return material;
}

/******************************************************************************\
*
* Scalars
*
\******************************************************************************/

/*
 */
int Material::getBlendSrcFunc() const { return find_override(0)->blend_src; }
int Material::getBlendDestFunc() const { return find_override(0)->blend_dest; }

int Material::setBlendFunc(int src,int dest) {
	if(src < 0 || src > 14 || dest < 0 || dest > 14) {
		Log::error("Material::setBlendFunc(): bad blend function %d %d in \"%s\" material\n",src,dest,getName());
		return 0;
	}
	blend_src = (signed char)src;
	blend_dest = (signed char)dest;
	if(parent && parent->getBlendSrcFunc() == src && parent->getBlendDestFunc() == dest) override_flags &= ~1;
	else override_flags |= 1;
	return 1;
}

int Material::isOpacity() const { return (getBlendSrcFunc() == 0 || getBlendDestFunc() == 0); }
int Material::isTransparent() const { return (getBlendSrcFunc() != 0 && getBlendDestFunc() != 0); }

int Material::getOrder() const { return find_override(1)->order; }
int Material::getOffset() const { return find_override(2)->offset; }
int Material::getLightMask() const { return find_override(3)->light_mask; }
int Material::getReflectionMask() const { return find_override(4)->reflection_mask; }

#define SET_SCALAR(FUNC,FIELD,GET,BIT) \
	void Material::FUNC(int value) { \
		FIELD = value; \
		if(parent && parent->GET() == value) override_flags &= ~(1 << BIT); \
		else override_flags |= (1 << BIT); \
	}
SET_SCALAR(setOrder,order,getOrder,1)
SET_SCALAR(setOffset,offset,getOffset,2)
SET_SCALAR(setLightMask,light_mask,getLightMask,3)
SET_SCALAR(setReflectionMask,reflection_mask,getReflectionMask,4)
#undef SET_SCALAR

/*
 */
int Material::get_option(int num) const {
	if(num < OPTION_BEGIN || num > OPTION_END) return 0;
	if(((render_options ^ DEFAULT_OPTIONS) >> num) & 1) return (render_options >> num) & 1;
	return (find_override(num)->options >> num) & 1;
}

void Material::set_option(int num,int value) {
	if(num < OPTION_BEGIN || num > OPTION_END) return;
	value = (value != 0);
	if(value) options |= (1 << num);
	else options &= ~(1 << num);
	if(parent && parent->get_option(num) == value) override_flags &= ~(1 << num);
	else override_flags |= (1 << num);
	update_conditions();
}

/******************************************************************************\
*
* States
*
\******************************************************************************/

/*
 */
int Material::getNumStates() const {
	LIST_OWNER(states)
	return owner->states.size();
}

const char *Material::getStateName(int num) const {
	LIST_OWNER(states)
	if(num < 0 || num >= owner->states.size()) return nullptr;
	return owner->states[num].name.get();
}

int Material::getStateType(int num) const {
	LIST_OWNER(states)
	if(num < 0 || num >= owner->states.size()) return -1;
	return owner->states[num].type;
}

int Material::getStateSwitchNumItems(int num) const {
	LIST_OWNER(states)
	if(num < 0 || num >= owner->states.size()) return 0;
	return owner->states[num].items.size();
}

const char *Material::getStateSwitchItem(int num,int item) const {
	LIST_OWNER(states)
	if(num < 0 || num >= owner->states.size()) return nullptr;
	const MState &s = owner->states[num];
	if(item < 0 || item >= s.items.size()) return nullptr;
	return s.items[item].get();
}

int Material::getState(int num) const {
	for(const Material *m = this; m; m = m->parent) {
		if(num >= 0 && num < m->states.size() && (m->states[num].flags & FLAG_OWN)) return m->states[num].value;
	}
	return 0;
}

void Material::setState(int num,int value) {
	if(states.size() == 0) copy_parent_states();
	if(num < 0 || num >= states.size()) {
		clear_parent_states();
		return;
	}
	MState &s = states[num];
	s.value = value;
	int inherited = 0;
	if(parent) {
		int index = parent->findState(s.name.get());
		if(index != -1 && parent->getState(index) == value) inherited = 1;
	}
	if(inherited) s.flags &= ~FLAG_OWN;
	else s.flags |= FLAG_OWN;
	clear_parent_states();
	update_conditions();
}

int Material::isStateHidden(int num) {
	LIST_OWNER(states)
	if(num < 0 || num >= owner->states.size()) return 1;
	const MState &s = owner->states[num];
	for(int i = 0; i < s.conditions.size(); i++) {
		if(get_condition(&s.conditions[i]) == 0) return 1;
	}
	return (s.flags & FLAG_HIDDEN) != 0;
}

void Material::getStateShares(Vector<short,short> &shares) const {
	LIST_OWNER(states)
	shares.clear();
	for(int i = 0; i < owner->states.size(); i++) {
		if(owner->states[i].flags & FLAG_SHARED) shares.append((short)i);
	}
}

int Material::findState(const char *n) const {
	if(n == nullptr) return -1;
	LIST_OWNER(states)
	for(int i = 0; i < owner->states.size(); i++) {
		if(owner->states[i].name == n) return i;
	}
	return -1;
}

/*
 */
void Material::lock_slots() {
	int expected = 0;
	while(slot_lock.compare_exchange_weak(expected,1,std::memory_order_acquire) == 0) expected = 0;
}

void Material::unlock_slots() {
	slot_lock.store(0,std::memory_order_release);
}

int Material::findState(const char *n,int slot) {
	if(slot < 0) return findState(n);
	Material *owner = getStateParent();
	owner->lock_slots();
	if(owner->state_slots.size() < slot + 1) {
		int old = owner->state_slots.size();
		owner->state_slots.resize(slot + 1);
		for(int i = old; i <= slot; i++) owner->state_slots[i] = -2;
	}
	if(owner->state_slots[slot] == -2) owner->state_slots[slot] = (short)owner->findState(n);
	int ret = owner->state_slots[slot];
	owner->unlock_slots();
	return ret;
}

/******************************************************************************\
*
* Textures
*
\******************************************************************************/

/*
 */
int Material::getNumTextures() const {
	LIST_OWNER(textures)
	return owner->textures.size();
}

const char *Material::getTextureName(int num) const {
	LIST_OWNER(textures)
	if(num < 0 || num >= owner->textures.size()) return nullptr;
	return owner->textures[num].name.get();
}

int Material::findTexture(const char *n) const {
	if(n == nullptr) return -1;
	LIST_OWNER(textures)
	for(int i = 0; i < owner->textures.size(); i++) {
		if(owner->textures[i].name == n) return i;
	}
	return -1;
}

#define TEXTURE_CACHE(RET) \
	if(texture_visibility.size() == 0) update_texture_conditions(this); \
	if(num < 0 || num >= texture_visibility.size()) return RET;

int Material::getTextureType(int num) {
	TEXTURE_CACHE(-1)
	return texture_types[num];
}

int Material::getTextureUnit(int num) {
	TEXTURE_CACHE(-1)
	return texture_units[num];
}

int Material::getTextureShader(int num) {
	TEXTURE_CACHE(-1)
	return texture_stages[num];
}

int Material::isTexturePass(int num,int pass) {
	TEXTURE_CACHE(0)
	if(pass < 0 || pass >= NUM_PASSES) return 0;
	return (texture_visibility[num] && ((texture_passes[num] >> pass) & 1));
}

void Material::getTexturePass(int pass,Vector<int,int> &out) {
	out.clear();
	if(texture_visibility.size() == 0) update_texture_conditions(this);
	if(pass < 0 || pass >= NUM_PASSES) return;
	for(int i = 0; i < texture_visibility.size(); i++) {
		if(texture_visibility[i] && ((texture_passes[i] >> pass) & 1)) out.append(i);
	}
}

int Material::isTextureHidden(int num) {
	TEXTURE_CACHE(1)
	if(texture_visibility[num] == 0) return 1;
	LIST_OWNER(textures)
	return (owner->textures[num].flags & FLAG_HIDDEN) != 0;
}

#undef TEXTURE_CACHE

/*
 */
const char *Material::getImageTextureName(int num) const {
	for(const Material *m = this; m; m = m->parent) {
		if(num >= 0 && num < m->textures.size() && (m->textures[num].flags & TEXTURE_OWN)) return m->textures[num].image.get();
	}
	return nullptr;
}

void Material::setImageTextureName(int num,const char *n) {
	if(textures.size() == 0) copy_parent_textures();
	if(num < 0 || num >= textures.size()) {
		clear_parent_textures();
		return;
	}
	MTexture &t = textures[num];
	int inherited = (n == nullptr);
	if(n && parent) {
		int index = parent->findTexture(t.name.get());
		const char *image = (index != -1) ? parent->getImageTextureName(index) : nullptr;
		if(index != -1 && image && strcmp(image,n) == 0) inherited = 1;
	}
	if(inherited) {
		t.flags &= ~TEXTURE_OWN;
		t.image.clear();
		t.texture = RenderManagedPtr<Texture>();
	} else {
		t.flags |= TEXTURE_OWN;
		t.image = n;
		if(engine.render_manager) t.texture = engine.render_manager->createTexture(n,t.texture_flags);
		else t.texture = RenderManagedPtr<Texture>();
	}
	clear_parent_textures();
}

Texture *Material::getImageTexture(int num) const {
	for(const Material *m = this; m; m = m->parent) {
		if(num >= 0 && num < m->textures.size() && (m->textures[num].flags & TEXTURE_OWN)) {
			if(engine.render_manager == nullptr) return nullptr;
			return engine.render_manager->render_resource(const_cast<Material*>(m)->textures[num].texture);
		}
	}
	return nullptr;
}

int Material::getImageTextureImage(int num,Image &image) {
	for(Material *m = this; m; m = m->parent) {
		if(num >= 0 && num < m->textures.size() && (m->textures[num].flags & TEXTURE_OWN)) {
			Texture *texture = engine.render_manager ? engine.render_manager->get_resource(m->textures[num].texture) : nullptr;
			if(texture && texture->getImage(image)) return 1;
		}
	}
	return 0;
}

int Material::setImageTextureImage(int num,const Image &image) {
	for(Material *m = this; m; m = m->parent) {
		if(num >= 0 && num < m->textures.size() && (m->textures[num].flags & TEXTURE_OWN)) {
			Texture *texture = engine.render_manager ? engine.render_manager->get_resource(m->textures[num].texture) : nullptr;
			if(texture) {
				Image copy = image;
				return texture->setImage(copy);
			}
		}
	}
	return 0;
}

const char *Material::getReflectionMaterials(int num) const {
	LIST_OWNER(textures)
	if(num < 0 || num >= owner->textures.size()) return nullptr;
	return owner->textures[num].materials.get();
}

/******************************************************************************\
*
* Parameters
*
\******************************************************************************/

/*
 */
int Material::getNumParameters() const {
	LIST_OWNER(parameters)
	return owner->parameters.size();
}

const char *Material::getParameterName(int num) const {
	LIST_OWNER(parameters)
	if(num < 0 || num >= owner->parameters.size()) return nullptr;
	return owner->parameters[num].name.get();
}

int Material::getParameterType(int num) const {
	LIST_OWNER(parameters)
	if(num < 0 || num >= owner->parameters.size()) return -1;
	return owner->parameters[num].type;
}

int Material::findParameter(const char *n) const {
	if(n == nullptr) return -1;
	LIST_OWNER(parameters)
	for(int i = 0; i < owner->parameters.size(); i++) {
		if(owner->parameters[i].name == n) return i;
	}
	return -1;
}

int Material::findParameter(const char *n,int slot) {
	if(slot < 0) return findParameter(n);
	Material *owner = getParameterParent();
	owner->lock_slots();
	if(owner->parameter_slots.size() < slot + 1) {
		int old = owner->parameter_slots.size();
		owner->parameter_slots.resize(slot + 1);
		for(int i = old; i <= slot; i++) owner->parameter_slots[i] = -2;
	}
	if(owner->parameter_slots[slot] == -2) owner->parameter_slots[slot] = (short)owner->findParameter(n);
	int ret = owner->parameter_slots[slot];
	owner->unlock_slots();
	return ret;
}

/* The entry of the nearest material that owns parameter num.
 */
#define OWN_PARAMETER(RET) \
	const MParameter *p = nullptr; \
	for(const Material *m = this; m && p == nullptr; m = m->parent) { \
		if(num >= 0 && num < m->parameters.size() && (m->parameters[num].flags & FLAG_OWN)) p = &m->parameters[num]; \
	} \
	if(p == nullptr) return RET;

const vec4 &Material::getParameter(int num) const {
	OWN_PARAMETER(zero_vec4)
	return p->value;
}

float Material::getParameterSlider(int num) const {
	OWN_PARAMETER(0.0f)
	return p->value.x;
}

const char *Material::getParameterExpression(int num) const {
	OWN_PARAMETER(nullptr)
	return p->expression.get();
}

#undef OWN_PARAMETER

/* Only the parent's very value is inherited: a value within 1e-6 of it,
 * such as a density of 5e-7 under 0, is a change of this material's own.
 */
static int same_value(const vec4 &a,const vec4 &b) {
	return (memcmp(&a.x,&b.x,sizeof(float) * 4) == 0);
}

static int same_value(float a,float b) {
	return (memcmp(&a,&b,sizeof(float)) == 0);
}

void Material::setParameter(int num,const vec4 &value) {
	if(parameters.size() == 0) copy_parent_parameters();
	if(num < 0 || num >= parameters.size()) {
		clear_parent_parameters();
		return;
	}
	MParameter &p = parameters[num];
	p.value = value;
	int inherited = 0;
	if(parent) {
		int index = parent->findParameter(p.name.get());
		if(index != -1) {
			const vec4 &v = parent->getParameter(index);
			inherited = same_value(v,value);
		}
	}
	if(inherited) p.flags &= ~FLAG_OWN;
	else p.flags |= FLAG_OWN;
	clear_parent_parameters();
}

void Material::setParameterSlider(int num,float value) {
	if(parameters.size() == 0) copy_parent_parameters();
	if(num < 0 || num >= parameters.size()) {
		clear_parent_parameters();
		return;
	}
	MParameter &p = parameters[num];
	p.value = vec4(value,value,value,value);
	int inherited = 0;
	if(parent) {
		int index = parent->findParameter(p.name.get());
		if(index != -1 && same_value(parent->getParameterSlider(index),value)) inherited = 1;
	}
	if(inherited) p.flags &= ~FLAG_OWN;
	else p.flags |= FLAG_OWN;
	clear_parent_parameters();
}

#define OWNER_PARAMETER(RET) \
	LIST_OWNER(parameters) \
	if(num < 0 || num >= owner->parameters.size()) return RET; \
	const MParameter &p = owner->parameters[num];

int Material::getParameterSliderLog10(int num) const { OWNER_PARAMETER(0) return (p.slider_flags & 1) != 0; }
int Material::getParameterSliderMinExpand(int num) const { OWNER_PARAMETER(0) return (p.slider_flags & 2) != 0; }
int Material::getParameterSliderMaxExpand(int num) const { OWNER_PARAMETER(0) return (p.slider_flags & 4) != 0; }
float Material::getParameterSliderMinValue(int num) const { OWNER_PARAMETER(0.0f) return p.slider_min; }
float Material::getParameterSliderMaxValue(int num) const { OWNER_PARAMETER(1.0f) return p.slider_max; }

#undef OWNER_PARAMETER

int Material::setParameterExpression(int num,const char *expression) {
	if(expression == nullptr) return 0;
	const char *current = getParameterExpression(num);
	if(current && strcmp(current,expression) == 0) return 1;
	if(num < 0 || num >= getNumParameters()) return 0;
	if(engine.expression == nullptr) return 0;
	int id = engine.expression->addExpression(expression);
	if(id == -1) return 0;
	if(parameters.size() == 0) copy_parent_parameters();
	if(num >= parameters.size()) {
		clear_parent_parameters();
		return 0;
	}
	MParameter &p = parameters[num];
	int inherited = 0;
	if(parent) {
		int index = parent->findParameter(p.name.get());
		const char *e = (index != -1) ? parent->getParameterExpression(index) : nullptr;
		if(e && strcmp(e,expression) == 0) inherited = 1;
	}
	if(inherited) {
		p.flags &= ~FLAG_OWN;
		p.expression.clear();
		p.expression_id = -1;
	} else {
		p.flags |= FLAG_OWN;
		p.expression = expression;
		p.expression_id = id;
	}
	clear_parent_parameters();
	return 1;
}

int Material::isParameterHidden(int num) {
	if(parameter_visibility.size() == 0) update_parameter_conditions(this);
	if(num < 0 || num >= parameter_visibility.size()) return 1;
	if(parameter_visibility[num] == 0) return 1;
	LIST_OWNER(parameters)
	return (owner->parameters[num].flags & FLAG_HIDDEN) != 0;
}

void Material::getParameterShares(Vector<short,short> &shares) {
	if(parameter_visibility.size() == 0) update_parameter_conditions(this);
	shares = parameter_shares;
}

/******************************************************************************\
*
* Derived
*
\******************************************************************************/

/*
 */
void Material::update() {
	for(Material *m = this; m; m = m->parent) {
		if(m->update_frame == engine.frame) return;
		m->update_frame = engine.frame;
		if(engine.expression == nullptr) continue;
		for(int i = 0; i < m->parameters.size(); i++) {
			MParameter &p = m->parameters[i];
			if(p.type == 3 && (p.flags & FLAG_OWN) && p.expression_id != -1) p.value = engine.expression->runExpressionVec4(p.expression_id);
		}
	}
}

int Material::getTessellation() {
	if(engine.render == nullptr || engine.render->getTessellation() == 0) return 0;
	int num = findState("tessellation",0);
	return (num != -1 && getState(num) != 0);
}

float Material::getTessellationDistance() {
	int distance = findParameter("tessellation_distance",9);
	int threshold = findParameter("tessellation_threshold",10);
	if(distance == -1 || threshold == -1) return -1e8f;
	float scale = engine.render ? engine.render->getTessellationDistance() : 1.0f;
	return (getParameter(distance).x + getParameter(threshold).x) * scale;
}

float Material::getTessellationFactor() {
	int num = findParameter("tessellation_factor",7);
	if(num == -1) return 1.0f;
	float scale = engine.render ? engine.render->getTessellationFactor() : 1.0f;
	return getParameter(num).x * scale;
}

int Material::getEmissionGlow() {
	int state = findState("emission",1);
	if(state == -1 || getState(state) == 0) return 0;
	int glow = findParameter("glow_scale",12);
	return (glow != -1 && getParameter(glow).x > 1e-6f);
}
