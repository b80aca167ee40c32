/* WidgetSpriteNode: one scene node alone on a transparent background.
 *
 * Rendered into the sprite's own target every update and shown on layer 0.
 * A node deleted elsewhere is forgotten and never handed out again.
 */

#ifndef __VELMORA_WIDGET_SPRITE_NODE_H__
#define __VELMORA_WIDGET_SPRITE_NODE_H__

#include "gui/widgets/WidgetSpriteRender.h"

class Node;

/*
 */
class WidgetSpriteNode : public WidgetSprite {
	public:
		WidgetSpriteNode(Gui *gui,int width,int height);
		~WidgetSpriteNode() override;
		
		void setProjection(const mat4 &m) { projection = m; }
		const mat4 &getProjection() const { return projection; }
		void setModelview(const mat4 &m) { modelview = m; }
		const mat4 &getModelview() const { return modelview; }
		// borrowed
		void setNode(Node *n) { node = n; }
		// null once the node no longer exists
		Node *getNode() const;
		void setShadows(int s) { shadows = s; }
		int getShadows() const { return shadows; }
		TextureRender *getTextureRender() const { return render_target.get(); }
		
		void update(float ifps) override;
		void renderImage(Image &image);
		
	private:
		void check_node();
		
		mat4 projection;
		mat4 modelview;
		Node *node;
		int shadows;
		RenderPtr<TextureRender> render_target;
};

#endif /* __VELMORA_WIDGET_SPRITE_NODE_H__ */
