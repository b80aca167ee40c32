/* ALExt: the device, its one context, the EFX entry points, the multichannel
 * formats, the identification strings and the error lines.
 *
 * The EFX pointers carry the entry points' own names; they stay inside the
 * engine library so that they never stand in for the audio library's
 * exported functions.
 */

#ifndef __VELMORA_AL_EXT_H__
#define __VELMORA_AL_EXT_H__

#include "sound/openal/ALTypes.h"

#define VELMORA_AL_EFX_OBJECT(X,Kind) \
	X(void,alGen##Kind##s,(ALsizei n,ALuint *names)) \
	X(void,alDelete##Kind##s,(ALsizei n,const ALuint *names)) \
	X(ALboolean,alIs##Kind,(ALuint name)) \
	X(void,al##Kind##i,(ALuint name,ALenum param,ALint value)) \
	X(void,al##Kind##iv,(ALuint name,ALenum param,const ALint *values)) \
	X(void,al##Kind##f,(ALuint name,ALenum param,ALfloat value)) \
	X(void,al##Kind##fv,(ALuint name,ALenum param,const ALfloat *values)) \
	X(void,alGet##Kind##i,(ALuint name,ALenum param,ALint *value)) \
	X(void,alGet##Kind##iv,(ALuint name,ALenum param,ALint *values)) \
	X(void,alGet##Kind##f,(ALuint name,ALenum param,ALfloat *value)) \
	X(void,alGet##Kind##fv,(ALuint name,ALenum param,ALfloat *values))

#define VELMORA_AL_EFX(X) \
	VELMORA_AL_EFX_OBJECT(X,Effect) \
	VELMORA_AL_EFX_OBJECT(X,Filter) \
	VELMORA_AL_EFX_OBJECT(X,AuxiliaryEffectSlot)

#define VELMORA_AL_EFX_DECLARE(R,N,A) extern __attribute__((visibility("hidden"))) R (*N) A;
VELMORA_AL_EFX(VELMORA_AL_EFX_DECLARE)
#undef VELMORA_AL_EFX_DECLARE

// the multichannel 16-bit formats; 0 when the library lacks one
extern int AL_FORMAT_QUAD16;
extern int AL_FORMAT_51CHN16;
extern int AL_FORMAT_61CHN16;
extern int AL_FORMAT_71CHN16;

/*
 */
class ALExt {
	public:
		ALExt() { }
		
		// 1 with the default device open and its context current
		static int init();
		static int shutdown();
		
		static int isInitialized();
		// every EFX entry point was found
		static int isEfxComplete();
		static ALCdevice *getDevice();
		static ALCcontext *getContext();
		static const char *getVendor();
		static const char *getRenderer();
		static const char *getVersion();
		static const char *getExtensions();
		static const char *getExtensionsContext();
		
		static int checkExtension(const char *name);
		static int checkExtensionContext(const char *name);
		
		// log every pending error; 1 when there was one
		static int error();
		static int errorContext();
		
		enum { NUM_EFX_FUNCTIONS = 33 };
};

#endif /* __VELMORA_AL_EXT_H__ */
