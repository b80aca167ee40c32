/* WidgetDialog: a window with a content box above an Ok and a Cancel button.
 *
 * It records which button ended it; the owner takes that over once with
 * isDone(), installs its own GUI_CLICKED callback on the dialog, or replaces
 * the buttons' callbacks. Return, space and Escape act on the buttons while
 * the focus lies inside the dialog.
 */

#ifndef __VELMORA_WIDGET_DIALOG_H__
#define __VELMORA_WIDGET_DIALOG_H__

#include "gui/containers/WidgetWindow.h"
#include "gui/containers/WidgetHBox.h"
#include "gui/widgets/WidgetButton.h"

/*
 */
class WidgetDialog : public WidgetWindow {
	public:
		WidgetDialog(Gui *gui,const char *str = nullptr);
		~WidgetDialog() override;
		
		int isDone();
		int isOkClicked() const { return result == 1; }
		int isCancelClicked() const { return result == -1; }
		
		WidgetButton *getOkButton() const { return ok_button; }
		WidgetButton *getCancelButton() const { return cancel_button; }
		void setOkText(const char *str) const { ok_button->setText(str); }
		const char *getOkText() const { return ok_button->getText(); }
		void setCancelText(const char *str) const { cancel_button->setText(str); }
		const char *getCancelText() const { return cancel_button->getText(); }
		
		void addChild(Widget *widget,int flags = 0) override;
		void removeChild(Widget *widget) override;
		void replaceChild(Widget *new_widget,Widget *old_widget,int flags = 0) override;
		int keyPress(unsigned int key) override;
		int getKeyActivity(unsigned int key) const override;
		
		using WidgetWindow::show;
		// handlers of the dialog's GUI_SHOW and the buttons' GUI_CLICKED
		void show();
		void ok_clicked();
		void cancel_clicked();
		
	protected:
		
		int done;
		int result;
		AutoPtr<WidgetVBox> content_box;
		AutoPtr<WidgetHBox> button_row;
		AutoPtr<WidgetButton> ok_button;
		AutoPtr<WidgetButton> cancel_button;
};

#endif /* __VELMORA_WIDGET_DIALOG_H__ */
