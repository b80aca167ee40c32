/* ObjectGrass: a grass field in the scene graph (node type 27).
 *
 * Owns the field (made by the render back end), its GrassWorld and the
 * optional mask image whose channels give each slot's density. Blades find
 * their ground on the parent mesh or terrain when their cell is generated.
 *
 *   ObjectGrass.cpp       construction, parameters, mask, drawing
 *   ObjectGrassFile.cpp   world elements and states
 */

#ifndef __VELMORA_OBJECT_GRASS_H__
#define __VELMORA_OBJECT_GRASS_H__

#include "base/String.h"
#include "objects/Object.h"
#include "render/RenderManager.h"
#include "terrain/Grass.h"

class Image;
class ObjectGrass;

/* The mask and the ground of one grass object.
 */
class VELMORA_API GrassWorld : public GrassWorldBase {
	public:
		explicit GrassWorld(ObjectGrass *object) : object(object) { }
		virtual float getDensity(const vec3 &position,int slot);
		virtual vec4 getDensity(const vec3 &min,const vec3 &max);
		virtual int getIntersection(const vec3 &position,const vec3 &direction,Contact &contact);
	private:
		ObjectGrass *object;
};

/*
 */
class VELMORA_API ObjectGrass : public Object {
	public:
		ObjectGrass();
		virtual ~ObjectGrass();
		
		virtual Node *clone() const;
		ObjectGrass *copy(ObjectGrass *dest) const;
		
		Grass *getGrass() const { return grass.get(); }
		
		void setVariation(int v) { grass->setVariation(v); }
		int getVariation() const { return grass->getVariation(); }
		void setIntersection(int i) { grass->setIntersection(i); }
		int getIntersection() const { return grass->getIntersection(); }
		using Object::getIntersection;
		void setNumSlots(int n) { grass->setNumSlots(n); }
		int getNumSlots() const { return grass->getNumSlots(); }
		void setVisibleDistance(float d) { grass->setVisibleDistance(d); }
		float getVisibleDistance() const { return grass->getVisibleDistance(); }
		void setFadeDistance(float d) { grass->setFadeDistance(d); }
		float getFadeDistance() const { return grass->getFadeDistance(); }
		void setFadeAttenuation(float a) { grass->setFadeAttenuation(a); }
		float getFadeAttenuation() const { return grass->getFadeAttenuation(); }
		void setSizeX(float s) { grass->setSizeX(s); }
		float getSizeX() const { return grass->getSizeX(); }
		void setSizeY(float s) { grass->setSizeY(s); }
		float getSizeY() const { return grass->getSizeY(); }
		void setStep(float s) { grass->setStep(s); }
		float getStep() const { return grass->getStep(); }
		void setDensity(float d) { grass->setDensity(d); }
		float getDensity() const { return grass->getDensity(); }
		void setThreshold(float t) { grass->setThreshold(t); }
		float getThreshold() const { return grass->getThreshold(); }
		void setAngle(float a) { grass->setAngle(a); }
		float getAngle() const { return grass->getAngle(); }
		void setScale(const vec4 &mean,const vec4 &spread) { grass->setScale(mean,spread); }
		const vec4 &getScaleMean() const { return grass->getScaleMean(); }
		const vec4 &getScaleSpread() const { return grass->getScaleSpread(); }
		void setAspect(const vec4 &mean,const vec4 &spread) { grass->setAspect(mean,spread); }
		const vec4 &getAspectMean() const { return grass->getAspectMean(); }
		const vec4 &getAspectSpread() const { return grass->getAspectSpread(); }
		void setHeight(const vec4 &mean,const vec4 &spread) { grass->setHeight(mean,spread); }
		const vec4 &getHeightMean() const { return grass->getHeightMean(); }
		const vec4 &getHeightSpread() const { return grass->getHeightSpread(); }
		void setOffset(const vec4 &mean,const vec4 &spread) { grass->setOffset(mean,spread); }
		const vec4 &getOffsetMean() const { return grass->getOffsetMean(); }
		const vec4 &getOffsetSpread() const { return grass->getOffsetSpread(); }
		
		// the mask; the colour calls need one and log an error without it
		int setMaskImageName(const char *name);
		const char *getMaskImageName() const { return mask_image_name.get(); }
		Image *getMaskImage() const { return mask_image; }
		vec4 getMaskImageColor(int x,int y) const;
		void setMaskImageColor(int x,int y,const vec4 &color);
		int saveMaskImage() const;
		
		// Node and Object
		virtual void update(float ifps);
		virtual int isWorldBounds() const { return 1; }
		virtual const BoundBox &getBoundBox() const;
		virtual const BoundSphere &getBoundSphere() const;
		virtual void renderHandler();
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		virtual int getNumSurfaces() const { return 1; }
		virtual const char *getSurfaceName(int surface) const { return (surface == 0) ? "grass" : 0; }
		virtual int getNumTriangles(int surface) const { return (surface == 0) ? num_triangles : 0; }
		virtual const BoundBox &getBoundBox(int surface) const;
		virtual const BoundSphere &getBoundSphere(int surface) const;
		virtual int render(int pass,ObjectSurface *surface);
		virtual int render(int pass,const Light *light,ObjectSurface *surface);
		virtual int render(int pass,const BoundSphere &bs,ObjectSurface *surface);
		virtual int hasShadow() const { return 1; }
		virtual int renderShadow(int pass,ObjectSurface *surface);
		virtual int renderShadow(int pass,const Light *light,ObjectSurface *surface);
		virtual int renderShadow(int pass,const BoundSphere &bs,ObjectSurface *surface);
		virtual int hasQuery() const { return 1; }
		
	protected:
		virtual void update_transform();
		
	private:
		void update_grass();
		// kind: 0 main, 1 sphere, 2 shadow, 3 shadow in a sphere
		int render_pass(int kind,const BoundSphere *sphere);
		
		RenderPtr<Grass> grass;
		GrassWorld *world;
		String mask_image_name;
		Image *mask_image;
		int num_triangles;
};

#endif /* __VELMORA_OBJECT_GRASS_H__ */
