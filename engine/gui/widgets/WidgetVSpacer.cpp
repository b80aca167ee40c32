/* WidgetVSpacer: a vertical line of three quads from the skin.
 */

#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetVSpacer.h"

/*
 */
WidgetVSpacer::WidgetVSpacer(Gui *gui) : Widget(WIDGET_VSPACER,gui) {
	
}

WidgetVSpacer::~WidgetVSpacer() {
	
}

/*
 */
void WidgetVSpacer::checkCallbacks(int x,int y) {
	(void)x;
	(void)y;
}

void WidgetVSpacer::arrange() {
	Texture *t = gui ? gui->getTexture(Gui::TEXTURE_VSPACER) : nullptr;
	arranged_width = t ? t->getWidth() : 0;
	arranged_height = t ? t->getHeight() : 0;
	// The widget's own width acts as a minimum: it can widen the line beyond the texture but not
	// narrow it.
	if(width > arranged_width) arranged_width = width;
}

void WidgetVSpacer::expand(int w,int h) {
	(void)w;
	// An overlapped spacer keeps the height from arrange; otherwise the height only grows.
	if(isOverlapped()) return;
	if(arranged_height < h) arranged_height = h;
}

void WidgetVSpacer::render() {
	if(gui == nullptr) return;
	Texture *t = gui->getTexture(Gui::TEXTURE_VSPACER);
	// The height is a divisor below, so zero must be turned away here.
	if(t == nullptr || t->getHeight() < 1) return;
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	vec4 color = get_color(1);
	int H = t->getHeight();
	float e = 1.0f / H;
	render_quad_begin(t);
	// The top and bottom keep their size and the middle stretches: with a texture height of 16 and
	// an arranged height of 100, the quads cover 0 to 8, 92 to 100 and 8 to 92.
	render_quad(0,0,0.0f,0.0f,arranged_width,H / 2,1.0f,0.5f + e,color);
	render_quad(0,arranged_height - H / 2,0.0f,0.5f - e,arranged_width,arranged_height,1.0f,1.0f,color);
	render_quad(0,H / 2,0.0f,0.5f - e,arranged_width,arranged_height - H / 2,1.0f,0.5f + e,color);
	render_quad_end();
	pop_matrix();
	Widget::render();
}
