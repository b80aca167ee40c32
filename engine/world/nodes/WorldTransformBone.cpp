/* WorldTransformBone: the bone lookup, the per-frame follow, persistence and
 * debug drawing.
 */

#include "world/nodes/WorldTransformBone.h"
#include "objects/ObjectMeshSkinned.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "render/renderer/Visualizer.h"

/*
 */
static FactoryCreator<Node,WorldTransformBone> world_transform_bone_creator(Node::WORLD_TRANSFORM_BONE);

/*
 */
WorldTransformBone::WorldTransformBone() : Node(WORLD_TRANSFORM_BONE), radius(0.0f), object(nullptr), bone(-1) {
	setRadius(1.0f);
}

WorldTransformBone::WorldTransformBone(const char *name) : Node(WORLD_TRANSFORM_BONE), radius(0.0f), object(nullptr), bone(-1) {
	setRadius(1.0f);
	setBone(name);
}

WorldTransformBone::~WorldTransformBone() {
	
}

// Only forgets the cached object and bone; the search waits for the next update, when the parent
// is known. Setting the same name again also forces a new search.
void WorldTransformBone::setBone(const char *name) {
	bone_name = name ? name : "";
	object = nullptr;
	bone = -1;
}

void WorldTransformBone::setRadius(float r) {
	// Zero, negative and NaN radii become 1e-6, so the bounds never collapse to a point.
	radius = (r > 1e-6f) ? r : 1e-6f;
	bound_box.set(vec3(-radius),vec3(radius));
	bound_sphere.set(vec3(0.0f),radius);
	update_world_position();
}

/* The object is compared only as an address: it is read only while it is
 * the live parent.
 */
void WorldTransformBone::update(float ifps) {
	if(needUpdate() == 0) return;
	Node *parent = getParent();
	// A null object means no usable parent was found, so the test repeats each update. A skinned
	// parent that lacks the bone stays cached with bone -1, and is not searched again until the
	// parent or the name changes.
	if(object != parent || object == nullptr) {
		object = parent;
		bone = -1;
		// The type is checked before the cast, because any kind of node can be the parent.
		if(parent && Node::isNode(parent) && parent->getType() == OBJECT_MESH_SKINNED) {
			bone = static_cast<ObjectMeshSkinned*>(parent)->findBone(bone_name.get());
		} else {
			object = nullptr;
		}
	}
	// The bone's transform becomes the node's transform under its parent. Without a bone the last
	// transform is kept.
	if(object && bone != -1) setTransform(static_cast<ObjectMeshSkinned*>(object)->getBoneTransform(bone));
	Node::update(ifps);
}

const BoundBox &WorldTransformBone::getBoundBox() const {
	return bound_box;
}

const BoundSphere &WorldTransformBone::getBoundSphere() const {
	return bound_sphere;
}

void WorldTransformBone::renderVisualizer() {
	if(engine.visualizer) engine.visualizer->renderSphere(getWorldTransform(),radius,vec4(1.0f,0.0f,0.0f,1.0f));
}

/*
 */
WorldTransformBone *WorldTransformBone::clone() const {
	return copy(new WorldTransformBone());
}

// The cached object and bone are not copied: setBone clears them, so the copy searches the parent
// it ends up with.
WorldTransformBone *WorldTransformBone::copy(WorldTransformBone *node) const {
	node->setRadius(radius);
	node->setBone(bone_name.get());
	Node::copy(node);
	return node;
}

/*
 */
int WorldTransformBone::loadWorld(const Xml *xml) {
	if(xml->isChild("radius")) setRadius(xml->getChild("radius")->getFloatData());
	if(xml->isChild("bone")) setBone(xml->getChild("bone")->getData().get());
	return Node::loadWorld(xml);
}

int WorldTransformBone::saveWorld(Xml *xml) const {
	// A radius of 1 is left out because the constructor already sets it; loadWorld keeps the
	// present value for a missing entry.
	if(radius != 1.0f) xml->addChild("radius")->setFloatData(radius);
	if(bone_name.size()) xml->addChild("bone")->setData(bone_name.get());
	return Node::saveWorld(xml);
}

int WorldTransformBone::saveState(const Stream &stream) const {
	// Radius first, then name: restoreState reads them in this order.
	stream.writeFloat(radius);
	stream.writeString(bone_name.get());
	return Node::saveState(stream);
}

int WorldTransformBone::restoreState(const Stream &stream) {
	try {
		float r;
		if(stream.read(&r,sizeof(float),1) != 1) throw "can't read radius\n";
		String name = stream.readString();
		// Applied only after both reads, so a failed radius read changes nothing. setBone also
		// drops the old lookup, and the next update finds the bone again.
		setRadius(r);
		setBone(name.get());
	} catch(const char *message) {
		Log::error("WorldTransformBone::restoreState(): %s",message);
		return 0;
	}
	return Node::restoreState(stream);
}
