/* ObjectMesh: surfaces and bounds from the shared mesh, instanced drawing of
 * chained equal surfaces, persistence of the mesh name.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "mesh/Mesh.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDraw.h"
#include "objects/ObjectSurface.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/RenderState.h"
#include "render/materials/Material.h"
#include "world/lights/Light.h"

static FactoryCreator<Node,ObjectMesh> object_mesh_creator(Node::OBJECT_MESH);

/*
 */
ObjectMesh::ObjectMesh() : Object(OBJECT_MESH), bound_mesh(nullptr) {
	
}

ObjectMesh::ObjectMesh(const char *name) : Object(OBJECT_MESH), mesh_file(name ? name : ""), bound_mesh(nullptr) {
	if(engine.render_manager) mesh_handle = engine.render_manager->createMesh(mesh_file.get());
	update_surfaces();
}

ObjectMesh::~ObjectMesh() {
	
}

/* One reference whatever the name: assigning the new handle grabs it, the
 * temporary releases its own on leaving.
 */
void ObjectMesh::bind_mesh() {
	if(engine.render_manager == nullptr) {
		mesh_handle = RenderManagedPtr<Mesh>();
		return;
	}
	RenderManagedPtr<Mesh> handle = engine.render_manager->createMesh(mesh_file.get());
	mesh_handle = handle;
}

Mesh *ObjectMesh::get_header() const {
	return mesh_handle.dummy();
}

Mesh *ObjectMesh::getMesh() const {
	return mesh_handle.get();
}

ObjectMesh *ObjectMesh::copy(ObjectMesh *dest) const {
	Object::copy(dest);
	return dest;
}

/******************************************************************************\
*
* Surfaces and bounds
*
\******************************************************************************/

int ObjectMesh::getNumSurfaces() const {
	Mesh *mesh = get_header();
	return mesh ? mesh->getNumSurfaces() : 0;
}

const char *ObjectMesh::getSurfaceName(int surface) const {
	Mesh *mesh = get_header();
	return mesh ? mesh->getSurfaceName(surface) : nullptr;
}

int ObjectMesh::findSurface(const char *name) const {
	Mesh *mesh = get_header();
	if(mesh == nullptr || name == nullptr) return -1;
	return mesh->findSurface(name);
}

const BoundBox &ObjectMesh::getBoundBox() const {
	Mesh *mesh = get_header();
	return mesh ? mesh->getBoundBox() : Node::getBoundBox();
}

const BoundSphere &ObjectMesh::getBoundSphere() const {
	Mesh *mesh = get_header();
	return mesh ? mesh->getBoundSphere() : Node::getBoundSphere();
}

const BoundBox &ObjectMesh::getBoundBox(int surface) const {
	Mesh *mesh = get_header();
	return mesh ? mesh->getBoundBox(surface) : Node::getBoundBox();
}

const BoundSphere &ObjectMesh::getBoundSphere(int surface) const {
	Mesh *mesh = get_header();
	return mesh ? mesh->getBoundSphere(surface) : Node::getBoundSphere();
}

/******************************************************************************\
*
* Queries
*
\******************************************************************************/

int ObjectMesh::getNumTriangles(int surface) const {
	Mesh *mesh = getMesh();
	return mesh ? mesh->getNumTriangles(surface) : 0;
}

int ObjectMesh::getCollision(const BoundBox &bb,Vector<int,int> &surfaces) const {
	Mesh *mesh = getMesh();
	return mesh ? mesh->getCollision(bb,surfaces) : 0;
}

int ObjectMesh::getCollision(const BoundSphere &bs,Vector<int,int> &surfaces) const {
	Mesh *mesh = getMesh();
	return mesh ? mesh->getCollision(bs,surfaces) : 0;
}

int ObjectMesh::getCollision(const BoundFrustum &bf,Vector<int,int> &surfaces) const {
	Mesh *mesh = getMesh();
	return mesh ? mesh->getCollision(bf,surfaces) : 0;
}

int ObjectMesh::getCollision(const vec3 &p0,const vec3 &p1,Vector<int,int> &surfaces) const {
	Mesh *mesh = getMesh();
	return mesh ? mesh->getCollision(p0,p1,surfaces) : 0;
}

int ObjectMesh::getIntersection(const vec3 &p0,const vec3 &p1,int surface) const {
	Mesh *mesh = getMesh();
	return mesh ? mesh->getIntersection(p0,p1,surface) : 0;
}

int ObjectMesh::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const {
	Mesh *mesh = getMesh();
	if(mesh == nullptr || mesh->getIntersection(p0,p1,point,plane,triangle,surface) == 0) return 0;
	return unit_plane(plane);
}

int ObjectMesh::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) const {
	Mesh *mesh = getMesh();
	return mesh ? mesh->getIntersection(p0,p1,point,normal,texcoord,surface) : 0;
}

int ObjectMesh::getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity,int surface) {
	velocity = vec3(0.0f,0.0f,0.0f);
	Mesh *mesh = getMesh();
	if(mesh == nullptr || surface < 0 || surface >= mesh->getNumSurfaces()) return 0;
	int num = mesh->getNumVertex(surface);
	if(num <= 0) return 0;
	int i = ObjectMeshRandomInt(num);
	const Mesh::Vertex &v = mesh->getVertex(surface)[i];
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
int ObjectMesh::isEmptyRender(const Light *light,ObjectSurface *surface) {
	if(light == nullptr || light->isImmovable() == 0 || isImmovable() == 0) return 0;
	Mesh *mesh = mesh_handle.render();
	if(mesh == nullptr) return 0;
	BoundSphere bs = light->getWorldBoundSphere();
	bs.setTransform(getIWorldTransform());
	return mesh->isEmptyRenderSurface(getLightKey(light,this),bs,surface->surface);
}

int ObjectMesh::render(int pass,ObjectSurface *surface) {
	return render_surface(pass,nullptr,surface);
}

int ObjectMesh::render(int pass,const Light *light,ObjectSurface *surface) {
	return render_surface(pass,light,surface);
}

/* A chain of surfaces of equal type, mesh, material and surface index is
 * drawn as one instanced call; an immovable light on an immovable object
 * draws the light's own triangle subset alone.
 */
int ObjectMesh::render_surface(int pass,const Light *light,ObjectSurface *surface) {
	Render *render = engine.render;
	Mesh *mesh = mesh_handle.render();
	bound_mesh = mesh;
	if(mesh == nullptr || render == nullptr) return 1;
	
	ObjectSurface *prev = surface->prev;
	if(prev == nullptr || prev->type != surface->type) {
		mesh->bind();
		mesh->enable();
	} else if(prev->object == nullptr || prev->object->getType() != OBJECT_MESH || static_cast<ObjectMesh*>(prev->object)->bound_mesh != mesh) {
		mesh->bind();
	}
	
	int tessellation = (render->getTessellation() && surface->material && surface->material->getTessellation());
	if(tessellation) mesh->setTessellation(1);
	
	int index = surface->surface;
	int triangles = 0;
	int count = 1;
	ObjectSurface *after = surface->next;
	if(light && light->isImmovable() && isImmovable()) {
		int key = getLightKey(light,this);
		BoundSphere bs = light->getWorldBoundSphere();
		bs.setTransform(getIWorldTransform());
		if(render->getInstancing()) {
			// a one-instance draw writes its row like every other
			ObjectMeshWriteInstances(surface,1);
			triangles = mesh->renderInstancedSurface(1,key,bs,index);
		} else {
			triangles = mesh->renderSurface(key,bs,index);
		}
	} else if(render->getInstancing() == 0) {
		triangles = mesh->renderSurface(index);
	} else {
		count = ObjectMeshGatherInstances(surface,render->getNumInstances(),after);
		if(count > 1 || render->getInstanceUpdate()) {
			if(after) after->prev = surface;
			ObjectMeshWriteInstances(surface,count);
		}
		triangles = mesh->renderInstancedSurface(count,index);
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

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/*
 */
Node *ObjectMesh::clone() const {
	ObjectMesh *object = new ObjectMesh(mesh_file.get());
	return copy(object);
}

int ObjectMesh::loadWorld(const Xml *xml) {
	if(xml->isChild("mesh") == 0) {
		Log::error("ObjectMesh::loadWorld(): can't find mesh node\n");
		return 0;
	}
	mesh_file = xml->getChild("mesh")->getData();
	bind_mesh();
	update_surfaces();
	return Object::loadWorld(xml);
}

int ObjectMesh::saveWorld(Xml *xml) const {
	xml->addChild("mesh")->setData(mesh_file.get());
	return Object::saveWorld(xml);
}

int ObjectMesh::saveState(const Stream &stream) const {
	stream.writeString(mesh_file.get());
	return Object::saveState(stream);
}

int ObjectMesh::restoreState(const Stream &stream) {
	char name[Stream::TEXT_BUFFER_SIZE];
	if(stream.readString(name,sizeof(name)) == 0) {
		Log::error("ObjectMesh::restoreState(): can't read mesh name\n");
		return 0;
	}
	mesh_file = name;
	bind_mesh();
	update_surfaces();
	return Object::restoreState(stream);
}
