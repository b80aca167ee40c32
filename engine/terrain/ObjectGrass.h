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

// Puts a grass field into the scene graph as an object with a single surface. The parameter calls
// go straight through to the field, so the object keeps no second copy that could fall out of
// step. Questions about density and ground arrive through the GrassWorldBase interface, and
// GrassWorld answers them with the help of a pointer back to its object. What the object holds
// itself is the mask's name and image and a triangle count for the statistics.
class Image;
class ObjectGrass;

/* The mask and the ground of one grass object.
 */
class VELMORA_API GrassWorld : public GrassWorldBase {
	public:
		// Stores the bare pointer and takes no ownership, so the object has to outlive its world.
		explicit GrassWorld(ObjectGrass *object) : object(object) { }
		// Answers for one slot at one point. The overload below covers a whole box and returns a
		// vec4, four values from a single call.
		float getDensity(const vec3 &position,int slot) override;
		vec4 getDensity(const vec3 &min,const vec3 &max) override;
		int getIntersection(const vec3 &position,const vec3 &direction,Contact &contact) override;
	private:
		// Not owned: this class declares no destructor and releases nothing.
		ObjectGrass *object;
};

/*
 */
class VELMORA_API ObjectGrass : public Object {
	public:
		ObjectGrass();
		~ObjectGrass() override;
		
		Node *clone() const override;
		ObjectGrass *copy(ObjectGrass *dest) const;
		
		// The pointer is lent, not handed over. Changes made through it show up in the getters
		// below, since those read the field each time.
		Grass *getGrass() const { return grass.get(); }
		
		void setVariation(int v) { grass->setVariation(v); }
		int getVariation() const { return grass->getVariation(); }
		void setIntersection(int i) { grass->setIntersection(i); }
		// A getter of this name hides the base class overloads that take arguments. The using
		// declaration that follows brings them back; without it, calling them on an ObjectGrass
		// would not compile.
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
		// Mean and spread travel together here and in the next three setters. To change just one,
		// pass the current value of the other from its getter.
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
		// Points into the object's own string, so don't keep it across a change of the name.
		const char *getMaskImageName() const { return mask_image_name.get(); }
		Image *getMaskImage() const { return mask_image; }
		vec4 getMaskImageColor(int x,int y) const;
		void setMaskImageColor(int x,int y,const vec4 &color);
		int saveMaskImage() const;
		
		// Node and Object
		void update(float ifps) override;
		int isWorldBounds() const override { return 1; }
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		void renderHandler() override;
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		int getNumSurfaces() const override { return 1; }
		// Zero is the one valid index, in line with getNumSurfaces. Other indices give null here
		// and a count of 0 in getNumTriangles.
		const char *getSurfaceName(int surface) const override { return (surface == 0) ? "grass" : nullptr; }
		int getNumTriangles(int surface) const override { return (surface == 0) ? num_triangles : 0; }
		const BoundBox &getBoundBox(int surface) const override;
		const BoundSphere &getBoundSphere(int surface) const override;
		int render(int pass,ObjectSurface *surface) override;
		int render(int pass,const Light *light,ObjectSurface *surface) override;
		int render(int pass,const BoundSphere &bs,ObjectSurface *surface) override;
		int hasShadow() const override { return 1; }
		int renderShadow(int pass,ObjectSurface *surface) override;
		int renderShadow(int pass,const Light *light,ObjectSurface *surface) override;
		int renderShadow(int pass,const BoundSphere &bs,ObjectSurface *surface) override;
		int hasQuery() const override { return 1; }
		
	protected:
		void update_transform() override;
		
	private:
		// Takes no arguments, so it works from the object's own state.
		void update_grass();
		// kind: 0 main, 1 sphere, 2 shadow, 3 shadow in a sphere
		int render_pass(int kind,const BoundSphere *sphere);
		
		RenderPtr<Grass> grass;
		// A plain pointer, unlike the field above it, so its lifetime has to be managed by hand.
		GrassWorld *world;
		String mask_image_name;
		Image *mask_image;
		// Reported by getNumTriangles for surface 0.
		int num_triangles;
};

#endif /* __VELMORA_OBJECT_GRASS_H__ */
