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
		int isOpened() const override { return 0; }
		int read(void*,unsigned int,unsigned int) const override { return 0; }
		int write(const void*,unsigned int,unsigned int) const override { return 0; }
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
		~StreamInterface() override { }
		
		::Stream *getInterface() const override { return stream; }
		
		int isOpened() const override { return stream->isOpened(); }
		
		int read(void *data,int size) const override {
			if(data == nullptr || size <= 0) return 0;
			return get()->read(data,1,(unsigned int)size);
		}
		int write(const void *data,int size) const override {
			if(data == nullptr || size <= 0) return 0;
			return get()->write(data,1,(unsigned int)size);
		}
		
		char readChar() const override { return get()->readChar(); }
		int writeChar(char value) const override { return get()->writeChar(value); }
		unsigned char readUChar() const override { return get()->readUChar(); }
		int writeUChar(unsigned char value) const override { return get()->writeUChar(value); }
		short readShort() const override { return get()->readShort(); }
		int writeShort(short value) const override { return get()->writeShort(value); }
		int readShortArray(short *values,int count) const override { return get()->readShortArray(values,count); }
		int writeShortArray(const short *values,int count) const override { return get()->writeShortArray(values,count); }
		unsigned short readUShort() const override { return get()->readUShort(); }
		int writeUShort(unsigned short value) const override { return get()->writeUShort(value); }
		int readUShortArray(unsigned short *values,int count) const override { return get()->readUShortArray(values,count); }
		int writeUShortArray(const unsigned short *values,int count) const override { return get()->writeUShortArray(values,count); }
		int readInt() const override { return get()->readInt(); }
		int writeInt(int value) const override { return get()->writeInt(value); }
		int readIntArray(int *values,int count) const override { return get()->readIntArray(values,count); }
		int writeIntArray(const int *values,int count) const override { return get()->writeIntArray(values,count); }
		unsigned int readUInt() const override { return get()->readUInt(); }
		int writeUInt(unsigned int value) const override { return get()->writeUInt(value); }
		int readUIntArray(unsigned int *values,int count) const override { return get()->readUIntArray(values,count); }
		int writeUIntArray(const unsigned int *values,int count) const override { return get()->writeUIntArray(values,count); }
		float readFloat() const override { return get()->readFloat(); }
		int writeFloat(float value) const override { return get()->writeFloat(value); }
		int readFloatArray(float *values,int count) const override { return get()->readFloatArray(values,count); }
		int writeFloatArray(const float *values,int count) const override { return get()->writeFloatArray(values,count); }
		double readDouble() const override { return get()->readDouble(); }
		int writeDouble(double value) const override { return get()->writeDouble(value); }
		int readDoubleArray(double *values,int count) const override { return get()->readDoubleArray(values,count); }
		int writeDoubleArray(const double *values,int count) const override { return get()->writeDoubleArray(values,count); }
		
		vec3 readVec3() const override {
			vec3 ret;
			read_floats(get(),&ret.x,3);
			return ret;
		}
		int writeVec3(const vec3 &value) const override { return get()->writeFloatArray(&value.x,3); }
		vec4 readVec4() const override {
			vec4 ret;
			read_floats(get(),&ret.x,4);
			return ret;
		}
		int writeVec4(const vec4 &value) const override { return get()->writeFloatArray(&value.x,4); }
		mat4 readMat4() const override {
			mat4 ret;
			read_floats(get(),ret.mat,16);
			return ret;
		}
		int writeMat4(const mat4 &value) const override { return get()->writeFloatArray(value.mat,16); }
		quat readQuat() const override {
			quat ret;
			read_floats(get(),&ret.x,4);
			return ret;
		}
		int writeQuat(const quat &value) const override { return get()->writeFloatArray(&value.x,4); }
		
		const char *readString() const override { return get()->readString(); }
		int readString(char *str,int size) const override { return get()->readString(str,size); }
		int writeString(const char *str) const override { return get()->writeString(str); }
		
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
		~FileInterface() override {
			delete file;
		}
		
		int open(const char *name,const char *mode) override { return file->open(name,mode); }
		int close() override { return file->close(); }
		const char *getName() const override { return (file->isOpened()) ? file->getName() : nullptr; }
		int getSize() const override { return (file->isOpened()) ? file->getSize() : 0; }
		int eof() const override { return (file->isOpened()) ? file->eof() : 1; }
		int getc() const override { return (file->isOpened()) ? file->getc() : -1; }
		int seekSet(int offset) const override { return (file->isOpened()) ? file->seekSet(offset) : 0; }
		int seekEnd(int offset) const override { return (file->isOpened()) ? file->seekEnd(offset) : 0; }
		int seekCur(int offset) const override { return (file->isOpened()) ? file->seekCur(offset) : 0; }
		int tell() const override { return (file->isOpened()) ? file->tell() : -1; }
		int flush() const override { return (file->isOpened()) ? file->flush() : 0; }
		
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
		~BufferInterface() override {
			delete buffer;
		}
		
		void resize(int size) override { buffer->resize(size); }
		void allocate(int size) override { buffer->allocate(size); }
		void reserve(int size) override { buffer->reserve(size); }
		void clear() override { buffer->clear(); }
		int getSize() const override { return buffer->getSize(); }
		unsigned char *getData() const override { return buffer->getData(); }
		int eof() const override { return buffer->eof(); }
		int getc() const override { return buffer->getc(); }
		int seekSet(int offset) const override { return buffer->seekSet(offset); }
		int seekEnd(int offset) const override { return buffer->seekEnd(offset); }
		int seekCur(int offset) const override { return buffer->seekCur(offset); }
		int tell() const override { return buffer->tell(); }
		int flush() const override { return buffer->flush(); }
		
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
	if(stream == nullptr) return nullptr;
	return new StreamInterface(stream);
}

::Stream *GetStreamInterface(const Stream *stream) {
	if(stream == nullptr) return nullptr;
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
