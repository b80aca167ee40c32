/* WorldExpression: the compiled expression's life, the per-frame run,
 * persistence and debug drawing.
 */

#include "world/nodes/WorldExpression.h"
#include "engine/Engine.h"
#include "engine/EngineExpression.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "render/renderer/Visualizer.h"

/*
 */
static FactoryCreator<Node,WorldExpression> world_expression_creator(Node::WORLD_EXPRESSION);

/*
 */
WorldExpression::WorldExpression() : Node(WORLD_EXPRESSION), radius(0.0f), id(-1) {
	setRadius(1.0f);
}

WorldExpression::WorldExpression(const char *text) : Node(WORLD_EXPRESSION), radius(0.0f), id(-1) {
	setRadius(1.0f);
	setExpression(text);
}

WorldExpression::~WorldExpression() {
	// The evaluator may be absent here, in which case there is nothing to unregister and the id is
	// simply dropped.
	if(id != -1 && engine.expression) engine.expression->removeExpression(id);
	id = -1;
}

/*
 */
int WorldExpression::setExpression(const char *text) {
	expression = text ? text : "";
	// The old compiled expression goes before the new one is added, so the node holds at most one
	// id. If compiling fails or no evaluator exists, id stays -1 while the text is kept, so it can
	// still be saved and copied.
	if(id != -1 && engine.expression) engine.expression->removeExpression(id);
	id = -1;
	if(expression.size() && engine.expression) id = engine.expression->addExpression(expression.get());
	return (id != -1);
}

void WorldExpression::setRadius(float r) {
	// Zero, negative and NaN radii all fail the comparison and become 1e-6, so the bounds never
	// collapse or invert. A radius of 2 gives a box from -2 to 2 on each axis.
	radius = (r > 1e-6f) ? r : 1e-6f;
	bound_box.set(vec3(-radius),vec3(radius));
	bound_sphere.set(vec3(0.0f),radius);
	update_world_position();
}

/*
 */
void WorldExpression::update(float ifps) {
	if(needUpdate() == 0) return;
	EngineExpression *evaluator = engine.expression;
	if(id != -1 && evaluator) {
		// The previous current node is put back after the run, so a run nested inside another
		// expression leaves the outer one its own node.
		Node *old = evaluator->getNode();
		evaluator->setNode(this);
		evaluator->runExpression(id);
		evaluator->setNode(old);
	}
	Node::update(ifps);
}

const BoundBox &WorldExpression::getBoundBox() const {
	return bound_box;
}

const BoundSphere &WorldExpression::getBoundSphere() const {
	return bound_sphere;
}

void WorldExpression::renderVisualizer() {
	if(engine.visualizer) engine.visualizer->renderSphere(getWorldTransform(),radius,vec4(1.0f,0.0f,0.0f,1.0f));
}

/*
 */
WorldExpression *WorldExpression::clone() const {
	return copy(new WorldExpression());
}

WorldExpression *WorldExpression::copy(WorldExpression *node) const {
	node->setRadius(radius);
	// Compiles the text again for the copy, giving it its own id to remove in its destructor.
	node->setExpression(expression.get());
	Node::copy(node);
	return node;
}

/*
 */
int WorldExpression::loadWorld(const Xml *xml) {
	if(xml->isChild("radius")) setRadius(xml->getChild("radius")->getFloatData());
	if(xml->isChild("expression")) setExpression(xml->getChild("expression")->getData().get());
	return Node::loadWorld(xml);
}

int WorldExpression::saveWorld(Xml *xml) const {
	// The default of 1 is left out because the constructor already sets it.
	if(radius != 1.0f) xml->addChild("radius")->setFloatData(radius);
	if(expression.size()) xml->addChild("expression")->setData(expression.get());
	return Node::saveWorld(xml);
}

int WorldExpression::saveState(const Stream &stream) const {
	// restoreState() reads in this same order: radius, text, then the base node's state.
	stream.writeFloat(radius);
	stream.writeString(expression.get());
	return Node::saveState(stream);
}

int WorldExpression::restoreState(const Stream &stream) {
	try {
		float r;
		if(stream.read(&r,sizeof(float),1) != 1) throw "can't read radius\n";
		String text = stream.readString();
		// Applied only after both reads, so a failed radius read leaves the node's radius and
		// expression as they were.
		setRadius(r);
		setExpression(text.get());
	} catch(const char *message) {
		Log::error("WorldExpression::restoreState(): %s",message);
		return 0;
	}
	return Node::restoreState(stream);
}
