/* Decal: the base of the decal nodes (omni, projected, orthographic).
 *
 * Holds the settings the three kinds share (masks, offset, life and fade
 * times, material) and the object decals it made and still owns; release
 * hands them to their surfaces, clear deletes them. The kinds compute their
 * projections and call create_decal, which clips the triangles of the
 * objects in the volume into records.
 *
 *   Decal.cpp          - settings, the owned list, copy, persistence
 *   DecalProjection.cpp - create_decal
 */

#ifndef __VELMORA_DECAL_H__
#define __VELMORA_DECAL_H__

#include "base/Vector.h"
#include "world/Node.h"

class ObjectDecal;
class Object;
class Material;

/*
 */
class VELMORA_API Decal : public Node {
	public:
		explicit Decal(int type);
		~Decal() override;
		
		void setDecalMask(int mask) { decal_mask = mask; }
		int getDecalMask() const { return decal_mask; }
		void setLightMask(int mask) { light_mask = mask; }
		int getLightMask() const { return light_mask; }
		void setOffset(float o) { offset = (o > 0.0f) ? o : 0.0f; }
		float getOffset() const { return offset; }
		void setLifeTime(float time) { life_time = time; }
		float getLifeTime() const { return life_time; }
		void setFadeTime(float time) { fade_time = (time > 0.0f) ? time : 0.0f; }
		float getFadeTime() const { return fade_time; }
		// by name through the material manager; an unknown name clears it
		void setMaterial(const char *name);
		Material *getMaterial() const { return material; }
		const char *getMaterialName() const;
		
		int getNumObjectDecals() const { return object_decals.size(); }
		// refreshed for this frame
		ObjectDecal *getObjectDecal(int num) const;
		
		// kept by the object decals themselves
		void addObjectDecal(ObjectDecal *decal) { object_decals.append(decal); }
		void removeObjectDecal(ObjectDecal *decal);
		
		// records for one projection, in the node's own space
		void create_decal(const mat4 &projection);
		
		void renderHandler() override;
		void renderVisualizer() override;
		
		virtual void clear();
		virtual void create();
		virtual void release();
		
		Decal *copy(Decal *decal) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		int saveHierarchy(const Stream &stream) const override;
		int restoreHierarchy(const Stream &stream) override;
		
		// the material manager calls it before it deletes a material
		static void clearDecalMaterial(Material *material);
		// an object going away takes the records decal nodes own on it
		static void clearObjectDecals(Object *object);
		
	private:
		int decal_mask;
		int light_mask;
		float offset;
		float life_time;
		float fade_time;
		Material *material;
		Vector<ObjectDecal*> object_decals;
		
		// every live decal node, for the two static walks
		static Vector<Decal*> nodes;
};

#endif /* __VELMORA_DECAL_H__ */
