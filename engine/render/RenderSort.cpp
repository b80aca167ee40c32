/* RenderSort: keyed sorts, light grouping and pass chains.
 */

#include <math.h>

#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "math/BoundSphere.h"
#include "math/Sort.h"
#include "objects/Object.h"
#include "objects/decals/ObjectDecal.h"
#include "objects/ObjectImpostor.h"
#include "objects/ObjectSurface.h"
#include "render/Render.h"
#include "render/RenderSort.h"
#include "render/Shader.h"
#include "render/materials/Material.h"
#include "world/lights/Light.h"
#include "world/lights/LightProb.h"

/******************************************************************************\
*
* Scratch vectors
*
\******************************************************************************/

Vector<SurfaceShaderCompare::Compare> SurfaceShaderCompare::compares;
Vector<SurfaceShaderCompare::Compare*> SurfaceShaderCompare::pointers;
Vector<SurfaceTransparentCompare::Compare> SurfaceTransparentCompare::compares;
Vector<SurfaceTransparentCompare::Compare*> SurfaceTransparentCompare::pointers;
Vector<DecalShaderCompare::Compare> DecalShaderCompare::compares;
Vector<DecalShaderCompare::Compare*> DecalShaderCompare::pointers;
Vector<LightCompare::Compare> LightCompare::compares;
Vector<LightCompare::Compare*> LightCompare::pointers;
Vector<LightProbCompare::Compare> LightProbCompare::compares;
Vector<LightProbCompare::Compare*> LightProbCompare::pointers;

namespace {

template <class C> void init_scratch(int num) {
	C::compares.allocate(num);
	C::pointers.allocate(num);
}

template <class C> void shutdown_scratch() {
	C::compares.destroy();
	C::pointers.destroy();
}

/* Grown to twice the count when too small, never shrunk: once the largest
 * list has been seen a sort allocates nothing. Pointer i points at record i.
 */
template <class C> void prepare_scratch(int num) {
	C::compares.reserve(num);
	C::pointers.reserve(num);
	C::compares.resize(num);
	C::pointers.resize(num);
	for(int i = 0; i < num; i++) C::pointers[i] = &C::compares[i];
}

// shader id in the high half, material id in the low half
int get_shader_word(Shader *shader,Material *material) {
	int word = shader ? (int)((unsigned int)shader->getID() << 16) : 0;
	return word | (material ? (material->getID() & 0xffff) : 0);
}

template <class T> inline int compare_ascending(T a,T b) {
	if(a < b) return 1;
	if(a > b) return -1;
	return 0;
}

} // namespace

void InitLight() { init_scratch<LightCompare>(128); }
void InitLightProb() { init_scratch<LightProbCompare>(128); }
void InitSurfaceShader() { init_scratch<SurfaceShaderCompare>(1024); }
void InitSurfaceTrasparent() { init_scratch<SurfaceTransparentCompare>(1024); }
void InitDecalShader() { init_scratch<DecalShaderCompare>(1024); }
void ShutdownLight() { shutdown_scratch<LightCompare>(); }
void ShutdownLightProb() { shutdown_scratch<LightProbCompare>(); }
void ShutdownSurfaceShader() { shutdown_scratch<SurfaceShaderCompare>(); }
void ShutdownSurfaceTrasparent() { shutdown_scratch<SurfaceTransparentCompare>(); }
void ShutdownDecalShader() { shutdown_scratch<DecalShaderCompare>(); }

/******************************************************************************\
*
* Comparators: positive when the first record comes first
*
\******************************************************************************/

int SurfaceShaderCompare::operator()(const Compare *c0,const Compare *c1) const {
	if(c0->order != c1->order) return compare_ascending(c0->order,c1->order);
	if(c0->shader != c1->shader) return compare_ascending(c0->shader,c1->shader);
	if(c0->resource != c1->resource) return compare_ascending(c0->resource,c1->resource);
	return compare_ascending(c0->distance,c1->distance);
}

/* Distances within a relative tolerance count as equal, so surfaces at one
 * place keep their sequence instead of flickering with rounding.
 */
int SurfaceTransparentCompare::operator()(const Compare *c0,const Compare *c1) const {
	if(c0->order != c1->order) return compare_ascending(c0->order,c1->order);
	float a = c0->distance;
	float b = c1->distance;
	if(fabsf(a - b) >= 1e-6f * (fabsf(a) + fabsf(b) + 1.0f)) return compare_ascending(b,a);
	if(c0->sequence != c1->sequence) return compare_ascending(c0->sequence,c1->sequence);
	return compare_ascending(c1->blend,c0->blend);
}

int DecalShaderCompare::operator()(const Compare *c0,const Compare *c1) const {
	if(c0->order != c1->order) return compare_ascending(c0->order,c1->order);
	if(c0->shader != c1->shader) return compare_ascending(c0->shader,c1->shader);
	return compare_ascending(c1->age,c0->age);
}

// a less-than predicate: world, projected, omni, spot; then mask and x
int LightCompare::operator()(const Compare *c0,const Compare *c1) const {
	if(c0->type != c1->type) return c0->type > c1->type;
	if(c0->mask != c1->mask) return c0->mask < c1->mask;
	return c0->sphere[0] < c1->sphere[0];
}

int LightProbCompare::operator()(const Compare *c0,const Compare *c1) const {
	return compare_ascending(c1->size,c0->size);
}

/******************************************************************************\
*
* Surfaces and decals
*
\******************************************************************************/

/* Blocks of 1024 bound the work; within a block surfaces of one shader,
 * material and geometry become neighbours.
 */
void SortSurfaceShader(Vector<ObjectSurface*> &surfaces,int pass) {
	typedef SurfaceShaderCompare C;
	int num = surfaces.size();
	prepare_scratch<C>(num);
	for(int i = 0; i < num; i++) {
		ObjectSurface *s = surfaces[i];
		C::Compare &c = C::compares[i];
		c.order = s->material ? s->material->getOrder() : 0;
		c.shader = get_shader_word(s->getShader(pass),s->material);
		c.resource = (int)((unsigned int)s->resource << 16) | (s->surface & 0xffff);
		c.distance = s->object->getRenderDistance();
	}
	for(int begin = 0; begin < num; begin += 1024) {
		int count = (num - begin < 1024) ? num - begin : 1024;
		if(count < 2) break;
		quick_double_sort_2(C::pointers.get() + begin,surfaces.get() + begin,count,C());
	}
}

void SortSurfaceTransparent(Vector<ObjectSurface*> &surfaces,const vec3 &camera) {
	typedef SurfaceTransparentCompare C;
	int num = surfaces.size();
	prepare_scratch<C>(num);
	for(int i = 0; i < num; i++) {
		ObjectSurface *s = surfaces[i];
		Object *o = s->object;
		C::Compare &c = C::compares[i];
		c.order = (s->material ? s->material->getOrder() : 0) + o->getOrder(camera,s->surface);
		c.sequence = o->getSequence(camera,s->surface);
		c.distance = o->getDistance(camera,s->surface);
		c.blend = (s->material && s->material->getBlendDestFunc() == 2) ? 0 : 1;
	}
	if(num > 1) quick_double_sort_2(C::pointers.get(),surfaces.get(),num,C());
}

void SortDecalShader(Vector<ObjectDecal*> &decals,int pass) {
	typedef DecalShaderCompare C;
	double time = engine.game ? engine.game->getTime() : 0.0;
	int num = decals.size();
	prepare_scratch<C>(num);
	for(int i = 0; i < num; i++) {
		ObjectDecal *d = decals[i];
		C::Compare &c = C::compares[i];
		c.order = d->getMaterial() ? d->getMaterial()->getOrder() : 0;
		c.shader = get_shader_word(d->getShader(pass),d->getMaterial());
		c.age = (float)(time - d->getInitTime());
	}
	if(num > 1) quick_double_sort_2(C::pointers.get(),decals.get(),num,C());
}

/******************************************************************************\
*
* Lights
*
\******************************************************************************/

/* After sorting, each spot light takes up to three nearby spot lights of its
 * mask that follow it (overlapping ones at once), so the renderer lights a
 * group of four in one pass; the members come first, the head last.
 */
void SortLight(Vector<Light*> &lights) {
	typedef LightCompare C;
	int num = lights.size();
	prepare_scratch<C>(num);
	for(int i = 0; i < num; i++) {
		Light *light = lights[i];
		const BoundSphere &bs = light->getWorldBoundSphere();
		C::Compare &c = C::compares[i];
		c.type = light->getType();
		c.mask = light->getLightMask();
		c.radius = bs.getRadius();
		c.sphere[0] = bs.getCenter().x;
		c.sphere[1] = bs.getCenter().y;
		c.sphere[2] = bs.getCenter().z;
		c.sphere[3] = bs.getRadius();
		c.light = light;
	}
	if(num < 2) return;
	quick_sort(C::pointers.get(),num,C());
	
	Vector<C::Compare*> &records = C::pointers;
	lights.clear();
	for(int i = 0; i < records.size(); i++) {
		const C::Compare *head = records[i];
		if(head->type != Node::LIGHT_SPOT) {
			lights.append(head->light);
			continue;
		}
		for(int k = 0; k < 3; k++) {
			int nearest = -1;
			float bound = 1e8f;
			// sorted by kind and mask: the candidates follow the head
			for(int j = i + 1; j < records.size(); j++) {
				const C::Compare *c = records[j];
				if(c->type != Node::LIGHT_SPOT || c->mask != head->mask) break;
				float dx = c->sphere[0] - head->sphere[0];
				float dy = c->sphere[1] - head->sphere[1];
				float dz = c->sphere[2] - head->sphere[2];
				float d2 = dx * dx + dy * dy + dz * dz;
				if(d2 >= bound) continue;
				bound = d2;
				nearest = j;
				float r = c->sphere[3] + head->sphere[3];
				if(d2 < r * r) break;
			}
			if(nearest == -1) break;
			lights.append(records[nearest]->light);
			records.remove(nearest,1);
		}
		lights.append(head->light);
	}
}

void SortLightProb(Vector<Light*> &lights) {
	typedef LightProbCompare C;
	int num = lights.size();
	prepare_scratch<C>(num);
	for(int i = 0; i < num; i++) {
		C::Compare &c = C::compares[i];
		c.size = 0.0f;
		if(lights[i]->getType() == Node::LIGHT_PROB) {
			const vec3 &r = static_cast<LightProb*>(lights[i])->getRadius();
			c.size = r.x + r.y + r.z;
		}
	}
	if(num > 1) quick_double_sort_2(C::pointers.get(),lights.get(),num,C());
}

/******************************************************************************\
*
* Impostors
*
\******************************************************************************/

namespace {

struct ImpostorRenderCompare {
	int operator()(const ObjectImpostor *i0,const ObjectImpostor *i1) const { return i0->getRenderFrame() < i1->getRenderFrame(); }
};

struct ImpostorTextureCompare {
	int operator()(const ObjectImpostor *i0,const ObjectImpostor *i1) const { return i0->getTexture() < i1->getTexture(); }
};

struct ImpostorDistanceCompare {
	int operator()(const ObjectImpostor *i0,const ObjectImpostor *i1) const { return i0->getObject()->getRenderDistance() < i1->getObject()->getRenderDistance(); }
};

} // namespace

void SortImpostorRender(Vector<ObjectImpostor*> &impostors) {
	quick_sort(impostors.get(),impostors.size(),ImpostorRenderCompare());
}

void SortImpostorTexture(Vector<ObjectImpostor*> &impostors) {
	quick_sort(impostors.get(),impostors.size(),ImpostorTextureCompare());
}

void SortImpostorDistance(Vector<ObjectImpostor*> &impostors) {
	quick_sort(impostors.get(),impostors.size(),ImpostorDistanceCompare());
}

/******************************************************************************\
*
* Chains
*
\******************************************************************************/

/* Objects that build geometry per frame see the run of their surfaces first,
 * so one create call can serve several surfaces; then every surface with a
 * shader is chained for drawing.
 */
void MakeSurfaceChain(Vector<ObjectSurface*> &surfaces,int pass) {
	VectorStack<ObjectSurface*,1024> created;
	ObjectSurface *prev = nullptr;
	for(int i = 0; i < surfaces.size(); i++) {
		ObjectSurface *s = surfaces[i];
		if(s->getShader(pass) == nullptr || s->has_create == 0) continue;
		s->prev = prev;
		if(prev) prev->next = s;
		prev = s;
		created.append(s);
	}
	if(prev) prev->next = nullptr;
	
	int skip = 0;
	for(int i = 0; i < created.size(); i++) {
		if(skip) {
			skip--;
			continue;
		}
		ObjectSurface *s = created[i];
		skip = s->object->create(s) - 1;
		if(skip < 0) skip = 0;
	}
	
	prev = nullptr;
	for(int i = 0; i < surfaces.size(); i++) {
		ObjectSurface *s = surfaces[i];
		if(s->getShader(pass) == nullptr) continue;
		s->prev = prev;
		if(prev) prev->next = s;
		prev = s;
	}
	if(prev) prev->next = nullptr;
}

void MakeDecalChain(Vector<ObjectDecal*> &decals,int pass) {
	ObjectDecal *prev = nullptr;
	for(int i = 0; i < decals.size(); i++) {
		ObjectDecal *d = decals[i];
		if(d->getShader(pass) == nullptr) continue;
		d->setPrev(prev);
		if(prev) prev->setNext(d);
		prev = d;
	}
	if(prev) prev->setNext(nullptr);
}

void MakeImpostorChain(Vector<ObjectImpostor*> &impostors) {
	for(int i = 0; i < impostors.size(); i++) {
		impostors[i]->setNext((i + 1 < impostors.size()) ? impostors[i + 1] : nullptr);
	}
}

/******************************************************************************\
*
* Tessellation
*
\******************************************************************************/

/* The change goes to the surface's own copy of the material, so other
 * surfaces of the material keep theirs; the cleared shader cache picks the
 * variant of the new state on the next lookup.
 */
void UpdateTessellation(Vector<ObjectSurface*> &surfaces,const vec3 &camera) {
	if(engine.render == nullptr || engine.render->getTessellation() == 0) return;
	for(int i = 0; i < surfaces.size(); i++) {
		ObjectSurface *s = surfaces[i];
		Material *material = s->material;
		if(material == nullptr) continue;
		int state = material->findState("tessellation",0);
		if(state == -1) continue;
		int wanted = (material->getTessellationFactor() > 1.0f && s->object->getDistance(camera,s->surface) < material->getTessellationDistance());
		int current = (material->getState(state) != 0);
		if(current == wanted) continue;
		Material *own = s->getMaterialInherit();
		if(own == nullptr) continue;
		own->setState(state,wanted);
		s->setShader(nullptr);
	}
}
