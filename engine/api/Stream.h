/* Velmora::Stream, Velmora::File and Velmora::Buffer: the engine's byte
 * streams as a host program sees them.
 *
 * Every operation forwards to the engine stream's operation of the same name.
 * Values are stored little-endian with fixed widths (int 32 bits, short 16,
 * double 64); strings as a 32-bit length with the terminator counted, then
 * the characters and the terminator.
 *
 * A wrapper from MakeStreamInterface borrows any engine stream, which must
 * outlive it. A file or buffer wrapper owns the engine file or buffer it was
 * created with. Wrappers are ended with their class's release (a file or a
 * buffer may also be ended as a stream). A File or Buffer object handed to
 * the scripts as a stream goes as a Velmora::Stream pointer: convert before
 * taking its address as a void pointer.
 *
 * A file that is not open reads and writes nothing.
 *
 * The order of the virtual operations is fixed: compiled hosts rely on it.
 */

#ifndef __VELMORA_API_STREAM_H__
#define __VELMORA_API_STREAM_H__

#include "base/Base.h"
#include "api/MathLib.h"

// the engine's one-byte readers are named getc
#ifdef getc
	#undef getc
#endif

// the engine's own streams, behind the public ones
class Stream;
class File;
class Buffer;

namespace Velmora {

/*
 */
class VELMORA_API Stream {
		
	public:
		
		virtual ~Stream();
		
		// deletes the wrapper; a borrowed stream stays, an owned one goes; null is ignored
		static void release(Stream *stream);
		
		// the engine stream behind the wrapper
		virtual ::Stream *getInterface() const = 0;
		
		virtual int isOpened() const = 0;
		
		// bytes; the number transferred
		virtual int read(void *data,int size) const = 0;
		virtual int write(const void *data,int size) const = 0;
		
		// typed values; the write and array forms return 1 on success
		virtual char readChar() const = 0;
		virtual int writeChar(char value) const = 0;
		virtual unsigned char readUChar() const = 0;
		virtual int writeUChar(unsigned char value) const = 0;
		virtual short readShort() const = 0;
		virtual int writeShort(short value) const = 0;
		virtual int readShortArray(short *values,int count) const = 0;
		virtual int writeShortArray(const short *values,int count) const = 0;
		virtual unsigned short readUShort() const = 0;
		virtual int writeUShort(unsigned short value) const = 0;
		virtual int readUShortArray(unsigned short *values,int count) const = 0;
		virtual int writeUShortArray(const unsigned short *values,int count) const = 0;
		virtual int readInt() const = 0;
		virtual int writeInt(int value) const = 0;
		virtual int readIntArray(int *values,int count) const = 0;
		virtual int writeIntArray(const int *values,int count) const = 0;
		virtual unsigned int readUInt() const = 0;
		virtual int writeUInt(unsigned int value) const = 0;
		virtual int readUIntArray(unsigned int *values,int count) const = 0;
		virtual int writeUIntArray(const unsigned int *values,int count) const = 0;
		virtual float readFloat() const = 0;
		virtual int writeFloat(float value) const = 0;
		virtual int readFloatArray(float *values,int count) const = 0;
		virtual int writeFloatArray(const float *values,int count) const = 0;
		virtual double readDouble() const = 0;
		virtual int writeDouble(double value) const = 0;
		virtual int readDoubleArray(double *values,int count) const = 0;
		virtual int writeDoubleArray(const double *values,int count) const = 0;
		
		// 3, 4, 16 and 4 floats; a short read keeps zeros, the identity matrix
		// or the identity quaternion for what is missing, and is not reported
		virtual vec3 readVec3() const = 0;
		virtual int writeVec3(const vec3 &value) const = 0;
		virtual vec4 readVec4() const = 0;
		virtual int writeVec4(const vec4 &value) const = 0;
		virtual mat4 readMat4() const = 0;
		virtual int writeMat4(const mat4 &value) const = 0;
		virtual quat readQuat() const = 0;
		virtual int writeQuat(const quat &value) const = 0;
		
		// length-prefixed strings; readString() returns the engine's shared
		// buffer, valid until the next such read, and throws the engine's
		// const char* message when the stream holds no whole string
		virtual const char *readString() const = 0;
		virtual int readString(char *str,int size) const = 0;
		virtual int writeString(const char *str) const = 0;
};

/* A file opened through the engine's file system.
 */
class VELMORA_API File : public virtual Stream {
		
	public:
		
		~File() override;
		
		// a new closed file
		static File *create_file();
		static void release(File *file);
		
		virtual int open(const char *name,const char *mode) = 0;
		virtual int close() = 0;
		// null, 0, 1 (end), -1, 0 and -1 for a file that is not open
		virtual const char *getName() const = 0;
		virtual int getSize() const = 0;
		virtual int eof() const = 0;
		virtual int getc() const = 0;
		virtual int seekSet(int offset) const = 0;
		virtual int seekEnd(int offset) const = 0;
		virtual int seekCur(int offset) const = 0;
		virtual int tell() const = 0;
		virtual int flush() const = 0;
};

/* A growing block of memory read and written like a file.
 */
class VELMORA_API Buffer : public virtual Stream {
		
	public:
		
		~Buffer() override;
		
		// a new empty buffer
		static Buffer *create_buffer();
		static void release(Buffer *buffer);
		
		// resize zero-fills what it adds; allocate and reserve only make room
		virtual void resize(int size) = 0;
		virtual void allocate(int size) = 0;
		virtual void reserve(int size) = 0;
		virtual void clear() = 0;
		virtual int getSize() const = 0;
		virtual unsigned char *getData() const = 0;
		virtual int eof() const = 0;
		virtual int getc() const = 0;
		virtual int seekSet(int offset) const = 0;
		virtual int seekEnd(int offset) const = 0;
		virtual int seekCur(int offset) const = 0;
		virtual int tell() const = 0;
		virtual int flush() const = 0;
};

// a borrowing wrapper of any engine stream, null for null
VELMORA_API Stream *MakeStreamInterface(::Stream *stream);
// the engine stream behind a wrapper, null for null
VELMORA_API ::Stream *GetStreamInterface(const Stream *stream);

// the same engine stream behind both wrappers
VELMORA_API int operator==(const Stream &a,const Stream &b);
VELMORA_API int operator!=(const Stream &a,const Stream &b);

} /* namespace Velmora */

#endif /* __VELMORA_API_STREAM_H__ */
