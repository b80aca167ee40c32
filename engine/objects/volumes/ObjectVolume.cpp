/* What the volume objects share: fade settings in worlds, the shared mesh
 * and the drawing of a run of chained surfaces.
 */

#include "base/Xml.h"
#include "engine/Engine.h"
#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "objects/volumes/ObjectVolume.h"
#include "render/Render.h"
#include "render/RenderManager.h"

/*
 */
void ObjectVolume::Fade::load(const Xml *xml) {
	// The setters bound what the world holds: a distance of -5 loads as 0, an attenuation of 0 as
	// 1e-6.
	if(xml->isChild("visible_distance")) setVisibleDistance(xml->getChild("visible_distance")->getFloatData());
	if(xml->isChild("fade_distance")) setFadeDistance(xml->getChild("fade_distance")->getFloatData());
	if(xml->isChild("fade_attenuation")) setFadeAttenuation(xml->getChild("fade_attenuation")->getFloatData());
}

void ObjectVolume::Fade::save(Xml *xml) const {
	xml->addChild("visible_distance")->setFloatData(visible_distance);
	xml->addChild("fade_distance")->setFloatData(fade_distance);
	xml->addChild("fade_attenuation")->setFloatData(fade_attenuation);
}

/*
 */
MeshDynamic *ObjectVolume::getMesh(RenderManagedPtr<MeshDynamic> &mesh,int mode,const char *name,const MeshDynamic::Attribute *attributes,int num_attributes) {
	MeshDynamic *m = mesh.get();
	// With no mesh yet and no render manager the result stays null, so callers must check it.
	if(m == nullptr && engine.render_manager) {
		mesh = engine.render_manager->createMeshDynamic(mode,name);
		m = mesh.get();
	}
	if(m && m->getNumVertexAttributes() != num_attributes) m->setVertexFormat(attributes,num_attributes);
	return m;
}

// The mesh is not enabled here; renderRun() does that before its first add.
void ObjectVolume::flushBatch(MeshDynamic *m,int limit) {
	// A batch of exactly limit vertices keeps waiting: at 8192, 2048 four-vertex quads stay
	// pending and 2049 are drawn.
	if(m->getNumVertex() <= limit) return;
	m->bind();
	m->flushSurface();
	int triangles = m->renderSurface();
	if(engine.render) {
		// Surfaces are left out, since renderRun() counts the whole run at its end.
		engine.render->addTriangles(triangles);
		engine.render->addDips(1);
	}
	// Without this the next draw would repeat the geometry just drawn.
	m->clearVertex();
	m->clearIndices();
}

int ObjectVolume::renderRun(Object *first,ObjectSurface *surface,MeshDynamic *m,AddFunc add) {
	m->clearVertex();
	m->clearIndices();
	m->bind();
	m->enable();
	// Added outside the walk, so a null surface still draws the first object and returns 1.
	add(first,first,m);
	int count = 1;
	// the walk stops at the first surface of another type or material
	for(ObjectSurface *s = surface ? surface->next : nullptr; s && s->type == surface->type && s->material == surface->material; s = s->next) {
		add(s->object,first,m);
		count++;
	}
	m->bind();
	m->flushSurface();
	// Covers only what is still pending; batches drawn by flushBatch() have added their own
	// triangles.
	int triangles = m->renderSurface();
	if(engine.render) {
		engine.render->addTriangles(triangles);
		engine.render->addSurfaces(count);
		engine.render->addDips(1);
	}
	m->disable();
	m->unbind();
	return count;
}
