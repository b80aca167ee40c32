/* WorldOccluderMesh: mesh files, inline geometry with its checks,
 * persistence and debug drawing.
 */

#include "world/nodes/WorldOccluderMesh.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "mesh/Mesh.h"
#include "render/renderer/Visualizer.h"

/*
 */
static FactoryCreator<Node,WorldOccluderMesh> world_occluder_mesh_creator(Node::WORLD_OCCLUDER_MESH);

/*
 */
WorldOccluderMesh::WorldOccluderMesh() : Node(WORLD_OCCLUDER_MESH), distance(1e8f) {
	
}

WorldOccluderMesh::WorldOccluderMesh(const char *name) : Node(WORLD_OCCLUDER_MESH), distance(1e8f) {
	load(name);
	setDistance(1e8f);
}

WorldOccluderMesh::~WorldOccluderMesh() {
	
}

/*
 */
void WorldOccluderMesh::setDistance(float d) {
	distance = (d > 0.0f) ? d : 0.0f;
}

void WorldOccluderMesh::update_bounds() {
	bound_box.clear();
	bound_sphere.clear();
	if(vertex.size()) {
		bound_box.set(vertex.get(),vertex.size());
		bound_sphere.set(bound_box);
	}
	update_world_position();
}

int WorldOccluderMesh::check_geometry(const char *func,int num_vertex,const unsigned short *idx,int num_indices) {
	if(num_vertex < 0 || num_vertex > MAX_VERTEX) {
		Log::error("%s: bad number of vertices %d\n",func,num_vertex);
		return 0;
	}
	if(num_indices < 0 || num_indices % 3 != 0) {
		Log::error("%s: bad number of indices %d\n",func,num_indices);
		return 0;
	}
	for(int i = 0; i < num_indices; i++) {
		if(idx[i] >= num_vertex) {
			Log::error("%s: bad index %d of %d vertices\n",func,idx[i],num_vertex);
			return 0;
		}
	}
	return 1;
}

/******************************************************************************\
*
* Mesh files
*
\******************************************************************************/

/*
 */
int WorldOccluderMesh::load(const char *name) {
	vertex.clear();
	indices.clear();
	Mesh mesh;
	if(name == nullptr || mesh.load(name) == 0) {
		Log::error("WorldOccluderMesh::load(): can't load \"%s\" file\n",name ? name : "");
		update_bounds();
		return 0;
	}
	long long num_vertex = 0;
	long long num_indices = 0;
	for(int i = 0; i < mesh.getNumSurfaces(); i++) {
		num_vertex += mesh.getNumCoordinateVertex(i);
		num_indices += (long long)mesh.getNumTriangles(i) * 3;
	}
	if(num_vertex > MAX_VERTEX) {
		Log::error("WorldOccluderMesh::load(): bad number of vertices %d in \"%s\" file\n",(int)num_vertex,name);
		update_bounds();
		return 0;
	}
	vertex.resize((int)num_vertex);
	indices.resize((int)num_indices);
	int base = 0;
	int index = 0;
	for(int i = 0; i < mesh.getNumSurfaces(); i++) {
		const vec3 *cvertex = mesh.getCoordinateVertex(i);
		int num_cvertex = mesh.getNumCoordinateVertex(i);
		for(int j = 0; j < num_cvertex; j++) vertex[base + j] = cvertex[j];
		const Mesh::Triangle *triangles = mesh.getTriangles(i);
		for(int j = 0; j < mesh.getNumTriangles(i); j++) {
			for(int k = 0; k < 3; k++) indices[index++] = (unsigned short)(triangles[j].cv[k] + base);
		}
		base += num_cvertex;
	}
	update_bounds();
	return 1;
}

int WorldOccluderMesh::save(const char *name) const {
	Vector<Mesh::Vertex> list;
	list.resize(indices.size());
	for(int i = 0; i < indices.size(); i++) {
		Mesh::Vertex v;
		v.position = vertex[indices[i]];
		v.normal = vec3(0.0f);
		list[i] = v;
	}
	Mesh mesh;
	mesh.addTriangleSurface("occluder",list.get(),list.size(),1);
	if(name == nullptr || mesh.save(name) == 0) {
		Log::error("WorldOccluderMesh::save(): can't save \"%s\" file\n",name ? name : "");
		return 0;
	}
	return 1;
}

/******************************************************************************\
*
* Node overrides
*
\******************************************************************************/

/*
 */
const BoundBox &WorldOccluderMesh::getBoundBox() const {
	return bound_box;
}

const BoundSphere &WorldOccluderMesh::getBoundSphere() const {
	return bound_sphere;
}

void WorldOccluderMesh::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(1.0f,0.0f,0.0f,1.0f));
}

void WorldOccluderMesh::renderVisualizer() {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == nullptr) return;
	vec4 color(1.0f,0.0f,0.0f,0.25f);
	const mat4 &m = getWorldTransform();
	for(int i = 0; i + 2 < indices.size(); i += 3) {
		vec3 p0,p1,p2;
		mul(p0,m,vertex[indices[i + 0]]);
		mul(p1,m,vertex[indices[i + 1]]);
		mul(p2,m,vertex[indices[i + 2]]);
		visualizer->renderTriangle3D(p0,p1,p2,color);
		visualizer->renderLine3D(p0,p1,color);
		visualizer->renderLine3D(p1,p2,color);
		visualizer->renderLine3D(p2,p0,color);
	}
}

WorldOccluderMesh *WorldOccluderMesh::clone() const {
	return copy(new WorldOccluderMesh());
}

WorldOccluderMesh *WorldOccluderMesh::copy(WorldOccluderMesh *occluder) const {
	occluder->distance = distance;
	occluder->vertex.resize(vertex.size());
	for(int i = 0; i < vertex.size(); i++) occluder->vertex[i] = vertex[i];
	occluder->indices.resize(indices.size());
	for(int i = 0; i < indices.size(); i++) occluder->indices[i] = indices[i];
	occluder->bound_box = bound_box;
	occluder->bound_sphere = bound_sphere;
	occluder->update_world_position();
	Node::copy(occluder);
	return occluder;
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/* The geometry is read aside and taken only when it keeps the mesh whole, so
 * a refused node never holds broken data.
 */
int WorldOccluderMesh::loadWorld(const Xml *xml) {
	
	if(xml->isChild("distance")) setDistance(xml->getChild("distance")->getFloatData());
	
	Vector<vec3> new_vertex;
	int has_vertex = xml->isChild("vertex");
	if(has_vertex) {
		const Xml *x = xml->getChild("vertex");
		int num = x->getIntArg("num_vertex");
		if(num < 0 || num > MAX_VERTEX) {
			Log::error("WorldOccluderMesh::loadWorld(): bad number of vertices %d\n",num);
			return 0;
		}
		// read as many numbers as there are, then check them against the count
		Vector<float> data;
		x->getFloatArrayData(data);
		if(data.size() < num * 3) {
			Log::error("WorldOccluderMesh::loadWorld(): can't read %d vertices\n",num);
			return 0;
		}
		new_vertex.resize(num);
		for(int i = 0; i < num; i++) new_vertex[i] = vec3(data[i * 3 + 0],data[i * 3 + 1],data[i * 3 + 2]);
	}
	
	Vector<unsigned short> new_indices;
	int has_indices = xml->isChild("indices");
	if(has_indices) {
		const Xml *x = xml->getChild("indices");
		int num = x->getIntArg("num_indices");
		if(num < 0 || num % 3 != 0) {
			Log::error("WorldOccluderMesh::loadWorld(): bad number of indices %d\n",num);
			return 0;
		}
		Vector<int> data;
		x->getIntArrayData(data);
		if(data.size() < num) {
			Log::error("WorldOccluderMesh::loadWorld(): can't read %d indices\n",num);
			return 0;
		}
		new_indices.resize(num);
		for(int i = 0; i < num; i++) {
			if(data[i] < 0 || data[i] > 65535) {
				Log::error("WorldOccluderMesh::loadWorld(): bad index %d\n",data[i]);
				return 0;
			}
			new_indices[i] = (unsigned short)data[i];
		}
	}
	
	int num_vertex = has_vertex ? new_vertex.size() : vertex.size();
	const Vector<unsigned short> &check = has_indices ? new_indices : indices;
	if(check_geometry("WorldOccluderMesh::loadWorld()",num_vertex,check.get(),check.size()) == 0) return 0;
	
	if(has_vertex) {
		vertex.resize(new_vertex.size());
		for(int i = 0; i < new_vertex.size(); i++) vertex[i] = new_vertex[i];
	}
	if(has_indices) {
		indices.resize(new_indices.size());
		for(int i = 0; i < new_indices.size(); i++) indices[i] = new_indices[i];
	}
	
	update_bounds();
	return Node::loadWorld(xml);
}

int WorldOccluderMesh::saveWorld(Xml *xml) const {
	if(distance != 1e8f) xml->addChild("distance")->setFloatData(distance);
	if(vertex.size()) {
		Xml *x = xml->addChild("vertex");
		x->setIntArg("num_vertex",vertex.size());
		Vector<float> data;
		data.resize(vertex.size() * 3);
		for(int i = 0; i < vertex.size(); i++) {
			data[i * 3 + 0] = vertex[i].x;
			data[i * 3 + 1] = vertex[i].y;
			data[i * 3 + 2] = vertex[i].z;
		}
		x->setFloatArrayData(data.get(),data.size());
	}
	if(indices.size()) {
		Xml *x = xml->addChild("indices");
		x->setIntArg("num_indices",indices.size());
		Vector<int> data;
		data.resize(indices.size());
		for(int i = 0; i < indices.size(); i++) data[i] = indices[i];
		x->setIntArrayData(data.get(),data.size());
	}
	return Node::saveWorld(xml);
}

int WorldOccluderMesh::saveState(const Stream &stream) const {
	stream.writeFloat(distance);
	stream.writeInt(vertex.size());
	for(int i = 0; i < vertex.size(); i++) stream.writeFloatArray(&vertex[i].x,3);
	stream.writeInt(indices.size());
	stream.writeUShortArray(indices.get(),indices.size());
	return Node::saveState(stream);
}

int WorldOccluderMesh::restoreState(const Stream &stream) {
	float d;
	int num_vertex;
	if(stream.readFloatArray(&d,1) == 0 || stream.readIntArray(&num_vertex,1) == 0) {
		Log::error("WorldOccluderMesh::restoreState(): can't read geometry\n");
		return 0;
	}
	int left = getStreamLeft(stream);
	if(num_vertex < 0 || num_vertex > MAX_VERTEX || (left >= 0 && (long long)num_vertex * 12 > left)) {
		Log::error("WorldOccluderMesh::restoreState(): bad number of vertices %d\n",num_vertex);
		return 0;
	}
	Vector<float> data;
	data.resize(num_vertex * 3);
	int num_indices = 0;
	if(stream.readFloatArray(data.get(),num_vertex * 3) == 0 || stream.readIntArray(&num_indices,1) == 0) {
		Log::error("WorldOccluderMesh::restoreState(): can't read geometry\n");
		return 0;
	}
	left = getStreamLeft(stream);
	if(num_indices < 0 || num_indices % 3 != 0 || (left >= 0 && (long long)num_indices * 2 > left)) {
		Log::error("WorldOccluderMesh::restoreState(): bad number of indices %d\n",num_indices);
		return 0;
	}
	Vector<unsigned short> new_indices;
	new_indices.resize(num_indices);
	if(stream.readUShortArray(new_indices.get(),num_indices) == 0) {
		Log::error("WorldOccluderMesh::restoreState(): can't read geometry\n");
		return 0;
	}
	if(check_geometry("WorldOccluderMesh::restoreState()",num_vertex,new_indices.get(),num_indices) == 0) return 0;
	setDistance(d);
	vertex.resize(num_vertex);
	for(int i = 0; i < num_vertex; i++) vertex[i] = vec3(data[i * 3 + 0],data[i * 3 + 1],data[i * 3 + 2]);
	indices.resize(num_indices);
	for(int i = 0; i < num_indices; i++) indices[i] = new_indices[i];
	update_bounds();
	return Node::restoreState(stream);
}
