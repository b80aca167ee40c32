/* ObjectMeshSkinned: surfaces and animated bounds, queries, drawing and
 * persistence.
 *
 * Without transform feedback the vertex shader skins from the bone rows of
 * "s_mesh_bones"; several objects of one mesh, surface and material share a
 * draw while their rows fit the renderer's bone buffer. With it, create
 * skins each instance once a frame and render draws the result.
 */

#include <math.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/VectorStack.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "mesh/MeshSkinned.h"
#include "objects/ObjectMeshDraw.h"
#include "objects/ObjectMeshSkinned.h"
#include "objects/ObjectSurface.h"
#include "render/Render.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/materials/Material.h"
#include "render/renderer/Visualizer.h"

/******************************************************************************\
*
* Surfaces and queries
*
\******************************************************************************/

/*
 */
int ObjectMeshSkinned::getNumSurfaces() const {
	MeshSkinned *mesh = get_mesh();
	return mesh ? mesh->getNumSurfaces() : 0;
}

const char *ObjectMeshSkinned::getSurfaceName(int surface) const {
	MeshSkinned *mesh = get_mesh();
	return mesh ? mesh->getSurfaceName(surface) : nullptr;
}

int ObjectMeshSkinned::findSurface(const char *name) const {
	MeshSkinned *mesh = get_mesh();
	if(mesh == nullptr || name == nullptr) return -1;
	return mesh->findSurface(name);
}

int ObjectMeshSkinned::getNumTriangles(int surface) const {
	MeshSkinned *mesh = get_mesh();
	return mesh ? mesh->getNumTriangles(surface) : 0;
}

const BoundBox &ObjectMeshSkinned::getBoundBox() const {
	MeshSkinned *mesh = get_instance();
	return mesh ? mesh->getBoundBox() : Node::getBoundBox();
}

const BoundSphere &ObjectMeshSkinned::getBoundSphere() const {
	MeshSkinned *mesh = get_instance();
	return mesh ? mesh->getBoundSphere() : Node::getBoundSphere();
}

const BoundBox &ObjectMeshSkinned::getBoundBox(int surface) const {
	MeshSkinned *mesh = get_instance();
	return mesh ? mesh->getBoundBox(surface) : Node::getBoundBox();
}

const BoundSphere &ObjectMeshSkinned::getBoundSphere(int surface) const {
	MeshSkinned *mesh = get_instance();
	return mesh ? mesh->getBoundSphere(surface) : Node::getBoundSphere();
}

int ObjectMeshSkinned::getIntersection(const vec3 &p0,const vec3 &p1,int surface) const {
	MeshSkinned *mesh = get_instance();
	return mesh ? mesh->getIntersection(p0,p1,surface) : 0;
}

int ObjectMeshSkinned::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const {
	MeshSkinned *mesh = get_instance();
	if(mesh == nullptr || mesh->getIntersection(p0,p1,point,plane,triangle,surface) == 0) return 0;
	return unit_plane(plane);
}

int ObjectMeshSkinned::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) const {
	MeshSkinned *mesh = get_instance();
	return mesh ? mesh->getIntersection(p0,p1,point,normal,texcoord,surface) : 0;
}

int ObjectMeshSkinned::getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity,int surface) {
	velocity = vec3(0.0f,0.0f,0.0f);
	MeshSkinned *mesh = get_instance();
	if(mesh == nullptr || surface < 0 || surface >= mesh->getNumSurfaces()) return 0;
	int num = mesh->getNumVertex(surface);
	if(num <= 0) return 0;
	MeshSkinned::Vertex v;
	// the pose is settled before single vertices are skinned
	mesh->getBoneTransforms(instance_id,surface);
	mesh->getVertexSurface(v,instance_id,ObjectMeshRandomInt(num),surface);
	point = v.position;
	normal = v.normal;
	return 1;
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

/*
 */
int ObjectMeshSkinned::create(ObjectSurface *surface) {
	MeshSkinned *mesh = get_mesh();
	Render *render = engine.render;
	if(mesh == nullptr || render == nullptr || instance_id == -1) return 1;
	mesh->setDualQuaternion(render_use_dual_quaternions.get());
	if(render->getTransforming() == 0) return 1;
	
	// up to 1024 instances without allocating
	VectorStack<int,1024> instances;
	instances.append(instance_id);
	int count = 1;
	ObjectSurface *s = surface->next;
	if(s && s->type == surface->type && s->resource == surface->resource) {
		while(s && s->type == surface->type && s->resource == surface->resource && s->surface == surface->surface) {
			instances.append(static_cast<ObjectMeshSkinned*>(s->object)->instance_id);
			count++;
			s = s->next;
		}
	}
	mesh->createInstancedSurface(instances.get(),count,engine.frame,surface->surface);
	return count;
}

static void set_bones(RenderState *state,const vec4 *rows,int num) {
	if(state == nullptr || rows == nullptr) return;
	int id = state->findShaderParameter("s_mesh_bones",OBJECT_MESH_SLOT_BONES);
	if(id != -1) state->setShaderParameterFloatArray(id,&rows[0].x,4,num);
}

int ObjectMeshSkinned::render(int pass,ObjectSurface *surface) {
	MeshSkinned *mesh = get_mesh();
	Render *render = engine.render;
	if(mesh == nullptr || render == nullptr || instance_id == -1) return 1;
	RenderState *state = render->getState();
	
	ObjectSurface *prev = surface->prev;
	if(prev == nullptr || prev->type != surface->type) {
		mesh->bind();
		mesh->enable();
	} else if(prev->resource != getResource(surface->surface)) {
		mesh->bind();
	}
	int tessellation = (render->getTessellation() && surface->material && surface->material->getTessellation());
	if(tessellation) mesh->setTessellation(1);
	
	int index = surface->surface;
	int count = 1;
	int triangles = 0;
	ObjectSurface *after = surface->next;
	int m = mesh->getNumBoneTransforms(index);
	int rows = 2 * render->getNumBones();
	vec4 *bone_rows = render->getBoneTransforms();
	vec4 *instance_rows = render->getInstanceTransforms();
	
	if(render->getTransforming()) {
		if(render->getInstancing()) {
			// one instance placed by its own row, like every instanced draw
			ObjectMeshWriteInstances(surface,1);
			triangles = mesh->renderInstancedSurface(instance_id,index);
		} else {
			triangles = mesh->renderSurface(instance_id,index);
		}
	} else if(render->getInstancing() && bone_rows && instance_rows && m <= rows) {
		int limit = render->getNumBoneInstances();
		if(limit > render->getNumInstances()) limit = render->getNumInstances();
		if(limit < 1) limit = 1;
		const vec4 *own = mesh->getBoneTransforms(instance_id,index);
		for(int i = 0; i < m; i++) bone_rows[i] = own[i];
		for(int k = 0; k < 3; k++) instance_rows[k] = surface->transform[k];
		ObjectSurface *s = surface->next;
		while(s && (count + 1) * m < rows && count < limit && ObjectMeshSameSurface(s,surface)) {
			ObjectMeshSkinned *object = static_cast<ObjectMeshSkinned*>(s->object);
			const vec4 *other = mesh->getBoneTransforms(object->instance_id,index);
			for(int i = 0; i < m; i++) bone_rows[count * m + i] = other[i];
			for(int k = 0; k < 3; k++) instance_rows[count * 3 + k] = s->transform[k];
			count++;
			s = s->next;
		}
		after = s;
		set_bones(state,bone_rows,count * m);
		if(count > 1 || render->getInstanceUpdate()) {
			if(after) after->prev = surface;
			if(state) {
				int id = state->findShaderParameter("s_mesh_num_bones",OBJECT_MESH_SLOT_NUM_BONES);
				if(id != -1) state->setShaderParameterFloat1(id,(float)m);
				id = state->findShaderParameter("s_mesh_instances",OBJECT_MESH_SLOT_INSTANCES);
				if(id != -1) state->setShaderParameterFloatArray(id,&instance_rows[0].x,4,count * 3);
			}
		}
		if(state) state->flushStates();
		triangles = mesh->renderInstancedSurface(count,index);
	} else {
		// a surface with more bone rows than the buffer holds draws alone
		set_bones(state,mesh->getBoneTransforms(instance_id,index),m);
		if(state) state->flushStates();
		triangles = mesh->renderSurface(index);
	}
	
	render->addTriangles(triangles);
	render->addSurfaces(count);
	render->addDips(1);
	if(tessellation) mesh->setTessellation(0);
	if(after == nullptr || after->type != surface->type) {
		mesh->disable();
		mesh->unbind();
	}
	return count;
}

void ObjectMeshSkinned::renderVisualizer() {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == nullptr) return;
	const mat4 &world = getWorldTransform();
	for(int i = 0; i < getNumBones(); i++) {
		int parent = getBoneParent(i);
		if(parent < 0) continue;
		vec3 p0 = (world * getBoneTransform(i)).getColumn3(3);
		vec3 p1 = (world * getBoneTransform(parent)).getColumn3(3);
		visualizer->renderLine3D(p0,p1,vec4(1.0f,0.0f,0.0f,1.0f));
	}
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/*
 */
ObjectMeshSkinned *ObjectMeshSkinned::copy(ObjectMeshSkinned *dest) const {
	dest->setLoop(loop);
	dest->setControlled(controlled);
	dest->setSpeed(speed);
	const char *animation = getAnimation();
	if(animation && mesh_file != animation) dest->setAnimation(animation);
	int num = getNumBones();
	if(num > dest->getNumBones()) num = dest->getNumBones();
	for(int i = 0; i < num; i++) dest->setBoneTransform(i,getBoneTransform(i));
	dest->state = state;
	dest->time = time;
	Object::copy(dest);
	return dest;
}

Node *ObjectMeshSkinned::clone() const {
	return copy(new ObjectMeshSkinned(mesh_file.get()));
}

int ObjectMeshSkinned::loadWorld(const Xml *xml) {
	if(xml->isChild("mesh") == 0) {
		Log::error("ObjectMeshSkinned::loadWorld(): can't find mesh node\n");
		return 0;
	}
	mesh_file = xml->getChild("mesh")->getData();
	bind_mesh();
	update_surfaces();
	if(xml->isChild("loop")) setLoop(xml->getChild("loop")->getBoolData());
	if(xml->isChild("controlled")) setControlled(xml->getChild("controlled")->getBoolData());
	if(xml->isChild("speed")) {
		float s = xml->getChild("speed")->getFloatData();
		setSpeed(isfinite(s) ? s : 1.0f);
	}
	if(xml->isChild("animation")) setAnimation(xml->getChild("animation")->getData().get());
	if(xml->isChild("state")) state = xml->getChild("state")->getIntData();
	if(xml->isChild("time")) {
		float t = xml->getChild("time")->getFloatData();
		time = isfinite(t) ? t : 0.0f;
	}
	return Object::loadWorld(xml);
}

int ObjectMeshSkinned::saveWorld(Xml *xml) const {
	xml->addChild("mesh")->setData(mesh_file.get());
	if(loop) xml->addChild("loop")->setBoolData(loop);
	if(controlled) xml->addChild("controlled")->setBoolData(controlled);
	if(speed != 1.0f) xml->addChild("speed")->setFloatData(speed);
	const char *animation = getAnimation();
	if(animation && mesh_file != animation) xml->addChild("animation")->setData(animation);
	if(state != STATE_STOP) xml->addChild("state")->setIntData(state);
	if(time != 0.0f) xml->addChild("time")->setFloatData(time);
	return Object::saveWorld(xml);
}

int ObjectMeshSkinned::saveState(const Stream &stream) const {
	stream.writeString(mesh_file.get());
	MeshSkinned *mesh = get_instance();
	if(mesh == nullptr || mesh->saveState(stream) == 0) return 0;
	stream.writeUChar((unsigned char)(loop != 0));
	stream.writeUChar((unsigned char)(controlled != 0));
	stream.writeFloat(speed);
	const char *animation = getAnimation();
	stream.writeString(animation ? animation : "");
	stream.writeUChar((unsigned char)state);
	stream.writeFloat(time);
	return Object::saveState(stream);
}

int ObjectMeshSkinned::restoreState(const Stream &stream) {
	char name[Stream::TEXT_BUFFER_SIZE];
	if(stream.readString(name,sizeof(name)) == 0) {
		Log::error("ObjectMeshSkinned::restoreState(): can't read mesh name\n");
		return 0;
	}
	mesh_file = name;
	bind_mesh();
	update_surfaces();
	MeshSkinned *mesh = get_instance();
	if(mesh == nullptr || mesh->restoreState(stream) == 0) return 0;
	unsigned char l,c,s;
	float sp,t;
	char animation[Stream::TEXT_BUFFER_SIZE];
	if(stream.readUCharArray(&l,1) == 0 || stream.readUCharArray(&c,1) == 0 || stream.readFloatArray(&sp,1) == 0 ||
		stream.readString(animation,sizeof(animation)) == 0 || stream.readUCharArray(&s,1) == 0 || stream.readFloatArray(&t,1) == 0) {
		Log::error("ObjectMeshSkinned::restoreState(): can't read playback\n");
		return 0;
	}
	setLoop(l);
	setControlled(c);
	setSpeed(isfinite(sp) ? sp : 1.0f);
	setAnimation(animation[0] ? animation : nullptr);
	state = s;
	time = isfinite(t) ? t : 0.0f;
	return Object::restoreState(stream);
}
