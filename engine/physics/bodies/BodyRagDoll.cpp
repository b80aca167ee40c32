/* BodyRagDoll: bones, binding to the mesh, the frame exchange and the step.
 */

#include "base/Log.h"
#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "math/Mat3.h"
#include "math/Quat.h"
#include "math/Simd.h"
#include "math/Transform.h"
#include "mesh/MeshSkinned.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/bodies/BodyRagDoll.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/joints/Joint.h"
#include "physics/joints/JointBall.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeConvex.h"
#include "world/editor/Editor.h"
#include "world/NodeDummy.h"
#include "world/World.h"

static FactoryCreator<Body,BodyRagDoll> body_ragdoll_creator(Body::BODY_RAGDOLL);

/******************************************************************************\
*
* Records
*
\******************************************************************************/

BodyRagDoll::BBone::BBone() : object(nullptr), body(nullptr), bone(-1), num_childs(0), frame_based(1),
	transform(mat4_identity), itransform(mat4_identity), animation_transform(mat4_identity),
	linear_velocity(vec3_zero), angular_velocity(vec3_zero) {
	
}

BodyRagDoll::BodyRagDoll() : Body(TYPE), frame_based(1), rigidity(0.0f) {
	
}

BodyRagDoll::BodyRagDoll(Object *object) : BodyRagDoll() {
	setObject(object,1);
}

BodyRagDoll::~BodyRagDoll() {
	clear_bones();
}

void BodyRagDoll::delete_bone(int num) {
	BBone &b = bones[num];
	if(b.object) delete b.object;
	else delete b.body;
	b.object = nullptr;
	b.body = nullptr;
}

void BodyRagDoll::clear_bones() {
	for(int i = 0; i < bones.size(); i++) delete_bone(i);
	bones.clear();
}

// the carrier takes the body's pose so that both start in one place
void BodyRagDoll::attach_bone(BBone &b,ObjectDummy *object) {
	b.object = object;
	b.body = object ? object->getBody() : nullptr;
	if(b.body) b.body->setParent(this);
}

ObjectMeshSkinned *BodyRagDoll::get_skinned() const {
	Object *object = getObject();
	if(object == nullptr || object->getType() != Node::OBJECT_MESH_SKINNED) return nullptr;
	return static_cast<ObjectMeshSkinned*>(object);
}

int BodyRagDoll::mesh_bone(const ObjectMeshSkinned *skinned,int num) const {
	int bone = bones[num].bone;
	if(skinned == nullptr || bone < 0 || bone >= skinned->getNumBones()) return -1;
	return bone;
}

/******************************************************************************\
*
* Parameters and bones
*
\******************************************************************************/

void BodyRagDoll::setRigidity(float r) {
	rigidity = (r < 0.0f) ? 0.0f : (r > 1.0f) ? 1.0f : (r == r) ? r : 0.0f;
}

const char *BodyRagDoll::getBoneName(int bone) const {
	Body *body = getBoneBody(bone);
	return body ? body->getName() : nullptr;
}

int BodyRagDoll::findBone(const char *name) const {
	if(name == nullptr) return -1;
	for(int i = 0; i < bones.size(); i++) {
		if(bones[i].body && strcmp(bones[i].body->getName(),name) == 0) return i;
	}
	return -1;
}

const mat4 &BodyRagDoll::getBoneTransform(int bone) const {
	if(bone < 0 || bone >= bones.size()) return mat4_identity;
	return bones[bone].animation_transform;
}

void BodyRagDoll::setBoneFrameBased(int bone,int flag) {
	if(bone >= 0 && bone < bones.size()) bones[bone].frame_based = (flag != 0);
}

int BodyRagDoll::isBoneFrameBased(int bone) const {
	return (bone >= 0 && bone < bones.size()) ? bones[bone].frame_based : 0;
}

Body *BodyRagDoll::getBoneBody(int bone) const {
	return (bone >= 0 && bone < bones.size()) ? bones[bone].body : nullptr;
}

ObjectDummy *BodyRagDoll::getBoneObject(int bone) const {
	return (bone >= 0 && bone < bones.size()) ? bones[bone].object : nullptr;
}

int BodyRagDoll::getBoneIndex(int bone) const {
	return (bone >= 0 && bone < bones.size()) ? bones[bone].bone : -1;
}

int BodyRagDoll::isChild(const Body *body) const {
	if(body == nullptr) return 0;
	for(int i = 0; i < bones.size(); i++) {
		if(bones[i].body == body) return 1;
	}
	return 0;
}

/******************************************************************************\
*
* Mass
*
\******************************************************************************/

float BodyRagDoll::getMass() const {
	float mass = 0.0f;
	for(int i = 0; i < bones.size(); i++) {
		const Body *body = bones[i].body;
		for(int j = 0; body && j < body->getNumShapes(); j++) mass += body->getShape(j)->getMass();
	}
	return mass;
}

// bones without volume share the mass evenly instead of dividing by zero
void BodyRagDoll::setMass(float mass) {
	float volume = 0.0f;
	int num_shapes = 0;
	for(int i = 0; i < bones.size(); i++) {
		const Body *body = bones[i].body;
		for(int j = 0; body && j < body->getNumShapes(); j++) {
			volume += body->getShape(j)->getVolume();
			num_shapes++;
		}
	}
	if(num_shapes == 0) return;
	for(int i = 0; i < bones.size(); i++) {
		Body *body = bones[i].body;
		for(int j = 0; body && j < body->getNumShapes(); j++) {
			Shape *shape = body->getShape(j);
			if(volume > 0.0f) shape->setMass(shape->getVolume() * mass / volume);
			else shape->setMass(mass / num_shapes);
		}
		if(body && body->getType() == BODY_RIGID) body->updateShapes();
	}
}

/******************************************************************************\
*
* Building the bones
*
\******************************************************************************/

namespace {

/* The mesh's animation state, kept while the bones are built in the
 * reference pose and put back before returning.
 */
struct SkinnedPose {
	explicit SkinnedPose(ObjectMeshSkinned *skinned) : skinned(skinned) {
		const char *name = skinned->getAnimation();
		animation = name ? name : "";
		time = skinned->getFrameTime();
		from = skinned->getFrameFrom();
		to = skinned->getFrameTo();
		int num = skinned->getNumBones();
		transforms.resize(num);
		for(int i = 0; i < num; i++) transforms[i] = skinned->getBoneTransform(i);
	}
	void restore() {
		if(animation.size()) skinned->setAnimation(animation.get());
		skinned->setFrame(time,from,to);
		for(int i = 0; i < transforms.size(); i++) skinned->setBoneTransform(i,transforms[i]);
	}
	ObjectMeshSkinned *skinned;
	String animation;
	float time;
	int from;
	int to;
	VectorStack<mat4,128> transforms;
};

}

void BodyRagDoll::bind_bones() {
	Object *object = getObject();
	if(object == nullptr) return;
	ObjectMeshSkinned *skinned = get_skinned();
	int num_mesh_bones = skinned ? skinned->getNumBones() : 0;
	SkinnedPose *pose = nullptr;
	VectorStack<mat4,128> reference;
	if(skinned) {
		pose = new SkinnedPose(skinned);
		skinned->setFrame(0.0f,-1,-1);
		reference.resize(num_mesh_bones);
		for(int i = 0; i < num_mesh_bones; i++) reference[i] = skinned->getBoneTransform(i);
	}
	for(int i = 0; i < bones.size(); i++) {
		BBone &b = bones[i];
		b.bone = -1;
		b.num_childs = 0;
		b.frame_based = 1;
		b.transform = mat4_identity;
		b.itransform = mat4_identity;
		b.animation_transform = mat4_identity;
		b.linear_velocity = vec3_zero;
		b.angular_velocity = vec3_zero;
		if(b.body == nullptr) continue;
		int bone = skinned ? skinned->findBone(b.body->getName()) : -1;
		if(bone < 0 || bone >= num_mesh_bones) {
			Log::message("BodyRagDoll::bind_bones(): can't find \"%s\" bone\n",b.body->getName());
			continue;
		}
		b.bone = bone;
		b.num_childs = skinned->getNumBoneChilds(bone);
		b.transform = b.body->getTransform() * reference[bone];
		b.itransform = inverse(b.transform);
	}
	for(int i = 0; i < bones.size() && skinned; i++) {
		if(bones[i].bone < 0) continue;
		int parent = skinned->getBoneParent(bones[i].bone);
		if(parent < 0) continue;
		for(int j = 0; j < bones.size(); j++) {
			if(bones[j].bone == parent) {
				bones[j].num_childs--;
				break;
			}
		}
	}
	if(pose) {
		pose->restore();
		delete pose;
	}
}

int BodyRagDoll::createBones(float error,float threshold,int capsules) {
	clear_bones();
	ObjectMeshSkinned *skinned = get_skinned();
	MeshSkinned *mesh = skinned ? skinned->getMesh() : nullptr;
	if(mesh) {
		mesh->setInstance(skinned->getInstance());
		SkinnedPose pose(skinned);
		skinned->setFrame(0.0f,-1,-1);
		int num = skinned->getNumBones();
		VectorStack<mat4,128> ireference;
		ireference.resize(num);
		for(int i = 0; i < num; i++) ireference[i] = inverse(skinned->getBoneTransform(i));
		
		// points per bone: a vertex goes to every bone whose weight is at least its share
		Vector<Vector<vec3> > points;
		points.resize(num);
		for(int s = 0; s < mesh->getNumSurfaces(); s++) {
			if(skinned->isEnabled(s) == 0) continue;
			const MeshSkinned::CoordinateVertex *cvertex = mesh->getCoordinateVertex(s);
			for(int v = 0; v < mesh->getNumCoordinateVertex(s); v++) {
				const MeshSkinned::CoordinateVertex &cv = cvertex[v];
				int n = cv.num_weights;
				if(n <= 0) continue;
				if(n > 4) n = 4;
				for(int w = 0; w < n; w++) {
					int bone = cv.weights[w].bone;
					if(bone < 0 || bone >= num) continue;
					if(cv.weights[w].weight > 1.0f / n - 1e-6f) points[bone].append(cv.position);
				}
			}
		}
		
		// a first hull per bone gives its volume
		float volume = 0.0f;
		for(int j = 0; j < num; j++) {
			bones.append(BBone());
			if(points[j].size() == 0) continue;
			ShapeConvex *convex = new ShapeConvex();
			if(convex->setVertex(points[j].get(),points[j].size(),error) == 0) {
				delete convex;
				continue;
			}
			volume += convex->getVolume();
			ObjectDummy *dummy = new ObjectDummy();
			BodyRigid *body = new BodyRigid(dummy);
			body->setName(skinned->getBoneName(j));
			body->addShape(convex);
			attach_bone(bones[j],dummy);
		}
		float t = (threshold < 0.0f) ? 0.0f : (threshold > 1.0f) ? 1.0f : threshold;
		float limit = t * volume / num;
		for(int j = 0; j < num; j++) {
			Body *body = bones[j].body;
			if(body && body->getNumShapes() && body->getShape(0)->getVolume() <= limit) delete_bone(j);
		}
		// small bones give their points to the nearest kept ancestor
		for(int k = 0; k < num; k++) {
			for(int n = 0; n < num; n++) {
				if(bones[n].object || points[n].size() == 0) continue;
				int parent = skinned->getBoneParent(n);
				if(parent >= 0 && parent < num) { for(int i = 0; i < points[n].size(); i++) points[parent].append(points[n][i]); }
				points[n].clear();
			}
		}
		for(int j = 0; j < num; j++) {
			Body *body = bones[j].body;
			if(body == nullptr) continue;
			ShapeConvex *convex = new ShapeConvex();
			if(convex->setVertex(points[j].get(),points[j].size(),error) == 0) {
				delete convex;
				delete_bone(j);
				continue;
			}
			Shape *old = body->getShape(0);
			if(capsules == 0) {
				body->removeShape(old);
				delete old;
				body->addShape(convex);
				continue;
			}
			// the hull's inertia is about the body's origin: its principal axes
			// come from the inertia about the hull's own centre
			mat3 inertia = convex->getInertia();
			vec3 c = convex->getCenterOfMass();
			float m = convex->getMass();
			float c2 = dot(c,c);
			for(int k = 0; k < 3; k++) {
				for(int l = 0; l < 3; l++) {
					inertia.mat[l * 4 + k] -= m * (((k == l) ? c2 : 0.0f) - c[k] * c[l]);
				}
			}
			mat3 N;
			jacobi(inertia,N);
			vec3 vmin,vmax;
			Simd::minMaxVec3(vmin,vmax,mat4(N),points[j].get(),sizeof(vec3),points[j].size());
			vec3 center = inverse(N) * ((vmin + vmax) * 0.5f);
			vec3 size = vmax - vmin;
			vec3 axis;
			mat4 base = mat4_identity;
			if(size.x > size.y) {
				if(size.x > size.z) {
					axis = N.getRow(0);
					base = rotateY(90.0f);
				} else axis = N.getRow(2);
			} else {
				if(size.y > size.z) {
					axis = N.getRow(1);
					base = rotateX(90.0f);
				} else axis = N.getRow(2);
			}
			axis.normalize();
			float radius = 0.0f;
			for(int i = 0; i < points[j].size(); i++) {
				vec3 d = points[j][i] - center;
				float r = length(d - axis * dot(d,axis));
				if(r > radius) radius = r;
			}
			float longest = (size.x > size.y) ? size.x : size.y;
			if(size.z > longest) longest = size.z;
			float height = (longest - 2.0f * radius > 0.0f) ? longest - 2.0f * radius : 0.0f;
			ShapeCapsule *capsule = new ShapeCapsule(radius,height);
			delete convex;
			body->removeShape(old);
			delete old;
			body->addShape(capsule,translate(center) * (mat4(inverse(N)) * base));
		}
		
		// bodies take the motion from the reference pose to the current one
		pose.restore();
		for(int j = 0; j < num; j++) {
			if(bones[j].body == nullptr) continue;
			bones[j].body->setTransform(pose.transforms[j] * ireference[j]);
		}
		for(int m = 0; m < num; m++) {
			if(bones[m].body == nullptr) continue;
			int parent = skinned->getBoneParent(m);
			while(parent >= 0 && parent < num && bones[parent].body == nullptr) parent = skinned->getBoneParent(parent);
			if(parent < 0 || parent >= num) continue;
			JointBall *joint = new JointBall(bones[parent].body,bones[m].body,pose.transforms[m].getColumn3(3));
			joint->setNumIterations(2);
			joint->setAngularDamping(32.0f);
			joint->setAngularLimitAngle(160.0f);
			joint->setAngularLimitFrom(-10.0f);
			joint->setAngularLimitTo(10.0f);
		}
		for(int j = 0; j < num; j++) {
			if(bones[j].body) bones[j].body->setTransform(mat4_identity);
		}
		for(int j = bones.size() - 1; j >= 0; j--) {
			if(bones[j].object == nullptr) bones.remove(j,1);
		}
	}
	bind_bones();
	update_transform(0);
	return bones.size() > 0;
}

/* Bodies of the hierarchy are cloned in one editor pass, so that a joint
 * shared by two of them joins the two clones.
 */
void BodyRagDoll::setBones(Node *root) {
	if(getObject() == nullptr) return;
	if(engine.editor) engine.editor->clearBuffers();
	clear_bones();
	if(root) {
		Vector<Node*> stack;
		stack.append(root);
		while(stack.size()) {
			Node *node = stack[stack.size() - 1];
			stack.remove(stack.size() - 1,1);
			for(int i = node->getNumChilds() - 1; i >= 0; i--) stack.append(node->getChild(i));
			if(node->isObject() == 0) continue;
			Body *source = static_cast<Object*>(node)->getBody();
			if(source == nullptr) continue;
			ObjectDummy *dummy = new ObjectDummy();
			dummy->setWorldTransform(node->getWorldTransform());
			Body *body = source->clone(dummy);
			if(body == nullptr) {
				delete dummy;
				continue;
			}
			dummy->setBody(body,1);
			BBone b;
			attach_bone(b,dummy);
			bones.append(b);
		}
		mat4 iroot = inverse(root->getWorldTransform());
		for(int i = 0; i < bones.size(); i++) bones[i].body->setTransform(iroot * bones[i].body->getTransform());
	}
	bind_bones();
	update_transform(0);
}

Node *BodyRagDoll::getBones() const {
	if(bones.size() == 0) return nullptr;
	if(engine.editor) engine.editor->clearBuffers();
	NodeDummy *root = new NodeDummy();
	ObjectMeshSkinned *skinned = get_skinned();
	if(skinned == nullptr) return root;
	SkinnedPose pose(skinned);
	skinned->setFrame(0.0f,-1,-1);
	for(int i = 0; i < bones.size(); i++) {
		const BBone &b = bones[i];
		int bone = mesh_bone(skinned,i);
		if(b.body == nullptr) continue;
		ObjectDummy *dummy = new ObjectDummy();
		dummy->setName(b.body->getName());
		mat4 reference = (bone >= 0) ? skinned->getBoneTransform(bone) : mat4_identity;
		dummy->setWorldTransform(b.transform * inverse(reference));
		Body *body = b.body->clone(dummy);
		if(body) {
			dummy->setBody(body,1);
			for(int j = 0; j < body->getNumJoints(); j++) body->getJoint(j)->setFrozen(0);
		}
		root->addWorldChild(dummy);
	}
	pose.restore();
	return root;
}

/******************************************************************************\
*
* Frame exchange and step
*
\******************************************************************************/

void BodyRagDoll::write_back(ObjectMeshSkinned *skinned,const mat4 &iworld,int num) {
	const BBone &b = bones[num];
	if(b.object == nullptr) return;
	mat4 m = iworld * b.object->getWorldTransform() * b.transform;
	if(b.num_childs) skinned->setBoneChildsTransform(b.bone,m);
	else skinned->setBoneTransform(b.bone,m);
}

/* A stopped or zero-scale game has no frame time: the animated bones only
 * take their pose and ask for no motion.
 */
void BodyRagDoll::updateBones() {
	ObjectMeshSkinned *skinned = get_skinned();
	if(skinned == nullptr || isEnabled() == 0) return;
	const mat4 &world = skinned->getWorldTransform();
	mat4 iworld = inverse(world);
	if(frame_based) {
		float ifps = engine.game ? engine.game->getIFps() : 0.0f;
		float fps = (ifps > 0.0f) ? 1.0f / ifps : 0.0f;
		for(int i = 0; i < bones.size(); i++) {
			BBone &b = bones[i];
			int bone = mesh_bone(skinned,i);
			if(bone < 0) continue;
			mat4 A = world * skinned->getBoneTransform(bone) * b.itransform;
			if(b.frame_based && b.body && b.body->getType() == BODY_RIGID) {
				if(fps > 0.0f) {
					const vec3 &center = static_cast<BodyRigid*>(b.body)->getCenterOfMass();
					b.linear_velocity = (A * center - b.animation_transform * center) * fps;
					quat q_old(b.animation_transform);
					quat q_new(A);
					quat d = q_new * inverse(q_old);
					d.normalize();
					if(d.w < 0.0f) d = -d;
					vec3 axis = vec3(d.x,d.y,d.z);
					float s = length(axis);
					if(s > 1e-8f) {
						vec3 a;
						float angle;
						d.get(a,angle);
						// d turns the previous pose into the new one in world
						// axes: its axis is already a world axis
						b.angular_velocity = a * (angle * fps * 0.017453292f);
					} else b.angular_velocity = vec3_zero;
				} else {
					b.linear_velocity = vec3_zero;
					b.angular_velocity = vec3_zero;
				}
			}
			b.animation_transform = A;
		}
		for(int i = 0; i < bones.size(); i++) {
			if(bones[i].frame_based || mesh_bone(skinned,i) < 0) continue;
			write_back(skinned,iworld,i);
		}
	} else {
		for(int i = 0; i < bones.size(); i++) {
			int bone = mesh_bone(skinned,i);
			if(bone >= 0) bones[i].animation_transform = world * skinned->getBoneTransform(bone) * bones[i].itransform;
		}
		for(int i = 0; i < bones.size(); i++) {
			if(mesh_bone(skinned,i) >= 0) write_back(skinned,iworld,i);
		}
	}
}

void BodyRagDoll::accumulate(float ifps) {
	if(getObject() == nullptr) return;
	for(int i = 0; i < bones.size(); i++) {
		Body *body = bones[i].body;
		for(int j = 0; body && j < body->getNumJoints(); j++) body->getJoint(j)->setFrozen(0);
	}
	if(frame_based) {
		// a joint counts its animated ends: two freeze it
		for(int i = 0; i < bones.size(); i++) {
			Body *body = bones[i].body;
			if(bones[i].frame_based == 0 || body == nullptr) continue;
			for(int j = 0; j < body->getNumJoints(); j++) {
				Joint *joint = body->getJoint(j);
				joint->setFrozen(joint->isFrozen() + 1);
			}
		}
		for(int i = 0; i < bones.size(); i++) {
			Body *body = bones[i].body;
			for(int j = 0; body && j < body->getNumJoints(); j++) {
				Joint *joint = body->getJoint(j);
				if(joint->isFrozen() == 2) joint->clear();
				else joint->setFrozen(0);
			}
		}
		for(int i = 0; i < bones.size(); i++) {
			Body *body = bones[i].body;
			for(int j = 0; body && j < body->getNumJoints(); j++) {
				Joint *joint = body->getJoint(j);
				if(joint->isFrozen() == 2) joint->setFrozen(1);
			}
		}
		ObjectMeshSkinned *skinned = get_skinned();
		for(int i = 0; i < bones.size() && skinned; i++) {
			BBone &b = bones[i];
			if(b.frame_based == 0 || b.body == nullptr || mesh_bone(skinned,i) < 0) continue;
			b.body->setVelocityTransform(b.animation_transform);
			if(b.body->getType() == BODY_RIGID) {
				BodyRigid *rigid = static_cast<BodyRigid*>(b.body);
				rigid->setLinearVelocity(b.linear_velocity);
				rigid->setAngularVelocity(b.angular_velocity);
			}
		}
	}
	if(rigidity <= 1e-6f) return;
	// the skeleton's mean rigid motion, bones as point masses
	float mass = 0.0f;
	vec3 center = vec3_zero;
	vec3 velocity = vec3_zero;
	for(int i = 0; i < bones.size(); i++) {
		Body *body = bones[i].body;
		if(body == nullptr || body->getType() != BODY_RIGID) continue;
		BodyRigid *rigid = static_cast<BodyRigid*>(body);
		mass += rigid->getMass();
		center += rigid->getWorldCenterOfMass() * rigid->getMass();
		velocity += rigid->getLinearVelocity() * rigid->getMass();
	}
	if(mass <= 0.0f) return;
	center *= 1.0f / mass;
	velocity *= 1.0f / mass;
	vec3 momentum = vec3_zero;
	mat3 inertia = mat3_zero;
	for(int i = 0; i < bones.size(); i++) {
		Body *body = bones[i].body;
		if(body == nullptr || body->getType() != BODY_RIGID) continue;
		BodyRigid *rigid = static_cast<BodyRigid*>(body);
		float m = rigid->getMass();
		vec3 r = rigid->getWorldCenterOfMass() - center;
		momentum += cross(r,rigid->getLinearVelocity() * m);
		float r2 = dot(r,r);
		for(int k = 0; k < 3; k++) {
			for(int l = 0; l < 3; l++) {
				inertia.mat[l * 4 + k] += m * (((k == l) ? r2 : 0.0f) - r[k] * r[l]);
			}
		}
	}
	vec3 omega = vec3_zero;
	if(fabsf(determinant(inertia)) > 1e-12f) omega = inverse(inertia) * momentum;
	for(int i = 0; i < bones.size(); i++) {
		Body *body = bones[i].body;
		if(body == nullptr || body->getType() != BODY_RIGID) continue;
		BodyRigid *rigid = static_cast<BodyRigid*>(body);
		vec3 r = rigid->getWorldCenterOfMass() - center;
		vec3 v = velocity + cross(omega,r);
		rigid->setLinearVelocity(lerp(rigid->getLinearVelocity(),v,rigidity));
		rigid->setAngularVelocity(lerp(rigid->getAngularVelocity(),omega,rigidity));
	}
}

/******************************************************************************\
*
* Object, enabled state, transform, shapes, bounds
*
\******************************************************************************/

void BodyRagDoll::update_object() {
	Object *object = getObject();
	if(object == nullptr) return;
	if(object->getType() == Node::OBJECT_MESH_SKINNED) {
		bind_bones();
		return;
	}
	Log::error("BodyRagDoll::update_object(): can't set %s to %s\n",getTypeName(),object->getTypeName());
	setObject(nullptr,0);
	object->setBody(nullptr,1);
}

void BodyRagDoll::update_enabled() {
	int enabled = isEnabled();
	for(int i = 0; i < bones.size(); i++) {
		if(bones[i].object) bones[i].object->setEnabled(enabled);
	}
}

void BodyRagDoll::update_transform(int mode) {
	if(engine.world && engine.world->isLoaded() == 0) return;
	Body::update_transform(mode);
	ObjectMeshSkinned *skinned = get_skinned();
	if(frame_based == 0 || skinned == nullptr || mode == 2) return;
	const mat4 &world = skinned->getWorldTransform();
	for(int i = 0; i < bones.size(); i++) {
		BBone &b = bones[i];
		int bone = mesh_bone(skinned,i);
		if(b.frame_based == 0 || b.body == nullptr || bone < 0) continue;
		mat4 A = world * skinned->getBoneTransform(bone) * b.itransform;
		if(mode == 1) b.body->setPreserveTransform(A);
		else b.body->setTransform(A);
		b.animation_transform = A;
		b.body->flushTransform();
	}
}

void BodyRagDoll::update_shapes() {
	while(getNumShapes()) {
		Shape *shape = getShape(getNumShapes() - 1);
		Log::error("BodyRagDoll::update_shapes(): can't create shape\n");
		removeShape(shape);
		delete shape;
	}
}

void BodyRagDoll::update_bounds() {
	BoundBox box;
	for(int i = 0; i < bones.size(); i++) {
		const Body *body = bones[i].body;
		if(body && body->getWorldBoundBox().isValid()) box.expand(body->getWorldBoundBox());
	}
	BoundSphere sphere;
	if(box.isValid()) sphere.set(box);
	setWorldBounds(box,sphere);
}
