/* Log: the XHTML log file and its echoes.
 *
 * Every entry is written and echoed under one mutex, so entries of different
 * threads never interleave. The fatal path is built to end the process from
 * anywhere, including from inside the allocator with its lock held: it formats
 * into a stack buffer, allocates nothing and never waits for ever on the log's
 * mutex.
 */

#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "base/Log.h"
#include "base/Mutex.h"
#include "base/NumberLocale.h"
#include "base/String.h"
#include "base/Terminal.h"
#include "engine/Engine.h"
#include "engine/Console.h"

enum {
	LOG_MESSAGE = 0,
	LOG_WARNING,
	LOG_ERROR,
	LOG_FATAL,
};

static FILE *log_file = NULL;
static Mutex log_mutex;

// set while this thread writes or echoes an entry: an echo target that logs
// would otherwise lock the non-recursive mutex a second time
static __thread int log_inside = 0;

/******************************************************************************\
*
* Bounded formatting
*
\******************************************************************************/

/* The engine formatter's rules into a fixed buffer, without heap memory:
 * flags, width and precision from "0123456789.-#", no length modifiers,
 * strings appended as they are, an unknown conversion ends the text, and
 * floats have a point whatever locale the host has set.
 */
static void log_vformat(char *dest,size_t size,const char *format,va_list args) {
	size_t length = 0;
	dest[0] = '\0';
	if(format == NULL) return;
	
	auto append = [&](const char *s,size_t n) {
		if(length + n > size - 1) n = size - 1 - length;
		memcpy(dest + length,s,n);
		length += n;
		dest[length] = '\0';
	};
	
	while(*format) {
		if(*format != '%') {
			const char *s = format;
			while(*format && *format != '%') format++;
			append(s,format - s);
			continue;
		}
		
		char spec[64];
		int n = 0;
		spec[n++] = *format++;
		while(*format && strchr("0123456789.-#",*format)) {
			if(n < (int)sizeof(spec) - 2) spec[n++] = *format;
			format++;
		}
		char c = *format;
		if(c == '\0') break;
		spec[n++] = c;
		spec[n] = '\0';
		format++;
		
		char scratch[1024];
		if(strchr("cdiouxX",c)) {
			int ret = snprintf(scratch,sizeof(scratch),spec,va_arg(args,int));
			if(ret > 0) append(scratch,((size_t)ret < sizeof(scratch)) ? ret : sizeof(scratch) - 1);
		} else if(strchr("fgGeE",c)) {
			int ret = NumberLocale::snprintf(scratch,sizeof(scratch),spec,va_arg(args,double));
			if(ret > 0) append(scratch,((size_t)ret < sizeof(scratch)) ? ret : sizeof(scratch) - 1);
		} else if(c == 'p') {
			int ret = snprintf(scratch,sizeof(scratch),spec,va_arg(args,void*));
			if(ret > 0) append(scratch,((size_t)ret < sizeof(scratch)) ? ret : sizeof(scratch) - 1);
		} else if(c == 's') {
			const char *s = va_arg(args,const char*);
			if(s) append(s,strlen(s));
		} else if(c == '%') {
			append("%",1);
		} else {
			break;
		}
	}
}

/******************************************************************************\
*
* File output
*
\******************************************************************************/

/*
 */
static void log_write(const char *s,size_t n) {
	fwrite(s,1,n,log_file);
}

static void log_write(const char *s) {
	fwrite(s,1,strlen(s),log_file);
}

static void log_write_time() {
	time_t t = time(NULL);
	struct tm tm;
	memset(&tm,0,sizeof(tm));
	localtime_r(&t,&tm);
	char stamp[32];
	int n = snprintf(stamp,sizeof(stamp),"%02d:%02d:%02d ",tm.tm_hour,tm.tm_min,tm.tm_sec);
	if(n > 0) log_write(stamp,n);
}

/* The div of one entry: a time stamp at the start and after every inner
 * newline; the final newline belongs to the text's form, not to the page.
 */
static void log_write_text(const char *text) {
	log_write_time();
	const char *s = text;
	while(*s) {
		const char *run = s;
		while(*s && *s != '\t' && *s != '<' && *s != '>' && *s != '\n') s++;
		if(s != run) log_write(run,s - run);
		if(*s == '\0') break;
		switch(*s) {
			case '\t': log_write("&nbsp; &nbsp; "); break;
			case '<': log_write("&lt;"); break;
			case '>': log_write("&gt;"); break;
			case '\n':
				if(s[1] == '\0') break;
				log_write("<br/>");
				log_write_time();
				break;
		}
		s++;
	}
}

static void log_write_entry(int level,const char *text) {
	static const char *const divs[] = {
		"<div class=\"m\">",
		"<div class=\"w\">",
		"<div class=\"e\">",
		"<div class=\"f\">",
	};
	log_write(divs[level]);
	log_write_text(text);
	log_write("</div>\n");
	fflush(log_file);
}

/* The shutdown entry shares its closing div with the page's closing tags.
 */
static void log_close_file() {
	if(log_file == NULL) return;
	log_write("<div class=\"m\">");
	log_write_text("Shutdown\n");
	log_write("</div>\n</body></html>\n");
	fflush(log_file);
	fclose(log_file);
	log_file = NULL;
}

/******************************************************************************\
*
* Entries
*
\******************************************************************************/

/*
 */
static void log_echo(int level,const char *text) {
	Engine *e = engine.engine;
	Console *console = engine.console;
	if(level == LOG_MESSAGE) {
		if(e) e->message("%s",text);
		if(console) console->message("%s",text);
		fputs(text,stdout);
	} else {
		if(e) {
			e->message("%s",text);
			e->error("%s",text);
		}
		if(console) {
			if(level == LOG_WARNING) console->warning("%s",text);
			else console->error("%s",text);
		}
		fputs(text,stderr);
	}
}

static void log_entry(int level,const char *format,va_list args) {
	if(log_inside) {
		// an echo target logged: the mutex is ours and the file is between two
		// entries, so the text goes only to the standard error
		char text[4096];
		log_vformat(text,sizeof(text),format,args);
		fputs(text,stderr);
		return;
	}
	
	// formatted before the lock: the formatter may allocate, and the lock is
	// held no longer than the writing and echoing need
	StringStack text;
	text.vprintf(format,args);
	const char *s = (text.get()) ? text.get() : "";
	
	log_mutex.lock();
	log_inside = 1;
	if(log_file) log_write_entry(level,s);
	log_echo(level,s);
	log_inside = 0;
	log_mutex.unlock();
}

/*
 */
int Log::init(const char *path) {
	if(path == NULL) return 0;
	
	MutexLock lock(log_mutex);
	
	// a second init finishes the previous file first
	log_close_file();
	
	log_file = fopen(path,"wb");
	if(log_file == NULL) return 0;
	
	log_write("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n");
	log_write("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n");
	log_write("<html><head>\n");
	log_write("<title>Velmora log file</title>\n");
	log_write("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>\n");
	log_write("<style type=\"text/css\">\n");
	log_write("body { background: #1a242a; color: #b4c8d2; margin-right: 20px; margin-left: 20px; font-size: 14px; font-family: Arial, sans-serif, sans; }\n");
	log_write("a { text-decoration: none; }\n");
	log_write("a:link { color: #b4c8d2; }\n");
	log_write("a:active { color: #ff9900; }\n");
	log_write("a:visited { color: #b4c8d2; }\n");
	log_write("a:hover { color: #ff9900; }\n");
	log_write("h1 { text-align: center; }\n");
	log_write("h2 { color: #ffffff; }\n");
	log_write(".m, .w, .e, .f { padding: 3px; overflow: auto; }\n");
	log_write(".m { background-color: #080c10; color: #b4c8d2; }\n");
	log_write(".w { background-color: #839ca7; color: #1a242a; }\n");
	log_write(".e { background-color: #ff9933; color: #1a242a; }\n");
	log_write(".f { background-color: #ff0000; color: #1a242a; }\n");
	log_write("</style></head><body>\n");
	log_write("<h1><a href=\"http://velmora.dev/\">Velmora</a> log file</h1>\n");
	fflush(log_file);
	
	return 1;
}

int Log::shutdown() {
	fputs("Shutdown\n",stdout);
	fflush(stdout);
	fflush(stderr);
	
	// the fatal path closes the file while it holds the mutex already
	if(log_inside) {
		log_close_file();
	} else {
		MutexLock lock(log_mutex);
		log_close_file();
	}
	
	return 1;
}

/*
 */
void Log::message(const char *format,...) {
	va_list args;
	va_start(args,format);
	log_entry(LOG_MESSAGE,format,args);
	va_end(args);
}

void Log::warning(const char *format,...) {
	va_list args;
	va_start(args,format);
	log_entry(LOG_WARNING,format,args);
	va_end(args);
}

void Log::error(const char *format,...) {
	va_list args;
	va_start(args,format);
	log_entry(LOG_ERROR,format,args);
	va_end(args);
}

/*
 */
static void log_write_fd(int fd,const char *s) {
	size_t length = strlen(s);
	while(length > 0) {
		ssize_t ret = write(fd,s,length);
		if(ret <= 0) break;
		s += ret;
		length -= ret;
	}
}

void Log::fatal(const char *format,...) {
	char text[4096];
	va_list args;
	va_start(args,format);
	log_vformat(text,sizeof(text),format,args);
	va_end(args);
	
	// recursion from an echo target: the mutex is ours already
	int recursive = log_inside;
	int locked = 0;
	if(recursive == 0) {
		// another thread may hold the log's mutex while it waits for a lock this
		// thread holds (the allocator's); then the file and the engine stay untouched
		for(int i = 0; i < 1000; i++) {
			if(log_mutex.tryLock() == 0) {
				locked = 1;
				break;
			}
			usleep(1000);
		}
	}
	log_inside = 1;
	
	// exit handlers are skipped: the line editor's raw mode goes back here
	Terminal::restoreAtExit();
	
	if(recursive == 0 && locked == 0) {
		// the holder may be stuck inside a standard stream too: bypass their locks
		log_write_fd(STDERR_FILENO,"\nVelmora fatal error\n");
		log_write_fd(STDERR_FILENO,text);
		_exit(1);
	}
	
	if(log_file) log_write_entry(LOG_FATAL,text);
	
	// the engine's error text is printed, not extended: appending would allocate
	fputs("\nVelmora fatal error\n",stderr);
	Engine *e = engine.engine;
	if(e && recursive == 0) fputs(e->getError(),stderr);
	fputs(text,stderr);
	fflush(stderr);
	
	if(log_file) Log::shutdown();
	
	// no static destructors or exit handlers: they may need the allocator's
	// lock, which this thread may hold
	fflush(stdout);
	fflush(stderr);
	_exit(1);
}
