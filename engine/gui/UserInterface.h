/* UserInterface: widget trees read from a user-interface file.
 *
 * Reads the XML grammar in its order of application, keeps one entry per
 * widget (name, focus successor, export flag, declared callbacks and the
 * source texts that follow the dictionary), resolves names, links the edit
 * lines of each top-level widget into Tab rings and answers the queries of
 * the script API. It owns every widget it made.
 */

#ifndef __VELMORA_USER_INTERFACE_H__
#define __VELMORA_USER_INTERFACE_H__

#include "base/String.h"
#include "base/Vector.h"
#include "base/Map.h"
#include "math/Vec4.h"

class Gui;
class Xml;
class Widget;

/*
 */
class UserInterface {
	public:
		UserInterface(Gui *gui,const char *name);
		virtual ~UserInterface();
		
		int load(const char *name);
		// the dictionary again onto every translated text
		void update();
		void clear();
		
		// indices outside the entries log an error and give null, "" or 0
		int getNumWidgets() const { return widgets.size(); }
		Widget *getWidget(int num) const;
		const char *getWidgetName(int num) const;
		const char *getWidgetNext(int num) const;
		int getWidgetExport(int num) const;
		int getNumCallbacks(int num) const;
		int getCallback(int num,int callback) const;
		const char *getCallbackName(int num,int callback) const;
		Widget *getCallbackWidgetData(int num,int callback) const;
		const String &getCallbackStringData(int num,int callback) const;
		const String &getCallbackVariableData(int num,int callback) const;
		
		enum {
			NUM_FONTS = 32,
		};
		
	private:
		
		struct Callback {
			int type;
			String name;
			String widget;
			String string;
			String variable;
		};
		struct Attach {
			String name;
			const Xml *xml;
		};
		struct Font {
			String face;
			int size;
			vec4 color;
		};
		struct UIWidget {
			UIWidget() : widget(nullptr), exported(0) { }
			String name;
			String next;
			String text;
			String tooltip;
			Vector<String> texts;
			Vector<Attach> attaches;
			Vector<Callback> callbacks;
			Widget *widget;
			int exported;
		};
		
		const UIWidget *get_entry(int num,const char *func) const;
		const Callback *get_record(int num,int callback,const char *func) const;
		
		// element readers
		void parse(const Xml *xml,UIWidget *parent);
		void parse_font(const Xml *xml,UIWidget *parent);
		UIWidget *parse_element(const Xml *xml,UIWidget *parent);
		void parse_widget(const Xml *xml,UIWidget *entry,Widget *widget,UIWidget *parent);
		void parse_text(const Xml *xml,UIWidget *entry,Widget *widget);
		void parse_text_align(const Xml *xml,Widget *widget);
		void parse_face(const Xml *xml,Widget *widget);
		void parse_items(const Xml *xml,UIWidget *entry,Widget *widget);
		void parse_space(const Xml *xml,Widget *widget);
		void parse_layer(const Xml *xml,Widget *widget,int layer);
		void parse_tabbox(const Xml *xml,UIWidget *entry,Widget *widget);
		void parse_menubar(const Xml *xml,UIWidget *entry,Widget *widget);
		
		// name tables
		int get_align(const char *name) const;
		int get_callback(const char *name) const;
		int get_key(const char *name) const;
		int get_flags(const char *name) const;
		
		// Tab rings
		void create_switch_group(Widget *widget);
		void get_switch_group(Widget *widget,Vector<Widget*> &group,int top);
		
		Gui *gui;
		Font fonts[NUM_FONTS];
		int num_fonts;
		Vector<UIWidget*> widgets;
};

#endif /* __VELMORA_USER_INTERFACE_H__ */
