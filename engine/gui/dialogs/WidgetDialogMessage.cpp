/* WidgetDialogMessage: the message label and the gap above the buttons.
 */

#include "gui/Gui.h"
#include "gui/dialogs/WidgetDialogMessage.h"

/*
 */
WidgetDialogMessage::WidgetDialogMessage(Gui *gui,const char *str) : WidgetDialog(gui,nullptr) {
	if(str) setText(str);
	else setText(gui ? gui->translate("Message Dialog") : "Message Dialog");
	label = new WidgetLabel(gui,str);
	addChild(label,GUI_ALIGN_LEFT);
	spacer = new WidgetVBox(gui,4,4);
	addChild(spacer,0);
}

WidgetDialogMessage::~WidgetDialogMessage() {
	spacer = nullptr;
	label = nullptr;
}
