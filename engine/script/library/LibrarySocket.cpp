/* The script class "Socket": a TCP/IPv4 stream socket that is also a "Stream".
 */

#include "base/Socket.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternClass.h"
#include "script/library/LibraryClasses.h"

namespace {

// Expands to a bare test on a variable that must be called socket, and NAME must be a string
// literal because it is joined to the message. The semicolon is inside, so uses carry none. Code
// after a check relies on error() not returning.
#define SOCKET_CHECK(NAME) \
	if(socket->isOpened() == 0) Interpreter::error("Socket::" NAME "(): socket is not opened\n");

#define SOCKET_CHECK_CLOSED(NAME) \
	if(socket->isOpened()) Interpreter::error("Socket::" NAME "(): socket is already opened\n");

/*
 */
Socket *socket_constructor_port(int port) {
	// The result of open() is not passed on: the script receives an object either way and can
	// query it with isOpened(), inherited from "Stream".
	Socket *socket = new Socket();
	socket->open(port);
	return socket;
}

Socket *socket_constructor_host(const char *host,int port) {
	Socket *socket = new Socket();
	// A null host skips open(), so the script gets a socket in the same state as from the
	// constructor without arguments.
	if(host) socket->open(host,port);
	return socket;
}

/*
 */
int socket_open_port(Socket *socket,int port) {
	SOCKET_CHECK_CLOSED("open")
	return socket->open(port);
}

int socket_open_host(Socket *socket,const char *host,int port) {
	// The state check comes before the host test: an opened socket raises an error even with a
	// null host, while a null host on a closed one just returns 0.
	SOCKET_CHECK_CLOSED("open")
	if(host == nullptr) return 0;
	return socket->open(host,port);
}

void socket_close(Socket *socket) {
	SOCKET_CHECK("close")
	socket->close();
}

int socket_bind(Socket *socket) {
	SOCKET_CHECK("bind")
	return socket->bind();
}

int socket_listen(Socket *socket,int backlog) {
	SOCKET_CHECK("listen")
	return socket->listen(backlog);
}

int socket_accept(Socket *socket,Socket *client) {
	// Tested first so that passing the socket as its own client gets a distinct message, whether
	// or not it is opened.
	if(client == socket) Interpreter::error("Socket::accept(): bad socket\n");
	SOCKET_CHECK("accept")
	if(client == nullptr) Interpreter::error("Socket::accept(): client socket is NULL\n");
	// The client is an existing, closed Socket made by the script; accept() takes it by reference,
	// so the null test above must come before this one.
	if(client->isOpened()) Interpreter::error("Socket::accept(): socket is not closed\n");
	return socket->accept(*client);
}

int socket_connect(Socket *socket) {
	SOCKET_CHECK("connect")
	return socket->connect();
}

int socket_nonblock(Socket *socket) {
	SOCKET_CHECK("nonblock")
	return socket->nonblock();
}

int socket_nodelay(Socket *socket) {
	SOCKET_CHECK("nodelay")
	return socket->nodelay();
}

const char *socket_get_host(Socket *socket) {
	SOCKET_CHECK("getHost")
	return socket->getHost();
}

int socket_get_port(Socket *socket) {
	SOCKET_CHECK("getPort")
	return socket->getPort();
}

/* Everything until the peer closes (or a non-blocking socket runs dry);
 * line ends are ordinary data.
 */
String socket_gets(Socket *socket) {
	SOCKET_CHECK("getc")
	String ret;
	// Reading single bytes lets the loop keep every byte that arrived before the first read that
	// does not deliver one. If that is the very first read, the result is an empty string.
	char c;
	while(socket->read(&c,1,1) == 1) ret += c;
	return ret;
}

#undef SOCKET_CHECK
#undef SOCKET_CHECK_CLOSED

} // namespace

/*
 */
void InterpreterLibrarySocketClass(Interpreter *interpreter) {
	ExternClass<Socket> *c = MakeExternClass<Socket>();
	c->add_constructor(MakeExternClassConstructor<Socket>());
	c->add_constructor(MakeExternClassConstructor<Socket>(socket_constructor_port));
	c->add_constructor(MakeExternClassConstructor<Socket>(socket_constructor_host));
	c->add_function("open",MakeExternClassFunction<Socket>(socket_open_port));
	c->add_function("open",MakeExternClassFunction<Socket>(socket_open_host));
	c->add_function("close",MakeExternClassFunction<Socket>(socket_close));
	c->add_function("bind",MakeExternClassFunction<Socket>(socket_bind));
	c->add_function("listen",MakeExternClassFunction<Socket>(socket_listen));
	c->add_function("accept",MakeExternClassFunction<Socket>(socket_accept));
	c->add_function("connect",MakeExternClassFunction<Socket>(socket_connect));
	c->add_function("nonblock",MakeExternClassFunction<Socket>(socket_nonblock));
	c->add_function("nodelay",MakeExternClassFunction<Socket>(socket_nodelay));
	c->add_function("getHost",MakeExternClassFunction<Socket>(socket_get_host));
	c->add_function("getPort",MakeExternClassFunction<Socket>(socket_get_port));
	c->add_function("gets",MakeExternClassFunction<Socket>(socket_gets));
	// "Stream" has to be registered before this runs, since the base is found by name. Without it
	// the error is logged and "Socket" is still added, but lacks the inherited members such as
	// read and write.
	ExternClassBase *stream = interpreter->getExternClass("Stream");
	if(stream) c->addBaseClass(stream);
	else Log::error("InterpreterLibrarySocketClass(): can't find \"Stream\" class\n");
	interpreter->addExternClass("Socket",c);
}
