/* The script classes "Stream" and "File".
 *
 * "Stream" has no constructor: scripts get streams from native code and use
 * files and sockets as streams. Every member tests that the stream is open
 * first, so a closed stream is a script error rather than a call into a
 * missing back end. The text readers of the stream return static buffers,
 * which the result copies at once.
 */

#include <string.h>

#include "base/Memory.h"
#include "base/Stream.h"
#include "filesystem/File.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternClass.h"
#include "script/library/Builtins.h"
#include "script/library/LibraryClasses.h"

namespace {

#define STREAM_CHECK(NAME) \
	if(stream->isOpened() == 0) Interpreter::error("Stream::" NAME "(): stream is not opened\n");

/******************************************************************************\
*
* Stream
*
\******************************************************************************/

/*
 */
int stream_is_opened(Stream *stream) {
	return stream->isOpened();
}

/* Bytes between a script array and the stream: small requests use a buffer
 * on the stack. A negative size is refused before the array is touched.
 */
enum {
	BYTE_BUFFER_SIZE = 1024,
};

int stream_read(Stream *stream,const Variable &array,int size) {
	STREAM_CHECK("read")
	if(size < 0) Interpreter::error("Stream::read(): bad size %d\n",size);
	Vector<Variable> &values = InterpreterLibraryArray(array,"Stream::read");
	unsigned char local[BYTE_BUFFER_SIZE];
	unsigned char *buffer = (size < BYTE_BUFFER_SIZE) ? local : (unsigned char*)Memory::allocate(size);
	// a short read leaves the rest of the array at 0
	memset(buffer,0,size);
	int ret = stream->read(buffer,size,1);
	values.resize(size);
	for(int i = 0; i < size; i++) values[i].setInt(buffer[i]);
	if(buffer != local) Memory::deallocate(buffer);
	return ret;
}

int stream_write(Stream *stream,const Variable &array,int size) {
	STREAM_CHECK("write")
	if(size < 0) Interpreter::error("Stream::write(): bad size %d\n",size);
	Vector<Variable> &values = InterpreterLibraryArray(array,"Stream::write");
	int old_size = values.size();
	values.resize(size);
	for(int i = old_size; i < size; i++) values[i].setInt(0);
	unsigned char local[BYTE_BUFFER_SIZE];
	unsigned char *buffer = (size < BYTE_BUFFER_SIZE) ? local : (unsigned char*)Memory::allocate(size);
	for(int i = 0; i < size; i++) buffer[i] = (unsigned char)(values[i].getIntSafe() & 0xff);
	int ret = stream->write(buffer,size,1);
	if(buffer != local) Memory::deallocate(buffer);
	return ret;
}

int stream_read_char(Stream *stream) {
	STREAM_CHECK("readChar")
	return (int)(signed char)stream->readChar();
}

void stream_write_char(Stream *stream,int value) {
	STREAM_CHECK("writeChar")
	stream->writeChar((char)value);
}

int stream_read_short(Stream *stream) {
	STREAM_CHECK("readShort")
	return (int)stream->readShort();
}

void stream_write_short(Stream *stream,int value) {
	STREAM_CHECK("writeShort")
	stream->writeShort((short)value);
}

int stream_read_int(Stream *stream) {
	STREAM_CHECK("readInt")
	return stream->readInt();
}

void stream_write_int(Stream *stream,int value) {
	STREAM_CHECK("writeInt")
	stream->writeInt(value);
}

float stream_read_float(Stream *stream) {
	STREAM_CHECK("readFloat")
	return stream->readFloat();
}

void stream_write_float(Stream *stream,float value) {
	STREAM_CHECK("writeFloat")
	stream->writeFloat(value);
}

/*
 */
vec3 stream_read_vec3(Stream *stream) {
	STREAM_CHECK("readVec3")
	vec3 ret(0.0f,0.0f,0.0f);
	stream->readFloatArray(ret.v,3);
	return ret;
}

void stream_write_vec3(Stream *stream,const vec3 &v) {
	STREAM_CHECK("writeVec3")
	stream->writeFloatArray(v.v,3);
}

vec4 stream_read_vec4(Stream *stream) {
	STREAM_CHECK("readVec4")
	vec4 ret(0.0f,0.0f,0.0f,1.0f);
	stream->readFloatArray(ret.v,4);
	return ret;
}

void stream_write_vec4(Stream *stream,const vec4 &v) {
	STREAM_CHECK("writeVec4")
	stream->writeFloatArray(v.v,4);
}

mat4 stream_read_mat4(Stream *stream) {
	STREAM_CHECK("readMat4")
	mat4 ret = mat4_identity;
	stream->readFloatArray(ret.mat,16);
	return ret;
}

void stream_write_mat4(Stream *stream,const mat4 &m) {
	STREAM_CHECK("writeMat4")
	stream->writeFloatArray(m.mat,16);
}

quat stream_read_quat(Stream *stream) {
	STREAM_CHECK("readQuat")
	quat ret;
	ret.x = 0.0f;
	ret.y = 0.0f;
	ret.z = 0.0f;
	ret.w = 1.0f;
	stream->readFloatArray(ret.q,4);
	return ret;
}

void stream_write_quat(Stream *stream,const quat &q) {
	STREAM_CHECK("writeQuat")
	stream->writeFloatArray(q.q,4);
}

/* The foundation readers throw their own messages; they travel to the
 * interpreter's entry like any script error.
 */
const char *stream_read_string(Stream *stream) {
	STREAM_CHECK("readString")
	return stream->readString();
}

void stream_write_string(Stream *stream,const char *text) {
	STREAM_CHECK("writeString")
	stream->writeString((text) ? text : "");
}

const char *stream_read_token(Stream *stream) {
	STREAM_CHECK("readToken")
	return stream->readToken();
}

const char *stream_read_line(Stream *stream) {
	STREAM_CHECK("readLine")
	return stream->readLine();
}

void stream_puts(Stream *stream,const char *text) {
	STREAM_CHECK("puts")
	stream->puts((text) ? text : "");
}

// the values follow the format on the stack; the formatter pops them
void stream_printf(Stream *stream,const char *format) {
	// formatted first: the values are popped even when the stream is closed
	StringStack text = InterpreterFormatFunction(format);
	STREAM_CHECK("printf")
	stream->puts(text.get());
}

#undef STREAM_CHECK

/******************************************************************************\
*
* File
*
\******************************************************************************/

#define FILE_CHECK(NAME) \
	if(file->isOpened() == 0) Interpreter::error("File::" NAME "(): file is not opened\n");

/*
 */
File *file_constructor(const char *name,const char *mode) {
	File *file = new File();
	file->open(name,mode);
	return file;
}

int file_open(File *file,const char *name,const char *mode) {
	if(file->isOpened()) Interpreter::error("File::open(): file is already opened\n");
	return file->open(name,mode);
}

void file_close(File *file) {
	FILE_CHECK("close")
	file->close();
}

const char *file_get_name(File *file) {
	FILE_CHECK("getName")
	return file->getName();
}

int file_get_size(File *file) {
	FILE_CHECK("getSize")
	return file->getSize();
}

int file_eof(File *file) {
	FILE_CHECK("eof")
	return file->eof();
}

int file_getc(File *file) {
	FILE_CHECK("getc")
	return file->getc();
}

void file_seek_set(File *file,int offset) {
	FILE_CHECK("seekSet")
	file->seekSet(offset);
}

void file_seek_end(File *file,int offset) {
	FILE_CHECK("seekEnd")
	file->seekEnd(offset);
}

void file_seek_cur(File *file,int offset) {
	FILE_CHECK("seekCur")
	file->seekCur(offset);
}

int file_tell(File *file) {
	FILE_CHECK("tell")
	return file->tell();
}

void file_flush(File *file) {
	FILE_CHECK("flush")
	file->flush();
}

/* The rest of the file as text. A seek may leave the position outside the
 * file; that is refused instead of sizing the buffer from it.
 */
String file_gets(File *file) {
	FILE_CHECK("gets")
	int size = file->getSize();
	int position = file->tell();
	if(size < 0 || position < 0 || position > size) {
		Interpreter::error("File::gets(): bad position %d in file of %d bytes\n",position,size);
	}
	int length = size - position;
	String ret;
	if(length == 0) return ret;
	char *buffer = (char*)Memory::allocate(length + 1);
	memset(buffer,0,length + 1);
	file->read(buffer,length,1);
	ret = buffer;
	Memory::deallocate(buffer);
	return ret;
}

#undef FILE_CHECK

/*
 */
ExternClass<Stream> *make_stream_class() {
	ExternClass<Stream> *c = MakeExternClass<Stream>();
	c->add_function("isOpened",MakeExternClassFunction<Stream>(stream_is_opened));
	c->add_function("read",MakeExternClassFunction<Stream>(stream_read,"[],"));
	c->add_function("write",MakeExternClassFunction<Stream>(stream_write,"[],"));
	c->add_function("readChar",MakeExternClassFunction<Stream>(stream_read_char));
	c->add_function("writeChar",MakeExternClassFunction<Stream>(stream_write_char));
	c->add_function("readShort",MakeExternClassFunction<Stream>(stream_read_short));
	c->add_function("writeShort",MakeExternClassFunction<Stream>(stream_write_short));
	c->add_function("readInt",MakeExternClassFunction<Stream>(stream_read_int));
	c->add_function("writeInt",MakeExternClassFunction<Stream>(stream_write_int));
	c->add_function("readFloat",MakeExternClassFunction<Stream>(stream_read_float));
	c->add_function("writeFloat",MakeExternClassFunction<Stream>(stream_write_float));
	c->add_function("readVec3",MakeExternClassFunction<Stream>(stream_read_vec3));
	c->add_function("writeVec3",MakeExternClassFunction<Stream>(stream_write_vec3));
	c->add_function("readVec4",MakeExternClassFunction<Stream>(stream_read_vec4));
	c->add_function("writeVec4",MakeExternClassFunction<Stream>(stream_write_vec4));
	c->add_function("readMat4",MakeExternClassFunction<Stream>(stream_read_mat4));
	c->add_function("writeMat4",MakeExternClassFunction<Stream>(stream_write_mat4));
	c->add_function("readQuat",MakeExternClassFunction<Stream>(stream_read_quat));
	c->add_function("writeQuat",MakeExternClassFunction<Stream>(stream_write_quat));
	c->add_function("readString",MakeExternClassFunction<Stream>(stream_read_string));
	c->add_function("writeString",MakeExternClassFunction<Stream>(stream_write_string));
	c->add_function("readToken",MakeExternClassFunction<Stream>(stream_read_token));
	c->add_function("readLine",MakeExternClassFunction<Stream>(stream_read_line));
	c->add_function("puts",MakeExternClassFunction<Stream>(stream_puts));
	c->add_function("printf",MakeExternClassFunction<Stream>(stream_printf,",..."));
	return c;
}

} // namespace

/*
 */
void InterpreterLibraryStreamClass(Interpreter *interpreter) {
	interpreter->addExternClass("Stream",make_stream_class());
}

/*
 */
void InterpreterLibraryFileClass(Interpreter *interpreter) {
	ExternClass<File> *c = MakeExternClass<File>();
	c->add_constructor(MakeExternClassConstructor<File>());
	c->add_constructor(MakeExternClassConstructor<File>(file_constructor));
	c->add_function("open",MakeExternClassFunction<File>(file_open));
	c->add_function("close",MakeExternClassFunction<File>(file_close));
	c->add_function("getName",MakeExternClassFunction<File>(file_get_name));
	c->add_function("getSize",MakeExternClassFunction<File>(file_get_size));
	c->add_function("eof",MakeExternClassFunction<File>(file_eof));
	c->add_function("getc",MakeExternClassFunction<File>(file_getc));
	c->add_function("seekSet",MakeExternClassFunction<File>(file_seek_set));
	c->add_function("seekEnd",MakeExternClassFunction<File>(file_seek_end));
	c->add_function("seekCur",MakeExternClassFunction<File>(file_seek_cur));
	c->add_function("tell",MakeExternClassFunction<File>(file_tell));
	c->add_function("flush",MakeExternClassFunction<File>(file_flush));
	c->add_function("gets",MakeExternClassFunction<File>(file_gets));
	ExternClassBase *stream = interpreter->getExternClass("Stream");
	if(stream) c->addBaseClass(stream);
	else Log::error("InterpreterLibraryFileClass(): can't find \"Stream\" class\n");
	interpreter->addExternClass("File",c);
}
