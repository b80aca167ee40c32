/* Socket: TCP over IPv4 on the Berkeley socket calls.
 */

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/Memory.h"
#include "base/Socket.h"

/*
 */
struct SocketData {
	int descriptor;
	int port;
	struct sockaddr_in address;
};

namespace {

// one system call moves at most this much, so that byte counts stay in range
const unsigned long long SOCKET_CHUNK = 1u << 30;

// the host lookup's buffer grows up to this for long hosts-file lines
const unsigned int SOCKET_MAX_LOOKUP = 1u << 24;

SocketData *socket_make() {
	SocketData *data = (SocketData*)Memory::allocate(sizeof(SocketData));
	memset(data,0,sizeof(SocketData));
	data->descriptor = -1;
	data->port = -1;
	data->address.sin_family = AF_INET;
	return data;
}

/* Names under the reserved "invalid" domain never exist: they are refused
 * here, without asking any resolver.
 */
int socket_is_reserved_invalid(const char *host) {
	size_t length = strlen(host);
	while(length > 0 && host[length - 1] == '.') length--;
	static const char suffix[] = "invalid";
	const size_t suffix_length = sizeof(suffix) - 1;
	if(length < suffix_length) return 0;
	// letters compared as ASCII: the C library's case rules follow the host's
	// locale, and a Turkish one lowers 'I' to a dotless i
	const char *end = host + length - suffix_length;
	for(size_t i = 0; i < suffix_length; i++) {
		char c = end[i];
		if(c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
		if(c != suffix[i]) return 0;
	}
	return (length == suffix_length || host[length - suffix_length - 1] == '.');
}

/* The first IPv4 address of a host name or dotted address; 0 when none.
 */
int socket_resolve(const char *host,struct in_addr &address) {
	if(host == nullptr || host[0] == '\0') return 0;
	if(socket_is_reserved_invalid(host)) return 0;
	
	// the reentrant form of the classic lookup: the same answer, no shared
	// result. Its buffer holds a whole hosts-file line and every address of
	// the name: "too small" is no answer, a larger buffer is
	struct hostent entry;
	char small[8192];
	char *buffer = small;
	unsigned int size = sizeof(small);
	int ret = 0;
	for(;;) {
		struct hostent *result = nullptr;
		int error = 0;
		int status = gethostbyname_r(host,&entry,buffer,size,&result,&error);
		if(status == ERANGE && size < SOCKET_MAX_LOOKUP) {
			if(buffer != small) Memory::deallocate(buffer);
			size *= 2;
			buffer = (char*)Memory::allocate(size);
			if(buffer == nullptr) {
				buffer = small;
				break;
			}
			continue;
		}
		if(status != 0 || result == nullptr) break;
		if(result->h_addrtype != AF_INET || result->h_length != (int)sizeof(address)) break;
		if(result->h_addr_list == nullptr || result->h_addr_list[0] == nullptr) break;
		memcpy(&address,result->h_addr_list[0],sizeof(address));
		ret = 1;
		break;
	}
	if(buffer != small) Memory::deallocate(buffer);
	return ret;
}

} // namespace

/*
 */
Socket::Socket() : data(socket_make()) {
	
}

Socket::Socket(Socket &socket) : Stream(), data(socket_make()) {
	data->descriptor = socket.data->descriptor;
	data->port = socket.data->port;
	data->address = socket.data->address;
	socket.data->descriptor = -1;
	socket.data->port = -1;
}

Socket::~Socket() {
	Memory::deallocate(data);
	data = nullptr;
}

/*
 */
Socket &Socket::operator=(Socket &socket) {
	if(this == &socket) return *this;
	SocketData *d = data;
	data = socket.data;
	socket.data = d;
	return *this;
}

/*
 */
int Socket::open(const char *host,int port) {
	if(port < 0 || port > 65535) return 0;
	
	int descriptor = ::socket(AF_INET,SOCK_STREAM,0);
	if(descriptor == -1) return 0;
	data->descriptor = descriptor;
	
	struct in_addr address;
	if(socket_resolve(host,address) == 0) {
		close();
		return 0;
	}
	
	memset(&data->address,0,sizeof(data->address));
	data->address.sin_family = AF_INET;
	data->address.sin_port = htons((unsigned short)port);
	data->address.sin_addr = address;
	data->port = port;
	
	return 1;
}

int Socket::open(int port) {
	if(port < 0 || port > 65535) return 0;
	
	int descriptor = ::socket(AF_INET,SOCK_STREAM,0);
	if(descriptor == -1) return 0;
	data->descriptor = descriptor;
	
	memset(&data->address,0,sizeof(data->address));
	data->address.sin_family = AF_INET;
	data->address.sin_port = htons((unsigned short)port);
	data->address.sin_addr.s_addr = htonl(INADDR_ANY);
	data->port = port;
	
	return 1;
}

/*
 */
int Socket::connect() {
	if(data->descriptor == -1) return 0;
	int ret;
	do {
		ret = ::connect(data->descriptor,(const struct sockaddr*)&data->address,sizeof(data->address));
	} while(ret == -1 && errno == EINTR);
	return (ret == 0);
}

int Socket::bind() {
	if(data->descriptor == -1) return 0;
	if(::bind(data->descriptor,(const struct sockaddr*)&data->address,sizeof(data->address)) != 0) return 0;
	
	// a free port chosen by the system is the one to tell clients
	if(data->port == 0) {
		struct sockaddr_in address;
		socklen_t length = sizeof(address);
		if(getsockname(data->descriptor,(struct sockaddr*)&address,&length) == 0 && address.sin_family == AF_INET) {
			data->address.sin_port = address.sin_port;
			data->port = ntohs(address.sin_port);
		}
	}
	
	return 1;
}

int Socket::listen(int backlog) {
	if(data->descriptor == -1) return 0;
	return (::listen(data->descriptor,backlog) == 0);
}

int Socket::accept(Socket &client) {
	struct sockaddr_in address;
	memset(&address,0,sizeof(address));
	socklen_t length = sizeof(address);
	int descriptor = -1;
	if(data->descriptor != -1) {
		do {
			descriptor = ::accept(data->descriptor,(struct sockaddr*)&address,&length);
		} while(descriptor == -1 && errno == EINTR);
	}
	if(descriptor == -1) {
		client.data->descriptor = -1;
		return 0;
	}
	
	client.data->descriptor = descriptor;
	client.data->address = address;
	client.data->address.sin_family = AF_INET;
	client.data->port = data->port;
	
	struct linger value;
	value.l_onoff = 1;
	value.l_linger = 3;
	setsockopt(data->descriptor,SOL_SOCKET,SO_LINGER,&value,sizeof(value));
	
	return 1;
}

/*
 */
int Socket::nonblock() {
	if(data->descriptor == -1) return 0;
	return (fcntl(data->descriptor,F_SETFL,O_NONBLOCK) != -1);
}

int Socket::nodelay() {
	if(data->descriptor == -1) return 0;
	int value = 1;
	return (setsockopt(data->descriptor,IPPROTO_TCP,TCP_NODELAY,&value,sizeof(value)) == 0);
}

/*
 */
int Socket::close() {
	if(data->descriptor != -1) {
		::shutdown(data->descriptor,SHUT_RDWR);
		::close(data->descriptor);
	}
	data->descriptor = -1;
	data->port = -1;
	return 1;
}

/*
 */
int Socket::isOpened() const {
	return (data->descriptor != -1);
}

const char *Socket::getHost() const {
	return inet_ntoa(data->address.sin_addr);
}

int Socket::getPort() const {
	return data->port;
}

/*
 */
int Socket::read(void *ptr,unsigned int size,unsigned int count) const {
	// a zero element size has no whole elements to count
	if(size == 0 || count == 0 || ptr == nullptr) return 0;
	if(data->descriptor == -1) return 0;
	
	unsigned long long total = (unsigned long long)size * count;
	unsigned long long done = 0;
	unsigned char *dest = (unsigned char*)ptr;
	while(done < total) {
		unsigned long long rest = total - done;
		if(rest > SOCKET_CHUNK) rest = SOCKET_CHUNK;
		ssize_t ret = recv(data->descriptor,dest + done,(size_t)rest,MSG_NOSIGNAL);
		if(ret < 0 && errno == EINTR) continue;
		if(ret <= 0) break;
		done += (unsigned long long)ret;
	}
	
	return (int)(done / size);
}

int Socket::write(const void *ptr,unsigned int size,unsigned int count) const {
	if(size == 0 || count == 0 || ptr == nullptr) return 0;
	if(data->descriptor == -1) return 0;
	
	unsigned long long total = (unsigned long long)size * count;
	unsigned long long done = 0;
	const unsigned char *src = (const unsigned char*)ptr;
	while(done < total) {
		unsigned long long rest = total - done;
		if(rest > SOCKET_CHUNK) rest = SOCKET_CHUNK;
		// a peer that has gone must not raise the broken-pipe signal
		ssize_t ret = send(data->descriptor,src + done,(size_t)rest,MSG_NOSIGNAL);
		if(ret < 0 && errno == EINTR) continue;
		if(ret <= 0) break;
		done += (unsigned long long)ret;
	}
	
	return (int)(done / size);
}
