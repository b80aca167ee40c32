/* WidgetDialogColor: construction, the colour models, the picture fills,
 * picking, the rows, the hex entry and the palette.
 */

#include <math.h>
#include <string.h>

#include "math/Transform.h"
#include "gui/Gui.h"
#include "gui/dialogs/WidgetDialogColor.h"

namespace {

const char *row_names[] = { "H", "S", "V", "R", "G", "B", "A" };
const int row_maximum[] = { 360, 100, 100, 255, 255, 255, 255 };

const unsigned char default_palette[16][3] = {
	{ 0, 0, 0 }, { 0, 0, 128 }, { 0, 128, 0 }, { 0, 128, 128 },
	{ 128, 0, 0 }, { 128, 0, 128 }, { 128, 128, 0 }, { 192, 192, 192 },
	{ 128, 128, 128 }, { 0, 0, 255 }, { 0, 255, 0 }, { 0, 255, 255 },
	{ 255, 0, 0 }, { 255, 0, 255 }, { 255, 255, 0 }, { 255, 255, 255 },
};

// float to int without undefined results: NaN is 0, far values are clamped
int to_int(float v) {
	if(v != v) return 0;
	if(v > 1e9f) return 1000000000;
	if(v < -1e9f) return -1000000000;
	return (int)v;
}

int clampi(int v,int lo,int hi) {
	return (v < lo) ? lo : (v > hi) ? hi : v;
}

float clampf(float v,float lo,float hi) {
	return (v < lo) ? lo : (v > hi) ? hi : v;
}

void invert(unsigned char *p) {
	p[0] = (unsigned char)~p[0];
	p[1] = (unsigned char)~p[1];
	p[2] = (unsigned char)~p[2];
}

void put(unsigned char *p,int r,int g,int b) {
	p[0] = (unsigned char)r;
	p[1] = (unsigned char)g;
	p[2] = (unsigned char)b;
}

}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
WidgetDialogColor::WidgetDialogColor(Gui *gui,const char *title) : WidgetDialog(gui,nullptr), gamma(1.0f), color(0.0f,0.0f,0.0f,1.0f),
	sqrt_table(nullptr), gamma_table(nullptr) {
	for(int i = 0; i < NUM_SWATCHES; i++) palette[i].color = vec4(0.0f,0.0f,0.0f,1.0f);
	setText(title ? title : (gui ? gui->translate("Color Dialog") : "Color Dialog"));
	
	sqrt_table = (unsigned char*)Memory::allocate(65536);
	for(int i = 0; i < 65536; i++) {
		int r = (int)sqrtf((float)i);
		while(r * r > i) r--;
		while((r + 1) * (r + 1) <= i) r++;
		sqrt_table[i] = (unsigned char)r;
	}
	gamma_table = (unsigned char*)Memory::allocate(256);
	for(int i = 0; i < 256; i++) gamma_table[i] = (unsigned char)i;
	
	main_hbox = new WidgetHBox(gui,0,0);
	addChild(main_hbox,GUI_ALIGN_EXPAND);
	picture_grid = new WidgetGridBox(gui,2,0,0);
	main_hbox->addChild(picture_grid,GUI_ALIGN_TOP);
	
	struct Picture {
		AutoPtr<Image> *image;
		AutoPtr<WidgetGroupBox> *group;
		AutoPtr<WidgetSprite> *sprite;
		int width, height;
		vec4 texcoord;
		vec3 scale;
	} pictures[] = {
		{ &field_image, &field_group, &field_sprite, 256, 256, vec4(0.0f,0.0f,0.8f,0.8f), vec3(0.8f,0.8f,1.0f) },
		{ &strip_image, &strip_group, &strip_sprite, 16, 256, vec4(0.0f,0.0f,1.0f,0.8f), vec3(1.0f,0.8f,1.0f) },
		{ &preview_image, &preview_group, &preview_sprite, 256, 16, vec4(0.0f,0.0f,0.8f,1.0f), vec3(0.8f,1.0f,1.0f) },
	};
	for(Picture &p : pictures) {
		*p.image = new Image();
		(*p.image)->create2D(p.width,p.height,IMAGE_FORMAT_RGB8);
		*p.group = new WidgetGroupBox(gui,nullptr,0,0);
		picture_grid->addChild(*p.group,0);
		*p.sprite = new WidgetSprite(gui);
		(*p.sprite)->setImage(**p.image);
		(*p.sprite)->setTexCoord(p.texcoord);
		(*p.sprite)->setTransform(scale(p.scale));
		(*p.group)->addChild(*p.sprite,0);
	}
	field_sprite->setCallback(GUI_PRESSED,MakeWidgetCallback(this,&WidgetDialogColor::button_pressed));
	strip_sprite->setCallback(GUI_PRESSED,MakeWidgetCallback(this,&WidgetDialogColor::button_pressed));
	preview_sprite->setCallback(GUI_DRAG_DROP,new WidgetCallbackWidgetData<WidgetDialogColor>(this,&WidgetDialogColor::drag_drop,preview_sprite.get()));
	
	controls_vbox = new WidgetVBox(gui,4,0);
	main_hbox->addChild(controls_vbox,GUI_ALIGN_EXPAND);
	rows_vbox = new WidgetVBox(gui,0,0);
	controls_vbox->addChild(rows_vbox,0);
	rows_grid = new WidgetGridBox(gui,3,2,2);
	rows_vbox->addChild(rows_grid,GUI_ALIGN_EXPAND);
	for(int i = 0; i < NUM_ROWS; i++) {
		Row &row = rows[i];
		row.checkbox = new WidgetCheckBox(gui,row_names[i]);
		if(i == 0) row.checkbox->setChecked(1);
		else row.checkbox->addAttach(rows[0].checkbox);
		row.checkbox->setCallback(GUI_CHANGED,MakeWidgetCallback(this,&WidgetDialogColor::checkbox_changed));
		rows_grid->addChild(row.checkbox,GUI_ALIGN_LEFT);
		row.slider = new WidgetHSlider(gui,0,row_maximum[i] * 1000,0);
		rows_grid->addChild(row.slider,GUI_ALIGN_EXPAND);
		row.editline = new WidgetEditLine(gui);
		row.editline->setCapacity(3);
		row.editline->setWidth(getFontSize() * 2);
		row.editline->setCallback(GUI_PRESSED,MakeWidgetCallback(this,&WidgetDialogColor::editline_pressed));
		rows_grid->addChild(row.editline,0);
		row.slider->addAttach(row.editline,"%.0f",1000,0);
	}
	
	hex_vbox = new WidgetVBox(gui,0,0);
	controls_vbox->addChild(hex_vbox,0);
	hex_hbox = new WidgetHBox(gui,0,2);
	hex_vbox->addChild(hex_hbox,GUI_ALIGN_EXPAND);
	hex_label = new WidgetLabel(gui,"hex# ");
	hex_hbox->addChild(hex_label,0);
	hex_editline = new WidgetEditLine(gui);
	hex_editline->setCapacity(8);
	hex_editline->setWidth(getFontSize() * 4);
	hex_editline->setCallback(GUI_PRESSED,MakeWidgetCallback(this,&WidgetDialogColor::hex_pressed));
	hex_hbox->addChild(hex_editline,GUI_ALIGN_EXPAND);
	for(int i = 0; i < NUM_ROWS; i++) rows[i].editline->setNextFocus((i + 1 < NUM_ROWS) ? rows[i + 1].editline.get() : hex_editline.get());
	hex_editline->setNextFocus(rows[0].editline);
	
	palette_grid = new WidgetGridBox(gui,8,2,2);
	controls_vbox->addChild(palette_grid,GUI_ALIGN_EXPAND);
	checker_image = new Image();
	checker_image->create2D(16,16,IMAGE_FORMAT_RGB8);
	white_image = new Image();
	white_image->create2D(16,16,IMAGE_FORMAT_RGBA8);
	unsigned char *checker = checker_image->getPixels();
	unsigned char *white = white_image->getPixels();
	for(int y = 0; y < 16; y++) {
		for(int x = 0; x < 16; x++) {
			int level = (((x >> 3) ^ (y >> 3)) & 1) ? 102 : 153;
			if(checker) put(checker + (y * 16 + x) * 3,level,level,level);
		}
	}
	if(white) memset(white,255,16 * 16 * 4);
	const float k = 1.0f / 255.0f;
	for(int i = 0; i < NUM_SWATCHES; i++) {
		Palette &p = palette[i];
		p.color = vec4(default_palette[i][0] * k,default_palette[i][1] * k,default_palette[i][2] * k,1.0f);
		p.group = new WidgetGroupBox(gui,nullptr,0,0);
		palette_grid->addChild(p.group,GUI_ALIGN_EXPAND);
		p.sprite = new WidgetSprite(gui);
		p.sprite->addLayer();
		p.sprite->setLayerColor(1,rgb_to_srgb(p.color));
		p.sprite->setLayerImage(0,*checker_image);
		p.sprite->setLayerImage(1,*white_image);
		p.sprite->setCallback(GUI_CLICKED,MakeWidgetCallback(this,&WidgetDialogColor::palette_clicked));
		p.sprite->setCallback(GUI_DRAG_DROP,new WidgetCallbackWidgetData<WidgetDialogColor>(this,&WidgetDialogColor::drag_drop,p.sprite.get()));
		p.group->addChild(p.sprite,GUI_ALIGN_EXPAND);
	}
	
	// the swatches stay squares of the width the first layout gives them
	arrange();
	palette_grid->setFlags(0);
	// the width is kept too: without its flags a sprite would fall back to
	// its texture's width
	for(int i = 0; i < NUM_SWATCHES; i++) {
		int size = palette[i].sprite->getWidth();
		palette[i].sprite->setFlags(0);
		palette[i].sprite->setWidth(size);
		palette[i].sprite->setHeight(size);
	}
	
	setColor(palette[0].color);
}

WidgetDialogColor::~WidgetDialogColor() {
	Memory::deallocate(sqrt_table);
	Memory::deallocate(gamma_table);
}

/******************************************************************************\
*
* Colour models
*
\******************************************************************************/

/*
 */
void WidgetDialogColor::hsv_to_rgb(int h,int s,int v,int &r,int &g,int &b) {
	if(s == 0) {
		r = g = b = v * 255 / 100;
		return;
	}
	if(h == 360) h = 0;
	int i = h / 60;
	int f = h - 60 * i;
	int p = v * (100 - s) / 100;
	int q = v * (100 - s * f / 60) / 100;
	int t = v * (100 - s * (60 - f) / 60) / 100;
	switch(i) {
		case 0: r = v; g = t; b = p; break;
		case 1: r = q; g = v; b = p; break;
		case 2: r = p; g = v; b = t; break;
		case 3: r = p; g = q; b = v; break;
		case 4: r = t; g = p; b = v; break;
		default: r = v; g = p; b = q; break;
	}
	r = r * 255 / 100;
	g = g * 255 / 100;
	b = b * 255 / 100;
}

void WidgetDialogColor::rgb_to_hsv(int r,int g,int b,int &h,int &s,int &v) {
	int max = (r > g) ? ((r > b) ? r : b) : ((g > b) ? g : b);
	int min = (r < g) ? ((r < b) ? r : b) : ((g < b) ? g : b);
	v = max * 100 / 255;
	if(max == min) return;
	int d = max - min;
	s = d * 100 / max;
	if(r == max) h = (g - b) * 360 / d;
	else if(g == max) h = (b - r) * 360 / d + 720;
	else h = (r - g) * 360 / d + 1440;
	if(h < 0) h += 2160;
	h = h / 6;
}

void WidgetDialogColor::hsv_to_rgb(float h,float s,float v,float &r,float &g,float &b) {
	if(s == 0.0f) {
		r = g = b = v * 2.55f;
		return;
	}
	if(h >= 360.0f) {
		r = v * 2.55f;
		g = b = (100.0f - s) * v * 0.01f * 2.55f;
		return;
	}
	int i = to_int(h * 0.016666668f);
	float f = h - 60.0f * i;
	float p = (100.0f - s) * v * 0.01f;
	float q = (100.0f - s * f / 60.0f) * 0.01f * v;
	float t = (100.0f - s * (60.0f - f) / 60.0f) * 0.01f * v;
	switch(i) {
		case 0: r = v; g = t; b = p; break;
		case 1: r = q; g = v; b = p; break;
		case 2: r = p; g = v; b = t; break;
		case 3: r = p; g = q; b = v; break;
		case 4: r = t; g = p; b = v; break;
		default: r = v; g = p; b = q; break;
	}
	r *= 2.55f;
	g *= 2.55f;
	b *= 2.55f;
}

void WidgetDialogColor::rgb_to_hsv(float r,float g,float b,float &h,float &s,float &v) {
	float max = (r > g) ? ((r > b) ? r : b) : ((g > b) ? g : b);
	float min = (r < g) ? ((r < b) ? r : b) : ((g < b) ? g : b);
	v = max * 0.39215690f;
	if(max == min) return;
	float d = max - min;
	s = 100.0f * d / max;
	if(r == max) h = (g - b) * 360.0f / d;
	else if(g == max) h = (b - r) * 360.0f / d + 720.0f;
	else h = (r - g) * 360.0f / d + 1440.0f;
	if(h < 0.0f) h += 2160.0f;
	h = h * 0.16666667f;
}

vec4 WidgetDialogColor::rgb_to_srgb(const vec4 &c) const {
	return vec4(powf(c.x,gamma),powf(c.y,gamma),powf(c.z,gamma),c.w);
}

/******************************************************************************\
*
* Rows
*
\******************************************************************************/

/*
 */
int WidgetDialogColor::get_int(int row) const {
	return rows[row].slider->getValue() / 1000;
}

float WidgetDialogColor::get_float(int row) const {
	return rows[row].slider->getValue() * 0.001f;
}

int WidgetDialogColor::get_mode() const {
	for(int i = 0; i < NUM_ROWS; i++) {
		if(rows[i].checkbox->isChecked()) return i;
	}
	return ROW_H;
}

// the edit lines' own callbacks stay off while the sliders move, so their
// attach updates queue nothing
void WidgetDialogColor::set_rows(int first,int num,const float *values) {
	for(int i = first; i < first + num; i++) rows[i].editline->setCallbackEnabled(GUI_PRESSED,0);
	for(int i = 0; i < num; i++) rows[first + i].slider->setValue(to_int(values[i] * 1000.0f));
	for(int i = first; i < first + num; i++) rows[i].editline->setCallbackEnabled(GUI_PRESSED,1);
}

void WidgetDialogColor::set_hsv(float h,float s,float v) {
	float values[3] = { h, s, v };
	set_rows(ROW_H,3,values);
}

void WidgetDialogColor::set_rgb(float r,float g,float b) {
	float values[3] = { r, g, b };
	set_rows(ROW_R,3,values);
}

void WidgetDialogColor::set_alpha(float a) {
	set_rows(ROW_A,1,&a);
}

/******************************************************************************\
*
* Colour
*
\******************************************************************************/

/*
 */
void WidgetDialogColor::setColor(const vec4 &c) {
	float fr = c.x * 255.0f, fg = c.y * 255.0f, fb = c.z * 255.0f, fa = c.w * 255.0f;
	float fh = 0.0f, fs = 0.0f, fv = 0.0f;
	rgb_to_hsv(fr,fg,fb,fh,fs,fv);
	set_hsv(fh,fs,fv);
	set_rgb(fr,fg,fb);
	set_alpha(fa);
	update();
}

void WidgetDialogColor::setWebColor(const char *str) {
	setColor(gui ? gui->getColor(str) : vec4(1.0f,0.0f,0.0f,1.0f));
}

/*
 */
void WidgetDialogColor::setGamma(float g) {
	gamma = g;
	const float k = 1.0f / 255.0f;
	for(int i = 0; i < 256; i++) {
		// clamped as a float: a negative or NaN exponent gives no infinity to convert
		float level = powf(i * k,g) * 255.0f;
		if(!(level > 0.0f)) level = 0.0f;
		if(level > 255.0f) level = 255.0f;
		gamma_table[i] = (unsigned char)(int)level;
	}
	update();
}

/******************************************************************************\
*
* Pictures
*
\******************************************************************************/

/*
 */
void WidgetDialogColor::fill_field(int mode,int h,int s,int v,int r,int g,int b,int a) {
	Image &image = *field_image;
	unsigned char *data = image.getPixels();
	int pitch = image.getWidth() * 3;
	int sw = clampi(field_sprite->getWidth(),0,image.getWidth());
	int sh = clampi(field_sprite->getHeight(),0,image.getHeight());
	if(data == nullptr || sw <= 0 || sh <= 0) return;
	int m = 0, n = 0;
	for(int k = 0; k < sh; k++) {
		unsigned char *row = data + (sh - 1 - k) * pitch;
		for(int x = 0; x < sw; x++) {
			int cr = 0, cg = 0, cb = 0;
			switch(mode) {
				case ROW_H: hsv_to_rgb(h,k * 100 / sh,x * 100 / sw,cr,cg,cb); break;
				case ROW_S: hsv_to_rgb(k * 360 / sh,s,x * 100 / sw,cr,cg,cb); break;
				case ROW_V: hsv_to_rgb(k * 360 / sh,x * 100 / sw,v,cr,cg,cb); break;
				case ROW_R: cr = r; cg = k * 256 / sh; cb = x * 256 / sw; break;
				case ROW_G: cr = k * 256 / sh; cg = g; cb = x * 256 / sw; break;
				case ROW_B: cr = k * 256 / sh; cg = x * 256 / sw; cb = b; break;
				default: {
					int p = sqrt_table[k * k * 32512 / (sh * sh) + x * x * 32512 / (sw * sw)];
					int weight = (((x >> 3) ^ (k >> 3)) & 1) ? (255 - p) * 153 : (255 - p) * 102;
					cr = (weight + p * r) >> 8;
					cg = (weight + p * g) >> 8;
					cb = (weight + p * b) >> 8;
				}
			}
			put(row + x * 3,cr,cg,cb);
		}
	}
	switch(mode) {
		case ROW_H: m = (sh - 1) * s / 100; n = (sw - 1) * v / 100; break;
		case ROW_S: m = (sh - 1) * h / 360; n = (sw - 1) * v / 100; break;
		case ROW_V: m = (sh - 1) * h / 360; n = (sw - 1) * s / 100; break;
		case ROW_R: m = sh * g >> 8; n = sw * b >> 8; break;
		case ROW_G: m = sh * r >> 8; n = sw * b >> 8; break;
		case ROW_B: m = sh * r >> 8; n = sw * g >> 8; break;
		default: m = sh * a >> 8; n = sw * a >> 8; break;
	}
	m = clampi(m,0,sh - 1);
	n = clampi(n,0,sw - 1);
	unsigned char *marked = data + (sh - 1 - m) * pitch;
	for(int x = 0; x < sw; x++) invert(marked + x * 3);
	for(int k = 0; k < sh; k++) {
		if(k != m) invert(data + (sh - 1 - k) * pitch + n * 3);
	}
	for(int y = 0; y < sh; y++) {
		unsigned char *row = data + y * pitch;
		for(int x = 0; x < sw * 3; x++) row[x] = gamma_table[row[x]];
	}
	field_sprite->setImage(image);
}

void WidgetDialogColor::fill_strip(int mode,int h,int s,int v,int r,int g,int b,int a) {
	Image &image = *strip_image;
	unsigned char *data = image.getPixels();
	int pitch = image.getWidth() * 3;
	int sw = clampi(strip_sprite->getWidth(),0,image.getWidth());
	int sh = clampi(strip_sprite->getHeight(),0,image.getHeight());
	if(data == nullptr || sw <= 0 || sh <= 0) return;
	for(int k = 0; k < sh; k++) {
		int cr = 0, cg = 0, cb = 0;
		int level = k * 256 / sh;
		switch(mode) {
			case ROW_H: hsv_to_rgb(k * 360 / sh,100,100,cr,cg,cb); break;
			case ROW_R: cr = level; break;
			case ROW_G: cg = level; break;
			case ROW_B: cb = level; break;
			default: cr = cg = cb = level; break;
		}
		unsigned char *row = data + (sh - 1 - k) * pitch;
		for(int x = 0; x < sw; x++) put(row + x * 3,cr,cg,cb);
	}
	int m = 0;
	switch(mode) {
		case ROW_H: m = (sh - 1) * h / 360; break;
		case ROW_S: m = (sh - 1) * s / 100; break;
		case ROW_V: m = (sh - 1) * v / 100; break;
		case ROW_R: m = sh * r >> 8; break;
		case ROW_G: m = sh * g >> 8; break;
		case ROW_B: m = sh * b >> 8; break;
		default: m = sh * a >> 8; break;
	}
	m = clampi(m,0,sh - 1);
	unsigned char *marked = data + (sh - 1 - m) * pitch;
	for(int x = 0; x < sw; x++) invert(marked + x * 3);
	for(int y = 0; y < sh; y++) {
		unsigned char *row = data + y * pitch;
		for(int x = 0; x < sw * 3; x++) row[x] = gamma_table[row[x]];
	}
	strip_sprite->setImage(image);
}

void WidgetDialogColor::fill_preview(int r,int g,int b,int a) {
	Image &image = *preview_image;
	unsigned char *data = image.getPixels();
	int pitch = image.getWidth() * 3;
	int sw = clampi(preview_sprite->getWidth(),0,image.getWidth());
	int sh = clampi(preview_sprite->getHeight(),0,image.getHeight());
	if(data == nullptr || sw <= 0 || sh <= 0) return;
	for(int y = 0; y < sh; y++) {
		unsigned char *row = data + y * pitch;
		for(int x = 0; x < sw; x++) {
			int background = ((((x >> 3) ^ (y >> 3)) & 1) == 0) ? (255 - a) * 153 : (255 - a) * 102;
			put(row + x * 3,gamma_table[(background + a * r) / 255],gamma_table[(background + a * g) / 255],gamma_table[(background + a * b) / 255]);
		}
	}
	preview_sprite->setImage(image);
}

/*
 */
void WidgetDialogColor::update() {
	int h = get_int(ROW_H), s = get_int(ROW_S), v = get_int(ROW_V);
	int r = get_int(ROW_R), g = get_int(ROW_G), b = get_int(ROW_B), a = get_int(ROW_A);
	int mode = get_mode();
	fill_field(mode,h,s,v,r,g,b,a);
	fill_strip(mode,h,s,v,r,g,b,a);
	fill_preview(r,g,b,a);
	for(int i = 0; i < NUM_SWATCHES; i++) palette[i].sprite->setLayerColor(1,rgb_to_srgb(palette[i].color));
	const float k = 3.9215688e-6f;
	color.x = clampf(rows[ROW_R].slider->getValue() * k,0.0f,1.0f);
	color.y = clampf(rows[ROW_G].slider->getValue() * k,0.0f,1.0f);
	color.z = clampf(rows[ROW_B].slider->getValue() * k,0.0f,1.0f);
	color.w = clampf(rows[ROW_A].slider->getValue() * k,0.0f,1.0f);
	web_color.clear();
	if(a == 255) web_color.printf("%02x%02x%02x",r,g,b);
	else web_color.printf("%02x%02x%02x%02x",r,g,b,a);
	hex_editline->setText(web_color.get());
	runCallback(GUI_CHANGED);
}

/******************************************************************************\
*
* Handlers
*
\******************************************************************************/

/*
 */
void WidgetDialogColor::button_pressed(Widget *widget) {
	float fh = get_float(ROW_H), fs = get_float(ROW_S), fv = get_float(ROW_V);
	float fr = get_float(ROW_R), fg = get_float(ROW_G), fb = get_float(ROW_B), fa = get_float(ROW_A);
	int mode = get_mode();
	int hsv = (mode <= ROW_V);
	if(widget == field_sprite) {
		int sw = field_sprite->getWidth();
		int sh = field_sprite->getHeight();
		int x = clampi(field_sprite->getMouseX(),0,sw - 1);
		int y = clampi(sh - field_sprite->getMouseY(),0,sh - 1);
		// the full scale of a position is the size minus 2
		float dx = (float)(sw - 2), dy = (float)(sh - 2);
		switch(mode) {
			case ROW_H: fv = x * 100.0f / dx; fs = y * 100.0f / dy; break;
			case ROW_S: fv = x * 100.0f / dx; fh = y * 360.0f / dy; break;
			case ROW_V: fs = x * 100.0f / dx; fh = y * 360.0f / dy; break;
			case ROW_R: fb = x * 255.0f / dx; fg = y * 255.0f / dy; break;
			case ROW_G: fb = x * 255.0f / dx; fr = y * 255.0f / dy; break;
			case ROW_B: fg = x * 255.0f / dx; fr = y * 255.0f / dy; break;
			default: {
				long long dw = (sw - 2 > 0) ? sw - 2 : 1;
				long long dh = (sh - 2 > 0) ? sh - 2 : 1;
				long long index = (long long)y * y * 32512 / (dh * dh) + (long long)x * x * 32512 / (dw * dw);
				fa = sqrt_table[index < 0 ? 0 : index > 65535 ? 65535 : index];
			}
		}
	} else if(widget == strip_sprite) {
		int sh = strip_sprite->getHeight();
		int y = clampi(sh - strip_sprite->getMouseY(),0,sh - 1);
		float dy = (float)(sh - 2);
		switch(mode) {
			case ROW_H: fh = y * 360.0f / dy; break;
			case ROW_S: fs = y * 100.0f / dy; break;
			case ROW_V: fv = y * 100.0f / dy; break;
			case ROW_R: fr = y * 255.0f / dy; break;
			case ROW_G: fg = y * 255.0f / dy; break;
			case ROW_B: fb = y * 255.0f / dy; break;
			default: fa = y * 255.0f / dy; break;
		}
	} else {
		return;
	}
	if(hsv) {
		set_hsv(fh,fs,fv);
		fh = get_float(ROW_H);
		fs = get_float(ROW_S);
		fv = get_float(ROW_V);
		hsv_to_rgb(fh,fs,fv,fr,fg,fb);
		set_rgb(fr,fg,fb);
	} else {
		set_rgb(fr,fg,fb);
		fr = get_float(ROW_R);
		fg = get_float(ROW_G);
		fb = get_float(ROW_B);
		// a grey keeps the hue and saturation it had
		rgb_to_hsv(fr,fg,fb,fh,fs,fv);
		set_hsv(fh,fs,fv);
		set_alpha(fa);
	}
	update();
}

/*
 */
void WidgetDialogColor::editline_pressed(Widget *widget) {
	int row = -1;
	for(int i = 0; i < NUM_ROWS; i++) {
		if(rows[i].editline == widget) row = i;
	}
	if(row >= 0) {
		float fh = get_float(ROW_H), fs = get_float(ROW_S), fv = get_float(ROW_V);
		float fr = get_float(ROW_R), fg = get_float(ROW_G), fb = get_float(ROW_B);
		if(row <= ROW_V) {
			hsv_to_rgb(fh,fs,fv,fr,fg,fb);
			set_rgb(fr,fg,fb);
		} else if(row <= ROW_B) {
			rgb_to_hsv(fr,fg,fb,fh,fs,fv);
			set_hsv(fh,fs,fv);
		}
	}
	update();
}

void WidgetDialogColor::checkbox_changed(Widget *widget) {
	(void)widget;
	update();
}

void WidgetDialogColor::hex_pressed() {
	setWebColor(hex_editline->getText());
}

/******************************************************************************\
*
* Palette
*
\******************************************************************************/

/*
 */
int WidgetDialogColor::get_swatch(const Widget *widget) const {
	for(int i = 0; i < NUM_SWATCHES; i++) {
		if(widget && palette[i].sprite == widget) return i;
	}
	return -1;
}

void WidgetDialogColor::palette_clicked(Widget *widget) {
	int i = get_swatch(widget);
	if(i >= 0) setColor(palette[i].color);
}

void WidgetDialogColor::drag_drop(Widget *widget,void *data) {
	Widget *target = (Widget*)data;
	int source_swatch = get_swatch(widget);
	int target_swatch = get_swatch(target);
	if(widget == preview_sprite && target_swatch >= 0) {
		palette[target_swatch].color = color;
		palette[target_swatch].sprite->setLayerColor(1,rgb_to_srgb(color));
	} else if(target == preview_sprite && source_swatch >= 0) {
		setColor(palette[source_swatch].color);
	} else if(source_swatch >= 0 && target_swatch >= 0) {
		palette[target_swatch].color = palette[source_swatch].color;
		palette[target_swatch].sprite->setLayerColor(1,rgb_to_srgb(palette[target_swatch].color));
	}
}

/*
 */
const char *WidgetDialogColor::getPaletteColors() {
	palette_colors.clear();
	for(int i = 0; i < NUM_SWATCHES; i++) {
		const vec4 &c = palette[i].color;
		float r = c.x * 255.0f, g = c.y * 255.0f, b = c.z * 255.0f, a = c.w * 255.0f;
		if(a == 255.0f) palette_colors += String::format("#%02x%02x%02x;",to_int(r),to_int(g),to_int(b));
		else palette_colors += String::format("#%02x%02x%02x%02x;",to_int(r),to_int(g),to_int(b),to_int(a));
	}
	return palette_colors.get();
}

void WidgetDialogColor::setPaletteColors(const char *str) {
	const char *s = str ? str : "";
	for(int i = 0; i < NUM_SWATCHES && *s; i++) {
		if(*s == ';') s++;
		// a final ";" ends the text: no empty entry after it
		if(*s == '\0') break;
		const char *end = strchr(s,';');
		int length = end ? (int)(end - s) : (int)strlen(s);
		String entry = String::substr(s,0,length);
		s += length;
		palette[i].color = gui ? gui->getColor(entry.get()) : vec4(1.0f,0.0f,0.0f,1.0f);
		palette[i].sprite->setLayerColor(1,rgb_to_srgb(palette[i].color));
	}
}
