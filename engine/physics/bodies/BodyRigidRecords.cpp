/* BodyRigid: world elements, state and snapshot records, the contact list
 * of snapshots and hierarchies, and shapes made from the object's mesh.
 */

#include <math.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "math/Convex.h"
#include "math/Decompose.h"
#include "mesh/Mesh.h"
#include "mesh/MeshDynamic.h"
#include "objects/Object.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/Body.h"
#include "physics/shapes/ShapeConvex.h"

namespace {

const Xml *find_child(const Xml *xml,const char *name) {
	return xml->isChild(name) ? xml->getChild(name) : nullptr;
}

int nonzero(const vec3 &a,const vec3 &b) {
	for(int i = 0; i < 3; i++) {
		if(fabsf(a.v[i]) >= 1e-6f || fabsf(b.v[i]) >= 1e-6f) return 1;
	}
	return 0;
}

}

/******************************************************************************\
*
* World element
*
\******************************************************************************/

int BodyRigid::loadWorld(const Xml *xml) {
	const Xml *x = nullptr;
	if((x = find_child(xml,"frozenable"))) setFrozenable(x->getBoolData());
	if((x = find_child(xml,"shape_based"))) setShapeBased(x->getBoolData());
	if(shape_based == 0) {
		if((x = find_child(xml,"mass"))) setMass(x->getFloatData());
		mat3 i = inertia;
		if((x = find_child(xml,"inertia"))) x->getFloatArrayData(i.mat,12);
		setInertia(i);
		vec3 c = center_of_mass;
		if((x = find_child(xml,"center_of_mass"))) x->getFloatArrayData(c.v,3);
		setCenterOfMass(c);
	}
	if((x = find_child(xml,"linear_damping"))) setLinearDamping(x->getFloatData());
	if((x = find_child(xml,"angular_damping"))) setAngularDamping(x->getFloatData());
	if((x = find_child(xml,"max_linear_velocity"))) setMaxLinearVelocity(x->getFloatData());
	if((x = find_child(xml,"max_angular_velocity"))) setMaxAngularVelocity(x->getFloatData());
	if((x = find_child(xml,"frozen_linear_velocity"))) setFrozenLinearVelocity(x->getFloatData());
	if((x = find_child(xml,"frozen_angular_velocity"))) setFrozenAngularVelocity(x->getFloatData());
	return Body::loadWorld(xml);
}

int BodyRigid::saveWorld(Xml *xml) const {
	if(frozenable == 0) xml->addChild("frozenable")->setBoolData(0);
	if(shape_based == 0) {
		xml->addChild("shape_based")->setBoolData(0);
		xml->addChild("mass")->setFloatData(mass);
		xml->addChild("inertia")->setFloatArrayData(inertia.mat,12);
		xml->addChild("center_of_mass")->setFloatArrayData(center_of_mass.v,3);
	}
	if(linear_damping != 0.0f) xml->addChild("linear_damping")->setFloatData(linear_damping);
	if(angular_damping != 0.0f) xml->addChild("angular_damping")->setFloatData(angular_damping);
	if(max_linear_velocity != 1e8f) xml->addChild("max_linear_velocity")->setFloatData(max_linear_velocity);
	if(max_angular_velocity != 1e8f) xml->addChild("max_angular_velocity")->setFloatData(max_angular_velocity);
	if(frozen_linear_velocity != 0.0f) xml->addChild("frozen_linear_velocity")->setFloatData(frozen_linear_velocity);
	if(frozen_angular_velocity != 0.0f) xml->addChild("frozen_angular_velocity")->setFloatData(frozen_angular_velocity);
	return Body::saveWorld(xml);
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

int BodyRigid::saveState(const Stream &stream) const {
	stream.writeUChar((unsigned char)frozenable);
	stream.writeUChar((unsigned char)shape_based);
	if(shape_based == 0) {
		stream.writeFloat(mass);
		stream.writeFloat(imass);
		stream.writeFloatArray(inertia.mat,12);
		stream.writeFloatArray(center_of_mass.v,3);
	}
	stream.writeFloatArray(iworld_inertia.mat,12);
	stream.writeFloatArray(world_center_of_mass.v,3);
	float limits[6] = { linear_damping, angular_damping, max_linear_velocity, max_angular_velocity, frozen_linear_velocity, frozen_angular_velocity };
	stream.writeFloatArray(limits,6);
	stream.writeFloatArray(linear_velocity.v,3);
	stream.writeFloatArray(angular_velocity.v,3);
	stream.writeFloatArray(force.v,3);
	stream.writeFloatArray(torque.v,3);
	stream.writeFloatArray(position.v,3);
	stream.writeFloatArray(orientation.q,4);
	stream.writeUChar((unsigned char)rested);
	stream.writeInt(frozen_counter);
	return Body::saveState(stream);
}

/* The own part is read whole before anything is set.
 */
int BodyRigid::restoreState(const Stream &stream) {
	unsigned char flags[2];
	float masses[2] = { mass, imass };
	mat3 i = inertia;
	vec3 c = center_of_mass;
	mat3 iw;
	vec3 wc;
	float limits[6];
	vec3 v[5];
	quat q;
	unsigned char r = 0;
	int counter = 0;
	int ok = stream.readUCharArray(flags,2);
	if(ok && flags[1] == 0) ok = stream.readFloatArray(masses,2) && stream.readFloatArray(i.mat,12) && stream.readFloatArray(c.v,3);
	ok = ok && stream.readFloatArray(iw.mat,12) && stream.readFloatArray(wc.v,3) && stream.readFloatArray(limits,6);
	for(int k = 0; k < 5 && ok; k++) ok = stream.readFloatArray(v[k].v,3);
	ok = ok && stream.readFloatArray(q.q,4) && stream.readUCharArray(&r,1) && stream.readIntArray(&counter,1);
	if(ok == 0) {
		Log::error("BodyRigid::restoreState(): can't read body\n");
		return 0;
	}
	setFrozenable(flags[0]);
	shape_based = (flags[1] != 0);
	if(shape_based == 0) {
		mass = at_least0(masses[0]);
		imass = at_least0(masses[1]);
		inertia = i;
		center_of_mass = c;
	}
	update_shapes();
	iworld_inertia = iw;
	world_center_of_mass = wc;
	setLinearDamping(limits[0]);
	setAngularDamping(limits[1]);
	setMaxLinearVelocity(limits[2]);
	setMaxAngularVelocity(limits[3]);
	setFrozenLinearVelocity(limits[4]);
	setFrozenAngularVelocity(limits[5]);
	linear_velocity = v[0];
	angular_velocity = v[1];
	force = v[2];
	torque = v[3];
	position = v[4];
	orientation = q;
	rested = (r != 0);
	frozen_counter = counter;
	return Body::restoreState(stream);
}

/******************************************************************************\
*
* Scene snapshot and hierarchy
*
\******************************************************************************/

int BodyRigid::saveScene(const Stream &stream) const {
	if(nonzero(linear_velocity,angular_velocity)) {
		stream.writeUChar(1);
		stream.writeFloatArray(linear_velocity.v,3);
		stream.writeFloatArray(angular_velocity.v,3);
	} else {
		stream.writeUChar(0);
	}
	if(nonzero(force,torque)) {
		stream.writeUChar(1);
		stream.writeFloatArray(force.v,3);
		stream.writeFloatArray(torque.v,3);
	} else {
		stream.writeUChar(0);
	}
	stream.writeFloatArray(position.v,3);
	stream.writeFloatArray(orientation.q,4);
	stream.writeUChar((unsigned char)rested);
	stream.writeInt(frozen_counter);
	if(save_contacts(stream) == 0) return 0;
	return Body::saveScene(stream);
}

int BodyRigid::restoreScene(const Stream &stream) {
	vec3 v[4] = { vec3_zero, vec3_zero, vec3_zero, vec3_zero };
	vec3 p;
	quat q;
	unsigned char has = 0;
	unsigned char r = 0;
	int counter = 0;
	int ok = 1;
	for(int k = 0; k < 2 && ok; k++) {
		ok = stream.readUCharArray(&has,1);
		if(ok && has) ok = stream.readFloatArray(v[k * 2].v,3) && stream.readFloatArray(v[k * 2 + 1].v,3);
	}
	ok = ok && stream.readFloatArray(p.v,3) && stream.readFloatArray(q.q,4) && stream.readUCharArray(&r,1) && stream.readIntArray(&counter,1);
	if(ok == 0) {
		Log::error("BodyRigid::restoreScene(): can't read body\n");
		return 0;
	}
	if(restore_contacts(stream) == 0) return 0;
	linear_velocity = v[0];
	angular_velocity = v[1];
	force = v[2];
	torque = v[3];
	position = p;
	orientation = q;
	rested = (r != 0);
	frozen_counter = counter;
	transform = mat4(orientation,position);
	update_world_inertia();
	Body::update_transform(1);
	return Body::restoreScene(stream);
}

int BodyRigid::saveHierarchy(const Stream &stream) const {
	return save_contacts(stream);
}

int BodyRigid::restoreHierarchy(const Stream &stream) {
	return restore_contacts(stream);
}

/* Contacts whose parties went are not written: the ids they had may name
 * other shapes by now.
 */
int BodyRigid::save_contacts(const Stream &stream) const {
	int count = 0;
	for(int i = 0; i < contacts_index.size(); i++) count += is_contact_alive(i);
	stream.writeInt(count);
	for(int i = 0; i < contacts_index.size(); i++) {
		if(is_contact_alive(i) == 0) continue;
		const ContactIndex &k = contacts_index[i];
		const ContactData &d = contacts_data[i];
		int object_id = (k.object) ? k.object->getID() : -1;
		stream.writeInt(k.id);
		if(k.shape1) {
			stream.writeUChar(1);
			stream.writeInt(k.shape0->getID());
			stream.writeInt(k.shape1->getID());
			stream.writeInt(object_id);
		} else {
			stream.writeUChar(0);
			stream.writeInt(k.shape0->getID());
			stream.writeInt(object_id);
			stream.writeInt(k.surface);
		}
		stream.writeInt(d.age);
		float values[4] = { d.time, d.depth, d.friction, d.restitution };
		stream.writeFloatArray(values,4);
		stream.writeFloatArray(d.point.v,3);
		stream.writeFloatArray(d.normal.v,3);
		stream.writeFloatArray(d.velocity.v,3);
		float impulses[5] = { d.impulse_normal, d.impulse_tangent1, d.impulse_tangent2, d.impulse_bias, d.max_impulse };
		stream.writeFloatArray(impulses,5);
	}
	return 1;
}

/* The records are read into lists of their own: a count past the data fails
 * at the first record that cannot be read, reserves nothing and leaves the
 * stored contacts as they were.
 */
int BodyRigid::restore_contacts(const Stream &stream) {
	int count = 0;
	if(stream.readIntArray(&count,1) == 0 || count < 0) {
		Log::error("BodyRigid::restoreContacts(): bad number of contacts\n");
		return 0;
	}
	Vector<ContactIndex> index;
	Vector<ContactData> data;
	for(int i = 0; i < count; i++) {
		ContactIndex k;
		ContactData d;
		int ids[3];
		unsigned char shape_shape = 0;
		float values[4];
		float impulses[5];
		int ok = stream.readIntArray(&k.id,1) && stream.readUCharArray(&shape_shape,1) && stream.readIntArray(ids,3) &&
			stream.readIntArray(&d.age,1) && stream.readFloatArray(values,4) && stream.readFloatArray(d.point.v,3) &&
			stream.readFloatArray(d.normal.v,3) && stream.readFloatArray(d.velocity.v,3) && stream.readFloatArray(impulses,5);
		if(ok == 0) {
			Log::error("BodyRigid::restoreContacts(): can't read contact\n");
			return 0;
		}
		int object_id = (shape_shape) ? ids[2] : ids[1];
		k.surface = (shape_shape) ? -1 : ids[2];
		k.shape0 = Shape::get_instance(ids[0]);
		k.shape1 = (shape_shape) ? Shape::get_instance(ids[1]) : nullptr;
		Node *node = (object_id != -1) ? Node::get_instance(object_id) : nullptr;
		k.object = (node && node->isObject()) ? static_cast<Object*>(node) : nullptr;
		// a record naming what no longer exists, or another body's shape, is dropped
		if(k.shape0 == nullptr || k.shape0->getBody() != this) continue;
		if(object_id != -1 && k.object == nullptr) continue;
		if(shape_shape ? (k.shape1 == nullptr) : (k.surface == -1 || k.object == nullptr)) continue;
		d.solver_index = -1;
		d.time = values[0];
		d.depth = values[1];
		d.friction = values[2];
		d.restitution = values[3];
		d.impulse_normal = impulses[0];
		d.impulse_tangent1 = impulses[1];
		d.impulse_tangent2 = impulses[2];
		d.impulse_bias = impulses[3];
		d.max_impulse = impulses[4];
		d.body0 = this;
		d.body1 = (k.shape1) ? k.shape1->getBody() : nullptr;
		index.append(k);
		data.append(d);
	}
	contacts_index = index;
	contacts_data = data;
	return 1;
}

/******************************************************************************\
*
* Shapes from meshes
*
\******************************************************************************/

/* The old shapes go first, whatever the object; points are in the object's
 * space, which is the frame of a body bound to it.
 */
int BodyRigid::createShapes(int depth,float error,float threshold) {
	while(getNumShapes()) delete getShape(getNumShapes() - 1);
	Object *object = getObject();
	if(object == nullptr) return 0;
	Vector<vec3> points;
	if(object->getType() == Node::OBJECT_MESH) {
		const Mesh *mesh = static_cast<ObjectMesh*>(object)->getMesh();
		for(int s = 0; mesh && s < mesh->getNumSurfaces(); s++) {
			if(object->isEnabled(s) == 0) continue;
			const vec3 *vertex = mesh->getCoordinateVertex(s);
			const Mesh::Triangle *triangles = mesh->getTriangles(s);
			for(int t = 0; t < mesh->getNumTriangles(s); t++) {
				for(int k = 0; k < 3; k++) points.append(vertex[triangles[t].cv[k]]);
			}
		}
	} else if(object->getType() == Node::OBJECT_MESH_DYNAMIC) {
		const MeshDynamic *mesh = static_cast<ObjectMeshDynamic*>(object)->getMesh();
		if(mesh) {
			const unsigned char *vertex = mesh->getVertex();
			const unsigned short *indices = mesh->getIndices();
			int num_vertex = mesh->getNumVertex();
			int num_triangles = mesh->getNumIndices() / 3;
			for(int t = 0; t < num_triangles; t++) {
				// a triangle with an index past the vertices is skipped
				if(indices[t * 3] >= num_vertex || indices[t * 3 + 1] >= num_vertex || indices[t * 3 + 2] >= num_vertex) continue;
				for(int k = 0; k < 3; k++) {
					points.append(*(const vec3*)(vertex + sizeof(ObjectMeshDynamic::RenderVertex) * indices[t * 3 + k]));
				}
			}
		}
	} else {
		return 0;
	}
	Decompose decompose;
	if(decompose.create(points.get(),points.size(),depth,error,threshold) == 0) {
		Log::error("BodyRigid::createShapes(): can't decompose mesh\n");
		return 0;
	}
	for(int i = 0; i < decompose.getNumConvexes(); i++) {
		ShapeConvex *shape = new ShapeConvex();
		if(shape->setConvex(*decompose.getConvex(i)) == 0) {
			delete shape;
			continue;
		}
		shape->setBody(this);
	}
	return getNumShapes() > 0;
}
