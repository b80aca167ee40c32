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
		WidgetCheckBox(Gui *gui,const char *text = nullptr);
		~WidgetCheckBox() override;
		
		void setText(const char *text) { this->text = text ? text : ""; }
		const char *getText() const { return text.get(); }
		
		// a grouped box checks on any non-zero state and unchecks only from 1
		void setChecked(int state);
		int isChecked() const { return checked; }
		
		int getNumGroupBoxes() const { return group.size(); }
		WidgetCheckBox *getGroupBox(int num) const { return (num >= 0 && num < group.size()) ? group[num] : nullptr; }
		
		void addAttach(Widget *widget,const char *format = nullptr,int multiplier = 1,int flags = 0) override;
		void removeAttach(Widget *widget) override;
		void checkCallbacks(int x,int y) override;
		int keyPress(unsigned int key) override;
		void arrange() override;
		void render() override;
		
	private:
		int is_grouped(const WidgetCheckBox *box) const;
		
		String text;
		int checked;
		double check_time;
		Vector<WidgetCheckBox*> group;
};

#endif /* __VELMORA_WIDGET_CHECK_BOX_H__ */
