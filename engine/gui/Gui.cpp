/* Gui: state, resources, the skin and font caches, lifetime.
 */

#include <stdio.h>
#include <string.h>

#include "base/Log.h"
#include "base/Xml.h"
#include "base/Resource.h"
#include "base/Memory.h"
#include "image/Image.h"
#include "render/Texture.h"
#include "script/Interpreter.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "gui/GuiMaterialBase.h"
#include "gui/Widget.h"
#include "gui/containers/WidgetVBox.h"
#include "gui/fonts/FontWrap.h"
#include "gui/fonts/FontRich.h"

/* Class-wide state.
 */
Set<Gui*> Gui::instances;
Widget *Gui::focus = nullptr;
int Gui::mouse_grab = 0;
Widget *Gui::overlapped_focus = nullptr;
Vector<Widget*> Gui::permanent_focus;
Widget *Gui::previous_focus = nullptr;
Widget *Gui::key_moved_focus = nullptr;
Map<String,Font*> Gui::fonts;
Map<String,Gui::Skin*> Gui::skins;
FontWrap *Gui::font_wrap = nullptr;
FontRich *Gui::font_rich = nullptr;

/* The skin files in texture order.
 */
static const char *skin_names[Gui::NUM_SKIN_TEXTURES] = {
	"gui_mouse.png",
	"gui_background.png",
	"gui_selection.png",
	"gui_tooltip.png",
	"gui_vpaned.png",
	"gui_hpaned.png",
	"gui_border.png",
	"gui_tabbox.png",
	"gui_window.png",
	"gui_button.png",
	"gui_checkbox.png",
	"gui_combobox.png",
	"gui_treebox.png",
	"gui_vspacer.png",
	"gui_hspacer.png",
	"gui_vslider.png",
	"gui_hslider.png",
	"gui_vscroll.png",
	"gui_hscroll.png",
	"gui_spinbox.png",
	"gui_editor.png",
	"gui_white.png",
};

/*
 */
Gui::Gui() : material(nullptr), time(0.0), width(1024), height(768),
	expose_speed(6.0f), fade_in_speed(8.0f), fade_out_speed(4.0f), default_size(14),
	default_alpha(1.0f), focused_alpha(1.0f), disabled_alpha(0.8f), transparent_alpha(0.8f),
	tooltip_size(12), tooltip_alpha(0.95f), tooltip_time(0.4f), tooltip_x(0), tooltip_y(0),
	mouse_cursor(GUI_CURSOR_ARROW), mouse_cursor_age(0), mouse_sprite(nullptr), mouse_button(0), mouse_show(0),
	mouse_x(0), mouse_y(0), mouse_dx(0), mouse_dy(0), old_mouse_x(0), old_mouse_y(0),
	key_press_func(nullptr), root(nullptr), callbacks_index(-1), font(nullptr), skin(nullptr),
	matrices(nullptr), num_matrices(1) {
	
	default_color = getColor("#ddddff");
	focused_color = getColor("#ffffff");
	disabled_color = getColor("#869caa");
	transparent_color = getColor("#869caa");
	tooltip_color = getColor("#000000");
	
	matrices = new mat4[NUM_MATRICES];
	
	instances.append(this);
	
	root = new WidgetVBox(this,0,0);
	root->setFlags(GUI_ALIGN_EXPAND);
	
	if(font_wrap == nullptr) {
		font_wrap = new FontWrap();
		font_rich = new FontRich();
	}
}

/*
 */
Gui::~Gui() {
	
	// script values that refer to the GUI read as null from now on; a GUI
	// object deletes its own behind the scripts' backs
	Interpreter::removeExternObject(this);
	
	instances.remove(this);
	
	delete root;
	root = nullptr;
	
	if(widgets.size()) {
		Log::error("Gui::~Gui(): %d widgets is not removed from GUI\n",widgets.size());
		for(Set<Widget*>::Iterator it = widgets.begin(); it != widgets.end(); ++it) {
			it->key->gui = nullptr;
		}
		widgets.clear();
	}
	
	// the last GUI takes the shared state with it
	if(instances.size() == 0) {
		permanent_focus.destroy();
		focus = nullptr;
		overlapped_focus = nullptr;
		previous_focus = nullptr;
		mouse_grab = 0;
		for(Map<String,Font*>::Iterator it = fonts.begin(); it != fonts.end(); ++it) {
			delete it->data;
		}
		fonts.clear();
		for(Map<String,Skin*>::Iterator it = skins.begin(); it != skins.end(); ++it) {
			Skin *s = it->data;
			for(int i = 0; i < NUM_SKIN_TEXTURES; i++) {
				delete s->textures[i];
			}
			delete s;
		}
		skins.clear();
		delete font_wrap;
		delete font_rich;
		font_wrap = nullptr;
		font_rich = nullptr;
	}
	
	save_dictionary();
	
	delete [] matrices;
	dictionary.clear();
	callbacks.destroy();
}

/******************************************************************************\
*
* Lifecycle
*
\******************************************************************************/

/*
 */
void Gui::destroy(int all) {
	if(all) {
		for(Map<String,Font*>::Iterator it = fonts.begin(); it != fonts.end(); ++it) {
			if(it->data) it->data->destroy();
		}
		for(Map<String,Skin*>::Iterator it = skins.begin(); it != skins.end(); ++it) {
			Skin *s = it->data;
			for(int i = 0; i < NUM_SKIN_TEXTURES; i++) {
				if(s->textures[i] == nullptr) continue;
				s->textures[i]->destroy();
				delete s->textures[i];
			}
			delete s;
		}
		skins.clear();
		// the other GUIs held those skins too: they load again at their next frame
		for(Set<Gui*>::Iterator it = instances.begin(); it != instances.end(); ++it) {
			it->key->skin = nullptr;
		}
	}
	if(material) material->destroy();
	skin = nullptr;
	for(Set<Widget*>::Iterator it = widgets.begin(); it != widgets.end(); ++it) {
		it->key->destroy();
	}
	load_resources();
}

/*
 */
void Gui::enable(int w,int h) {
	width = w;
	height = h;
	if(font) font->enable(width,height);
}

void Gui::disable() {
	if(font) font->disable();
}

/******************************************************************************\
*
* Resources
*
\******************************************************************************/

/*
 */
int Gui::load_resources() {
	String path = resource_name;
	path += "font.ttf";
	font = loadFont(path.get());
	skin = load_skin(resource_name.get());
	path = resource_name;
	path += "gui.rc";
	parse_resource(path.get());
	return 1;
}

/*
 */
Gui::Skin *Gui::load_skin(const char *path) {
	if(path == nullptr) return nullptr;
	Map<String,Skin*>::Iterator it = skins.find(String(path));
	if(it != skins.end()) return it->data;
	Skin *s = new Skin();
	skin = s;
	for(int i = 0; i < NUM_SKIN_TEXTURES; i++) {
		String name = path;
		name += skin_names[i];
		s->textures[i] = createTexture(name.get());
	}
	skins.append(String(path),s);
	return s;
}

/*
 */
Font *Gui::loadFont(const char *name) {
	if(name == nullptr) return nullptr;
	Map<String,Font*>::Iterator it = fonts.find(String(name));
	if(it != fonts.end()) return it->data;
	Font *f = strcmp(name,"default") ? create_font(name) : create_font(nullptr);
	fonts.append(String(name),f);
	return f;
}

/*
 */
static void make_placeholder(Image &image) {
	image.create2D(2,2,IMAGE_FORMAT_RGBA8);
	unsigned char *pixels = image.getPixels();
	for(int i = 0; i < 4; i++) {
		pixels[i * 4 + 0] = 255;
		pixels[i * 4 + 1] = 0;
		pixels[i * 4 + 2] = 0;
		pixels[i * 4 + 3] = 255;
	}
}

Texture *Gui::createTexture(Image &image) const {
	Image copy(image);
	return create_texture(copy);
}

Texture *Gui::createTexture(const char *name) const {
	if(name == nullptr) return nullptr;
	Image image;
	if(image.load(name) == 0) make_placeholder(image);
	return create_texture(image);
}

Texture *Gui::createTexture(const char **resource) const {
	if(resource == nullptr) return nullptr;
	Image image;
	int size = 0;
	unsigned char *data = Resource::load(resource,size);
	if(data == nullptr || image.load(data,size) == 0) make_placeholder(image);
	if(data) Memory::deallocate(data);
	return create_texture(image);
}

/* Sizes beyond every font draw nothing, bounded or not; bounded, the
 * widgets' layout arithmetic on them cannot overflow.
 */
static int resource_size(int size) {
	const int limit = 1 << 16;
	if(size > limit) return limit;
	if(size < -limit) return -limit;
	return size;
}

/*
 */
int Gui::parse_resource(const char *name) {
	if(name == nullptr) name = "";
	Xml xml;
	if(xml.load(name) == 0) {
		Log::error("Gui::parse_resource(): can't open \"%s\" file\n",name);
		return 0;
	}
	if(xml.getName() != "resource" || xml.isArg("version") == 0 || xml.getArg("version").size() == 0) {
		Log::error("Gui::parse_resource(): bad resource file \"%s\"\n",name);
		return 0;
	}
	for(int i = 0; i < xml.getNumChilds(); i++) {
		const Xml *x = xml.getChild(i);
		const String &node = x->getName();
		if(node == "animation") {
			if(x->isArg("expose")) setExposeSpeed(x->getFloatArg("expose"));
			if(x->isArg("fade_in")) setFadeInSpeed(x->getFloatArg("fade_in"));
			if(x->isArg("fade_out")) setFadeOutSpeed(x->getFloatArg("fade_out"));
		} else if(node == "default") {
			if(x->isArg("size")) setDefaultSize(resource_size(x->getIntArg("size")));
			if(x->isArg("color")) setDefaultColor(getColor(x->getArg("color").get()));
			if(x->isArg("alpha")) setDefaultAlpha(x->getFloatArg("alpha"));
		} else if(node == "focused") {
			if(x->isArg("color")) setFocusedColor(getColor(x->getArg("color").get()));
			if(x->isArg("alpha")) setFocusedAlpha(x->getFloatArg("alpha"));
		} else if(node == "disabled") {
			if(x->isArg("color")) setDisabledColor(getColor(x->getArg("color").get()));
			if(x->isArg("alpha")) setDisabledAlpha(x->getFloatArg("alpha"));
		} else if(node == "transparent") {
			if(x->isArg("color")) setTransparentColor(getColor(x->getArg("color").get()));
			if(x->isArg("alpha")) setTransparentAlpha(x->getFloatArg("alpha"));
		} else if(node == "tooltip") {
			if(x->isArg("size")) setTooltipSize(resource_size(x->getIntArg("size")));
			if(x->isArg("color")) setTooltipColor(getColor(x->getArg("color").get()));
			if(x->isArg("alpha")) setTooltipAlpha(x->getFloatArg("alpha"));
			if(x->isArg("time")) setTooltipTime(x->getFloatArg("time"));
		} else {
			Log::error("Gui::parse_resource(): unknown node \"%s\"\n",node.get());
		}
	}
	xml.printUnusedData(name);
	return 1;
}

/*
 */
static int read_hex(const char *s,int &value) {
	int v = 0;
	for(int i = 0; i < 2; i++) {
		char c = s[i];
		if(c >= '0' && c <= '9') v = v * 16 + (c - '0');
		else if(c >= 'a' && c <= 'f') v = v * 16 + (c - 'a' + 10);
		else if(c >= 'A' && c <= 'F') v = v * 16 + (c - 'A' + 10);
		else return 0;
	}
	value = v;
	return 1;
}

vec4 Gui::getColor(const char *text) const {
	if(text == nullptr) text = "";
	int length = (int)strlen(text);
	const char *s = text;
	int num = 0;
	if(length == 6 || length == 8) {
		num = length / 2;
	} else if((length == 7 || length == 9) && text[0] == '#') {
		num = (length - 1) / 2;
		s++;
	}
	int c[4] = { 0, 0, 0, 255 };
	int ok = (num != 0);
	for(int i = 0; ok && i < num; i++) {
		ok = read_hex(s + i * 2,c[i]);
	}
	if(ok == 0) {
		Log::error("Gui::getColor(): bad color format \"%s\"\n",text);
		return vec4(1.0f,0.0f,0.0f,1.0f);
	}
	const float k = 1.0f / 255.0f;
	return vec4(c[0] * k,c[1] * k,c[2] * k,c[3] * k);
}

/******************************************************************************\
*
* Accessors
*
\******************************************************************************/

/*
 */
void Gui::setResourceName(const char *name) { resource_name = name ? name : ""; }
const char *Gui::getResourceName() const { return resource_name.get(); }

void Gui::setMaterial(GuiMaterialBase *m) { material = m; }
GuiMaterialBase *Gui::getMaterial() const { return material; }

void Gui::setSize(int w,int h) {
	width = (w < 0) ? 0 : w;
	height = (h < 0) ? 0 : h;
}
int Gui::getWidth() const { return width; }
int Gui::getHeight() const { return height; }

static float speed_clamp(float speed) {
	return (speed > 1e-6f) ? speed : 1e-6f;
}

void Gui::setExposeSpeed(float speed) { expose_speed = speed_clamp(speed); }
float Gui::getExposeSpeed() const { return expose_speed; }
void Gui::setFadeInSpeed(float speed) { fade_in_speed = speed_clamp(speed); }
float Gui::getFadeInSpeed() const { return fade_in_speed; }
void Gui::setFadeOutSpeed(float speed) { fade_out_speed = speed_clamp(speed); }
float Gui::getFadeOutSpeed() const { return fade_out_speed; }

void Gui::setDefaultSize(int size) { default_size = size; }
int Gui::getDefaultSize() const { return default_size; }
void Gui::setDefaultColor(const vec4 &color) { default_color = color; }
const vec4 &Gui::getDefaultColor() const { return default_color; }
void Gui::setDefaultAlpha(float alpha) { default_alpha = alpha; }
float Gui::getDefaultAlpha() const { return default_alpha; }
void Gui::setFocusedColor(const vec4 &color) { focused_color = color; }
const vec4 &Gui::getFocusedColor() const { return focused_color; }
void Gui::setFocusedAlpha(float alpha) { focused_alpha = alpha; }
float Gui::getFocusedAlpha() const { return focused_alpha; }
void Gui::setDisabledColor(const vec4 &color) { disabled_color = color; }
const vec4 &Gui::getDisabledColor() const { return disabled_color; }
void Gui::setDisabledAlpha(float alpha) { disabled_alpha = alpha; }
float Gui::getDisabledAlpha() const { return disabled_alpha; }
void Gui::setTransparentColor(const vec4 &color) { transparent_color = color; }
const vec4 &Gui::getTransparentColor() const { return transparent_color; }
void Gui::setTransparentAlpha(float alpha) { transparent_alpha = alpha; }
float Gui::getTransparentAlpha() const { return transparent_alpha; }
void Gui::setTooltipSize(int size) { tooltip_size = size; }
int Gui::getTooltipSize() const { return tooltip_size; }
void Gui::setTooltipColor(const vec4 &color) { tooltip_color = color; }
const vec4 &Gui::getTooltipColor() const { return tooltip_color; }
void Gui::setTooltipAlpha(float alpha) { tooltip_alpha = alpha; }
float Gui::getTooltipAlpha() const { return tooltip_alpha; }
void Gui::setTooltipTime(float t) { tooltip_time = t; }
float Gui::getTooltipTime() const { return tooltip_time; }

double Gui::getTime() const { return time; }
Font *Gui::getFont() const { return font; }
FontWrap *Gui::getFontWrap() const { return font_wrap; }
FontRich *Gui::getFontRich() const { return font_rich; }

Texture *Gui::getTexture(int num) const {
	if(skin == nullptr || num < 0 || num >= NUM_SKIN_TEXTURES) return nullptr;
	return skin->textures[num];
}

int Gui::getBorderWidth() const {
	Texture *t = getTexture(TEXTURE_BORDER);
	return t ? t->getWidth() / 2 : 0;
}

int Gui::getBorderHeight() const {
	Texture *t = getTexture(TEXTURE_BORDER);
	return t ? t->getHeight() / 2 : 0;
}
