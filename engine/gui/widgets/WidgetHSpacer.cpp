/* WidgetHSpacer: a horizontal line of three quads from the skin.
 */

#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetHSpacer.h"

/*
 */
WidgetHSpacer::WidgetHSpacer(Gui *gui) : Widget(WIDGET_HSPACER,gui) {
	
}

WidgetHSpacer::~WidgetHSpacer() {
	
}

/*
 */
void WidgetHSpacer::checkCallbacks(int x,int y) {
	(void)x;
	(void)y;
}

void WidgetHSpacer::arrange() {
	// Without a GUI or a skin texture the line has no size of its own, only a requested height.
	Texture *t = gui ? gui->getTexture(Gui::TEXTURE_HSPACER) : nullptr;
	arranged_width = t ? t->getWidth() : 0;
	arranged_height = t ? t->getHeight() : 0;
	// A requested height can only raise the texture's: with a texture 4 high, 10 gives 10 and 2
	// stays 4.
	if(height > arranged_height) arranged_height = height;
}

void WidgetHSpacer::expand(int w,int h) {
	(void)h;
	if(isOverlapped()) return;
	if(arranged_width < w) arranged_width = w;
}

void WidgetHSpacer::render() {
	if(gui == nullptr) return;
	Texture *t = gui->getTexture(Gui::TEXTURE_HSPACER);
	// A width below 1 must not reach the division for e.
	if(t == nullptr || t->getWidth() < 1) return;
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	vec4 color = get_color(1);
	int W = t->getWidth();
	// One texel in texture coordinates. With W = 64 the middle quad samples 31/64 to 33/64, two
	// texels stretched over whatever the two 32 pixel ends leave free.
	float e = 1.0f / W;
	render_quad_begin(t);
	render_quad(0,0,0.0f,0.0f,W / 2,arranged_height,0.5f + e,1.0f,color);
	render_quad(arranged_width - W / 2,0,0.5f - e,0.0f,arranged_width,arranged_height,1.0f,1.0f,color);
	render_quad(W / 2,0,0.5f - e,0.0f,arranged_width - W / 2,arranged_height,0.5f + e,1.0f,color);
	render_quad_end();
	pop_matrix();
	Widget::render();
}
