/* GuiInterpreter: the script classes of the controls, the special sprites
 * and the manipulators, and the WIDGET_SPRITE_MATERIAL_PRIMITIVE_* constants.
 *
 * Layer, line, polygon, text, point, item, tree item, selection and editor
 * line numbers are checked before the native call: a bad one stops the
 * script with an error that names the member. The render, material and node
 * sprites refuse sizes that no texture can have.
 */

#include "engine/Engine.h"
#include "gui/Gui.h"
#include "gui/scripts/GuiInterpreter.h"
#include "gui/widgets/WidgetButton.h"
#include "gui/widgets/WidgetCanvas.h"
#include "gui/widgets/WidgetCheckBox.h"
#include "gui/widgets/WidgetComboBox.h"
#include "gui/widgets/WidgetEditLine.h"
#include "gui/widgets/WidgetEditText.h"
#include "gui/widgets/WidgetHScroll.h"
#include "gui/widgets/WidgetHSlider.h"
#include "gui/widgets/WidgetHSpacer.h"
#include "gui/widgets/WidgetIcon.h"
#include "gui/widgets/WidgetLabel.h"
#include "gui/widgets/WidgetListBox.h"
#include "gui/widgets/WidgetManipulator.h"
#include "gui/widgets/WidgetManipulatorRotator.h"
#include "gui/widgets/WidgetManipulatorScaler.h"
#include "gui/widgets/WidgetManipulatorTranslator.h"
#include "gui/widgets/WidgetMenuBar.h"
#include "gui/widgets/WidgetMenuBox.h"
#include "gui/widgets/WidgetSpinBox.h"
#include "gui/widgets/WidgetSprite.h"
#include "gui/widgets/WidgetSpriteMaterial.h"
#include "gui/widgets/WidgetSpriteNode.h"
#include "gui/widgets/WidgetSpriteRender.h"
#include "gui/widgets/WidgetSpriteShader.h"
#include "gui/widgets/WidgetSpriteVideo.h"
#include "gui/widgets/WidgetTreeBox.h"
#include "gui/widgets/WidgetVScroll.h"
#include "gui/widgets/WidgetVSlider.h"
#include "gui/widgets/WidgetVSpacer.h"
#include "image/Image.h"
#include "render/Render.h"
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

// the widget's own image, lent to the script
template <class T> Image *get_image(T *widget) { return const_cast<Image*>(&widget->getImage()); }

/* Layers
 */
int num_layers(const WidgetSprite *sprite) { return sprite->getNumLayers(); }
const ExternIndexCheck<WidgetSprite> layer_check = { "layer", 1, 0, num_layers };

Image *sprite_get_layer_image(WidgetSprite *sprite,int layer) { return const_cast<Image*>(&sprite->getLayerImage(layer)); }

/* Canvas elements and their points
 */
int num_lines(const WidgetCanvas *canvas) { return canvas->getNumLines(); }
int num_polygons(const WidgetCanvas *canvas) { return canvas->getNumPolygons(); }
int num_texts(const WidgetCanvas *canvas) { return canvas->getNumTexts(); }
const ExternIndexCheck<WidgetCanvas> line_check = { "line", 1, 0, num_lines };
const ExternIndexCheck<WidgetCanvas> polygon_check = { "polygon", 1, 0, num_polygons };
const ExternIndexCheck<WidgetCanvas> text_check = { "text", 1, 0, num_texts };

void check_point(const char *member,int element,int count,const char *what,int point,int points) {
	if(element < 0 || element >= count) Interpreter::error("WidgetCanvas::%s(): bad %s number %d\n",member,what,element);
	if(point < 0 || point >= points) Interpreter::error("WidgetCanvas::%s(): bad point number %d\n",member,point);
}

void canvas_removeLinePoint(WidgetCanvas *canvas,int line,int point) {
	check_point("removeLinePoint",line,canvas->getNumLines(),"line",point,canvas->getNumLinePoints(line));
	canvas->removeLinePoint(line,point);
}
vec3 canvas_getLinePoint(WidgetCanvas *canvas,int line,int point) {
	check_point("getLinePoint",line,canvas->getNumLines(),"line",point,canvas->getNumLinePoints(line));
	return canvas->getLinePoint(line,point);
}
void canvas_removePolygonPoint(WidgetCanvas *canvas,int polygon,int point) {
	check_point("removePolygonPoint",polygon,canvas->getNumPolygons(),"polygon",point,canvas->getNumPolygonPoints(polygon));
	canvas->removePolygonPoint(polygon,point);
}
vec3 canvas_getPolygonPoint(WidgetCanvas *canvas,int polygon,int point) {
	check_point("getPolygonPoint",polygon,canvas->getNumPolygons(),"polygon",point,canvas->getNumPolygonPoints(polygon));
	return canvas->getPolygonPoint(polygon,point);
}

/* Items; a current item of -1 is none
 */
template <class T> int num_items(const T *widget) { return widget->getNumItems(); }
template <class T> int num_selected(const T *widget) { return widget->getNumSelectedItems(); }
template <class T> const ExternIndexCheck<T> item_check = { "item", 1, 0, num_items<T> };
template <class T> const ExternIndexCheck<T> current_check = { "item", 1, -1, num_items<T> };
template <class T> const ExternIndexCheck<T> selected_check = { "selected item", 1, 0, num_selected<T> };

/* Tree items are named by ids, which need not be dense; -1 is none where
 * a parent or the current item is asked.
 */
const ExternIndexCheck<WidgetTreeBox> row_check = { "row", 1, 0, num_items<WidgetTreeBox> };

// any item, shown or inside a folded parent: the rows hold only the shown
// ones, while every item's text is non-null and a missing id's is null
int tree_has(const WidgetTreeBox *tree,int id) {
	return tree->getItemText(id) != nullptr;
}

void tree_check(const WidgetTreeBox *tree,const char *member,int id,int none = 0) {
	if(none && id == -1) return;
	if(tree_has(tree,id) == 0) Interpreter::error("WidgetTreeBox::%s(): bad item number %d\n",member,id);
}

void tree_removeItem(WidgetTreeBox *t,int id) { tree_check(t,"removeItem",id); t->removeItem(id); }
void tree_setItemText(WidgetTreeBox *t,int id,const char *text) { tree_check(t,"setItemText",id); t->setItemText(id,text); }
const char *tree_getItemText(WidgetTreeBox *t,int id) { tree_check(t,"getItemText",id); return t->getItemText(id); }
void tree_setItemTexture(WidgetTreeBox *t,int id,int texture) { tree_check(t,"setItemTexture",id); t->setItemTexture(id,texture); }
int tree_getItemTexture(WidgetTreeBox *t,int id) { tree_check(t,"getItemTexture",id); return t->getItemTexture(id); }
void tree_setItemHidden(WidgetTreeBox *t,int id,int hidden) { tree_check(t,"setItemHidden",id); t->setItemHidden(id,hidden); }
int tree_isItemHidden(WidgetTreeBox *t,int id) { tree_check(t,"isItemHidden",id); return t->isItemHidden(id); }
void tree_setItemParent(WidgetTreeBox *t,int id,int parent) { tree_check(t,"setItemParent",id); tree_check(t,"setItemParent",parent,1); t->setItemParent(id,parent); }
int tree_getItemParent(WidgetTreeBox *t,int id) { tree_check(t,"getItemParent",id); return t->getItemParent(id); }
void tree_addItemChild(WidgetTreeBox *t,int parent,int child) { tree_check(t,"addItemChild",parent); tree_check(t,"addItemChild",child); t->addItemChild(parent,child); }
void tree_removeItemChild(WidgetTreeBox *t,int parent,int child) { tree_check(t,"removeItemChild",parent); tree_check(t,"removeItemChild",child); t->removeItemChild(parent,child); }
int tree_getNumItemChilds(WidgetTreeBox *t,int id) { tree_check(t,"getNumItemChilds",id); return t->getNumItemChilds(id); }
int tree_getItemChild(WidgetTreeBox *t,int id,int num) {
	tree_check(t,"getItemChild",id);
	if(num < 0 || num >= t->getNumItemChilds(id)) Interpreter::error("WidgetTreeBox::getItemChild(): bad child number %d\n",num);
	return t->getItemChild(id,num);
}
int tree_isItemChild(WidgetTreeBox *t,int id,int other) { tree_check(t,"isItemChild",id); tree_check(t,"isItemChild",other); return t->isItemChild(id,other); }
void tree_setCurrentItem(WidgetTreeBox *t,int id) { tree_check(t,"setCurrentItem",id,1); t->setCurrentItem(id); }
void tree_setItemSelected(WidgetTreeBox *t,int id,int selected) { tree_check(t,"setItemSelected",id); t->setItemSelected(id,selected); }
int tree_isItemSelected(WidgetTreeBox *t,int id) { tree_check(t,"isItemSelected",id); return t->isItemSelected(id); }
void tree_showItem(WidgetTreeBox *t,int id) { tree_check(t,"showItem",id); t->showItem(id); }

/* Editor lines
 */
int num_edit_lines(const WidgetEditText *edit) { return edit->getNumLines(); }
const ExternIndexCheck<WidgetEditText> edit_line_check = { "line", 1, 0, num_edit_lines };

/* Render targets of the special sprites
 */
// the renderer's largest texture, without one the largest any device has
int get_max_texture_size() {
	int size = 16384;
	if(engine.render) size = engine.render->get_texture_size(size);
	return (size > 0) ? size : 16384;
}

void check_size(const char *name,int width,int height) {
	int max = get_max_texture_size();
	if(width < 1 || width > max || height < 1 || height > max) {
		Interpreter::error("%s::%s(): bad size %dx%d\n",name,name,width,height);
	}
}

WidgetSpriteRender *create_render(Gui *gui,int width,int height) { check_size("WidgetSpriteRender",width,height); return new WidgetSpriteRender(gui,width,height); }
WidgetSpriteMaterial *create_material(Gui *gui,int width,int height) { check_size("WidgetSpriteMaterial",width,height); return new WidgetSpriteMaterial(gui,width,height); }
WidgetSpriteNode *create_node(Gui *gui,int width,int height) { check_size("WidgetSpriteNode",width,height); return new WidgetSpriteNode(gui,width,height); }

} // namespace

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

/*
 */
void GuiInterpreter::init_controls(Interpreter *interpreter) {
	
	// WidgetLabel
	{
		ExternClass<WidgetLabel> *c = MakeExternClass<WidgetLabel>();
		c->add_constructor(MakeExternClassConstructor<WidgetLabel,Gui*,const char*>(",0"));
		c->addFunction("setText",&WidgetLabel::setText);
		c->addFunction("getText",&WidgetLabel::getText);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetLabel",c);
	}
	
	// WidgetSprite
	{
		ExternClass<WidgetSprite> *c = MakeExternClass<WidgetSprite>();
		c->add_constructor(MakeExternClassConstructor<WidgetSprite,Gui*,const char*>(",0"));
		c->addFunction("addLayer",&WidgetSprite::addLayer);
		c->add_function("removeLayer",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::removeLayer,"WidgetSprite::removeLayer",layer_check,nullptr));
		c->addFunction("getNumLayers",&WidgetSprite::getNumLayers);
		c->addFunction("setColor",&WidgetSprite::setColor);
		c->addFunction("getColor",&WidgetSprite::getColor);
		c->addFunction("setWrapRepeat",&WidgetSprite::setWrapRepeat);
		c->addFunction("getWrapRepeat",&WidgetSprite::getWrapRepeat);
		c->addFunction("setBufferMask",&WidgetSprite::setBufferMask);
		c->addFunction("getBufferMask",&WidgetSprite::getBufferMask);
		c->addFunction("setBlendFunc",&WidgetSprite::setBlendFunc);
		c->addFunction("getBlendSrcFunc",&WidgetSprite::getBlendSrcFunc);
		c->addFunction("getBlendDestFunc",&WidgetSprite::getBlendDestFunc);
		c->addFunction("setTexCoord",&WidgetSprite::setTexCoord);
		c->addFunction("getTexCoord",&WidgetSprite::getTexCoord);
		c->addFunction("setTransform",&WidgetSprite::setTransform);
		c->addFunction("getTransform",&WidgetSprite::getTransform);
		c->addFunction("setImage",&WidgetSprite::setImage);
		c->add_function("getImage",MakeExternClassFunction(get_image<WidgetSprite>));
		c->addFunction("setTexture",&WidgetSprite::setTexture);
		c->addFunction("getTexture",&WidgetSprite::getTexture);
		c->add_function("setLayerColor",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::setLayerColor,"WidgetSprite::setLayerColor",layer_check,nullptr));
		c->add_function("getLayerColor",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::getLayerColor,"WidgetSprite::getLayerColor",layer_check,nullptr));
		c->add_function("setLayerWrapRepeat",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::setLayerWrapRepeat,"WidgetSprite::setLayerWrapRepeat",layer_check,nullptr));
		c->add_function("getLayerWrapRepeat",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::getLayerWrapRepeat,"WidgetSprite::getLayerWrapRepeat",layer_check,nullptr));
		c->add_function("setLayerBufferMask",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::setLayerBufferMask,"WidgetSprite::setLayerBufferMask",layer_check,nullptr));
		c->add_function("getLayerBufferMask",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::getLayerBufferMask,"WidgetSprite::getLayerBufferMask",layer_check,nullptr));
		c->add_function("setLayerBlendFunc",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::setLayerBlendFunc,"WidgetSprite::setLayerBlendFunc",layer_check,nullptr));
		c->add_function("getLayerBlendSrcFunc",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::getLayerBlendSrcFunc,"WidgetSprite::getLayerBlendSrcFunc",layer_check,nullptr));
		c->add_function("getLayerBlendDestFunc",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::getLayerBlendDestFunc,"WidgetSprite::getLayerBlendDestFunc",layer_check,nullptr));
		c->add_function("setLayerTexCoord",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::setLayerTexCoord,"WidgetSprite::setLayerTexCoord",layer_check,nullptr));
		c->add_function("getLayerTexCoord",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::getLayerTexCoord,"WidgetSprite::getLayerTexCoord",layer_check,nullptr));
		c->add_function("setLayerTransform",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::setLayerTransform,"WidgetSprite::setLayerTransform",layer_check,nullptr));
		c->add_function("getLayerTransform",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::getLayerTransform,"WidgetSprite::getLayerTransform",layer_check,nullptr));
		c->add_function("setLayerImage",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::setLayerImage,"WidgetSprite::setLayerImage",layer_check,nullptr));
		c->add_function("getLayerImage",MakeExternClassCheckedFunction<WidgetSprite>(sprite_get_layer_image,"WidgetSprite::getLayerImage",layer_check,nullptr));
		c->add_function("setLayerTexture",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::setLayerTexture,"WidgetSprite::setLayerTexture",layer_check,nullptr));
		c->add_function("getLayerTexture",MakeExternClassCheckedFunction<WidgetSprite>(&WidgetSprite::getLayerTexture,"WidgetSprite::getLayerTexture",layer_check,nullptr));
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetSprite",c);
	}
	
	// WidgetCanvas
	{
		ExternClass<WidgetCanvas> *c = MakeExternClass<WidgetCanvas>();
		c->add_constructor(MakeExternClassConstructor<WidgetCanvas,Gui*>());
		c->addFunction("addLine",&WidgetCanvas::addLine);
		c->add_function("removeLine",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::removeLine,"WidgetCanvas::removeLine",line_check,nullptr));
		c->addFunction("getNumLines",&WidgetCanvas::getNumLines);
		c->add_function("setLineColor",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::setLineColor,"WidgetCanvas::setLineColor",line_check,nullptr));
		c->add_function("getLineColor",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::getLineColor,"WidgetCanvas::getLineColor",line_check,nullptr));
		c->add_function("setLineTransform",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::setLineTransform,"WidgetCanvas::setLineTransform",line_check,nullptr));
		c->add_function("getLineTransform",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::getLineTransform,"WidgetCanvas::getLineTransform",line_check,nullptr));
		c->add_function("getNumLinePoints",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::getNumLinePoints,"WidgetCanvas::getNumLinePoints",line_check,nullptr));
		c->add_function("removeLinePoint",MakeExternClassFunction(canvas_removeLinePoint));
		c->add_function("addLinePoint",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::addLinePoint,"WidgetCanvas::addLinePoint",line_check,nullptr));
		c->add_function("getLinePoint",MakeExternClassFunction(canvas_getLinePoint));
		c->addFunction("addPolygon",&WidgetCanvas::addPolygon);
		c->add_function("removePolygon",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::removePolygon,"WidgetCanvas::removePolygon",polygon_check,nullptr));
		c->addFunction("getNumPolygons",&WidgetCanvas::getNumPolygons);
		c->add_function("setPolygonColor",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::setPolygonColor,"WidgetCanvas::setPolygonColor",polygon_check,nullptr));
		c->add_function("getPolygonColor",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::getPolygonColor,"WidgetCanvas::getPolygonColor",polygon_check,nullptr));
		c->add_function("setPolygonBlendFunc",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::setPolygonBlendFunc,"WidgetCanvas::setPolygonBlendFunc",polygon_check,nullptr));
		c->add_function("getPolygonBlendSrcFunc",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::getPolygonBlendSrcFunc,"WidgetCanvas::getPolygonBlendSrcFunc",polygon_check,nullptr));
		c->add_function("getPolygonBlendDestFunc",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::getPolygonBlendDestFunc,"WidgetCanvas::getPolygonBlendDestFunc",polygon_check,nullptr));
		c->add_function("setPolygonTransform",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::setPolygonTransform,"WidgetCanvas::setPolygonTransform",polygon_check,nullptr));
		c->add_function("getPolygonTransform",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::getPolygonTransform,"WidgetCanvas::getPolygonTransform",polygon_check,nullptr));
		c->add_function("getNumPolygonPoints",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::getNumPolygonPoints,"WidgetCanvas::getNumPolygonPoints",polygon_check,nullptr));
		c->add_function("removePolygonPoint",MakeExternClassFunction(canvas_removePolygonPoint));
		c->add_function("addPolygonPoint",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::addPolygonPoint,"WidgetCanvas::addPolygonPoint",polygon_check,nullptr));
		c->add_function("getPolygonPoint",MakeExternClassFunction(canvas_getPolygonPoint));
		c->addFunction("addText",&WidgetCanvas::addText);
		c->add_function("removeText",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::removeText,"WidgetCanvas::removeText",text_check,nullptr));
		c->addFunction("getNumTexts",&WidgetCanvas::getNumTexts);
		c->add_function("setTextSize",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::setTextSize,"WidgetCanvas::setTextSize",text_check,nullptr));
		c->add_function("getTextSize",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::getTextSize,"WidgetCanvas::getTextSize",text_check,nullptr));
		c->add_function("setTextColor",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::setTextColor,"WidgetCanvas::setTextColor",text_check,nullptr));
		c->add_function("getTextColor",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::getTextColor,"WidgetCanvas::getTextColor",text_check,nullptr));
		c->add_function("setTextPosition",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::setTextPosition,"WidgetCanvas::setTextPosition",text_check,nullptr));
		c->add_function("getTextPosition",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::getTextPosition,"WidgetCanvas::getTextPosition",text_check,nullptr));
		c->add_function("setTextTransform",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::setTextTransform,"WidgetCanvas::setTextTransform",text_check,nullptr));
		c->add_function("getTextTransform",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::getTextTransform,"WidgetCanvas::getTextTransform",text_check,nullptr));
		c->add_function("setText",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::setText,"WidgetCanvas::setText",text_check,nullptr));
		c->add_function("getText",MakeExternClassCheckedFunction<WidgetCanvas>(&WidgetCanvas::getText,"WidgetCanvas::getText",text_check,nullptr));
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetCanvas",c);
	}
	
	// WidgetIcon
	{
		ExternClass<WidgetIcon> *c = MakeExternClass<WidgetIcon>();
		c->add_constructor(MakeExternClassConstructor<WidgetIcon,Gui*>());
		c->add_constructor(MakeExternClassConstructor<WidgetIcon,Gui*,const char*>());
		c->addFunction("setToggleable",&WidgetIcon::setToggleable);
		c->addFunction("isToggleable",&WidgetIcon::isToggleable);
		c->addFunction("setToggled",&WidgetIcon::setToggled);
		c->addFunction("isToggled",&WidgetIcon::isToggled);
		c->addFunction("setImage",&WidgetIcon::setImage);
		c->add_function("getImage",MakeExternClassFunction(get_image<WidgetIcon>));
		c->addFunction("setTexture",&WidgetIcon::setTexture);
		c->addFunction("getTexture",&WidgetIcon::getTexture);
		c->addFunction("setTextAlign",&WidgetIcon::setTextAlign);
		c->addFunction("getTextAlign",&WidgetIcon::getTextAlign);
		c->addFunction("setText",&WidgetIcon::setText);
		c->addFunction("getText",&WidgetIcon::getText);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetIcon",c);
	}
	
	// WidgetButton
	{
		ExternClass<WidgetButton> *c = MakeExternClass<WidgetButton>();
		c->add_constructor(MakeExternClassConstructor<WidgetButton,Gui*,const char*>(",0"));
		c->addFunction("setBackground",&WidgetButton::setBackground);
		c->addFunction("getBackground",&WidgetButton::getBackground);
		c->addFunction("setToggleable",&WidgetButton::setToggleable);
		c->addFunction("isToggleable",&WidgetButton::isToggleable);
		c->addFunction("setToggled",&WidgetButton::setToggled);
		c->addFunction("isToggled",&WidgetButton::isToggled);
		c->addFunction("setImage",&WidgetButton::setImage);
		c->add_function("getImage",MakeExternClassFunction(get_image<WidgetButton>));
		c->addFunction("setTexture",&WidgetButton::setTexture);
		c->addFunction("getTexture",&WidgetButton::getTexture);
		c->addFunction("setTextAlign",&WidgetButton::setTextAlign);
		c->addFunction("getTextAlign",&WidgetButton::getTextAlign);
		c->addFunction("setText",&WidgetButton::setText);
		c->addFunction("getText",&WidgetButton::getText);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetButton",c);
	}
	
	// WidgetCheckBox
	{
		ExternClass<WidgetCheckBox> *c = MakeExternClass<WidgetCheckBox>();
		c->add_constructor(MakeExternClassConstructor<WidgetCheckBox,Gui*,const char*>(",0"));
		c->addFunction("setChecked",&WidgetCheckBox::setChecked);
		c->addFunction("isChecked",&WidgetCheckBox::isChecked);
		c->addFunction("setText",&WidgetCheckBox::setText);
		c->addFunction("getText",&WidgetCheckBox::getText);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetCheckBox",c);
	}
	
	// WidgetComboBox
	{
		ExternClass<WidgetComboBox> *c = MakeExternClass<WidgetComboBox>();
		c->add_constructor(MakeExternClassConstructor<WidgetComboBox,Gui*>());
		c->addFunction("setImage",&WidgetComboBox::setImage);
		c->add_function("getImage",MakeExternClassFunction(get_image<WidgetComboBox>));
		c->addFunction("setTexture",&WidgetComboBox::setTexture);
		c->addFunction("getTexture",&WidgetComboBox::getTexture);
		c->addFunction("clear",&WidgetComboBox::clear);
		c->addFunction("addItem",&WidgetComboBox::addItem,",-1");
		c->add_function("removeItem",MakeExternClassCheckedFunction<WidgetComboBox>(&WidgetComboBox::removeItem,"WidgetComboBox::removeItem",item_check<WidgetComboBox>,nullptr));
		c->addFunction("getNumItems",&WidgetComboBox::getNumItems);
		c->add_function("setItemText",MakeExternClassCheckedFunction<WidgetComboBox>(&WidgetComboBox::setItemText,"WidgetComboBox::setItemText",item_check<WidgetComboBox>,nullptr));
		c->add_function("getItemText",MakeExternClassCheckedFunction<WidgetComboBox>(&WidgetComboBox::getItemText,"WidgetComboBox::getItemText",item_check<WidgetComboBox>,nullptr));
		c->add_function("setItemTexture",MakeExternClassCheckedFunction<WidgetComboBox>(&WidgetComboBox::setItemTexture,"WidgetComboBox::setItemTexture",item_check<WidgetComboBox>,nullptr));
		c->add_function("getItemTexture",MakeExternClassCheckedFunction<WidgetComboBox>(&WidgetComboBox::getItemTexture,"WidgetComboBox::getItemTexture",item_check<WidgetComboBox>,nullptr));
		c->add_function("setCurrentItem",MakeExternClassCheckedFunction<WidgetComboBox>(&WidgetComboBox::setCurrentItem,"WidgetComboBox::setCurrentItem",current_check<WidgetComboBox>,nullptr));
		c->addFunction("getCurrentItem",&WidgetComboBox::getCurrentItem);
		c->addFunction("getCurrentItemText",&WidgetComboBox::getCurrentItemText);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetComboBox",c);
	}
	
	// WidgetMenuBar
	{
		ExternClass<WidgetMenuBar> *c = MakeExternClass<WidgetMenuBar>();
		c->add_constructor(MakeExternClassConstructor<WidgetMenuBar,Gui*>());
		c->addFunction("clear",&WidgetMenuBar::clear);
		c->addFunction("addItem",&WidgetMenuBar::addItem,",0");
		c->add_function("removeItem",MakeExternClassCheckedFunction<WidgetMenuBar>(&WidgetMenuBar::removeItem,"WidgetMenuBar::removeItem",item_check<WidgetMenuBar>,nullptr));
		c->addFunction("getNumItems",&WidgetMenuBar::getNumItems);
		c->add_function("setItemText",MakeExternClassCheckedFunction<WidgetMenuBar>(&WidgetMenuBar::setItemText,"WidgetMenuBar::setItemText",item_check<WidgetMenuBar>,nullptr));
		c->add_function("getItemText",MakeExternClassCheckedFunction<WidgetMenuBar>(&WidgetMenuBar::getItemText,"WidgetMenuBar::getItemText",item_check<WidgetMenuBar>,nullptr));
		c->add_function("setItemMenu",MakeExternClassCheckedFunction<WidgetMenuBar>(&WidgetMenuBar::setItemMenu,"WidgetMenuBar::setItemMenu",item_check<WidgetMenuBar>,nullptr));
		c->add_function("getItemMenu",MakeExternClassCheckedFunction<WidgetMenuBar>(&WidgetMenuBar::getItemMenu,"WidgetMenuBar::getItemMenu",item_check<WidgetMenuBar>,nullptr));
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetMenuBar",c);
	}
	
	// WidgetMenuBox
	{
		ExternClass<WidgetMenuBox> *c = MakeExternClass<WidgetMenuBox>();
		c->add_constructor(MakeExternClassConstructor<WidgetMenuBox,Gui*>());
		c->addFunction("setSpace",&WidgetMenuBox::setSpace);
		c->addFunction("getSpaceX",&WidgetMenuBox::getSpaceX);
		c->addFunction("getSpaceY",&WidgetMenuBox::getSpaceY);
		c->addFunction("setImage",&WidgetMenuBox::setImage);
		c->add_function("getImage",MakeExternClassFunction(get_image<WidgetMenuBox>));
		c->addFunction("setTexture",&WidgetMenuBox::setTexture);
		c->addFunction("getTexture",&WidgetMenuBox::getTexture);
		c->addFunction("clear",&WidgetMenuBox::clear);
		c->addFunction("addItem",&WidgetMenuBox::addItem,",-1");
		c->add_function("removeItem",MakeExternClassCheckedFunction<WidgetMenuBox>(&WidgetMenuBox::removeItem,"WidgetMenuBox::removeItem",item_check<WidgetMenuBox>,nullptr));
		c->addFunction("getNumItems",&WidgetMenuBox::getNumItems);
		c->add_function("setItemText",MakeExternClassCheckedFunction<WidgetMenuBox>(&WidgetMenuBox::setItemText,"WidgetMenuBox::setItemText",item_check<WidgetMenuBox>,nullptr));
		c->add_function("getItemText",MakeExternClassCheckedFunction<WidgetMenuBox>(&WidgetMenuBox::getItemText,"WidgetMenuBox::getItemText",item_check<WidgetMenuBox>,nullptr));
		c->add_function("setItemEnabled",MakeExternClassCheckedFunction<WidgetMenuBox>(&WidgetMenuBox::setItemEnabled,"WidgetMenuBox::setItemEnabled",item_check<WidgetMenuBox>,nullptr));
		c->add_function("isItemEnabled",MakeExternClassCheckedFunction<WidgetMenuBox>(&WidgetMenuBox::isItemEnabled,"WidgetMenuBox::isItemEnabled",item_check<WidgetMenuBox>,nullptr));
		c->add_function("setItemTexture",MakeExternClassCheckedFunction<WidgetMenuBox>(&WidgetMenuBox::setItemTexture,"WidgetMenuBox::setItemTexture",item_check<WidgetMenuBox>,nullptr));
		c->add_function("getItemTexture",MakeExternClassCheckedFunction<WidgetMenuBox>(&WidgetMenuBox::getItemTexture,"WidgetMenuBox::getItemTexture",item_check<WidgetMenuBox>,nullptr));
		c->add_function("setItemSeparator",MakeExternClassCheckedFunction<WidgetMenuBox>(&WidgetMenuBox::setItemSeparator,"WidgetMenuBox::setItemSeparator",item_check<WidgetMenuBox>,nullptr));
		c->add_function("getItemSeparator",MakeExternClassCheckedFunction<WidgetMenuBox>(&WidgetMenuBox::getItemSeparator,"WidgetMenuBox::getItemSeparator",item_check<WidgetMenuBox>,nullptr));
		c->add_function("setItemMenu",MakeExternClassCheckedFunction<WidgetMenuBox>(&WidgetMenuBox::setItemMenu,"WidgetMenuBox::setItemMenu",item_check<WidgetMenuBox>,nullptr));
		c->add_function("getItemMenu",MakeExternClassCheckedFunction<WidgetMenuBox>(&WidgetMenuBox::getItemMenu,"WidgetMenuBox::getItemMenu",item_check<WidgetMenuBox>,nullptr));
		c->addFunction("getCurrentItem",&WidgetMenuBox::getCurrentItem);
		c->addFunction("getCurrentItemText",&WidgetMenuBox::getCurrentItemText);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetMenuBox",c);
	}
	
	// WidgetListBox
	{
		ExternClass<WidgetListBox> *c = MakeExternClass<WidgetListBox>();
		c->add_constructor(MakeExternClassConstructor<WidgetListBox,Gui*>());
		c->addFunction("setMultiSelection",&WidgetListBox::setMultiSelection);
		c->addFunction("isMultiSelection",&WidgetListBox::isMultiSelection);
		c->addFunction("setImage",&WidgetListBox::setImage);
		c->add_function("getImage",MakeExternClassFunction(get_image<WidgetListBox>));
		c->addFunction("setTexture",&WidgetListBox::setTexture);
		c->addFunction("getTexture",&WidgetListBox::getTexture);
		c->addFunction("clear",&WidgetListBox::clear);
		c->addFunction("addItem",&WidgetListBox::addItem,",-1");
		c->add_function("removeItem",MakeExternClassCheckedFunction<WidgetListBox>(&WidgetListBox::removeItem,"WidgetListBox::removeItem",item_check<WidgetListBox>,nullptr));
		c->addFunction("getNumItems",&WidgetListBox::getNumItems);
		c->add_function("setItemText",MakeExternClassCheckedFunction<WidgetListBox>(&WidgetListBox::setItemText,"WidgetListBox::setItemText",item_check<WidgetListBox>,nullptr));
		c->add_function("getItemText",MakeExternClassCheckedFunction<WidgetListBox>(&WidgetListBox::getItemText,"WidgetListBox::getItemText",item_check<WidgetListBox>,nullptr));
		c->add_function("setItemTexture",MakeExternClassCheckedFunction<WidgetListBox>(&WidgetListBox::setItemTexture,"WidgetListBox::setItemTexture",item_check<WidgetListBox>,nullptr));
		c->add_function("getItemTexture",MakeExternClassCheckedFunction<WidgetListBox>(&WidgetListBox::getItemTexture,"WidgetListBox::getItemTexture",item_check<WidgetListBox>,nullptr));
		c->add_function("setCurrentItem",MakeExternClassCheckedFunction<WidgetListBox>(&WidgetListBox::setCurrentItem,"WidgetListBox::setCurrentItem",current_check<WidgetListBox>,nullptr));
		c->addFunction("getCurrentItem",&WidgetListBox::getCurrentItem);
		c->addFunction("getCurrentItemText",&WidgetListBox::getCurrentItemText);
		c->addFunction("getNumSelectedItems",&WidgetListBox::getNumSelectedItems);
		c->add_function("getSelectedItem",MakeExternClassCheckedFunction<WidgetListBox>(&WidgetListBox::getSelectedItem,"WidgetListBox::getSelectedItem",selected_check<WidgetListBox>,nullptr));
		c->add_function("setItemSelected",MakeExternClassCheckedFunction<WidgetListBox>(&WidgetListBox::setItemSelected,"WidgetListBox::setItemSelected",item_check<WidgetListBox>,nullptr));
		c->add_function("isItemSelected",MakeExternClassCheckedFunction<WidgetListBox>(&WidgetListBox::isItemSelected,"WidgetListBox::isItemSelected",item_check<WidgetListBox>,nullptr));
		c->addFunction("clearSelection",&WidgetListBox::clearSelection);
		c->add_function("showItem",MakeExternClassCheckedFunction<WidgetListBox>(&WidgetListBox::showItem,"WidgetListBox::showItem",item_check<WidgetListBox>,nullptr));
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetListBox",c);
	}
	
	// WidgetTreeBox
	{
		ExternClass<WidgetTreeBox> *c = MakeExternClass<WidgetTreeBox>();
		c->add_constructor(MakeExternClassConstructor<WidgetTreeBox,Gui*>());
		c->addFunction("setEditable",&WidgetTreeBox::setEditable);
		c->addFunction("isEditable",&WidgetTreeBox::isEditable);
		c->addFunction("setMultiSelection",&WidgetTreeBox::setMultiSelection);
		c->addFunction("isMultiSelection",&WidgetTreeBox::isMultiSelection);
		c->addFunction("setImage",&WidgetTreeBox::setImage);
		c->add_function("getImage",MakeExternClassFunction(get_image<WidgetTreeBox>));
		c->addFunction("setTexture",&WidgetTreeBox::setTexture);
		c->addFunction("getTexture",&WidgetTreeBox::getTexture);
		c->addFunction("clear",&WidgetTreeBox::clear);
		c->addFunction("addItem",&WidgetTreeBox::addItem,",-1");
		c->add_function("removeItem",MakeExternClassFunction(tree_removeItem));
		c->addFunction("getNumItems",&WidgetTreeBox::getNumItems);
		c->add_function("getItem",MakeExternClassCheckedFunction<WidgetTreeBox>(&WidgetTreeBox::getItem,"WidgetTreeBox::getItem",row_check,nullptr));
		c->add_function("setItemText",MakeExternClassFunction(tree_setItemText));
		c->add_function("getItemText",MakeExternClassFunction(tree_getItemText));
		c->add_function("setItemTexture",MakeExternClassFunction(tree_setItemTexture));
		c->add_function("getItemTexture",MakeExternClassFunction(tree_getItemTexture));
		c->add_function("setItemHidden",MakeExternClassFunction(tree_setItemHidden));
		c->add_function("isItemHidden",MakeExternClassFunction(tree_isItemHidden));
		c->add_function("setItemParent",MakeExternClassFunction(tree_setItemParent));
		c->add_function("getItemParent",MakeExternClassFunction(tree_getItemParent));
		c->add_function("addItemChild",MakeExternClassFunction(tree_addItemChild));
		c->add_function("removeItemChild",MakeExternClassFunction(tree_removeItemChild));
		c->add_function("getNumItemChilds",MakeExternClassFunction(tree_getNumItemChilds));
		c->add_function("getItemChild",MakeExternClassFunction(tree_getItemChild));
		c->add_function("isItemChild",MakeExternClassFunction(tree_isItemChild));
		c->add_function("setCurrentItem",MakeExternClassFunction(tree_setCurrentItem));
		c->addFunction("getCurrentItem",&WidgetTreeBox::getCurrentItem);
		c->addFunction("getCurrentItemText",&WidgetTreeBox::getCurrentItemText);
		c->addFunction("getNumSelectedItems",&WidgetTreeBox::getNumSelectedItems);
		c->add_function("getSelectedItem",MakeExternClassCheckedFunction<WidgetTreeBox>(&WidgetTreeBox::getSelectedItem,"WidgetTreeBox::getSelectedItem",selected_check<WidgetTreeBox>,nullptr));
		c->add_function("setItemSelected",MakeExternClassFunction(tree_setItemSelected));
		c->add_function("isItemSelected",MakeExternClassFunction(tree_isItemSelected));
		c->addFunction("clearSelection",&WidgetTreeBox::clearSelection);
		c->add_function("showItem",MakeExternClassFunction(tree_showItem));
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetTreeBox",c);
	}
	
	// WidgetVSpacer
	{
		ExternClass<WidgetVSpacer> *c = MakeExternClass<WidgetVSpacer>();
		c->add_constructor(MakeExternClassConstructor<WidgetVSpacer,Gui*>());
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetVSpacer",c);
	}
	
	// WidgetHSpacer
	{
		ExternClass<WidgetHSpacer> *c = MakeExternClass<WidgetHSpacer>();
		c->add_constructor(MakeExternClassConstructor<WidgetHSpacer,Gui*>());
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetHSpacer",c);
	}
	
	// WidgetVSlider
	{
		ExternClass<WidgetVSlider> *c = MakeExternClass<WidgetVSlider>();
		c->add_constructor(MakeExternClassConstructor<WidgetVSlider,Gui*,int,int,int>(",0,100,0"));
		c->addFunction("setButtonHeight",&WidgetVSlider::setButtonHeight);
		c->addFunction("getButtonHeight",&WidgetVSlider::getButtonHeight);
		c->addFunction("setMinValue",&WidgetVSlider::setMinValue);
		c->addFunction("getMinValue",&WidgetVSlider::getMinValue);
		c->addFunction("setMaxValue",&WidgetVSlider::setMaxValue);
		c->addFunction("getMaxValue",&WidgetVSlider::getMaxValue);
		c->addFunction("setValue",&WidgetVSlider::setValue);
		c->addFunction("getValue",&WidgetVSlider::getValue);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetVSlider",c);
	}
	
	// WidgetHSlider
	{
		ExternClass<WidgetHSlider> *c = MakeExternClass<WidgetHSlider>();
		c->add_constructor(MakeExternClassConstructor<WidgetHSlider,Gui*,int,int,int>(",0,100,0"));
		c->addFunction("setButtonWidth",&WidgetHSlider::setButtonWidth);
		c->addFunction("getButtonWidth",&WidgetHSlider::getButtonWidth);
		c->addFunction("setMinValue",&WidgetHSlider::setMinValue);
		c->addFunction("getMinValue",&WidgetHSlider::getMinValue);
		c->addFunction("setMaxValue",&WidgetHSlider::setMaxValue);
		c->addFunction("getMaxValue",&WidgetHSlider::getMaxValue);
		c->addFunction("setValue",&WidgetHSlider::setValue);
		c->addFunction("getValue",&WidgetHSlider::getValue);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetHSlider",c);
	}
	
	// WidgetVScroll
	{
		ExternClass<WidgetVScroll> *c = MakeExternClass<WidgetVScroll>();
		c->add_constructor(MakeExternClassConstructor<WidgetVScroll,Gui*,int,int,int,int>(",100,10,1,0"));
		c->addFunction("setObjectSize",&WidgetVScroll::setObjectSize);
		c->addFunction("getObjectSize",&WidgetVScroll::getObjectSize);
		c->addFunction("setFrameSize",&WidgetVScroll::setFrameSize);
		c->addFunction("getFrameSize",&WidgetVScroll::getFrameSize);
		c->addFunction("setStepSize",&WidgetVScroll::setStepSize);
		c->addFunction("getStepSize",&WidgetVScroll::getStepSize);
		c->addFunction("setValue",&WidgetVScroll::setValue);
		c->addFunction("getValue",&WidgetVScroll::getValue);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetVScroll",c);
	}
	
	// WidgetHScroll
	{
		ExternClass<WidgetHScroll> *c = MakeExternClass<WidgetHScroll>();
		c->add_constructor(MakeExternClassConstructor<WidgetHScroll,Gui*,int,int,int,int>(",100,10,1,0"));
		c->addFunction("setObjectSize",&WidgetHScroll::setObjectSize);
		c->addFunction("getObjectSize",&WidgetHScroll::getObjectSize);
		c->addFunction("setFrameSize",&WidgetHScroll::setFrameSize);
		c->addFunction("getFrameSize",&WidgetHScroll::getFrameSize);
		c->addFunction("setStepSize",&WidgetHScroll::setStepSize);
		c->addFunction("getStepSize",&WidgetHScroll::getStepSize);
		c->addFunction("setValue",&WidgetHScroll::setValue);
		c->addFunction("getValue",&WidgetHScroll::getValue);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetHScroll",c);
	}
	
	// WidgetSpinBox
	{
		ExternClass<WidgetSpinBox> *c = MakeExternClass<WidgetSpinBox>();
		c->add_constructor(MakeExternClassConstructor<WidgetSpinBox,Gui*,int,int,int>(",0,100,0"));
		c->addFunction("setMinValue",&WidgetSpinBox::setMinValue);
		c->addFunction("getMinValue",&WidgetSpinBox::getMinValue);
		c->addFunction("setMaxValue",&WidgetSpinBox::setMaxValue);
		c->addFunction("getMaxValue",&WidgetSpinBox::getMaxValue);
		c->addFunction("setValue",&WidgetSpinBox::setValue);
		c->addFunction("getValue",&WidgetSpinBox::getValue);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetSpinBox",c);
	}
	
	// WidgetEditLine
	{
		ExternClass<WidgetEditLine> *c = MakeExternClass<WidgetEditLine>();
		c->add_constructor(MakeExternClassConstructor<WidgetEditLine,Gui*,const char*>(",0"));
		c->addFunction("setEditable",&WidgetEditLine::setEditable);
		c->addFunction("isEditable",&WidgetEditLine::isEditable);
		c->addFunction("setPassword",&WidgetEditLine::setPassword);
		c->addFunction("isPassword",&WidgetEditLine::isPassword);
		c->addFunction("setValidator",&WidgetEditLine::setValidator);
		c->addFunction("getValidator",&WidgetEditLine::getValidator);
		c->addFunction("setBackground",&WidgetEditLine::setBackground);
		c->addFunction("getBackground",&WidgetEditLine::getBackground);
		c->addFunction("setCapacity",&WidgetEditLine::setCapacity);
		c->addFunction("getCapacity",&WidgetEditLine::getCapacity);
		c->addFunction("setCursor",&WidgetEditLine::setCursor);
		c->addFunction("getCursor",&WidgetEditLine::getCursor);
		c->addFunction("setSelection",&WidgetEditLine::setSelection);
		c->addFunction("getSelection",&WidgetEditLine::getSelection);
		c->addFunction("getSelectionText",&WidgetEditLine::getSelectionText);
		c->addFunction("clearSelectionText",&WidgetEditLine::clearSelectionText);
		c->addFunction("setText",&WidgetEditLine::setText);
		c->addFunction("getText",&WidgetEditLine::getText);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetEditLine",c);
	}
	
	// WidgetEditText
	{
		ExternClass<WidgetEditText> *c = MakeExternClass<WidgetEditText>();
		c->add_constructor(MakeExternClassConstructor<WidgetEditText,Gui*,const char*>(",0"));
		c->addFunction("setEditable",&WidgetEditText::setEditable);
		c->addFunction("isEditable",&WidgetEditText::isEditable);
		c->addFunction("setBackground",&WidgetEditText::setBackground);
		c->addFunction("getBackground",&WidgetEditText::getBackground);
		c->addFunction("setTokenColor",&WidgetEditText::setTokenColor);
		c->addFunction("setTokensColor",&WidgetEditText::setTokensColor);
		c->addFunction("getTokenColor",&WidgetEditText::getTokenColor);
		c->addFunction("setCursor",&WidgetEditText::setCursor);
		c->addFunction("getCursorPosition",&WidgetEditText::getCursorPosition);
		c->addFunction("getCursorLine",&WidgetEditText::getCursorLine);
		c->addFunction("setSelection",&WidgetEditText::setSelection);
		c->addFunction("getSelectionPosition",&WidgetEditText::getSelectionPosition);
		c->addFunction("getSelectionLine",&WidgetEditText::getSelectionLine);
		c->addFunction("getSelectionText",&WidgetEditText::getSelectionText);
		c->addFunction("clearSelectionText",&WidgetEditText::clearSelectionText);
		c->addFunction("addLine",&WidgetEditText::addLine,"0");
		c->add_function("removeLine",MakeExternClassCheckedFunction<WidgetEditText>(&WidgetEditText::removeLine,"WidgetEditText::removeLine",edit_line_check,nullptr));
		c->addFunction("getNumLines",&WidgetEditText::getNumLines);
		c->add_function("getLineText",MakeExternClassCheckedFunction<WidgetEditText>(&WidgetEditText::getLineText,"WidgetEditText::getLineText",edit_line_check,nullptr));
		c->add_function("setLineText",MakeExternClassCheckedFunction<WidgetEditText>(&WidgetEditText::setLineText,"WidgetEditText::setLineText",edit_line_check,nullptr));
		c->addFunction("setText",&WidgetEditText::setText);
		c->addFunction("getText",&WidgetEditText::getText);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetEditText",c);
	}
}

/*
 */
void GuiInterpreter::init_sprites(Interpreter *interpreter) {
	
	// WidgetSpriteShader
	{
		ExternClass<WidgetSpriteShader> *c = MakeExternClass<WidgetSpriteShader>();
		c->add_constructor(MakeExternClassConstructor<WidgetSpriteShader,Gui*,const char*>(",0"));
		c->addFunction("setMaterial",&WidgetSpriteShader::setMaterial);
		c->addFunction("getMaterial",&WidgetSpriteShader::getMaterial);
		c->addBaseClass(interpreter->getExternClass("WidgetSprite"));
		interpreter->addExternClass("WidgetSpriteShader",c);
	}
	
	// WidgetSpriteRender
	{
		ExternClass<WidgetSpriteRender> *c = MakeExternClass<WidgetSpriteRender>();
		c->add_constructor(MakeExternClassConstructor(create_render));
		c->addFunction("setProjection",&WidgetSpriteRender::setProjection);
		c->addFunction("getProjection",&WidgetSpriteRender::getProjection);
		c->addFunction("setModelview",&WidgetSpriteRender::setModelview);
		c->addFunction("getModelview",&WidgetSpriteRender::getModelview);
		c->addFunction("setMaterials",&WidgetSpriteRender::setMaterials);
		c->addFunction("getMaterials",&WidgetSpriteRender::getMaterials);
		c->addFunction("setIFps",&WidgetSpriteRender::setIFps);
		c->addFunction("getIFps",&WidgetSpriteRender::getIFps);
		c->addFunction("setShadows",&WidgetSpriteRender::setShadows);
		c->addFunction("getShadows",&WidgetSpriteRender::getShadows);
		c->addFunction("renderImage",&WidgetSpriteRender::renderImage);
		c->addBaseClass(interpreter->getExternClass("WidgetSprite"));
		interpreter->addExternClass("WidgetSpriteRender",c);
	}
	
	
	interpreter->addExternVariable("WIDGET_SPRITE_MATERIAL_PRIMITIVE_BOX",MakeExternConstant<int>(WIDGET_SPRITE_MATERIAL_PRIMITIVE_BOX));
	interpreter->addExternVariable("WIDGET_SPRITE_MATERIAL_PRIMITIVE_SPHERE",MakeExternConstant<int>(WIDGET_SPRITE_MATERIAL_PRIMITIVE_SPHERE));
	interpreter->addExternVariable("WIDGET_SPRITE_MATERIAL_PRIMITIVE_DODECAHEDRON",MakeExternConstant<int>(WIDGET_SPRITE_MATERIAL_PRIMITIVE_DODECAHEDRON));
	// WidgetSpriteMaterial
	{
		ExternClass<WidgetSpriteMaterial> *c = MakeExternClass<WidgetSpriteMaterial>();
		c->add_constructor(MakeExternClassConstructor(create_material));
		c->addFunction("setProjection",&WidgetSpriteMaterial::setProjection);
		c->addFunction("getProjection",&WidgetSpriteMaterial::getProjection);
		c->addFunction("setModelview",&WidgetSpriteMaterial::setModelview);
		c->addFunction("getModelview",&WidgetSpriteMaterial::getModelview);
		c->addFunction("setMaterial",&WidgetSpriteMaterial::setMaterial);
		c->addFunction("getMaterial",&WidgetSpriteMaterial::getMaterial);
		c->addFunction("setPrimitive",&WidgetSpriteMaterial::setPrimitive);
		c->addFunction("getPrimitive",&WidgetSpriteMaterial::getPrimitive);
		c->addFunction("renderImage",&WidgetSpriteMaterial::renderImage);
		c->addBaseClass(interpreter->getExternClass("WidgetSprite"));
		interpreter->addExternClass("WidgetSpriteMaterial",c);
	}
	
	// WidgetSpriteNode
	{
		ExternClass<WidgetSpriteNode> *c = MakeExternClass<WidgetSpriteNode>();
		c->add_constructor(MakeExternClassConstructor(create_node));
		c->addFunction("setProjection",&WidgetSpriteNode::setProjection);
		c->addFunction("getProjection",&WidgetSpriteNode::getProjection);
		c->addFunction("setModelview",&WidgetSpriteNode::setModelview);
		c->addFunction("getModelview",&WidgetSpriteNode::getModelview);
		c->addFunction("setNode",&WidgetSpriteNode::setNode);
		c->addFunction("getNode",&WidgetSpriteNode::getNode);
		c->addFunction("setShadows",&WidgetSpriteNode::setShadows);
		c->addFunction("getShadows",&WidgetSpriteNode::getShadows);
		c->addFunction("renderImage",&WidgetSpriteNode::renderImage);
		c->addBaseClass(interpreter->getExternClass("WidgetSprite"));
		interpreter->addExternClass("WidgetSpriteNode",c);
	}
	
	// WidgetSpriteVideo
	{
		ExternClass<WidgetSpriteVideo> *c = MakeExternClass<WidgetSpriteVideo>();
		c->add_constructor(MakeExternClassConstructor<WidgetSpriteVideo,Gui*,const char*>());
		c->addFunction("setLoop",&WidgetSpriteVideo::setLoop);
		c->addFunction("getLoop",&WidgetSpriteVideo::getLoop);
		c->addFunction("setVideoTime",&WidgetSpriteVideo::setVideoTime);
		c->addFunction("getVideoTime",&WidgetSpriteVideo::getVideoTime);
		c->addFunction("play",&WidgetSpriteVideo::play);
		c->addFunction("pause",&WidgetSpriteVideo::pause);
		c->addFunction("stop",&WidgetSpriteVideo::stop);
		c->addFunction("isPlaying",&WidgetSpriteVideo::isPlaying);
		c->addFunction("isPaused",&WidgetSpriteVideo::isPaused);
		c->addFunction("isStopped",&WidgetSpriteVideo::isStopped);
		c->addBaseClass(interpreter->getExternClass("WidgetSprite"));
		interpreter->addExternClass("WidgetSpriteVideo",c);
	}
	
	// WidgetManipulator
	{
		ExternClass<WidgetManipulator> *c = MakeExternClass<WidgetManipulator>();
		c->addFunction("setStep",&WidgetManipulator::setStep);
		c->addFunction("getStep",&WidgetManipulator::getStep);
		c->addFunction("setSize",&WidgetManipulator::setSize);
		c->addFunction("getSize",&WidgetManipulator::getSize);
		c->addFunction("setBasis",&WidgetManipulator::setBasis);
		c->addFunction("getBasis",&WidgetManipulator::getBasis);
		c->addFunction("setTransform",&WidgetManipulator::setTransform);
		c->addFunction("getTransform",&WidgetManipulator::getTransform);
		c->addFunction("setProjection",&WidgetManipulator::setProjection);
		c->addFunction("getProjection",&WidgetManipulator::getProjection);
		c->addFunction("setModelview",&WidgetManipulator::setModelview);
		c->addFunction("getModelview",&WidgetManipulator::getModelview);
		c->addBaseClass(interpreter->getExternClass("Widget"));
		interpreter->addExternClass("WidgetManipulator",c);
	}
	
	// WidgetManipulatorTranslator
	{
		ExternClass<WidgetManipulatorTranslator> *c = MakeExternClass<WidgetManipulatorTranslator>();
		c->add_constructor(MakeExternClassConstructor<WidgetManipulatorTranslator,Gui*>());
		c->addBaseClass(interpreter->getExternClass("WidgetManipulator"));
		interpreter->addExternClass("WidgetManipulatorTranslator",c);
	}
	
	// WidgetManipulatorRotator
	{
		ExternClass<WidgetManipulatorRotator> *c = MakeExternClass<WidgetManipulatorRotator>();
		c->add_constructor(MakeExternClassConstructor<WidgetManipulatorRotator,Gui*>());
		c->addBaseClass(interpreter->getExternClass("WidgetManipulator"));
		interpreter->addExternClass("WidgetManipulatorRotator",c);
	}
	
	// WidgetManipulatorScaler
	{
		ExternClass<WidgetManipulatorScaler> *c = MakeExternClass<WidgetManipulatorScaler>();
		c->add_constructor(MakeExternClassConstructor<WidgetManipulatorScaler,Gui*>());
		c->addBaseClass(interpreter->getExternClass("WidgetManipulator"));
		interpreter->addExternClass("WidgetManipulatorScaler",c);
	}
}
