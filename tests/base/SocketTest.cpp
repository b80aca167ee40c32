// Socket: TCP over the loopback interface only. Every connection is made
// between two sockets of this process, with data that is already buffered in
// the kernel, so no call here waits on anything outside the test.

#include <gtest/gtest.h>

#include <locale.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <locale.h>
#include <string>
#include <thread>
#include <vector>

#include "base/Socket.h"

namespace {

const char *LOOPBACK = "127.0.0.1";

/* A listening socket on a free loopback port, a connected client and the
 * accepted server side of that connection.
 */
class SocketPair : public ::testing::Test {
	protected:
		void SetUp() override {
			ASSERT_EQ(listener.open(LOOPBACK,0),1);
			ASSERT_EQ(listener.bind(),1);
			ASSERT_GT(listener.getPort(),0);
			ASSERT_EQ(listener.listen(4),1);
			ASSERT_EQ(client.open(LOOPBACK,listener.getPort()),1);
			ASSERT_EQ(client.connect(),1);
			ASSERT_EQ(listener.accept(server),1);
		}
		void TearDown() override {
			client.close();
			server.close();
			listener.close();
		}
		
		Socket listener;
		Socket client;
		Socket server;
};

TEST(Socket, NewSocketIsClosed) {
	Socket socket;
	EXPECT_EQ(socket.isOpened(),0);
	EXPECT_EQ(socket.getPort(),-1);
	EXPECT_STREQ(socket.getHost(),"0.0.0.0");
	char buffer[4];
	EXPECT_EQ(socket.read(buffer,1,4),0);
	EXPECT_EQ(socket.write(buffer,1,4),0);
	EXPECT_EQ(socket.connect(),0);
	EXPECT_EQ(socket.bind(),0);
	EXPECT_EQ(socket.listen(1),0);
	EXPECT_EQ(socket.nonblock(),0);
	EXPECT_EQ(socket.nodelay(),0);
	EXPECT_EQ(socket.close(),1);
	Socket client;
	EXPECT_EQ(socket.accept(client),0);
	EXPECT_EQ(client.isOpened(),0);
}

TEST(Socket, OpenServerSide) {
	// opened only: nothing is bound to every address here
	Socket socket;
	ASSERT_EQ(socket.open(40000),1);
	EXPECT_EQ(socket.isOpened(),1);
	EXPECT_EQ(socket.getPort(),40000);
	EXPECT_STREQ(socket.getHost(),"0.0.0.0");
	EXPECT_EQ(socket.close(),1);
	EXPECT_EQ(socket.isOpened(),0);
	EXPECT_EQ(socket.getPort(),-1);
}

TEST(Socket, OpenClientSide) {
	Socket socket;
	ASSERT_EQ(socket.open("127.0.0.1",5555),1);
	EXPECT_EQ(socket.isOpened(),1);
	EXPECT_EQ(socket.getPort(),5555);
	EXPECT_STREQ(socket.getHost(),"127.0.0.1");
	socket.close();
	EXPECT_EQ(socket.isOpened(),0);
	
	// the address stays for a later connect
	EXPECT_STREQ(socket.getHost(),"127.0.0.1");
}

TEST(Socket, UnresolvableHostLeavesTheSocketClosed) {
	// names under the reserved domain are refused without asking a resolver
	const char *hosts[] = { "nothing.invalid", "a.b.INVALID.", "invalid", "", nullptr };
	for(const char *host : hosts) {
		SCOPED_TRACE(host ? host : "(null)");
		Socket socket;
		EXPECT_EQ(socket.open(host,80),0);
		EXPECT_EQ(socket.isOpened(),0);
		EXPECT_EQ(socket.getPort(),-1);
	}
}

/* The address each name resolves to ("-" when none), looked up in a child
 * process that sees the given text as /etc/hosts in a mount namespace of its
 * own, so the machine's file is never touched. "skip" when this machine
 * gives no such namespace.
 */
std::string socketResolveWithHosts(const std::string &hosts, const std::vector<std::string> &names) {
	char path[] = "/tmp/velmora-hosts-XXXXXX";
	int file = mkstemp(path);
	if(file == -1) return "no temporary file";
	bool written = (write(file, hosts.data(), hosts.size()) == (ssize_t)hosts.size());
	close(file);
	int channel[2];
	if(written == false || pipe(channel) != 0) {
		unlink(path);
		return "no temporary file";
	}
	pid_t child = fork();
	if(child == 0) {
		close(channel[0]);
		alarm(60);
		struct stat st;
		if(stat("/etc/hosts", &st) != 0) _exit(77);
		if(unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
		if(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
		if(mount(path, "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) _exit(77);
		std::string out;
		for(const std::string &name : names) {
			Socket socket;
			out += (socket.open(name.c_str(), 80) == 1) ? socket.getHost() : "-";
			out += " ";
			socket.close();
		}
		ssize_t n = write(channel[1], out.data(), out.size());
		_exit(n == (ssize_t)out.size() ? 0 : 1);
	}
	close(channel[1]);
	std::string out;
	char buffer[256];
	for(ssize_t n; child > 0 && (n = read(channel[0], buffer, sizeof(buffer))) > 0;) out.append(buffer, n);
	close(channel[0]);
	int status = 0;
	if(child > 0) waitpid(child, &status, 0);
	unlink(path);
	if(child <= 0) return "no child";
	if(WIFEXITED(status) && WEXITSTATUS(status) == 77) return "skip";
	if(WIFEXITED(status) == 0 || WEXITSTATUS(status) != 0) return "child failed " + std::to_string(status);
	return out;
}

// a hosts file with a line longer than any fixed buffer, or a name on many
// lines (all its addresses come back), resolves as the classic lookup does
TEST(Socket, LongHostsFileLinesResolve) {
	std::string aliases = "127.0.0.3 long.test";
	for(int i = 0; i < 478; i++) aliases += " alias" + std::to_string(i) + ".long.test";
	ASSERT_GT(aliases.size(), 4096u);
	std::string many;
	for(int i = 0; i < 700; i++) many += "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250) + " many.test\n";
	// every name asked is in its file: no lookup goes past the file to a server
	const struct { const char *what; std::string hosts; std::vector<std::string> names; std::string expected; } cases[] = {
		{ "short file", "127.0.0.4 small.test\n", { "small.test" }, "127.0.0.4 " },
		{ "long line first", aliases + "\n127.0.0.4 small.test\n", { "small.test", "alias477.long.test" }, "127.0.0.4 127.0.0.3 " },
		{ "a name on 700 lines", many + "127.0.0.4 small.test\n", { "many.test", "small.test" }, "127.0.1.1 127.0.0.4 " },
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		std::string got = socketResolveWithHosts(c.hosts, c.names);
		if(got == "skip") GTEST_SKIP() << "no mount namespace here";
		EXPECT_EQ(got, c.expected);
	}
}

// a host in a Turkish locale, whose case rules lower 'I' to a dotless i: a
// name under the reserved domain written in capitals is still refused
TEST(Socket, ReservedNamesInCapitalsAreRefusedInATurkishLocale) {
	const char *current = setlocale(LC_ALL, nullptr);
	std::string saved = current ? current : "C";
	if(setlocale(LC_ALL, "tr_TR.UTF-8") == nullptr) GTEST_SKIP() << "no tr_TR.UTF-8 locale: scripts/install-deps.sh generates it";
	std::string got = socketResolveWithHosts("127.0.0.5 host.INVALID\n127.0.0.6 plain.test\n", { "host.INVALID", "plain.test" });
	setlocale(LC_ALL, saved.c_str());
	if(got == "skip") GTEST_SKIP() << "no mount namespace here";
	EXPECT_EQ(got, "- 127.0.0.6 ");
}

TEST(Socket, PortOutOfRangeIsRefused) {
	const int ports[] = { -1, 65536, 1 << 20 };
	for(int port : ports) {
		SCOPED_TRACE(port);
		Socket socket;
		EXPECT_EQ(socket.open(port),0);
		EXPECT_EQ(socket.open(LOOPBACK,port),0);
		EXPECT_EQ(socket.isOpened(),0);
	}
}

TEST_F(SocketPair, AcceptedClientReportsTheListeningPortAndPeer) {
	EXPECT_EQ(server.isOpened(),1);
	EXPECT_EQ(server.getPort(),listener.getPort());
	EXPECT_STREQ(server.getHost(),LOOPBACK);
	EXPECT_EQ(client.nodelay(),1);
	EXPECT_EQ(server.nodelay(),1);
}

TEST_F(SocketPair, ShortReadAfterThePeerClosesCountsWholeElements) {
	const char bytes[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
	ASSERT_EQ(client.write(bytes,1,10),10);
	client.close();
	
	int values[8] = { 0 };
	EXPECT_EQ(server.read(values,4,8),2);
	EXPECT_EQ(memcmp(values,bytes,10),0) << "the two bytes of the broken element arrived too";
	EXPECT_EQ(server.read(values,4,8),0);
}

TEST_F(SocketPair, ZeroSizesAreRefused) {
	char buffer[16] = { 0 };
	struct Case {
		unsigned int size;
		unsigned int count;
	};
	const Case cases[] = { { 0, 5 }, { 4, 0 }, { 0, 0 } };
	for(const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.size << " x " << c.count);
		EXPECT_EQ(client.write(buffer,c.size,c.count),0);
		EXPECT_EQ(server.read(buffer,c.size,c.count),0);
	}
	
	// nothing was sent by the refused writes
	ASSERT_EQ(client.write("z",1,1),1);
	client.close();
	char rest[4] = { 0 };
	EXPECT_EQ(server.read(rest,1,4),1);
	EXPECT_EQ(rest[0],'z');
}

TEST_F(SocketPair, TypedValuesTravelAsAStream) {
	ASSERT_EQ(client.writeInt(0x01020304),1);
	ASSERT_EQ(client.writeIntBig(0x01020304),1);
	ASSERT_EQ(client.writeString("hello"),1);
	ASSERT_EQ(client.writeFloat(2.5f),1);
	const double doubles[3] = { 1.0, -2.0, 0.25 };
	ASSERT_EQ(client.writeDoubleArray(doubles,3),1);
	ASSERT_EQ(client.puts("line\n"),1);
	
	EXPECT_EQ(server.readInt(),0x01020304);
	unsigned char big[4];
	ASSERT_EQ(server.read(big,4,1),1);
	EXPECT_EQ(big[0],1);
	EXPECT_EQ(big[3],4);
	char text[16];
	EXPECT_EQ(server.readString(text,sizeof(text)),1);
	EXPECT_STREQ(text,"hello");
	EXPECT_EQ(server.readFloat(),2.5f);
	double back[3] = { 0 };
	ASSERT_EQ(server.readDoubleArray(back,3),1);
	EXPECT_EQ(back[2],0.25);
	char line[16];
	EXPECT_EQ(server.readLine(line,sizeof(line)),5);
	EXPECT_STREQ(line,"line\n");
}

TEST_F(SocketPair, LargeTransferBothWays) {
	// bigger than the socket buffers: the reader runs in a thread of its own
	std::vector<unsigned int> sent(1 << 20);
	for(size_t i = 0; i < sent.size(); i++) sent[i] = (unsigned int)(i * 2654435761u);
	std::vector<unsigned int> received(sent.size(),0);
	int read_count = -1;
	std::thread reader([&]() { read_count = server.read(received.data(),4,(unsigned int)received.size()); });
	int write_count = client.write(sent.data(),4,(unsigned int)sent.size());
	reader.join();
	EXPECT_EQ(write_count,(int)sent.size());
	EXPECT_EQ(read_count,(int)sent.size());
	EXPECT_TRUE(sent == received);
}

TEST_F(SocketPair, WriteToAClosedPeerFailsWithoutASignal) {
	server.close();
	std::vector<char> block(1 << 16,'x');
	// the first writes may still be taken by the kernel; the peer's reset ends it
	int last = -1;
	for(int i = 0; i < 64; i++) {
		last = client.write(block.data(),1,(unsigned int)block.size());
		if(last < (int)block.size()) break;
	}
	EXPECT_LT(last,(int)block.size());
}

TEST_F(SocketPair, NonblockingReadWithoutData) {
	ASSERT_EQ(server.nonblock(),1);
	int value = 0;
	EXPECT_EQ(server.read(&value,4,1),0);
	ASSERT_EQ(client.writeInt(7),1);
	// the byte may take a moment on the loopback: bounded retries
	int got = 0;
	for(int i = 0; i < 1000 && got == 0; i++) {
		got = server.read(&value,4,1);
		if(got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_EQ(got,1);
	EXPECT_EQ(value,7);
}

TEST_F(SocketPair, CopyTakesOverAndAssignmentExchanges) {
	Socket taken(server);
	EXPECT_EQ(server.isOpened(),0);
	EXPECT_EQ(server.getPort(),-1);
	EXPECT_EQ(taken.isOpened(),1);
	EXPECT_EQ(taken.getPort(),listener.getPort());
	
	Socket other;
	other = taken;
	EXPECT_EQ(taken.isOpened(),0);
	EXPECT_EQ(other.isOpened(),1);
	other = *&other;
	EXPECT_EQ(other.isOpened(),1);
	
	ASSERT_EQ(client.writeInt(99),1);
	EXPECT_EQ(other.readInt(),99);
	
	// the exchange hands the closed record back: nothing to close twice
	other = taken;
	EXPECT_EQ(other.isOpened(),0);
	taken.close();
}

TEST(Socket, ReopenAfterClose) {
	Socket listener;
	ASSERT_EQ(listener.open(LOOPBACK,0),1);
	ASSERT_EQ(listener.bind(),1);
	ASSERT_EQ(listener.listen(1),1);
	int port = listener.getPort();
	
	Socket client;
	for(int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		ASSERT_EQ(client.open(LOOPBACK,port),1);
		ASSERT_EQ(client.connect(),1);
		Socket server;
		ASSERT_EQ(listener.accept(server),1);
		ASSERT_EQ(server.writeInt(round),1);
		EXPECT_EQ(client.readInt(),round);
		server.close();
		client.close();
		EXPECT_EQ(client.isOpened(),0);
	}
	listener.close();
}

TEST(Socket, ConnectToAPortNobodyListensOn) {
	// a port bound but never listened on refuses connections
	Socket holder;
	ASSERT_EQ(holder.open(LOOPBACK,0),1);
	ASSERT_EQ(holder.bind(),1);
	Socket client;
	ASSERT_EQ(client.open(LOOPBACK,holder.getPort()),1);
	EXPECT_EQ(client.connect(),0);
	EXPECT_EQ(client.isOpened(),1);
	client.close();
	holder.close();
}

} // namespace
