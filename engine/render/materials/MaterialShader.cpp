/* Material: conditions, shader choice and program building.
 */

#include "render/materials/Material.h"
#include "base/Log.h"
#include "engine/Engine.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/Shader.h"

namespace {

// marks a cache entry that is still to be resolved
Shader *const unresolved = reinterpret_cast<Shader*>(~(uintptr_t)0);

const char *stage_names[] = { "vertex", "control", "evaluate", "geometry", "fragment", "compute" };

} // namespace

/******************************************************************************\
*
* Conditions
*
\******************************************************************************/

/*
 */
int Material::get_condition(const MCondition *condition) const {
	int value;
	if(condition->option != -1) value = get_option(condition->option);
	else if(condition->state != -1) value = getState(condition->state);
	else return 0;
	for(int i = 0; i < condition->count; i++) {
		if(condition->values[i] == value) return 1;
	}
	return 0;
}

int Material::entry_applies(const MShader &entry) const {
	for(int i = 0; i < entry.conditions.size(); i++) {
		if(get_condition(&entry.conditions[i]) == 0) return 0;
	}
	return 1;
}

/*
 */
void Material::update_conditions() {
	update_shader_conditions(this);
	update_texture_conditions(this);
	update_parameter_conditions(this);
	for(int i = 0; i < childs.size(); i++) childs[i]->update_conditions();
}

/* Materials that set nothing share the cache of the nearest one that does;
 * one with shaders or bindings of its own keeps its own cache, since its
 * answers differ from its parent's.
 */
void Material::update_shader_conditions(Material *material) {
	Material *source = material;
	while(source->parent && source->override_flags == 0 && source->states.size() == 0 && source->shaders.size() == 0 && source->bindings.size() == 0) source = source->parent;
	material->condition_source = source;
	if(source->shader_cache.getCapacity() < NUM_SHADERS) source->shader_cache.allocate(NUM_SHADERS);
	source->shader_cache.resize(NUM_SHADERS);
	for(int i = 0; i < NUM_SHADERS; i++) source->shader_cache[i] = unresolved;
}

void Material::update_texture_conditions(Material *material) {
	const Material *owner = material;
	while(owner && owner->textures.size() == 0) owner = owner->parent;
	if(owner == nullptr) return;
	int num = owner->textures.size();
	material->texture_types.resize(0);
	material->texture_stages.resize(0);
	material->texture_units.resize(0);
	material->texture_passes.resize(0);
	material->texture_visibility.resize(0);
	for(int i = 0; i < num; i++) {
		const MTexture &t = owner->textures[i];
		material->texture_types.append(t.type);
		material->texture_stages.append(t.shader);
		material->texture_units.append(t.unit);
		material->texture_passes.append(t.pass);
		int visible = 1;
		for(int j = 0; j < t.conditions.size() && visible; j++) visible = material->get_condition(&t.conditions[j]);
		material->texture_visibility.append((signed char)visible);
	}
}

void Material::update_parameter_conditions(Material *material) {
	const Material *owner = material;
	while(owner && owner->parameters.size() == 0) owner = owner->parent;
	if(owner == nullptr) return;
	material->parameter_shares.clear();
	material->parameter_visibility.resize(0);
	for(int i = 0; i < owner->parameters.size(); i++) {
		const MParameter &p = owner->parameters[i];
		int visible = 1;
		for(int j = 0; j < p.conditions.size() && visible; j++) visible = material->get_condition(&p.conditions[j]);
		material->parameter_visibility.append((signed char)visible);
		if(visible && (p.flags & FLAG_SHARED)) material->parameter_shares.append((short)i);
	}
}

/*
 */
void Material::setRenderReceiveShadow(int pass,int value) {
	int bit = (pass == 9) ? 17 : 14;
	int old = (render_options >> bit) & 1;
	value = (value != 0);
	if(old == value) return;
	if(value) render_options |= (1 << bit);
	else render_options &= ~(1 << bit);
	update_shader_conditions(this);
}

int Material::getRenderReceiveShadow(int pass) const {
	return (pass == 9) ? getReceiveWorldShadow() : getReceiveShadow();
}

/******************************************************************************\
*
* Shader choice
*
\******************************************************************************/

/*
 */
void Material::create_shader_table() {
	if(shaders.size()) return;
	shaders.allocate(NUM_SHADERS);
	shaders.resize(NUM_SHADERS);
	for(int i = 0; i < NUM_SHADERS; i++) shaders[i].clear();
	if(parent) bindings = parent->bindings;
}

const Vector<Material::MShader,short> &Material::getShaderList(int pass,int type) const {
	static const Vector<MShader,short> empty;
	int index = pass * NUM_TYPES + type - TYPE_BEGIN;
	if(pass < 0 || pass >= NUM_PASSES || type < TYPE_BEGIN || type > TYPE_END || shaders.size() == 0) return empty;
	return shaders[index];
}

Shader *Material::getShader(int pass,int type) {
	if(pass < 0 || pass >= NUM_PASSES || type < TYPE_BEGIN || type > TYPE_END) return nullptr;
	if(condition_source == nullptr) update_shader_conditions(this);
	Material *source = condition_source;
	int index = pass * NUM_TYPES + type - TYPE_BEGIN;
	if(source->shader_cache[index] != unresolved) return source->shader_cache[index];
	Shader *result = nullptr;
	for(Material *m = this; m; m = m->parent) {
		if(m->shaders.size() == 0) continue;
		if(m->bindings.size() == NUM_TYPES) type = m->bindings[type - TYPE_BEGIN];
		Vector<MShader,short> &list = m->shaders[pass * NUM_TYPES + type - TYPE_BEGIN];
		int found = 0;
		for(int i = 0; i < list.size(); i++) {
			if(entry_applies(list[i])) {
				result = get_shader(list[i]);
				found = 1;
				break;
			}
		}
		if(found) break;
	}
	source->shader_cache[index] = result;
	return result;
}

/*
 */
Shader *Material::get_shader(MShader &entry) {
	if(entry.shader == nullptr) {
		if(engine.render_manager == nullptr) return nullptr;
		entry.shader = engine.render_manager->createShader();
		if(entry.shader == nullptr) return nullptr;
		create_shader(entry);
	}
	return entry.loaded ? entry.shader : nullptr;
}

void Material::create_shader(MShader &entry) {
	String defines;
	if(engine.render) engine.render->getShaderDefines(defines);
	if(entry.defines.size()) {
		defines += ",";
		defines += entry.defines;
	}
	const String *files[6] = { &entry.vertex, &entry.control, &entry.evaluate, &entry.geometry, &entry.fragment, &entry.compute };
	Shader *shader = entry.shader;
	entry.loaded = 0;
	for(int i = 0; i < 6; i++) {
		if(files[i]->size() == 0) continue;
		const char *file = files[i]->get();
		switch(i) {
			case 0: entry.loaded += shader->loadVertex(file,defines.get()); break;
			case 1: entry.loaded += shader->loadControl(file,defines.get()); break;
			case 2: entry.loaded += shader->loadEvaluate(file,defines.get()); break;
			case 3: entry.loaded += shader->loadGeometry(file,defines.get()); break;
			case 4: entry.loaded += shader->loadFragment(file,defines.get()); break;
			case 5: entry.loaded += shader->loadCompute(file,defines.get()); break;
		}
	}
	if(entry.loaded && shader->compile() == 0) {
		for(int i = 0; i < 6; i++) {
			if(files[i]->size() == 0) continue;
			Log::error("Material::create_shader(): can't compile \"%s\" %s shader\ndefines: %s%s\n",files[i]->get(),stage_names[i],defines.get(),"");
		}
	}
}

/*
 */
Material::MShader *Material::get_entry(int num) {
	if(num < 0) return nullptr;
	for(int i = 0; i < shaders.size(); i++) {
		Vector<MShader,short> &list = shaders[i];
		if(num < list.size()) return &list[num];
		num -= list.size();
	}
	return nullptr;
}

int Material::getNumShaders() const {
	int num = 0;
	for(int i = 0; i < shaders.size(); i++) num += shaders[i].size();
	return num;
}

int Material::getNumLoadedShaders() const {
	int num = 0;
	for(int i = 0; i < shaders.size(); i++) {
		const Vector<MShader,short> &list = shaders[i];
		for(int j = 0; j < list.size(); j++) num += (list[j].shader != nullptr);
	}
	return num;
}

void Material::createShader(int num) {
	MShader *entry = get_entry(num);
	if(entry == nullptr) return;
	if(entry->shader) entry->shader->clear();
	else {
		if(engine.render_manager == nullptr) return;
		entry->shader = engine.render_manager->createShader();
		if(entry->shader == nullptr) return;
	}
	create_shader(*entry);
}

void Material::reloadShader(int num) {
	MShader *entry = get_entry(num);
	if(entry == nullptr || entry->shader == nullptr) return;
	entry->shader->clear();
	create_shader(*entry);
}

void Material::destroyShader(int num) {
	MShader *entry = get_entry(num);
	if(entry == nullptr || entry->shader == nullptr) return;
	entry->shader->destroy();
	entry->shader->clear();
	create_shader(*entry);
}

/* Programs are owned by their entries; caches that might still point at them
 * are reset.
 */
void Material::destroy_shaders() {
	for(int i = 0; i < shaders.size(); i++) {
		Vector<MShader,short> &list = shaders[i];
		for(int j = 0; j < list.size(); j++) {
			delete list[j].shader;
			list[j].shader = nullptr;
		}
	}
	shaders.destroy();
	condition_source = nullptr;
	shader_cache.destroy();
}
