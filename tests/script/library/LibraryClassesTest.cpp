// The library classes Dir, Stream, File, Socket, Xml, RegExp and Image,
// driven through compiled scripts: their results, their script errors and
// the lifetime of XML nodes that scripts keep.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/library/Builtins.h"

namespace {

std::string library_classes_temp_path(const std::string &name) {
	return testing::TempDir() + "velmora_libclasses_" + std::to_string(getpid()) + "_" + name;
}

void library_classes_write_file(const std::string &path,const std::string &text) {
	std::ofstream file(path,std::ios::binary);
	file << text;
}

// the built-in library, for an interpreter built without it
void library_classes_ensure_library(Interpreter &interpreter) {
	if(interpreter.is_extern_function("format") == 0) InterpreterInitLibrary(&interpreter);
}

struct LibraryClassesLoaded {
	int ok;
	std::string log;
};

LibraryClassesLoaded library_classes_load_source(Interpreter &interpreter,const std::string &source) {
	std::string path = library_classes_temp_path("main.cpp");
	library_classes_write_file(path,source);
	testing::internal::CaptureStderr();
	int ok = interpreter.load(path.c_str(),nullptr);
	std::string log = testing::internal::GetCapturedStderr();
	std::remove(path.c_str());
	return LibraryClassesLoaded { ok, log };
}

// the value as "type: value", or "log: " and what the call logged
std::string library_classes_result_of(Interpreter &interpreter,const char *function) {
	testing::internal::CaptureStderr();
	Variable ret = interpreter.runFunction(function);
	std::string log = testing::internal::GetCapturedStderr();
	if(log.size()) return "log: " + log;
	return ret.getTypeInfo().get();
}

// the value as "type: value" whatever the call logged
std::string value_of(Interpreter &interpreter,const char *function) {
	testing::internal::CaptureStderr();
	Variable ret = interpreter.runFunction(function);
	testing::internal::GetCapturedStderr();
	return ret.getTypeInfo().get();
}

// true when the call failed with a log that holds the message
::testing::AssertionResult fails_with(Interpreter &interpreter,const char *function,const std::string &message) {
	std::string r = library_classes_result_of(interpreter,function);
	if(r.compare(0,5,"log: ") == 0 && r.find(message) != std::string::npos) return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << function << " gave " << r << ", expected " << message;
}

class LibraryClassesTest : public ::testing::Test {
	protected:
		void SetUp() override { saved = Interpreter::get(); }
		void TearDown() override { Interpreter::set(saved); }
		Interpreter *saved;
};

} // namespace

/******************************************************************************\
*
* File and Stream
*
\******************************************************************************/

TEST_F(LibraryClassesTest, FileRoundTripsEveryStreamForm) {
	std::string path = library_classes_temp_path("round.bin");
	Interpreter interpreter;
	library_classes_ensure_library(interpreter);
	LibraryClassesLoaded loaded = library_classes_load_source(interpreter,
		"string path = \"" + path + "\";\n"
		"int main() {\n"
		"	File f = new File(path, \"wb\");\n"
		"	if(f.isOpened() == 0) return -1;\n"
		"	f.writeChar(200); f.writeChar(-5); f.writeShort(-1234); f.writeShort(70000);\n"
		"	f.writeInt(-123456789); f.writeFloat(1.5);\n"
		"	f.writeString(\"hello\"); f.writeString(\"\");\n"
		"	f.writeVec3(vec3(1.0, 2.0, 3.0)); f.writeVec4(vec4(4.0, 5.0, 6.0, 7.0));\n"
		"	f.writeQuat(quat(0.0, 0.0, 1.0, 90.0));\n"
		"	mat4 m = mat4_identity; m[12] = 8.0; f.writeMat4(m);\n"
		"	f.puts(\"token \\\"two words\\\"\\nline two\\r\\n\");\n"
		"	f.close();\n"
		"	f.open(path, \"rb\");\n"
		"	int bad = 0;\n"
		"	if(f.readChar() != -56) bad += 1;\n"
		"	if(f.readChar() != -5) bad += 2;\n"
		"	if(f.readShort() != -1234) bad += 4;\n"
		"	if(f.readShort() != 70000 - 65536) bad += 8;\n"
		"	if(f.readInt() != -123456789) bad += 16;\n"
		"	if(f.readFloat() != 1.5) bad += 32;\n"
		"	if(f.readString() != \"hello\") bad += 64;\n"
		"	if(f.readString() != \"\") bad += 128;\n"
		"	if(f.readVec3() != vec3(1.0, 2.0, 3.0)) bad += 256;\n"
		"	if(f.readVec4() != vec4(4.0, 5.0, 6.0, 7.0)) bad += 512;\n"
		"	if(f.readQuat() != quat(0.0, 0.0, 1.0, 90.0)) bad += 1024;\n"
		"	mat4 r = f.readMat4(); if(r[12] != 8.0 || r[0] != 1.0 || r[1] != 0.0) bad += 2048;\n"
		"	int rest = f.tell();\n"
		"	if(f.readToken() != \"token\") bad += 4096;\n"
		"	if(f.readToken() != \"two words\") bad += 8192;\n"
		"	f.readLine();\n"
		"	if(f.readLine() != \"line two\\n\") bad += 16384;\n"
		"	if(f.eof() == 0) bad += 32768;\n"
		"	f.seekSet(rest); if(f.getc() != 't') bad += 65536;\n"
		"	f.seekCur(-1); if(f.gets() != \"token \\\"two words\\\"\\nline two\\r\\n\") bad += 131072;\n"
		"	f.seekEnd(0); if(f.tell() != f.getSize()) bad += 262144;\n"
		"	f.close();\n"
		"	return bad;\n"
		"}\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(library_classes_result_of(interpreter,"main"),"int: 0");
	std::remove(path.c_str());
}

/* A stream that ends inside a value: what was read goes over the start value
 * (zeros, (0, 0, 0, 1), the identity matrix), the rest keeps it.
 */
TEST_F(LibraryClassesTest, FileShortReadsKeepTheStartValues) {
	std::string path = library_classes_temp_path("short.bin");
	Interpreter interpreter;
	library_classes_ensure_library(interpreter);
	LibraryClassesLoaded loaded = library_classes_load_source(interpreter,
		"string path = \"" + path + "\";\n"
		"int write() { File f = new File(path, \"wb\"); f.writeFloat(1.5); f.writeFloat(2.5); f.close(); return 1; }\n"
		"string vec3Read() { File f = new File(path, \"rb\"); return string(f.readVec3()); }\n"
		"string vec4Read() { File f = new File(path, \"rb\"); return string(f.readVec4()); }\n"
		"string quatRead() { File f = new File(path, \"rb\"); return string(f.readQuat()); }\n"
		"string mat4Read() { File f = new File(path, \"rb\"); return string(f.readMat4()); }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	ASSERT_EQ(library_classes_result_of(interpreter,"write"),"int: 1");
	struct Case { const char *function; const char *expected; } cases[] = {
		{ "vec3Read", "string: \"1.5 2.5 0\"" },
		{ "vec4Read", "string: \"1.5 2.5 0 1\"" },
		{ "quatRead", "string: \"1.5 2.5 0 1\"" },
		{ "mat4Read", "string: \"1.5 2.5 0 0 0 1 0 0 0 0 1 0 0 0 0 1\"" },
	};
	for(const Case &c : cases) EXPECT_EQ(value_of(interpreter,c.function),c.expected) << c.function;
	std::remove(path.c_str());
}

/* Bytes through script arrays: "write" pads or cuts the array to the size,
 * "read" resizes it to the size and gives 0 past a short read.
 */
TEST_F(LibraryClassesTest, FileRoundTripsBytesThroughArrays) {
	std::string path = library_classes_temp_path("bytes.bin");
	Interpreter interpreter;
	library_classes_ensure_library(interpreter);
	LibraryClassesLoaded loaded = library_classes_load_source(interpreter,
		"string path = \"" + path + "\";\n"
		"int out[0];\n"
		"int in[0];\n"
		"string main() {\n"
		"	out.append(1); out.append(255); out.append(256 + 7); out.append(-1);\n"
		"	File f = new File(path, \"wb\");\n"
		"	int w = f.write(out, 6);\n"
		"	int n = out.size();\n"
		"	f.write(out, 2);\n"
		"	int m = out.size();\n"
		"	f.close();\n"
		"	f.open(path, \"rb\");\n"
		"	int r = f.read(in, 5);\n"
		"	string s = format(\"%d %d %d %d:\", w, n, m, r);\n"
		"	for(int i = 0; i < in.size(); i++) s += format(\" %d\", in[i]);\n"
		"	int short = f.read(in, 4);\n"
		"	s += format(\" | %d %d %d %d\", short, in.size(), in[0], in[3]);\n"
		"	int empty = f.read(in, 0);\n"
		"	return s + format(\" | %d\", in.size());\n"
		"}\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	std::string r = library_classes_result_of(interpreter,"main");
	EXPECT_EQ(r,"string: \"1 6 2 1: 1 255 7 255 0 | 0 4 0 0 | 0\"");
	std::remove(path.c_str());
}

/* Members on a file that is not open, a file opened twice, and reads that
 * run past the end of the data.
 */
TEST_F(LibraryClassesTest, FileErrors) {
	std::string path = library_classes_temp_path("short.bin");
	library_classes_write_file(path,"abc");
	Interpreter interpreter;
	library_classes_ensure_library(interpreter);
	LibraryClassesLoaded loaded = library_classes_load_source(interpreter,
		"string path = \"" + path + "\";\n"
		"File missing = new File(\"" + library_classes_temp_path("missing/none.bin") + "\", \"rb\");\n"
		"int opened() { return missing.isOpened() * 10 + missing.open(\"" + library_classes_temp_path("missing/none.bin") + "\", \"rb\"); }\n"
		"int size() { return missing.getSize(); }\n"
		"int name() { missing.getName(); return 0; }\n"
		"int close() { missing.close(); return 0; }\n"
		"int stream() { return missing.readInt(); }\n"
		"int write() { missing.writeString(\"x\"); return 0; }\n"
		"int twice() { File f = new File(path, \"rb\"); return f.open(path, \"rb\"); }\n"
		"int past() { File f = new File(path, \"rb+\"); f.seekSet(10); f.gets(); return 0; }\n"
		"int pastString() { File f = new File(path, \"rb\"); f.seekSet(10); f.readString(); return 0; }\n"
		"int pastGets() { File f = new File(path, \"rb\"); f.seekSet(10); return strlen(f.gets()) * 10 + f.readInt() + f.eof(); }\n"
		"int end() { File f = new File(path, \"rb\"); f.seekEnd(0); return strlen(f.gets()); }\n"
		"int binary() { File f = new File(path, \"rb\"); f.readString(); return 0; }\n"
		"int line() { File f = new File(path, \"rb\"); f.seekEnd(0); f.readLine(); return 0; }\n"
		"int token() { File f = new File(path, \"rb\"); f.seekEnd(0); f.readToken(); return 0; }\n"
		"int bytes[0];\n"
		"int readNegative() { File f = new File(path, \"rb\"); return f.read(bytes, -1); }\n"
		"int writeNegative() { File f = new File(path, \"rb\"); return f.write(bytes, -2); }\n"
		"int readClosed() { return missing.read(bytes, 1); }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(library_classes_result_of(interpreter,"opened"),"int: 0");
	struct Case { const char *function; const char *message; } cases[] = {
		{ "size", "File::getSize(): file is not opened\n" },
		{ "name", "File::getName(): file is not opened\n" },
		{ "close", "File::close(): file is not opened\n" },
		{ "stream", "Stream::readInt(): stream is not opened\n" },
		{ "write", "Stream::writeString(): stream is not opened\n" },
		{ "twice", "File::open(): file is already opened\n" },
		{ "past", "File::gets(): bad position 10 in file of 3 bytes\n" },
		{ "readNegative", "Stream::read(): bad size -1\n" },
		{ "writeNegative", "Stream::write(): bad size -2\n" },
		{ "readClosed", "Stream::read(): stream is not opened\n" },
		{ "pastString", "Stream::readString(): can't read binary string\n" },
		{ "binary", "Stream::readString(): can't read binary string\n" },
		{ "line", "Stream::readLine(): can't read line\n" },
		{ "token", "Stream::readToken(): can't read token\n" },
	};
	for(const Case &c : cases) EXPECT_TRUE(fails_with(interpreter,c.function,c.message));
	EXPECT_EQ(library_classes_result_of(interpreter,"end"),"int: 0");
	// a read-only file keeps the position inside it: the rest is empty
	EXPECT_EQ(library_classes_result_of(interpreter,"pastGets"),"int: 1");
	std::remove(path.c_str());
}

/******************************************************************************\
*
* Dir
*
\******************************************************************************/

TEST_F(LibraryClassesTest, DirListsAndChecksIndexes) {
	std::string dir = library_classes_temp_path("dir/");
	mkdir(dir.c_str(),0755);
	mkdir((dir + "sub").c_str(),0755);
	library_classes_write_file(dir + "a.txt","a");
	Interpreter interpreter;
	library_classes_ensure_library(interpreter);
	LibraryClassesLoaded loaded = library_classes_load_source(interpreter,
		"Dir d = new Dir(\"" + dir + "\");\n"
		"Dir closed = new Dir();\n"
		"string list() { return format(\"%d %d %s %s %s\", d.getNumDirs(), d.getNumFiles(), d.getDirName(0), d.getFileName(0), d.getName()); }\n"
		"int again() { return d.open(\"" + dir + "\"); }\n"
		"int reopen() { d.close(); return d.isOpened() * 10 + d.open(\"" + dir + "sub/\") + d.getNumFiles(); }\n"
		"int badDir() { d.getDirName(-1); return 0; }\n"
		"int badFile() { d.getFileName(1); return 0; }\n"
		"int closedName() { closed.getName(); return 0; }\n"
		"int closedFiles() { closed.getNumFiles(); return 0; }\n"
		"int closedClose() { closed.close(); return 0; }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(library_classes_result_of(interpreter,"list"),"string: \"1 1 " + dir + "sub/ " + dir + "a.txt " + dir + "\"");
	EXPECT_TRUE(fails_with(interpreter,"again","Dir::open(): directory is already opened\n"));
	EXPECT_TRUE(fails_with(interpreter,"badDir","Dir::getDirName(): bad directory number -1\n"));
	EXPECT_TRUE(fails_with(interpreter,"badFile","Dir::getFileName(): bad file number 1\n"));
	EXPECT_TRUE(fails_with(interpreter,"closedName","Dir::getName(): directory is not opened\n"));
	EXPECT_TRUE(fails_with(interpreter,"closedFiles","Dir::getNumFiles(): directory is not opened\n"));
	EXPECT_TRUE(fails_with(interpreter,"closedClose","Dir::close(): directory is not opened\n"));
	EXPECT_EQ(library_classes_result_of(interpreter,"reopen"),"int: 1");
	std::remove((dir + "a.txt").c_str());
	rmdir((dir + "sub").c_str());
	rmdir(dir.c_str());
}

/******************************************************************************\
*
* Socket
*
\******************************************************************************/

namespace {

// a loopback port that was free a moment ago
int free_port() {
	int fd = ::socket(AF_INET,SOCK_STREAM,0);
	sockaddr_in addr = {};
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	addr.sin_port = 0;
	socklen_t size = sizeof(addr);
	if(::bind(fd,(sockaddr*)&addr,sizeof(addr)) != 0 || getsockname(fd,(sockaddr*)&addr,&size) != 0) {
		::close(fd);
		return -1;
	}
	::close(fd);
	return ntohs(addr.sin_port);
}

} // namespace

/* Server and client in one script: the connection waits in the backlog
 * until the server accepts it, and the data in the socket buffers.
 */
TEST_F(LibraryClassesTest, SocketServerAndClientExchangeStrings) {
	int port = free_port();
	ASSERT_GT(port,0);
	Interpreter interpreter;
	library_classes_ensure_library(interpreter);
	LibraryClassesLoaded loaded = library_classes_load_source(interpreter,
		"int port = " + std::to_string(port) + ";\n"
		"string main() {\n"
		"	Socket server = new Socket(port);\n"
		"	if(server.bind() == 0 || server.listen(4) == 0) return \"server\";\n"
		"	Socket client = new Socket(\"127.0.0.1\", port);\n"
		"	if(client.connect() == 0) return \"connect\";\n"
		"	Socket peer = new Socket();\n"
		"	if(server.accept(peer) == 0) return \"accept\";\n"
		"	client.writeString(\"ping\");\n"
		"	string got = peer.readString();\n"
		"	peer.writeString(got + \" pong\");\n"
		"	peer.printf(\"%d-%s\", 42, \"end\");\n"
		"	peer.close();\n"
		"	string answer = client.readString();\n"
		"	string rest = client.gets();\n"
		"	string host = client.getHost();\n"
		"	int ports = (server.getPort() == port) + (peer.isOpened() == 0);\n"
		"	client.close(); server.close();\n"
		"	return format(\"%s|%s|%s|%d\", answer, rest, host, ports);\n"
		"}\n"
		"int self() { Socket s = new Socket(port); return s.accept(s); }\n"
		"int busy() { Socket s = new Socket(port); Socket c = new Socket(port); s.accept(c); return 0; }\n"
		"int closed() { Socket s = new Socket(); Socket c = new Socket(); s.accept(c); return 0; }\n"
		"int host() { Socket s = new Socket(); s.getHost(); return 0; }\n"
		"int bind() { Socket s = new Socket(); s.bind(); return 0; }\n"
		"int getsClosed() { Socket s = new Socket(); s.gets(); return 0; }\n"
		"int reopen() { Socket s = new Socket(port); s.open(port); return 0; }\n"
		"int read() { Socket s = new Socket(); s.readInt(); return 0; }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(library_classes_result_of(interpreter,"main"),"string: \"ping pong|42-end|127.0.0.1|2\"");
	struct Case { const char *function; const char *message; } cases[] = {
		{ "self", "Socket::accept(): bad socket\n" },
		{ "busy", "Socket::accept(): socket is not closed\n" },
		{ "closed", "Socket::accept(): socket is not opened\n" },
		{ "host", "Socket::getHost(): socket is not opened\n" },
		{ "bind", "Socket::bind(): socket is not opened\n" },
		{ "getsClosed", "Socket::getc(): socket is not opened\n" },
		{ "reopen", "Socket::open(): socket is already opened\n" },
		{ "read", "Stream::readInt(): stream is not opened\n" },
	};
	for(const Case &c : cases) EXPECT_TRUE(fails_with(interpreter,c.function,c.message));
}

/******************************************************************************\
*
* Xml
*
\******************************************************************************/

TEST_F(LibraryClassesTest, XmlMembers) {
	Interpreter interpreter;
	library_classes_ensure_library(interpreter);
	LibraryClassesLoaded loaded = library_classes_load_source(interpreter,
		"Xml doc = new Xml(\"root\", \"a=\\\"1\\\" b=\\\"x y\\\"\");\n"
		"string main() {\n"
		"	Xml c = doc.addChild(\"item\", \"k=\\\"v\\\"\");\n"
		"	c.setIntData(7);\n"
		"	Xml d = doc.addChild(\"item\"); d.setVec3Data(vec3(1.0, 2.0, 3.0));\n"
		"	d = doc.addChild(\"other\"); d.setData(\"1 2\");\n"
		"	doc.setFloatArg(\"f\", 2.5);\n"
		"	Xml first = doc.getChild(\"item\"); Xml second = doc.getChild(1); Xml other = doc.find(\"other\");\n"
		"	Xml none = doc.find(\"none\");\n"
		"	return format(\"%s %d %s %s %d %d %s %s %s %g\", doc.getName(), doc.getNumChilds(), doc.getArg(\"b\"),\n"
		"		first.getArg(\"k\"), c.getIntData(), (other != 0) * 10 + (none == 0),\n"
		"		string(second.getVec3Data()), string(other.getVec4Data()),\n"
		"		string(other.getQuatData()), doc.getFloatArg(\"f\"));\n"
		"}\n"
		"int count() { return doc.getNumChilds(); }\n"
		"int minus() { doc.getChild(-1); return 0; }\n"
		"int past() { doc.getChild(doc.getNumChilds()); return 0; }\n"
		"int real() { doc.getChild(1.5); return 0; }\n"
		"int missing() { return doc.getChild(\"nothing\") == 0; }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	// the two-number text logs its missing components and keeps their start values
	EXPECT_EQ(value_of(interpreter,"main"),"string: \"root 3 x y v 7 11 1 2 3 1 2 0 1 1 2 0 1 2.5\"");
	EXPECT_TRUE(fails_with(interpreter,"minus","Xml::getChild(): bad child number\n"));
	EXPECT_TRUE(fails_with(interpreter,"past","Xml::getChild(): bad child number\n"));
	EXPECT_TRUE(fails_with(interpreter,"real","Xml::getChild(): unknown type of argument (float)\n"));
	EXPECT_NE(library_classes_result_of(interpreter,"missing").find("Xml::getChild(): can't find \"nothing\" child"),std::string::npos);
}

/* Data and attributes with fewer numbers than the value holds: what is
 * there goes over the start value, the rest keeps it.
 */
TEST_F(LibraryClassesTest, XmlShortValuesKeepTheStartValues) {
	Interpreter interpreter;
	library_classes_ensure_library(interpreter);
	LibraryClassesLoaded loaded = library_classes_load_source(interpreter,
		"Xml doc = new Xml(\"root\", \"v=\\\"1.5 2.5\\\"\");\n"
		"int init() { doc.setData(\"1.5 2.5\"); return 1; }\n"
		"string vec3Data() { return string(doc.getVec3Data()); }\n"
		"string vec4Data() { return string(doc.getVec4Data()); }\n"
		"string quatData() { return string(doc.getQuatData()); }\n"
		"string mat4Data() { return string(doc.getMat4Data()); }\n"
		"string vec3Arg() { return string(doc.getVec3Arg(\"v\")); }\n"
		"string vec4Arg() { return string(doc.getVec4Arg(\"v\")); }\n"
		"string quatArg() { return string(doc.getQuatArg(\"v\")); }\n"
		"string mat4Arg() { return string(doc.getMat4Arg(\"v\")); }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	ASSERT_EQ(library_classes_result_of(interpreter,"init"),"int: 1");
	const char *matrix = "string: \"1.5 2.5 0 0 0 1 0 0 0 0 1 0 0 0 0 1\"";
	struct Case { const char *function; const char *expected; } cases[] = {
		{ "vec3Data", "string: \"1.5 2.5 0\"" },
		{ "vec4Data", "string: \"1.5 2.5 0 1\"" },
		{ "quatData", "string: \"1.5 2.5 0 1\"" },
		{ "mat4Data", matrix },
		{ "vec3Arg", "string: \"1.5 2.5 0\"" },
		{ "vec4Arg", "string: \"1.5 2.5 0 1\"" },
		{ "quatArg", "string: \"1.5 2.5 0 1\"" },
		{ "mat4Arg", matrix },
	};
	for(const Case &c : cases) EXPECT_EQ(value_of(interpreter,c.function),c.expected) << c.function;
}

/* Children that a script keeps: the document deletes them on clear, parse
 * and its own deletion; the kept values then read as null. A removed child
 * belongs to the script and outlives the document's clear.
 */
TEST_F(LibraryClassesTest, XmlChildrenAfterTheirDocumentFreedThem) {
	Interpreter interpreter;
	library_classes_ensure_library(interpreter);
	LibraryClassesLoaded loaded = library_classes_load_source(interpreter,
		"Xml doc = new Xml(\"root\");\n"
		"Xml kept;\n"
		"Xml grand;\n"
		"Xml removed;\n"
		"Xml stray = new Xml(\"stray\");\n"
		"int build() {\n"
		"	kept = doc.addChild(\"a\");\n"
		"	grand = kept.addChild(\"b\");\n"
		"	removed = doc.removeChild(doc.addChild(\"c\"));\n"
		"	return (doc.removeChild(stray) == 0) * 10 + doc.getNumChilds();\n"
		"}\n"
		"int useKept() { return kept.getNumChilds(); }\n"
		"int useGrand() { return grand.getNumChilds(); }\n"
		"int clear() { doc.clear(); return doc.getNumChilds(); }\n"
		"string useRemoved() { removed.addChild(\"d\"); return removed.getName() + string(removed.getNumChilds()); }\n"
		"int parse() { kept = doc.addChild(\"a\"); doc.parse(\"<x><y/></x>\"); return kept.getNumChilds() * 10 + (doc.find(\"y\") != 0); }\n"
		"int clearChild() { Xml c = doc.addChild(\"e\"); c.addChild(\"f\"); c.clear(); return doc.getNumChilds() * 10 + c.getNumChilds(); }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(library_classes_result_of(interpreter,"build"),"int: 11");
	EXPECT_EQ(library_classes_result_of(interpreter,"useKept"),"int: 1");
	EXPECT_EQ(library_classes_result_of(interpreter,"clear"),"int: 0");
	EXPECT_TRUE(fails_with(interpreter,"useKept","object is NULL"));
	EXPECT_TRUE(fails_with(interpreter,"useGrand","object is NULL"));
	EXPECT_EQ(library_classes_result_of(interpreter,"useRemoved"),"string: \"c1\"");
	// the cleared child leaves its parent and is the script's from then on
	EXPECT_EQ(library_classes_result_of(interpreter,"clearChild"),"int: 0");
	// parsing deletes no node: a kept child stays usable
	EXPECT_EQ(library_classes_result_of(interpreter,"parse"),"int: 1");
	EXPECT_EQ(library_classes_result_of(interpreter,"useKept"),"int: 0");
}

/* A document deleted by its script: values of its children read as null.
 */
TEST_F(LibraryClassesTest, XmlChildOfADeletedDocument) {
	Interpreter interpreter;
	library_classes_ensure_library(interpreter);
	LibraryClassesLoaded loaded = library_classes_load_source(interpreter,
		"Xml kept;\n"
		"int make() { Xml doc = new Xml(\"root\"); kept = doc.addChild(\"a\"); delete doc; return 0; }\n"
		"int use() { return kept.getNumChilds(); }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(library_classes_result_of(interpreter,"make"),"int: 0");
	EXPECT_TRUE(fails_with(interpreter,"use","object is NULL"));
}

/* A document built by a script far deeper than any file: saving refuses it
 * with 0, its text is empty, and the interpreter deletes it at its end
 * without running out of stack.
 */
TEST_F(LibraryClassesTest, XmlDocumentsOfAnyDepth) {
	std::string path = library_classes_temp_path("deep.xml");
	{
		Interpreter interpreter;
		library_classes_ensure_library(interpreter);
		LibraryClassesLoaded loaded = library_classes_load_source(interpreter,
			"string path = \"" + path + "\";\n"
			"Xml doc = new Xml(\"root\");\n"
			"Xml deep;\n"
			"int build() { Xml x = doc; for(int i = 0; i < 100000; i++) x = x.addChild(\"n\"); deep = x; return 0; }\n"
			"int save() { return doc.save(path) * 10 + doc.save(path, 1); }\n"
			"int text() { return strlen(doc.getSubTree()) + strlen(doc.getFormattedSubTree()); }\n"
			"int useDeep() { return deep.getNumChilds(); }\n");
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		EXPECT_EQ(library_classes_result_of(interpreter,"build"),"int: 0");
		EXPECT_EQ(value_of(interpreter,"save"),"int: 0");
		EXPECT_EQ(value_of(interpreter,"text"),"int: 0");
		EXPECT_EQ(library_classes_result_of(interpreter,"useDeep"),"int: 0");
	}
	EXPECT_NE(access(path.c_str(),F_OK),0);
}

/******************************************************************************\
*
* RegExp
*
\******************************************************************************/

TEST_F(LibraryClassesTest, RegExpMembers) {
	Interpreter interpreter;
	library_classes_ensure_library(interpreter);
	LibraryClassesLoaded loaded = library_classes_load_source(interpreter,
		"RegExp r = new RegExp(\"([a-z]+)=([0-9]+)\");\n"
		"RegExp g = new RegExp(\"x(b+)y\");\n"
		"RegExp e = new RegExp();\n"
		"string main() {\n"
		"	int n = r.search(\"key=42;\");\n"
		"	return format(\"%d %d %s %s %d %d %d %s|%s|%s|%d\", r.isCompiled(), n, r.getGroup(0), r.getGroup(1), r.getNumGroups(),\n"
		"		r.match(\"a=1\"), r.match(\"a=1;\"), g.replace(\"xbby-xby\", \"Z\"), e.replace(\"same\", \"Z\"), r.getGroup(5), e.compile(\"(\"));\n"
		"}\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	std::string r = library_classes_result_of(interpreter,"main");
	EXPECT_NE(r.find("RegExp::getGroup(): bad group number 5"),std::string::npos) << r;
	EXPECT_NE(r.find("RegExp::compile(): can't compile \"(\" pattern"),std::string::npos) << r;
	EXPECT_EQ(value_of(interpreter,"main"),"string: \"1 2 key 42 2 1 0 xZy-xZy|same||0\"");
}

// a back-reference inside its repeating group reads the group's last capture
TEST_F(LibraryClassesTest, RegExpBackReferenceInRepeatingGroup) {
	Interpreter interpreter;
	library_classes_ensure_library(interpreter);
	LibraryClassesLoaded loaded = library_classes_load_source(interpreter,
		"RegExp a = new RegExp(\"^(a|b\\\\1)+$\");\n"
		"RegExp b = new RegExp(\"(a|\\\\1b)+\");\n"
		"RegExp c = new RegExp(\"^(xa|=?\\\\1a)+$\");\n"
		"string main() {\n"
		"	int n = b.search(\"ab\");\n"
		"	return format(\"%d %d %d %s %s %s\", a.match(\"ab\"), c.match(\"xa=xaa\"), n, b.getGroup(0), b.replace(\"ab\", \"X\"), re_replace(\"ab\", \"(a|\\\\1b)+\", \"Y\"));\n"
		"}\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(value_of(interpreter,"main"),"string: \"0 1 1 a Xb Yb\"");
}

/******************************************************************************\
*
* Image
*
\******************************************************************************/

TEST_F(LibraryClassesTest, ImagePixelsAndConversions) {
	Interpreter interpreter;
	library_classes_ensure_library(interpreter);
	LibraryClassesLoaded loaded = library_classes_load_source(interpreter,
		"Image image = new Image();\n"
		"string main() {\n"
		"	image.create2D(4, 4, IMAGE_FORMAT_RGBA8);\n"
		"	vec4 zero = image.get2D(3, 3);\n"
		"	image.set2D(0, 0, vec4(2.0, -1.0, 0.5, 1.0));\n"
		"	image.set2D(5, 1, 0.0, 1.0, 0.0);\n"
		"	vec4 p = image.get2D(0, 0);\n"
		"	vec4 q = image.get2D(1, 1);\n"
		"	return format(\"%d %d %s %g %g %g %g %s\", image.getNumMipmaps(), image.getWidth(), string(zero), p.x, p.y, p.z * 255.0, p.w, string(q));\n"
		"}\n"
		"string half() { Image h = new Image(); h.create2D(2, 2, IMAGE_FORMAT_RGBA16F); h.set2D(1, 1, vec4(-2.5, 0.25, 100.0, 1.0)); return string(h.get2D(1, 1)); }\n"
		"string floats() { Image h = new Image(); h.create2D(2, 2, IMAGE_FORMAT_RG32F); h.set2D(1, 1, vec4(-2.5, 7.0, 100.0, 0.5)); return string(h.get2D(1, 1)); }\n"
		"string shorts() { Image h = new Image(); h.create2D(2, 2, IMAGE_FORMAT_RGB16); h.set2D(1, 1, vec4(1.0, 0.0, 2.0, 0.0)); return string(h.get2D(1, 1)); }\n"
		"int mipmaps() { Image m = new Image(); m.create2D(4, 4, IMAGE_FORMAT_RGBA8); return m.createMipmaps() * 10 + m.getNumMipmaps() + m.getWidth(2) * 100; }\n"
		"int mixed() { image.get2D(1, 2.0); return 0; }\n"
		"int mixed3() { image.get3D(1, 2, 3.0); return 0; }\n"
		"int combined() { Image c = new Image(); c.create2D(2, 2, IMAGE_FORMAT_R5G6B5); c.set2D(0, 0, vec4(1.0)); return 0; }\n"
		"int empty() { Image c = new Image(); c.get2D(0, 0); return 0; }\n"
		"string combine() { Image c = new Image(); c.create2D(2, 2, IMAGE_FORMAT_RGB8); c.set2D(0, 0, vec4(1.0));\n"
		"	int a = c.combine(); string f = c.getFormatName(); int b = c.decombine();\n"
		"	return format(\"%d %s %d %s %s\", a, f, b, c.getFormatName(), string(c.get2D(0, 0))); }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(library_classes_result_of(interpreter,"main"),"string: \"1 4 0 0 0 0 1 0 127 1 0 1 0 1\"");
	EXPECT_EQ(library_classes_result_of(interpreter,"half"),"string: \"-2.5 0.25 100 1\"");
	EXPECT_EQ(library_classes_result_of(interpreter,"floats"),"string: \"-2.5 7 0 1\"");
	EXPECT_EQ(library_classes_result_of(interpreter,"shorts"),"string: \"1 0 1 1\"");
	// the default filter is written with the constant's name
	EXPECT_EQ(library_classes_result_of(interpreter,"mipmaps"),"int: 113");
	EXPECT_TRUE(fails_with(interpreter,"mixed","Image::get2D(): unknown type of arguments (int,float)\n"));
	EXPECT_TRUE(fails_with(interpreter,"mixed3","Image::get3D(): unknown type of arguments (int,int,float)\n"));
	EXPECT_TRUE(fails_with(interpreter,"combined","Image::vec4_to_pixel(): unknown image format \""));
	EXPECT_TRUE(fails_with(interpreter,"empty","Image::get2D(): image is not loaded\n"));
	std::string r = library_classes_result_of(interpreter,"combine");
	EXPECT_EQ(r.substr(0,17),"string: \"1 R5G6B5") << r;
	EXPECT_NE(r.find(" 1 RGB8 1 1 1 1\""),std::string::npos) << r;
}
