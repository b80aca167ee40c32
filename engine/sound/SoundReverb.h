/* SoundReverb: a reverberation zone of the scene graph.
 *
 * An oriented box, placed by the node's transform, that carries one set of
 * reverb parameters. Its weight at a point is 1 deep inside, falls linearly
 * to 0 at the faces over the per-axis threshold distances, and is 0 outside.
 * Zones are found through the world's spatial queries only.
 */

#ifndef __VELMORA_SOUND_REVERB_H__
#define __VELMORA_SOUND_REVERB_H__

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Vec4.h"
#include "world/Node.h"

/*
 */
class VELMORA_API SoundReverb : public Node {
	public:
		// the reverb parameters in their stored order
		enum {
			// These values index both the parameter array and the table of keys, ranges and
			// defaults, so the two orders must match. State records store the bare array, so a
			// reorder changes what older records mean.
			GAIN = 0,
			GAIN_LF,
			GAIN_HF,
			ROOM_ROLLOFF,
			AIR_ABSORPTION,
			DENSITY,
			DIFFUSION,
			ECHO_TIME,
			ECHO_DEPTH,
			MODULATION_TIME,
			MODULATION_DEPTH,
			DECAY_TIME,
			DECAY_LF_RATIO,
			DECAY_HF_RATIO,
			REFLECTION_GAIN,
			REFLECTION_DELAY,
			LATE_REVERB_GAIN,
			LATE_REVERB_DELAY,
			NUM_PARAMETERS,
		};
		
		SoundReverb();
		explicit SoundReverb(const vec3 &size);
		~SoundReverb() override;
		
		// Negative components become 0. A box with a zero side has faces without area, whose
		// planes reject every point, so its weight is 0 everywhere.
		void setSize(const vec3 &size);
		const vec3 &getSize() const { return size; }
		// Distances are in world units, whatever the node's scale. With a side of 2 and a
		// threshold of 4 even the centre is only 1 from the face, so the weight peaks at 1 / 4 =
		// 0.25.
		void setThreshold(const vec3 &threshold);
		const vec3 &getThreshold() const { return threshold; }
		
		// by index, clamped into the parameter's range
		void setParameter(int num,float value);
		// Unlike setParameter, the index is not checked here.
		float getParameter(int num) const { return parameters[num]; }
		// The name is also the key of the world element; an index out of range gives null.
		static const char *getParameterName(int num);
		
		void setGain(float value) { setParameter(GAIN,value); }
		float getGain() const { return parameters[GAIN]; }
		void setGainLF(float value) { setParameter(GAIN_LF,value); }
		float getGainLF() const { return parameters[GAIN_LF]; }
		void setGainHF(float value) { setParameter(GAIN_HF,value); }
		float getGainHF() const { return parameters[GAIN_HF]; }
		void setRoomRolloff(float value) { setParameter(ROOM_ROLLOFF,value); }
		float getRoomRolloff() const { return parameters[ROOM_ROLLOFF]; }
		// The range starts at 0.892, so a value of 0.5 is stored as 0.892.
		void setAirAbsorption(float value) { setParameter(AIR_ABSORPTION,value); }
		float getAirAbsorption() const { return parameters[AIR_ABSORPTION]; }
		void setDensity(float value) { setParameter(DENSITY,value); }
		float getDensity() const { return parameters[DENSITY]; }
		void setDiffusion(float value) { setParameter(DIFFUSION,value); }
		float getDiffusion() const { return parameters[DIFFUSION]; }
		void setEchoTime(float value) { setParameter(ECHO_TIME,value); }
		float getEchoTime() const { return parameters[ECHO_TIME]; }
		void setEchoDepth(float value) { setParameter(ECHO_DEPTH,value); }
		float getEchoDepth() const { return parameters[ECHO_DEPTH]; }
		void setModulationTime(float value) { setParameter(MODULATION_TIME,value); }
		float getModulationTime() const { return parameters[MODULATION_TIME]; }
		void setModulationDepth(float value) { setParameter(MODULATION_DEPTH,value); }
		float getModulationDepth() const { return parameters[MODULATION_DEPTH]; }
		void setDecayTime(float value) { setParameter(DECAY_TIME,value); }
		float getDecayTime() const { return parameters[DECAY_TIME]; }
		void setDecayLFRatio(float value) { setParameter(DECAY_LF_RATIO,value); }
		float getDecayLFRatio() const { return parameters[DECAY_LF_RATIO]; }
		void setDecayHFRatio(float value) { setParameter(DECAY_HF_RATIO,value); }
		float getDecayHFRatio() const { return parameters[DECAY_HF_RATIO]; }
		void setReflectionGain(float value) { setParameter(REFLECTION_GAIN,value); }
		float getReflectionGain() const { return parameters[REFLECTION_GAIN]; }
		void setReflectionDelay(float value) { setParameter(REFLECTION_DELAY,value); }
		float getReflectionDelay() const { return parameters[REFLECTION_DELAY]; }
		void setLateReverbGain(float value) { setParameter(LATE_REVERB_GAIN,value); }
		float getLateReverbGain() const { return parameters[LATE_REVERB_GAIN]; }
		void setLateReverbDelay(float value) { setParameter(LATE_REVERB_DELAY,value); }
		float getLateReverbDelay() const { return parameters[LATE_REVERB_DELAY]; }
		
		// the weight in [0, 1]; a box is inside when every corner is
		float inside(const vec3 &point) const;
		// The smallest ratio over all corners and faces wins: a corner 0.5 inside the x face with
		// an x threshold of 2 limits the weight to 0.25, and one corner outside gives 0.
		// SoundScene sorts nested zones by this.
		float inside(const BoundBox &box) const;
		
		const vec3 *getCorners() const { return corners; }
		// World-space plane with its normal pointing in, so a point inside gives a value of at
		// least 0. An untransformed box of size 10 has (-1, 0, 0, 5) for +x.
		const vec4 &getPlane(int num) const { return planes[num]; }
		
		int isWorldBounds() const override;
		// Encloses the world-space corners, so a rotated zone fills only part of it; a hit still
		// needs inside().
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		
		void renderHandler() override;
		void renderVisualizer() override;
		
		// the threshold and the parameters; not the size
		SoundReverb *copy(SoundReverb *reverb) const;
		// The size goes through the constructor because copy() leaves it out.
		SoundReverb *clone() const override;
		
		// A missing element keeps the current value.
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		// All 24 floats are read before any is applied, so a short record leaves the zone
		// unchanged and returns 0.
		int restoreState(const Stream &stream) override;
		
	protected:
		void update_transform() override;
		
	private:
		void init(const vec3 &size);
		// Has to run after each change of size or transform, because inside() reads the planes and
		// not the size.
		void update_bounds();
		float inside(const vec3 *points,int count) const;
		
		vec3 size;
		// A component of 1e-6 or less means no fade on that axis.
		vec3 threshold;
		float parameters[NUM_PARAMETERS];
		vec3 corners[8];
		vec4 planes[6];
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_SOUND_REVERB_H__ */
