/* WidgetCheckBox: a check box, or a radio box when attached to others.
 *
 * Attached check boxes form a clique in which checking one unchecks the
 * others; the group links are kept apart from the attach records, so enabling
 * one box does not reach the others.
 */

#ifndef __VELMORA_WIDGET_CHECK_BOX_H__
#define __VELMORA_WIDGET_CHECK_BOX_H__

#include "gui/Widget.h"

/*
 */
class WidgetCheckBox : public Widget {
	public:
		WidgetCheckBox(Gui *gui,const char *text = 0);
		virtual ~WidgetCheckBox();
		
		void setText(const char *text) { this->text = text ? text : ""; }
		const char *getText() const { return text.get(); }
		
		// a grouped box checks on any non-zero state and unchecks only from 1
		void setChecked(int state);
		int isChecked() const { return checked; }
		
		int getNumGroupBoxes() const { return group.size(); }
		WidgetCheckBox *getGroupBox(int num) const { return (num >= 0 && num < group.size()) ? group[num] : 0; }
		
		virtual void addAttach(Widget *widget,const char *format = 0,int multiplier = 1,int flags = 0);
		virtual void removeAttach(Widget *widget);
		virtual void checkCallbacks(int x,int y);
		virtual int keyPress(unsigned int key);
		virtual void arrange();
		virtual void render();
		
	private:
		int is_grouped(const WidgetCheckBox *box) const;
		
		String text;
		int checked;
		double check_time;
		Vector<WidgetCheckBox*> group;
};

#endif /* __VELMORA_WIDGET_CHECK_BOX_H__ */
