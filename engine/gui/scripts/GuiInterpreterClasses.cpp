/* GuiInterpreter: the script classes Gui, UserInterface and Widget, the
 * containers and the dialogs, and the WIDGET_* constants.
 *
 * Each class registers its constructors, its own members and then its
 * script base, whose member table it copies; saved script states record
 * these tables, so their order is part of that format. Every widget class
 * reaches Widget's members after its own.
 */

#include "engine/Engine.h"
#include "gui/Gui.h"
#include "gui/scripts/GuiInterpreter.h"
#include "gui/UserInterface.h"
#include "gui/Widget.h"
#include "gui/widgets/WidgetButton.h"
#include "gui/dialogs/WidgetDialog.h"
#include "gui/dialogs/WidgetDialogColor.h"
#include "gui/dialogs/WidgetDialogFile.h"
#include "gui/dialogs/WidgetDialogImage.h"
#include "gui/dialogs/WidgetDialogMessage.h"
#include "gui/containers/WidgetGridBox.h"
#include "gui/containers/WidgetGroupBox.h"
#include "gui/containers/WidgetHBox.h"
#include "gui/widgets/WidgetHPaned.h"
#include "gui/containers/WidgetScrollBox.h"
#include "gui/widgets/WidgetSprite.h"
#include "gui/containers/WidgetTabBox.h"
#include "gui/containers/WidgetVBox.h"
#include "gui/widgets/WidgetVPaned.h"
#include "gui/containers/WidgetWindow.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternClassChecked.h"
#include "script/bindings/ExternVariable.h"

namespace {

/******************************************************************************\
*
* Glue
*
\******************************************************************************/

// the focus and the mouse grab are shared by every Gui
void gui_set_mouse_grab(Gui *gui,int grab) { (void)gui; Gui::setMouseGrab(grab); }
int gui_get_mouse_grab(Gui *gui) { (void)gui; return Gui::getMouseGrab(); }
Widget *gui_get_focus(Gui *gui) { (void)gui; return Gui::getFocus(); }
Widget *gui_get_overlapped_focus(Gui *gui) { (void)gui; return Gui::getOverlappedFocus(); }
Widget *gui_get_permanent_focus(Gui *gui) { (void)gui; return Gui::getPermanentFocus(); }

// the first widget takes the place of the second
void gui_replace_child(Gui *gui,Widget *new_widget,Widget *old_widget,int flags) { gui->replaceChild(old_widget,new_widget,flags); }

/* The member is shared by every interpreter's class: it goes to the module
 * of the running script. A console command's function runs with none.
 */
void widget_set_callback(Widget *widget,int id,const char *function,const Variable &v0,const Variable &v1,const Variable &v2,const Variable &v3) {
	if(id < 0 || id >= GUI_NUM_CALLBACKS) Interpreter::error("Widget::setCallback(): bad callback number %d\n",id);
	GuiInterpreter *module = GuiInterpreter::get();
	if(module == nullptr) Interpreter::error("Widget::setCallback(): no GUI module is active\n");
	module->setWidgetCallback(widget,id,function,v0,v1,v2,v3);
}

int num_callbacks(const Widget *widget) { (void)widget; return GUI_NUM_CALLBACKS; }
const ExternIndexCheck<Widget> callback_check = { "callback", 1, 0, num_callbacks };

int num_columns(const WidgetGridBox *grid) { return grid->getNumColumns(); }
const ExternIndexCheck<WidgetGridBox> column_check = { "column", 1, 0, num_columns };

int num_tabs(const WidgetTabBox *tabs) { return tabs->getNumTabs(); }
const ExternIndexCheck<WidgetTabBox> tab_check = { "tab", 1, 0, num_tabs };

} // namespace

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

/*
 */
void GuiInterpreter::init_classes(Interpreter *interpreter) {
	
	// Gui
	{
		ExternClass<Gui> *c = MakeExternClass<Gui>();
		c->addFunction("getWidth",&Gui::getWidth);
		c->addFunction("getHeight",&Gui::getHeight);
		c->addFunction("setExposeSpeed",&Gui::setExposeSpeed);
		c->addFunction("getExposeSpeed",&Gui::getExposeSpeed);
		c->addFunction("setFadeInSpeed",&Gui::setFadeInSpeed);
		c->addFunction("getFadeInSpeed",&Gui::getFadeInSpeed);
		c->addFunction("setFadeOutSpeed",&Gui::setFadeOutSpeed);
		c->addFunction("getFadeOutSpeed",&Gui::getFadeOutSpeed);
		c->addFunction("setDefaultSize",&Gui::setDefaultSize);
		c->addFunction("getDefaultSize",&Gui::getDefaultSize);
		c->addFunction("setDefaultColor",&Gui::setDefaultColor);
		c->addFunction("getDefaultColor",&Gui::getDefaultColor);
		c->addFunction("setDefaultAlpha",&Gui::setDefaultAlpha);
		c->addFunction("getDefaultAlpha",&Gui::getDefaultAlpha);
		c->addFunction("setFocusedColor",&Gui::setFocusedColor);
		c->addFunction("getFocusedColor",&Gui::getFocusedColor);
		c->addFunction("setFocusedAlpha",&Gui::setFocusedAlpha);
		c->addFunction("getFocusedAlpha",&Gui::getFocusedAlpha);
		c->addFunction("setDisabledColor",&Gui::setDisabledColor);
		c->addFunction("getDisabledColor",&Gui::getDisabledColor);
		c->addFunction("setDisabledAlpha",&Gui::setDisabledAlpha);
		c->addFunction("getDisabledAlpha",&Gui::getDisabledAlpha);
		c->addFunction("setTransparentColor",&Gui::setTransparentColor);
		c->addFunction("getTransparentColor",&Gui::getTransparentColor);
		c->addFunction("setTransparentAlpha",&Gui::setTransparentAlpha);
		c->addFunction("getTransparentAlpha",&Gui::getTransparentAlpha);
		c->addFunction("setTooltipSize",&Gui::setTooltipSize);
		c->addFunction("getTooltipSize",&Gui::getTooltipSize);
		c->addFunction("setTooltipColor",&Gui::setTooltipColor);
		c->addFunction("getTooltipColor",&Gui::getTooltipColor);
		c->addFunction("setTooltipAlpha",&Gui::setTooltipAlpha);
		c->addFunction("getTooltipAlpha",&Gui::getTooltipAlpha);
		c->addFunction("setTooltipTime",&Gui::setTooltipTime);
		c->addFunction("getTooltipTime",&Gui::getTooltipTime);
		c->addFunction("setMouseSprite",&Gui::setMouseSprite);
		c->addFunction("getMouseSprite",&Gui::getMouseSprite);
		c->addFunction("setMouseCursor",&Gui::setMouseCursor);
		c->addFunction("getMouseCursor",&Gui::getMouseCursor);
		c->addFunction("setMouseButton",&Gui::setMouseButton);
		c->addFunction("getMouseButton",&Gui::getMouseButton);
		c->addFunction("getMouseX",&Gui::getMouseX);
		c->addFunction("getMouseY",&Gui::getMouseY);
		c->addFunction("getMouseDX",&Gui::getMouseDX);
		c->addFunction("getMouseDY",&Gui::getMouseDY);
		c->add_function("setMouseGrab",MakeExternClassFunction(gui_set_mouse_grab));
		c->add_function("getMouseGrab",MakeExternClassFunction(gui_get_mouse_grab));
		c->add_function("getFocus",MakeExternClassFunction(gui_get_focus));
		c->add_function("getOverlappedFocus",MakeExternClassFunction(gui_get_overlapped_focus));
		c->add_function("getPermanentFocus",MakeExternClassFunction(gui_get_permanent_focus));
		c->addFunction("addChild",&Gui::addChild,",0");
		c->addFunction("removeChild",&Gui::removeChild);
		c->add_function("replaceChild",MakeExternClassFunction(gui_replace_child,",,0"));
		c->addFunction("isChild",&Gui::isChild);
		c->addFunction("getNumChilds",&Gui::getNumChilds);
		c->addFunction("getChild",&Gui::getChild);
		c->addFunction("getActivity",&Gui::getActivity);
		c->addFunction("getKeyActivity",&Gui::getKeyActivity);
		c->addFunction("getColor",&Gui::getColor);
		c->addFunction("loadDictionary",&Gui::loadDictionary);
		c->addFunction("saveDictionary",&Gui::saveDictionary);
		c->addFunction("translate",&Gui::translate);
		interpreter->addExternClass("Gui",c);
	}
	
	// UserInterface
	{
		ExternClass<UserInterface> *c = MakeExternClass<UserInterface>();
		c->addFunction("update",&UserInterface::update);
		c->addFunction("getNumWidgets",&UserInterface::getNumWidgets);
		c->addFunction("getWidget",&UserInterface::getWidget);
		c->addFunction("getWidgetName",&UserInterface::getWidgetName);
		interpreter->addExternClass("UserInterface",c);
	}
	
	
	// the widget type numbers; 9 belongs to every dialog and has no name
	{
		static const struct {
			const char *name;
			int value;
		} constants[] = {
			{ "WIDGET_VBOX", WIDGET_VBOX },
			{ "WIDGET_HBOX", WIDGET_HBOX },
			{ "WIDGET_VPANED", WIDGET_VPANED },
			{ "WIDGET_HPANED", WIDGET_HPANED },
			{ "WIDGET_GRIDBOX", WIDGET_GRIDBOX },
			{ "WIDGET_GROUPBOX", WIDGET_GROUPBOX },
			{ "WIDGET_TABBOX", WIDGET_TABBOX },
			{ "WIDGET_SCROLLBOX", WIDGET_SCROLLBOX },
			{ "WIDGET_WINDOW", WIDGET_WINDOW },
			{ "WIDGET_LABEL", WIDGET_LABEL },
			{ "WIDGET_CANVAS", WIDGET_CANVAS },
			{ "WIDGET_SPRITE", WIDGET_SPRITE },
			{ "WIDGET_ICON", WIDGET_ICON },
			{ "WIDGET_BUTTON", WIDGET_BUTTON },
			{ "WIDGET_CHECKBOX", WIDGET_CHECKBOX },
			{ "WIDGET_COMBOBOX", WIDGET_COMBOBOX },
			{ "WIDGET_MENUBAR", WIDGET_MENUBAR },
			{ "WIDGET_MENUBOX", WIDGET_MENUBOX },
			{ "WIDGET_LISTBOX", WIDGET_LISTBOX },
			{ "WIDGET_TREEBOX", WIDGET_TREEBOX },
			{ "WIDGET_VSPACER", WIDGET_VSPACER },
			{ "WIDGET_HSPACER", WIDGET_HSPACER },
			{ "WIDGET_VSLIDER", WIDGET_VSLIDER },
			{ "WIDGET_HSLIDER", WIDGET_HSLIDER },
			{ "WIDGET_VSCROLL", WIDGET_VSCROLL },
			{ "WIDGET_HSCROLL", WIDGET_HSCROLL },
			{ "WIDGET_SPINBOX", WIDGET_SPINBOX },
			{ "WIDGET_EDITLINE", WIDGET_EDITLINE },
			{ "WIDGET_EDITTEXT", WIDGET_EDITTEXT },
			{ "WIDGET_EXTEND", WIDGET_EXTEND },
		};
		for(size_t i = 0; i < sizeof(constants) / sizeof(constants[0]); i++) {
			interpreter->addExternVariable(constants[i].name,MakeExternConstant<int>(constants[i].value));
		}
	}
	// Widget
	{
		ExternClass<Widget> *c = MakeExternClass<Widget>();
		c->addFunction("getType",&Widget::getType);
		c->addFunction("getTypeName",&Widget::getTypeName);
		c->addFunction("getParent",&Widget::getParent);
		c->addFunction("setEnabled",&Widget::setEnabled);
		c->addFunction("isEnabled",&Widget::isEnabled);
		c->addFunction("setHidden",&Widget::setHidden);
		c->addFunction("isHidden",&Widget::isHidden);
		c->addFunction("setData",&Widget::setData);
		c->addFunction("getData",&Widget::getData);
		c->addFunction("setFocus",&Widget::setFocus);
		c->addFunction("setPermanentFocus",&Widget::setPermanentFocus);
		c->addFunction("removeFocus",&Widget::removeFocus);
		c->addFunction("isFocused",&Widget::isFocused);
		c->addFunction("setNextFocus",&Widget::setNextFocus);
		c->addFunction("getNextFocus",&Widget::getNextFocus);
		c->addFunction("setPosition",&Widget::setPosition);
		c->addFunction("getPositionX",&Widget::getPositionX);
		c->addFunction("getPositionY",&Widget::getPositionY);
		c->addFunction("setWidth",&Widget::setWidth);
		c->addFunction("setHeight",&Widget::setHeight);
		c->addFunction("getWidth",&Widget::getWidth);
		c->addFunction("getHeight",&Widget::getHeight);
		c->addFunction("getMouseX",&Widget::getMouseX);
		c->addFunction("getMouseY",&Widget::getMouseY);
		c->addFunction("setFont",&Widget::setFont);
		c->addFunction("setFontSize",&Widget::setFontSize);
		c->addFunction("getFontSize",&Widget::getFontSize);
		c->addFunction("setFontColor",&Widget::setFontColor);
		c->addFunction("getFontColor",&Widget::getFontColor);
		c->addFunction("setFontOutline",&Widget::setFontOutline);
		c->addFunction("getFontOutline",&Widget::getFontOutline);
		c->addFunction("setFontWrap",&Widget::setFontWrap);
		c->addFunction("getFontWrap",&Widget::getFontWrap);
		c->addFunction("setFontRich",&Widget::setFontRich);
		c->addFunction("getFontRich",&Widget::getFontRich);
		c->addFunction("setTooltip",&Widget::setTooltip);
		c->addFunction("getTooltip",&Widget::getTooltip);
		c->add_function("setCallback",MakeExternClassFunction(widget_set_callback,",,0,0,0,0"));
		c->add_function("setCallbackAccel",MakeExternClassCheckedFunction<Widget>(&Widget::setCallbackAccel,"Widget::setCallbackAccel",callback_check,nullptr));
		c->add_function("setCallbackEnabled",MakeExternClassCheckedFunction<Widget>(&Widget::setCallbackEnabled,"Widget::setCallbackEnabled",callback_check,nullptr));
		c->add_function("isCallbackEnabled",MakeExternClassCheckedFunction<Widget>(&Widget::isCallbackEnabled,"Widget::isCallbackEnabled",callback_check,nullptr));
		c->add_function("runCallback",MakeExternClassCheckedFunction<Widget>(&Widget::runCallback,"Widget::runCallback",callback_check,nullptr));
		c->addFunction("addAttach",&Widget::addAttach,",0,1,0");
		c->addFunction("removeAttach",&Widget::removeAttach);
		c->addFunction("addChild",&Widget::addChild,",0");
		c->addFunction("removeChild",&Widget::removeChild);
		c->addFunction("replaceChild",&Widget::replaceChild,",,0");
		c->addFunction("isChild",&Widget::isChild);
		c->addFunction("getNumChilds",&Widget::getNumChilds);
		c->addFunction("getChild",&Widget::getChild);
		c->addFunction("getKeyActivity",&Widget::getKeyActivity);
		c->addFunction("raise",&Widget::raise);
		c->addFunction("arrange",&Widget::arrange);
		interpreter->addExternClass("Widget",c);
	}
	
	// WidgetVBox
	{
		ExternClass<WidgetVBox> *c = MakeExternClass<WidgetVBox>();
		c->add_constructor(MakeExternClassConstructor<WidgetVBox,Gui*,int,int>(",0,0"));
		c->addFunction("setSpace",&WidgetVBox::setSpace);
		c->addFunction("getSpaceX",&WidgetVBox::getSpaceX);
		c->addFunction("getSpaceY",&WidgetVBox::getSpaceY);
		c->addFunction("setBackground",&WidgetVBox::setBackground);
		c->addFunction("getBackground",&WidgetVBox::getBackground);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetVBox",c);
	}
	
	// WidgetHBox
	{
		ExternClass<WidgetHBox> *c = MakeExternClass<WidgetHBox>();
		c->add_constructor(MakeExternClassConstructor<WidgetHBox,Gui*,int,int>(",0,0"));
		c->addBaseClass(interpreter->getExternClass("WidgetVBox"));
		interpreter->addExternClass("WidgetHBox",c);
	}
	
	// WidgetVPaned
	{
		ExternClass<WidgetVPaned> *c = MakeExternClass<WidgetVPaned>();
		c->add_constructor(MakeExternClassConstructor<WidgetVPaned,Gui*>());
		c->addFunction("setValue",&WidgetVPaned::setValue);
		c->addFunction("getValue",&WidgetVPaned::getValue);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetVPaned",c);
	}
	
	// WidgetHPaned
	{
		ExternClass<WidgetHPaned> *c = MakeExternClass<WidgetHPaned>();
		c->add_constructor(MakeExternClassConstructor<WidgetHPaned,Gui*>());
		c->addBaseClass(interpreter->getExternClass("WidgetVPaned"));
		interpreter->addExternClass("WidgetHPaned",c);
	}
	
	// WidgetGridBox
	{
		ExternClass<WidgetGridBox> *c = MakeExternClass<WidgetGridBox>();
		c->add_constructor(MakeExternClassConstructor<WidgetGridBox,Gui*,int,int,int>(",2,0,0"));
		c->addFunction("setNumColumns",&WidgetGridBox::setNumColumns);
		c->addFunction("getNumColumns",&WidgetGridBox::getNumColumns);
		c->add_function("setColumnRatio",MakeExternClassCheckedFunction<WidgetGridBox>(&WidgetGridBox::setColumnRatio,"WidgetGridBox::setColumnRatio",column_check,nullptr));
		c->add_function("getColumnRatio",MakeExternClassCheckedFunction<WidgetGridBox>(&WidgetGridBox::getColumnRatio,"WidgetGridBox::getColumnRatio",column_check,nullptr));
		c->addBaseClass(interpreter->getExternClass("WidgetVBox"));
		interpreter->addExternClass("WidgetGridBox",c);
	}
	
	// WidgetGroupBox
	{
		ExternClass<WidgetGroupBox> *c = MakeExternClass<WidgetGroupBox>();
		c->add_constructor(MakeExternClassConstructor<WidgetGroupBox,Gui*,const char*,int,int>(",0,0,0"));
		c->addFunction("setSpace",&WidgetGroupBox::setSpace);
		c->addFunction("getSpaceX",&WidgetGroupBox::getSpaceX);
		c->addFunction("getSpaceY",&WidgetGroupBox::getSpaceY);
		c->addFunction("setBackground",&WidgetGroupBox::setBackground);
		c->addFunction("getBackground",&WidgetGroupBox::getBackground);
		c->addFunction("setText",&WidgetGroupBox::setText);
		c->addFunction("getText",&WidgetGroupBox::getText);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetGroupBox",c);
	}
	
	// WidgetTabBox
	{
		ExternClass<WidgetTabBox> *c = MakeExternClass<WidgetTabBox>();
		c->add_constructor(MakeExternClassConstructor<WidgetTabBox,Gui*,int,int>(",0,0"));
		c->addFunction("setSpace",&WidgetTabBox::setSpace);
		c->addFunction("getSpaceX",&WidgetTabBox::getSpaceX);
		c->addFunction("getSpaceY",&WidgetTabBox::getSpaceY);
		c->addFunction("clear",&WidgetTabBox::clear);
		c->addFunction("addTab",&WidgetTabBox::addTab);
		c->add_function("removeTab",MakeExternClassCheckedFunction<WidgetTabBox>(&WidgetTabBox::removeTab,"WidgetTabBox::removeTab",tab_check,nullptr));
		c->addFunction("getNumTabs",&WidgetTabBox::getNumTabs);
		c->add_function("setTabText",MakeExternClassCheckedFunction<WidgetTabBox>(&WidgetTabBox::setTabText,"WidgetTabBox::setTabText",tab_check,nullptr));
		c->add_function("getTabText",MakeExternClassCheckedFunction<WidgetTabBox>(&WidgetTabBox::getTabText,"WidgetTabBox::getTabText",tab_check,nullptr));
		c->add_function("setCurrentTab",MakeExternClassCheckedFunction<WidgetTabBox>(&WidgetTabBox::setCurrentTab,"WidgetTabBox::setCurrentTab",tab_check,nullptr));
		c->addFunction("getCurrentTab",&WidgetTabBox::getCurrentTab);
		c->addFunction("getCurrentTabText",&WidgetTabBox::getCurrentTabText);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetTabBox",c);
	}
	
	// WidgetScrollBox
	{
		ExternClass<WidgetScrollBox> *c = MakeExternClass<WidgetScrollBox>();
		c->add_constructor(MakeExternClassConstructor<WidgetScrollBox,Gui*,int,int>(",0,0"));
		c->addFunction("setSpace",&WidgetScrollBox::setSpace);
		c->addFunction("getSpaceX",&WidgetScrollBox::getSpaceX);
		c->addFunction("getSpaceY",&WidgetScrollBox::getSpaceY);
		c->addFunction("getScrollScale",&WidgetScrollBox::getScrollScale);
		c->addFunction("setHScrollEnabled",&WidgetScrollBox::setHScrollEnabled);
		c->addFunction("isHScrollEnabled",&WidgetScrollBox::isHScrollEnabled);
		c->addFunction("setHScrollHidden",&WidgetScrollBox::setHScrollHidden);
		c->addFunction("isHScrollHidden",&WidgetScrollBox::isHScrollHidden);
		c->addFunction("getHScrollObjectSize",&WidgetScrollBox::getHScrollObjectSize);
		c->addFunction("getHScrollFrameSize",&WidgetScrollBox::getHScrollFrameSize);
		c->addFunction("getHScrollStepSize",&WidgetScrollBox::getHScrollStepSize);
		c->addFunction("setHScrollValue",&WidgetScrollBox::setHScrollValue);
		c->addFunction("getHScrollValue",&WidgetScrollBox::getHScrollValue);
		c->addFunction("setVScrollEnabled",&WidgetScrollBox::setVScrollEnabled);
		c->addFunction("isVScrollEnabled",&WidgetScrollBox::isVScrollEnabled);
		c->addFunction("setVScrollHidden",&WidgetScrollBox::setVScrollHidden);
		c->addFunction("isVScrollHidden",&WidgetScrollBox::isVScrollHidden);
		c->addFunction("getVScrollObjectSize",&WidgetScrollBox::getVScrollObjectSize);
		c->addFunction("getVScrollFrameSize",&WidgetScrollBox::getVScrollFrameSize);
		c->addFunction("getVScrollStepSize",&WidgetScrollBox::getVScrollStepSize);
		c->addFunction("setVScrollValue",&WidgetScrollBox::setVScrollValue);
		c->addFunction("getVScrollValue",&WidgetScrollBox::getVScrollValue);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetScrollBox",c);
	}
	
	// WidgetWindow
	{
		ExternClass<WidgetWindow> *c = MakeExternClass<WidgetWindow>();
		c->add_constructor(MakeExternClassConstructor<WidgetWindow,Gui*,const char*>(",0"));
		c->addFunction("setMoveable",&WidgetWindow::setMoveable);
		c->addFunction("isMoveable",&WidgetWindow::isMoveable);
		c->addFunction("setSizeable",&WidgetWindow::setSizeable);
		c->addFunction("isSizeable",&WidgetWindow::isSizeable);
		c->addFunction("setTitleable",&WidgetWindow::setTitleable);
		c->addFunction("isTitleable",&WidgetWindow::isTitleable);
		c->addFunction("setBlendable",&WidgetWindow::setBlendable);
		c->addFunction("isBlendable",&WidgetWindow::isBlendable);
		c->addFunction("setFloatable",&WidgetWindow::setFloatable);
		c->addFunction("isFloatable",&WidgetWindow::isFloatable);
		c->addFunction("setSnapDistance",&WidgetWindow::setSnapDistance);
		c->addFunction("getSnapDistance",&WidgetWindow::getSnapDistance);
		c->addFunction("setSpace",&WidgetWindow::setSpace);
		c->addFunction("getSpaceX",&WidgetWindow::getSpaceX);
		c->addFunction("getSpaceY",&WidgetWindow::getSpaceY);
		c->addFunction("setTextAlign",&WidgetWindow::setTextAlign);
		c->addFunction("getTextAlign",&WidgetWindow::getTextAlign);
		c->addFunction("setText",&WidgetWindow::setText);
		c->addFunction("getText",&WidgetWindow::getText);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetWindow",c);
	}
	
	// WidgetDialog
	{
		ExternClass<WidgetDialog> *c = MakeExternClass<WidgetDialog>();
		c->add_constructor(MakeExternClassConstructor<WidgetDialog,Gui*,const char*>(",0"));
		c->addFunction("isDone",&WidgetDialog::isDone);
		c->addFunction("isOkClicked",&WidgetDialog::isOkClicked);
		c->addFunction("setOkText",&WidgetDialog::setOkText);
		c->addFunction("getOkText",&WidgetDialog::getOkText);
		c->addFunction("isCancelClicked",&WidgetDialog::isCancelClicked);
		c->addFunction("setCancelText",&WidgetDialog::setCancelText);
		c->addFunction("getCancelText",&WidgetDialog::getCancelText);
		c->addFunction("getOkButton",&WidgetDialog::getOkButton);
		c->addFunction("getCancelButton",&WidgetDialog::getCancelButton);
		c->addBaseClass(interpreter->getExternClass("WidgetWindow"));
		interpreter->addExternClass("WidgetDialog",c);
	}
}

/*
 */
void GuiInterpreter::init_dialogs(Interpreter *interpreter) {
	
	// WidgetDialogMessage
	{
		ExternClass<WidgetDialogMessage> *c = MakeExternClass<WidgetDialogMessage>();
		c->add_constructor(MakeExternClassConstructor<WidgetDialogMessage,Gui*,const char*>(",0"));
		c->addFunction("setMessageFont",&WidgetDialogMessage::setMessageFont);
		c->addFunction("setMessageFontSize",&WidgetDialogMessage::setMessageFontSize);
		c->addFunction("setMessageFontColor",&WidgetDialogMessage::setMessageFontColor);
		c->addFunction("setMessageFontRich",&WidgetDialogMessage::setMessageFontRich);
		c->addFunction("setMessageText",&WidgetDialogMessage::setMessageText);
		c->addFunction("getMessageText",&WidgetDialogMessage::getMessageText);
		c->addBaseClass(interpreter->getExternClass("WidgetDialog"));
		interpreter->addExternClass("WidgetDialogMessage",c);
	}
	
	// WidgetDialogFile
	{
		ExternClass<WidgetDialogFile> *c = MakeExternClass<WidgetDialogFile>();
		c->add_constructor(MakeExternClassConstructor<WidgetDialogFile,Gui*,const char*>(",0"));
		c->addFunction("setPath",&WidgetDialogFile::setPath);
		c->addFunction("getPath",&WidgetDialogFile::getPath);
		c->addFunction("setFile",&WidgetDialogFile::setFile);
		c->addFunction("getFile",&WidgetDialogFile::getFile);
		c->addFunction("setTabs",&WidgetDialogFile::setTabs);
		c->addFunction("getTabs",&WidgetDialogFile::getTabs);
		c->addFunction("setFilter",&WidgetDialogFile::setFilter);
		c->addFunction("getFilter",&WidgetDialogFile::getFilter);
		c->addBaseClass(interpreter->getExternClass("WidgetDialog"));
		interpreter->addExternClass("WidgetDialogFile",c);
	}
	
	// WidgetDialogColor
	{
		ExternClass<WidgetDialogColor> *c = MakeExternClass<WidgetDialogColor>();
		c->add_constructor(MakeExternClassConstructor<WidgetDialogColor,Gui*,const char*>(",0"));
		c->addFunction("setGamma",&WidgetDialogColor::setGamma);
		c->addFunction("getGamma",&WidgetDialogColor::getGamma);
		c->addFunction("setColor",&WidgetDialogColor::setColor);
		c->addFunction("getColor",&WidgetDialogColor::getColor);
		c->addFunction("setWebColor",&WidgetDialogColor::setWebColor);
		c->addFunction("getWebColor",&WidgetDialogColor::getWebColor);
		c->addFunction("setPaletteColors",&WidgetDialogColor::setPaletteColors);
		c->addFunction("getPaletteColors",&WidgetDialogColor::getPaletteColors);
		c->addBaseClass(interpreter->getExternClass("WidgetDialog"));
		interpreter->addExternClass("WidgetDialogColor",c);
	}
	
	// WidgetDialogImage
	{
		ExternClass<WidgetDialogImage> *c = MakeExternClass<WidgetDialogImage>();
		c->add_constructor(MakeExternClassConstructor<WidgetDialogImage,Gui*,const char*>(",0"));
		c->addFunction("setTexture",&WidgetDialogImage::setTexture);
		c->addFunction("getTexture",&WidgetDialogImage::getTexture);
		c->addBaseClass(interpreter->getExternClass("WidgetDialog"));
		interpreter->addExternClass("WidgetDialogImage",c);
	}
}
