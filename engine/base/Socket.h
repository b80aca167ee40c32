/* Socket: a TCP connection over IPv4 that is also a Stream.
 *
 * A client opens a host and port and connects; a server opens a port on every
 * local address (or a chosen host, for a local-only service), binds, listens
 * and accepts a fresh Socket per connection. Every operation returns 1 or 0 and
 * logs nothing. Owners close a socket before destroying it: the destructor
 * leaves the descriptor alone.
 */

#ifndef __VELMORA_SOCKET_H__
#define __VELMORA_SOCKET_H__

#include "base/Stream.h"

struct SocketData;

/*
 */
class Socket : public Stream {
	public:
		
		Socket();
		// takes over the connection; other is left closed
		Socket(Socket &socket);
		~Socket() override;
		
		// exchanges the connections of the two sockets
		Socket &operator=(Socket &socket);
		
		// client side: a resolved host and a port
		int open(const char *host,int port);
		// server side: every local address and a port
		int open(int port);
		
		int connect();
		// a port of 0 takes a free one, which getPort() then reports
		int bind();
		int listen(int backlog);
		int accept(Socket &client);
		
		int nonblock();
		int nodelay();
		
		int close();
		
		int isOpened() const override;
		
		// dotted decimal text in a buffer shared by the process
		const char *getHost() const;
		int getPort() const;
		
		// whole elements transferred; an element size of 0 is refused
		int read(void *data,unsigned int size,unsigned int count) const override;
		int write(const void *data,unsigned int size,unsigned int count) const override;
		
	private:
		
		SocketData *data;
};

#endif /* __VELMORA_SOCKET_H__ */
