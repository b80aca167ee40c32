/* BodyFracture: world elements, states and copying.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyFracture.h"
#include "physics/bodies/BodyRigid.h"

/******************************************************************************\
*
* World elements
*
\******************************************************************************/

namespace {

int is_body_name(const char *type) {
	for(int i = 0; i < Body::NUM_BODIES; i++) {
		if(strcmp(type,Body::getTypeName(i)) == 0) return 1;
	}
	return 0;
}

}

int BodyFracture::loadWorld(const Xml *xml) {
	if(xml->isArg("broken")) setBroken(xml->getBoolArg("broken"));
	if(xml->isChild("error")) setError(xml->getChild("error")->getFloatData());
	if(xml->isChild("threshold")) setThreshold(xml->getChild("threshold")->getFloatData());
	if(xml->isChild("material")) setMaterial(xml->getChild("material")->getData().get());
	if(xml->isChild("property")) setProperty(xml->getChild("property")->getData().get());
	const Xml *x = xml->isChild("body") ? xml->getChild("body") : nullptr;
	if(x) {
		if(x->isArg("type") == 0) {
			// the message has no line break of its own
			Log::error("BodyFracture::loadWorld(): can't find body type");
			return 0;
		}
		const char *type = x->getArg("type").get();
		Body *body = is_body_name(type) ? Body::createBody(type) : nullptr;
		if(body == nullptr) {
			Log::error("BodyFracture::loadWorld(): unknown body type \"%s\"\n",type);
			return 0;
		}
		if(body->getType() != BODY_RIGID) {
			Log::error("BodyFracture::loadWorld(): bad body type \"%s\"\n",type);
			delete body;
			return 0;
		}
		ObjectDummy *object = new ObjectDummy();
		object->setBody(body,1);
		if(body->loadWorld(x) == 0) {
			Log::error("BodyFracture::loadWorld(): can't load \"%s\" body\n",type);
			delete object;
			return 0;
		}
		if(body->getNumShapes() == 0) {
			Log::error("BodyFracture::loadWorld(): bad number of shapes\n");
			delete object;
			return 0;
		}
		if(body->getShape(0)->getType() != Shape::SHAPE_CONVEX) {
			Log::error("BodyFracture::loadWorld(): bad shape type\n");
			delete object;
			return 0;
		}
		set_dummy(object);
	}
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *child = xml->getChild(i);
		if(child->getName() != "node") continue;
		if(child->isArg("type") == 0) {
			Log::error("BodyFracture::loadWorld(): can't find node type\n");
			return 0;
		}
		const char *type = child->getArg("type").get();
		if(strcmp(type,Node::getTypeName(Node::OBJECT_MESH_DYNAMIC)) != 0) {
			Node *probe = Node::createNode(type);
			if(probe == nullptr) {
				Log::error("BodyFracture::loadWorld(): unknown node type \"%s\"\n",type);
				return 0;
			}
			delete probe;
			Log::error("BodyFracture::loadWorld(): bad node type \"%s\"\n",type);
			return 0;
		}
		ObjectMeshDynamic *piece = new ObjectMeshDynamic();
		if(piece->loadWorld(child) == 0) {
			Log::error("BodyFracture::loadWorld(): can't load \"%s\" node\n",type);
			delete piece;
			return 0;
		}
		if(piece->getBody() == nullptr) {
			Log::error("BodyFracture::loadWorld(): bad node body\n");
			delete piece;
			return 0;
		}
		piece->getBody()->setParent(this);
		pieces.append(piece);
	}
	return Body::loadWorld(xml);
}

int BodyFracture::saveWorld(Xml *xml) const {
	xml->setBoolArg("broken",broken);
	xml->addChild("error")->setFloatData(error);
	xml->addChild("threshold")->setFloatData(threshold);
	if(material.size()) xml->addChild("material")->setData(material.get());
	if(property.size()) xml->addChild("property")->setData(property.get());
	if(rigid->saveWorld(xml->addChild("body")) == 0) {
		Log::error("BodyFracture::saveWorld(): can't save \"%s\" body\n",rigid->getTypeName());
		return 0;
	}
	for(int i = 0; i < pieces.size(); i++) {
		if(pieces[i]->saveWorld(xml->addChild("node")) == 0) {
			Log::error("BodyFracture::saveWorld(): can't save \"%s\" node\n",pieces[i]->getTypeName());
			return 0;
		}
	}
	return Body::saveWorld(xml);
}

/******************************************************************************\
*
* States
*
\******************************************************************************/

int BodyFracture::saveState(const Stream &stream) const {
	stream.writeUChar((unsigned char)broken);
	stream.writeFloat(error);
	stream.writeFloat(threshold);
	stream.writeString(material.get());
	stream.writeString(property.get());
	if(dummy->saveState(stream) == 0) {
		Log::error("BodyFracture::saveState(): can't save \"%s\" object\n",dummy->getTypeName());
		return 0;
	}
	stream.writeInt(pieces.size());
	for(int i = 0; i < pieces.size(); i++) {
		if(pieces[i]->saveState(stream) == 0) {
			Log::error("BodyFracture::saveState(): can't save \"%s\" object\n",pieces[i]->getTypeName());
			return 0;
		}
	}
	return Body::saveState(stream);
}

int BodyFracture::restoreState(const Stream &stream) {
	unsigned char b = 0;
	float values[2] = { 0.0f, 0.0f };
	if(stream.readUCharArray(&b,1) == 0 || stream.readFloatArray(values,2) == 0) {
		Log::error("BodyFracture::restoreState(): can't read state\n");
		return 0;
	}
	String m;
	String p;
	try {
		m = stream.readString();
		p = stream.readString();
	} catch(...) {
		Log::error("BodyFracture::restoreState(): can't read state\n");
		return 0;
	}
	setBroken(b);
	error = (values[0] > 0.0f) ? values[0] : 0.0f;
	setThreshold(values[1]);
	setMaterial(m.get());
	setProperty(p.get());
	ObjectDummy *object = new ObjectDummy();
	if(object->restoreState(stream) == 0) {
		Log::error("BodyFracture::restoreState(): can't restore \"%s\" object\n",object->getTypeName());
		delete object;
		return 0;
	}
	Body *body = object->getBody();
	if(body == nullptr || body->getType() != BODY_RIGID || body->getNumShapes() == 0 || body->getShape(0)->getType() != Shape::SHAPE_CONVEX) {
		Log::error("BodyFracture::restoreState(): bad object body\n");
		delete object;
		return 0;
	}
	set_dummy(object);
	int num = 0;
	if(stream.readIntArray(&num,1) == 0 || num < 0) {
		Log::error("BodyFracture::restoreState(): can't read state\n");
		return 0;
	}
	for(int i = 0; i < num; i++) {
		ObjectMeshDynamic *piece = new ObjectMeshDynamic();
		if(piece->restoreState(stream) == 0) {
			Log::error("BodyFracture::restoreState(): can't restore \"%s\" object\n",piece->getTypeName());
			delete piece;
			return 0;
		}
		if(piece->getBody() == nullptr) {
			Log::error("BodyFracture::restoreState(): bad object body\n");
			delete piece;
			return 0;
		}
		piece->getBody()->setParent(this);
		pieces.append(piece);
	}
	return Body::restoreState(stream);
}

/******************************************************************************\
*
* Copying
*
\******************************************************************************/

Body *BodyFracture::clone(Object *object) const {
	BodyFracture *body = copy(new BodyFracture());
	body->setObject(object,0);
	return body;
}

BodyFracture *BodyFracture::copy(BodyFracture *body) const {
	body->setBroken(broken);
	body->error = error;
	body->threshold = threshold;
	body->material = material;
	body->property = property;
	ObjectDummy *object = static_cast<ObjectDummy*>(dummy->clone());
	if(object && object->getBody() && object->getBody()->getType() == BODY_RIGID && object->getBody()->getNumShapes() &&
		object->getBody()->getShape(0)->getType() == Shape::SHAPE_CONVEX) body->set_dummy(object);
	else delete object;
	Body::copy(body);
	return body;
}
