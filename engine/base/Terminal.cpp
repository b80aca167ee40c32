/* Terminal: line editor on standard input.
 *
 * Sections:
 *   1. Process-wide restore of the terminal settings (exit and fatal signals)
 *   2. Callbacks
 *   3. Life cycle
 *   4. Output
 *   5. Key decoding
 *   6. Line editing
 */

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "base/Terminal.h"

/******************************************************************************\
*
* Process-wide restore
*
\******************************************************************************/

namespace {

// the rest of an escape sequence normally arrives with its first byte;
// a lone Escape key is dropped after this wait
const int ESCAPE_WAIT_MS = 100;

// longest run of parameter bytes consumed from an unknown control sequence
const int ESCAPE_MAX_PARAMETERS = 16;

// signals whose default action ends the process without running atexit handlers
const int terminal_signals[] = { SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL };
const int NUM_TERMINAL_SIGNALS = (int)(sizeof(terminal_signals) / sizeof(terminal_signals[0]));

// the settings of the first terminal that went raw, for every way out of the process
struct TerminalGuard {
	struct termios saved;
	volatile sig_atomic_t active;
	// set when the process continues after a stop: the shell has put its own
	// settings back in the meantime
	volatile sig_atomic_t continued;
	int continue_installed;
	struct sigaction old_continue;
	pid_t owner;
	int num_active;
	int registered;
	int installed[NUM_TERMINAL_SIGNALS];
	struct sigaction old_actions[NUM_TERMINAL_SIGNALS];
};

TerminalGuard terminal_guard;

// a forked child leaving must not undo the parent's raw mode
void terminal_guard_restore() {
	if(terminal_guard.active && getpid() == terminal_guard.owner) {
		tcsetattr(0,TCSANOW,&terminal_guard.saved);
	}
}

void terminal_guard_exit() {
	terminal_guard_restore();
}

// installed with SA_RESETHAND: the re-raised signal takes its default action
// once the handler returns, a fault repeats at its instruction the same way
void terminal_guard_signal(int sig) {
	int saved_errno = errno;
	terminal_guard_restore();
	terminal_guard.active = 0;
	raise(sig);
	errno = saved_errno;
}

void terminal_guard_continue(int) {
	terminal_guard.continued = 1;
}

void terminal_guard_enter(const struct termios &saved) {
	if(terminal_guard.num_active++ > 0) return;
	terminal_guard.saved = saved;
	terminal_guard.owner = getpid();
	if(terminal_guard.registered == 0) {
		terminal_guard.registered = (atexit(terminal_guard_exit) == 0);
	}
	// only signals nobody else handles: the host's and tools' handlers stay
	for(int i = 0; i < NUM_TERMINAL_SIGNALS; i++) {
		terminal_guard.installed[i] = 0;
		struct sigaction old;
		if(sigaction(terminal_signals[i],nullptr,&old) != 0) continue;
		if((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
		struct sigaction action;
		memset(&action,0,sizeof(action));
		action.sa_handler = terminal_guard_signal;
		action.sa_flags = SA_RESETHAND;
		sigemptyset(&action.sa_mask);
		if(sigaction(terminal_signals[i],&action,nullptr) == 0) {
			terminal_guard.old_actions[i] = old;
			terminal_guard.installed[i] = 1;
		}
	}
	terminal_guard.continue_installed = 0;
	terminal_guard.continued = 0;
	struct sigaction old;
	if(sigaction(SIGCONT,nullptr,&old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL) {
		struct sigaction action;
		memset(&action,0,sizeof(action));
		action.sa_handler = terminal_guard_continue;
		action.sa_flags = SA_RESTART;
		sigemptyset(&action.sa_mask);
		if(sigaction(SIGCONT,&action,nullptr) == 0) {
			terminal_guard.old_continue = old;
			terminal_guard.continue_installed = 1;
		}
	}
	terminal_guard.active = 1;
}

void terminal_guard_leave() {
	if(terminal_guard.num_active <= 0) return;
	if(--terminal_guard.num_active > 0) return;
	terminal_guard.active = 0;
	for(int i = 0; i < NUM_TERMINAL_SIGNALS; i++) {
		if(terminal_guard.installed[i] == 0) continue;
		terminal_guard.installed[i] = 0;
		struct sigaction current;
		if(sigaction(terminal_signals[i],nullptr,&current) != 0) continue;
		// someone may have taken the signal over since: leave theirs alone
		if((current.sa_flags & SA_SIGINFO) || current.sa_handler != terminal_guard_signal) continue;
		sigaction(terminal_signals[i],&terminal_guard.old_actions[i],nullptr);
	}
	if(terminal_guard.continue_installed) {
		terminal_guard.continue_installed = 0;
		struct sigaction current;
		if(sigaction(SIGCONT,nullptr,&current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == terminal_guard_continue) {
			sigaction(SIGCONT,&terminal_guard.old_continue,nullptr);
		}
	}
}

long long terminal_time_ms() {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC,&ts);
	return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

/*
 */
struct Terminal::Settings {
	struct termios saved;
	int erase;
	// the raw settings, applied again after the process was stopped and continued
	struct termios raw;
	// standard input is the controlling terminal of this process
	int controlling;
};

/******************************************************************************\
*
* Callbacks
*
\******************************************************************************/

/*
 */
TerminalCallbackBase *MakeTerminalCallback(void (*function)(const char*,int,Vector<String>&)) {
	return new TerminalCallbackFunction(function);
}

/******************************************************************************\
*
* Life cycle
*
\******************************************************************************/

/*
 */
Terminal::Terminal() : cursor(0), history_position(0), completion_index(0), completion_start(0),
	callback(nullptr), settings(nullptr), end_of_input(0) {
	
}

Terminal::~Terminal() {
	delete callback;
	callback = nullptr;
	if(settings) shutdown();
}

/*
 */
int Terminal::init() {
	if(settings) return 1;
	if(isatty(0) == 0) return 0;
	
	struct termios saved;
	if(tcgetattr(0,&saved) != 0) return 0;
	
	// a process in the background would be stopped by the first read or
	// settings change on its controlling terminal: leave the terminal alone
	int controlling = 0;
	pid_t group = tcgetpgrp(0);
	if(group != -1) {
		controlling = 1;
		if(group != getpgrp()) return 0;
	}
	
	struct termios raw = saved;
	raw.c_lflag &= ~(ICANON | ECHO);
	raw.c_cc[VMIN] = 0;
	
	terminal_guard_enter(saved);
	if(tcsetattr(0,TCSADRAIN,&raw) != 0) {
		terminal_guard_leave();
		return 0;
	}
	
	settings = new Settings();
	settings->saved = saved;
	settings->erase = saved.c_cc[VERASE];
	if(settings->erase == _POSIX_VDISABLE) settings->erase = -1;
	settings->controlling = controlling;
	settings->raw = raw;
	end_of_input = 0;
	
	return 1;
}

int Terminal::shutdown() {
	if(settings == nullptr) return 1;
	tcsetattr(0,TCSADRAIN,&settings->saved);
	delete settings;
	settings = nullptr;
	terminal_guard_leave();
	return 1;
}

/*
 */
int Terminal::isActive() const {
	return (settings != nullptr);
}

int Terminal::isEnd() const {
	return end_of_input;
}

void Terminal::restoreAtExit() {
	terminal_guard_restore();
}

/*
 */
void Terminal::setCallback(TerminalCallbackBase *c) {
	if(callback == c) return;
	delete callback;
	callback = c;
	candidates.clear();
}

TerminalCallbackBase *Terminal::getCallback() const {
	return callback;
}

/******************************************************************************\
*
* Output
*
\******************************************************************************/

/*
 */
void Terminal::write_text(const char *text,int length) const {
	while(length > 0) {
		ssize_t ret = write(1,text,(size_t)length);
		if(ret < 0 && errno == EINTR) continue;
		if(ret <= 0) return;
		fsync(1);
		text += ret;
		length -= (int)ret;
	}
}

void Terminal::printf(const char *format,...) const {
	if(settings == nullptr) return;
	va_list args;
	va_start(args,format);
	StringStack text = String::vformat(format,args);
	va_end(args);
	write_text(text.get(),text.size());
}

void Terminal::print(const char *text) const {
	if(settings == nullptr || text == nullptr) return;
	write_text(text,(int)strlen(text));
}

void Terminal::print(char c) const {
	write_text(&c,1);
}

void Terminal::left(int n) const {
	char buffer[64];
	memset(buffer,8,sizeof(buffer));
	while(n > 0) {
		int num = (n < (int)sizeof(buffer)) ? n : (int)sizeof(buffer);
		write_text(buffer,num);
		n -= num;
	}
}

void Terminal::clear(int n) const {
	if(settings == nullptr) return;
	char buffer[3 * 21];
	for(int i = 0; i < (int)sizeof(buffer); i += 3) {
		buffer[i + 0] = 8;
		buffer[i + 1] = ' ';
		buffer[i + 2] = 8;
	}
	while(n > 0) {
		int num = (n < 21) ? n : 21;
		write_text(buffer,num * 3);
		n -= num;
	}
}

/******************************************************************************\
*
* Key decoding
*
\******************************************************************************/

/* One byte of standard input: 1 when read, 0 when none arrived before the
 * deadline (0 polls once), -1 at the end of input.
 */
int Terminal::read_key_byte(unsigned char &c,long long deadline) const {
	for(;;) {
		int timeout = 0;
		if(deadline > 0) {
			long long rest = deadline - terminal_time_ms();
			timeout = (rest > 0) ? (int)rest : 0;
		}
		struct pollfd p;
		p.fd = 0;
		p.events = POLLIN;
		p.revents = 0;
		int ret = poll(&p,1,timeout);
		if(ret < 0) {
			if(errno == EINTR && timeout > 0) continue;
			return 0;
		}
		if(ret == 0) return 0;
		if(p.revents & POLLNVAL) return -1;
		if(p.revents & POLLIN) {
			ssize_t num = read(0,&c,1);
			if(num == 1) return 1;
			if(num == 0) {
				// ready yet empty is the end only once the other side has gone
				if(p.revents & (POLLHUP | POLLERR)) return -1;
				return 0;
			}
			if(errno == EINTR || errno == EAGAIN) {
				if(timeout > 0) continue;
				return 0;
			}
			return -1;
		}
		if(p.revents & (POLLHUP | POLLERR)) return -1;
		return 0;
	}
}

/*
 */
int Terminal::get_key() const {
	if(settings == nullptr || end_of_input) return KEY_NONE;
	
	// a background read of the controlling terminal would stop the process;
	// a terminal that no longer answers has hung up: that is the end of input
	if(settings->controlling) {
		pid_t group = tcgetpgrp(0);
		if(group == -1) {
			end_of_input = 1;
			return KEY_NONE;
		}
		if(group != getpgrp()) return KEY_NONE;
	}
	
	unsigned char c = 0;
	int ret = read_key_byte(c,0);
	if(ret < 0) end_of_input = 1;
	if(ret <= 0) return KEY_NONE;
	
	if(c == 27 || c == 155) {
		// the rest of the sequence gets a short wait, never an endless one
		long long deadline = terminal_time_ms() + ESCAPE_WAIT_MS;
		unsigned char c1 = 0;
		unsigned char c2 = 0;
		ret = read_key_byte(c1,deadline);
		if(ret < 0) end_of_input = 1;
		if(ret <= 0) return KEY_NONE;
		
		// an introducer we do not know ends the sequence here
		if(c == 27 && c1 != '[' && c1 != 'O') return KEY_NONE;
		if(c == 155 && c1 != 'k' && c1 != '@') return KEY_NONE;
		
		ret = read_key_byte(c2,deadline);
		if(ret < 0) end_of_input = 1;
		if(ret <= 0) return KEY_NONE;
		
		if(c == 27 && c1 == '[') {
			switch(c2) {
				case 'A': return KEY_UP;
				case 'B': return KEY_DOWN;
				case 'D': return KEY_LEFT;
				case 'C': return KEY_RIGHT;
			}
			// parameters of another control sequence (Delete, Page Up, ...):
			// consume up to the final byte so that none of it gets typed
			for(int i = 0; i < ESCAPE_MAX_PARAMETERS && c2 >= 0x20 && c2 < 0x40; i++) {
				ret = read_key_byte(c2,deadline);
				if(ret < 0) end_of_input = 1;
				if(ret <= 0) break;
			}
			return KEY_NONE;
		}
		if(c == 27) {
			if(c2 == 'H') return KEY_HOME;
			if(c2 == 'F') return KEY_END;
			return KEY_NONE;
		}
		if(c1 == 'k') {
			switch(c2) {
				case 'u': return KEY_UP;
				case 'd': return KEY_DOWN;
				case 'l': return KEY_LEFT;
				case 'r': return KEY_RIGHT;
				case 'h': return KEY_HOME;
			}
			return KEY_NONE;
		}
		if(c2 == '7') return KEY_END;
		return KEY_NONE;
	}
	
	if(c == 127 || (int)c == settings->erase) return KEY_BACKSPACE;
	
	return c;
}

/******************************************************************************\
*
* Line editing
*
\******************************************************************************/

/* The screen cursor stands at line position pos: rewrite the line from there,
 * blank out what a longer previous line of old_size left behind and bring the
 * screen cursor back to the edit cursor.
 */
void Terminal::redraw(int pos,int old_size) const {
	int size = line.size();
	if(pos < size) write_text(line.get() + pos,size - pos);
	int end = size;
	if(pos > end) end = pos;
	for(; end < old_size; end++) print(' ');
	left(end - cursor);
}

/* Erases the whole line on the screen, also when the cursor is not at its end.
 */
void Terminal::erase_line() {
	int size = line.size();
	if(cursor < size) write_text(line.get() + cursor,size - cursor);
	clear(size);
	line.clear();
	cursor = 0;
}

void Terminal::show_history() {
	erase_line();
	line = history[history_position];
	print(line.get());
	cursor = line.size();
}

/*
 */
void Terminal::complete() {
	if(callback == nullptr || line.size() == 0 || cursor <= 0) return;
	
	if(candidates.size() == 0) {
		int start = cursor;
		while(start > 0 && line[start - 1] != ' ') start--;
		if(start >= line.size() || line[start] == ' ') return;
		int end = start;
		while(end < line.size() && line[end] != ' ') end++;
		(*callback)(line.get() + start,end - start,candidates);
		completion_index = 0;
		completion_start = start;
		completion_tail = line.get() + cursor;
		if(candidates.size() == 0) return;
	}
	
	if(completion_index < 0 || completion_index >= candidates.size()) completion_index = 0;
	const String &candidate = candidates[completion_index];
	
	int old_size = line.size();
	clear(cursor - completion_start);
	line.remove(completion_start,line.size() - completion_start);
	line += candidate;
	line += completion_tail;
	cursor = completion_start + candidate.size();
	redraw(completion_start,old_size);
	
	if(++completion_index >= candidates.size()) completion_index = 0;
}

/*
 */
const char *Terminal::getCommand() {
	if(settings == nullptr) return nullptr;
	
	// back from a stop: raw input again, and the line as it was on a fresh row
	if(terminal_guard.continued && (settings->controlling == 0 || tcgetpgrp(0) == getpgrp())) {
		terminal_guard.continued = 0;
		tcsetattr(0,TCSADRAIN,&settings->raw);
		if(line.size() > 0) {
			print(line.get());
			left(line.size() - cursor);
		}
	}
	
	int key = get_key();
	if(key == KEY_NONE) return nullptr;
	
	if(key != KEY_TAB) candidates.clear();
	
	switch(key) {
		
		case KEY_UP:
			if(history_position > 0) {
				if(history_position > history.size()) history_position = history.size();
				history_position--;
				show_history();
			}
			break;
		
		case KEY_DOWN:
			if(history_position < history.size() - 1) {
				history_position++;
				show_history();
			} else {
				history_position = history.size();
				erase_line();
			}
			break;
		
		case KEY_LEFT:
			if(cursor > 0) {
				left(1);
				cursor--;
			}
			break;
		
		case KEY_RIGHT:
			if(cursor < line.size()) {
				print(line[cursor]);
				cursor++;
			}
			break;
		
		case KEY_HOME:
			if(cursor != 0) {
				left(cursor);
				cursor = 0;
			}
			break;
		
		case KEY_END:
			if(cursor != line.size()) {
				print(line.get() + cursor);
				cursor = line.size();
			}
			break;
		
		case KEY_BACKSPACE:
			if(line.size() > 0 && cursor > 0) {
				int old_size = line.size();
				line.remove(cursor - 1,1);
				cursor--;
				left(1);
				redraw(cursor,old_size);
			}
			break;
		
		case KEY_ENTER:
			print('\n');
			cursor = 0;
			command = line;
			line.clear();
			if(command.size() > 0) history.append(command);
			history_position = history.size();
			candidates.clear();
			return (command.size() > 0) ? command.get() : nullptr;
		
		case KEY_TAB:
			complete();
			break;
		
		default: {
			int old_size = line.size();
			line.append(cursor,(char)key);
			cursor++;
			redraw(cursor - 1,old_size);
			break;
		}
	}
	
	return nullptr;
}
