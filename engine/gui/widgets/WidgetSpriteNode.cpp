/* WidgetSpriteNode: the node preview and the node's liveness.
 */

#include "engine/Engine.h"
#include "render/Render.h"
#include "render/Texture.h"
#include "world/Node.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetSpriteNode.h"

/*
 */
WidgetSpriteNode::WidgetSpriteNode(Gui *gui,int width,int height) : WidgetSprite(gui,nullptr), node(nullptr), shadows(0) {
	setBlendFunc(GUI_BLEND_NONE,GUI_BLEND_NONE);
	render_target = widget_sprite_create_target("WidgetSpriteNode",width,height);
}

WidgetSpriteNode::~WidgetSpriteNode() {
	for(int i = 0; i < layers.size(); i++) {
		if(layers[i]->source.owned == 0) layers[i]->source.texture = nullptr;
	}
}

/*
 */
Node *WidgetSpriteNode::getNode() const {
	// a node deleted since the last update is never handed out
	return (node && Node::isNode(node)) ? node : nullptr;
}

void WidgetSpriteNode::check_node() {
	if(node && Node::isNode(node) == 0) node = nullptr;
}

void WidgetSpriteNode::update(float ifps) {
	check_node();
	TextureRender *target = render_target.get();
	if(target && engine.render) {
		target->enable();
		engine.render->renderNode(projection,modelview,node,shadows);
		target->flush();
		target->disable();
	}
	Texture *texture = target ? target->getColorTexture(0) : nullptr;
	// drawn like the live view, so it is shown the same way up
	if(texture) setRender(texture,texture->isRenderFlipped() == 0);
	WidgetSprite::update(ifps);
}

void WidgetSpriteNode::renderImage(Image &image) {
	image.clear();
	check_node();
	TextureRender *target = render_target.get();
	if(target == nullptr || engine.render == nullptr) return;
	target->enable();
	engine.render->renderNode(projection,modelview,node,shadows);
	target->flush();
	widget_sprite_read_target(target,image);
	target->disable();
}
