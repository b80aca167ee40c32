/* ALTypes: the few types, enums and entry points of the audio library that
 * the OpenAL back end uses, declared here because the library is opened at
 * run time and never linked. Values are those of the library's interface
 * version 1.1 with the EFX extension.
 */

#ifndef __VELMORA_AL_TYPES_H__
#define __VELMORA_AL_TYPES_H__

typedef char ALboolean;
typedef char ALchar;
typedef int ALint;
typedef unsigned int ALuint;
typedef int ALsizei;
typedef int ALenum;
typedef float ALfloat;
typedef double ALdouble;
typedef void ALvoid;

typedef char ALCboolean;
typedef char ALCchar;
typedef int ALCint;
typedef unsigned int ALCuint;
typedef int ALCsizei;
typedef int ALCenum;
typedef void ALCvoid;

struct ALCdevice;
struct ALCcontext;

// strings and errors
enum {
	AL_NO_ERROR = 0,
	AL_INVALID_NAME = 0xA001,
	AL_INVALID_ENUM = 0xA002,
	AL_INVALID_VALUE = 0xA003,
	AL_INVALID_OPERATION = 0xA004,
	AL_OUT_OF_MEMORY = 0xA005,
	AL_VENDOR = 0xB001,
	AL_VERSION = 0xB002,
	AL_RENDERER = 0xB003,
	AL_EXTENSIONS = 0xB004,
	ALC_DEVICE_SPECIFIER = 0x1005,
	ALC_EXTENSIONS = 0x1006,
};

// sources, listener and buffers
enum {
	AL_SOURCE_RELATIVE = 0x0202,
	AL_CONE_INNER_ANGLE = 0x1001,
	AL_CONE_OUTER_ANGLE = 0x1002,
	AL_PITCH = 0x1003,
	AL_POSITION = 0x1004,
	AL_DIRECTION = 0x1005,
	AL_VELOCITY = 0x1006,
	AL_LOOPING = 0x1007,
	AL_BUFFER = 0x1009,
	AL_GAIN = 0x100A,
	AL_ORIENTATION = 0x100F,
	AL_SOURCE_STATE = 0x1010,
	AL_INITIAL = 0x1011,
	AL_PLAYING = 0x1012,
	AL_PAUSED = 0x1013,
	AL_STOPPED = 0x1014,
	AL_BUFFERS_QUEUED = 0x1015,
	AL_BUFFERS_PROCESSED = 0x1016,
	AL_REFERENCE_DISTANCE = 0x1020,
	AL_CONE_OUTER_GAIN = 0x1022,
	AL_MAX_DISTANCE = 0x1023,
	AL_SEC_OFFSET = 0x1024,
	AL_FORMAT_MONO16 = 0x1101,
	AL_FORMAT_STEREO16 = 0x1103,
	AL_LINEAR_DISTANCE_CLAMPED = 0xD004,
};

// the EFX extension
enum {
	ALC_MAX_AUXILIARY_SENDS = 0x20003,
	AL_DIRECT_FILTER = 0x20005,
	AL_AUXILIARY_SEND_FILTER = 0x20006,
	AL_AIR_ABSORPTION_FACTOR = 0x20007,
	AL_ROOM_ROLLOFF_FACTOR = 0x20008,
	AL_CONE_OUTER_GAINHF = 0x20009,
	AL_EFFECT_TYPE = 0x8001,
	AL_EFFECT_REVERB = 0x0001,
	AL_EFFECT_EAXREVERB = 0x8000,
	AL_FILTER_TYPE = 0x8001,
	AL_FILTER_LOWPASS = 0x0001,
	AL_LOWPASS_GAIN = 0x0001,
	AL_LOWPASS_GAINHF = 0x0002,
	AL_EFFECTSLOT_EFFECT = 0x0001,
	AL_EFFECTSLOT_GAIN = 0x0002,
};

#endif /* __VELMORA_AL_TYPES_H__ */
