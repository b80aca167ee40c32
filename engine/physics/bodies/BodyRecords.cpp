/* Body: the base parts of world elements, saved-game state records and
 * scene snapshots.
 *
 * A joint is written by the second of its two bodies saved in one pass
 * (the editor's pointer table tells which bodies are written), so each joint
 * between two saved bodies is written once and read when both exist.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "objects/Object.h"
#include "physics/bodies/Body.h"
#include "physics/joints/Joint.h"
#include "physics/shapes/Shape.h"
#include "world/editor/Editor.h"

/******************************************************************************\
*
* World element
*
\******************************************************************************/

int Body::loadWorld(const Xml *xml) {
	if(xml->isArg("id")) set_id(xml->getIntArg("id"));
	if(xml->isArg("enabled")) setEnabled(xml->getBoolArg("enabled"));
	if(xml->isArg("frozen")) setFrozen(xml->getBoolArg("frozen"));
	if(xml->isArg("name")) setName(xml->getArg("name").get());
	const Xml *x = xml->isChild("physical_mask") ? xml->getChild("physical_mask") : nullptr;
	if(x) setPhysicalMask(x->getIntData());
	x = xml->isChild("transform") ? xml->getChild("transform") : nullptr;
	if(x) {
		mat4 m = transform;
		x->getFloatArrayData(m.mat,16);
		setTransform(m);
	}
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *child = xml->getChild(i);
		if(child->getName() == "shape") load_shape(child);
	}
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *child = xml->getChild(i);
		if(child->getName() == "joint") load_joint(child);
	}
	return 1;
}

/* A bad shape element is skipped with a message; the body loads on.
 */
void Body::load_shape(const Xml *xml) {
	if(xml->isArg("type") == 0) {
		Log::error("Body::loadWorld(): can't find shape type\n");
		return;
	}
	const char *type_name = xml->getArg("type").get();
	Shape *shape = Shape::createShape(type_name);
	if(shape == nullptr) {
		Log::error("Body::loadWorld(): unknown shape type \"%s\"\n",type_name);
		return;
	}
	if(shape->loadWorld(xml) == 0) {
		Log::error("Body::loadWorld(): can't load \"%s\" shape\n",type_name);
		delete shape;
		return;
	}
	mat4 t = mat4_identity;
	if(xml->isArg("transform")) xml->getFloatArrayArg("transform",t.mat,16);
	addShape(shape,t);
}

void Body::load_joint(const Xml *xml) {
	if(xml->isArg("type") == 0) {
		Log::error("Body::loadWorld(): can't find joint type\n");
		return;
	}
	const char *type_name = xml->getArg("type").get();
	Joint *joint = Joint::createJoint(type_name);
	if(joint == nullptr) {
		Log::error("Body::loadWorld(): unknown joint type \"%s\"\n",type_name);
		return;
	}
	if(joint->loadWorld(xml) == 0) {
		Log::error("Body::loadWorld(): can't load \"%s\" joint\n",type_name);
		delete joint;
		return;
	}
	const char *ends[2] = { "body_0", "body_1" };
	for(int i = 0; i < 2; i++) {
		if(xml->isChild(ends[i]) == 0) continue;
		int id = xml->getChild(ends[i])->getIntData();
		Body *body = get_instance(id);
		if(body == nullptr) {
			Log::error("Body::loadWorld(): can't find %d body id\n",id);
			delete joint;
			return;
		}
		if(i == 0) joint->setBody0(body);
		else joint->setBody1(body);
	}
}

int Body::saveWorld(Xml *xml) const {
	xml->setArg("type",getTypeName());
	xml->setIntArg("id",getID());
	if(enabled == 0) xml->setBoolArg("enabled",0);
	if(frozen) xml->setBoolArg("frozen",1);
	if(name.size()) xml->setArg("name",name.get());
	if(physical_mask != -1) xml->addChild("physical_mask")->setIntData(physical_mask);
	if(object == nullptr) xml->addChild("transform")->setFloatArrayData(transform.mat,16);
	for(int i = 0; i < shapes.size(); i++) {
		const BShape &s = shapes[i];
		Xml *child = xml->addChild("shape");
		if(s.shape->saveWorld(child) == 0) {
			Log::error("Body::saveWorld(): can't save \"%s\" shape\n",s.shape->getTypeName());
			return 0;
		}
		if(!(s.transform == mat4_identity)) child->setFloatArrayArg("transform",s.transform.mat,16);
	}
	Editor *editor = engine.editor;
	if(joints.size() == 0 || editor == nullptr) return 1;
	editor->addPointer(this);
	for(int i = 0; i < joints.size(); i++) {
		const Joint *joint = joints[i].joint;
		Body *b0 = joint->getBody0();
		Body *b1 = joint->getBody1();
		if(b0 == nullptr || b1 == nullptr || editor->isPointer(b0) == 0 || editor->isPointer(b1) == 0) continue;
		Xml *child = xml->addChild("joint");
		child->addChild("body_0")->setIntData(b0->getID());
		child->addChild("body_1")->setIntData(b1->getID());
		if(joint->saveWorld(child) == 0) {
			Log::error("Body::saveWorld(): can't save \"%s\" joint\n",joint->getTypeName());
			return 0;
		}
	}
	return 1;
}

/******************************************************************************\
*
* Scene snapshot
*
\******************************************************************************/

int Body::saveScene(const Stream &stream) const {
	stream.writeUChar(enabled);
	stream.writeUChar(frozen);
	return 1;
}

int Body::restoreScene(const Stream &stream) {
	unsigned char flags[2];
	if(stream.readUCharArray(flags,2) == 0) {
		Log::error("Body::restoreScene(): can't read body\n");
		return 0;
	}
	setEnabled(flags[0]);
	setFrozen(flags[1]);
	return 1;
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

int Body::saveState(const Stream &stream) const {
	stream.writeInt(getID());
	stream.writeUChar(enabled);
	stream.writeUChar(frozen);
	stream.writeString(getName());
	stream.writeInt(physical_mask);
	stream.writeFloatArray(transform.mat,16);
	stream.writeInt(shapes.size());
	for(int i = 0; i < shapes.size(); i++) {
		const BShape &s = shapes[i];
		stream.writeInt(s.shape->getType());
		if(s.shape->saveState(stream) == 0) {
			Log::error("Body::saveState(): can't save \"%s\" shape\n",s.shape->getTypeName());
			return 0;
		}
		if(s.transform == mat4_identity) stream.writeUChar(0);
		else {
			stream.writeUChar(1);
			stream.writeFloatArray(s.transform.mat,16);
		}
	}
	Editor *editor = engine.editor;
	if(joints.size() && editor) editor->addPointer(this);
	stream.writeInt(joints.size());
	for(int i = 0; i < joints.size(); i++) {
		const Joint *joint = joints[i].joint;
		Body *b0 = joint->getBody0();
		Body *b1 = joint->getBody1();
		if(editor == nullptr || b0 == nullptr || b1 == nullptr || editor->isPointer(b0) == 0 || editor->isPointer(b1) == 0) {
			stream.writeUChar(0);
			continue;
		}
		stream.writeUChar(1);
		stream.writeInt(joint->getType());
		if(joint->saveState(stream) == 0) {
			Log::error("Body::saveState(): can't save \"%s\" joint\n",joint->getTypeName());
			return 0;
		}
		stream.writeUChar(1);
		stream.writeInt(b0->getID());
		stream.writeUChar(1);
		stream.writeInt(b1->getID());
	}
	return 1;
}

namespace {

// shapes and joints read from a record and not yet handed to the body; a
// failed read destroys them
struct RestoredParts {
	struct ShapeEntry {
		Shape *shape;
		mat4 transform;
	};
	struct JointEntry {
		Joint *joint;
		int has_end[2];
		int end_id[2];
	};
	~RestoredParts() {
		for(int i = 0; i < shapes.size(); i++) delete shapes[i].shape;
		for(int i = 0; i < joints.size(); i++) delete joints[i].joint;
	}
	Vector<ShapeEntry> shapes;
	Vector<JointEntry> joints;
};

}

/* The whole record is read before the body changes: a failed read leaves it
 * as it was. Counts are not trusted for any reservation; a count past the
 * data ends at the first item that cannot be read.
 */
int Body::restoreState(const Stream &stream) {
	try {
		int id = 0;
		unsigned char flags[2];
		if(stream.readIntArray(&id,1) == 0 || stream.readUCharArray(flags,2) == 0) throw "can't read body\n";
		String n = stream.readString();
		int mask = 0;
		mat4 m;
		int num_shapes = 0;
		if(stream.readIntArray(&mask,1) == 0 || stream.readFloatArray(m.mat,16) == 0 || stream.readIntArray(&num_shapes,1) == 0) throw "can't read body\n";
		if(num_shapes < 0) throw "bad number of shapes\n";
		RestoredParts restored;
		for(int i = 0; i < num_shapes; i++) {
			int shape_type = 0;
			if(stream.readIntArray(&shape_type,1) == 0) throw "can't read body\n";
			Shape *shape = (shape_type >= 0 && shape_type < Shape::NUM_SHAPES) ? Shape::createShape(shape_type) : nullptr;
			if(shape == nullptr) {
				Log::error("Body::restoreState(): unknown shape type %d\n",shape_type);
				return 0;
			}
			RestoredParts::ShapeEntry entry = { shape, mat4_identity };
			restored.shapes.append(entry);
			if(shape->restoreState(stream) == 0) {
				Log::error("Body::restoreState(): can't restore \"%s\" shape\n",shape->getTypeName());
				return 0;
			}
			unsigned char has_transform = 0;
			if(stream.readUCharArray(&has_transform,1) == 0) throw "can't read body\n";
			if(has_transform && stream.readFloatArray(restored.shapes[i].transform.mat,16) == 0) throw "can't read body\n";
		}
		int num_joints = 0;
		if(stream.readIntArray(&num_joints,1) == 0) throw "can't read body\n";
		if(num_joints < 0) throw "bad number of joints\n";
		for(int i = 0; i < num_joints; i++) {
			unsigned char present = 0;
			if(stream.readUCharArray(&present,1) == 0) throw "can't read body\n";
			if(present == 0) continue;
			int joint_type = 0;
			if(stream.readIntArray(&joint_type,1) == 0) throw "can't read body\n";
			Joint *joint = ((unsigned int)joint_type < Joint::NUM_JOINTS) ? Joint::createJoint(joint_type) : nullptr;
			if(joint == nullptr) {
				Log::error("Body::restoreState(): unknown joint type %d\n",joint_type);
				return 0;
			}
			RestoredParts::JointEntry entry = { joint, { 0, 0 }, { 0, 0 } };
			restored.joints.append(entry);
			if(joint->restoreState(stream) == 0) {
				Log::error("Body::restoreState(): can't restore \"%s\" joint\n",joint->getTypeName());
				return 0;
			}
			RestoredParts::JointEntry &e = restored.joints[restored.joints.size() - 1];
			for(int j = 0; j < 2; j++) {
				unsigned char has_end = 0;
				if(stream.readUCharArray(&has_end,1) == 0) throw "can't read body\n";
				if(has_end == 0) continue;
				if(stream.readIntArray(&e.end_id[j],1) == 0) throw "can't read body\n";
				e.has_end[j] = 1;
				// the record's own id names this body, whose id is set below
				if(e.end_id[j] != id && get_instance(e.end_id[j]) == nullptr) {
					Log::error("Body::restoreState(): can't find %d body id\n",e.end_id[j]);
					return 0;
				}
			}
		}
		set_id(id);
		setEnabled(flags[0]);
		setFrozen(flags[1]);
		setName(n.get());
		setPhysicalMask(mask);
		transform = m;
		for(int i = 0; i < restored.shapes.size(); i++) {
			addShape(restored.shapes[i].shape,restored.shapes[i].transform);
		}
		restored.shapes.clear();
		for(int i = 0; i < restored.joints.size(); i++) {
			const RestoredParts::JointEntry &e = restored.joints[i];
			if(e.has_end[0]) e.joint->setBody0(get_instance(e.end_id[0]));
			if(e.has_end[1]) e.joint->setBody1(get_instance(e.end_id[1]));
			// a joint bound to no body would belong to nobody
			if(e.joint->getBody0() == nullptr && e.joint->getBody1() == nullptr) delete e.joint;
		}
		restored.joints.clear();
	} catch(const char *message) {
		Log::error("Body::restoreState(): %s",message);
		return 0;
	}
	return 1;
}

int Body::saveHierarchy(const Stream &stream) const {
	return 1;
}

int Body::restoreHierarchy(const Stream &stream) {
	return 1;
}
