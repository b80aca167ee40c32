/* ObjectDecal: ownership, geometry, life, the frame refresh, drawing and
 * the saved record.
 */

#include "base/Log.h"
#include "base/VectorStack.h"
#include "math/Simd.h"
#include "mesh/MeshDynamic.h"
#include "mesh/MeshProcedures.h"
#include "mesh/MeshSkinned.h"
#include "objects/ObjectMeshSkinned.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "base/Stream.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "objects/decals/Decal.h"
#include "objects/Object.h"
#include "objects/decals/ObjectDecal.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"

/*
 */
ObjectDecal::ObjectDecal() : light_mask(-1), surface(-1), object(nullptr), decal(nullptr), frame(-1),
	init_time(0.0), life_time(-1.0f), fade_time(1.0f), need_update(0), need_remove(0),
	material(nullptr), pass(-1), shader(nullptr), prev(nullptr), next(nullptr) {
	
}

ObjectDecal::ObjectDecal(Object *o,int s) : light_mask(-1), surface(s), object(o), decal(nullptr), frame(-1),
	init_time(0.0), life_time(-1.0f), fade_time(1.0f), need_update(0), need_remove(0),
	material(nullptr), pass(-1), shader(nullptr), prev(nullptr), next(nullptr) {
	
}

ObjectDecal::ObjectDecal(Decal *d,Object *o,int s,Material *m) : light_mask(-1), surface(s), object(o), decal(d), frame(-1),
	init_time(0.0), life_time(-1.0f), fade_time(0.0f), need_update(0), need_remove(0),
	material(m), pass(-1), shader(nullptr), prev(nullptr), next(nullptr) {
	if(engine.game) init_time = engine.game->getTime();
	if(decal) decal->addObjectDecal(this);
	else if(object) object->addObjectDecal(this,surface);
}

ObjectDecal::~ObjectDecal() {
	if(decal) decal->removeObjectDecal(this);
	else if(object) object->removeObjectDecal(this,surface);
}

/*
 */
void ObjectDecal::update() {
	if(frame == engine.frame) return;
	frame = engine.frame;
	if(need_update) {
		need_update = 0;
		updateTransform();
	}
	if(life_time >= 0.0f) {
		float time = (float)((engine.game ? engine.game->getTime() : 0.0) - init_time);
		if(time > life_time + fade_time) {
			for(int i = 0; i < render_vertices.size(); i++) render_vertices[i].texcoord.z = 0.0f;
			need_remove = 1;
		} else if(time > life_time) {
			float k = (fade_time > 0.0f) ? (time - life_time) / fade_time : 1.0f;
			k = 1.0f - ((k < 0.0f) ? 0.0f : (k > 1.0f) ? 1.0f : k);
			for(int i = 0; i < render_vertices.size(); i++) render_vertices[i].texcoord.z = k;
		}
	}
	pass = -1;
	shader = nullptr;
	prev = nullptr;
	next = nullptr;
}

/******************************************************************************\
*
* Geometry
*
\******************************************************************************/

/*
 */
static ObjectDecal::RenderVertex make_render_vertex(const vec4 &texcoord) {
	ObjectDecal::RenderVertex v;
	v.xyz = vec3(0.0f);
	v.texcoord = vec4(texcoord.x,texcoord.y,1.0f,texcoord.w);
	v.normal = vec3(0.0f);
	v.tangent = vec4(0.0f,0.0f,0.0f,1.0f);
	return v;
}

void ObjectDecal::addStaticPolygon(const StaticVertex *vertices,int count) {
	if(count < 3) return;
	int base = render_vertices.size();
	// indices are 16-bit: what would pass them is left out
	if(base + count > MAX_VERTEX) return;
	for(int i = 2; i < count; i++) {
		Triangle t;
		t.indices[0] = (unsigned short)base;
		t.indices[1] = (unsigned short)(base + i - 1);
		t.indices[2] = (unsigned short)(base + i);
		triangles.append(t);
	}
	for(int i = 0; i < count; i++) {
		static_vertices.append(vertices[i]);
		render_vertices.append(make_render_vertex(vertices[i].texcoord));
	}
}

void ObjectDecal::addStaticPolygon(const StaticVertex *vertices,int count,const vec4 *planes,int num_planes) {
	if(num_planes <= 0 || count <= 0) {
		addStaticPolygon(vertices,count);
		return;
	}
	const vec4 &p = planes[0];
	VectorStack<StaticVertex,128> out;
	for(int i = 0; i < count; i++) {
		const StaticVertex &c = vertices[i];
		const StaticVertex &n = vertices[(i + 1) % count];
		float dc = p.x * c.xyz.x + p.y * c.xyz.y + p.z * c.xyz.z + p.w;
		float dn = p.x * n.xyz.x + p.y * n.xyz.y + p.z * n.xyz.z + p.w;
		int ic = (dc > 0.0f);
		int in = (dn > 0.0f);
		if(ic) out.append(c);
		if(ic != in) {
			float k = dc / (dc - dn);
			StaticVertex v;
			v.xyz = c.xyz + (n.xyz - c.xyz) * k;
			v.normal = c.normal + (n.normal - c.normal) * k;
			v.texcoord = c.texcoord + (n.texcoord - c.texcoord) * k;
			out.append(v);
		}
	}
	if(out.size() < 3) return;
	addStaticPolygon(out.get(),out.size(),planes + 1,num_planes - 1);
}

void ObjectDecal::addDynamicPolygon(const DynamicVertex *vertices,int count) {
	if(count < 3) return;
	int base = render_vertices.size();
	if(base + count > MAX_VERTEX) return;
	for(int i = 2; i < count; i++) {
		Triangle t;
		t.indices[0] = (unsigned short)base;
		t.indices[1] = (unsigned short)(base + i - 1);
		t.indices[2] = (unsigned short)(base + i);
		triangles.append(t);
	}
	for(int i = 0; i < count; i++) {
		dynamic_vertices.append(vertices[i]);
		render_vertices.append(make_render_vertex(vertices[i].texcoord));
	}
}

namespace {
struct TangentTriangle {
	int v[3];
};
struct TangentVertex {
	vec3 position;
	vec3 normal;
	vec4 texcoord;
	vec4 tangent;
};
}

/* Records read from a world file have no object: they draw as stored.
 */
void ObjectDecal::updateTransform() {
	if(object == nullptr || render_vertices.size() == 0) return;
	int num = render_vertices.size();
	const mat4 &transform = object->getWorldTransform();
	switch(object->getType()) {
		case Node::OBJECT_MESH:
		case Node::OBJECT_MESH_DYNAMIC:
		case Node::OBJECT_TERRAIN:
		case Node::OBJECT_GUI:
		case Node::OBJECT_GUI_MESH:
			if(static_vertices.size() != num) return;
			Simd::mulMat4Vec3(&render_vertices[0].xyz,sizeof(RenderVertex),transform,&static_vertices[0].xyz,sizeof(StaticVertex),num);
			Simd::mulMat3Vec3(&render_vertices[0].normal,sizeof(RenderVertex),transform,&static_vertices[0].normal,sizeof(StaticVertex),num);
			break;
		case Node::OBJECT_MESH_SKINNED: {
			if(dynamic_vertices.size() != num) return;
			ObjectMeshSkinned *skinned = static_cast<ObjectMeshSkinned*>(object);
			MeshSkinned *m = skinned->getMesh();
			if(m == nullptr || surface < 0 || surface >= m->getNumSurfaces()) return;
			int num_vertex = m->getNumVertex(surface);
			for(int i = 0; i < num; i++) {
				int index = dynamic_vertices[i].index;
				if(index < 0 || index >= num_vertex) continue;
				MeshSkinned::Vertex v;
				m->getVertexSurface(v,skinned->getInstance(),index,surface);
				render_vertices[i].xyz = v.position;
				render_vertices[i].normal = v.normal;
			}
			Simd::mulMat4Vec3(&render_vertices[0].xyz,sizeof(RenderVertex),transform,&render_vertices[0].xyz,sizeof(RenderVertex),num);
			Simd::mulMat3Vec3(&render_vertices[0].normal,sizeof(RenderVertex),transform,&render_vertices[0].normal,sizeof(RenderVertex),num);
			break;
		}
		default:
			return;
	}
	VectorStack<TangentTriangle,128> t;
	t.resize(triangles.size());
	for(int i = 0; i < triangles.size(); i++) {
		for(int j = 0; j < 3; j++) t[i].v[j] = triangles[i].indices[j];
	}
	VectorStack<TangentVertex,128> v;
	v.resize(num);
	for(int i = 0; i < num; i++) {
		v[i].position = render_vertices[i].xyz;
		v[i].normal = render_vertices[i].normal;
		v[i].texcoord = render_vertices[i].texcoord;
	}
	MeshCalculateTangent(v.get(),num,t.get(),t.size(),0);
	for(int i = 0; i < num; i++) render_vertices[i].tangent = v[i].tangent;
}

/* The vertices are in world space whatever the decal lies on, so one
 * program serves every object below it.
 */
Shader *ObjectDecal::getShader(int p) {
	if(pass == p) return shader;
	shader = material ? material->getShader(p) : nullptr;
	pass = p;
	return shader;
}

void ObjectDecal::setShader(Shader *s) {
	shader = s;
	pass = -1;
}


/*
 */
/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

/* The same format as the dynamic mesh object's vertex.
 */
static const MeshDynamic::Attribute decal_attributes[] = {
	{ 0, MeshDynamic::TYPE_FLOAT, 3, 4 },
	{ 16, MeshDynamic::TYPE_FLOAT, 4, 4 },
	{ 32, MeshDynamic::TYPE_FLOAT, 4, 4 },
	{ 48, MeshDynamic::TYPE_FLOAT, 4, 4 },
};

static_assert(sizeof(ObjectDecal::RenderVertex) == 64,"the decal vertex is the 64-byte hardware vertex");

int ObjectDecal::render() {
	MeshDynamic *m = mesh.get();
	if(m == nullptr) {
		if(engine.render_manager == nullptr) return 1;
		mesh = engine.render_manager->createMeshDynamic(MeshDynamic::MODE_DYNAMIC,"object_decal");
		m = mesh.get();
		if(m == nullptr) return 1;
	}
	if(m->getNumVertexAttributes() != 4) m->setVertexFormat(decal_attributes,4);
	m->clearVertex();
	m->clearIndices();
	m->bind();
	m->enable();
	int num = 1;
	create_mesh(this,m);
	for(ObjectDecal *d = next; d && d->material == material; d = d->next) {
		d->create_mesh(this,m);
		num++;
	}
	m->bind();
	m->flushSurface();
	int num_triangles = m->renderSurface();
	if(engine.render) {
		engine.render->addDecals(num);
		engine.render->addTriangles(num_triangles);
		engine.render->addDips(1);
	}
	m->disable();
	m->unbind();
	return num;
}

void ObjectDecal::create_mesh(ObjectDecal *head,MeshDynamic *m) {
	if(head != this && mesh.getID() != head->mesh.getID()) mesh = head->mesh;
	int num_vertex = m->getNumVertex();
	if(num_vertex > 0 && num_vertex + render_vertices.size() > MAX_BATCH_VERTEX) {
		m->bind();
		m->flushSurface();
		int num_triangles = m->renderSurface();
		if(engine.render) {
			engine.render->addTriangles(num_triangles);
			engine.render->addDips(1);
		}
		m->clearVertex();
		m->clearIndices();
		num_vertex = 0;
	}
	if(render_vertices.size()) m->addVertexArray(render_vertices.get(),render_vertices.size());
	for(int i = 0; i < triangles.size(); i++) {
		for(int j = 0; j < 3; j++) m->addIndex((unsigned short)(triangles[i].indices[j] + num_vertex));
	}
}

/******************************************************************************\
*
* Copy
*
\******************************************************************************/

/*
 */
ObjectDecal *ObjectDecal::clone(Object *o,int s) const {
	ObjectDecal *d = new ObjectDecal(o,s);
	d->light_mask = light_mask;
	d->init_time = init_time;
	d->life_time = life_time;
	d->fade_time = fade_time;
	d->need_update = need_update;
	d->need_remove = need_remove;
	d->render_vertices = render_vertices;
	d->triangles = triangles;
	d->static_vertices = static_vertices;
	d->dynamic_vertices = dynamic_vertices;
	d->material = material;
	return d;
}

/******************************************************************************\
*
* Saved state
*
\******************************************************************************/

/*
 */
int ObjectDecal::saveState(const Stream &stream) const {
	if(object) {
		stream.writeUChar(1);
		stream.writeInt(surface);
		stream.writeInt(object->getID());
	} else {
		stream.writeUChar(0);
	}
	if(decal) {
		stream.writeUChar(1);
		stream.writeInt(decal->getID());
	} else {
		stream.writeUChar(0);
	}
	stream.writeInt(frame);
	stream.writeInt(light_mask);
	const float times[3] = { (float)init_time, life_time, fade_time };
	stream.writeFloatArray(times,3);
	stream.writeUChar((unsigned char)need_update);
	stream.writeUChar((unsigned char)need_remove);
	stream.writeInt(render_vertices.size());
	for(int i = 0; i < render_vertices.size(); i++) {
		const RenderVertex &v = render_vertices[i];
		const float f[14] = { v.xyz.x, v.xyz.y, v.xyz.z, v.texcoord.x, v.texcoord.y, v.texcoord.z, v.texcoord.w,
			v.normal.x, v.normal.y, v.normal.z, v.tangent.x, v.tangent.y, v.tangent.z, v.tangent.w };
		stream.writeFloatArray(f,14);
	}
	stream.writeInt(triangles.size());
	for(int i = 0; i < triangles.size(); i++) stream.writeUShortArray(triangles[i].indices,3);
	stream.writeInt(static_vertices.size());
	for(int i = 0; i < static_vertices.size(); i++) {
		const StaticVertex &v = static_vertices[i];
		const float f[10] = { v.xyz.x, v.xyz.y, v.xyz.z, v.normal.x, v.normal.y, v.normal.z,
			v.texcoord.x, v.texcoord.y, v.texcoord.z, v.texcoord.w };
		stream.writeFloatArray(f,10);
	}
	stream.writeInt(dynamic_vertices.size());
	for(int i = 0; i < dynamic_vertices.size(); i++) {
		stream.writeInt(dynamic_vertices[i].index);
		stream.writeFloatArray(&dynamic_vertices[i].texcoord.x,4);
	}
	if(material) {
		stream.writeUChar(1);
		stream.writeString(material->getName());
	} else {
		stream.writeUChar(0);
	}
	return 1;
}

/* Every count is checked against the bytes the stream still holds before
 * anything is allocated; a record that fails leaves this one unchanged.
 */
static int read_count(const Stream &stream,int record_size,int &count) {
	if(stream.readIntArray(&count,1) == 0 || count < 0) return 0;
	int left = Node::getStreamLeft(stream);
	if(left >= 0 && (long long)count * record_size > left) return 0;
	return 1;
}

int ObjectDecal::restoreState(const Stream &stream) {
	try {
		unsigned char flag;
		int s = -1;
		Object *o = nullptr;
		Decal *d = nullptr;
		if(stream.readUCharArray(&flag,1) == 0) throw "can't read object decal\n";
		if(flag) {
			int id[2];
			if(stream.readIntArray(id,2) == 0) throw "can't read object decal\n";
			Node *node = Node::getNode(id[1]);
			if(node == nullptr || node->isObject() == 0) {
				Log::error("ObjectDecal::restoreState(): can't find object node\n");
				return 0;
			}
			s = id[0];
			o = static_cast<Object*>(node);
			if(s < 0 || s >= o->getNumSurfaces()) throw "bad surface number\n";
		}
		if(stream.readUCharArray(&flag,1) == 0) throw "can't read object decal\n";
		if(flag) {
			int id = 0;
			if(stream.readIntArray(&id,1) == 0) throw "can't read object decal\n";
			Node *node = Node::getNode(id);
			if(node == nullptr || node->isDecal() == 0) {
				Log::error("ObjectDecal::restoreState(): can't find decal node\n");
				return 0;
			}
			d = static_cast<Decal*>(node);
		}
		int values[2];
		float times[3];
		unsigned char flags[2];
		if(stream.readIntArray(values,2) == 0 || stream.readFloatArray(times,3) == 0 || stream.readUCharArray(flags,2) == 0) throw "can't read object decal\n";
		int num = 0;
		Vector<RenderVertex> rv;
		if(read_count(stream,56,num) == 0 || num > MAX_VERTEX) throw "bad number of vertices\n";
		rv.resize(num);
		for(int i = 0; i < num; i++) {
			float f[14];
			if(stream.readFloatArray(f,14) == 0) throw "can't read object decal\n";
			rv[i].xyz = vec3(f[0],f[1],f[2]);
			rv[i].texcoord = vec4(f[3],f[4],f[5],f[6]);
			rv[i].normal = vec3(f[7],f[8],f[9]);
			rv[i].tangent = vec4(f[10],f[11],f[12],f[13]);
		}
		Vector<Triangle> tr;
		if(read_count(stream,6,num) == 0) throw "bad number of triangles\n";
		tr.resize(num);
		for(int i = 0; i < num; i++) {
			if(stream.readUShortArray(tr[i].indices,3) == 0) throw "can't read object decal\n";
			for(int j = 0; j < 3; j++) {
				if(tr[i].indices[j] >= rv.size()) throw "bad triangle index\n";
			}
		}
		Vector<StaticVertex> sv;
		if(read_count(stream,40,num) == 0 || num > MAX_VERTEX) throw "bad number of vertices\n";
		sv.resize(num);
		for(int i = 0; i < num; i++) {
			float f[10];
			if(stream.readFloatArray(f,10) == 0) throw "can't read object decal\n";
			sv[i].xyz = vec3(f[0],f[1],f[2]);
			sv[i].normal = vec3(f[3],f[4],f[5]);
			sv[i].texcoord = vec4(f[6],f[7],f[8],f[9]);
		}
		Vector<DynamicVertex> dv;
		if(read_count(stream,20,num) == 0 || num > MAX_VERTEX) throw "bad number of vertices\n";
		dv.resize(num);
		for(int i = 0; i < num; i++) {
			if(stream.readIntArray(&dv[i].index,1) == 0 || stream.readFloatArray(&dv[i].texcoord.x,4) == 0) throw "can't read object decal\n";
		}
		Material *m = nullptr;
		if(stream.readUCharArray(&flag,1) == 0) throw "can't read object decal\n";
		if(flag) {
			const char *name = stream.readString();
			if(engine.material_manager) m = engine.material_manager->findMaterial(name);
		}
		surface = s;
		object = o;
		decal = d;
		frame = values[0];
		light_mask = values[1];
		init_time = times[0];
		life_time = times[1];
		setFadeTime(times[2]);
		need_update = flags[0];
		need_remove = flags[1];
		render_vertices = rv;
		triangles = tr;
		static_vertices = sv;
		dynamic_vertices = dv;
		material = m;
	} catch(const char *message) {
		Log::error("ObjectDecal::restoreState(): %s",message);
		return 0;
	}
	return 1;
}
