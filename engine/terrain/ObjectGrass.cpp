/* ObjectGrass: construction, the mask, the ground and drawing.
 */

#include <math.h>

#include "base/Factory.h"
#include "base/Log.h"
#include "engine/Engine.h"
#include "image/Image.h"
#include "render/Render.h"
#include "render/RenderState.h"
#include "render/null/NULLGrass.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"
#include "terrain/ObjectGrass.h"
#include "terrain/ObjectTerrain.h"
#include "world/lights/Light.h"

/*
 */
static FactoryCreator<Node,ObjectGrass> object_grass_creator(Node::OBJECT_GRASS);

namespace {

// channels an 8-bit mask format has, 0 for any other format
int mask_channels(const Image *image) {
	switch(image->getFormat()) {
		case IMAGE_FORMAT_R8: return 1;
		case IMAGE_FORMAT_RG8: return 2;
		case IMAGE_FORMAT_RGB8: return 3;
		case IMAGE_FORMAT_RGBA8: return 4;
	}
	return 0;
}

} // namespace

/*
 */
ObjectGrass::ObjectGrass() : Object(OBJECT_GRASS), world(nullptr), mask_image(nullptr), num_triangles(0) {
	update_surfaces();
	Grass *field = (engine.render_manager) ? engine.render_manager->createGrass() : nullptr;
	if(field == nullptr) field = new NULLGrass();
	grass = field;
	world = new GrassWorld(this);
	grass->setWorld(world);
}

ObjectGrass::~ObjectGrass() {
	grass->setWorld(nullptr);
	delete world;
	world = nullptr;
	delete mask_image;
	mask_image = nullptr;
}

Node *ObjectGrass::clone() const {
	return copy(new ObjectGrass());
}

ObjectGrass *ObjectGrass::copy(ObjectGrass *dest) const {
	dest->setVariation(getVariation());
	dest->setIntersection(getIntersection());
	dest->setNumSlots(getNumSlots());
	dest->setVisibleDistance(getVisibleDistance());
	dest->setFadeDistance(getFadeDistance());
	dest->setFadeAttenuation(getFadeAttenuation());
	dest->setSizeX(getSizeX());
	dest->setSizeY(getSizeY());
	dest->setStep(getStep());
	dest->setDensity(getDensity());
	dest->setThreshold(getThreshold());
	dest->setAngle(getAngle());
	dest->setScale(getScaleMean(),getScaleSpread());
	dest->setAspect(getAspectMean(),getAspectSpread());
	dest->setHeight(getHeightMean(),getHeightSpread());
	dest->setOffset(getOffsetMean(),getOffsetSpread());
	dest->setMaskImageName(getMaskImageName());
	Object::copy(dest);
	return dest;
}

/******************************************************************************\
*
* Mask
*
\******************************************************************************/

/*
 */
int ObjectGrass::setMaskImageName(const char *name) {
	String value = (name) ? name : "";
	mask_image_name = value;
	delete mask_image;
	mask_image = nullptr;
	grass->clear();
	if(value.size() == 0) return 1;
	Image *image = new Image();
	int ok = 0;
	if(image->load(value.get()) == 0) {
		Log::error("ObjectGrass::setMaskImageName(): can't load \"%s\" image\n",value.get());
	} else if(image->getType() != IMAGE_2D) {
		Log::error("ObjectGrass::setMaskImageName(): bad image type \"%s\"\n",image->getTypeName());
	} else if(image->isCombinedFormat() && image->decombine() == 0) {
		Log::error("ObjectGrass::setMaskImageName(): can't decombine \"%s\" image\n",image->getFormatName());
	} else if(image->isCompressedFormat() && image->decompress() == 0) {
		Log::error("ObjectGrass::setMaskImageName(): can't decompress \"%s\" image\n",image->getFormatName());
	} else {
		ok = 1;
	}
	if(ok == 0) {
		delete image;
		mask_image_name.clear();
		return 0;
	}
	mask_image = image;
	return 1;
}

vec4 ObjectGrass::getMaskImageColor(int x,int y) const {
	if(mask_image == nullptr) {
		Log::error("ObjectGrass::getMaskImageColor(): mask image is not loaded\n");
		return vec4(0.0f,0.0f,0.0f,0.0f);
	}
	Image::Pixel p = mask_image->get2D(x,y);
	return vec4(p.i.r / 255.0f,p.i.g / 255.0f,p.i.b / 255.0f,p.i.a / 255.0f);
}

void ObjectGrass::setMaskImageColor(int x,int y,const vec4 &color) {
	if(mask_image == nullptr) {
		Log::error("ObjectGrass::setMaskImageColor(): mask image is not loaded\n");
		return;
	}
	int c[4];
	for(int i = 0; i < 4; i++) {
		float v = color[i] * 255.0f;
		v = floorf(v * 65536.0f + 0.5f) / 65536.0f;
		c[i] = (!(v > 0.0f)) ? 0 : (v >= 255.0f) ? 255 : (int)v;
	}
	mask_image->set2D(x,y,c[0],c[1],c[2],c[3]);
	grass->clear();
}

int ObjectGrass::saveMaskImage() const {
	if(mask_image == nullptr) {
		Log::error("ObjectGrass::saveMaskImage(): mask image is not loaded\n");
		return 0;
	}
	return mask_image->save(mask_image_name.get());
}

/*
 */
float GrassWorld::getDensity(const vec3 &position,int slot) {
	const Image *mask = object->getMaskImage();
	if(mask == nullptr) return 1.0f;
	if(slot < 0 || slot >= mask_channels(mask)) return 0.0f;
	Image::Pixel p = mask->get2D(position.x / object->getSizeX(),1.0f - position.y / object->getSizeY());
	return p.iv[slot] / 255.0f;
}

vec4 GrassWorld::getDensity(const vec3 &min,const vec3 &max) {
	const Image *mask = object->getMaskImage();
	if(mask == nullptr) return vec4(1.0f,1.0f,1.0f,1.0f);
	int channels = mask_channels(mask);
	if(channels == 0) return vec4(0.0f,0.0f,0.0f,0.0f);
	float w = (float)mask->getWidth();
	float h = (float)mask->getHeight();
	float sx = object->getSizeX();
	float sy = object->getSizeY();
	// truncated towards zero; far outside values stay within int
	auto trunc = [](float v) -> int { return (v > 1e9f) ? 1000000000 : (v < -1e9f) ? -1000000000 : (v == v) ? (int)v : 0; };
	int x0 = trunc(w * min.x / sx);
	int x1 = trunc(w * max.x / sx);
	int y0 = trunc((1.0f - max.y / sy) * h);
	int y1 = trunc((1.0f - min.y / sy) * h);
	if(x0 >= x1 || y0 >= y1) return vec4(0.0f,0.0f,0.0f,0.0f);
	double sum[4] = { 0.0, 0.0, 0.0, 0.0 };
	for(int y = y0; y < y1; y++) {
		for(int x = x0; x < x1; x++) {
			Image::Pixel p = mask->get2D(x,y);
			for(int c = 0; c < channels; c++) sum[c] += p.iv[c];
		}
	}
	double n = (double)(x1 - x0) * (y1 - y0) * 255.0;
	return vec4((float)(sum[0] / n),(float)(sum[1] / n),(float)(sum[2] / n),(float)(sum[3] / n));
}

int GrassWorld::getIntersection(const vec3 &position,const vec3 &direction,Contact &contact) {
	Node *parent = object->getParent();
	int type = (parent) ? parent->getType() : -1;
	if(type == Node::OBJECT_MESH || type == Node::OBJECT_MESH_DYNAMIC) {
		Object *o = static_cast<Object*>(parent);
		const mat4 &iworld = o->getIWorldTransform();
		vec3 p = iworld * position;
		vec3 d;
		mul3(d,iworld,direction);
		float r = o->getWorldBoundSphere().getRadius();
		vec3 p0 = p + d * r;
		vec3 p1 = p - d * r;
		int mask = object->getIntersectionMask(0);
		int found = 0;
		vec3 point,normal;
		for(int i = 0; i < o->getNumSurfaces(); i++) {
			if(o->isEnabled(i) == 0 || o->getIntersection(i) == 0) continue;
			if((o->getIntersectionMask(i) & mask) == 0) continue;
			vec3 hit,hit_normal;
			vec4 texcoord;
			if(o->getIntersection(p0,p1,hit,hit_normal,texcoord,i)) {
				point = hit;
				normal = hit_normal;
				p1 = hit;
				found = 1;
			}
		}
		if(found == 0) return 0;
		contact.point = o->getWorldTransform() * point;
		mul3(contact.normal,o->getWorldTransform(),normal);
		return 1;
	}
	if(type == Node::OBJECT_TERRAIN) {
		ObjectTerrain *terrain = static_cast<ObjectTerrain*>(parent);
		vec3 p = terrain->getIWorldTransform() * position;
		if(terrain->getHole(p.x,p.y)) return 0;
		float h = terrain->getHeight(p.x,p.y);
		vec3 n = terrain->getNormal(p.x,p.y);
		contact.point = terrain->getWorldTransform() * vec3(p.x,p.y,h);
		mul3(contact.normal,terrain->getWorldTransform(),n);
		return 1;
	}
	contact.point = position;
	contact.normal = direction;
	return 1;
}

/******************************************************************************\
*
* Update and drawing
*
\******************************************************************************/

/*
 */
void ObjectGrass::update(float ifps) {
	if(needUpdate() == 0) return;
	if(isLodEnabled(0)) grass->update();
	Node::update(ifps);
}

void ObjectGrass::update_transform() {
	Object::update_transform();
	grass->setTransform(getWorldTransform());
}

const BoundBox &ObjectGrass::getBoundBox() const { return grass->getBoundBox(); }
const BoundSphere &ObjectGrass::getBoundSphere() const { return grass->getBoundSphere(); }
const BoundBox &ObjectGrass::getBoundBox(int) const { return grass->getBoundBox(); }
const BoundSphere &ObjectGrass::getBoundSphere(int) const { return grass->getBoundSphere(); }

void ObjectGrass::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(1.0f,1.0f,1.0f,1.0f));
}

void ObjectGrass::update_grass() {
	RenderState *state = engine.render->getState();
	int id = state->findShaderParameter("s_grass_isize",173);
	if(id != -1) state->setShaderParameterFloat2(id,1.0f / getSizeX(),1.0f / getSizeY());
	id = state->findShaderParameter("s_grass_distance",174);
	if(id != -1) state->setShaderParameterFloat4(id,getVisibleDistance(),getFadeDistance(),1.0f / getVisibleDistance(),1.0f / getFadeDistance());
	id = state->findShaderParameter("s_grass_texcoord",175);
	if(id != -1) state->setShaderParameterFloat4(id,0.25f,1.0f / getNumSlots(),64.0f,256.0f / getNumSlots());
	state->flushStates();
}

int ObjectGrass::render_pass(int kind,const BoundSphere *sphere) {
	Render *render = engine.render;
	RenderRenderer *renderer = (render) ? render->getRenderer() : nullptr;
	if(renderer == nullptr) return 1;
	RenderState *state = render->getState();
	int cull = state->getPolygonCull();
	state->setPolygonCull(0);
	update_grass();
	const BoundFrustum &frustum = renderer->getBoundFrustum();
	const vec3 &camera = renderer->getCameraPosition();
	switch(kind) {
		case 0: num_triangles = grass->render(frustum); break;
		case 1: grass->render(*sphere,frustum); break;
		case 2: grass->renderShadow(camera,frustum); break;
		default: grass->renderShadow(camera,*sphere,frustum); break;
	}
	render->addTriangles(grass->getNumTriangles());
	render->addSurfaces(1);
	render->addDips(grass->getNumDips());
	state->setPolygonCull(cull);
	return 1;
}

int ObjectGrass::render(int,ObjectSurface *) { return render_pass(0,nullptr); }
int ObjectGrass::render(int,const BoundSphere &bs,ObjectSurface *) { return render_pass(1,&bs); }
int ObjectGrass::renderShadow(int,ObjectSurface *) { return render_pass(2,nullptr); }
int ObjectGrass::renderShadow(int,const BoundSphere &bs,ObjectSurface *) { return render_pass(3,&bs); }

int ObjectGrass::render(int pass,const Light *light,ObjectSurface *surface) {
	if(light == nullptr) return 0;
	return render(pass,light->getWorldBoundSphere(),surface);
}

int ObjectGrass::renderShadow(int pass,const Light *light,ObjectSurface *surface) {
	if(light == nullptr) return 0;
	return renderShadow(pass,light->getWorldBoundSphere(),surface);
}
