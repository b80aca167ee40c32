// Terminal: key decoding, line editing, history and completion under a pseudo
// terminal, end of input, and the terminal's mode coming back on every way out.

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/Terminal.h"

namespace {

long long nowMs() {
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/* What a terminal shows for the bytes written to it: printable bytes overwrite
 * the cell under the cursor, backspace moves left, CR and LF move as usual.
 */
class Screen {
	public:
		void feed(const std::string &bytes) {
			for(unsigned char c : bytes) {
				if(c == '\b') {
					if(col > 0) col--;
				} else if(c == '\r') {
					col = 0;
				} else if(c == '\n') {
					row++;
				} else if(c >= 32) {
					if((int)rows.size() <= row) rows.resize(row + 1);
					std::string &r = rows[row];
					if((int)r.size() <= col) r.resize(col + 1,' ');
					r[col++] = (char)c;
				}
			}
		}
		// the current row without trailing blanks
		std::string line() const {
			if(row >= (int)rows.size()) return "";
			std::string r = rows[row];
			while(!r.empty() && r.back() == ' ') r.pop_back();
			return r;
		}
		int cursor() const { return col; }
		int currentRow() const { return row; }
		
	private:
		std::vector<std::string> rows;
		int row = 0;
		int col = 0;
};

/* A pseudo terminal stands in for standard input and output only while the
 * terminal runs, so that the test framework's own output stays where it was.
 */
class PtyTerminal : public ::testing::Test {
	protected:
		void SetUp() override {
			ASSERT_EQ(openpty(&master,&slave,nullptr,nullptr,nullptr),0);
			ASSERT_EQ(fcntl(master,F_SETFL,fcntl(master,F_GETFL) | O_NONBLOCK),0);
			saved_in = dup(0);
			saved_out = dup(1);
			ASSERT_GE(saved_in,0);
			ASSERT_GE(saved_out,0);
			ASSERT_EQ(tcgetattr(slave,&original),0);
			terminal = new Terminal();
		}
		void TearDown() override {
			attach();
			delete terminal;
			detach();
			close(saved_in);
			close(saved_out);
			if(master >= 0) close(master);
			close(slave);
		}
		
		void attach() {
			fflush(stdout);
			dup2(slave,0);
			dup2(slave,1);
		}
		void detach() {
			dup2(saved_in,0);
			dup2(saved_out,1);
		}
		
		int init() {
			attach();
			int ret = terminal->init();
			detach();
			return ret;
		}
		
		int pending() const {
			int num = 0;
			if(ioctl(slave,FIONREAD,&num) != 0) return -1;
			return num;
		}
		
		// writes the bytes of one key and waits until the terminal can read them
		void send(const std::string &bytes) {
			ASSERT_EQ(write(master,bytes.data(),bytes.size()),(ssize_t)bytes.size());
			long long deadline = nowMs() + 2000;
			while(pending() < (int)bytes.size() && nowMs() < deadline) usleep(500);
			ASSERT_GE(pending(),(int)bytes.size());
		}
		
		// one key, one poll: the command returned, "" for none
		std::string key(const std::string &bytes) {
			send(bytes);
			attach();
			const char *ret = terminal->getCommand();
			std::string command = (ret) ? ret : "";
			detach();
			EXPECT_EQ(pending(),0) << "one poll must consume the whole key";
			return command;
		}
		
		void type(const std::string &text) {
			for(char c : text) key(std::string(1,c));
		}
		
		int getKey(const std::string &bytes) {
			send(bytes);
			attach();
			int ret = terminal->get_key();
			detach();
			return ret;
		}
		
		// collects the echo until the terminal has been quiet for a moment
		Screen &screen() {
			long long deadline = nowMs() + 2000;
			while(nowMs() < deadline) {
				struct pollfd p = { master,POLLIN,0 };
				if(poll(&p,1,30) <= 0) break;
				char buffer[4096];
				ssize_t num = read(master,buffer,sizeof(buffer));
				if(num <= 0) break;
				display.feed(std::string(buffer,num));
			}
			return display;
		}
		
		static constexpr const char *UP = "\x1b[A";
		static constexpr const char *DOWN = "\x1b[B";
		static constexpr const char *LEFT = "\x1b[D";
		static constexpr const char *RIGHT = "\x1b[C";
		static constexpr const char *HOME = "\x1bOH";
		static constexpr const char *END = "\x1bOF";
		static constexpr const char *ENTER = "\r";
		static constexpr const char *TAB = "\t";
		static constexpr const char *BACKSPACE = "\x7f";
		
		int master = -1;
		int slave = -1;
		int saved_in = -1;
		int saved_out = -1;
		struct termios original;
		Terminal *terminal = nullptr;
		Screen display;
};

/******************************************************************************\
*
* Mode
*
\******************************************************************************/

TEST_F(PtyTerminal, InitMakesInputRawAndShutdownRestoresIt) {
	struct termios mode = original;
	mode.c_cc[VTIME] = 3;
	ASSERT_EQ(tcsetattr(slave,TCSANOW,&mode),0);
	
	ASSERT_EQ(init(),1);
	EXPECT_EQ(terminal->isActive(),1);
	struct termios raw;
	ASSERT_EQ(tcgetattr(slave,&raw),0);
	EXPECT_EQ(raw.c_lflag & (ICANON | ECHO),0u);
	EXPECT_EQ(raw.c_cc[VMIN],0);
	EXPECT_EQ(raw.c_cc[VTIME],3) << "the time-out stays as it was";
	EXPECT_EQ(raw.c_lflag & ISIG,mode.c_lflag & ISIG);
	EXPECT_EQ(raw.c_iflag,mode.c_iflag);
	
	attach();
	int ret = terminal->shutdown();
	detach();
	EXPECT_EQ(ret,1);
	EXPECT_EQ(terminal->isActive(),0);
	struct termios back;
	ASSERT_EQ(tcgetattr(slave,&back),0);
	EXPECT_EQ(back.c_lflag,mode.c_lflag);
	EXPECT_EQ(back.c_cc[VMIN],mode.c_cc[VMIN]);
	EXPECT_EQ(back.c_cc[VTIME],3);
}

TEST_F(PtyTerminal, DestructorRestoresTheMode) {
	ASSERT_EQ(init(),1);
	attach();
	delete terminal;
	terminal = nullptr;
	detach();
	struct termios back;
	ASSERT_EQ(tcgetattr(slave,&back),0);
	EXPECT_EQ(back.c_lflag,original.c_lflag);
	EXPECT_EQ(back.c_cc[VMIN],original.c_cc[VMIN]);
}

TEST(Terminal, InputThatIsNotATerminalLeavesItInactive) {
	int fds[2];
	ASSERT_EQ(pipe(fds),0);
	ASSERT_EQ(write(fds[1],"abc\n",4),4);
	int saved_in = dup(0);
	
	const char *sources[] = { "pipe", "/dev/null" };
	for(const char *source : sources) {
		SCOPED_TRACE(source);
		int fd = (strcmp(source,"pipe") == 0) ? fds[0] : open(source,O_RDONLY);
		ASSERT_GE(fd,0);
		dup2(fd,0);
		Terminal terminal;
		int ret = terminal.init();
		const char *command = terminal.getCommand();
		int key = terminal.get_key();
		dup2(saved_in,0);
		if(fd != fds[0]) close(fd);
		EXPECT_EQ(ret,0);
		EXPECT_EQ(terminal.isActive(),0);
		EXPECT_EQ(command,nullptr);
		EXPECT_EQ(key,0);
	}
	
	// the piped text is still there: nothing read it
	char buffer[8] = { 0 };
	EXPECT_EQ(read(fds[0],buffer,sizeof(buffer)),4);
	EXPECT_STREQ(buffer,"abc\n");
	close(saved_in);
	close(fds[0]);
	close(fds[1]);
}

TEST(Terminal, OutputWhileInactive) {
	// print(char) and left() always write; the others only while active
	int fds[2];
	ASSERT_EQ(pipe(fds),0);
	fflush(stdout);
	int saved_out = dup(1);
	dup2(fds[1],1);
	Terminal terminal;
	terminal.print("text");
	terminal.printf("%d",42);
	terminal.clear(2);
	terminal.print('x');
	terminal.left(2);
	dup2(saved_out,1);
	close(saved_out);
	close(fds[1]);
	char buffer[32] = { 0 };
	ssize_t num = read(fds[0],buffer,sizeof(buffer));
	close(fds[0]);
	EXPECT_EQ(std::string(buffer,num > 0 ? num : 0),"x\b\b");
}

TEST_F(PtyTerminal, OutputWhileActive) {
	ASSERT_EQ(init(),1);
	attach();
	terminal->printf("%s=%d",  "v",7);
	terminal->print("ab");
	terminal->clear(2);
	terminal->left(1);
	detach();
	Screen &s = screen();
	EXPECT_EQ(s.line(),"v=7");
	EXPECT_EQ(s.cursor(),2);
}

TEST_F(PtyTerminal, RawInputComesBackAfterAStop) {
	ASSERT_EQ(init(),1);
	type("abc");
	key(LEFT);
	
	// a job-control shell puts its own settings back while the process is stopped
	ASSERT_EQ(tcsetattr(slave,TCSANOW,&original),0);
	screen().feed("\r\n");
	raise(SIGCONT);
	
	attach();
	const char *command = terminal->getCommand();
	detach();
	EXPECT_EQ(command,nullptr);
	struct termios mode;
	ASSERT_EQ(tcgetattr(slave,&mode),0);
	EXPECT_EQ(mode.c_lflag & (ICANON | ECHO),0u);
	EXPECT_EQ(screen().line(),"abc");
	EXPECT_EQ(screen().cursor(),2);
	
	type("x");
	EXPECT_EQ(screen().line(),"abxc");
	EXPECT_EQ(key(ENTER),"abxc");
}

/******************************************************************************\
*
* Keys
*
\******************************************************************************/

TEST_F(PtyTerminal, KeyTable) {
	// Ctrl-W as the terminal's erase character
	struct termios mode = original;
	mode.c_cc[VERASE] = 23;
	ASSERT_EQ(tcsetattr(slave,TCSANOW,&mode),0);
	ASSERT_EQ(init(),1);
	
	struct Case {
		const char *bytes;
		int key;
	};
	const Case cases[] = {
		{ "\x1b[A", 1 }, { "\x1b[B", 2 }, { "\x1b[D", 3 }, { "\x1b[C", 4 },
		{ "\x1bOH", 5 }, { "\x1bOF", 6 },
		{ "\x9bku", 1 }, { "\x9bkd", 2 }, { "\x9bkl", 3 }, { "\x9bkr", 4 },
		{ "\x9bkh", 5 }, { "\x9b@7", 6 },
		{ "\x7f", 8 }, { "\x17", 8 }, { "\x08", 8 },
		{ "\t", 9 }, { "\r", 10 }, { "\n", 10 },
		{ "\x01", 1 }, { "a", 'a' }, { " ", ' ' }, { "~", '~' },
		// unknown sequences are consumed whole and give no key
		{ "\x1b[Z", 0 }, { "\x1b[3~", 0 }, { "\x1b[15;2~", 0 }, { "\x1bOP", 0 },
		{ "\x1bx", 0 }, { "\x9bkz", 0 }, { "\x9b@8", 0 }, { "\x9bq", 0 },
	};
	for(const Case &c : cases) {
		std::string bytes = c.bytes;
		SCOPED_TRACE(testing::PrintToString(bytes));
		EXPECT_EQ(getKey(bytes),c.key);
		EXPECT_EQ(pending(),0);
	}
	attach();
	int none = terminal->get_key();
	detach();
	EXPECT_EQ(none,0);
}

TEST_F(PtyTerminal, LoneEscapeIsDroppedAfterAShortWait) {
	ASSERT_EQ(init(),1);
	const char *incomplete[] = { "\x1b", "\x1b[", "\x1bO", "\x9b", "\x9bk", "\x1b[1;" };
	for(const char *bytes : incomplete) {
		SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
		long long start = nowMs();
		EXPECT_EQ(key(bytes),"");
		EXPECT_LT(nowMs() - start,1500);
	}
	// the editor goes on as if nothing had been typed
	type("ok");
	EXPECT_EQ(key(ENTER),"ok");
	EXPECT_EQ(terminal->isEnd(),0);
}

TEST_F(PtyTerminal, EndOfInputIsReportedAndNeverBlocks) {
	ASSERT_EQ(init(),1);
	type("ab");
	screen();
	close(master);
	master = -1;
	long long start = nowMs();
	for(int i = 0; i < 100; i++) {
		attach();
		const char *command = terminal->getCommand();
		detach();
		EXPECT_EQ(command,nullptr);
	}
	EXPECT_LT(nowMs() - start,1500);
	EXPECT_EQ(terminal->isEnd(),1);
}

TEST_F(PtyTerminal, EndOfInputInsideAnEscapeSequence) {
	ASSERT_EQ(init(),1);
	send("\x1b");
	close(master);
	master = -1;
	long long start = nowMs();
	attach();
	const char *command = terminal->getCommand();
	detach();
	EXPECT_EQ(command,nullptr);
	EXPECT_LT(nowMs() - start,1500);
	
	attach();
	command = terminal->getCommand();
	detach();
	EXPECT_EQ(command,nullptr);
	EXPECT_EQ(terminal->isEnd(),1);
}

/******************************************************************************\
*
* Editing
*
\******************************************************************************/

TEST_F(PtyTerminal, InsertInTheMiddleAndRecall) {
	ASSERT_EQ(init(),1);
	type("abc");
	key(LEFT);
	key(LEFT);
	EXPECT_EQ(key("x"),"");
	Screen &s = screen();
	EXPECT_EQ(s.line(),"axbc");
	EXPECT_EQ(s.cursor(),2);
	
	EXPECT_EQ(key(ENTER),"axbc");
	EXPECT_EQ(screen().currentRow(),1);
	EXPECT_EQ(screen().line(),"");
	
	EXPECT_EQ(key(UP),"");
	EXPECT_EQ(screen().line(),"axbc");
	EXPECT_EQ(screen().cursor(),4);
	EXPECT_EQ(key(ENTER),"axbc");
}

TEST_F(PtyTerminal, EmptyEnterAddsNothing) {
	ASSERT_EQ(init(),1);
	EXPECT_EQ(key(ENTER),"");
	key(UP);
	EXPECT_EQ(screen().line(),"");
	EXPECT_EQ(key(ENTER),"");
	
	// Up on an empty history does nothing at all
	type("q");
	key(UP);
	EXPECT_EQ(screen().line(),"q");
	EXPECT_EQ(key(ENTER),"q");
}

TEST_F(PtyTerminal, HistoryWalk) {
	ASSERT_EQ(init(),1);
	type("one");
	ASSERT_EQ(key(ENTER),"one");
	type("two");
	ASSERT_EQ(key(ENTER),"two");
	type("two");
	ASSERT_EQ(key(ENTER),"two");
	
	struct Step {
		const char *key;
		const char *line;
	};
	const Step steps[] = {
		{ UP, "two" }, { UP, "two" }, { UP, "one" }, { UP, "one" },
		{ DOWN, "two" }, { DOWN, "two" }, { DOWN, "" }, { DOWN, "" },
		{ "\x01", "two" },
	};
	for(const Step &step : steps) {
		key(step.key);
		Screen &s = screen();
		EXPECT_EQ(s.line(),step.line);
		EXPECT_EQ(s.cursor(),(int)strlen(step.line));
	}
	
	// a longer entry replaced while the cursor is inside it leaves nothing behind
	key(UP);
	key(UP);
	type("ne");
	key(HOME);
	key(RIGHT);
	key(DOWN);
	EXPECT_EQ(screen().line(),"two");
	EXPECT_EQ(key(ENTER),"two");
}

TEST_F(PtyTerminal, CursorMovesAndBackspace) {
	ASSERT_EQ(init(),1);
	
	// backspace at the start does nothing
	key(BACKSPACE);
	type("abcd");
	key(HOME);
	key(BACKSPACE);
	EXPECT_EQ(screen().line(),"abcd");
	EXPECT_EQ(screen().cursor(),0);
	
	// the gap closes on the screen
	key(RIGHT);
	key(RIGHT);
	key(BACKSPACE);
	EXPECT_EQ(screen().line(),"acd");
	EXPECT_EQ(screen().cursor(),1);
	
	key(END);
	EXPECT_EQ(screen().cursor(),3);
	key(RIGHT);
	EXPECT_EQ(screen().cursor(),3);
	
	// control bytes act as the keys of the same codes (Ctrl-C stays the
	// terminal's interrupt)
	key("\x08");
	EXPECT_EQ(screen().line(),"ac");
	key("\x05");
	EXPECT_EQ(screen().cursor(),0);
	key("\x04");
	EXPECT_EQ(screen().cursor(),1);
	type("z");
	EXPECT_EQ(screen().cursor(),2);
	key("\x06");
	EXPECT_EQ(screen().line(),"azc");
	EXPECT_EQ(screen().cursor(),3);
	EXPECT_EQ(key(ENTER),"azc");
}

/******************************************************************************\
*
* Completion
*
\******************************************************************************/

struct Completions {
	std::vector<std::string> words;
	void complete(const char *word,int length,Vector<String> &candidates) {
		std::string w(word,length);
		words.push_back(w);
		const char *all[] = { "set", "setenv", "show" };
		for(const char *c : all) {
			if(strncmp(c,w.c_str(),w.size()) == 0) candidates.append(String(c));
		}
	}
};

std::vector<std::string> function_words;

void completeFunction(const char *word,int length,Vector<String> &candidates) {
	function_words.push_back(std::string(word,length));
	candidates.append(String("alpha"));
}

TEST_F(PtyTerminal, TabCyclesCompletions) {
	Completions completions;
	terminal->setCallback(MakeTerminalCallback(&completions,&Completions::complete));
	ASSERT_NE(terminal->getCallback(),nullptr);
	ASSERT_EQ(init(),1);
	
	type("se");
	const char *cycle[] = { "set", "setenv", "set", "setenv" };
	for(const char *line : cycle) {
		key(TAB);
		EXPECT_EQ(screen().line(),line);
		EXPECT_EQ(screen().cursor(),(int)strlen(line));
	}
	ASSERT_EQ(completions.words.size(),1u);
	EXPECT_EQ(completions.words[0],"se");
	
	// another key ends the cycle: the next Tab asks again
	type("x");
	key(TAB);
	EXPECT_EQ(completions.words.size(),2u);
	EXPECT_EQ(completions.words.back(),"setenvx");
	EXPECT_EQ(screen().line(),"setenvx");
	EXPECT_EQ(key(ENTER),"setenvx");
}

TEST_F(PtyTerminal, CompletionKeepsTheTextAfterTheCursor) {
	Completions completions;
	terminal->setCallback(MakeTerminalCallback(&completions,&Completions::complete));
	ASSERT_EQ(init(),1);
	
	type("x se foo");
	for(int i = 0; i < 4; i++) key(LEFT);
	const char *cycle[] = { "x set foo", "x setenv foo", "x set foo" };
	for(const char *line : cycle) {
		key(TAB);
		EXPECT_EQ(screen().line(),line);
		EXPECT_EQ(screen().cursor(),(int)(strchr(line + 2,' ') - line));
	}
	ASSERT_EQ(completions.words.size(),1u);
	EXPECT_EQ(completions.words[0],"se");
	EXPECT_EQ(key(ENTER),"x set foo");
}

TEST_F(PtyTerminal, TabThatCompletesNothing) {
	Completions completions;
	terminal->setCallback(MakeTerminalCallback(&completions,&Completions::complete));
	ASSERT_EQ(init(),1);
	
	// empty line, right after a blank, and a word without candidates
	key(TAB);
	type("se ");
	key(TAB);
	EXPECT_TRUE(completions.words.empty());
	type("zz");
	key(TAB);
	ASSERT_EQ(completions.words.size(),1u);
	EXPECT_EQ(completions.words[0],"zz");
	EXPECT_EQ(screen().line(),"se zz");
	EXPECT_EQ(key(ENTER),"se zz");
	
	// the word may reach past the cursor
	type("se zz");
	key(LEFT);
	key(TAB);
	EXPECT_EQ(completions.words.back(),"zz");
	
	// without a callback Tab is ignored
	terminal->setCallback(nullptr);
	EXPECT_EQ(terminal->getCallback(),nullptr);
	key(END);
	key(TAB);
	EXPECT_EQ(key(ENTER),"se zz");
}

TEST_F(PtyTerminal, FunctionCallback) {
	function_words.clear();
	terminal->setCallback(MakeTerminalCallback(completeFunction));
	ASSERT_EQ(init(),1);
	type("go a");
	key(TAB);
	EXPECT_EQ(screen().line(),"go alpha");
	ASSERT_EQ(function_words.size(),1u);
	EXPECT_EQ(function_words[0],"a");
	EXPECT_EQ(key(ENTER),"go alpha");
}

/******************************************************************************\
*
* Every way out restores the terminal
*
\******************************************************************************/

enum ExitPath {
	EXIT_NORMAL,
	EXIT_FATAL,
	EXIT_SIGNAL_TERM,
	EXIT_SIGNAL_INT,
	EXIT_TWO_TERMINALS,
	EXIT_IGNORED_INT,
};

// reachable from a global, so that leak checks at the child's exit stay quiet
Terminal *child_terminals[2];

void terminalRunChild(int slave,ExitPath path) {
	int null = open("/dev/null",O_WRONLY);
	dup2(slave,0);
	dup2(slave,1);
	if(null >= 0) dup2(null,2);
	// the signals' actions come from whoever started the tests: a script's
	// background job ignores SIGINT, and the engine leaves an ignored signal
	// alone. Each path sets the action it is about.
	signal(SIGTERM,SIG_DFL);
	signal(SIGINT,(path == EXIT_IGNORED_INT) ? SIG_IGN : SIG_DFL);
	// never deleted: only the process-wide guard can put the mode back
	child_terminals[0] = new Terminal();
	if(child_terminals[0]->init() == 0) _exit(42);
	switch(path) {
		case EXIT_NORMAL: exit(0);
		case EXIT_FATAL: Log::fatal("TerminalTest: fatal\n");
		case EXIT_SIGNAL_TERM: raise(SIGTERM); break;
		case EXIT_SIGNAL_INT: raise(SIGINT); break;
		case EXIT_TWO_TERMINALS:
			// the second one saw raw settings: the first one's are restored
			child_terminals[1] = new Terminal();
			if(child_terminals[1]->init() == 0) _exit(44);
			exit(3);
		case EXIT_IGNORED_INT:
			// an ignored interrupt ends nothing: the mode comes back at exit
			raise(SIGINT);
			exit(5);
	}
	_exit(43);
}

TEST(TerminalExit, ModeComesBackOnEveryPath) {
	struct Case {
		ExitPath path;
		const char *name;
		int status;
		int signal;
	};
	const Case cases[] = {
		{ EXIT_NORMAL, "exit", 0, 0 },
		{ EXIT_FATAL, "Log::fatal", 1, 0 },
		{ EXIT_SIGNAL_TERM, "SIGTERM", -1, SIGTERM },
		{ EXIT_SIGNAL_INT, "SIGINT", -1, SIGINT },
		{ EXIT_TWO_TERMINALS, "two terminals", 3, 0 },
		{ EXIT_IGNORED_INT, "SIGINT ignored", 5, 0 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		int master = -1;
		int slave = -1;
		ASSERT_EQ(openpty(&master,&slave,nullptr,nullptr,nullptr),0);
		struct termios before;
		ASSERT_EQ(tcgetattr(slave,&before),0);
		
		fflush(stdout);
		fflush(stderr);
		pid_t pid = fork();
		ASSERT_GE(pid,0);
		if(pid == 0) terminalRunChild(slave,c.path);
		
		int status = 0;
		pid_t ret = -1;
		for(int i = 0; i < 1000; i++) {
			ret = waitpid(pid,&status,WNOHANG);
			if(ret != 0) break;
			usleep(5000);
		}
		if(ret == 0) {
			kill(pid,SIGKILL);
			waitpid(pid,&status,0);
			ADD_FAILURE() << "the child did not end";
		}
		if(c.signal) {
			EXPECT_TRUE(WIFSIGNALED(status));
			if(WIFSIGNALED(status)) {
				EXPECT_EQ(WTERMSIG(status),c.signal);
			}
		} else {
			EXPECT_TRUE(WIFEXITED(status));
			if(WIFEXITED(status)) {
				EXPECT_EQ(WEXITSTATUS(status),c.status);
			}
		}
		
		struct termios after;
		ASSERT_EQ(tcgetattr(slave,&after),0);
		EXPECT_EQ(after.c_lflag,before.c_lflag);
		EXPECT_EQ(after.c_cc[VMIN],before.c_cc[VMIN]);
		EXPECT_NE(after.c_lflag & ICANON,0u);
		EXPECT_NE(after.c_lflag & ECHO,0u);
		close(master);
		close(slave);
	}
}

TEST(TerminalExit, SignalHandlersAreOnlyBorrowed) {
	// a handler the host installed stays; ours leave with the terminal
	int master = -1;
	int slave = -1;
	ASSERT_EQ(openpty(&master,&slave,nullptr,nullptr,nullptr),0);
	struct sigaction host;
	memset(&host,0,sizeof(host));
	host.sa_handler = SIG_IGN;
	struct sigaction old_term;
	struct sigaction old_hup;
	ASSERT_EQ(sigaction(SIGTERM,&host,&old_term),0);
	ASSERT_EQ(sigaction(SIGHUP,nullptr,&old_hup),0);
	
	int saved_in = dup(0);
	dup2(slave,0);
	{
		Terminal terminal;
		ASSERT_EQ(terminal.init(),1);
		struct sigaction now;
		sigaction(SIGTERM,nullptr,&now);
		EXPECT_EQ(now.sa_handler,SIG_IGN);
		terminal.shutdown();
	}
	dup2(saved_in,0);
	close(saved_in);
	
	struct sigaction now;
	sigaction(SIGTERM,nullptr,&now);
	EXPECT_EQ(now.sa_handler,SIG_IGN);
	sigaction(SIGHUP,nullptr,&now);
	EXPECT_EQ(now.sa_handler,old_hup.sa_handler);
	sigaction(SIGTERM,&old_term,nullptr);
	close(master);
	close(slave);
}

} // namespace
