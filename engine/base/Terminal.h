/* Terminal: a small line editor on the process's standard input.
 *
 * Standard input is switched to non-canonical, non-echoing input; every poll
 * decodes at most one key, edits the line, echoes the change itself and hands
 * back a whole command on Enter. Up and down walk the history, Tab cycles the
 * completions that a callback offers. The terminal's own settings come back on
 * shutdown, on destruction, at process exit and on a fatal signal.
 */

#ifndef __VELMORA_TERMINAL_H__
#define __VELMORA_TERMINAL_H__

#include "base/Base.h"
#include "base/String.h"
#include "base/Vector.h"

/*
 */
class TerminalCallbackBase {
	public:
		virtual ~TerminalCallbackBase() { }
		
		// word points into the edited line and is not terminated at length
		virtual void operator()(const char *word,int length,Vector<String> &candidates) = 0;
};

/*
 */
class TerminalCallbackFunction : public TerminalCallbackBase {
	public:
		typedef void (*Function)(const char*,int,Vector<String>&);
		
		explicit TerminalCallbackFunction(Function f) : function(f) { }
		
		void operator()(const char *word,int length,Vector<String> &candidates) override {
			if(function) function(word,length,candidates);
		}
		
	private:
		Function function;
};

/*
 */
template <class Class> class TerminalCallbackClass : public TerminalCallbackBase {
	public:
		typedef void (Class::*Function)(const char*,int,Vector<String>&);
		
		TerminalCallbackClass(Class *o,Function f) : object(o), function(f) { }
		
		void operator()(const char *word,int length,Vector<String> &candidates) override {
			if(object && function) (object->*function)(word,length,candidates);
		}
		
	private:
		Class *object;
		Function function;
};

TerminalCallbackBase *MakeTerminalCallback(void (*function)(const char*,int,Vector<String>&));

template <class Class> TerminalCallbackBase *MakeTerminalCallback(Class *object,void (Class::*function)(const char*,int,Vector<String>&)) {
	return new TerminalCallbackClass<Class>(object,function);
}

/*
 */
class Terminal {
	public:
		
		// key codes of get_key() besides the typed bytes
		enum {
			KEY_NONE = 0,
			KEY_UP = 1,
			KEY_DOWN = 2,
			KEY_LEFT = 3,
			KEY_RIGHT = 4,
			KEY_HOME = 5,
			KEY_END = 6,
			KEY_BACKSPACE = 8,
			KEY_TAB = 9,
			KEY_ENTER = 10,
		};
		
		Terminal();
		~Terminal();
		
		// 0 when standard input is not a terminal we may take over
		int init();
		int shutdown();
		
		// raw input is active between init() and shutdown()
		int isActive() const;
		
		// standard input has ended (the terminal hung up); polls return null from then on
		int isEnd() const;
		
		// puts back the settings that raw input replaced, for ways out of the
		// process that skip the exit handlers; safe in signal handlers
		static void restoreAtExit();
		
		// one poll: the finished command or null
		const char *getCommand();
		
		void setCallback(TerminalCallbackBase *callback);
		TerminalCallbackBase *getCallback() const;
		
		void printf(const char *format,...) const VELMORA_PRINTF(2,3);
		void print(const char *text) const;
		void print(char c) const;
		void left(int n) const;
		void clear(int n) const;
		
		int get_key() const;
		
	private:
		
		Terminal(const Terminal&) = delete;
		Terminal &operator=(const Terminal&) = delete;
		
		struct Settings;
		
		int read_key_byte(unsigned char &c,long long deadline) const;
		void write_text(const char *text,int length) const;
		void redraw(int pos,int old_size) const;
		void erase_line();
		void show_history();
		void complete();
		
		int cursor;
		String line;
		String command;
		int history_position;
		Vector<String> history;
		int completion_index;
		int completion_start;
		String completion_tail;
		Vector<String> candidates;
		TerminalCallbackBase *callback;
		Settings *settings;
		
		mutable int end_of_input;
};

#endif /* __VELMORA_TERMINAL_H__ */
