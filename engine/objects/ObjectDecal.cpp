/* ObjectDecal: ownership, life, the frame refresh and the saved record.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "objects/Decal.h"
#include "objects/Object.h"
#include "objects/ObjectDecal.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"

/*
 */
ObjectDecal::ObjectDecal() : light_mask(-1), surface(-1), object(0), decal(0), frame(-1),
	init_time(0.0f), life_time(-1.0f), fade_time(1.0f), need_update(0), need_remove(0),
	material(0), pass(-1), shader(0), prev(0), next(0) {
	
}

ObjectDecal::ObjectDecal(Object *o,int s) : light_mask(-1), surface(s), object(o), decal(0), frame(-1),
	init_time(0.0f), life_time(-1.0f), fade_time(1.0f), need_update(0), need_remove(0),
	material(0), pass(-1), shader(0), prev(0), next(0) {
	
}

ObjectDecal::ObjectDecal(Decal *d,Object *o,int s,Material *m) : light_mask(-1), surface(s), object(o), decal(d), frame(-1),
	init_time(0.0f), life_time(-1.0f), fade_time(0.0f), need_update(0), need_remove(0),
	material(m), pass(-1), shader(0), prev(0), next(0) {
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
	// the vertices follow the object once the projection fills them
	need_update = 0;
	pass = -1;
	shader = 0;
	prev = 0;
	next = 0;
}

Shader *ObjectDecal::getShader(int p) {
	if(pass == p) return shader;
	shader = material ? material->getShader(p,object ? object->getType() : Node::OBJECT_MESH) : 0;
	pass = p;
	return shader;
}

void ObjectDecal::setShader(Shader *s) {
	shader = s;
	pass = -1;
}

int ObjectDecal::needRemove() const {
	if(need_remove) return 1;
	if(life_time < 0.0f) return 0;
	float time = engine.game ? engine.game->getTime() : 0.0f;
	return (time - init_time >= life_time + fade_time);
}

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
	const float times[3] = { init_time, life_time, fade_time };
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
		Object *o = 0;
		Decal *d = 0;
		if(stream.readUCharArray(&flag,1) == 0) throw "can't read object decal\n";
		if(flag) {
			int id[2];
			if(stream.readIntArray(id,2) == 0) throw "can't read object decal\n";
			Node *node = Node::getNode(id[1]);
			if(node == 0 || node->isObject() == 0) {
				Log::error("ObjectDecal::restoreState(): can't find object node\n");
				return 0;
			}
			s = id[0];
			o = static_cast<Object*>(node);
		}
		if(stream.readUCharArray(&flag,1) == 0) throw "can't read object decal\n";
		if(flag) {
			int id = 0;
			if(stream.readIntArray(&id,1) == 0) throw "can't read object decal\n";
			Node *node = Node::getNode(id);
			if(node == 0 || node->isDecal() == 0) {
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
		if(read_count(stream,56,num) == 0) throw "bad number of vertices\n";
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
		if(read_count(stream,40,num) == 0) throw "bad number of vertices\n";
		sv.resize(num);
		for(int i = 0; i < num; i++) {
			float f[10];
			if(stream.readFloatArray(f,10) == 0) throw "can't read object decal\n";
			sv[i].xyz = vec3(f[0],f[1],f[2]);
			sv[i].normal = vec3(f[3],f[4],f[5]);
			sv[i].texcoord = vec4(f[6],f[7],f[8],f[9]);
		}
		Vector<DynamicVertex> dv;
		if(read_count(stream,20,num) == 0) throw "bad number of vertices\n";
		dv.resize(num);
		for(int i = 0; i < num; i++) {
			if(stream.readIntArray(&dv[i].index,1) == 0 || stream.readFloatArray(&dv[i].texcoord.x,4) == 0) throw "can't read object decal\n";
		}
		Material *m = 0;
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
