/* WidgetChildList: the children of a box, in order.
 *
 * Each child keeps its place in the list, so testing and removing a child
 * take no search. A removal leaves a hole that the next read closes: a
 * box whose children are deleted one by one pays one pass, not one per child.
 */

#ifndef __VELMORA_WIDGET_CHILD_LIST_H__
#define __VELMORA_WIDGET_CHILD_LIST_H__

#include "base/Vector.h"
#include "gui/Widget.h"

/*
 */
class WidgetChildList {
	public:
		WidgetChildList() : num_holes(0), num_own_adds(0) { }
		
		int size() const { compact(); return list.size(); }
		Widget *operator[](int num) const { compact(); return list[num]; }
		operator const Vector<Widget*>&() const { compact(); return list; }
		
		// 1 when the widget is in the list, without a search
		int contains(const Widget *widget) const {
			if(widget == nullptr) return 0;
			int num = widget->child_index;
			return (num >= 0 && num < list.size() && list[num] == widget);
		}
		// the place of a child, -1 for none
		int find(const Widget *widget) const {
			if(contains(widget) == 0) return -1;
			compact();
			return widget->child_index;
		}
		
		void append(Widget *widget) {
			widget->child_index = list.size();
			list.append(widget);
			num_adds++;
			num_own_adds++;
		}
		// puts a widget in the place of a child
		void set(int num,Widget *widget) {
			compact();
			list[num] = widget;
			widget->child_index = num;
			num_adds++;
			num_own_adds++;
		}
		
		// widgets put into any child list, and into this one: a widget can
		// only come under a box through an addition
		static long long getNumAdds() { return num_adds; }
		long long getNumOwnAdds() const { return num_own_adds; }
		// takes a child out; the others keep their order
		void remove(Widget *widget) {
			if(contains(widget) == 0) return;
			list[widget->child_index] = nullptr;
			num_holes++;
		}
		void destroy() {
			list.destroy();
			num_holes = 0;
		}
		
	private:
		
		void compact() const {
			if(num_holes == 0) return;
			int num = 0;
			for(int i = 0; i < list.size(); i++) {
				Widget::num_visits++;
				Widget *widget = list[i];
				if(widget == nullptr) continue;
				widget->child_index = num;
				list[num++] = widget;
			}
			list.resize(num);
			num_holes = 0;
		}
		
		mutable Vector<Widget*> list;
		mutable int num_holes;
		long long num_own_adds;
		
		static long long num_adds;
};

#endif /* __VELMORA_WIDGET_CHILD_LIST_H__ */
