/* WidgetDialogImage: construction, the information texts, the channel
 * mask, fitting and zooming.
 */

#include "base/Log.h"
#include "math/Transform.h"
#include "engine/App.h"
#include "gui/Gui.h"
#include "gui/dialogs/WidgetDialogImage.h"

static const char *mask_textures[4] = { "dialog_image_r.png", "dialog_image_g.png", "dialog_image_b.png", "dialog_image_a.png" };
static const char *zoom_items[8] = { "0", "10", "20", "50", "100", "200", "500", "1000" };

static const float zoom_min = 0.0625f;
static const float zoom_max = 16.0f;

/*
 */
WidgetDialogImage::WidgetDialogImage(Gui *gui,const char *title) : WidgetDialog(gui,nullptr), margin(0), zoom(1.0f) {
	setText(title ? title : (gui ? gui->translate("Image Dialog") : "Image Dialog"));
	String res = gui ? gui->getResourceName() : "";
	const char *(*tr)(Gui*,const char*) = [](Gui *g,const char *s) { return g ? g->translate(s) : s; };
	
	vbox = new WidgetVBox(gui,0,0);
	addChild(vbox,0);
	info_grid = new WidgetGridBox(gui,4,4,4);
	vbox->addChild(info_grid,GUI_ALIGN_EXPAND);
	
	name_caption = new WidgetLabel(gui,tr(gui,"Name: "));
	info_grid->addChild(name_caption,GUI_ALIGN_LEFT);
	name_label = new WidgetLabel(gui);
	info_grid->addChild(name_label,GUI_ALIGN_EXPAND | GUI_ALIGN_LEFT);
	for(int i = 0; i < 2; i++) {
		fillers[i] = new WidgetVBox(gui,0,0);
		info_grid->addChild(fillers[i],0);
	}
	
	type_caption = new WidgetLabel(gui,tr(gui,"Type: "));
	info_grid->addChild(type_caption,GUI_ALIGN_RIGHT);
	type_label = new WidgetLabel(gui);
	info_grid->addChild(type_label,GUI_ALIGN_EXPAND | GUI_ALIGN_LEFT);
	mask_caption = new WidgetLabel(gui,tr(gui,"Mask: "));
	info_grid->addChild(mask_caption,GUI_ALIGN_RIGHT);
	mask_hbox = new WidgetHBox(gui,0,0);
	info_grid->addChild(mask_hbox,GUI_ALIGN_EXPAND | GUI_ALIGN_LEFT);
	for(int i = 0; i < 4; i++) {
		mask_icons[i] = new WidgetIcon(gui);
		mask_icons[i]->setToggleable(1);
		mask_icons[i]->setToggled(1);
		mask_icons[i]->setCallback(GUI_CLICKED,MakeWidgetCallback(this,&WidgetDialogImage::mask_clicked));
		mask_icons[i]->setTexture((res + mask_textures[i]).get());
	}
	
	size_caption = new WidgetLabel(gui,tr(gui,"Size: "));
	info_grid->addChild(size_caption,GUI_ALIGN_RIGHT);
	size_label = new WidgetLabel(gui);
	info_grid->addChild(size_label,GUI_ALIGN_EXPAND | GUI_ALIGN_LEFT);
	zoom_caption = new WidgetLabel(gui,tr(gui,"Zoom: "));
	info_grid->addChild(zoom_caption,GUI_ALIGN_RIGHT);
	zoom_combobox = new WidgetComboBox(gui);
	for(int i = 0; i < 8; i++) zoom_combobox->addItem(zoom_items[i],-1);
	zoom_combobox->setCallback(GUI_CLICKED,MakeWidgetCallback(this,&WidgetDialogImage::zoom_clicked));
	info_grid->addChild(zoom_combobox,GUI_ALIGN_EXPAND | GUI_ALIGN_LEFT);
	
	scroll_box = new WidgetScrollBox(gui,0,0);
	sprite = new WidgetSprite(gui);
	sprite->setCallback(GUI_PRESSED,MakeWidgetCallback(this,&WidgetDialogImage::image_pressed));
	scroll_box->addChild(sprite,GUI_ALIGN_CENTER);
	
	arrange();
	margin = 64;
	zoom = 1.0f;
}

WidgetDialogImage::~WidgetDialogImage() {
	// the scroll box is a child of the dialog only while an image is shown
	if(scroll_box->getParent()) removeChild(scroll_box);
}

/******************************************************************************\
*
* Images
*
\******************************************************************************/

/*
 */
void WidgetDialogImage::setTexture(const char *name) {
	image.clear();
	texture = name ? name : "";
	if(texture.size() && image.load(texture.get()) == 0) {
		Log::error("WidgetDialogImage::setTexture(): can't open \"%s\" image\n",texture.get());
		texture.clear();
	}
	update();
}

void WidgetDialogImage::setImage(const Image &i) {
	texture.clear();
	image = i;
	update();
}

/*
 */
StringStack WidgetDialogImage::size_text(size_t n) {
	double size = (double)n;
	if(n <= 1024) return String::format("(%.1fb)",size);
	if(size / 1024.0 <= 1024.0) return String::format("(%.1fKb)",size / 1024.0);
	return String::format("(%.1fMb)",size / 1048576.0);
}

/*
 */
void WidgetDialogImage::update() {
	name_label->setText("");
	type_label->setText("");
	size_label->setText("");
	for(int i = 0; i < 4; i++) mask_hbox->removeChild(mask_icons[i]);
	if(scroll_box->getParent()) removeChild(scroll_box);
	sprite->setTexture(nullptr);
	
	if(image.isLoaded() == 0) {
		update_scale(1.0f);
		return;
	}
	
	name_label->setText((String::basename(texture.get()) + " " + size_text(image.getSize())).get());
	
	int type = image.getType();
	if(type == IMAGE_2D) {
		type_label->setText(String::format("2D %s",image.getFormatName()).get());
		size_label->setText(String::format("%dx%d %d",image.getWidth(),image.getHeight(),image.getNumMipmaps()).get());
	} else if(type == IMAGE_3D) {
		type_label->setText(String::format("3D %s",image.getFormatName()).get());
		size_label->setText(String::format("%dx%dx%d %d",image.getWidth(),image.getHeight(),image.getDepth(),image.getNumMipmaps()).get());
		image.convertToType(IMAGE_2D);
	} else if(type == IMAGE_CUBE) {
		type_label->setText(String::format("Cube %s",image.getFormatName()).get());
		size_label->setText(String::format("%dx%d %d",image.getWidth(),image.getHeight(),image.getNumMipmaps()).get());
		image.convertToType(IMAGE_2D);
	}
	
	// 16-bit channels become 8-bit ones first, so a packed format that
	// unpacks to 16 bits stays there
	int format = image.getFormat();
	if(format == IMAGE_FORMAT_R16) image.convertToFormat(IMAGE_FORMAT_R8);
	else if(format == IMAGE_FORMAT_RG16) image.convertToFormat(IMAGE_FORMAT_RG8);
	else if(format == IMAGE_FORMAT_RGB16) image.convertToFormat(IMAGE_FORMAT_RGB8);
	else if(format == IMAGE_FORMAT_RGBA16) image.convertToFormat(IMAGE_FORMAT_RGBA8);
	else if(image.isCombinedFormat()) image.decombine();
	else if(image.isCompressedFormat()) image.decompress();
	
	int channels = 0;
	switch(image.getFormat()) {
		case IMAGE_FORMAT_R8: channels = 1; break;
		case IMAGE_FORMAT_RG8: channels = 2; break;
		case IMAGE_FORMAT_RGB8: channels = 3; break;
		case IMAGE_FORMAT_RGBA8: channels = 4; break;
	}
	for(int i = 0; i < channels; i++) mask_hbox->addChild(mask_icons[i],0);
	
	update_sprite();
}

/*
 */
void WidgetDialogImage::update_sprite() {
	int bw = getWidth() + margin;
	int bh = getHeight() + margin;
	if(scroll_box->getWidth() < getWidth() && scroll_box->getHeight() < getHeight()) {
		bw -= scroll_box->getWidth();
		bh -= scroll_box->getHeight();
	}
	int gw = gui ? gui->getWidth() : 0;
	int gh = gui ? gui->getHeight() : 0;
	float fx = (float)(gw - bw) / (float)image.getWidth();
	float fy = (float)(gh - bh) / (float)image.getHeight();
	update_image();
	scroll_box->show(sprite,0,0,1,1);
	addChild(scroll_box,GUI_ALIGN_EXPAND);
	float z = (fx < fy) ? fx : fy;
	update_scale((z < 1.0f) ? z : 1.0f);
}

/*
 */
void WidgetDialogImage::update_image() {
	sprite->setTexture(nullptr);
	int r = mask_icons[0]->isToggled();
	int g = mask_icons[1]->isToggled();
	int b = mask_icons[2]->isToggled();
	int a = mask_icons[3]->isToggled();
	// only a plain 2D image goes to the sprite
	if(image.getType() != IMAGE_2D) return;
	if(r && g && b && a) {
		sprite->setImage(image);
		return;
	}
	Image copy(image);
	int format = copy.getFormat();
	if(format == IMAGE_FORMAT_R8 || format == IMAGE_FORMAT_RG8 || format == IMAGE_FORMAT_RGB8) {
		int channels = (format == IMAGE_FORMAT_R8) ? 1 : (format == IMAGE_FORMAT_RG8) ? 2 : 3;
		int on[3] = { r, g, b };
		for(int i = 0; i < channels; i++) {
			if(on[i] == 0) copy.set(i,0);
		}
	} else if(format == IMAGE_FORMAT_RGBA8) {
		if(r == 0 && g == 0 && b == 0 && a) {
			// the alpha channel alone, as an opaque grey picture
			copy.copy(0,3);
			copy.copy(1,3);
			copy.copy(2,3);
			copy.set(3,255);
		} else {
			if(r == 0) copy.set(0,0);
			if(g == 0) copy.set(1,0);
			if(b == 0) copy.set(2,0);
			if(a == 0) copy.set(3,255);
		}
	}
	if(copy.getType() == IMAGE_2D) sprite->setImage(copy);
}

/*
 */
void WidgetDialogImage::update_scale(float z) {
	float old_zoom = zoom;
	int ow = getWidth();
	int oh = getHeight();
	int hv = scroll_box->getHScrollValue();
	int hf = scroll_box->getHScrollFrameSize();
	int vv = scroll_box->getVScrollValue();
	int vf = scroll_box->getVScrollFrameSize();
	
	// NaN takes the smallest zoom
	if(!(z >= zoom_min)) z = zoom_min;
	if(z > zoom_max) z = zoom_max;
	zoom = z;
	
	int gw = gui ? gui->getWidth() : 0;
	int gh = gui ? gui->getHeight() : 0;
	int bw = getWidth() + margin - scroll_box->getWidth();
	int bh = getHeight() + margin - scroll_box->getHeight();
	int width = image.getWidth();
	int height = image.getHeight();
	int iw = (int)(width * zoom);
	int ih = (int)(height * zoom);
	if(gw - bw >= iw && gh - bh >= ih) {
		scroll_box->setWidth(iw + 1);
		scroll_box->setHeight(ih + 1);
	} else {
		float fx = (float)(gw - bw) / (float)width;
		float fy = (float)(gh - bh) / (float)height;
		int w = (int)(((fx < zoom) ? fx : zoom) * width);
		int h = (int)(((fy < zoom) ? fy : zoom) * height);
		scroll_box->setWidth((w > 0) ? w : 0);
		scroll_box->setHeight((h > 0) ? h : 0);
	}
	sprite->setTransform(scale(zoom,zoom,1.0f));
	arrange();
	
	// the dialog keeps its centre, the view the point at its centre
	setPosition(getPositionX() - (getWidth() - ow) / 2,getPositionY() - (getHeight() - oh) / 2);
	scroll_box->setHScrollValue((int)((hv + hf / 2) * zoom / old_zoom) - scroll_box->getHScrollFrameSize() / 2);
	scroll_box->setVScrollValue((int)((vv + vf / 2) * zoom / old_zoom) - scroll_box->getVScrollFrameSize() / 2);
	
	zoom_combobox->setItemText(0,String::format("%.0f%%",100.0f * zoom).get());
	zoom_combobox->setCurrentItem(0);
}

/******************************************************************************\
*
* Handlers
*
\******************************************************************************/

/*
 */
void WidgetDialogImage::mask_clicked() {
	update_image();
}

void WidgetDialogImage::zoom_clicked() {
	int item = zoom_combobox->getCurrentItem();
	if(item <= 0) return;
	update_scale(String::atof(zoom_combobox->getItemText(item)) * 0.01f);
}

void WidgetDialogImage::image_pressed() {
	if(gui == nullptr) return;
	int buttons = gui->getMouseButton();
	if(buttons & APP_BUTTON_LEFT) {
		int step = 4 * scroll_box->getScrollScale();
		scroll_box->setHScrollValue(scroll_box->getHScrollValue() - gui->getMouseDX() * step);
		scroll_box->setVScrollValue(scroll_box->getVScrollValue() - gui->getMouseDY() * step);
	} else if(buttons & APP_BUTTON_RIGHT) {
		update_scale(zoom * (1.0f + gui->getMouseDY() * 0.01f));
	}
}
