/* Property: a named, inheritable record of game-logic data.
 *
 * Nodes and object surfaces carry properties: two options (intersection,
 * collision), a list of states and a list of typed parameters. A property
 * with a parent takes every value it does not set itself from its nearest
 * ancestor that does. A property that has a list holds a copy of its
 * ancestor's list followed by its own entries, so an index names the same
 * entry all along a chain.
 *
 * Lists and values change on the main thread only; the index caches are
 * read from job threads under the spin word of the property holding them.
 */

#ifndef __VELMORA_PROPERTY_H__
#define __VELMORA_PROPERTY_H__

#include <atomic>

#include "base/Allocator.h"
#include "base/Base.h"
#include "base/String.h"
#include "base/Vector.h"
#include "math/MathLib.h"

class Xml;
class Stream;

/*
 */
class VELMORA_API Property : public Allocator<Property,64> {
		
	public:
		
		enum {
			OPTION_INTERSECTION = 0,
			OPTION_COLLISION,
			NUM_OPTIONS,
		};
		
		enum {
			STATE_TOGGLE = 0,
			STATE_SWITCH,
			NUM_STATE_TYPES,
		};
		
		enum {
			PARAMETER_INT = 0,
			PARAMETER_FLOAT,
			PARAMETER_TOGGLE,
			PARAMETER_SWITCH,
			PARAMETER_STRING,
			PARAMETER_COLOR,
			NUM_PARAMETER_TYPES,
		};
		
		enum {
			FLAG_HIDDEN = 1 << 0,
			FLAG_EDITABLE = 1 << 1,
		};
		
		enum {
			ENTRY_HIDDEN = 1 << 0,
			ENTRY_OWN = 1 << 1,
		};
		
		enum {
			SLIDER_LOG10 = 1 << 0,
			SLIDER_MIN_EXPAND = 1 << 1,
			SLIDER_MAX_EXPAND = 1 << 2,
		};
		
		struct PCondition {
			signed char option;
			signed char state;
			signed char count;
			signed char values[8];
		};
		
		struct PState {
			PState() : type(STATE_TOGGLE), flags(0), value(0) { }
			String name;
			signed char type;
			unsigned char flags;
			Vector<PCondition> conditions;
			int value;
			Vector<String> items;
		};
		
		union PValue {
			int i;
			float f;
		};
		
		struct PParameter {
			PParameter() : type(PARAMETER_INT), flags(ENTRY_OWN), slider(0), color(0.0f,0.0f,0.0f,1.0f) { value.i = 0; min.i = 0; max.i = 1; }
			String name;
			signed char type;
			unsigned char flags;
			Vector<PCondition> conditions;
			PValue value;
			PValue min;
			PValue max;
			int slider;
			Vector<String> items;
			String text;
			vec4 color;
		};
		
		Property();
		virtual ~Property();
		
		// names, options and tree
		const char *getName() const;
		void setName(const char *name);
		void setDescription(const char *description);
		const char *getDescription() const;
		
		int isHidden() const { return (flags & FLAG_HIDDEN) != 0; }
		int isEditable() const { return (flags & FLAG_EDITABLE) != 0; }
		
		Property *getParent() const { return parent; }
		int getNumChilds() const { return childs.size(); }
		Property *getChild(int num) const;
		
		void setIntersection(int enable) { set_option(OPTION_INTERSECTION,enable); }
		int getIntersection() const { return get_option(OPTION_INTERSECTION); }
		void setCollision(int enable) { set_option(OPTION_COLLISION,enable); }
		int getCollision() const { return get_option(OPTION_COLLISION); }
		
		// the first property up from this one that sets anything, else the root
		Property *getCompare() const;
		
		// a new child that sets nothing; a new sibling copy
		Property *inherit(const char *name);
		Property *clone(const char *name) const;
		
		void clear();
		
		void add_child(Property *child);
		void remove_child(Property *child);
		
		static const char *get_option_name(int option);
		static const char *get_state_type_name(int type);
		static const char *get_parameter_type_name(int type);
		static int get_option(const char *name);
		static int get_state_type(const char *name);
		static int get_parameter_type(const char *name);
		
		int get_option(int option) const;
		void set_option(int option,int value);
		
		// states; indexes outside the list give the empty-list results
		int getNumStates() const;
		const char *getStateName(int num) const;
		int getStateType(int num) const;
		int getStateSwitchNumItems(int num) const;
		const char *getStateSwitchItem(int num,int item) const;
		int findState(const char *name) const;
		int findState(const char *name,int slot) const;
		int getState(int num) const;
		void setState(int num,int value);
		int isStateHidden(int num) const { return is_state_hidden(num,this); }
		
		// parameters
		int getNumParameters() const;
		const char *getParameterName(int num) const;
		int getParameterType(int num) const;
		int getParameterSliderLog10(int num) const;
		int getParameterSliderMinExpand(int num) const;
		int getParameterSliderMaxExpand(int num) const;
		int getParameterSwitchNumItems(int num) const;
		const char *getParameterSwitchItem(int num,int item) const;
		int findParameter(const char *name) const;
		int findParameter(const char *name,int slot) const;
		
		int getParameterInt(int num) const;
		int getParameterIntMinValue(int num) const;
		int getParameterIntMaxValue(int num) const;
		float getParameterFloat(int num) const;
		float getParameterFloatMinValue(int num) const;
		float getParameterFloatMaxValue(int num) const;
		int getParameterToggle(int num) const;
		int getParameterSwitch(int num) const;
		const char *getParameterString(int num) const;
		const vec4 &getParameterColor(int num) const;
		
		void setParameterInt(int num,int value);
		void setParameterFloat(int num,float value);
		void setParameterToggle(int num,int value);
		void setParameterSwitch(int num,int value);
		void setParameterString(int num,const char *value);
		void setParameterColor(int num,const vec4 &value);
		
		int isParameterHidden(int num) const { return is_parameter_hidden(num,this); }
		
		// the library element
		int load(const Xml *xml);
		int save(Xml *xml) const;
		int load_conditions(const Xml *xml,Vector<PCondition> &conditions) const;
		int save_conditions(Xml *xml,const Vector<PCondition> &conditions) const;
		
		// the own values in world and node files and in saved states
		int loadWorld(const Xml *xml);
		int saveWorld(Xml *xml) const;
		int saveState(const Stream &stream) const;
		int restoreState(const Stream &stream);
		
		// the own lists (tests, tools)
		int getNumOwnStates() const { return states.size(); }
		int getNumOwnParameters() const { return parameters.size(); }
		
	private:
		
		Property(const Property&) = delete;
		Property &operator=(const Property&) = delete;
		
		const Property *get_state_parent() const;
		const Property *get_parameter_parent() const;
		const PState *get_state(int num) const;
		const PParameter *get_parameter(int num) const;
		// the nearest own entry up the chain
		const PState *find_own_state(int num) const;
		const PParameter *find_own_parameter(int num) const;
		
		void copy_parent_states();
		void clear_parent_states();
		void copy_parent_parameters();
		void clear_parent_parameters();
		
		// the own entry for a setter, copying the ancestor's list first
		PParameter *begin_set_parameter(int num,int &parent_num);
		void end_set_parameter(PParameter *parameter,int own);
		
		int get_condition(const PCondition &condition,const Property *owner) const;
		int is_state_hidden(int num,const Property *owner) const;
		int is_parameter_hidden(int num,const Property *owner) const;
		
		int find_cached(const char *name,int slot,int parameter) const;
		
		int load_state(const Xml *xml);
		int load_parameter(const Xml *xml);
		
		mutable std::atomic<int> spin;
		unsigned char flags;
		String name;
		Property *parent;
		Vector<Property*> childs;
		int option_mask;
		int option_values;
		Vector<PState> states;
		Vector<PParameter> parameters;
		mutable Vector<int> state_cache;
		mutable Vector<int> parameter_cache;
		String description;
};

#endif /* __VELMORA_PROPERTY_H__ */
