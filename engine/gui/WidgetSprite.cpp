/* WidgetSprite: one texture over the widget's size.
 */

#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/WidgetSprite.h"

/*
 */
WidgetSprite::WidgetSprite(Gui *gui,const char *name) : Widget(WIDGET_SPRITE,gui), texture(NULL) {
	setTexture(name);
}

WidgetSprite::~WidgetSprite() {
	delete texture;
}

/*
 */
void WidgetSprite::setTexture(const char *name) {
	// The old texture is freed and the pointer cleared first, so a null or empty name, or a null
	// gui, leaves no texture and the destructor has nothing stale to delete.
	delete texture;
	texture = NULL;
	texture_name = name ? name : "";
	if(gui && texture_name.size()) texture = gui->createTexture(texture_name.get());
}

/*
 */
void WidgetSprite::arrange() {
	arranged_width = 0;
	arranged_height = 0;
	if(texture) {
		arranged_width = texture->getWidth();
		arranged_height = texture->getHeight();
	}
}

void WidgetSprite::render() {
	if(gui == NULL) return;
	vec4 white(1.0f,1.0f,1.0f,1.0f);
	gui->render_quad_begin(texture);
	// Texture coordinates run from 0 to 1 over the whole quad: at position_x 10 with a width of
	// 64, the right edge lands at 74.
	gui->render_quad((float)position_x,(float)position_y,0.0f,0.0f,white,white,(float)(position_x + getWidth()),(float)(position_y + getHeight()),1.0f,1.0f,white,white);
	gui->render_quad_end();
}

void WidgetSprite::destroy() {
	setTexture(texture_name.get());
}
