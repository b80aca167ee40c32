/* UserInterface: reading the elements, resolving names, Tab rings, the
 * dictionary and the queries.
 *
 * Sections: name tables, lifecycle and queries, loading, elements, rings.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Xml.h"
#include "math/Transform.h"
#include "engine/App.h"
#include "gui/Gui.h"
#include "gui/UserInterface.h"
#include "gui/containers/WidgetVBox.h"
#include "gui/containers/WidgetHBox.h"
#include "gui/widgets/WidgetVPaned.h"
#include "gui/widgets/WidgetHPaned.h"
#include "gui/containers/WidgetGridBox.h"
#include "gui/containers/WidgetGroupBox.h"
#include "gui/containers/WidgetTabBox.h"
#include "gui/containers/WidgetScrollBox.h"
#include "gui/dialogs/WidgetDialog.h"
#include "gui/widgets/WidgetLabel.h"
#include "gui/widgets/WidgetSprite.h"
#include "gui/widgets/WidgetCanvas.h"
#include "gui/widgets/WidgetIcon.h"
#include "gui/widgets/WidgetButton.h"
#include "gui/widgets/WidgetCheckBox.h"
#include "gui/widgets/WidgetComboBox.h"
#include "gui/widgets/WidgetMenuBar.h"
#include "gui/widgets/WidgetMenuBox.h"
#include "gui/widgets/WidgetListBox.h"
#include "gui/widgets/WidgetTreeBox.h"
#include "gui/widgets/WidgetVSpacer.h"
#include "gui/widgets/WidgetHSpacer.h"
#include "gui/widgets/WidgetVSlider.h"
#include "gui/widgets/WidgetHSlider.h"
#include "gui/widgets/WidgetVScroll.h"
#include "gui/widgets/WidgetHScroll.h"
#include "gui/widgets/WidgetSpinBox.h"
#include "gui/widgets/WidgetEditLine.h"
#include "gui/widgets/WidgetEditText.h"

/******************************************************************************\
*
* Name tables
*
\******************************************************************************/

/*
 */
struct NameValue {
	const char *name;
	int value;
};

static const NameValue align_names[] = {
	{ "center", GUI_ALIGN_CENTER }, { "left", GUI_ALIGN_LEFT }, { "right", GUI_ALIGN_RIGHT }, { "top", GUI_ALIGN_TOP },
	{ "bottom", GUI_ALIGN_BOTTOM }, { "expand", GUI_ALIGN_EXPAND }, { "overlap", GUI_ALIGN_OVERLAP }, { "background", GUI_ALIGN_BACKGROUND },
};

static const char *callback_names[] = {
	"show", "focus_in", "focus_out", "changed", "clicked", "double_clicked", "pressed", "key_pressed", "enter", "leave", "drag_drop",
};

static const NameValue key_names[] = {
	{ "esc", APP_KEY_ESC }, { "tab", APP_KEY_TAB }, { "backspace", APP_KEY_BACKSPACE }, { "return", APP_KEY_RETURN },
	{ "delete", APP_KEY_DELETE }, { "insert", APP_KEY_INSERT }, { "home", APP_KEY_HOME }, { "end", APP_KEY_END },
	{ "pgup", APP_KEY_PGUP }, { "pgdown", APP_KEY_PGDOWN }, { "left", APP_KEY_LEFT }, { "right", APP_KEY_RIGHT },
	{ "up", APP_KEY_UP }, { "down", APP_KEY_DOWN }, { "f1", APP_KEY_F1 }, { "f2", APP_KEY_F1 + 1 }, { "f3", APP_KEY_F1 + 2 },
	{ "f4", APP_KEY_F1 + 3 }, { "f5", APP_KEY_F1 + 4 }, { "f6", APP_KEY_F1 + 5 }, { "f7", APP_KEY_F1 + 6 }, { "f8", APP_KEY_F1 + 7 },
	{ "f9", APP_KEY_F1 + 8 }, { "f10", APP_KEY_F1 + 9 }, { "f11", APP_KEY_F1 + 10 }, { "f12", APP_KEY_F1 + 11 },
};

static const NameValue flag_names[] = {
	{ "log10", GUI_ATTACH_LOG10 }, { "min_expand", GUI_ATTACH_MIN_EXPAND }, { "max_expand", GUI_ATTACH_MAX_EXPAND },
	{ "expand", GUI_ATTACH_MIN_EXPAND | GUI_ATTACH_MAX_EXPAND },
};

static const NameValue validator_names[] = {
	{ "any", GUI_VALIDATOR_ANY }, { "int", GUI_VALIDATOR_INT }, { "uint", GUI_VALIDATOR_UINT }, { "float", GUI_VALIDATOR_FLOAT },
};

static const NameValue text_align_names[] = {
	{ "center", GUI_ALIGN_CENTER }, { "left", GUI_ALIGN_LEFT }, { "right", GUI_ALIGN_RIGHT },
};

template <int N> static int find_name(const NameValue (&table)[N],const char *name,int &value) {
	for(int i = 0; i < N; i++) {
		if(strcmp(table[i].name,name) == 0) {
			value = table[i].value;
			return 1;
		}
	}
	return 0;
}

// items separated by commas and/or white space; two commas give an empty item
static void split_list(const Xml *xml,const char *text,Vector<String> &items) {
	items.clear();
	String item;
	int last_comma = 0;
	for(const char *s = text; *s; s++) {
		char c = *s;
		if(c == ' ' || c == '\t' || c == '\r' || c == '\n') {
			if(item.size()) {
				items.append(String(xml->decode(item.get()).get()));
				item.clear();
				last_comma = 0;
			}
			continue;
		}
		if(c == ',') {
			if(item.size() || last_comma) items.append(String(xml->decode(item.get()).get()));
			item.clear();
			last_comma = 1;
			continue;
		}
		item.append(c);
		last_comma = 0;
	}
	if(item.size()) items.append(String(xml->decode(item.get()).get()));
}

int UserInterface::get_align(const char *name) const {
	int value = 0;
	if(find_name(align_names,name,value)) return value;
	Log::error("UserInterface::get_align(): unknown align \"%s\"\n",name);
	return 0;
}

int UserInterface::get_callback(const char *name) const {
	for(int i = 0; i < (int)(sizeof(callback_names) / sizeof(callback_names[0])); i++) {
		if(strcmp(callback_names[i],name) == 0) return i;
	}
	Log::error("UserInterface::get_callback(): unknown callback \"%s\"\n",name);
	return 0;
}

int UserInterface::get_key(const char *name) const {
	if(name[0] && name[1] == 0) {
		unsigned char c = (unsigned char)name[0];
		if(c >= 'A' && c <= 'Z') c = (unsigned char)(c - 'A' + 'a');
		return c;
	}
	int value = 0;
	if(find_name(key_names,name,value)) return value;
	Log::error("UserInterface::get_key(): unknown key \"%s\"\n",name);
	return 0;
}

int UserInterface::get_flags(const char *name) const {
	int value = 0;
	if(find_name(flag_names,name,value)) return value;
	Log::error("UserInterface::get_flags(): unknown flags \"%s\"\n",name);
	return 0;
}

/******************************************************************************\
*
* Lifecycle and queries
*
\******************************************************************************/

/*
 */
UserInterface::UserInterface(Gui *gui,const char *name) : gui(gui), num_fonts(0) {
	for(int i = 0; i < NUM_FONTS; i++) {
		fonts[i].size = 0;
		fonts[i].color = vec4(0.0f,0.0f,0.0f,1.0f);
	}
	load(name);
}

UserInterface::~UserInterface() {
	clear();
}

void UserInterface::clear() {
	for(int i = 0; i < widgets.size(); i++) {
		delete widgets[i]->widget;
		delete widgets[i];
	}
	widgets.clear();
}

const UserInterface::UIWidget *UserInterface::get_entry(int num,const char *func) const {
	if(num >= 0 && num < widgets.size()) return widgets[num];
	// scripts reach the queries with any number
	Log::error("UserInterface::%s(): bad widget number %d\n",func,num);
	return nullptr;
}

const UserInterface::Callback *UserInterface::get_record(int num,int callback,const char *func) const {
	const UIWidget *e = get_entry(num,func);
	if(e == nullptr) return nullptr;
	if(callback >= 0 && callback < e->callbacks.size()) return &e->callbacks[callback];
	Log::error("UserInterface::%s(): bad callback number %d\n",func,callback);
	return nullptr;
}

Widget *UserInterface::getWidget(int num) const {
	const UIWidget *e = get_entry(num,"getWidget");
	return e ? e->widget : nullptr;
}

const char *UserInterface::getWidgetName(int num) const {
	const UIWidget *e = get_entry(num,"getWidgetName");
	return e ? e->name.get() : "";
}

const char *UserInterface::getWidgetNext(int num) const {
	const UIWidget *e = get_entry(num,"getWidgetNext");
	return e ? e->next.get() : "";
}

int UserInterface::getWidgetExport(int num) const {
	const UIWidget *e = get_entry(num,"getWidgetExport");
	return e ? e->exported : 0;
}

int UserInterface::getNumCallbacks(int num) const {
	const UIWidget *e = get_entry(num,"getNumCallbacks");
	return e ? e->callbacks.size() : 0;
}

int UserInterface::getCallback(int num,int callback) const {
	const Callback *c = get_record(num,callback,"getCallback");
	return c ? c->type : 0;
}

const char *UserInterface::getCallbackName(int num,int callback) const {
	const Callback *c = get_record(num,callback,"getCallbackName");
	return c ? c->name.get() : "";
}

Widget *UserInterface::getCallbackWidgetData(int num,int callback) const {
	const Callback *c = get_record(num,callback,"getCallbackWidgetData");
	if(c == nullptr || c->widget.size() == 0) return nullptr;
	for(int i = 0; i < widgets.size(); i++) {
		if(widgets[i]->name == c->widget) return widgets[i]->widget;
	}
	Log::error("UserInterface::getCallbackWidgetData(): can't find \"%s\" widget\n",c->widget.get());
	return nullptr;
}

const String &UserInterface::getCallbackStringData(int num,int callback) const {
	const Callback *c = get_record(num,callback,"getCallbackStringData");
	return c ? c->string : String::null;
}

const String &UserInterface::getCallbackVariableData(int num,int callback) const {
	const Callback *c = get_record(num,callback,"getCallbackVariableData");
	return c ? c->variable : String::null;
}

/*
 */
static void set_widget_text(Widget *w,const char *text) {
	switch(w->getType()) {
		case WIDGET_GROUPBOX: static_cast<WidgetGroupBox*>(w)->setText(text); break;
		case WIDGET_WINDOW: case WIDGET_DIALOG: static_cast<WidgetWindow*>(w)->setText(text); break;
		case WIDGET_LABEL: static_cast<WidgetLabel*>(w)->setText(text); break;
		case WIDGET_ICON: static_cast<WidgetIcon*>(w)->setText(text); break;
		case WIDGET_BUTTON: static_cast<WidgetButton*>(w)->setText(text); break;
		case WIDGET_CHECKBOX: static_cast<WidgetCheckBox*>(w)->setText(text); break;
		case WIDGET_EDITLINE: static_cast<WidgetEditLine*>(w)->setText(text); break;
		case WIDGET_EDITTEXT: static_cast<WidgetEditText*>(w)->setText(text); break;
	}
}

static void set_item_text(Widget *w,int item,const char *text) {
	switch(w->getType()) {
		case WIDGET_TABBOX: static_cast<WidgetTabBox*>(w)->setTabText(item,text); break;
		case WIDGET_COMBOBOX: static_cast<WidgetComboBox*>(w)->setItemText(item,text); break;
		case WIDGET_MENUBAR: static_cast<WidgetMenuBar*>(w)->setItemText(item,text); break;
		case WIDGET_MENUBOX: static_cast<WidgetMenuBox*>(w)->setItemText(item,text); break;
		case WIDGET_LISTBOX: static_cast<WidgetListBox*>(w)->setItemText(item,text); break;
		case WIDGET_TREEBOX: static_cast<WidgetTreeBox*>(w)->setItemText(item,text); break;
	}
}

void UserInterface::update() {
	if(gui == nullptr) return;
	for(int i = 0; i < widgets.size(); i++) {
		UIWidget *e = widgets[i];
		if(e->widget == nullptr) continue;
		if(e->tooltip.size()) e->widget->setTooltip(gui->translate(e->tooltip.get()));
		if(e->text.size()) set_widget_text(e->widget,gui->translate(e->text.get()));
		for(int j = 0; j < e->texts.size(); j++) {
			if(e->texts[j].size()) set_item_text(e->widget,j,gui->translate(e->texts[j].get()));
		}
	}
}

/******************************************************************************\
*
* Loading
*
\******************************************************************************/

/*
 */
int UserInterface::load(const char *name) {
	if(name == nullptr) name = "";
	Xml xml;
	if(xml.load(name) == 0) {
		Log::error("UserInterface::load(): can't open \"%s\" file\n",name);
		return 0;
	}
	if(xml.getName() != "ui" || xml.isArg("version") == 0 || xml.getArg("version").size() == 0) {
		Log::error("UserInterface::load(): bad ui file \"%s\"\n",name);
		return 0;
	}
	int first = widgets.size();
	num_fonts = 0;
	parse(&xml,nullptr);
	num_fonts = 0;
	
	// Tab rings below the widgets without a parent
	for(int i = first; i < widgets.size(); i++) {
		if(widgets[i]->widget->getParent() == nullptr) create_switch_group(widgets[i]->widget);
	}
	
	// names, focus successors and attaches
	Map<String,Widget*> names;
	for(int i = first; i < widgets.size(); i++) {
		UIWidget *e = widgets[i];
		if(e->name.size() == 0) continue;
		if(names.find(e->name) != names.end()) Log::error("UserInterface::load(): \"%s\" name is already defined\n",e->name.get());
		else names.append(e->name,e->widget);
	}
	for(int i = first; i < widgets.size(); i++) {
		UIWidget *e = widgets[i];
		if(e->next.size() == 0) continue;
		Map<String,Widget*>::Iterator it = names.find(e->next);
		if(it != names.end()) e->widget->setNextFocus(it->data);
		else Log::error("UserInterface::load(): can't find \"%s\" widget\n",e->next.get());
	}
	for(int i = first; i < widgets.size(); i++) {
		UIWidget *e = widgets[i];
		for(int j = 0; j < e->attaches.size(); j++) {
			const Attach &a = e->attaches[j];
			Map<String,Widget*>::Iterator it = names.find(a.name);
			if(it == names.end()) {
				Log::error("UserInterface::load(): can't find \"%s\" widget\n",a.name.get());
				continue;
			}
			int multiplier = a.xml->isArg("multiplier") ? a.xml->getIntArg("multiplier") : 1;
			String format = a.xml->isArg("format") ? a.xml->getArg("format") : String((multiplier == 1) ? "%d" : "%g");
			int flags = 0;
			if(a.xml->isArg("flags")) {
				Vector<String> list;
				split_list(a.xml,a.xml->getArg("flags").get(),list);
				for(int k = 0; k < list.size(); k++) flags |= get_flags(list[k].get());
			}
			e->widget->addAttach(it->data,format.get(),multiplier,flags);
		}
		e->attaches.clear();
	}
	update();
	xml.printUnusedData(name);
	return 1;
}

/******************************************************************************\
*
* Elements
*
\******************************************************************************/

/*
 */
static int is_widget_element(const char *name) {
	static const char *names[] = {
		"vbox", "hbox", "vpaned", "hpaned", "gridbox", "groupbox", "tabbox", "scrollbox", "window", "dialog",
		"label", "sprite", "canvas", "icon", "button", "checkbox", "combobox", "menubar", "menubox", "listbox",
		"treebox", "vspacer", "hspacer", "vslider", "hslider", "vscroll", "hscroll", "spinbox", "editline", "edittext",
	};
	for(const char *n : names) {
		if(strcmp(n,name) == 0) return 1;
	}
	return 0;
}

static int is_container(int type) {
	switch(type) {
		case WIDGET_VBOX: case WIDGET_HBOX: case WIDGET_VPANED: case WIDGET_HPANED: case WIDGET_GRIDBOX:
		case WIDGET_GROUPBOX: case WIDGET_SCROLLBOX: case WIDGET_WINDOW: case WIDGET_DIALOG: return 1;
	}
	return 0;
}

// the first child of a name, quietly: most elements have no such child
static const Xml *find_child(const Xml *xml,const char *name) {
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		if(x->getName() == name) return x;
	}
	return nullptr;
}

// the element's inner markup, as written: its own compact text without the
// outer tags (attribute values are written escaped, so '>' ends the tag)
static String inner_markup(const Xml *xml) {
	if(xml->getNumChilds() == 0) return xml->getData();
	String all = xml->getSubTree().get();
	const char *s = all.get();
	const char *open = strchr(s,'>');
	const char *close = strrchr(s,'<');
	if(open == nullptr || close == nullptr || close <= open || open[-1] == '/') return xml->getData();
	String ret;
	ret.append(open + 1,(int)(close - open - 1));
	return ret;
}

void UserInterface::parse(const Xml *xml,UIWidget *parent) {
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		const char *name = x->getName().get();
		if(strcmp(name,"font") == 0) parse_font(x,parent);
		else if(is_widget_element(name)) parse_element(x,parent);
		else if(strcmp(name,"text") && strcmp(name,"attach") && strcmp(name,"callback") && strcmp(name,"tooltip") && strcmp(name,"data")) {
			Log::error("UserInterface::parse(): unknown node \"%s\"\n",name);
		}
	}
}

void UserInterface::parse_font(const Xml *xml,UIWidget *parent) {
	Font f;
	f.size = gui ? gui->getDefaultSize() : 0;
	f.color = gui ? gui->getDefaultColor() : vec4(1.0f,1.0f,1.0f,1.0f);
	if(xml->isArg("face")) f.face = xml->getArg("face");
	if(xml->isArg("size")) f.size = xml->getIntArg("size");
	if(xml->isArg("color") && gui) f.color = gui->getColor(xml->getArg("color").get());
	if(num_fonts >= NUM_FONTS) {
		// the stack holds 32: deeper content is read with the 32nd font
		Log::error("UserInterface::parse_font(): too many nested fonts\n");
		parse(xml,parent);
		return;
	}
	fonts[num_fonts++] = f;
	parse(xml,parent);
	num_fonts--;
}

void UserInterface::parse_widget(const Xml *xml,UIWidget *e,Widget *w,UIWidget *parent) {
	e->widget = w;
	e->exported = 0;
	if(xml->isArg("name")) e->name = xml->getArg("name");
	if(xml->isArg("next")) e->next = xml->getArg("next");
	if(xml->isArg("align")) {
		Vector<String> list;
		split_list(xml,xml->getArg("align").get(),list);
		int flags = w->getFlags();
		for(int i = 0; i < list.size(); i++) flags |= get_align(list[i].get());
		w->setFlags(flags);
	}
	if(xml->isArg("enabled")) w->setEnabled(xml->getBoolArg("enabled"));
	if(xml->isArg("hidden")) w->setHidden(xml->getBoolArg("hidden"));
	if(xml->isArg("pos_x")) w->setPosition(xml->getIntArg("pos_x"),w->getPositionY());
	if(xml->isArg("pos_y")) w->setPosition(w->getPositionX(),xml->getIntArg("pos_y"));
	if(xml->isArg("width")) w->setWidth(xml->getIntArg("width"));
	if(xml->isArg("height")) w->setHeight(xml->getIntArg("height"));
	if(xml->isArg("export")) e->exported = xml->getBoolArg("export");
	if(num_fonts > 0) {
		const Font &f = fonts[num_fonts - 1];
		if(f.face.size()) w->setFont(f.face.get());
		w->setFontSize(f.size);
		w->setFontColor(f.color);
	}
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		const String &name = x->getName();
		if(name == "data") {
			w->setData(inner_markup(x).get());
		} else if(name == "tooltip") {
			String text = inner_markup(x);
			if(x->isArg("translate") && x->getBoolArg("translate") == 0) {
				// an earlier translated tooltip's key would bring it back on update
				e->tooltip.clear();
				w->setTooltip(text.get());
			} else {
				e->tooltip = text;
				w->setTooltip(text.get());
			}
		} else if(name == "attach") {
			Attach a;
			a.name = x->getData();
			a.xml = x;
			e->attaches.append(a);
		} else if(name == "callback") {
			if(x->isArg("type") == 0) {
				Log::error("UserInterface::parse_widget(): can't find callback type\n");
				continue;
			}
			Vector<String> types;
			split_list(x,x->getArg("type").get(),types);
			int key = 0;
			int ctrl = 0;
			int alt = 0;
			int shift = 0;
			int accel = x->isArg("accel_key");
			if(accel) {
				key = get_key(x->getArg("accel_key").get());
				if(x->isArg("accel_ctrl")) ctrl = x->getBoolArg("accel_ctrl");
				if(x->isArg("accel_alt")) alt = x->getBoolArg("accel_alt");
				if(x->isArg("accel_shift")) shift = x->getBoolArg("accel_shift");
			}
			for(int j = 0; j < types.size(); j++) {
				Callback c;
				c.type = get_callback(types[j].get());
				c.name = x->getData();
				if(x->isArg("widget")) c.widget = x->getArg("widget");
				if(x->isArg("string")) c.string = x->getArg("string");
				if(x->isArg("variable")) c.variable = x->getArg("variable");
				if(accel) w->setCallbackAccel(c.type,(unsigned int)key,ctrl,alt,shift);
				e->callbacks.append(c);
			}
		}
	}
	widgets.append(e);
	if(parent && parent->widget) parent->widget->addChild(w,w->getFlags());
}

void UserInterface::parse_text(const Xml *xml,UIWidget *e,Widget *w) {
	const Xml *x = find_child(xml,"text");
	if(x == nullptr) return;
	if(x->isArg("face")) w->setFont(x->getArg("face").get());
	if(x->isArg("size")) w->setFontSize(x->getIntArg("size"));
	if(x->isArg("color") && gui) w->setFontColor(gui->getColor(x->getArg("color").get()));
	if(x->isArg("outline")) w->setFontOutline(x->getBoolArg("outline"));
	if(x->isArg("wrap")) w->setFontWrap(x->getBoolArg("wrap"));
	int rich = x->isArg("rich") ? x->getBoolArg("rich") : 0;
	w->setFontRich(rich);
	String text = rich ? inner_markup(x) : String(x->getData().get());
	int translate = x->isArg("translate") ? x->getBoolArg("translate") : 1;
	if(translate) e->text = text;
	set_widget_text(w,text.get());
}

void UserInterface::parse_text_align(const Xml *xml,Widget *w) {
	const Xml *x = find_child(xml,"text");
	if(x == nullptr || x->isArg("align") == 0) return;
	int value = 0;
	if(find_name(text_align_names,x->getArg("align").get(),value) == 0) {
		Log::error("UserInterface::parse_align(): unknown text align \"%s\"\n",x->getArg("align").get());
		return;
	}
	if(w->getType() == WIDGET_BUTTON) static_cast<WidgetButton*>(w)->setTextAlign(value);
	else if(w->getType() == WIDGET_ICON) static_cast<WidgetIcon*>(w)->setTextAlign(value);
	else if(w->getType() == WIDGET_WINDOW || w->getType() == WIDGET_DIALOG) static_cast<WidgetWindow*>(w)->setTextAlign(value);
}

void UserInterface::parse_face(const Xml *x,Widget *w) {
	if(x->isArg("face")) w->setFont(x->getArg("face").get());
	if(x->isArg("size")) w->setFontSize(x->getIntArg("size"));
	if(x->isArg("color") && gui) w->setFontColor(gui->getColor(x->getArg("color").get()));
}

void UserInterface::parse_items(const Xml *xml,UIWidget *e,Widget *w) {
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		if(x->getName() != "text") continue;
		parse_face(x,w);
		String text = x->getData();
		int translate = x->isArg("translate") ? x->getBoolArg("translate") : 1;
		e->texts.append(translate ? text : String());
		int item = 0;
		switch(w->getType()) {
			case WIDGET_COMBOBOX: {
				WidgetComboBox *c = static_cast<WidgetComboBox*>(w);
				c->addItem(text.get(),-1);
				item = c->getNumItems() - 1;
				if(x->isArg("texture")) c->setItemTexture(item,x->getIntArg("texture"));
				break;
			}
			case WIDGET_LISTBOX: {
				WidgetListBox *l = static_cast<WidgetListBox*>(w);
				l->addItem(text.get(),-1);
				item = l->getNumItems() - 1;
				if(x->isArg("texture")) l->setItemTexture(item,x->getIntArg("texture"));
				break;
			}
			case WIDGET_TREEBOX: {
				WidgetTreeBox *t = static_cast<WidgetTreeBox*>(w);
				item = t->addItem(text.get(),-1);
				if(x->isArg("texture")) t->setItemTexture(item,x->getIntArg("texture"));
				break;
			}
			case WIDGET_MENUBOX: {
				WidgetMenuBox *m = static_cast<WidgetMenuBox*>(w);
				m->addItem(text.get(),-1);
				item = m->getNumItems() - 1;
				if(x->isArg("enabled")) m->setItemEnabled(item,x->getBoolArg("enabled"));
				if(x->isArg("texture")) m->setItemTexture(item,x->getIntArg("texture"));
				if(x->isArg("separator")) m->setItemSeparator(item,x->getBoolArg("separator"));
				break;
			}
		}
	}
}

template <class T> static void set_space(T *w,int x,int y) {
	w->setSpace(x,y);
}

void UserInterface::parse_space(const Xml *xml,Widget *w) {
	int x = xml->isArg("space_x") ? xml->getIntArg("space_x") : 0;
	int y = xml->isArg("space_y") ? xml->getIntArg("space_y") : 0;
	if(xml->isArg("space")) x = y = xml->getIntArg("space");
	switch(w->getType()) {
		case WIDGET_VBOX: case WIDGET_HBOX: case WIDGET_GRIDBOX: set_space(static_cast<WidgetVBox*>(w),x,y); break;
		case WIDGET_GROUPBOX: set_space(static_cast<WidgetGroupBox*>(w),x,y); break;
		case WIDGET_TABBOX: set_space(static_cast<WidgetTabBox*>(w),x,y); break;
		case WIDGET_SCROLLBOX: set_space(static_cast<WidgetScrollBox*>(w),x,y); break;
		case WIDGET_WINDOW: case WIDGET_DIALOG: set_space(static_cast<WidgetWindow*>(w),x,y); break;
		case WIDGET_MENUBOX: set_space(static_cast<WidgetMenuBox*>(w),x,y); break;
	}
}

void UserInterface::parse_layer(const Xml *x,Widget *w,int layer) {
	WidgetSprite *s = static_cast<WidgetSprite*>(w);
	if(x->isArg("color") && gui) s->setLayerColor(layer,gui->getColor(x->getArg("color").get()));
	if(x->isArg("texture")) s->setLayerTexture(layer,x->getArg("texture").get());
	float sx = x->isArg("scale_x") ? x->getFloatArg("scale_x") : 1.0f;
	float sy = x->isArg("scale_y") ? x->getFloatArg("scale_y") : 1.0f;
	if(x->isArg("scale")) sx = sy = x->getFloatArg("scale");
	float tx = x->isArg("translate_x") ? x->getFloatArg("translate_x") : 0.0f;
	float ty = x->isArg("translate_y") ? x->getFloatArg("translate_y") : 0.0f;
	if(x->isArg("translate")) tx = ty = x->getFloatArg("translate");
	s->setLayerTransform(layer,translate(tx,ty,1.0f) * scale(sx,sy,1.0f));
}

void UserInterface::parse_tabbox(const Xml *xml,UIWidget *e,Widget *w) {
	WidgetTabBox *t = static_cast<WidgetTabBox*>(w);
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		if(x->getName() != "tab") continue;
		const Xml *text = find_child(x,"text");
		String caption;
		int translate = 0;
		if(text) {
			caption = text->getData();
			translate = text->isArg("translate") ? text->getBoolArg("translate") : 1;
		}
		e->texts.append(translate ? caption : String());
		t->addTab(caption.get());
		parse(x,e);
	}
}

void UserInterface::parse_menubar(const Xml *xml,UIWidget *e,Widget *w) {
	WidgetMenuBar *bar = static_cast<WidgetMenuBar*>(w);
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		if(x->getName() != "menu") continue;
		String caption;
		int translate = 1;
		for(int j = 0; j < x->getNumChilds(); j++) {
			const Xml *text = x->getChild(j);
			if(text->getName() != "text") continue;
			parse_face(text,w);
			caption = text->getData();
			translate = text->isArg("translate") ? text->getBoolArg("translate") : 1;
		}
		WidgetMenuBox *box = nullptr;
		const Xml *m = find_child(x,"menubox");
		if(m) {
			UIWidget *entry = parse_element(m,nullptr);
			if(entry) box = static_cast<WidgetMenuBox*>(entry->widget);
		}
		e->texts.append(translate ? caption : String());
		bar->addItem((translate && gui) ? gui->translate(caption.get()) : caption.get(),box);
	}
}

/*
 */
UserInterface::UIWidget *UserInterface::parse_element(const Xml *xml,UIWidget *parent) {
	const String &name = xml->getName();
	Widget *w = nullptr;
	if(name == "vbox") w = new WidgetVBox(gui,0,0);
	else if(name == "hbox") w = new WidgetHBox(gui,0,0);
	else if(name == "vpaned") w = new WidgetVPaned(gui);
	else if(name == "hpaned") w = new WidgetHPaned(gui);
	else if(name == "gridbox") w = new WidgetGridBox(gui,2,0,0);
	else if(name == "groupbox") w = new WidgetGroupBox(gui,"",0,0);
	else if(name == "tabbox") w = new WidgetTabBox(gui,0,0);
	else if(name == "scrollbox") w = new WidgetScrollBox(gui,0,0);
	else if(name == "window") w = new WidgetWindow(gui,nullptr);
	else if(name == "dialog") w = new WidgetDialog(gui,nullptr);
	else if(name == "label") w = new WidgetLabel(gui,"");
	else if(name == "sprite") w = new WidgetSprite(gui,nullptr);
	else if(name == "canvas") w = new WidgetCanvas(gui);
	else if(name == "icon") w = new WidgetIcon(gui,nullptr);
	else if(name == "button") w = new WidgetButton(gui,"");
	else if(name == "checkbox") w = new WidgetCheckBox(gui,"");
	else if(name == "combobox") w = new WidgetComboBox(gui);
	else if(name == "menubar") w = new WidgetMenuBar(gui);
	else if(name == "menubox") w = new WidgetMenuBox(gui);
	else if(name == "listbox") w = new WidgetListBox(gui);
	else if(name == "treebox") w = new WidgetTreeBox(gui);
	else if(name == "vspacer") w = new WidgetVSpacer(gui);
	else if(name == "hspacer") w = new WidgetHSpacer(gui);
	else if(name == "vslider") w = new WidgetVSlider(gui,0,100,0);
	else if(name == "hslider") w = new WidgetHSlider(gui,0,100,0);
	else if(name == "vscroll") w = new WidgetVScroll(gui,100,10,1,0);
	else if(name == "hscroll") w = new WidgetHScroll(gui,100,10,1,0);
	else if(name == "spinbox") w = new WidgetSpinBox(gui,0,100,0);
	else if(name == "editline") w = new WidgetEditLine(gui,"");
	else if(name == "edittext") w = new WidgetEditText(gui,"");
	if(w == nullptr) {
		Log::error("UserInterface::parse(): can't create \"%s\" widget\n",name.get());
		return nullptr;
	}
	UIWidget *e = new UIWidget();
	parse_widget(xml,e,w,parent);
	
	int type = w->getType();
	switch(type) {
		case WIDGET_VBOX: case WIDGET_HBOX: case WIDGET_GRIDBOX: {
			WidgetVBox *box = static_cast<WidgetVBox*>(w);
			parse_space(xml,w);
			if(xml->isArg("background")) box->setBackground(xml->getBoolArg("background"));
			if(type == WIDGET_GRIDBOX) {
				WidgetGridBox *grid = static_cast<WidgetGridBox*>(w);
				if(xml->isArg("columns")) grid->setNumColumns(xml->getIntArg("columns"));
				if(xml->isArg("ratio")) {
					int n = grid->getNumColumns();
					if(n > 0 && n <= 4096) {
						Vector<int> ratios;
						ratios.resize(n);
						for(int i = 0; i < n; i++) ratios[i] = 0;
						xml->getIntArrayArg("ratio",ratios.get(),n);
						for(int i = 0; i < n; i++) grid->setColumnRatio(i,ratios[i]);
					}
				}
			}
			break;
		}
		case WIDGET_VPANED: case WIDGET_HPANED:
			if(xml->isArg("value")) static_cast<WidgetVPaned*>(w)->setValue(xml->getIntArg("value"));
			break;
		case WIDGET_GROUPBOX:
			parse_space(xml,w);
			if(xml->isArg("background")) static_cast<WidgetGroupBox*>(w)->setBackground(xml->getBoolArg("background"));
			parse_text(xml,e,w);
			break;
		case WIDGET_WINDOW: case WIDGET_DIALOG: {
			WidgetWindow *window = static_cast<WidgetWindow*>(w);
			parse_space(xml,w);
			if(xml->isArg("moveable")) window->setMoveable(xml->getBoolArg("moveable"));
			if(xml->isArg("sizeable")) window->setSizeable(xml->getBoolArg("sizeable"));
			if(xml->isArg("titleable")) window->setTitleable(xml->getBoolArg("titleable"));
			if(xml->isArg("blendable")) window->setBlendable(xml->getBoolArg("blendable"));
			if(xml->isArg("floatable")) window->setFloatable(xml->getBoolArg("floatable"));
			if(xml->isArg("snap_distance")) window->setSnapDistance(xml->getIntArg("snap_distance"));
			parse_text(xml,e,w);
			parse_text_align(xml,w);
			break;
		}
		case WIDGET_TABBOX:
			parse_space(xml,w);
			parse_tabbox(xml,e,w);
			break;
		case WIDGET_SCROLLBOX: {
			WidgetScrollBox *s = static_cast<WidgetScrollBox*>(w);
			parse_space(xml,w);
			if(xml->isArg("henabled")) s->setHScrollEnabled(xml->getIntArg("henabled"));
			if(xml->isArg("venabled")) s->setVScrollEnabled(xml->getIntArg("venabled"));
			if(xml->isArg("hhidden")) s->setHScrollHidden(xml->getIntArg("hhidden"));
			if(xml->isArg("vhidden")) s->setVScrollHidden(xml->getIntArg("vhidden"));
			break;
		}
		case WIDGET_LABEL: case WIDGET_EDITTEXT:
			if(type == WIDGET_EDITTEXT && xml->isArg("editable")) static_cast<WidgetEditText*>(w)->setEditable(xml->getBoolArg("editable"));
			parse_text(xml,e,w);
			break;
		case WIDGET_SPRITE:
			parse_layer(xml,w,0);
			for(int i = 0; i < xml->getNumChilds(); i++) {
				const Xml *x = xml->getChild(i);
				if(x->getName() == "layer") parse_layer(x,w,static_cast<WidgetSprite*>(w)->addLayer());
			}
			break;
		case WIDGET_ICON: {
			WidgetIcon *icon = static_cast<WidgetIcon*>(w);
			if(xml->isArg("toggleable")) icon->setToggleable(xml->getBoolArg("toggleable"));
			if(xml->isArg("toggled")) icon->setToggled(xml->getBoolArg("toggled"));
			if(xml->isArg("texture")) icon->setTexture(xml->getArg("texture").get());
			parse_text(xml,e,w);
			parse_text_align(xml,w);
			break;
		}
		case WIDGET_BUTTON: {
			WidgetButton *b = static_cast<WidgetButton*>(w);
			if(xml->isArg("background")) b->setBackground(xml->getBoolArg("background"));
			if(xml->isArg("toggleable")) b->setToggleable(xml->getBoolArg("toggleable"));
			if(xml->isArg("toggled")) b->setToggled(xml->getBoolArg("toggled"));
			if(xml->isArg("texture")) b->setTexture(xml->getArg("texture").get());
			parse_text(xml,e,w);
			parse_text_align(xml,w);
			break;
		}
		case WIDGET_CHECKBOX:
			if(xml->isArg("checked")) static_cast<WidgetCheckBox*>(w)->setChecked(xml->getBoolArg("checked"));
			parse_text(xml,e,w);
			break;
		case WIDGET_COMBOBOX:
			if(xml->isArg("texture")) static_cast<WidgetComboBox*>(w)->setTexture(xml->getArg("texture").get());
			parse_items(xml,e,w);
			break;
		case WIDGET_MENUBAR:
			parse_menubar(xml,e,w);
			break;
		case WIDGET_MENUBOX:
			parse_space(xml,w);
			if(xml->isArg("texture")) static_cast<WidgetMenuBox*>(w)->setTexture(xml->getArg("texture").get());
			parse_items(xml,e,w);
			break;
		case WIDGET_LISTBOX:
			if(xml->isArg("multi_selection")) static_cast<WidgetListBox*>(w)->setMultiSelection(xml->getBoolArg("multi_selection"));
			if(xml->isArg("texture")) static_cast<WidgetListBox*>(w)->setTexture(xml->getArg("texture").get());
			parse_items(xml,e,w);
			break;
		case WIDGET_TREEBOX: {
			WidgetTreeBox *t = static_cast<WidgetTreeBox*>(w);
			if(xml->isArg("editable")) t->setEditable(xml->getBoolArg("editable"));
			if(xml->isArg("multi_selection")) t->setMultiSelection(xml->getBoolArg("multi_selection"));
			if(xml->isArg("texture")) t->setTexture(xml->getArg("texture").get());
			parse_items(xml,e,w);
			break;
		}
		case WIDGET_VSLIDER: case WIDGET_HSLIDER: {
			WidgetSlider *s = static_cast<WidgetSlider*>(w);
			if(xml->isArg("min")) s->setMinValue(xml->getIntArg("min"));
			if(xml->isArg("max")) s->setMaxValue(xml->getIntArg("max"));
			if(xml->isArg("value")) s->setValue(xml->getIntArg("value"));
			if(type == WIDGET_VSLIDER && xml->isArg("button_height")) static_cast<WidgetVSlider*>(w)->setButtonHeight(xml->getIntArg("button_height"));
			if(type == WIDGET_HSLIDER && xml->isArg("button_width")) static_cast<WidgetHSlider*>(w)->setButtonWidth(xml->getIntArg("button_width"));
			break;
		}
		case WIDGET_VSCROLL: case WIDGET_HSCROLL: {
			WidgetScroll *s = static_cast<WidgetScroll*>(w);
			if(xml->isArg("object")) s->setObjectSize(xml->getIntArg("object"));
			if(xml->isArg("frame")) s->setFrameSize(xml->getIntArg("frame"));
			if(xml->isArg("step")) s->setStepSize(xml->getIntArg("step"));
			if(xml->isArg("value")) s->setValue(xml->getIntArg("value"));
			break;
		}
		case WIDGET_SPINBOX: {
			WidgetSpinBox *s = static_cast<WidgetSpinBox*>(w);
			if(xml->isArg("min")) s->setMinValue(xml->getIntArg("min"));
			if(xml->isArg("max")) s->setMaxValue(xml->getIntArg("max"));
			if(xml->isArg("value")) s->setValue(xml->getIntArg("value"));
			break;
		}
		case WIDGET_EDITLINE: {
			WidgetEditLine *l = static_cast<WidgetEditLine*>(w);
			if(xml->isArg("validator")) {
				int value = 0;
				if(find_name(validator_names,xml->getArg("validator").get(),value)) l->setValidator(value);
				else Log::error("UserInterface::parse_validator(): unknown validator \"%s\"\n",xml->getArg("validator").get());
			}
			if(xml->isArg("editable")) l->setEditable(xml->getBoolArg("editable"));
			if(xml->isArg("password")) l->setPassword(xml->getBoolArg("password"));
			if(xml->isArg("capacity")) l->setCapacity(xml->getIntArg("capacity"));
			parse_text(xml,e,w);
			break;
		}
	}
	if(is_container(type)) parse(xml,e);
	return e;
}

/******************************************************************************\
*
* Tab rings
*
\******************************************************************************/

/*
 */
void UserInterface::get_switch_group(Widget *w,Vector<Widget*> &group,int top) {
	if(w->getType() == WIDGET_TABBOX) {
		(void)top;
		return;
	}
	if(w->getType() == WIDGET_EDITLINE) group.append(w);
	for(int i = 0; i < w->getNumChilds(); i++) {
		Widget *c = w->getChild(i);
		if(c) get_switch_group(c,group,0);
	}
}

void UserInterface::create_switch_group(Widget *w) {
	Vector<Widget*> group;
	get_switch_group(w,group,1);
	if(group.size() >= 2) {
		for(int i = 0; i < group.size(); i++) group[i]->setNextFocus(group[(i + 1) % group.size()]);
		return;
	}
	if(w->getType() == WIDGET_TABBOX) {
		WidgetTabBox *t = static_cast<WidgetTabBox*>(w);
		int current = t->getCurrentTab();
		for(int i = 0; i < t->getNumTabs(); i++) {
			t->setCurrentTab(i);
			for(int j = 0; j < t->getNumChilds(); j++) create_switch_group(t->getChild(j));
		}
		if(current >= 0) t->setCurrentTab(current);
		return;
	}
	for(int i = 0; i < w->getNumChilds(); i++) {
		Widget *c = w->getChild(i);
		if(c) create_switch_group(c);
	}
}
