/* WorldCluster: placements and their tree, spawning with the seeded fade,
 * the pools, the editor operations and persistence.
 */

#include <math.h>
#include <string.h>

#include "world/nodes/WorldCluster.h"
#include "world/editor/Editor.h"
#include "world/NodeReference.h"
#include "base/Log.h"
#include "base/Map.h"
#include "base/Stream.h"
#include "base/VectorStack.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/BoundFrustum.h"
#include "math/Random.h"

/*
 */
static FactoryCreator<Node,WorldCluster> world_cluster_creator(Node::WORLD_CLUSTER);

namespace {

const float DEFAULT_RADIUS = 0.0f;
const float DEFAULT_VISIBLE_DISTANCE = 1e8f;
const float DEFAULT_FADE_DISTANCE = 1e8f;
const float DEFAULT_FADE_DENSITY = 0.0f;
const float DEFAULT_FADE_ATTENUATION = 2.0f;

// a leaf holds up to this many placements
const int LEAF_SIZE = 7;

inline unsigned int float_bits(float f) {
	unsigned int bits;
	memcpy(&bits,&f,sizeof(bits));
	return bits;
}

int read_int(const Stream &stream) {
	int value = 0;
	if(stream.read(&value,sizeof(int),1) != 1) throw "can't read data\n";
	return value;
}

// a count must fit the bytes left when every entry takes at least size bytes
int read_count(const Stream &stream,int size,const char *error) {
	int num = read_int(stream);
	int left = Node::getStreamLeft(stream);
	if(num < 0 || (left >= 0 && num > left / size)) throw error;
	return num;
}

} // namespace

/*
 */
WorldCluster::WorldCluster() : Node(WORLD_CLUSTER), radius(0.0f), visible_distance(0.0f), fade_distance(0.0f), fade_density(0.0f), fade_attenuation(1.0f), last_release_frame(-1), restoring(0) {
	setRadius(DEFAULT_RADIUS);
	setVisibleDistance(DEFAULT_VISIBLE_DISTANCE);
	setFadeDistance(DEFAULT_FADE_DISTANCE);
	setFadeDensity(DEFAULT_FADE_DENSITY);
	setFadeAttenuation(DEFAULT_FADE_ATTENUATION);
	update_bounds();
}

WorldCluster::~WorldCluster() {
	clear_references();
	references.destroy();
	positions.destroy();
	visible_positions.destroy();
	tree.destroy();
}

/******************************************************************************\
*
* Parameters
*
\******************************************************************************/

/*
 */
void WorldCluster::setRadius(float r) {
	radius = (r > 0.0f) ? r : 0.0f;
	clear_positions();
}

void WorldCluster::setVisibleDistance(float d) {
	visible_distance = (d > 0.0f) ? d : 0.0f;
	clear_positions();
}

void WorldCluster::setFadeDistance(float d) {
	fade_distance = (d > 0.0f) ? d : 0.0f;
	clear_positions();
}

void WorldCluster::setFadeDensity(float d) {
	fade_density = (d > 0.0f) ? ((d < 1.0f) ? d : 1.0f) : 0.0f;
}

void WorldCluster::setFadeAttenuation(float a) {
	fade_attenuation = (a > 1e-6f) ? a : 1e-6f;
}

/******************************************************************************\
*
* Placements
*
\******************************************************************************/

/*
 */
void WorldCluster::add_reference(const char *name) {
	ClusterReference r;
	r.name = name;
	r.node = new NodeReference(name);
	r.node->setEnabled(0);
	references.append(r);
}

// bounds from the file's reference node, which sits at the identity
void WorldCluster::add_position(int reference,const char *name,const mat4 &transform) {
	ClusterPosition p;
	p.reference = reference;
	p.frame = -1;
	p.name = name ? name : "";
	p.transform = transform;
	const NodeReference *node = references[reference].node;
	p.bound_box = node->getWorldBoundBox();
	p.bound_box.setTransform(transform);
	p.bound_sphere = node->getWorldBoundSphere();
	p.bound_sphere.setTransform(transform);
	p.distance = 0.0f;
	p.node = nullptr;
	positions.append(p);
}

void WorldCluster::delete_hierarchy(Node *node) {
	Vector<Node*> nodes;
	node->getHierarchy(nodes);
	for(int i = 0; i < nodes.size(); i++) delete nodes[i];
}

void WorldCluster::give_back(ClusterReference &reference,ClusterPosition &position) {
	Node *node = position.node;
	position.node = nullptr;
	if(node == nullptr) return;
	reference.pool.append(node);
	node->setEnabled(0);
}

void WorldCluster::clear_positions() {
	for(int i = 0; i < references.size(); i++) {
		ClusterReference &r = references[i];
		for(int j = 0; j < r.spawned.size(); j++) give_back(r,positions[r.spawned[j]]);
		r.spawned.clear();
	}
}

void WorldCluster::clear_references() {
	for(int i = 0; i < references.size(); i++) {
		ClusterReference &r = references[i];
		for(int j = 0; j < r.pool.size(); j++) delete_hierarchy(r.pool[j]);
		r.pool.clear();
		r.spawned.clear();
		delete r.node;
		r.node = nullptr;
	}
	for(int i = 0; i < positions.size(); i++) {
		if(positions[i].node) delete_hierarchy(positions[i].node);
		positions[i].node = nullptr;
	}
	references.clear();
	positions.clear();
	visible_positions.clear();
	tree.clear();
}

void WorldCluster::update_bounds() {
	bound_box.clear();
	for(int i = 0; i < positions.size(); i++) bound_box.expand(positions[i].bound_box);
	if(bound_box.isValid()) bound_sphere.set(bound_box);
	else bound_sphere.clear();
	update_world_position();
}

const BoundBox &WorldCluster::getBoundBox() const {
	return bound_box;
}

const BoundSphere &WorldCluster::getBoundSphere() const {
	return bound_sphere;
}

/******************************************************************************\
*
* Tree
*
\******************************************************************************/

/* Built depth first with a stack of its own, left side first, so that the
 * tree comes out in pre-order however unbalanced the split.
 */
void WorldCluster::create_nodes() {
	tree.clear();
	if(positions.size() == 0) return;
	
	struct Task {
		Vector<int> items;
		int parent;
		int right;
	};
	Vector<ClusterPosition> output;
	Vector<Task*> tasks;
	Task *root = new Task();
	root->parent = -1;
	root->right = 0;
	for(int i = 0; i < positions.size(); i++) root->items.append(i);
	tasks.append(root);
	
	while(tasks.size()) {
		Task *task = tasks[tasks.size() - 1];
		tasks.remove(tasks.size() - 1,1);
		const Vector<int> &items = task->items;
		
		ClusterNode node;
		node.left = -1;
		node.right = -1;
		node.begin = 0;
		node.end = 0;
		BoundBox box;
		box.clear();
		vec3 mean = vec3(0.0f);
		for(int i = 0; i < items.size(); i++) {
			box.expand(positions[items[i]].bound_box);
			mean += positions[items[i]].bound_sphere.getCenter();
		}
		if(box.isValid()) node.sphere.set(box);
		else node.sphere.clear();
		int index = tree.size();
		if(task->parent != -1) {
			if(task->right) tree[task->parent].right = index;
			else tree[task->parent].left = index;
		}
		
		Task *sides[2] = { nullptr, nullptr };
		if(items.size() > LEAF_SIZE) {
			mean *= 1.0f / (float)items.size();
			vec3 extent = box.getMax() - box.getMin();
			int axis = 2;
			if(extent.x > extent.y && extent.x > extent.z) axis = 0;
			else if(extent.y >= extent.x && extent.y > extent.z) axis = 1;
			sides[0] = new Task();
			sides[1] = new Task();
			for(int i = 0; i < items.size(); i++) {
				vec3 center = positions[items[i]].bound_sphere.getCenter();
				sides[(center[axis] < mean[axis]) ? 0 : 1]->items.append(items[i]);
			}
			if(sides[0]->items.size() == 0 || sides[1]->items.size() == 0) {
				delete sides[0];
				delete sides[1];
				sides[0] = sides[1] = nullptr;
			}
		}
		if(sides[0]) {
			sides[0]->parent = index;
			sides[0]->right = 0;
			sides[1]->parent = index;
			sides[1]->right = 1;
			tasks.append(sides[1]);
			tasks.append(sides[0]);
		} else {
			node.begin = output.size();
			for(int i = 0; i < items.size(); i++) output.append(positions[items[i]]);
			node.end = output.size();
		}
		tree.append(node);
		delete task;
	}
	positions = output;
}

/******************************************************************************\
*
* Queries
*
\******************************************************************************/

/*
 */
void WorldCluster::examine(int index,const vec3 &camera,float limit) {
	ClusterPosition &p = positions[index];
	p.distance = p.bound_sphere.distanceValid(camera);
	if(p.distance <= limit) visible_positions.append(index);
}

void WorldCluster::walk_subtree(int index,const vec3 &camera,float limit) {
	VectorStack<int,128> stack;
	int current = index;
	while(1) {
		const ClusterNode &node = tree[current];
		for(int i = node.begin; i < node.end; i++) examine(i,camera,limit);
		if(node.left != -1) {
			float left = tree[node.left].sphere.distanceValid(camera);
			float right = tree[node.right].sphere.distanceValid(camera);
			if(left < limit) {
				if(right < limit) stack.append(node.right);
				current = node.left;
				continue;
			}
			if(right < limit) {
				current = node.right;
				continue;
			}
		}
		if(stack.size() == 0) break;
		current = stack[stack.size() - 1];
		stack.remove(stack.size() - 1,1);
	}
}

template <class Volume> void WorldCluster::walk_volume(const Volume &volume,const vec3 &camera,float limit) {
	VectorStack<int,128> stack;
	int current = 0;
	while(1) {
		const ClusterNode &node = tree[current];
		if(volume.insideAll(node.sphere)) {
			walk_subtree(current,camera,limit);
		} else if(volume.inside(node.sphere)) {
			for(int i = node.begin; i < node.end; i++) {
				if(volume.inside(positions[i].bound_sphere)) examine(i,camera,limit);
			}
			if(node.left != -1) {
				float left = tree[node.left].sphere.distanceValid(camera);
				float right = tree[node.right].sphere.distanceValid(camera);
				if(left < limit) {
					if(right < limit) stack.append(node.right);
					current = node.left;
					continue;
				}
				if(right < limit) {
					current = node.right;
					continue;
				}
			}
		}
		if(stack.size() == 0) break;
		current = stack[stack.size() - 1];
		stack.remove(stack.size() - 1,1);
	}
}

/* Inside the visible distance always; in the fade band by a generator seeded
 * from the placement, so the answer is the same in every frame and run.
 * Without a band nothing at or beyond the visible distance is visible.
 */
int WorldCluster::is_visible(const ClusterPosition &p,float distance) const {
	if(visible_distance > distance) return 1;
	if(!(fade_distance > 0.0f)) return 0;
	vec3 center = p.bound_sphere.getCenter();
	unsigned int seed = float_bits(center.z) * 413711u + float_bits(center.y) * 113u + float_bits(center.x);
	Random random(seed);
	float k = (distance - visible_distance) * (fade_density - 1.0f) / fade_distance + 1.0f;
	float r = random.getFloat(0.0f,1.0f);
	return (r < powf(k,fade_attenuation));
}

/******************************************************************************\
*
* Spawning
*
\******************************************************************************/

/*
 */
void WorldCluster::spawnNodes(const BoundFrustum &frustum,const vec3 &camera,float distance) {
	if(tree.size() == 0) return;
	
	int frame = engine.frame;
	visible_positions.clear();
	const mat4 &iworld = getIWorldTransform();
	vec3 local_camera;
	mul(local_camera,iworld,camera);
	float limit = visible_distance + fade_distance;
	if(distance < limit) limit = distance;
	
	walk_volume(BoundSphere(local_camera,(radius < limit) ? radius : limit),local_camera,limit);
	BoundFrustum local_frustum(frustum);
	local_frustum.setTransform(iworld);
	walk_volume(local_frustum,local_camera,limit);
	
	for(int i = 0; i < visible_positions.size(); i++) {
		int index = visible_positions[i];
		ClusterPosition &p = positions[index];
		if(p.frame == frame) continue;
		p.frame = frame;
		if(p.node || is_visible(p,p.distance) == 0) continue;
		ClusterReference &r = references[p.reference];
		Node *source = r.node->getNode();
		if(source == nullptr) continue;
		Node *node;
		if(r.pool.size()) {
			node = r.pool[r.pool.size() - 1];
			r.pool.remove(r.pool.size() - 1,1);
		} else {
			if(engine.editor) engine.editor->clearBuffers();
			node = source->clone();
			if(node == nullptr) continue;
		}
		r.spawned.append(index);
		p.node = node;
		node->setName(p.name.get());
		node->setWorldTransform(world_transform * p.transform);
		node->setEnabled(1);
	}
	
	if(last_release_frame == frame) return;
	last_release_frame = frame;
	for(int i = 0; i < references.size(); i++) {
		ClusterReference &r = references[i];
		for(int j = 0; j < r.spawned.size();) {
			ClusterPosition &p = positions[r.spawned[j]];
			if(frame - p.frame > RELEASE_FRAMES || is_visible(p,p.distance) == 0) {
				give_back(r,p);
				r.spawned.removeFast(j);
				continue;
			}
			j++;
		}
		while(r.pool.size() > r.spawned.size()) {
			int index = r.spawned.size();
			delete_hierarchy(r.pool[index]);
			r.pool.removeFast(index);
		}
	}
}

/******************************************************************************\
*
* Node overrides
*
\******************************************************************************/

/*
 */
void WorldCluster::update_enabled() {
	if(restoring == 0) clear_positions();
	Node::update_enabled();
}

void WorldCluster::update_transform() {
	for(int i = 0; i < positions.size(); i++) {
		if(positions[i].node) positions[i].node->setWorldTransform(world_transform * positions[i].transform);
	}
	Node::update_transform();
}

/******************************************************************************\
*
* Editor operations
*
\******************************************************************************/

/*
 */
void WorldCluster::createNodes() {
	clear_references();
	Editor *editor = engine.editor;
	Map<String,int> names;
	Vector<Node*> taken;
	for(int i = 0; i < getNumChilds(); i++) {
		Node *child = getChild(i);
		if(child->isEnabled() == 0 || child->getType() != NODE_REFERENCE) continue;
		if(editor == nullptr || editor->isNode(child) == 0) continue;
		NodeReference *node = static_cast<NodeReference*>(child);
		String name = node->getNodeName();
		int reference;
		Map<String,int>::Iterator it = names.find(name);
		if(it != names.end()) reference = it->data;
		else {
			reference = references.size();
			names.append(name,reference);
			ClusterReference r;
			r.name = name;
			editor->clearBuffers();
			r.node = node->clone();
			r.node->setEnabled(0);
			r.node->setWorldParent(nullptr);
			r.node->setWorldTransform(mat4_identity);
			references.append(r);
		}
		ClusterPosition p;
		p.reference = reference;
		p.frame = -1;
		p.name = child->getName();
		p.transform = child->getTransform();
		p.bound_box = child->getWorldBoundBox();
		p.bound_box.setTransform(iworld_transform);
		p.bound_sphere = child->getWorldBoundSphere();
		p.bound_sphere.setTransform(iworld_transform);
		p.distance = 0.0f;
		p.node = nullptr;
		positions.append(p);
		taken.append(child);
	}
	for(int i = 0; i < taken.size(); i++) editor->removeNode(taken[i]);
	create_nodes();
	update_bounds();
}

void WorldCluster::expandNodes() {
	if(tree.size() == 0) return;
	Editor *editor = engine.editor;
	for(int i = 0; i < positions.size(); i++) {
		const ClusterPosition &p = positions[i];
		if(editor) editor->clearBuffers();
		NodeReference *node = references[p.reference].node->clone();
		if(editor) editor->addNode(node);
		node->setParent(this);
		node->setEnabled(1);
		node->setName(p.name.get());
		node->setTransform(p.transform);
	}
	clear_references();
	update_bounds();
}

/******************************************************************************\
*
* Copies
*
\******************************************************************************/

/*
 */
WorldCluster *WorldCluster::clone() const {
	return copy(new WorldCluster());
}

WorldCluster *WorldCluster::copy(WorldCluster *cluster) const {
	cluster->setRadius(radius);
	cluster->setVisibleDistance(visible_distance);
	cluster->setFadeDistance(fade_distance);
	cluster->setFadeDensity(fade_density);
	cluster->setFadeAttenuation(fade_attenuation);
	if(cluster != this) {
		cluster->clear_references();
		for(int i = 0; i < references.size(); i++) {
			ClusterReference r;
			r.name = references[i].name;
			if(engine.editor) engine.editor->clearBuffers();
			r.node = references[i].node->clone();
			cluster->references.append(r);
		}
		for(int i = 0; i < positions.size(); i++) {
			ClusterPosition p = positions[i];
			p.frame = -1;
			p.distance = 0.0f;
			p.node = nullptr;
			cluster->positions.append(p);
		}
		cluster->tree = tree;
	}
	cluster->update_bounds();
	Node::copy(cluster);
	return cluster;
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/*
 */
int WorldCluster::loadWorld(const Xml *xml) {
	if(xml->isChild("radius")) setRadius(xml->getChild("radius")->getFloatData());
	if(xml->isChild("visible_distance")) setVisibleDistance(xml->getChild("visible_distance")->getFloatData());
	if(xml->isChild("fade_distance")) setFadeDistance(xml->getChild("fade_distance")->getFloatData());
	if(xml->isChild("fade_density")) setFadeDensity(xml->getChild("fade_density")->getFloatData());
	if(xml->isChild("fade_attenuation")) setFadeAttenuation(xml->getChild("fade_attenuation")->getFloatData());
	clear_references();
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		if(x->getName() != "reference" || x->isArg("name") == 0) continue;
		int reference = references.size();
		add_reference(x->getArg("name").get());
		for(int j = 0; j < x->getNumChilds(); j++) {
			const Xml *child = x->getChild(j);
			if(child->getName() != "position") continue;
			mat4 transform = mat4_identity;
			child->getFloatArrayData(transform.mat,16);
			add_position(reference,child->isArg("name") ? child->getArg("name").get() : "",transform);
		}
	}
	create_nodes();
	update_bounds();
	return Node::loadWorld(xml);
}

int WorldCluster::saveWorld(Xml *xml) const {
	if(radius != DEFAULT_RADIUS) xml->addChild("radius")->setFloatData(radius);
	if(visible_distance != DEFAULT_VISIBLE_DISTANCE) xml->addChild("visible_distance")->setFloatData(visible_distance);
	if(fade_distance != DEFAULT_FADE_DISTANCE) xml->addChild("fade_distance")->setFloatData(fade_distance);
	if(fade_density != DEFAULT_FADE_DENSITY) xml->addChild("fade_density")->setFloatData(fade_density);
	if(fade_attenuation != DEFAULT_FADE_ATTENUATION) xml->addChild("fade_attenuation")->setFloatData(fade_attenuation);
	for(int i = 0; i < references.size(); i++) {
		Xml *x = xml->addChild("reference");
		x->setArg("name",references[i].name.get());
		for(int j = 0; j < positions.size(); j++) {
			const ClusterPosition &p = positions[j];
			if(p.reference != i) continue;
			Xml *child = x->addChild("position");
			if(p.name.size()) child->setArg("name",p.name.get());
			child->setFloatArrayData(p.transform.mat,16);
		}
	}
	return Node::saveWorld(xml);
}

/*
 */
int WorldCluster::saveState(const Stream &stream) const {
	const float parameters[5] = { radius, visible_distance, fade_distance, fade_density, fade_attenuation };
	stream.writeFloatArray(parameters,5);
	stream.writeInt(references.size());
	for(int i = 0; i < references.size(); i++) stream.writeString(references[i].name.get());
	int frame = engine.frame;
	stream.writeInt(positions.size());
	for(int i = 0; i < positions.size(); i++) {
		const ClusterPosition &p = positions[i];
		stream.writeInt(p.reference);
		stream.writeInt(frame - p.frame);
		stream.writeString(p.name.get());
		stream.writeFloatArray(p.transform.mat,16);
		stream.writeUChar(p.node != nullptr);
		if(p.node == nullptr) continue;
		Vector<Node*> nodes;
		p.node->getHierarchy(nodes);
		stream.writeInt(nodes.size());
		for(int j = 0; j < nodes.size(); j++) {
			stream.writeUChar((unsigned char)nodes[j]->getType());
			if(nodes[j]->saveState(stream) == 0) {
				Log::error("WorldCluster::saveState(): can't save \"%s\" node\n",nodes[j]->getTypeName());
				return 0;
			}
		}
	}
	stream.writeInt(tree.size());
	for(int i = 0; i < tree.size(); i++) {
		const ClusterNode &n = tree[i];
		stream.writeInt(n.left);
		stream.writeInt(n.right);
		stream.writeInt(n.begin);
		stream.writeInt(n.end);
		vec3 center = n.sphere.getCenter();
		stream.writeFloatArray(&center.x,3);
		stream.writeFloat(n.sphere.getRadius());
	}
	for(int i = 0; i < references.size(); i++) {
		const ClusterReference &r = references[i];
		stream.writeInt(r.spawned.size());
		for(int j = 0; j < r.spawned.size(); j++) stream.writeInt(r.spawned[j]);
	}
	return Node::saveState(stream);
}

/* Every index is checked against the counts read before it: the walks and
 * the pools trust them. A failed restore leaves an empty cluster and no
 * node it made behind.
 */
int WorldCluster::restoreState(const Stream &stream) {
	Vector<Node*> made;
	try {
		float parameters[5];
		if(stream.readFloatArray(parameters,5) == 0) throw "can't read parameters\n";
		setRadius(parameters[0]);
		setVisibleDistance(parameters[1]);
		setFadeDistance(parameters[2]);
		setFadeDensity(parameters[3]);
		setFadeAttenuation(parameters[4]);
		clear_references();
		
		int num_references = read_count(stream,5,"bad number of references\n");
		for(int i = 0; i < num_references; i++) add_reference(stream.readString());
		
		int frame = engine.frame;
		int num_positions = read_count(stream,4 + 4 + 5 + 64 + 1,"bad number of positions\n");
		for(int i = 0; i < num_positions; i++) {
			int reference = read_int(stream);
			if(reference < 0 || reference >= num_references) throw "bad reference index\n";
			int age = read_int(stream);
			String name = stream.readString();
			mat4 transform;
			if(stream.readFloatArray(transform.mat,16) == 0) throw "can't read transform\n";
			unsigned char has_node = 0;
			if(stream.read(&has_node,1,1) != 1) throw "can't read data\n";
			add_position(reference,name.get(),transform);
			positions[i].frame = (int)((unsigned int)frame - (unsigned int)age);
			if(has_node == 0) continue;
			int num_nodes = read_count(stream,1 + MIN_STATE_SIZE,"bad number of nodes\n");
			if(num_nodes == 0) throw "bad number of nodes 0\n";
			for(int j = 0; j < num_nodes; j++) {
				unsigned char type = 0;
				if(stream.read(&type,1,1) != 1) throw "can't read data\n";
				Node *node = (type < NUM_NODES) ? Node::createNode(type) : nullptr;
				if(node == nullptr) {
					Log::error("WorldCluster::restoreState(): unknown node type %d\n",type);
					throw (const char*)nullptr;
				}
				made.append(node);
				if(j == 0) positions[i].node = node;
				if(node->restoreState(stream) == 0) {
					Log::error("WorldCluster::restoreState(): can't restore \"%s\" node\n",node->getTypeName());
					throw (const char*)nullptr;
				}
			}
		}
		
		int num_tree = read_count(stream,4 * 4 + 4 * 4,"bad number of tree nodes\n");
		for(int i = 0; i < num_tree; i++) {
			ClusterNode n;
			n.left = read_int(stream);
			n.right = read_int(stream);
			n.begin = read_int(stream);
			n.end = read_int(stream);
			float sphere[4];
			if(stream.readFloatArray(sphere,4) == 0) throw "can't read tree node\n";
			n.sphere.set(vec3(sphere[0],sphere[1],sphere[2]),sphere[3]);
			// pre-order: a left child follows its parent, the right one comes later
			int leaf = (n.left == -1 && n.right == -1);
			if(leaf == 0 && (n.left != i + 1 || n.right <= n.left || n.right >= num_tree)) throw "bad tree node\n";
			if(n.begin < 0 || n.end < n.begin || n.end > num_positions) throw "bad tree node\n";
			tree.append(n);
		}
		
		Vector<char> listed;
		listed.resize(num_positions);
		for(int i = 0; i < num_positions; i++) listed[i] = 0;
		for(int i = 0; i < num_references; i++) {
			ClusterReference &r = references[i];
			int num = read_count(stream,4,"bad number of spawned positions\n");
			if(num > num_positions) throw "bad number of spawned positions\n";
			for(int j = 0; j < num; j++) {
				int index = read_int(stream);
				if(index < 0 || index >= num_positions || listed[index] || positions[index].node == nullptr || positions[index].reference != i) throw "bad spawned position\n";
				listed[index] = 1;
				r.spawned.append(index);
			}
		}
		// a copy outside every spawned list would never go back
		for(int i = 0; i < num_positions; i++) {
			if(positions[i].node && listed[i] == 0) throw "bad spawned position\n";
		}
	} catch(const char *message) {
		if(message) Log::error("WorldCluster::restoreState(): %s",message);
		for(int i = 0; i < positions.size(); i++) positions[i].node = nullptr;
		for(int i = 0; i < made.size(); i++) delete made[i];
		clear_references();
		update_bounds();
		return 0;
	}
	update_bounds();
	// the node part sets the flags again: the restored copies stay unless
	// the cluster comes back disabled
	restoring = 1;
	int ret = Node::restoreState(stream);
	restoring = 0;
	if(isEnabled() == 0) clear_positions();
	return ret;
}
