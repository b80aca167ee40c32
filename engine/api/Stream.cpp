/* Velmora::StreamInterface, FileInterface and BufferInterface: the public
 * streams over the engine's own.
 *
 * The engine's file reaches its back end without a check, so an operation on
 * a file that is not open would touch nothing valid: the wrappers send such
 * calls to a stream that holds nothing instead.
 */

#include <string.h>

#include "base/Buffer.h"
#include "base/Stream.h"
#include "filesystem/File.h"
#include "api/Stream.h"

namespace Velmora {

/* Reads and writes nothing; the typed readers then give their failure values.
 */
class ClosedStream : public ::Stream {
	public:
		virtual int isOpened() const { return 0; }
		virtual int read(void*,unsigned int,unsigned int) const { return 0; }
		virtual int write(const void*,unsigned int,unsigned int) const { return 0; }
};

static const ClosedStream closed_stream;

/* Whole floats only: a read that stops inside an item must not change it.
 */
static void read_floats(const ::Stream *stream,float *values,int count) {
	float data[16];
	int num = stream->read(data,sizeof(float),(unsigned int)count);
	if(num <= 0) return;
	if(num > count) num = count;
	memcpy(values,data,sizeof(float) * num);
}

/******************************************************************************\
*
* StreamInterface
*
\******************************************************************************/

/*
 */
class StreamInterface : public virtual Stream {
		
	public:
		
		explicit StreamInterface(::Stream *stream) : stream(stream) { }
		virtual ~StreamInterface() { }
		
		virtual ::Stream *getInterface() const { return stream; }
		
		virtual int isOpened() const { return stream->isOpened(); }
		
		virtual int read(void *data,int size) const {
			if(data == NULL || size <= 0) return 0;
			return get()->read(data,1,(unsigned int)size);
		}
		virtual int write(const void *data,int size) const {
			if(data == NULL || size <= 0) return 0;
			return get()->write(data,1,(unsigned int)size);
		}
		
		virtual char readChar() const { return get()->readChar(); }
		virtual int writeChar(char value) const { return get()->writeChar(value); }
		virtual unsigned char readUChar() const { return get()->readUChar(); }
		virtual int writeUChar(unsigned char value) const { return get()->writeUChar(value); }
		virtual short readShort() const { return get()->readShort(); }
		virtual int writeShort(short value) const { return get()->writeShort(value); }
		virtual int readShortArray(short *values,int count) const { return get()->readShortArray(values,count); }
		virtual int writeShortArray(const short *values,int count) const { return get()->writeShortArray(values,count); }
		virtual unsigned short readUShort() const { return get()->readUShort(); }
		virtual int writeUShort(unsigned short value) const { return get()->writeUShort(value); }
		virtual int readUShortArray(unsigned short *values,int count) const { return get()->readUShortArray(values,count); }
		virtual int writeUShortArray(const unsigned short *values,int count) const { return get()->writeUShortArray(values,count); }
		virtual int readInt() const { return get()->readInt(); }
		virtual int writeInt(int value) const { return get()->writeInt(value); }
		virtual int readIntArray(int *values,int count) const { return get()->readIntArray(values,count); }
		virtual int writeIntArray(const int *values,int count) const { return get()->writeIntArray(values,count); }
		virtual unsigned int readUInt() const { return get()->readUInt(); }
		virtual int writeUInt(unsigned int value) const { return get()->writeUInt(value); }
		virtual int readUIntArray(unsigned int *values,int count) const { return get()->readUIntArray(values,count); }
		virtual int writeUIntArray(const unsigned int *values,int count) const { return get()->writeUIntArray(values,count); }
		virtual float readFloat() const { return get()->readFloat(); }
		virtual int writeFloat(float value) const { return get()->writeFloat(value); }
		virtual int readFloatArray(float *values,int count) const { return get()->readFloatArray(values,count); }
		virtual int writeFloatArray(const float *values,int count) const { return get()->writeFloatArray(values,count); }
		virtual double readDouble() const { return get()->readDouble(); }
		virtual int writeDouble(double value) const { return get()->writeDouble(value); }
		virtual int readDoubleArray(double *values,int count) const { return get()->readDoubleArray(values,count); }
		virtual int writeDoubleArray(const double *values,int count) const { return get()->writeDoubleArray(values,count); }
		
		virtual vec3 readVec3() const {
			vec3 ret;
			read_floats(get(),&ret.x,3);
			return ret;
		}
		virtual int writeVec3(const vec3 &value) const { return get()->writeFloatArray(&value.x,3); }
		virtual vec4 readVec4() const {
			vec4 ret;
			read_floats(get(),&ret.x,4);
			return ret;
		}
		virtual int writeVec4(const vec4 &value) const { return get()->writeFloatArray(&value.x,4); }
		virtual mat4 readMat4() const {
			mat4 ret;
			read_floats(get(),ret.mat,16);
			return ret;
		}
		virtual int writeMat4(const mat4 &value) const { return get()->writeFloatArray(value.mat,16); }
		virtual quat readQuat() const {
			quat ret;
			read_floats(get(),&ret.x,4);
			return ret;
		}
		virtual int writeQuat(const quat &value) const { return get()->writeFloatArray(&value.x,4); }
		
		virtual const char *readString() const { return get()->readString(); }
		virtual int readString(char *str,int size) const { return get()->readString(str,size); }
		virtual int writeString(const char *str) const { return get()->writeString(str); }
		
	protected:
		
		const ::Stream *get() const {
			if(stream->isOpened()) return stream;
			return &closed_stream;
		}
		
	private:
		
		StreamInterface(const StreamInterface&) = delete;
		StreamInterface &operator=(const StreamInterface&) = delete;
		
		::Stream *stream;
};

/******************************************************************************\
*
* FileInterface
*
\******************************************************************************/

/*
 */
class FileInterface : public StreamInterface, public File {
		
	public:
		
		explicit FileInterface(::File *file) : StreamInterface(file), file(file) { }
		virtual ~FileInterface() {
			delete file;
		}
		
		virtual int open(const char *name,const char *mode) { return file->open(name,mode); }
		virtual int close() { return file->close(); }
		virtual const char *getName() const { return (file->isOpened()) ? file->getName() : NULL; }
		virtual int getSize() const { return (file->isOpened()) ? file->getSize() : 0; }
		virtual int eof() const { return (file->isOpened()) ? file->eof() : 1; }
		virtual int getc() const { return (file->isOpened()) ? file->getc() : -1; }
		virtual int seekSet(int offset) const { return (file->isOpened()) ? file->seekSet(offset) : 0; }
		virtual int seekEnd(int offset) const { return (file->isOpened()) ? file->seekEnd(offset) : 0; }
		virtual int seekCur(int offset) const { return (file->isOpened()) ? file->seekCur(offset) : 0; }
		virtual int tell() const { return (file->isOpened()) ? file->tell() : -1; }
		virtual int flush() const { return (file->isOpened()) ? file->flush() : 0; }
		
	private:
		
		::File *file;
};

/******************************************************************************\
*
* BufferInterface
*
\******************************************************************************/

/*
 */
class BufferInterface : public StreamInterface, public Buffer {
		
	public:
		
		explicit BufferInterface(::Buffer *buffer) : StreamInterface(buffer), buffer(buffer) { }
		virtual ~BufferInterface() {
			delete buffer;
		}
		
		virtual void resize(int size) { buffer->resize(size); }
		virtual void allocate(int size) { buffer->allocate(size); }
		virtual void reserve(int size) { buffer->reserve(size); }
		virtual void clear() { buffer->clear(); }
		virtual int getSize() const { return buffer->getSize(); }
		virtual unsigned char *getData() const { return buffer->getData(); }
		virtual int eof() const { return buffer->eof(); }
		virtual int getc() const { return buffer->getc(); }
		virtual int seekSet(int offset) const { return buffer->seekSet(offset); }
		virtual int seekEnd(int offset) const { return buffer->seekEnd(offset); }
		virtual int seekCur(int offset) const { return buffer->seekCur(offset); }
		virtual int tell() const { return buffer->tell(); }
		virtual int flush() const { return buffer->flush(); }
		
	private:
		
		::Buffer *buffer;
};

/******************************************************************************\
*
* Creation, wrapping and comparison
*
\******************************************************************************/

/*
 */
Stream::~Stream() {
	
}

void Stream::release(Stream *stream) {
	delete stream;
}

File::~File() {
	
}

File *File::create_file() {
	return new FileInterface(new ::File());
}

void File::release(File *file) {
	delete file;
}

Buffer::~Buffer() {
	
}

Buffer *Buffer::create_buffer() {
	return new BufferInterface(new ::Buffer());
}

void Buffer::release(Buffer *buffer) {
	delete buffer;
}

/*
 */
Stream *MakeStreamInterface(::Stream *stream) {
	if(stream == NULL) return NULL;
	return new StreamInterface(stream);
}

::Stream *GetStreamInterface(const Stream *stream) {
	if(stream == NULL) return NULL;
	return stream->getInterface();
}

/*
 */
int operator==(const Stream &a,const Stream &b) {
	return (a.getInterface() == b.getInterface());
}

int operator!=(const Stream &a,const Stream &b) {
	return (a.getInterface() != b.getInterface());
}

} /* namespace Velmora */
