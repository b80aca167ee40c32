/* BodyCloth: world elements, states and snapshots.
 *
 * Every reader checks counts against the 16-bit limits and against what the
 * element or stream holds before it sizes an array, and every index against
 * the lists it names, so that the step never reads past an array; a refused
 * record leaves the cloth empty.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "base/String.h"
#include "base/Xml.h"
#include "physics/bodies/BodyCloth.h"

/******************************************************************************\
*
* Checks
*
\******************************************************************************/

namespace {

// links, vertices and triangles may only name what exists
template <class Links> int links_valid(const Links &links,int count,int num_particles) {
	for(int i = 0; i < links.size(); i++) {
		const int *p = &links[i].p0;
		for(int j = 0; j < count; j++) {
			if(p[j] < 0 || p[j] >= num_particles) return 0;
		}
	}
	return 1;
}

int triangles_valid(const Vector<BodyCloth::Triangle> &triangles,int num_particles,int num_vertex) {
	for(int i = 0; i < triangles.size(); i++) {
		for(int j = 0; j < 3; j++) {
			if(triangles[i].p[j] >= num_particles || triangles[i].v[j] >= num_vertex) return 0;
		}
	}
	return 1;
}

// the count attribute of an element, within 0..limit
int read_count(const Xml *x,const char *name,int limit,int &ret) {
	if(x->isArg(name) == 0) return 0;
	ret = x->getIntArg(name);
	return (ret >= 0 && ret <= limit);
}

const int MAX_LINKS = 0x7fffffff / 8;

// nine digits give every float back exactly
void set_floats(Xml *x,const float *values,int count) {
	String text;
	for(int i = 0; i < count; i++) text += String::format(i ? " %.9g" : "%.9g",(double)values[i]);
	x->setData(text.get());
}

}

/******************************************************************************\
*
* World elements
*
\******************************************************************************/

int BodyCloth::loadWorld(const Xml *xml) {
	if(xml->isArg("collision")) setCollision(xml->getBoolArg("collision"));
	if(xml->isChild("collision_mask")) setCollisionMask(xml->getChild("collision_mask")->getIntData());
	if(xml->isChild("num_iterations")) setNumIterations(xml->getChild("num_iterations")->getIntData());
	if(xml->isChild("distance")) setDistance(xml->getChild("distance")->getFloatData());
	if(xml->isChild("mass")) setMass(xml->getChild("mass")->getFloatData());
	if(xml->isChild("radius")) setRadius(xml->getChild("radius")->getFloatData());
	if(xml->isChild("rigidity")) setRigidity(xml->getChild("rigidity")->getFloatData());
	if(xml->isChild("friction")) setFriction(xml->getChild("friction")->getFloatData());
	if(xml->isChild("restitution")) setRestitution(xml->getChild("restitution")->getFloatData());
	if(xml->isChild("linear_threshold")) setLinearThreshold(xml->getChild("linear_threshold")->getFloatData());
	if(xml->isChild("angular_threshold")) setAngularThreshold(xml->getChild("angular_threshold")->getFloatData());
	if(xml->isChild("linear_restitution")) setLinearRestitution(xml->getChild("linear_restitution")->getFloatData());
	if(xml->isChild("angular_restitution")) setAngularRestitution(xml->getChild("angular_restitution")->getFloatData());
	if(xml->isChild("itransform")) {
		mat4 m = mat4_identity;
		xml->getChild("itransform")->getFloatArrayData(m.mat,16);
		itransform = m;
	}
	
	int bad = 0;
	if(xml->isChild("particles")) {
		const Xml *x = xml->getChild("particles");
		int num = 0;
		Vector<float> data;
		if(read_count(x,"num_particles",MAX_PARTICLES,num) == 0 || (x->getFloatArrayData(data),data.size()) != num * 4) bad = 1;
		else {
			resize_particles(0);
			resize_particles(num);
			for(int i = 0; i < num; i++) {
				const float *d = &data[i * 4];
				positions[i] = vec3(d[0],d[1],d[2]);
				old_positions[i] = positions[i];
				setParticleMass(i,d[3]);
			}
		}
	}
	if(bad == 0 && xml->isChild("linear")) {
		const Xml *x = xml->getChild("linear");
		if(x->isChild("indices") && x->isChild("lengths")) {
			int num = 0;
			Vector<int> indices;
			Vector<float> lengths;
			if(read_count(x,"num_linear",MAX_LINKS,num) == 0 || (x->getChild("indices")->getIntArrayData(indices),indices.size()) != num * 2 ||
				(x->getChild("lengths")->getFloatArrayData(lengths),lengths.size()) != num) bad = 1;
			else {
				linear_joints.resize(num);
				for(int i = 0; i < num; i++) {
					linear_joints[i].p0 = indices[i * 2 + 0];
					linear_joints[i].p1 = indices[i * 2 + 1];
					linear_joints[i].length = lengths[i];
				}
			}
		}
	}
	if(bad == 0 && xml->isChild("angular")) {
		const Xml *x = xml->getChild("angular");
		if(x->isChild("indices") && x->isChild("angles")) {
			int num = 0;
			Vector<int> indices;
			Vector<float> angles;
			if(read_count(x,"num_angular",MAX_LINKS,num) == 0 || (x->getChild("indices")->getIntArrayData(indices),indices.size()) != num * 4 ||
				(x->getChild("angles")->getFloatArrayData(angles),angles.size()) != num) bad = 1;
			else {
				angular_joints.resize(num);
				for(int i = 0; i < num; i++) {
					JointAngular &j = angular_joints[i];
					j.p0 = indices[i * 4 + 0];
					j.p1 = indices[i * 4 + 1];
					j.p2 = indices[i * 4 + 2];
					j.p3 = indices[i * 4 + 3];
					j.angle = angles[i];
				}
			}
		}
	}
	if(bad == 0 && xml->isChild("vertex")) {
		const Xml *x = xml->getChild("vertex");
		int num = 0;
		Vector<float> data;
		if(read_count(x,"num_vertex",MAX_VERTEX,num) == 0 || (x->getFloatArrayData(data),data.size()) != num * 4) bad = 1;
		else {
			int old = vertices.size();
			vertices.resize(num);
			for(int i = 0; i < num; i++) {
				if(i >= old) {
					vertices[i].position = vec3_zero;
					vertices[i].normal = vec3_zero;
					vertices[i].tangent = vec4(0.0f,0.0f,0.0f,1.0f);
				}
				vertices[i].texcoord = vec4(data[i * 4 + 0],data[i * 4 + 1],data[i * 4 + 2],data[i * 4 + 3]);
			}
		}
	}
	if(bad == 0 && xml->isChild("triangles")) {
		const Xml *x = xml->getChild("triangles");
		int num = 0;
		Vector<int> data;
		if(read_count(x,"num_triangles",MAX_LINKS,num) == 0 || (x->getIntArrayData(data),data.size()) != num * 6) bad = 1;
		else {
			for(int i = 0; i < num * 6 && bad == 0; i++) {
				if(data[i] < 0 || data[i] > 65535) bad = 1;
			}
			if(bad == 0) {
				triangles.resize(num);
				for(int i = 0; i < num; i++) {
					for(int j = 0; j < 3; j++) {
						triangles[i].p[j] = (unsigned short)data[i * 6 + j];
						triangles[i].v[j] = (unsigned short)data[i * 6 + 3 + j];
					}
				}
			}
		}
	}
	int num = positions.size();
	if(bad || links_valid(linear_joints,2,num) == 0 || links_valid(angular_joints,4,num) == 0 || triangles_valid(triangles,num,vertices.size()) == 0) {
		Log::error("BodyCloth::loadWorld(): bad cloth data\n");
		clear_cloth();
		return 0;
	}
	return Body::loadWorld(xml);
}

int BodyCloth::saveWorld(Xml *xml) const {
	if(collision == 0) xml->setBoolArg("collision",0);
	if(collision_mask != -1) xml->addChild("collision_mask")->setIntData(collision_mask);
	if(num_iterations != 1) xml->addChild("num_iterations")->setIntData(num_iterations);
	if(distance != 1e8f) xml->addChild("distance")->setFloatData(distance);
	if(mass != 1.0f) xml->addChild("mass")->setFloatData(mass);
	float radius = getRadius();
	if(radius - 0.5f >= 1e-6f || 0.5f - radius >= 1e-6f) xml->addChild("radius")->setFloatData(radius);
	if(rigidity != 0.0f) xml->addChild("rigidity")->setFloatData(rigidity);
	if(friction != 0.5f) xml->addChild("friction")->setFloatData(friction);
	if(restitution != 0.5f) xml->addChild("restitution")->setFloatData(restitution);
	if(linear_threshold != 1e8f) xml->addChild("linear_threshold")->setFloatData(linear_threshold);
	if(angular_threshold != 1e8f) xml->addChild("angular_threshold")->setFloatData(angular_threshold);
	if(linear_restitution != 1.0f) xml->addChild("linear_restitution")->setFloatData(linear_restitution);
	if(angular_restitution != 1.0f) xml->addChild("angular_restitution")->setFloatData(angular_restitution);
	if(itransform != mat4_identity) set_floats(xml->addChild("itransform"),itransform.mat,16);
	
	if(positions.size()) {
		Xml *x = xml->addChild("particles");
		x->setIntArg("num_particles",positions.size());
		Vector<float> data;
		data.resize(positions.size() * 4);
		for(int i = 0; i < positions.size(); i++) {
			data[i * 4 + 0] = positions[i].x;
			data[i * 4 + 1] = positions[i].y;
			data[i * 4 + 2] = positions[i].z;
			data[i * 4 + 3] = masses[i];
		}
		set_floats(x,data.get(),data.size());
	}
	if(linear_joints.size()) {
		Xml *x = xml->addChild("linear");
		x->setIntArg("num_linear",linear_joints.size());
		Vector<int> indices;
		Vector<float> lengths;
		for(int i = 0; i < linear_joints.size(); i++) {
			indices.append(linear_joints[i].p0);
			indices.append(linear_joints[i].p1);
			lengths.append(linear_joints[i].length);
		}
		x->addChild("indices")->setIntArrayData(indices);
		set_floats(x->addChild("lengths"),lengths.get(),lengths.size());
	}
	if(angular_joints.size()) {
		Xml *x = xml->addChild("angular");
		x->setIntArg("num_angular",angular_joints.size());
		Vector<int> indices;
		Vector<float> angles;
		for(int i = 0; i < angular_joints.size(); i++) {
			const JointAngular &j = angular_joints[i];
			indices.append(j.p0);
			indices.append(j.p1);
			indices.append(j.p2);
			indices.append(j.p3);
			angles.append(j.angle);
		}
		x->addChild("indices")->setIntArrayData(indices);
		set_floats(x->addChild("angles"),angles.get(),angles.size());
	}
	if(vertices.size()) {
		Xml *x = xml->addChild("vertex");
		x->setIntArg("num_vertex",vertices.size());
		Vector<float> data;
		for(int i = 0; i < vertices.size(); i++) {
			for(int j = 0; j < 4; j++) data.append(vertices[i].texcoord.v[j]);
		}
		set_floats(x,data.get(),data.size());
	}
	if(triangles.size()) {
		Xml *x = xml->addChild("triangles");
		x->setIntArg("num_triangles",triangles.size());
		Vector<int> data;
		for(int i = 0; i < triangles.size(); i++) {
			for(int j = 0; j < 3; j++) data.append(triangles[i].p[j]);
			for(int j = 0; j < 3; j++) data.append(triangles[i].v[j]);
		}
		x->setIntArrayData(data);
	}
	return Body::saveWorld(xml);
}

/******************************************************************************\
*
* States and snapshots
*
\******************************************************************************/

void BodyCloth::save_geometry(const Stream &stream) const {
	stream.writeFloatArray(itransform.mat,16);
	stream.writeInt(positions.size());
	for(int i = 0; i < positions.size(); i++) {
		stream.writeFloatArray(positions[i].v,3);
		stream.writeFloatArray(velocities[i].v,3);
		stream.writeFloatArray(old_positions[i].v,3);
		stream.writeFloat(masses[i]);
	}
	stream.writeInt(linear_joints.size());
	for(int i = 0; i < linear_joints.size(); i++) {
		const JointLinear &j = linear_joints[i];
		stream.writeInt(j.p0);
		stream.writeInt(j.p1);
		stream.writeFloat(j.length);
	}
	stream.writeInt(angular_joints.size());
	for(int i = 0; i < angular_joints.size(); i++) {
		const JointAngular &j = angular_joints[i];
		stream.writeIntArray(&j.p0,4);
		stream.writeFloat(j.angle);
	}
	stream.writeInt(vertices.size());
	for(int i = 0; i < vertices.size(); i++) stream.writeFloatArray(vertices[i].texcoord.v,4);
	stream.writeInt(triangles.size());
	for(int i = 0; i < triangles.size(); i++) {
		stream.writeUShortArray(triangles[i].p,3);
		stream.writeUShortArray(triangles[i].v,3);
	}
}

namespace {

/* Records of unknown count come in chunks, so a count the stream cannot
 * back costs at most one chunk before the read fails.
 */
template <class T,class Read> int read_records(const Stream &stream,Vector<T> &records,int num,Read read) {
	if(num < 0) return 0;
	records.clear();
	for(int i = 0; i < num; i++) {
		T r;
		if(read(stream,r) == 0) return 0;
		records.append(r);
	}
	return 1;
}

}

/* Everything is read into local lists and checked before the cloth takes it.
 */
int BodyCloth::restore_geometry(const Stream &stream) {
	mat4 m;
	int num = -1;
	if(stream.readFloatArray(m.mat,16) == 0 || stream.readIntArray(&num,1) == 0 || num < 0 || num > MAX_PARTICLES) return 0;
	struct Particle {
		float data[10];
	};
	Vector<Particle> particles;
	if(read_records(stream,particles,num,[](const Stream &s,Particle &p) { return s.readFloatArray(p.data,10); }) == 0) return 0;
	Vector<JointLinear> linear;
	int num_linear = -1;
	if(stream.readIntArray(&num_linear,1) == 0) return 0;
	if(read_records(stream,linear,num_linear,[](const Stream &s,JointLinear &j) { return s.readIntArray(&j.p0,2) && s.readFloatArray(&j.length,1); }) == 0) return 0;
	Vector<JointAngular> angular;
	int num_angular = -1;
	if(stream.readIntArray(&num_angular,1) == 0) return 0;
	if(read_records(stream,angular,num_angular,[](const Stream &s,JointAngular &j) { return s.readIntArray(&j.p0,4) && s.readFloatArray(&j.angle,1); }) == 0) return 0;
	int num_vertex = -1;
	if(stream.readIntArray(&num_vertex,1) == 0 || num_vertex < 0 || num_vertex > MAX_VERTEX) return 0;
	Vector<vec4> texcoords;
	if(read_records(stream,texcoords,num_vertex,[](const Stream &s,vec4 &t) { return s.readFloatArray(t.v,4); }) == 0) return 0;
	Vector<Triangle> tris;
	int num_triangles = -1;
	if(stream.readIntArray(&num_triangles,1) == 0) return 0;
	if(read_records(stream,tris,num_triangles,[](const Stream &s,Triangle &t) { return s.readUShortArray(t.p,3) && s.readUShortArray(t.v,3); }) == 0) return 0;
	if(links_valid(linear,2,num) == 0 || links_valid(angular,4,num) == 0 || triangles_valid(tris,num,num_vertex) == 0) return 0;
	
	itransform = m;
	resize_particles(0);
	resize_particles(num);
	for(int i = 0; i < num; i++) {
		const float *d = particles[i].data;
		positions[i] = vec3(d[0],d[1],d[2]);
		velocities[i] = vec3(d[3],d[4],d[5]);
		old_positions[i] = vec3(d[6],d[7],d[8]);
		setParticleMass(i,d[9]);
	}
	linear_joints = linear;
	angular_joints = angular;
	int old = vertices.size();
	vertices.resize(num_vertex);
	for(int i = 0; i < num_vertex; i++) {
		if(i >= old) {
			vertices[i].position = vec3_zero;
			vertices[i].normal = vec3_zero;
			vertices[i].tangent = vec4(0.0f,0.0f,0.0f,1.0f);
		}
		vertices[i].texcoord = texcoords[i];
	}
	triangles = tris;
	return 1;
}

int BodyCloth::saveState(const Stream &stream) const {
	stream.writeUChar((unsigned char)(collision != 0));
	stream.writeInt(collision_mask);
	stream.writeInt(num_iterations);
	float values[10] = { distance, mass, getRadius(), rigidity, friction, restitution, linear_threshold, angular_threshold, linear_restitution, angular_restitution };
	stream.writeFloatArray(values,10);
	save_geometry(stream);
	return Body::saveState(stream);
}

int BodyCloth::restoreState(const Stream &stream) {
	unsigned char c = 0;
	int ints[2] = { 0, 0 };
	float values[10];
	if(stream.readUCharArray(&c,1) == 0 || stream.readIntArray(ints,2) == 0 || stream.readFloatArray(values,10) == 0 || restore_geometry(stream) == 0) {
		Log::error("BodyCloth::restoreState(): bad cloth data\n");
		clear_cloth();
		return 0;
	}
	setCollision(c);
	setCollisionMask(ints[0]);
	setNumIterations(ints[1]);
	setDistance(values[0]);
	setMass(values[1]);
	setRadius(values[2]);
	setRigidity(values[3]);
	setFriction(values[4]);
	setRestitution(values[5]);
	setLinearThreshold(values[6]);
	setAngularThreshold(values[7]);
	setLinearRestitution(values[8]);
	setAngularRestitution(values[9]);
	return Body::restoreState(stream);
}

int BodyCloth::saveScene(const Stream &stream) const {
	save_geometry(stream);
	return Body::saveScene(stream);
}

int BodyCloth::restoreScene(const Stream &stream) {
	if(restore_geometry(stream) == 0) {
		Log::error("BodyCloth::restoreScene(): bad cloth data\n");
		clear_cloth();
		return 0;
	}
	return Body::restoreScene(stream);
}
