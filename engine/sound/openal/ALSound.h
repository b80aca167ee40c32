/* ALSound: the sound root of the OpenAL back end.
 *
 * It reports the device, checks the required extensions, probes which EFX
 * features work and creates every AL source, filter, effect and effect slot
 * the back end will use: the renderer takes names from these pools and gives
 * them back. Every pooled source starts in the neutral state the renderer
 * leaves a source in, so a fresh voice is never placed at the world origin.
 */

#ifndef __VELMORA_AL_SOUND_H__
#define __VELMORA_AL_SOUND_H__

#include "base/Set.h"
#include "base/Vector.h"
#include "sound/Sound.h"

/*
 */
class ALSound : public Sound {
	public:
		ALSound();
		~ALSound() override;
		
		int hasEXTEfx() const { return ext_efx; }
		int hasEFXFilter() const { return efx_filter; }
		int hasEFXReverb() const { return efx_reverb; }
		int hasEAXReverb() const { return eax_reverb; }
		int getMaxSources() const { return sources.names.size(); }
		int getMaxEffectSlots() const { return effect_slots.names.size(); }
		int getMaxAuxiliarySends() const { return max_auxiliary_sends; }
		
		// a free name, earliest created first, or 0
		unsigned int getSourceID() { return sources.get(); }
		unsigned int getFilterID() { return filters.get(); }
		unsigned int getEffectID() { return effects.get(); }
		unsigned int getEffectSlotID() { return effect_slots.get(); }
		// 0 and names not handed out change nothing
		void releaseSourceID(unsigned int id) { sources.release(id); }
		void releaseFilterID(unsigned int id) { filters.release(id); }
		void releaseEffectID(unsigned int id) { effects.release(id); }
		void releaseEffectSlotID(unsigned int id) { effect_slots.release(id); }
		
		enum {
			MAX_SOURCES = 256,
			MAX_FILTERS = 256,
			MAX_EFFECTS = 16,
			MAX_EFFECT_SLOTS = 16,
		};
		
	private:
		struct Pool {
			Vector<unsigned int> names;
			Set<unsigned int> used;
			unsigned int get();
			void release(unsigned int id);
		};
		
		int check_extension(const char *name);
		int check_extension_context(const char *name);
		int require_extension(const char *name);
		int require_extension_context(const char *name);
		
		void probe_efx();
		void create_pools();
		
		int ext_efx;
		int efx_filter;
		int efx_reverb;
		int eax_reverb;
		int max_auxiliary_sends;
		Pool sources;
		Pool filters;
		Pool effects;
		Pool effect_slots;
};

#endif /* __VELMORA_AL_SOUND_H__ */
