/* WidgetSprite: a stack of textured layers.
 *
 * Layer 0 decides the natural size; a requested size scales every layer
 * alike. Each layer has its colour, blend, mask, texture rectangle and
 * transform, and a texture from a file, an image, a resource or one owned
 * elsewhere (render targets of the special sprites). A layer index outside
 * the list is refused: setters change nothing, getters give a new layer's
 * values.
 */

#ifndef __VELMORA_WIDGET_SPRITE_H__
#define __VELMORA_WIDGET_SPRITE_H__

#include "gui/Widget.h"
#include "gui/widgets/WidgetTextureSource.h"

/*
 */
class WidgetSprite : public Widget {
	public:
		WidgetSprite(Gui *gui,const char *name = nullptr);
		~WidgetSprite() override;
		
		struct Layer {
			Layer();
			vec4 color;
			int wrap_repeat;
			int buffer_mask;
			int src_func;
			int dest_func;
			vec4 texcoord;
			mat4 transform;
			WidgetTextureSource source;
			int flipped;
		};
		
		int getNumLayers() const { return layers.size(); }
		int addLayer();
		void removeLayer(int layer);
		
		void setLayerColor(int layer,const vec4 &color);
		const vec4 &getLayerColor(int layer) const;
		void setLayerWrapRepeat(int layer,int repeat);
		int getLayerWrapRepeat(int layer) const;
		void setLayerBufferMask(int layer,int mask);
		int getLayerBufferMask(int layer) const;
		void setLayerBlendFunc(int layer,int src,int dest);
		int getLayerBlendSrcFunc(int layer) const;
		int getLayerBlendDestFunc(int layer) const;
		void setLayerTexCoord(int layer,const vec4 &texcoord);
		const vec4 &getLayerTexCoord(int layer) const;
		void setLayerTransform(int layer,const mat4 &transform);
		const mat4 &getLayerTransform(int layer) const;
		void setLayerTexture(int layer,const char *name);
		const char *getLayerTexture(int layer) const;
		void setLayerImage(int layer,const Image &image);
		const Image &getLayerImage(int layer) const;
		void setLayerResource(int layer,const char **resource);
		const char **getLayerResource(int layer) const;
		// a texture owned elsewhere; it outlives the sprite's use of it
		void setLayerRender(int layer,Texture *texture,int flipped = 0);
		Texture *getLayerRender(int layer) const;
		
		// the layer-0 forms
		void setColor(const vec4 &color) { setLayerColor(0,color); }
		const vec4 &getColor() const { return getLayerColor(0); }
		void setWrapRepeat(int repeat) { setLayerWrapRepeat(0,repeat); }
		int getWrapRepeat() const { return getLayerWrapRepeat(0); }
		void setBufferMask(int mask) { setLayerBufferMask(0,mask); }
		int getBufferMask() const { return getLayerBufferMask(0); }
		void setBlendFunc(int src,int dest) { setLayerBlendFunc(0,src,dest); }
		int getBlendSrcFunc() const { return getLayerBlendSrcFunc(0); }
		int getBlendDestFunc() const { return getLayerBlendDestFunc(0); }
		void setTexCoord(const vec4 &texcoord) { setLayerTexCoord(0,texcoord); }
		const vec4 &getTexCoord() const { return getLayerTexCoord(0); }
		void setTransform(const mat4 &transform) { setLayerTransform(0,transform); }
		const mat4 &getTransform() const { return getLayerTransform(0); }
		void setTexture(const char *name) { setLayerTexture(0,name); }
		const char *getTexture() const { return getLayerTexture(0); }
		void setImage(const Image &image) { setLayerImage(0,image); }
		const Image &getImage() const { return getLayerImage(0); }
		void setResource(const char **resource) { setLayerResource(0,resource); }
		const char **getResource() const { return getLayerResource(0); }
		void setRender(Texture *texture,int flipped = 0) { setLayerRender(0,texture,flipped); }
		Texture *getRender() const { return getLayerRender(0); }
		
		float getScaleX() const { return scale_x; }
		float getScaleY() const { return scale_y; }
		
		void checkCallbacks(int x,int y) override;
		void arrange() override;
		void expand(int width,int height) override;
		void destroy() override;
		void render() override;
		
	protected:
		
		int valid(int layer) const { return layer >= 0 && layer < layers.size(); }
		// the plain drawing of the layers, for the special sprites
		void render_layers();
		
		Vector<Layer*> layers;
		float sprite_width;
		float sprite_height;
		float scale_x;
		float scale_y;
};

#endif /* __VELMORA_WIDGET_SPRITE_H__ */
