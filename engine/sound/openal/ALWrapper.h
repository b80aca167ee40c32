/* ALWrapper: the audio library, opened by name at run time.
 *
 * Every core entry point is bound by name into a pointer named "dl" and the
 * entry point's name. A missing one is only warned about; isComplete() tells
 * whether every entry point the back end calls was found (the capture
 * functions are never called).
 */

#ifndef __VELMORA_AL_WRAPPER_H__
#define __VELMORA_AL_WRAPPER_H__

#include "sound/openal/ALTypes.h"

// return type, name, arguments, 1 when the back end calls it
#define VELMORA_AL_CORE(X) \
	X(ALCcontext*,alcCreateContext,(ALCdevice *device,const ALCint *attributes),1) \
	X(ALCboolean,alcMakeContextCurrent,(ALCcontext *context),1) \
	X(void,alcProcessContext,(ALCcontext *context),0) \
	X(void,alcSuspendContext,(ALCcontext *context),0) \
	X(void,alcDestroyContext,(ALCcontext *context),1) \
	X(ALCcontext*,alcGetCurrentContext,(void),0) \
	X(ALCdevice*,alcGetContextsDevice,(ALCcontext *context),0) \
	X(ALCdevice*,alcOpenDevice,(const ALCchar *name),1) \
	X(ALCboolean,alcCloseDevice,(ALCdevice *device),1) \
	X(ALCenum,alcGetError,(ALCdevice *device),1) \
	X(ALCboolean,alcIsExtensionPresent,(ALCdevice *device,const ALCchar *name),1) \
	X(void*,alcGetProcAddress,(ALCdevice *device,const ALCchar *name),0) \
	X(ALCenum,alcGetEnumValue,(ALCdevice *device,const ALCchar *name),0) \
	X(const ALCchar*,alcGetString,(ALCdevice *device,ALCenum param),1) \
	X(void,alcGetIntegerv,(ALCdevice *device,ALCenum param,ALCsizei size,ALCint *values),1) \
	X(ALCdevice*,alcCaptureOpenDevice,(const ALCchar *name,ALCuint frequency,ALCenum format,ALCsizei size),0) \
	X(ALCboolean,alcCaptureCloseDevice,(ALCdevice *device),0) \
	X(void,alcCaptureStart,(ALCdevice *device),0) \
	X(void,alcCaptureStop,(ALCdevice *device),0) \
	X(void,alcCaptureSamples,(ALCdevice *device,ALCvoid *buffer,ALCsizei samples),0) \
	X(void,alEnable,(ALenum capability),0) \
	X(void,alDisable,(ALenum capability),0) \
	X(ALboolean,alIsEnabled,(ALenum capability),0) \
	X(const ALchar*,alGetString,(ALenum param),1) \
	X(void,alGetBooleanv,(ALenum param,ALboolean *values),0) \
	X(void,alGetIntegerv,(ALenum param,ALint *values),0) \
	X(void,alGetFloatv,(ALenum param,ALfloat *values),0) \
	X(void,alGetDoublev,(ALenum param,ALdouble *values),0) \
	X(ALboolean,alGetBoolean,(ALenum param),0) \
	X(ALint,alGetInteger,(ALenum param),0) \
	X(ALfloat,alGetFloat,(ALenum param),0) \
	X(ALdouble,alGetDouble,(ALenum param),0) \
	X(ALenum,alGetError,(void),1) \
	X(ALboolean,alIsExtensionPresent,(const ALchar *name),1) \
	X(void*,alGetProcAddress,(const ALchar *name),1) \
	X(ALenum,alGetEnumValue,(const ALchar *name),1) \
	X(void,alListenerf,(ALenum param,ALfloat value),1) \
	X(void,alListener3f,(ALenum param,ALfloat v0,ALfloat v1,ALfloat v2),1) \
	X(void,alListenerfv,(ALenum param,const ALfloat *values),1) \
	X(void,alListeneri,(ALenum param,ALint value),0) \
	X(void,alListener3i,(ALenum param,ALint v0,ALint v1,ALint v2),0) \
	X(void,alListeneriv,(ALenum param,const ALint *values),0) \
	X(void,alGetListenerf,(ALenum param,ALfloat *value),0) \
	X(void,alGetListener3f,(ALenum param,ALfloat *v0,ALfloat *v1,ALfloat *v2),0) \
	X(void,alGetListenerfv,(ALenum param,ALfloat *values),0) \
	X(void,alGetListeneri,(ALenum param,ALint *value),0) \
	X(void,alGetListener3i,(ALenum param,ALint *v0,ALint *v1,ALint *v2),0) \
	X(void,alGetListeneriv,(ALenum param,ALint *values),0) \
	X(void,alGenSources,(ALsizei n,ALuint *sources),1) \
	X(void,alDeleteSources,(ALsizei n,const ALuint *sources),1) \
	X(ALboolean,alIsSource,(ALuint source),1) \
	X(void,alSourcef,(ALuint source,ALenum param,ALfloat value),1) \
	X(void,alSource3f,(ALuint source,ALenum param,ALfloat v0,ALfloat v1,ALfloat v2),1) \
	X(void,alSourcefv,(ALuint source,ALenum param,const ALfloat *values),0) \
	X(void,alSourcei,(ALuint source,ALenum param,ALint value),1) \
	X(void,alSource3i,(ALuint source,ALenum param,ALint v0,ALint v1,ALint v2),1) \
	X(void,alSourceiv,(ALuint source,ALenum param,const ALint *values),0) \
	X(void,alGetSourcef,(ALuint source,ALenum param,ALfloat *value),1) \
	X(void,alGetSource3f,(ALuint source,ALenum param,ALfloat *v0,ALfloat *v1,ALfloat *v2),0) \
	X(void,alGetSourcefv,(ALuint source,ALenum param,ALfloat *values),0) \
	X(void,alGetSourcei,(ALuint source,ALenum param,ALint *value),1) \
	X(void,alGetSource3i,(ALuint source,ALenum param,ALint *v0,ALint *v1,ALint *v2),0) \
	X(void,alGetSourceiv,(ALuint source,ALenum param,ALint *values),0) \
	X(void,alSourcePlayv,(ALsizei n,const ALuint *sources),0) \
	X(void,alSourceStopv,(ALsizei n,const ALuint *sources),0) \
	X(void,alSourceRewindv,(ALsizei n,const ALuint *sources),0) \
	X(void,alSourcePausev,(ALsizei n,const ALuint *sources),0) \
	X(void,alSourcePlay,(ALuint source),1) \
	X(void,alSourceStop,(ALuint source),1) \
	X(void,alSourceRewind,(ALuint source),0) \
	X(void,alSourcePause,(ALuint source),0) \
	X(void,alSourceQueueBuffers,(ALuint source,ALsizei n,const ALuint *buffers),1) \
	X(void,alSourceUnqueueBuffers,(ALuint source,ALsizei n,ALuint *buffers),1) \
	X(void,alGenBuffers,(ALsizei n,ALuint *buffers),1) \
	X(void,alDeleteBuffers,(ALsizei n,const ALuint *buffers),1) \
	X(ALboolean,alIsBuffer,(ALuint buffer),1) \
	X(void,alBufferData,(ALuint buffer,ALenum format,const ALvoid *data,ALsizei size,ALsizei frequency),1) \
	X(void,alBufferf,(ALuint buffer,ALenum param,ALfloat value),0) \
	X(void,alBuffer3f,(ALuint buffer,ALenum param,ALfloat v0,ALfloat v1,ALfloat v2),0) \
	X(void,alBufferfv,(ALuint buffer,ALenum param,const ALfloat *values),0) \
	X(void,alBufferi,(ALuint buffer,ALenum param,ALint value),0) \
	X(void,alBuffer3i,(ALuint buffer,ALenum param,ALint v0,ALint v1,ALint v2),0) \
	X(void,alBufferiv,(ALuint buffer,ALenum param,const ALint *values),0) \
	X(void,alGetBufferf,(ALuint buffer,ALenum param,ALfloat *value),0) \
	X(void,alGetBuffer3f,(ALuint buffer,ALenum param,ALfloat *v0,ALfloat *v1,ALfloat *v2),0) \
	X(void,alGetBufferfv,(ALuint buffer,ALenum param,ALfloat *values),0) \
	X(void,alGetBufferi,(ALuint buffer,ALenum param,ALint *value),0) \
	X(void,alGetBuffer3i,(ALuint buffer,ALenum param,ALint *v0,ALint *v1,ALint *v2),0) \
	X(void,alGetBufferiv,(ALuint buffer,ALenum param,ALint *values),0) \
	X(void,alDopplerFactor,(ALfloat value),1) \
	X(void,alDopplerVelocity,(ALfloat value),0) \
	X(void,alSpeedOfSound,(ALfloat value),1) \
	X(void,alDistanceModel,(ALenum model),1)

// Turns one row into a declaration: the row for alSourcePlay gives extern void (*dlalSourcePlay)
// (ALuint source);. The arguments column brings its own parentheses, so it can follow the
// pointer's name as it stands. The last column is not used here; ALWrapper.cpp stores it for
// isComplete(). The prefix keeps the pointers apart from the names the library itself exports.
#define VELMORA_AL_DECLARE(R,N,A,C) extern R (*dl##N) A;
// ALWrapper.cpp defines these pointers from the same table, so a changed signature reaches
// declaration and definition together. They start as null, and an entry point the library lacks
// stays null after init(), so a call through one is valid only once the library is open and the
// name was found. EFX functions such as alFilteri have no row here, and isComplete() says nothing
// about them.
VELMORA_AL_CORE(VELMORA_AL_DECLARE)
#undef VELMORA_AL_DECLARE

/*
 */
class ALWrapper {
	public:
		// An instance holds no data: the functions are static and the library handle lives in
		// ALWrapper.cpp, so the whole program shares one opened library.
		ALWrapper() { }
		
		// 1 when the library opened, even with entry points missing
		static int init();
		// Returns 1 even when nothing was open, and a second call does nothing, since the first
		// one clears the handle. Contexts and devices have to be destroyed and closed before it,
		// because dlalcDestroyContext and dlalcCloseDevice lead into the library that is let go
		// here. A later init() opens the library again and binds every pointer anew.
		static int shutdown();
		
		// Tells only that a handle is held, between a successful init() and shutdown(). If the
		// library opened without alcCaptureStart, marked 0 in the table, both this and
		// isComplete() return 1; without alSourcePlay, marked 1, this still returns 1 but
		// isComplete() returns 0. When the back end begins to call a row marked 0, its mark has to
		// become 1, or isComplete() would accept a library in which that pointer is null.
		static int isLoaded();
		// every entry point the back end calls was found
		static int isComplete();
		
		// The number of rows in VELMORA_AL_CORE: 20 with the alc prefix and 73 with al make 93. A
		// static_assert in ALWrapper.cpp compares it with the size of the function table, so
		// adding or removing a row without changing this number stops the build; one more row
		// makes it 94.
		enum { NUM_FUNCTIONS = 93 };
};

#endif /* __VELMORA_AL_WRAPPER_H__ */
