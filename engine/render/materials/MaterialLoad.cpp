/* Material: the material element, per-object overrides and the saved state.
 *
 * Sections:
 *   Element      load and save of the library element
 *   Conditions   condition attributes
 *   World        per-object overrides in world files
 *   State        binary saved state
 */

#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "engine/EngineExpression.h"
#include "render/RenderManager.h"

namespace {

// comma-joined list, as lists are written
String join(const Vector<String,short> &items) {
	String ret;
	for(int i = 0; i < items.size(); i++) {
		if(i) ret += ",";
		ret += items[i];
	}
	return ret;
}

String format_vec4(const vec4 &v) {
	return String::format("%g %g %g %g",(double)v.x,(double)v.y,(double)v.z,(double)v.w);
}

String format_float(float v) {
	return String::format("%g",(double)v);
}

} // namespace

/******************************************************************************\
*
* Element
*
\******************************************************************************/

/*
 */
int Material::load(const Xml *xml) {
	clear();
	if(xml->isArg("hidden")) setHidden(xml->getBoolArg("hidden"));
	setEditable(1);
	if(xml->isArg("name") == 0) {
		Log::error("Material::load(): can't find material name\n");
		return 0;
	}
	name = xml->getArg("name");
	if(xml->isArg("parent")) {
		const char *parent_name = xml->getArg("parent").get();
		Material *p = engine.material_manager ? engine.material_manager->findMaterial(parent_name) : nullptr;
		if(p == nullptr) {
			Log::error("Material::load(): can't find \"%s\" parent material\n",parent_name);
			return 0;
		}
		parent = p;
		p->add_child(this);
		override_flags = 0;
	}
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		const String &n = x->getName();
		if(n == "blend") {
			if(x->isArg("src") && x->isArg("dest")) {
				int src = get_blend_func(x->getArg("src").get());
				int dest = get_blend_func(x->getArg("dest").get());
				// an unknown name refuses the element instead of storing -1
				if(src == -1 || dest == -1) {
					Log::error("Material::load(): unknown blend function \"%s\" in \"%s\" material\n",(src == -1) ? x->getArg("src").get() : x->getArg("dest").get(),getName());
				} else {
					setBlendFunc(src,dest);
				}
			}
		} else if(n == "options") {
			if(x->isArg("order")) setOrder(x->getIntArg("order"));
			if(x->isArg("offset")) setOffset(x->getIntArg("offset"));
			if(x->isArg("light_mask")) setLightMask(x->getIntArg("light_mask"));
			if(x->isArg("reflection_mask")) setReflectionMask(x->getIntArg("reflection_mask"));
			for(int j = OPTION_BEGIN; j <= OPTION_END; j++) {
				const char *option = get_option_name(j);
				if(x->isArg(option)) set_option(j,x->getBoolArg(option));
			}
		} else if(n == "state") load_state(x);
		else if(n == "shader") load_shader(x);
		else if(n == "bind") load_bind(x);
		else if(n == "texture") load_texture(x);
		else if(n == "parameter") load_parameter(x);
		else if(n == "description") description = x->getData();
		else Log::error("Material::load(): unknown node \"%s\" in \"%s\" material\n",n.get(),getName());
	}
	if(xml->isArg("editable")) setEditable(xml->getBoolArg("editable"));
	return 1;
}

/*
 */
void Material::load_state(const Xml *x) {
	if(x->isArg("name") == 0) {
		Log::error("Material::load(): can't find state name in \"%s\" material\n",getName());
		return;
	}
	if(states.size() == 0) copy_parent_states();
	const char *state_name = x->getArg("name").get();
	int index = -1;
	for(int i = 0; i < states.size(); i++) {
		if(states[i].name == state_name) index = i;
	}
	if(index == -1) {
		MState s;
		s.name = state_name;
		s.type = 0;
		s.flags = FLAG_OWN;
		s.value = 0;
		if(x->isArg("type")) {
			int type = get_state_type(x->getArg("type").get());
			if(type == -1) {
				Log::error("Material::load(): unknown state type \"%s\" in \"%s\" material\n",x->getArg("type").get(),getName());
				clear_parent_states();
				return;
			}
			s.type = (signed char)type;
		}
		if(x->isArg("hidden") && x->getBoolArg("hidden")) s.flags |= FLAG_HIDDEN;
		if(x->isArg("shared") && x->getBoolArg("shared")) s.flags |= FLAG_SHARED;
		if(load_conditions(x,s.conditions) == 0) {
			clear_parent_states();
			return;
		}
		if(s.type == 0) s.value = x->getData().size() ? x->getBoolData() : 0;
		else {
			s.value = x->getIntData();
			if(x->isArg("items")) {
				Vector<String> items;
				x->getStringArrayArg("items",items);
				for(int i = 0; i < items.size(); i++) s.items.append(items[i]);
			}
		}
		states.append(s);
		return;
	}
	if(x->isArg("hidden") && x->getBoolArg("hidden")) states[index].flags |= FLAG_HIDDEN;
	// a hidden-only element keeps the copied list that holds the mark
	if(x->getData().size()) setState(index,(states[index].type == 0) ? x->getBoolData() : x->getIntData());
}

/*
 */
void Material::load_shader(const Xml *x) {
	if(states.size() == 0) copy_parent_states();
	const char *pass_name = x->isArg("pass") ? x->getArg("pass").get() : "";
	int pass = get_render_pass(pass_name);
	if(pass == -1) {
		Log::error("Material::load(): unknown shader pass type \"%s\" in \"%s\" material\n",pass_name,getName());
		return;
	}
	int type = TYPE_BEGIN;
	if(x->isArg("object")) {
		type = get_object_type(x->getArg("object").get());
		if(type == -1) {
			Log::error("Material::load(): unknown shader object type \"%s\" in \"%s\" material\n",x->getArg("object").get(),getName());
			return;
		}
	}
	create_shader_table();
	MShader base;
	if(x->isArg("defines")) base.defines = x->getArg("defines");
	if(x->isArg("vertex")) base.vertex = x->getArg("vertex");
	if(x->isArg("control")) base.control = x->getArg("control");
	if(x->isArg("evaluate")) base.evaluate = x->getArg("evaluate");
	if(x->isArg("geometry")) base.geometry = x->getArg("geometry");
	if(x->isArg("fragment")) base.fragment = x->getArg("fragment");
	if(x->isArg("compute")) base.compute = x->getArg("compute");
	if(load_conditions(x,base.conditions) == 0) return;
	
	// permutation groups: options in number order, then states in list order
	struct Choice {
		signed char option;
		short state;
		signed char value;
		String define;
	};
	Vector<Vector<Choice> > groups;
	int num_options = OPTION_END - OPTION_BEGIN + 1;
	for(int g = 0; g < num_options + states.size(); g++) {
		String attr = (g < num_options) ? String(get_option_name(OPTION_BEGIN + g)) : states[g - num_options].name;
		attr += "_defines";
		if(x->isArg(attr.get()) == 0) continue;
		Vector<String> items;
		x->getStringArrayArg(attr.get(),items);
		Vector<Choice> group;
		for(int i = 0; i < items.size() && i < 128; i++) {
			if(items[i] == "0") continue;
			Choice c;
			c.option = (g < num_options) ? (signed char)(OPTION_BEGIN + g) : -1;
			c.state = (g < num_options) ? -1 : (short)(g - num_options);
			c.value = (signed char)i;
			c.define = items[i];
			// a choice the element's own condition on that name excludes can never apply
			int possible = 1;
			for(int j = 0; j < base.conditions.size(); j++) {
				const MCondition &own = base.conditions[j];
				if(own.option != c.option || own.state != c.state) continue;
				int found = 0;
				for(int k = 0; k < own.count; k++) found |= (own.values[k] == c.value);
				if(found == 0) possible = 0;
			}
			if(possible) group.append(c);
		}
		groups.append(group);
	}
	Vector<MShader,short> &list = shaders[pass * NUM_TYPES + type - TYPE_BEGIN];
	if(groups.size() == 0) {
		list.append(base);
		return;
	}
	// every combination left is an entry: more than a list holds refuses the
	// element before any is made, so hostile groups cost no walk
	const int max_entries = 32767;
	long long total = 1;
	for(int g = 0; g < groups.size() && total > 0; g++) {
		total *= groups[g].size();
		if(total > max_entries) {
			Log::error("Material::load(): too many shader permutations in \"%s\" material, the limit is %d\n",getName(),max_entries);
			return;
		}
	}
	// an all-"0" or wholly excluded group has no choice, so no combination exists
	if(total == 0) return;
	Vector<int> pick;
	pick.resize(groups.size());
	for(int g = 0; g < groups.size(); g++) pick[g] = 0;
	for(long long n = 0; n < total; n++) {
		if(list.size() >= max_entries) {
			Log::error("Material::load(): too many shader permutations in \"%s\" material\n",getName());
			return;
		}
		MShader entry = base;
		for(int g = 0; g < groups.size(); g++) {
			const Choice &c = groups[g][pick[g]];
			entry.defines += ",";
			entry.defines += c.define;
			MCondition condition;
			memset(&condition,0,sizeof(condition));
			condition.option = c.option;
			condition.state = c.state;
			condition.count = 1;
			condition.values[0] = c.value;
			entry.conditions.append(condition);
		}
		list.append(entry);
		// the last group varies fastest
		for(int g = groups.size() - 1; g >= 0; g--) {
			if(++pick[g] < groups[g].size()) break;
			pick[g] = 0;
		}
	}
}

/*
 */
void Material::load_bind(const Xml *x) {
	const String &object_name = x->getArg("object");
	const String &to_name = x->getArg("to");
	int object = get_object_type(object_name.get());
	if(object == -1) {
		Log::error("Material::load(): unknown binding object type \"%s\" in \"%s\" material\n",object_name.get(),getName());
		return;
	}
	int to = get_object_type(to_name.get());
	if(to == -1) {
		Log::error("Material::load(): unknown binding object type \"%s\" in \"%s\" material\n",to_name.get(),getName());
		return;
	}
	if(x->isArg("defines")) {
		// a bind before any shader works on a fresh table
		create_shader_table();
		const String &defines = x->getArg("defines");
		for(int pass = 0; pass < NUM_PASSES; pass++) {
			Vector<MShader,short> src = shaders[pass * NUM_TYPES + to - TYPE_BEGIN];
			Vector<MShader,short> &dest = shaders[pass * NUM_TYPES + object - TYPE_BEGIN];
			dest.clear();
			for(int i = 0; i < src.size(); i++) {
				MShader entry = src[i];
				entry.shader = nullptr;
				entry.loaded = 0;
				entry.defines += ",";
				entry.defines += defines;
				dest.append(entry);
			}
		}
		return;
	}
	if(bindings.size() == 0) {
		bindings.resize(NUM_TYPES);
		for(int i = 0; i < NUM_TYPES; i++) bindings[i] = (signed char)(TYPE_BEGIN + i);
	}
	bindings[object - TYPE_BEGIN] = (signed char)to;
}

/*
 */
void Material::load_texture(const Xml *x) {
	if(x->isArg("name") == 0) {
		Log::error("Material::load(): can't find texture name in \"%s\" material\n",getName());
		return;
	}
	if(states.size() == 0) copy_parent_states();
	if(textures.size() == 0) copy_parent_textures();
	const char *texture_name = x->getArg("name").get();
	int index = -1;
	for(int i = 0; i < textures.size(); i++) {
		if(textures[i].name == texture_name) index = i;
	}
	if(index != -1) {
		MTexture &t = textures[index];
		if(x->isArg("hidden") && x->getBoolArg("hidden")) t.flags |= FLAG_HIDDEN;
		if(x->getData().size()) {
			if(t.type == 0) setImageTextureName(index,x->getData().get());
			else Log::error("Material::load(): unknown texture type \"%s\" in \"%s\" material\n",get_texture_type_name(t.type),getName());
		}
		if(textures.size() > index && (textures[index].flags & FLAG_HIDDEN) == 0) clear_parent_textures();
		return;
	}
	MTexture t;
	t.name = texture_name;
	t.type = 0;
	t.shader = 4;
	t.unit = -1;
	t.flags = TEXTURE_OWN;
	t.pass = -1;
	t.texture_flags = 0x2000;
	int ok = 1;
	if(x->isArg("type")) {
		int type = get_texture_type(x->getArg("type").get());
		if(type == -1) {
			Log::error("Material::load(): unknown texture type \"%s\" in \"%s\" material\n",x->getArg("type").get(),getName());
			ok = 0;
		} else t.type = (signed char)type;
	}
	if(ok && x->isArg("shader")) {
		int shader = get_texture_shader(x->getArg("shader").get());
		if(shader == -1) {
			Log::error("Material::load(): unknown texture shader \"%s\" in \"%s\" material\n",x->getArg("shader").get(),getName());
			ok = 0;
		} else t.shader = (signed char)shader;
	}
	if(ok && x->isArg("unit")) {
		int unit = x->getIntArg("unit");
		if(unit < -1 || unit > 15) {
			Log::error("Material::load(): unknown texture unit \"%d\" in \"%s\" material\n",unit,getName());
			ok = 0;
		} else t.unit = (signed char)unit;
	}
	if(ok && x->isArg("pass")) {
		Vector<String> items;
		x->getStringArrayArg("pass",items);
		t.pass = 0;
		for(int i = 0; i < items.size(); i++) {
			int pass = get_render_pass(items[i].get());
			if(pass == -1) Log::error("Material::load(): unknown texture pass \"%s\" in \"%s\" material\n",items[i].get(),getName());
			else t.pass |= (1 << pass);
		}
	}
	if(ok && x->isArg("hidden") && x->getBoolArg("hidden")) t.flags |= FLAG_HIDDEN;
	if(ok && load_conditions(x,t.conditions) == 0) ok = 0;
	if(ok == 0) {
		clear_parent_textures();
		return;
	}
	if(x->isArg("format")) {
		int format = get_texture_format(x->getArg("format").get());
		if(format == -1) Log::error("Material::load(): unknown texture format \"%s\" in \"%s\" material\n",x->getArg("format").get(),getName());
		else t.texture_flags = (t.texture_flags & ~0x0f) | format;
	}
	if(x->isArg("wrap")) {
		t.texture_flags &= ~0x7f0;
		Vector<String> items;
		x->getStringArrayArg("wrap",items);
		for(int i = 0; i < items.size(); i++) {
			int wrap = get_texture_wrap(items[i].get());
			if(wrap == -1) Log::error("Material::load(): unknown texture wrap \"%s\" in \"%s\" material\n",items[i].get(),getName());
			else t.texture_flags |= wrap;
		}
	}
	if(x->isArg("filter")) {
		int filter = get_texture_filter(x->getArg("filter").get());
		if(filter == -1) Log::error("Material::load(): unknown texture filter \"%s\" in \"%s\" material\n",x->getArg("filter").get(),getName());
		else t.texture_flags = (t.texture_flags & ~0x7800) | filter;
	}
	if(x->isArg("anisotropy")) {
		t.texture_flags &= ~0xf8000;
		if(x->getBoolArg("anisotropy")) t.texture_flags |= 0x8000;
	}
	if(t.type == 0) {
		t.image = x->getData();
		if(engine.render_manager) t.texture = engine.render_manager->createTexture(t.image.get(),t.texture_flags);
	}
	if((t.type == 10 || t.type == 11) && x->isArg("materials")) t.materials = x->getArg("materials");
	textures.append(t);
	texture_visibility.clear();
}

/*
 */
void Material::load_parameter(const Xml *x) {
	if(x->isArg("name") == 0) {
		Log::error("Material::load(): can't find parameter name in \"%s\" material\n",getName());
		return;
	}
	if(states.size() == 0) copy_parent_states();
	if(parameters.size() == 0) copy_parent_parameters();
	const char *parameter_name = x->getArg("name").get();
	int index = -1;
	for(int i = 0; i < parameters.size(); i++) {
		if(parameters[i].name == parameter_name) index = i;
	}
	if(index != -1) {
		MParameter &p = parameters[index];
		if(x->isArg("hidden") && x->getBoolArg("hidden")) p.flags |= FLAG_HIDDEN;
		if(x->getData().size()) {
			if(p.type == 0 || p.type == 1) {
				float v[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
				if(x->getFloatArrayData(v,4)) setParameter(index,vec4(v[0],v[1],v[2],v[3]));
			} else if(p.type == 2) setParameterSlider(index,x->getFloatData());
			else if(p.type == 3) setParameterExpression(index,x->getData().get());
		}
		if(parameters.size() > index && (parameters[index].flags & FLAG_HIDDEN) == 0) clear_parent_parameters();
		return;
	}
	MParameter p;
	p.name = parameter_name;
	p.type = 0;
	p.flags = FLAG_OWN;
	p.value = vec4(0.0f,0.0f,0.0f,0.0f);
	p.slider_flags = 0;
	p.slider_min = 0.0f;
	p.slider_max = 1.0f;
	p.expression_id = -1;
	int ok = 1;
	if(x->isArg("type")) {
		int type = get_parameter_type(x->getArg("type").get());
		if(type == -1) {
			Log::error("Material::load(): unknown parameter type \"%s\" in \"%s\" material\n",x->getArg("type").get(),getName());
			ok = 0;
		} else p.type = (signed char)type;
	}
	if(ok && x->isArg("hidden") && x->getBoolArg("hidden")) p.flags |= FLAG_HIDDEN;
	if(ok && x->isArg("shared") && x->getBoolArg("shared")) p.flags |= FLAG_SHARED;
	if(ok && load_conditions(x,p.conditions) == 0) ok = 0;
	if(ok && (p.type == 0 || p.type == 1)) {
		float v[4];
		if(x->getFloatArrayData(v,4)) p.value = vec4(v[0],v[1],v[2],v[3]);
		else ok = 0;
	} else if(ok && p.type == 2) {
		float v = x->getFloatData();
		p.value = vec4(v,v,v,v);
		if(x->isArg("min")) p.slider_min = x->getFloatArg("min");
		if(x->isArg("max")) p.slider_max = x->getFloatArg("max");
		if(x->isArg("flags")) {
			Vector<String> items;
			x->getStringArrayArg("flags",items);
			for(int i = 0; i < items.size(); i++) {
				if(items[i] == "log10") p.slider_flags |= 1;
				else if(items[i] == "expand") p.slider_flags |= 6;
				else if(items[i] == "min_expand") p.slider_flags |= 2;
				else if(items[i] == "max_expand") p.slider_flags |= 4;
				else Log::error("Material::load(): unknown slider flag \"%s\"\n",items[i].get());
			}
		}
	} else if(ok && p.type == 3) {
		p.expression = x->getData();
		p.expression_id = engine.expression ? engine.expression->addExpression(p.expression.get()) : -1;
		if(p.expression_id == -1) ok = 0;
		else p.value = engine.expression->runExpressionVec4(p.expression_id);
	}
	if(ok == 0) {
		clear_parent_parameters();
		return;
	}
	parameters.append(p);
	parameter_visibility.clear();
}

/*
 */
void Material::save_texture_wrap(Xml *x,int f) const {
	Vector<String,short> items;
	if((f & 112) == 112) items.append(String("clamp"));
	else {
		if(f & 16) items.append(String("clamp_x"));
		if(f & 32) items.append(String("clamp_y"));
		if(f & 64) items.append(String("clamp_z"));
	}
	if((f & 896) == 896) items.append(String("border"));
	else {
		if(f & 128) items.append(String("border_x"));
		if(f & 256) items.append(String("border_y"));
		if(f & 512) items.append(String("border_z"));
	}
	if(f & 1024) items.append(String("border_w"));
	x->setArg("wrap",join(items).get());
}

int Material::save(Xml *xml) const {
	if(isHidden()) xml->setBoolArg("hidden",1);
	if(isEditable() == 0) xml->setArg("editable","0");
	xml->setArg("name",name.get());
	if(parent) xml->setArg("parent",parent->getName());
	
	int src = getBlendSrcFunc();
	int dest = getBlendDestFunc();
	// a root always holds the bit, so it writes only what differs from none
	if((parent && (override_flags & 1)) || src != 0 || dest != 0) {
		const char *src_name = get_blend_func_name(src);
		const char *dest_name = get_blend_func_name(dest);
		// codes without a name can't be written back
		if(src_name == nullptr || dest_name == nullptr) Log::error("Material::save(): can't save blend function %d %d of \"%s\" material\n",src,dest,getName());
		else {
			Xml *x = xml->addChild("blend");
			x->setArg("src",src_name);
			x->setArg("dest",dest_name);
		}
	}
	
	if((unsigned int)override_flags > 1) {
		Xml *x = xml->addChild("options");
		if(parent) {
			if(override_flags & (1 << 1)) x->setIntArg("order",getOrder());
			if(override_flags & (1 << 2)) x->setIntArg("offset",getOffset());
			if(override_flags & (1 << 3)) x->setIntArg("light_mask",getLightMask());
			if(override_flags & (1 << 4)) x->setIntArg("reflection_mask",getReflectionMask());
			for(int i = OPTION_BEGIN; i <= OPTION_END; i++) {
				if((override_flags >> i) & 1) x->setBoolArg(get_option_name(i),get_option(i));
			}
		} else {
			if(getOrder() != 0) x->setIntArg("order",getOrder());
			if(getOffset() != 0) x->setIntArg("offset",getOffset());
			if(getLightMask() != -1) x->setIntArg("light_mask",getLightMask());
			if(getReflectionMask() != -1) x->setIntArg("reflection_mask",getReflectionMask());
			for(int i = OPTION_BEGIN; i <= OPTION_END; i++) {
				if(get_option(i) != ((DEFAULT_OPTIONS >> i) & 1)) x->setBoolArg(get_option_name(i),get_option(i));
			}
			if(x->getNumArgs() == 0) delete xml->removeChild(x);
		}
	}
	
	for(int i = 0; i < states.size(); i++) {
		const MState &s = states[i];
		if((s.flags & FLAG_OWN) == 0) continue;
		Xml *x = xml->addChild("state");
		x->setArg("name",s.name.get());
		if(parent && parent->findState(s.name.get()) != -1) {
			if(s.flags & FLAG_HIDDEN) x->setBoolArg("hidden",1);
			if(s.type == 0) x->setBoolData(getState(i));
			else x->setIntData(getState(i));
			continue;
		}
		if(s.type != 0) x->setArg("type",get_state_type_name(s.type));
		if(s.flags & FLAG_HIDDEN) x->setBoolArg("hidden",1);
		if(s.flags & FLAG_SHARED) x->setBoolArg("shared",1);
		save_conditions(x,s.conditions);
		if(s.type == 0) x->setBoolData(s.value);
		else {
			x->setIntData(s.value);
			if(s.items.size()) x->setArg("items",join(s.items).get());
		}
	}
	
	for(int i = 0; i < shaders.size(); i++) {
		const Vector<MShader,short> &list = shaders[i];
		for(int j = 0; j < list.size(); j++) {
			const MShader &e = list[j];
			Xml *x = xml->addChild("shader");
			x->setArg("pass",get_render_pass_name(i / NUM_TYPES));
			if(i % NUM_TYPES) x->setArg("object",get_object_type_name(TYPE_BEGIN + i % NUM_TYPES));
			save_conditions(x,e.conditions);
			if(e.defines.size()) x->setArg("defines",e.defines.get());
			if(e.vertex.size()) x->setArg("vertex",e.vertex.get());
			if(e.control.size()) x->setArg("control",e.control.get());
			if(e.evaluate.size()) x->setArg("evaluate",e.evaluate.get());
			if(e.geometry.size()) x->setArg("geometry",e.geometry.get());
			if(e.fragment.size()) x->setArg("fragment",e.fragment.get());
			if(e.compute.size()) x->setArg("compute",e.compute.get());
		}
	}
	
	if(bindings.size() == NUM_TYPES) {
		for(int i = 0; i < NUM_TYPES; i++) {
			if(bindings[i] == TYPE_BEGIN + i) continue;
			if(parent && parent->bindings.size() == NUM_TYPES && parent->bindings[i] == bindings[i]) continue;
			const char *object = get_object_type_name(TYPE_BEGIN + i);
			const char *to = get_object_type_name(bindings[i]);
			if(object == nullptr || to == nullptr) continue;
			Xml *x = xml->addChild("bind");
			x->setArg("object",object);
			x->setArg("to",to);
		}
	}
	
	for(int i = 0; i < textures.size(); i++) {
		const MTexture &t = textures[i];
		if((t.flags & TEXTURE_OWN) == 0) continue;
		Xml *x = xml->addChild("texture");
		x->setArg("name",t.name.get());
		if(parent && parent->findTexture(t.name.get()) != -1) {
			if(t.flags & FLAG_HIDDEN) x->setBoolArg("hidden",1);
			if(t.type == 0) {
				const char *image = getImageTextureName(i);
				x->setData(image ? image : "");
			}
			continue;
		}
		if(t.type != 0) x->setArg("type",get_texture_type_name(t.type));
		if(t.shader != 4) x->setArg("shader",get_texture_shader_name(t.shader));
		if(t.unit != -1) x->setIntArg("unit",t.unit);
		if(t.pass != -1) {
			Vector<String,short> items;
			for(int p = 0; p < NUM_PASSES; p++) {
				if((t.pass >> p) & 1) items.append(String(get_render_pass_name(p)));
			}
			x->setArg("pass",join(items).get());
		}
		if(t.flags & FLAG_HIDDEN) x->setBoolArg("hidden",1);
		save_conditions(x,t.conditions);
		if(t.texture_flags & 0x0f) {
			const char *format = get_texture_format_name(t.texture_flags & 0x0f);
			if(format) x->setArg("format",format);
		}
		if(t.texture_flags & 0x7f0) save_texture_wrap(x,t.texture_flags);
		if(t.texture_flags & 0x7800) {
			for(int f = 2048; f <= 16384; f <<= 1) {
				if(t.texture_flags & f) {
					x->setArg("filter",get_texture_filter_name(f));
					break;
				}
			}
		}
		if(t.texture_flags & 0xf8000) x->setArg("anisotropy","1");
		if(t.type == 0) x->setData(t.image.get());
		else if((t.type == 10 || t.type == 11) && t.materials.size()) x->setArg("materials",t.materials.get());
	}
	
	for(int i = 0; i < parameters.size(); i++) {
		const MParameter &p = parameters[i];
		if((p.flags & FLAG_OWN) == 0) continue;
		Xml *x = xml->addChild("parameter");
		x->setArg("name",p.name.get());
		if(parent && parent->findParameter(p.name.get()) != -1) {
			if(p.flags & FLAG_HIDDEN) x->setBoolArg("hidden",1);
			if(p.type == 2) x->setData(format_float(getParameterSlider(i)).get());
			else if(p.type == 3) x->setData(getParameterExpression(i));
			else x->setData(format_vec4(getParameter(i)).get());
			continue;
		}
		if(p.type != 0) x->setArg("type",get_parameter_type_name(p.type));
		if(p.flags & FLAG_HIDDEN) x->setBoolArg("hidden",1);
		if(p.flags & FLAG_SHARED) x->setBoolArg("shared",1);
		save_conditions(x,p.conditions);
		if(p.type == 0 || p.type == 1) x->setData(format_vec4(p.value).get());
		else if(p.type == 2) {
			x->setData(format_float(p.value.x).get());
			if(p.slider_min != 0.0f) x->setArg("min",format_float(p.slider_min).get());
			if(p.slider_max != 1.0f) x->setArg("max",format_float(p.slider_max).get());
			if(p.slider_flags & 7) {
				Vector<String,short> items;
				if(p.slider_flags & 1) items.append(String("log10"));
				if((p.slider_flags & 6) == 6) items.append(String("expand"));
				else if(p.slider_flags & 2) items.append(String("min_expand"));
				else if(p.slider_flags & 4) items.append(String("max_expand"));
				x->setArg("flags",join(items).get());
			}
		} else if(p.type == 3) x->setData(p.expression.get());
	}
	
	if(description.size()) xml->addChild("description")->setData(description.get());
	return 1;
}

/******************************************************************************\
*
* Conditions
*
\******************************************************************************/

/*
 */
int Material::load_conditions(const Xml *xml,Conditions &conditions) {
	int num_options = OPTION_END - OPTION_BEGIN + 1;
	for(int i = 0; i < num_options + states.size(); i++) {
		const char *attr = (i < num_options) ? get_option_name(OPTION_BEGIN + i) : states[i - num_options].name.get();
		if(xml->isArg(attr) == 0) continue;
		const char *kind = (i < num_options) ? "option" : "state";
		Vector<int> values;
		if(xml->getIntArrayArg(attr,values) == 0) {
			Log::error("Material::load_conditions(): can't load conditions for \"%s\" %s in \"%s\" material\n",attr,kind,getName());
			return 0;
		}
		if(values.size() > 8) {
			Log::error("Material::load_conditions(): can't load conditions values for \"%s\" %s in \"%s\" material\n",attr,kind,getName());
			return 0;
		}
		MCondition c;
		memset(&c,0,sizeof(c));
		c.option = (i < num_options) ? (signed char)(OPTION_BEGIN + i) : -1;
		c.state = (i < num_options) ? -1 : (short)(i - num_options);
		c.count = (signed char)values.size();
		for(int j = 0; j < values.size(); j++) c.values[j] = (signed char)values[j];
		conditions.append(c);
	}
	return 1;
}

/* Written in the order they are read back (options by number, then states),
 * so a saved library saves again the same; two conditions on one name (an
 * element's own and a permutation's) hold together, so their values meet.
 */
int Material::save_conditions(Xml *xml,const Conditions &conditions) const {
	int num_options = OPTION_END - OPTION_BEGIN + 1;
	int num_states = getNumStates();
	for(int k = 0; k < num_options + num_states; k++) {
		int option = (k < num_options) ? OPTION_BEGIN + k : -1;
		int state = (k < num_options) ? -1 : k - num_options;
		const MCondition *first = nullptr;
		String text;
		for(int i = 0; i < conditions.size(); i++) {
			const MCondition &c = conditions[i];
			if(option != -1 ? c.option != option : (c.option != -1 || c.state != state)) continue;
			if(first) continue;
			first = &c;
			int written = 0;
			for(int j = 0; j < c.count; j++) {
				int value = c.values[j];
				int everywhere = 1;
				for(int m = i + 1; m < conditions.size() && everywhere; m++) {
					const MCondition &o = conditions[m];
					if(option != -1 ? o.option != option : (o.option != -1 || o.state != state)) continue;
					int found = 0;
					for(int n = 0; n < o.count; n++) found |= (o.values[n] == value);
					everywhere = found;
				}
				if(everywhere == 0) continue;
				if(written++) text += ",";
				text += String::format("%d",value);
			}
		}
		if(first == nullptr) continue;
		const char *attr = (option != -1) ? get_option_name(option) : getStateName(state);
		if(attr == nullptr) continue;
		if(xml->setArg(attr,text.get()) == 0) return 0;
	}
	return 1;
}

/******************************************************************************\
*
* World
*
\******************************************************************************/

/*
 */
int Material::saveWorld(Xml *xml) const {
	if(override_flags & 1) {
		const char *src = get_blend_func_name(getBlendSrcFunc());
		const char *dest = get_blend_func_name(getBlendDestFunc());
		if(src == nullptr || dest == nullptr) Log::error("Material::saveWorld(): can't save blend function %d %d of \"%s\" material\n",getBlendSrcFunc(),getBlendDestFunc(),getName());
		else {
			Xml *x = xml->addChild("blend");
			x->setArg("src",src);
			x->setArg("dest",dest);
		}
	}
	if(override_flags) {
		Xml *x = xml->addChild("options");
		if(override_flags & (1 << 1)) x->setIntArg("order",getOrder());
		if(override_flags & (1 << 2)) x->setIntArg("offset",getOffset());
		if(override_flags & (1 << 3)) x->setIntArg("light_mask",getLightMask());
		if(override_flags & (1 << 4)) x->setIntArg("reflection_mask",getReflectionMask());
		for(int i = OPTION_BEGIN; i <= OPTION_END; i++) {
			if((override_flags >> i) & 1) x->setBoolArg(get_option_name(i),get_option(i));
		}
	}
	for(int i = 0; i < states.size(); i++) {
		const MState &s = states[i];
		if((s.flags & FLAG_OWN) == 0 || s.name == "tessellation") continue;
		Xml *x = xml->addChild("state");
		x->setArg("name",s.name.get());
		if(s.type == 0) x->setBoolData(s.value);
		else x->setIntData(s.value);
	}
	for(int i = 0; i < textures.size(); i++) {
		const MTexture &t = textures[i];
		if((t.flags & TEXTURE_OWN) == 0) continue;
		Xml *x = xml->addChild("texture");
		x->setArg("name",t.name.get());
		if(t.type == 0) x->setData(t.image.get());
	}
	for(int i = 0; i < parameters.size(); i++) {
		const MParameter &p = parameters[i];
		if((p.flags & FLAG_OWN) == 0) continue;
		Xml *x = xml->addChild("parameter");
		x->setArg("name",p.name.get());
		if(p.type == 2) x->setData(format_float(p.value.x).get());
		else if(p.type == 3) x->setData(p.expression.get());
		else x->setData(format_vec4(p.value).get());
	}
	return 1;
}

int Material::loadWorld(const Xml *xml) {
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		const String &n = x->getName();
		if(n == "blend") {
			if(x->isArg("src") && x->isArg("dest")) {
				int src = get_blend_func(x->getArg("src").get());
				int dest = get_blend_func(x->getArg("dest").get());
				if(src == -1 || dest == -1) Log::error("Material::loadWorld(): unknown blend function in \"%s\" material\n",getName());
				else setBlendFunc(src,dest);
			}
		} else if(n == "options") {
			if(x->isArg("order")) setOrder(x->getIntArg("order"));
			if(x->isArg("offset")) setOffset(x->getIntArg("offset"));
			if(x->isArg("light_mask")) setLightMask(x->getIntArg("light_mask"));
			if(x->isArg("reflection_mask")) setReflectionMask(x->getIntArg("reflection_mask"));
			for(int j = OPTION_BEGIN; j <= OPTION_END; j++) {
				if(x->isArg(get_option_name(j))) set_option(j,x->getBoolArg(get_option_name(j)));
			}
		} else if(n == "state") {
			if(x->isArg("name") == 0) {
				Log::error("Material::loadWorld(): can't find state name in \"%s\" material\n",getName());
				continue;
			}
			int index = findState(x->getArg("name").get());
			if(index == -1) {
				Log::error("Material::loadWorld(): can't find \"%s\" state in \"%s\" material\n",x->getArg("name").get(),getName());
				continue;
			}
			setState(index,(getStateType(index) == 0) ? x->getBoolData() : x->getIntData());
		} else if(n == "texture") {
			if(x->isArg("name") == 0) {
				Log::error("Material::loadWorld(): can't find texture name in \"%s\" material\n",getName());
				continue;
			}
			int index = findTexture(x->getArg("name").get());
			if(index == -1) {
				Log::error("Material::loadWorld(): can't find \"%s\" texture in \"%s\" material\n",x->getArg("name").get(),getName());
				continue;
			}
			int type = getTextureType(index);
			if(type == 0) setImageTextureName(index,x->getData().get());
			else Log::error("Material::load(): unknown texture type \"%s\" in \"%s\" material\n",get_texture_type_name(type),getName());
		} else if(n == "parameter") {
			if(x->isArg("name") == 0) {
				Log::error("Material::loadWorld(): can't find parameter name in \"%s\" material\n",getName());
				continue;
			}
			int index = findParameter(x->getArg("name").get());
			if(index == -1) {
				Log::error("Material::loadWorld(): can't find \"%s\" parameter in \"%s\" material\n",x->getArg("name").get(),getName());
				continue;
			}
			int type = getParameterType(index);
			if(type == 2) setParameterSlider(index,x->getFloatData());
			else if(type == 3) setParameterExpression(index,x->getData().get());
			else {
				float v[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
				if(x->getFloatArrayData(v,4)) setParameter(index,vec4(v[0],v[1],v[2],v[3]));
			}
		} else {
			Log::error("Material::loadWorld(): unknown node \"%s\" in \"%s\" material\n",n.get(),getName());
		}
	}
	return 1;
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

/*
 */
int Material::saveState(const Stream &stream) const {
	if(override_flags & 1) {
		stream.writeUChar(1);
		stream.writeUChar((unsigned char)getBlendSrcFunc());
		stream.writeUChar((unsigned char)getBlendDestFunc());
	} else stream.writeUChar(0);
	if((unsigned int)override_flags > 1) {
		stream.writeUChar(1);
		const int values[4] = { getOrder(), getOffset(), getLightMask(), getReflectionMask() };
		for(int i = 0; i < 4; i++) {
			if((override_flags >> (i + 1)) & 1) {
				stream.writeUChar(1);
				stream.writeIntLittle(values[i]);
			} else stream.writeUChar(0);
		}
		for(int i = OPTION_BEGIN; i <= OPTION_END; i++) {
			if(((override_flags >> i) & 1) == 0) continue;
			stream.writeUChar(1);
			stream.writeUChar((unsigned char)i);
			stream.writeUChar((unsigned char)get_option(i));
		}
		stream.writeUChar(0);
	} else stream.writeUChar(0);
	for(int i = 0; i < states.size(); i++) {
		const MState &s = states[i];
		if((s.flags & FLAG_OWN) == 0 || s.name == "tessellation") continue;
		stream.writeUChar(1);
		stream.writeUChar((unsigned char)s.type);
		stream.writeString(s.name.get());
		if(s.type == 0) stream.writeUChar((unsigned char)s.value);
		else stream.writeIntLittle(s.value);
	}
	stream.writeUChar(0);
	for(int i = 0; i < textures.size(); i++) {
		const MTexture &t = textures[i];
		if((t.flags & TEXTURE_OWN) == 0 || t.type != 0) continue;
		stream.writeUChar(1);
		stream.writeUChar(0);
		stream.writeString(t.name.get());
		stream.writeString(t.image.get());
	}
	stream.writeUChar(0);
	for(int i = 0; i < parameters.size(); i++) {
		const MParameter &p = parameters[i];
		if((p.flags & FLAG_OWN) == 0) continue;
		stream.writeUChar(1);
		stream.writeUChar((unsigned char)p.type);
		stream.writeString(p.name.get());
		if(p.type == 0 || p.type == 1) {
			const float v[4] = { p.value.x, p.value.y, p.value.z, p.value.w };
			stream.writeFloatArrayLittle(v,4);
		} else if(p.type == 2) stream.writeFloatLittle(p.value.x);
		else if(p.type == 3) stream.writeString(p.expression.get());
	}
	stream.writeUChar(0);
	return 1;
}

/* A short stream ends the restore as a failure instead of reading garbage.
 */
int Material::restoreState(const Stream &stream) {
	unsigned char byte = 0;
	#define READ_UCHAR(VAR) if(stream.read(&VAR,1,1) != 1) goto truncated;
	static char text[0x10000];
	static char text2[0x10000];
	READ_UCHAR(byte)
	if(byte) {
		unsigned char src,dest;
		READ_UCHAR(src)
		READ_UCHAR(dest)
		setBlendFunc(src,dest);
	}
	READ_UCHAR(byte)
	if(byte) {
		for(int i = 0; i < 4; i++) {
			READ_UCHAR(byte)
			if(byte == 0) continue;
			int value = 0;
			if(stream.readIntArrayLittle(&value,1) == 0) goto truncated;
			if(i == 0) setOrder(value);
			else if(i == 1) setOffset(value);
			else if(i == 2) setLightMask(value);
			else setReflectionMask(value);
		}
		for(;;) {
			READ_UCHAR(byte)
			if(byte == 0) break;
			unsigned char num,value;
			READ_UCHAR(num)
			READ_UCHAR(value)
			set_option(num,value);
		}
	}
	for(;;) {
		READ_UCHAR(byte)
		if(byte == 0) break;
		unsigned char type;
		READ_UCHAR(type)
		if(type > 1) continue;
		if(stream.readString(text,sizeof(text)) == 0) goto truncated;
		int index = findState(text);
		if(index == -1) {
			Log::error("Material::restoreState(): can't find material state\n");
			return 0;
		}
		int value = 0;
		if(type == 0) {
			unsigned char v;
			READ_UCHAR(v)
			value = v;
		} else if(stream.readIntArrayLittle(&value,1) == 0) goto truncated;
		// a record of another kind than the material's entry is read and left
		if(getStateType(index) == type) setState(index,value);
	}
	for(;;) {
		READ_UCHAR(byte)
		if(byte == 0) break;
		unsigned char type;
		READ_UCHAR(type)
		if(type != 0) continue;
		if(stream.readString(text,sizeof(text)) == 0) goto truncated;
		if(stream.readString(text2,sizeof(text2)) == 0) goto truncated;
		int index = findTexture(text);
		if(index == -1) {
			Log::error("Material::restoreState(): can't find material texture\n");
			return 0;
		}
		if(getTextureType(index) == 0) setImageTextureName(index,text2);
	}
	for(;;) {
		READ_UCHAR(byte)
		if(byte == 0) break;
		unsigned char type;
		READ_UCHAR(type)
		if(type > 3) continue;
		if(stream.readString(text,sizeof(text)) == 0) goto truncated;
		int index = findParameter(text);
		if(index == -1) {
			Log::error("Material::restoreState(): can't find material parameter\n");
			return 0;
		}
		// constants and colours take each other's values; other kinds only their own
		int kind = getParameterType(index);
		int same_kind = (kind == type) || (kind <= 1 && type <= 1);
		if(type == 0 || type == 1) {
			float v[4];
			if(stream.readFloatArrayLittle(v,4) == 0) goto truncated;
			if(same_kind) setParameter(index,vec4(v[0],v[1],v[2],v[3]));
		} else if(type == 2) {
			float v;
			if(stream.readFloatArrayLittle(&v,1) == 0) goto truncated;
			if(same_kind) setParameterSlider(index,v);
		} else {
			if(stream.readString(text2,sizeof(text2)) == 0) goto truncated;
			if(same_kind) setParameterExpression(index,text2);
		}
	}
	#undef READ_UCHAR
	return 1;
	
truncated:
	Log::error("Material::restoreState(): can't read material state\n");
	return 0;
}
