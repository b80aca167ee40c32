/* Console: the engine's command console.
 *
 * For now it keeps the lines it is given (there is no console widget yet, so
 * every line stays pending) and runs registered commands by name. The log
 * echoes into message/warning/error, so these must not log themselves.
 */

#ifndef __VELMORA_CONSOLE_H__
#define __VELMORA_CONSOLE_H__

#include "base/Base.h"
#include "base/String.h"
#include "engine/ConsoleCommand.h"
#include "engine/ConsoleVariable.h"

class Console {
	public:
		enum {
			LEVEL_MESSAGE = 0,
			LEVEL_WARNING,
			LEVEL_ERROR,
		};
		
		Console();
		~Console();
		
		// a disabled console ignores message, warning and error
		void setEnabled(int enabled);
		int isEnabled() const;
		
		void message(const char *format,...) VELMORA_PRINTF(2,3);
		void warning(const char *format,...) VELMORA_PRINTF(2,3);
		void error(const char *format,...) VELMORA_PRINTF(2,3);
		
		// pending lines, oldest first
		int getNumLines() const;
		const char *getLine(int num) const;
		int getLineLevel(int num) const;
		void clearLines();
		
		// the console owns the command object, also when the name is taken
		int addCommand(const char *name,const char *help,ConsoleCommandBase *command,void *data = NULL);
		int removeCommand(const char *name);
		int isCommand(const char *name) const;
		const char *getCommandHelp(const char *name) const;
		
		// runs a command line: the first word names a command or a variable,
		// a variable takes the second word as its new value
		int run(const char *line);
		
	private:
		Console(const Console&) = delete;
		Console &operator=(const Console&) = delete;
		
		struct Line {
			String text;
			int level;
			Line *next;
		};
		
		struct Command {
			String name;
			String help;
			ConsoleCommandBase *command;
			void *data;
			Command *next;
		};
		
		void add_line(int level,const char *format,va_list args);
		const Line *get_line(int num) const;
		Command *find_command(const char *name) const;
		
		int enabled;
		
		Line *lines;
		Line *lines_tail;
		int num_lines;
		
		Command *commands;
};

#endif /* __VELMORA_CONSOLE_H__ */
