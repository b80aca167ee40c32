/* Node: the "node" element, the binary state, hierarchy records, node
 * pointers and the copy step of every clone.
 *
 * Readers of saved states check every count against what the stream can
 * still hold and never follow an id into a loop of the tree.
 */

#include "world/Node.h"
#include "world/spatial/WorldSpatial.h"
#include "base/Buffer.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "filesystem/File.h"
#include "game/Property.h"
#include "script/Variable.h"

/******************************************************************************\
*
* World files
*
\******************************************************************************/

/*
 */
int Node::loadWorld(const Xml *xml) {
	
	if(xml->isArg("id")) set_id(xml->getIntArg("id"));
	
	if(xml->isArg("enabled")) setEnabled(xml->getBoolArg("enabled"));
	if(xml->isArg("immovable")) setImmovable(xml->getBoolArg("immovable"));
	if(xml->isArg("impostor")) setImpostor(xml->getBoolArg("impostor"));
	if(xml->isArg("collider")) setCollider(xml->getBoolArg("collider"));
	if(xml->isArg("clutter")) setClutter(xml->getBoolArg("clutter"));
	if(xml->isArg("query")) setQuery(xml->getBoolArg("query"));
	if(xml->isArg("handled")) setHandled(xml->getBoolArg("handled"));
	if(xml->isArg("hidden")) setHidden(xml->getBoolArg("hidden"));
	
	if(xml->isArg("name")) setName(xml->getArg("name").get());
	
	if(xml->isArg("property")) {
		const char *property_name = xml->getArg("property").get();
		setProperty(property_name);
		const Xml *x = (xml->isChild("property") ? xml->getChild("property") : nullptr);
		if(property && x && property->loadWorld(x) == 0) {
			Log::error("Node::loadWorld(): can't load \"%s\" property\n",property_name);
			return 0;
		}
	}
	
	const Xml *x = (xml->isChild("transform") ? xml->getChild("transform") : nullptr);
	if(x) {
		mat4 m = transform;
		x->getFloatArrayData(m.mat,16);
		transform = m;
	}
	setTransform(transform);
	
	return 1;
}

int Node::saveWorld(Xml *xml) const {
	
	xml->setArg("type",getTypeName());
	xml->setIntArg("id",getID());
	
	if(isEnabledSelf() == 0) xml->setBoolArg("enabled",0);
	if(isImmovable()) xml->setBoolArg("immovable",1);
	if(isImpostor()) xml->setBoolArg("impostor",1);
	if(isCollider() == 0) xml->setBoolArg("collider",0);
	if(isClutter()) xml->setBoolArg("clutter",1);
	if(isQuery()) xml->setBoolArg("query",1);
	if(isHandled() == 0) xml->setBoolArg("handled",0);
	if(isHidden()) xml->setBoolArg("hidden",1);
	
	if(name && name->size()) xml->setArg("name",name->get());
	
	if(property) {
		xml->setArg("property",getPropertyName());
		if(property->getCompare() == property) {
			if(property->saveWorld(xml->addChild("property")) == 0) {
				Log::error("Node::saveWorld(): can't save \"%s\" property\n",getPropertyName());
				return 0;
			}
		}
	}
	
	xml->addChild("transform")->setFloatArrayData(transform.mat,16);
	
	return 1;
}

/******************************************************************************\
*
* States
*
\******************************************************************************/

/* A failed property state leaves the record broken for every reader after
 * it, so it fails the save.
 */
int Node::saveState(const Stream &stream) const {
	
	stream.writeInt(getID());
	
	stream.writeUChar(isEnabledSelf());
	stream.writeUChar(isImmovable());
	stream.writeUChar(isImpostor());
	stream.writeUChar(isCollider());
	stream.writeUChar(isClutter());
	stream.writeUChar(isQuery());
	stream.writeUChar(isHandled());
	stream.writeUChar(isHidden());
	
	if(data) {
		stream.writeUChar(1);
		data->saveState(stream);
	} else {
		stream.writeUChar(0);
	}
	
	stream.writeString(getName());
	
	if(property) {
		stream.writeUChar(1);
		stream.writeString(getPropertyName());
		if(property->getCompare() == property) {
			stream.writeUChar(1);
			if(property->saveState(stream) == 0) {
				Log::error("Node::saveState(): can't save \"%s\" property\n",getPropertyName());
				return 0;
			}
		} else {
			stream.writeUChar(0);
		}
	} else {
		stream.writeUChar(0);
	}
	
	stream.writeFloatArray(transform.mat,16);
	stream.writeFloatArray(world_transform.mat,16);
	
	return 1;
}

int Node::restoreState(const Stream &stream) {
	
	try {
		set_id(stream.readInt());
		
		setEnabled(stream.readUChar());
		setImmovable(stream.readUChar());
		setImpostor(stream.readUChar());
		setCollider(stream.readUChar());
		setClutter(stream.readUChar());
		setQuery(stream.readUChar());
		setHandled(stream.readUChar());
		setHidden(stream.readUChar());
		
		if(stream.readUChar()) {
			if(data == nullptr) {
				data = new Variable();
				data->setInt(0);
			}
			data->restoreState(stream);
		}
		
		setName(stream.readString());
		
		if(stream.readUChar()) {
			String property_name = stream.readString();
			setProperty(property_name.get());
			if(stream.readUChar()) {
				if(property == nullptr) {
					Log::error("Node::restoreState(): property is NULL\n");
					return 0;
				}
				if(property->restoreState(stream) == 0) {
					Log::error("Node::restoreState(): can't restore \"%s\" property\n",property_name.get());
					return 0;
				}
			}
		}
	} catch(const char *message) {
		Log::error("Node::restoreState(): %s",message);
		return 0;
	}
	
	mat4 local,world;
	if(stream.readFloatArray(local.mat,16) == 0 || stream.readFloatArray(world.mat,16) == 0) {
		Log::error("Node::restoreState(): can't read transformation\n");
		return 0;
	}
	transform = local;
	world_transform = world;
	inverse(iworld_transform,world_transform);
	position->setTransform();
	update_transform();
	
	return 1;
}

/******************************************************************************\
*
* Hierarchy
*
\******************************************************************************/

/*
 */
int Node::saveHierarchy(const Stream &stream) const {
	if(childs.size() == 0) {
		stream.writeUChar(0);
		return 1;
	}
	stream.writeUChar(1);
	stream.writeInt(childs.size());
	for(int i = 0; i < childs.size(); i++) {
		stream.writeInt(childs[i]->getID());
	}
	return 1;
}

/* A saved child leaves its former parent; ids that would repeat a child or
 * close a loop (the node itself, an ancestor) are skipped.
 */
int Node::restoreHierarchy(const Stream &stream) {
	if(stream.readUChar() == 0) return 1;
	int num = stream.readInt();
	if(num < 0 || num > MAX_CHILDS) {
		Log::error("Node::restoreHierarchy(): bad number of childs %d\n",num);
		return 0;
	}
	Vector<int> ids;
	ids.resize(num);
	if(stream.readIntArray(ids.get(),num) == 0) {
		Log::error("Node::restoreHierarchy(): can't read childs\n");
		return 0;
	}
	for(int i = 0; i < num; i++) {
		Node *child = get_instance(ids[i]);
		if(child == nullptr || child->parent == this) continue;
		if(child == this || child->isChild(this)) continue;
		if(childs.size() >= MAX_CHILDS) break;
		if(child->parent) child->parent->detach(child);
		attach(child);
	}
	update_enabled();
	return 1;
}

/*
 */
int Node::saveNodesHierarchy(const File &file) {
	file.writeInt(instances.size());
	for(Set<Node*>::Iterator it = instances.begin(); it != instances.end(); ++it) {
		Node *node = it->key;
		file.writeInt(node->getID());
		file.writeUChar((unsigned char)node->getType());
		int offset = file.tell();
		file.writeInt(0);
		if(node->saveHierarchy(file) == 0) return 0;
		int end = file.tell();
		file.seekSet(offset);
		file.writeInt(end - offset - 4);
		file.seekSet(end);
	}
	return 1;
}

static int node_restoring_world = 0;

void Node::setRestoringWorld(int restoring) {
	node_restoring_world = restoring;
}

int Node::isRestoringWorld() {
	return node_restoring_world;
}

/* Every count and size is checked against what is left of the file, and
 * a record is read from its own bytes only.
 */
int Node::restoreNodesHierarchy(const File &file) {
	int remain = file.getSize() - file.tell();
	int num = file.readInt();
	if(num < 0 || (long long)num * 9 > remain - 4) {
		Log::error("Node::restoreNodesHierarchy(): bad number of nodes %d\n",num);
		return 0;
	}
	Vector<unsigned char> record;
	for(int i = 0; i < num; i++) {
		// a cut header would read as zeros and pass as an empty record
		if(file.getSize() - file.tell() < 9) {
			Log::error("Node::restoreNodesHierarchy(): can't read node record\n");
			return 0;
		}
		int id = file.readInt();
		int type = file.readUChar();
		int size = file.readInt();
		if(size < 0 || size > file.getSize() - file.tell()) {
			Log::error("Node::restoreNodesHierarchy(): bad size %d of %d node record\n",size,id);
			return 0;
		}
		Node *node = get_instance(id);
		if(node == nullptr || node->getType() != type) {
			file.seekCur(size);
			continue;
		}
		record.resize(size);
		if(size && file.read(record.get(),1,size) != size) {
			Log::error("Node::restoreNodesHierarchy(): can't read %d node record\n",id);
			return 0;
		}
		Buffer buffer;
		if(size) buffer.write(record.get(),1,size);
		buffer.seekSet(0);
		if(node->restoreHierarchy(buffer) == 0) return 0;
	}
	return 1;
}

/*
 */
int Node::getStreamLeft(const Stream &stream) {
	const File *file = dynamic_cast<const File*>(&stream);
	if(file) return file->getSize() - file->tell();
	const Buffer *buffer = dynamic_cast<const Buffer*>(&stream);
	if(buffer) return buffer->getSize() - buffer->tell();
	return -1;
}

/******************************************************************************\
*
* Pointers
*
\******************************************************************************/

/*
 */
int Node::savePointer(const Stream &stream,Node *node) {
	if(node && isNode(node)) {
		stream.writeUChar(1);
		stream.writeInt(node->getID());
	} else {
		stream.writeUChar(0);
	}
	return 1;
}

Node *Node::restorePointer(const Stream &stream) {
	if(stream.readUChar() == 0) return nullptr;
	return getNode(stream.readInt());
}

/******************************************************************************\
*
* Copy
*
\******************************************************************************/

/* The copy becomes a sibling of this node and gets deep copies of its
 * children; it keeps its own id.
 */
Node *Node::copy(Node *node) const {
	node->setEnabled(isEnabledSelf());
	node->setImmovable(isImmovable());
	node->setImpostor(isImpostor());
	node->setCollider(isCollider());
	node->setClutter(isClutter());
	node->setQuery(isQuery());
	node->setHandled(isHandled());
	node->setHidden(isHidden());
	node->setName(getName());
	if(parent) parent->addChild(node);
	for(int i = 0; i < childs.size(); i++) {
		Node *child = childs[i]->clone();
		if(child) node->addChild(child);
	}
	if(property) {
		delete node->property;
		node->property = property->clone(nullptr);
	}
	node->setTransform(transform);
	return node;
}
