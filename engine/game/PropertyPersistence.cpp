/* Property: the library element, the world element and the saved state.
 *
 * Values are restored through the setters, so whether a value is the
 * property's own is decided again against its ancestors.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "game/Property.h"
#include "game/PropertyManager.h"

namespace {

int is_data(const Xml *xml) {
	return xml->getData().size() > 0;
}

// four numbers exactly, or nothing
int read_color(const Xml *xml,vec4 &color) {
	Vector<float> values;
	if(xml->getFloatArrayData(values) == 0 || values.size() != 4) return 0;
	color = vec4(values[0],values[1],values[2],values[3]);
	return 1;
}

// the attributes of state and parameter elements besides conditions
int is_reserved(const char *name) {
	static const char *names[] = { "name", "type", "hidden", "items", "min", "max", "flags", "intersection", "collision" };
	for(unsigned int i = 0; i < sizeof(names) / sizeof(names[0]); i++) {
		if(strcmp(names[i],name) == 0) return 1;
	}
	return 0;
}

void write_color(Xml *xml,const vec4 &color) {
	float values[4] = { color.x, color.y, color.z, color.w };
	xml->setFloatArrayData(values,4);
}

} // namespace

/******************************************************************************\
*
* Library element
*
\******************************************************************************/

/*
 */
int Property::load(const Xml *xml) {
	
	clear();
	if(xml->isArg("hidden") && xml->getBoolArg("hidden")) flags |= FLAG_HIDDEN;
	flags |= FLAG_EDITABLE;
	
	if(xml->isArg("name") == 0) {
		Log::error("Property::load(): can't find property name\n");
		return 0;
	}
	setName(xml->getArg("name").get());
	
	if(xml->isArg("parent")) {
		const char *parent_name = xml->getArg("parent").get();
		Property *p = (engine.property_manager) ? engine.property_manager->findProperty(parent_name) : nullptr;
		if(p == nullptr) {
			Log::error("Property::load(): can't find \"%s\" parent property\n",parent_name);
			return 0;
		}
		parent = p;
		p->add_child(this);
		option_mask = 0;
	}
	
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		const String &type = x->getName();
		if(type == "options") {
			for(int j = 0; j < NUM_OPTIONS; j++) {
				if(x->isArg(get_option_name(j))) set_option(j,x->getBoolArg(get_option_name(j)));
			}
		} else if(type == "state") {
			load_state(x);
		} else if(type == "parameter") {
			load_parameter(x);
		} else if(type == "description") {
			setDescription(x->getData().get());
		} else {
			Log::error("Property::load(): unknown node \"%s\" in \"%s\" property\n",type.get(),getName());
		}
	}
	
	if(xml->isArg("editable")) {
		if(xml->getBoolArg("editable")) flags |= FLAG_EDITABLE;
		else flags &= ~FLAG_EDITABLE;
	}
	return 1;
}

int Property::load_state(const Xml *x) {
	if(x->isArg("name") == 0) {
		Log::error("Property::load(): can't find state name in \"%s\" property\n",getName());
		return 0;
	}
	if(states.size() == 0) copy_parent_states();
	const String &state_name = x->getArg("name");
	int num = -1;
	for(int i = 0; i < states.size(); i++) {
		if(states[i].name == state_name) {
			num = i;
			break;
		}
	}
	if(num == -1) {
		PState s;
		s.name = state_name;
		if(x->isArg("type")) {
			int t = get_state_type(x->getArg("type").get());
			if(t == -1) {
				Log::error("Property::load(): unknown state type \"%s\" in \"%s\" property\n",x->getArg("type").get(),getName());
				return 0;
			}
			s.type = (signed char)t;
		}
		s.flags = ENTRY_OWN;
		if(x->isArg("hidden") && x->getBoolArg("hidden")) s.flags |= ENTRY_HIDDEN;
		if(load_conditions(x,s.conditions) == 0) return 0;
		s.value = (s.type == STATE_TOGGLE) ? x->getBoolData() : x->getIntData();
		if(s.type == STATE_SWITCH && x->isArg("items")) x->getStringArrayArg("items",s.items);
		states.append(s);
		return 1;
	}
	if(x->isArg("hidden") && x->getBoolArg("hidden")) states[num].flags |= ENTRY_HIDDEN;
	if(is_data(x)) setState(num,(states[num].type == STATE_TOGGLE) ? x->getBoolData() : x->getIntData());
	return 1;
}

int Property::load_parameter(const Xml *x) {
	if(x->isArg("name") == 0) {
		Log::error("Property::load(): can't find parameter name in \"%s\" property\n",getName());
		return 0;
	}
	if(states.size() == 0) copy_parent_states();
	if(parameters.size() == 0) copy_parent_parameters();
	const String &parameter_name = x->getArg("name");
	int num = -1;
	for(int i = 0; i < parameters.size(); i++) {
		if(parameters[i].name == parameter_name) {
			num = i;
			break;
		}
	}
	if(num == -1) {
		PParameter p;
		p.name = parameter_name;
		if(x->isArg("type")) {
			int t = get_parameter_type(x->getArg("type").get());
			if(t == -1) {
				Log::error("Property::load(): unknown parameter type \"%s\" in \"%s\" property\n",x->getArg("type").get(),getName());
				return 0;
			}
			p.type = (signed char)t;
		}
		if(x->isArg("hidden") && x->getBoolArg("hidden")) p.flags |= ENTRY_HIDDEN;
		if(load_conditions(x,p.conditions) == 0) return 0;
		switch(p.type) {
			case PARAMETER_INT:
				p.value.i = x->getIntData();
				if(x->isArg("min")) p.min.i = x->getIntArg("min");
				if(x->isArg("max")) p.max.i = x->getIntArg("max");
				break;
			case PARAMETER_FLOAT:
				p.value.f = x->getFloatData();
				p.min.f = (x->isArg("min")) ? x->getFloatArg("min") : 0.0f;
				p.max.f = (x->isArg("max")) ? x->getFloatArg("max") : 1.0f;
				break;
			case PARAMETER_TOGGLE:
				p.value.i = x->getBoolData();
				break;
			case PARAMETER_SWITCH:
				p.value.i = x->getIntData();
				if(x->isArg("items")) x->getStringArrayArg("items",p.items);
				break;
			case PARAMETER_STRING:
				p.text = x->getData();
				break;
			case PARAMETER_COLOR:
				if(read_color(x,p.color) == 0) return 0;
				break;
		}
		if(x->isArg("flags")) {
			Vector<String> words;
			x->getStringArrayArg("flags",words);
			for(int i = 0; i < words.size(); i++) {
				if(words[i] == "log10") p.slider |= SLIDER_LOG10;
				else if(words[i] == "expand") p.slider |= SLIDER_MIN_EXPAND | SLIDER_MAX_EXPAND;
				else if(words[i] == "min_expand") p.slider |= SLIDER_MIN_EXPAND;
				else if(words[i] == "max_expand") p.slider |= SLIDER_MAX_EXPAND;
				else Log::error("Property::load(): unknown slider flag \"%s\"\n",words[i].get());
			}
		}
		parameters.append(p);
		return 1;
	}
	if(x->isArg("hidden") && x->getBoolArg("hidden")) parameters[num].flags |= ENTRY_HIDDEN;
	if(is_data(x)) {
		switch(parameters[num].type) {
			case PARAMETER_INT: setParameterInt(num,x->getIntData()); break;
			case PARAMETER_FLOAT: setParameterFloat(num,x->getFloatData()); break;
			case PARAMETER_TOGGLE: setParameterToggle(num,x->getBoolData()); break;
			case PARAMETER_SWITCH: setParameterSwitch(num,x->getIntData()); break;
			case PARAMETER_STRING: setParameterString(num,x->getData().get()); break;
			case PARAMETER_COLOR: {
				vec4 color;
				if(read_color(x,color)) setParameterColor(num,color);
				break;
			}
		}
	}
	return 1;
}

/* A state index above 127 does not fit the condition's byte: refused
 * instead of wrapping to a negative index.
 */
int Property::load_conditions(const Xml *xml,Vector<PCondition> &conditions) const {
	for(int i = 0; i < NUM_OPTIONS + states.size(); i++) {
		int option = (i < NUM_OPTIONS) ? i : -1;
		int state = (i < NUM_OPTIONS) ? -1 : i - NUM_OPTIONS;
		const char *arg = (option != -1) ? get_option_name(option) : states[state].name.get();
		const char *kind = (option != -1) ? "option" : "state";
		if(xml->isArg(arg) == 0) continue;
		// a state named like an attribute of the element can't be told apart
		if(state != -1 && is_reserved(arg)) continue;
		Vector<int> values;
		if(xml->getIntArrayArg(arg,values) == 0 || values.size() == 0 || state > 127) {
			Log::error("Property::load_conditions(): can't load conditions for \"%s\" %s in \"%s\" property\n",arg,kind,getName());
			return 0;
		}
		if(values.size() > 8) {
			Log::error("Property::load_conditions(): can't load conditions values for \"%s\" %s in \"%s\" property\n",arg,kind,getName());
			return 0;
		}
		PCondition c;
		memset(&c,0,sizeof(c));
		c.option = (signed char)option;
		c.state = (signed char)state;
		c.count = (signed char)values.size();
		for(int j = 0; j < values.size(); j++) c.values[j] = (signed char)values[j];
		conditions.append(c);
	}
	return 1;
}

int Property::save_conditions(Xml *xml,const Vector<PCondition> &conditions) const {
	for(int i = 0; i < conditions.size(); i++) {
		const PCondition &c = conditions[i];
		const char *arg = nullptr;
		if(c.option != -1) arg = get_option_name(c.option);
		else if(c.state >= 0 && c.state < states.size() && is_reserved(states[c.state].name.get()) == 0) arg = states[c.state].name.get();
		if(arg == nullptr) continue;
		int values[8];
		int count = (c.count < 0) ? 0 : (c.count > 8) ? 8 : c.count;
		for(int j = 0; j < count; j++) values[j] = c.values[j];
		xml->setIntArrayArg(arg,values,count);
	}
	return 1;
}

/*
 */
int Property::save(Xml *xml) const {
	if(flags & FLAG_HIDDEN) xml->setIntArg("hidden",1);
	if((flags & FLAG_EDITABLE) == 0) xml->setIntArg("editable",0);
	xml->setArg("name",name.get());
	if(parent) xml->setArg("parent",parent->getName());
	
	if(option_mask != 0) {
		Xml *x = xml->addChild("options");
		for(int i = 0; i < NUM_OPTIONS; i++) {
			int value = (option_values >> i) & 1;
			if(parent) {
				if(option_mask & (1 << i)) x->setBoolArg(get_option_name(i),value);
			} else if(value == 0) {
				x->setBoolArg(get_option_name(i),0);
			}
		}
		if(x->getNumArgs() == 0) delete xml->removeChild(x);
	}
	
	for(int i = 0; i < states.size(); i++) {
		const PState &s = states[i];
		if((s.flags & ENTRY_OWN) == 0) continue;
		Xml *x = xml->addChild("state");
		x->setArg("name",s.name.get());
		int override = (parent && parent->findState(s.name.get()) != -1);
		if(override == 0) {
			if(s.type != STATE_TOGGLE) x->setArg("type",get_state_type_name(s.type));
		}
		if(s.flags & ENTRY_HIDDEN) x->setIntArg("hidden",1);
		if(override == 0) {
			save_conditions(x,s.conditions);
			if(s.type == STATE_SWITCH && s.items.size()) x->setStringArrayArg("items",s.items);
		}
		if(s.type == STATE_TOGGLE) x->setBoolData(s.value);
		else x->setIntData(s.value);
	}
	
	for(int i = 0; i < parameters.size(); i++) {
		const PParameter &p = parameters[i];
		if((p.flags & ENTRY_OWN) == 0) continue;
		Xml *x = xml->addChild("parameter");
		x->setArg("name",p.name.get());
		int override = (parent && parent->findParameter(p.name.get()) != -1);
		if(override == 0) {
			if(p.type != PARAMETER_INT) x->setArg("type",get_parameter_type_name(p.type));
		}
		if(p.flags & ENTRY_HIDDEN) x->setIntArg("hidden",1);
		if(override == 0) {
			save_conditions(x,p.conditions);
			if(p.type == PARAMETER_SWITCH && p.items.size()) x->setStringArrayArg("items",p.items);
			if(p.type == PARAMETER_INT) {
				if(p.min.i != 0) x->setIntArg("min",p.min.i);
				if(p.max.i != 1) x->setIntArg("max",p.max.i);
			} else if(p.type == PARAMETER_FLOAT) {
				if(p.min.f != 0.0f) x->setFloatArg("min",p.min.f);
				if(p.max.f != 1.0f) x->setFloatArg("max",p.max.f);
			}
			if((p.type == PARAMETER_INT || p.type == PARAMETER_FLOAT) && p.slider) {
				Vector<String> words;
				if(p.slider & SLIDER_LOG10) words.append(String("log10"));
				if((p.slider & SLIDER_MIN_EXPAND) && (p.slider & SLIDER_MAX_EXPAND)) words.append(String("expand"));
				else if(p.slider & SLIDER_MIN_EXPAND) words.append(String("min_expand"));
				else if(p.slider & SLIDER_MAX_EXPAND) words.append(String("max_expand"));
				x->setStringArrayArg("flags",words);
			}
		}
		switch(p.type) {
			case PARAMETER_INT: x->setIntData(p.value.i); break;
			case PARAMETER_FLOAT: x->setFloatData(p.value.f); break;
			case PARAMETER_TOGGLE: x->setBoolData(p.value.i); break;
			case PARAMETER_SWITCH: x->setIntData(p.value.i); break;
			case PARAMETER_STRING: x->setData(p.text.get()); break;
			case PARAMETER_COLOR: write_color(x,p.color); break;
		}
	}
	
	if(description.size()) xml->addChild("description")->setData(description.get());
	return 1;
}

/******************************************************************************\
*
* World element
*
\******************************************************************************/

/*
 */
int Property::loadWorld(const Xml *xml) {
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		const String &type = x->getName();
		if(type == "options") {
			for(int j = 0; j < NUM_OPTIONS; j++) {
				if(x->isArg(get_option_name(j))) set_option(j,x->getBoolArg(get_option_name(j)));
			}
		} else if(type == "state") {
			if(x->isArg("name") == 0) {
				Log::error("Property::loadWorld(): can't find state name in \"%s\" property\n",getName());
				continue;
			}
			const char *state_name = x->getArg("name").get();
			int num = findState(state_name);
			if(num == -1) {
				Log::error("Property::loadWorld(): can't find \"%s\" state in \"%s\" property\n",state_name,getName());
				continue;
			}
			int t = getStateType(num);
			if(t == STATE_TOGGLE) setState(num,x->getBoolData());
			else if(t == STATE_SWITCH) setState(num,x->getIntData());
			else Log::error("Property::loadWorld(): unknown state type \"%d\" in \"%s\" property\n",t,getName());
		} else if(type == "parameter") {
			if(x->isArg("name") == 0) {
				Log::error("Property::loadWorld(): can't find parameter name in \"%s\" property\n",getName());
				continue;
			}
			const char *parameter_name = x->getArg("name").get();
			int num = findParameter(parameter_name);
			if(num == -1) {
				Log::error("Property::loadWorld(): can't find \"%s\" parameter in \"%s\" property\n",parameter_name,getName());
				continue;
			}
			int t = getParameterType(num);
			switch(t) {
				case PARAMETER_INT: setParameterInt(num,x->getIntData()); break;
				case PARAMETER_FLOAT: setParameterFloat(num,x->getFloatData()); break;
				case PARAMETER_TOGGLE: setParameterToggle(num,x->getBoolData()); break;
				case PARAMETER_SWITCH: setParameterSwitch(num,x->getIntData()); break;
				case PARAMETER_STRING: setParameterString(num,x->getData().get()); break;
				case PARAMETER_COLOR: {
					vec4 color;
					if(read_color(x,color)) setParameterColor(num,color);
					break;
				}
				default: Log::error("Property::loadWorld(): unknown parameter type \"%d\" in \"%s\" property\n",t,getName());
			}
		} else {
			Log::error("Property::loadWorld(): unknown node \"%s\" in \"%s\" property\n",type.get(),getName());
		}
	}
	return 1;
}

int Property::saveWorld(Xml *xml) const {
	if(option_mask != 0) {
		Xml *x = xml->addChild("options");
		for(int i = 0; i < NUM_OPTIONS; i++) {
			if(option_mask & (1 << i)) x->setBoolArg(get_option_name(i),(option_values >> i) & 1);
		}
	}
	for(int i = 0; i < states.size(); i++) {
		const PState &s = states[i];
		if((s.flags & ENTRY_OWN) == 0) continue;
		Xml *x = xml->addChild("state");
		x->setArg("name",s.name.get());
		if(s.type == STATE_TOGGLE) x->setBoolData(s.value);
		else x->setIntData(s.value);
	}
	for(int i = 0; i < parameters.size(); i++) {
		const PParameter &p = parameters[i];
		if((p.flags & ENTRY_OWN) == 0) continue;
		Xml *x = xml->addChild("parameter");
		x->setArg("name",p.name.get());
		switch(p.type) {
			case PARAMETER_INT: x->setIntData(p.value.i); break;
			case PARAMETER_FLOAT: x->setFloatData(p.value.f); break;
			case PARAMETER_TOGGLE: x->setBoolData(p.value.i); break;
			case PARAMETER_SWITCH: x->setIntData(p.value.i); break;
			case PARAMETER_STRING: x->setData(p.text.get()); break;
			case PARAMETER_COLOR: write_color(x,p.color); break;
		}
	}
	return 1;
}

/******************************************************************************\
*
* Saved state
*
\******************************************************************************/

/* Only int, float and string parameters go into the state; world files
 * carry every type.
 */
int Property::saveState(const Stream &stream) const {
	if(option_mask == 0) {
		stream.writeUChar(0);
	} else {
		stream.writeUChar(1);
		for(int i = 0; i < NUM_OPTIONS; i++) {
			if((option_mask & (1 << i)) == 0) continue;
			stream.writeUChar(1);
			stream.writeUChar((unsigned char)i);
			stream.writeUChar((unsigned char)get_option(i));
		}
		stream.writeUChar(0);
	}
	for(int i = 0; i < states.size(); i++) {
		const PState &s = states[i];
		if((s.flags & ENTRY_OWN) == 0) continue;
		stream.writeUChar(1);
		stream.writeUChar((unsigned char)s.type);
		stream.writeString(s.name.get());
		if(s.type == STATE_TOGGLE) stream.writeUChar((unsigned char)s.value);
		else stream.writeInt(s.value);
	}
	stream.writeUChar(0);
	for(int i = 0; i < parameters.size(); i++) {
		const PParameter &p = parameters[i];
		if((p.flags & ENTRY_OWN) == 0) continue;
		if(p.type != PARAMETER_INT && p.type != PARAMETER_FLOAT && p.type != PARAMETER_STRING) continue;
		stream.writeUChar(1);
		stream.writeUChar((unsigned char)p.type);
		stream.writeString(p.name.get());
		if(p.type == PARAMETER_INT) stream.writeInt(p.value.i);
		else if(p.type == PARAMETER_FLOAT) stream.writeFloat(p.value.f);
		else stream.writeString(p.text.get());
	}
	stream.writeUChar(0);
	return 1;
}

/* Unknown option numbers and record types cannot be skipped: the rest of
 * the stream would be read out of step, so they fail the restore.
 */
int Property::restoreState(const Stream &stream) {
	if(stream.readUChar()) {
		while(stream.readUChar()) {
			int option = stream.readUChar();
			int value = stream.readUChar();
			if(option >= NUM_OPTIONS) {
				Log::error("Property::restoreState(): can't find property option\n");
				return 0;
			}
			set_option(option,value);
		}
	}
	while(stream.readUChar()) {
		int type = stream.readUChar();
		String state_name = stream.readString();
		if(type != STATE_TOGGLE && type != STATE_SWITCH) {
			Log::error("Property::restoreState(): can't find property state\n");
			return 0;
		}
		int value = (type == STATE_TOGGLE) ? stream.readUChar() : stream.readInt();
		int num = findState(state_name.get());
		// a record of another type would be read back as something else
		if(num == -1 || getStateType(num) != type) {
			Log::error("Property::restoreState(): can't find property state\n");
			return 0;
		}
		setState(num,value);
	}
	while(stream.readUChar()) {
		int type = stream.readUChar();
		String parameter_name = stream.readString();
		if(type != PARAMETER_INT && type != PARAMETER_FLOAT && type != PARAMETER_STRING) {
			Log::error("Property::restoreState(): can't find property parameter\n");
			return 0;
		}
		int num = findParameter(parameter_name.get());
		int known = (num != -1 && getParameterType(num) == type);
		if(type == PARAMETER_INT) {
			int value = stream.readInt();
			if(known) setParameterInt(num,value);
		} else if(type == PARAMETER_FLOAT) {
			float value = stream.readFloat();
			if(known) setParameterFloat(num,value);
		} else {
			String value = stream.readString();
			if(known) setParameterString(num,value.get());
		}
		if(num == -1 || getParameterType(num) != type) {
			Log::error("Property::restoreState(): can't find property parameter\n");
			return 0;
		}
	}
	return 1;
}
