/* Render: records that outlive a frame: reflection maps, per-object
 * occlusion queries and the impostor atlas.
 *
 * All three age by the engine's frame counter, which wraps to 0 after
 * 0x3FFFFFFF; ages are taken modulo the wrap so that a headless run that
 * passes it keeps freeing and reserving as before.
 */

#include "engine/App.h"
#include "engine/Engine.h"
#include "mesh/MeshDynamic.h"
#include "objects/ObjectImpostor.h"
#include "render/Query.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/Texture.h"
#include "render/TextureRender.h"

enum {
	FRAME_WRAP = 0x40000000,
	// reflection maps stay reserved this many frames after their last write
	REFLECTION_FRAMES = 63,
	// an object not tested for longer gives its queries back
	QUERY_FRAMES = 64,
	// an impostor out of view for longer may lose its tile
	IMPOSTOR_FRAMES = 16,
	// results more than this far behind are skipped
	QUERY_PIPELINE = 4,
};

/*
 */
int Render::getFrameAge(int frame) {
	if(frame == -1) return FRAME_WRAP;
	return (int)(((unsigned int)engine.frame - (unsigned int)frame) & (unsigned int)(FRAME_WRAP - 1));
}

/******************************************************************************\
*
* Reflection records
*
\******************************************************************************/

/*
 */
Render::RenderReflection::RenderReflection() {
	clear();
}

void Render::RenderReflection::clear() {
	post_texture = nullptr;
	transform = mat4();
	center = vec3(0.0f);
	radius = 1.0f;
	face = -1;
	frame = -1;
}

/*
 */
Render::RenderReflection &Render::get_reflection(Texture *texture) {
	Map<Texture*,RenderReflection>::Iterator it = reflections.find(texture);
	if(it == reflections.end()) {
		reflections.append(texture,RenderReflection());
		it = reflections.find(texture);
	}
	it->data.frame = engine.frame;
	return it->data;
}

void Render::setReflectionPostTexture(Texture *texture,Texture *post_texture) { get_reflection(texture).post_texture = post_texture; }
void Render::setReflectionTransform(Texture *texture,const mat4 &transform) { get_reflection(texture).transform = transform; }
void Render::setReflectionCenter(Texture *texture,const vec3 &center) { get_reflection(texture).center = center; }
void Render::setReflectionRadius(Texture *texture,float radius) { get_reflection(texture).radius = radius; }
void Render::setReflectionFace(Texture *texture,int face) { get_reflection(texture).face = face; }

/* Readers never make a record.
 */
static const Render::RenderReflection &find_reflection(const Map<Texture*,Render::RenderReflection> &reflections,Texture *texture) {
	static const Render::RenderReflection empty;
	Map<Texture*,Render::RenderReflection>::Iterator it = reflections.find(texture);
	return (it == reflections.end()) ? empty : it->data;
}

Texture *Render::getReflectionPostTexture(Texture *texture) const { return find_reflection(reflections,texture).post_texture; }
const mat4 &Render::getReflectionTransform(Texture *texture) const { return find_reflection(reflections,texture).transform; }
const vec3 &Render::getReflectionCenter(Texture *texture) const { return find_reflection(reflections,texture).center; }
float Render::getReflectionRadius(Texture *texture) const { return find_reflection(reflections,texture).radius; }
int Render::getReflectionFace(Texture *texture) const { return find_reflection(reflections,texture).face; }

int Render::isReflectionTexture(Texture *texture) const {
	const RenderReflection &reflection = find_reflection(reflections,texture);
	return (reflection.face != -1 && getFrameAge(reflection.frame) <= REFLECTION_FRAMES);
}

void Render::releaseReflectionTexture(Texture *texture) {
	Map<Texture*,RenderReflection>::Iterator it = reflections.find(texture);
	if(it == reflections.end()) return;
	releaseTexture(texture);
	it->data.face = -1;
}

/* After the taken lists were emptied: fresh maps are reserved for the next
 * frame, stale ones go back to the pools.
 */
void Render::update_reflections() {
	for(Map<Texture*,RenderReflection>::Iterator it = reflections.begin(); it != reflections.end(); ++it) {
		RenderReflection &reflection = it->data;
		if(reflection.face == -1 || getFrameAge(reflection.frame) > REFLECTION_FRAMES) {
			reflection.clear();
		} else {
			taken_textures.append(it->key);
			taken_textures.append(reflection.post_texture);
		}
	}
}

/******************************************************************************\
*
* Occlusion queries
*
\******************************************************************************/

/*
 */
Query *Render::getQuery(Object *object) {
	Query *query = nullptr;
	if(free_queries.size()) {
		query = free_queries[free_queries.size() - 1];
		free_queries.remove(free_queries.size() - 1,1);
		// an answer that arrived while it was free is read once and dropped
		if(query->isCompleted()) query->getResult();
	} else {
		if(engine.render_manager == nullptr) return nullptr;
		query = engine.render_manager->createQuery();
		all_queries.append(query);
	}
	Map<Object*,RenderQuery>::Iterator it = queries.find(object);
	if(it == queries.end()) {
		RenderQuery record;
		record.queries.reserve(2);
		queries.append(object,record);
		it = queries.find(object);
	}
	it->data.queries.append(query);
	it->data.frame = engine.frame;
	return query;
}

int Render::isQueryCompleted(Object *object) {
	Map<Object*,RenderQuery>::Iterator it = queries.find(object);
	if(it == queries.end() || it->data.queries.size() == 0) return 0;
	return (it->data.queries[0]->isCompleted() != 0);
}

/* When results fall behind, completed ones are skipped so that the answer
 * is the newest completed one among those taken out.
 */
int Render::getQueryResult(Object *object) {
	Map<Object*,RenderQuery>::Iterator it = queries.find(object);
	if(it == queries.end() || it->data.queries.size() == 0) return 1;
	Vector<Query*> &pending = it->data.queries;
	Query *answer = pending[0];
	pending.remove(0,1);
	free_queries.append(answer);
	while(pending.size() > QUERY_PIPELINE && pending[0]->isCompleted()) {
		answer = pending[0];
		pending.remove(0,1);
		free_queries.append(answer);
	}
	return answer->getResult();
}

/* Records are keyed by address: a new object at a freed address must not
 * inherit the dead one's queries.
 */
void Render::releaseQuery(Object *object) {
	Map<Object*,RenderQuery>::Iterator it = queries.find(object);
	if(it == queries.end()) return;
	Vector<Query*> &pending = it->data.queries;
	for(int i = 0; i < pending.size(); i++) free_queries.append(pending[i]);
	queries.remove(it);
}

/* One mesh serves every query draw, rebuilt per object; it streams (mode 1)
 * since it changes many times a frame. Positions are four floats, the
 * query shader ignores the fourth.
 */
MeshDynamic *Render::getQueryMesh() {
	if(query_mesh == nullptr && engine.render_manager) {
		static const MeshDynamic::Attribute attributes[] = {
			{ 0, MeshDynamic::TYPE_FLOAT, 4, 4 },
		};
		query_mesh = engine.render_manager->createMeshDynamic(1);
		if(query_mesh) query_mesh->setVertexFormat(attributes,1);
	}
	return query_mesh;
}

/*
 */
void Render::update_queries() {
	for(Map<Object*,RenderQuery>::Iterator it = queries.begin(); it != queries.end(); ++it) {
		RenderQuery &record = it->data;
		if(getFrameAge(record.frame) <= QUERY_FRAMES) continue;
		for(int i = 0; i < record.queries.size(); i++) free_queries.append(record.queries[i]);
		record.queries.clear();
	}
}

/*
 */
void Render::delete_queries() {
	release_queries(0);
}

void Render::destroy_queries() {
	release_queries(1);
}

/*
 */
void Render::release_queries(int destroy) {
	queries.clear();
	for(int i = 0; i < all_queries.size(); i++) {
		if(destroy) all_queries[i]->destroy();
		delete all_queries[i];
	}
	all_queries.clear();
	free_queries.clear();
	if(query_mesh) {
		if(destroy) query_mesh->destroy();
		delete query_mesh;
		query_mesh = nullptr;
	}
}

/******************************************************************************\
*
* Impostor atlas
*
\******************************************************************************/

/* Three atlases of the same texture size: the first with tiles of an eighth
 * of the window height, each next one with four times the tiles of half the
 * size. Without a window there is no tile size and no atlas.
 */
void Render::create_impostors() {
	App *app = App::get();
	int level = getImpostor();
	int n = 1 << (level + 2);
	int s = (app) ? app->getHeight() / 8 : 0;
	if(s < 1) return;
	while(n > 0 && n * s != get_texture_size(n * s)) n /= 2;
	if(n < 1) return;
	for(int i = 0; i < 3 && s > 0; i++) {
		impostor_textures.append(create_impostor_texture(n * s));
		impostor_texturerenders.append(create_impostor_texturerender(s));
		RenderImpostor atlas;
		atlas.tiles = n;
		atlas.size = s;
		atlas.positions.resize(n * n);
		for(int j = 0; j < n * n; j++) atlas.positions[j] = j;
		impostors.append(atlas);
		n *= 2;
		s /= 2;
	}
}

Texture *Render::getImpostorTexture(int num) { return impostor_textures[num]; }
TextureRender *Render::getImpostorTextureRender(int num) { return impostor_texturerenders[num]; }
int Render::getImpostorTextureTile(int num) const { return impostors[num].tiles; }
int Render::getImpostorTextureSize(int num) const { return impostors[num].size; }

/*
 */
void Render::release_impostor(ObjectImpostor *impostor) {
	int num = impostor->getTexture();
	if(num >= 0 && num < impostors.size()) {
		RenderImpostor &atlas = impostors[num];
		atlas.impostors.remove(impostor);
		if(impostor->getPosition() >= 0) atlas.positions.append(impostor->getPosition());
	}
	impostor->setTexture(-1);
	impostor->setPosition(-1);
}

/*
 */
void Render::setImpostorTexture(ObjectImpostor *impostor,int size) {
	if(impostors.size() == 0) {
		release_impostor(impostor);
		return;
	}
	
	// the nearest tile size; a tie goes to the larger tiles
	int num = 0;
	int best = 1000000;
	for(int i = 0; i < impostors.size(); i++) {
		int difference = impostors[i].size - size;
		if(difference < 0) difference = -difference;
		if(difference < best) {
			best = difference;
			num = i;
		}
	}
	if(impostor->getTexture() == num) return;
	if(impostor->getTexture() != -1) release_impostor(impostor);
	
	RenderImpostor &atlas = impostors[num];
	if(atlas.positions.size()) {
		impostor->setTexture(num);
		impostor->setPosition(atlas.positions[atlas.positions.size() - 1]);
		atlas.positions.remove(atlas.positions.size() - 1,1);
		atlas.impostors.append(impostor);
		return;
	}
	
	// a full atlas takes the tile of the impostor out of view the longest
	ObjectImpostor *victim = nullptr;
	int victim_age = IMPOSTOR_FRAMES;
	for(Set<ObjectImpostor*>::Iterator it = atlas.impostors.begin(); it != atlas.impostors.end(); ++it) {
		int age = getFrameAge(it->key->frame);
		if(age > victim_age) {
			victim = it->key;
			victim_age = age;
		}
	}
	if(victim == nullptr) {
		impostor->setTexture(-1);
		impostor->setPosition(-1);
		return;
	}
	impostor->setTexture(num);
	impostor->setPosition(victim->getPosition());
	atlas.impostors.remove(victim);
	atlas.impostors.append(impostor);
	victim->setTexture(-1);
	victim->setPosition(-1);
}

/*
 */
void Render::releaseImpostorTexture(ObjectImpostor *impostor) {
	if(impostor->getTexture() == -1) return;
	release_impostor(impostor);
}
