/* WidgetDialogMessage: a dialog whose content is one message label.
 */

#ifndef __VELMORA_WIDGET_DIALOG_MESSAGE_H__
#define __VELMORA_WIDGET_DIALOG_MESSAGE_H__

#include "gui/dialogs/WidgetDialog.h"
#include "gui/widgets/WidgetLabel.h"

/*
 */
class WidgetDialogMessage : public WidgetDialog {
	public:
		/* The constructor uses str twice, as the window title and as the label's text. With null
		   the title becomes the translated "Message Dialog". */
		WidgetDialogMessage(Gui *gui,const char *str = nullptr);
		~WidgetDialogMessage() override;
		
		/* Changes the label only; the title keeps the text it got in the constructor. */
		void setMessageText(const char *str) { label->setText(str); }
		const char *getMessageText() const { return label->getText(); }
		void setMessageFont(const char *name) { label->setFont(name); }
		void setMessageFontSize(int size) { label->setFontSize(size); }
		void setMessageFontColor(const vec4 &color) { label->setFontColor(color); }
		void setMessageFontRich(int rich) { label->setFontRich(rich); }
		
	private:
		
		/* Made in the constructor and used by the setters above without a null test. */
		AutoPtr<WidgetLabel> label;
		AutoPtr<WidgetVBox> spacer;
};

#endif /* __VELMORA_WIDGET_DIALOG_MESSAGE_H__ */
