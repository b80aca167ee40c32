/* WidgetSprite: layers, texture sources, size and drawing.
 */

#include <math.h>

#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetLabel.h"
#include "gui/widgets/WidgetSprite.h"

/*
 */
WidgetSprite::Layer::Layer() : color(1.0f,1.0f,1.0f,1.0f), wrap_repeat(0), buffer_mask(GUI_BUFFER_ALL),
	src_func(GUI_BLEND_SRC_ALPHA), dest_func(GUI_BLEND_ONE_MINUS_SRC_ALPHA), texcoord(0.0f,0.0f,1.0f,1.0f), flipped(0) {
	
}

// what a refused index reads
static const WidgetSprite::Layer &new_layer() {
	static const WidgetSprite::Layer layer;
	return layer;
}

/*
 */
WidgetSprite::WidgetSprite(Gui *gui,const char *name) : Widget(WIDGET_SPRITE,gui), sprite_width(1.0f),
	sprite_height(1.0f), scale_x(1.0f), scale_y(1.0f) {
	addLayer();
	setTexture(name);
}

WidgetSprite::~WidgetSprite() {
	for(int i = 0; i < layers.size(); i++) delete layers[i];
	layers.clear();
}

/******************************************************************************\
*
* Layers
*
\******************************************************************************/

/*
 */
int WidgetSprite::addLayer() {
	layers.append(new Layer());
	return layers.size() - 1;
}

void WidgetSprite::removeLayer(int layer) {
	if(valid(layer) == 0) return;
	delete layers[layer];
	layers.remove(layer,1);
}

void WidgetSprite::setLayerColor(int layer,const vec4 &color) {
	if(valid(layer)) layers[layer]->color = color;
}

const vec4 &WidgetSprite::getLayerColor(int layer) const {
	return valid(layer) ? layers[layer]->color : new_layer().color;
}

void WidgetSprite::setLayerWrapRepeat(int layer,int repeat) {
	if(valid(layer)) layers[layer]->wrap_repeat = repeat;
}

int WidgetSprite::getLayerWrapRepeat(int layer) const {
	return valid(layer) ? layers[layer]->wrap_repeat : new_layer().wrap_repeat;
}

void WidgetSprite::setLayerBufferMask(int layer,int mask) {
	if(valid(layer)) layers[layer]->buffer_mask = mask;
}

int WidgetSprite::getLayerBufferMask(int layer) const {
	return valid(layer) ? layers[layer]->buffer_mask : new_layer().buffer_mask;
}

void WidgetSprite::setLayerBlendFunc(int layer,int src,int dest) {
	if(valid(layer) == 0) return;
	layers[layer]->src_func = src;
	layers[layer]->dest_func = dest;
}

int WidgetSprite::getLayerBlendSrcFunc(int layer) const {
	return valid(layer) ? layers[layer]->src_func : new_layer().src_func;
}

int WidgetSprite::getLayerBlendDestFunc(int layer) const {
	return valid(layer) ? layers[layer]->dest_func : new_layer().dest_func;
}

void WidgetSprite::setLayerTexCoord(int layer,const vec4 &texcoord) {
	if(valid(layer)) layers[layer]->texcoord = texcoord;
}

const vec4 &WidgetSprite::getLayerTexCoord(int layer) const {
	return valid(layer) ? layers[layer]->texcoord : new_layer().texcoord;
}

void WidgetSprite::setLayerTransform(int layer,const mat4 &transform) {
	if(valid(layer)) layers[layer]->transform = transform;
}

const mat4 &WidgetSprite::getLayerTransform(int layer) const {
	return valid(layer) ? layers[layer]->transform : new_layer().transform;
}

void WidgetSprite::setLayerTexture(int layer,const char *name) {
	if(valid(layer) == 0) return;
	layers[layer]->source.setTexture(gui,name);
	layers[layer]->flipped = 0;
}

const char *WidgetSprite::getLayerTexture(int layer) const {
	return valid(layer) ? layers[layer]->source.name.get() : "";
}

void WidgetSprite::setLayerImage(int layer,const Image &image) {
	if(valid(layer) == 0) return;
	layers[layer]->source.setImage(gui,image,1);
	layers[layer]->flipped = 0;
}

const Image &WidgetSprite::getLayerImage(int layer) const {
	return valid(layer) ? layers[layer]->source.image : new_layer().source.image;
}

void WidgetSprite::setLayerResource(int layer,const char **resource) {
	if(valid(layer) == 0) return;
	layers[layer]->source.setResource(gui,resource);
	layers[layer]->flipped = 0;
}

const char **WidgetSprite::getLayerResource(int layer) const {
	return valid(layer) ? layers[layer]->source.resource : nullptr;
}

void WidgetSprite::setLayerRender(int layer,Texture *texture,int flipped) {
	if(valid(layer) == 0) return;
	layers[layer]->source.setRender(texture);
	layers[layer]->flipped = flipped;
}

Texture *WidgetSprite::getLayerRender(int layer) const {
	return valid(layer) ? layers[layer]->source.texture : nullptr;
}

/******************************************************************************\
*
* Frame
*
\******************************************************************************/

/*
 */
void WidgetSprite::checkCallbacks(int x,int y) {
	if(widget_has_click_callbacks(this)) {
		check_default_callbacks(x,y);
		check_pressed_callbacks(x,y);
	} else {
		check_clicked_callbacks(x,y);
	}
}

// a transformed size far outside the int range is no undefined conversion
static int round_size(float v) {
	if(!(v > -1e9f)) return (v < 0.0f) ? -1000000000 : 0;
	if(v > 1e9f) return 1000000000;
	return (int)floorf(v + 0.5f);
}

void WidgetSprite::arrange() {
	sprite_width = sprite_height = 1.0f;
	scale_x = scale_y = 1.0f;
	if(layers.size()) {
		const Layer *l = layers[0];
		if(l->source.texture) {
			sprite_width = (float)l->source.texture->getWidth();
			sprite_height = (float)l->source.texture->getHeight();
		}
		vec3 p = l->transform * vec3(sprite_width,sprite_height,0.0f);
		sprite_width = p.x;
		sprite_height = p.y;
	}
	arranged_width = round_size(sprite_width);
	arranged_height = round_size(sprite_height);
	if(width) {
		arranged_width = width;
		scale_x = width / sprite_width;
	}
	if(height) {
		arranged_height = height;
		scale_y = height / sprite_height;
	}
}

void WidgetSprite::expand(int w,int h) {
	if(isOverlapped() || isExpanded() == 0) return;
	if(arranged_width < w) {
		arranged_width = w;
		scale_x = w / sprite_width;
	}
	if(arranged_height < h) {
		arranged_height = h;
		scale_y = h / sprite_height;
	}
}

void WidgetSprite::destroy() {
	for(int i = 0; i < layers.size(); i++) layers[i]->source.destroy(gui);
}

void WidgetSprite::render_layers() {
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	mul_scale_matrix(scale_x,scale_y);
	vec4 w = get_color(1);
	for(int i = 0; i < layers.size(); i++) {
		const Layer *l = layers[i];
		Texture *t = l->source.texture;
		if(t == nullptr) continue;
		vec4 c(l->color.x * w.x,l->color.y * w.y,l->color.z * w.z,l->color.w * w.w);
		// flags are written only when the wrap state disagrees
		int repeat = (t->getFlags() & TEXTURE_CLAMP) == 0;
		if(repeat != (l->wrap_repeat != 0)) {
			int flags = t->getFlags() & ~(TEXTURE_CLAMP | TEXTURE_BORDER | TEXTURE_BORDER_ONE);
			if(l->wrap_repeat == 0) flags |= TEXTURE_CLAMP;
			t->setFlags(flags);
		}
		float tw = (float)t->getWidth();
		float th = (float)t->getHeight();
		push_matrix();
		mul_matrix(l->transform);
		set_buffer_mask(l->buffer_mask);
		set_blend_func(l->src_func,l->dest_func);
		render_quad_begin(t);
		if(t->getType() == TEXTURE_2D) {
			float t0 = l->texcoord.y;
			float t1 = l->texcoord.w;
			if(l->flipped) {
				float s = t0;
				t0 = t1;
				t1 = s;
			}
			gui->render_quad(0.0f,0.0f,l->texcoord.x,t0,c,c,tw,th,l->texcoord.z,t1,c,c);
		}
		render_quad_end();
		set_buffer_mask(GUI_BUFFER_ALL);
		pop_matrix();
	}
	pop_matrix();
}

void WidgetSprite::render() {
	if(gui == nullptr) return;
	render_layers();
	Widget::render();
}
