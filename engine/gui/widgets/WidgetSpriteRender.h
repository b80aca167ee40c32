/* WidgetSpriteRender: a live view of the world from a camera of its own.
 *
 * The world is rendered into the sprite's target at most once a period in
 * the Gui's update pass; layer 0 shows the target. The material and node
 * sprites share the target handling below.
 */

#ifndef __VELMORA_WIDGET_SPRITE_RENDER_H__
#define __VELMORA_WIDGET_SPRITE_RENDER_H__

#include "render/RenderManager.h"
#include "render/TextureRender.h"
#include "gui/widgets/WidgetSprite.h"

/*
 */
class WidgetSpriteRender : public WidgetSprite {
	public:
		WidgetSpriteRender(Gui *gui,int width,int height);
		~WidgetSpriteRender() override;
		
		void setProjection(const mat4 &m) { projection = m; }
		const mat4 &getProjection() const { return projection; }
		void setModelview(const mat4 &m) { modelview = m; }
		const mat4 &getModelview() const { return modelview; }
		void setMaterials(const char *names) { post_materials = names ? names : ""; }
		const char *getMaterials() const { return post_materials.get(); }
		// never below 1e-6
		void setIFps(float ifps);
		float getIFps() const { return ifps; }
		float getRenderTime() const { return render_time; }
		void setShadows(int s) { shadows = s; }
		int getShadows() const { return shadows; }
		TextureRender *getTextureRender() const { return render_target.get(); }
		
		void update(float ifps) override;
		void renderImage(Image &image);
		
	private:
		mat4 projection;
		mat4 modelview;
		String post_materials;
		float ifps;
		float render_time;
		int shadows;
		RenderPtr<TextureRender> render_target;
};

// a cleared target of a size the device can make; a size outside 1 to the
// largest texture size is clamped with a logged error
TextureRender *widget_sprite_create_target(const char *owner,int width,int height);
// the target's colour texture read back into the image
void widget_sprite_read_target(TextureRender *target,Image &image);

#endif /* __VELMORA_WIDGET_SPRITE_RENDER_H__ */
