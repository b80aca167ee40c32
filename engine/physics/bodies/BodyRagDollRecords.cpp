/* BodyRagDoll: world elements, states and copying.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "objects/ObjectDummy.h"
#include "physics/bodies/BodyRagDoll.h"

/******************************************************************************\
*
* World elements
*
\******************************************************************************/

/* A bone without a carrier would break every other operation, so such an
 * element is refused like a bad body.
 */
int BodyRagDoll::loadWorld(const Xml *xml) {
	if(xml->isChild("frame_based")) setFrameBased(xml->getChild("frame_based")->getBoolData());
	if(xml->isChild("rigidity")) setRigidity(xml->getChild("rigidity")->getFloatData());
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		if(x->getName() != "bone") continue;
		const Xml *body_xml = x->isChild("body") ? x->getChild("body") : nullptr;
		if(body_xml == nullptr) {
			Log::error("BodyRagDoll::loadWorld(): can't find bone body\n");
			return 0;
		}
		if(body_xml->isArg("type") == 0) {
			Log::error("BodyRagDoll::loadWorld(): can't find body type\n");
			return 0;
		}
		const char *type = body_xml->getArg("type").get();
		int known = 0;
		for(int k = 0; k < NUM_BODIES; k++) {
			if(strcmp(type,Body::getTypeName(k)) == 0) known = 1;
		}
		Body *body = known ? Body::createBody(type) : nullptr;
		if(body == nullptr) {
			Log::error("BodyRagDoll::loadWorld(): unknown body type \"%s\"\n",type);
			return 0;
		}
		ObjectDummy *dummy = new ObjectDummy();
		dummy->setBody(body,1);
		body->setParent(this);
		// a kind that refuses the carrier is let go by it
		int carried = (dummy->getBody() == body);
		if(carried == 0 || body->loadWorld(body_xml) == 0) {
			Log::error("BodyRagDoll::loadWorld(): can't load \"%s\" body\n",type);
			if(carried == 0) delete body;
			delete dummy;
			return 0;
		}
		BBone b;
		b.object = dummy;
		b.body = body;
		if(x->isChild("bone")) b.bone = x->getChild("bone")->getIntData();
		if(x->isChild("num_childs")) b.num_childs = x->getChild("num_childs")->getIntData();
		if(x->isChild("frame_based")) b.frame_based = (x->getChild("frame_based")->getBoolData() != 0);
		if(x->isChild("transform")) x->getChild("transform")->getFloatArrayData(b.transform.mat,16);
		b.itransform = inverse(b.transform);
		bones.append(b);
	}
	return Body::loadWorld(xml);
}

int BodyRagDoll::saveWorld(Xml *xml) const {
	xml->addChild("frame_based")->setBoolData(frame_based);
	if(rigidity != 0.0f) xml->addChild("rigidity")->setFloatData(rigidity);
	for(int i = 0; i < bones.size(); i++) {
		const BBone &b = bones[i];
		Xml *x = xml->addChild("bone");
		if(b.body && b.body->saveWorld(x->addChild("body")) == 0) {
			Log::error("BodyRagDoll::saveWorld(): can't save \"%s\" body\n",b.body->getTypeName());
			return 0;
		}
		x->addChild("bone")->setIntData(b.bone);
		x->addChild("num_childs")->setIntData(b.num_childs);
		x->addChild("frame_based")->setBoolData(b.frame_based);
		x->addChild("transform")->setFloatArrayData(b.transform.mat,16);
	}
	return Body::saveWorld(xml);
}

/******************************************************************************\
*
* States
*
\******************************************************************************/

int BodyRagDoll::saveState(const Stream &stream) const {
	stream.writeUChar((unsigned char)frame_based);
	stream.writeFloat(rigidity);
	stream.writeInt(bones.size());
	for(int i = 0; i < bones.size(); i++) {
		const BBone &b = bones[i];
		if(b.object == nullptr || b.object->saveState(stream) == 0) {
			Log::error("BodyRagDoll::saveState(): can't save \"%s\" object\n",Node::getTypeName(Node::OBJECT_DUMMY));
			return 0;
		}
		stream.writeInt(b.bone);
		stream.writeInt(b.num_childs);
		stream.writeUChar((unsigned char)b.frame_based);
		stream.writeFloatArray(b.transform.mat,16);
		stream.writeFloatArray(b.animation_transform.mat,16);
		stream.writeFloatArray(b.linear_velocity.v,3);
		stream.writeFloatArray(b.angular_velocity.v,3);
	}
	return Body::saveState(stream);
}

int BodyRagDoll::restoreState(const Stream &stream) {
	unsigned char based = 0;
	float r = 0.0f;
	int num = 0;
	if(stream.readUCharArray(&based,1) == 0 || stream.readFloatArray(&r,1) == 0 || stream.readIntArray(&num,1) == 0 || num < 0) {
		Log::error("BodyRagDoll::restoreState(): can't read state\n");
		return 0;
	}
	setFrameBased(based);
	setRigidity(r);
	for(int i = 0; i < num; i++) {
		ObjectDummy *dummy = new ObjectDummy();
		if(dummy->restoreState(stream) == 0) {
			Log::error("BodyRagDoll::restoreState(): can't restore \"%s\" object\n",dummy->getTypeName());
			delete dummy;
			return 0;
		}
		if(dummy->getBody() == nullptr) {
			Log::error("BodyRagDoll::restoreState(): bad object body\n");
			delete dummy;
			return 0;
		}
		BBone b;
		b.object = dummy;
		b.body = dummy->getBody();
		b.body->setParent(this);
		unsigned char flag = 0;
		if(stream.readIntArray(&b.bone,1) == 0 || stream.readIntArray(&b.num_childs,1) == 0 || stream.readUCharArray(&flag,1) == 0 ||
			stream.readFloatArray(b.transform.mat,16) == 0 || stream.readFloatArray(b.animation_transform.mat,16) == 0 ||
			stream.readFloatArray(b.linear_velocity.v,3) == 0 || stream.readFloatArray(b.angular_velocity.v,3) == 0) {
			Log::error("BodyRagDoll::restoreState(): can't read state\n");
			delete dummy;
			return 0;
		}
		b.frame_based = (flag != 0);
		b.itransform = inverse(b.transform);
		bones.append(b);
	}
	return Body::restoreState(stream);
}

/******************************************************************************\
*
* Copying
*
\******************************************************************************/

Body *BodyRagDoll::clone(Object *object) const {
	BodyRagDoll *body = copy(new BodyRagDoll());
	body->setObject(object,0);
	return body;
}

BodyRagDoll *BodyRagDoll::copy(BodyRagDoll *body) const {
	body->clear_bones();
	body->setFrameBased(frame_based);
	body->setRigidity(rigidity);
	for(int i = 0; i < bones.size(); i++) {
		const BBone &b = bones[i];
		ObjectDummy *dummy = b.object ? static_cast<ObjectDummy*>(b.object->clone()) : nullptr;
		BBone c = b;
		c.object = dummy;
		c.body = dummy ? dummy->getBody() : nullptr;
		if(c.body) c.body->setParent(body);
		body->bones.append(c);
	}
	Body::copy(body);
	return body;
}
