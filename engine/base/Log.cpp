/* Log: the XHTML log file and its echoes.
 *
 * Every entry is written and echoed under one mutex, so entries of different
 * threads never interleave. The fatal path is built to end the process from
 * anywhere, including from inside the allocator with its lock held: it formats
 * into a stack buffer, allocates nothing and never waits for ever on the log's
 * mutex.
 *
 * The file is claimed with a lock held while the process lives: a second copy
 * on the same folder logs under a numbered name instead of cutting into the
 * first one's page, and a killed copy's lock goes with it.
 *
 * What repeats is written to the file once, then as a count, so that an
 * error raised every frame can't fill the disk: not only one entry again
 * and again but a group of them (a script error with its stack dump and
 * call stack, a message the script gives beside it, the errors of every
 * surface a frame draws). A group repeats when the entries since a text's
 * last time come again in the same order; it is counted when it holds a
 * warning or an error: messages are what the engine and scripts chose to
 * say, tables with identical rows among them, and are otherwise all
 * written. The count is written at an interval, at whole groups, and when
 * the repeats end: then what came of the group before the entry that
 * broke it is written whole, so that the file loses no entry uncounted.
 * An entry that merely comes again later, among others, is written again.
 * The echoes get every entry: they answer at once what a user just did
 * (the same command twice, the same answer twice), and the on-screen ones
 * are bounded.
 */

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "base/Log.h"
#include "base/LogSink.h"
#include "base/Mutex.h"
#include "base/NumberLocale.h"
#include "base/String.h"
#include "base/Terminal.h"

enum {
	LOG_MESSAGE = 0,
	LOG_WARNING,
	LOG_ERROR,
	LOG_FATAL,
};

static FILE *log_file = nullptr;
static Mutex log_mutex;

// the echoes the layers above attached, in order; a fixed table: the
// allocator reports through the log
enum {
	LOG_SINKS = 8,
};
static LogSink *log_sinks[LOG_SINKS];
static int log_num_sinks = 0;

/* The distinct texts seen last and the entries of the file's last pages
 * as those texts, to tell a repeating group; a text that does not fit is
 * never one. Static: the allocator reports through the log.
 */
enum {
	LOG_TEXTS = 32,
	LOG_TEXT_SIZE = 4096,
	LOG_HISTORY = 64,
	// the most entries a repeating group holds
	LOG_GROUP = 32,
};
struct LogText {
	char text[LOG_TEXT_SIZE];
	size_t length;
	unsigned int hash;
	int level;				// -1 for a free slot
	unsigned int generation;	// a slot taken again matches no old entry
	long long seen;
};
struct LogPast {
	int slot;				// -1 for an entry that matches none
	unsigned int generation;
};
static LogText log_texts[LOG_TEXTS];
static LogPast log_history[LOG_HISTORY];
static int log_history_length = 0;
static int log_history_end = 0;

// the group repeating: its size, the entries of it seen again since its
// last whole repeat, and the whole repeats since the last count line
static int log_group = 0;
static int log_phase = 0;
static int log_repeats = 0;
static long long log_repeat_since = 0;
static int log_repeat_interval = 10000;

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
	if(format == nullptr) return;
	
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
	time_t t = time(nullptr);
	struct tm tm;
	memset(&tm,0,sizeof(tm));
	localtime_r(&t,&tm);
	char stamp[32];
	int n = snprintf(stamp,sizeof(stamp),"%02d:%02d:%02d ",tm.tm_hour,tm.tm_min,tm.tm_sec);
	if(n > 0) log_write(stamp,n);
}

/* The length of the well-formed UTF-8 character at s that the page can
 * hold (no surrogates, no U+FFFE or U+FFFF), 0 for a byte that starts none.
 */
static int log_character_length(const unsigned char *s) {
	unsigned char c = s[0];
	if(c < 0x80) return (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') ? 1 : 0;
	int length = 0;
	unsigned char low = 0x80,high = 0xbf;
	if(c >= 0xc2 && c <= 0xdf) length = 2;
	else if(c >= 0xe0 && c <= 0xef) {
		length = 3;
		if(c == 0xe0) low = 0xa0;
		if(c == 0xed) high = 0x9f;
	} else if(c >= 0xf0 && c <= 0xf4) {
		length = 4;
		if(c == 0xf0) low = 0x90;
		if(c == 0xf4) high = 0x8f;
	} else return 0;
	if(s[1] < low || s[1] > high) return 0;
	for(int i = 2; i < length; i++) {
		if(s[i] < 0x80 || s[i] > 0xbf) return 0;
	}
	if(c == 0xef && s[1] == 0xbf && (s[2] == 0xbe || s[2] == 0xbf)) return 0;
	return length;
}

/* The div of one entry: a time stamp at the start and after every inner
 * newline; the final newline belongs to the text's form, not to the page.
 * Text from anywhere (a stranger's file name) keeps the page well-formed:
 * markup characters are escaped and bytes it can't hold are replaced.
 */
static void log_write_text(const char *text) {
	log_write_time();
	const unsigned char *s = (const unsigned char*)text;
	while(*s) {
		const unsigned char *run = s;
		int length = 0;
		while(*s && *s != '\t' && *s != '<' && *s != '>' && *s != '&' && *s != '\n' && (length = log_character_length(s)) > 0) s += length;
		if(s != run) log_write((const char*)run,s - run);
		if(*s == '\0') break;
		switch(*s) {
			// the named space is the external DTD's, which a standalone page
			// can't use: the number renders the same
			case '\t': log_write("&#160; &#160; "); break;
			case '<': log_write("&lt;"); break;
			case '>': log_write("&gt;"); break;
			case '&': log_write("&amp;"); break;
			case '\n':
				if(s[1] == '\0') break;
				log_write("<br/>");
				log_write_time();
				break;
			default:
				// a whole character the page can't hold is replaced once
				if(s[0] == 0xef && s[1] == 0xbf && (s[2] == 0xbe || s[2] == 0xbf)) s += 2;
				log_write("\xef\xbf\xbd");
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

/* Another name for the log when its own is taken: "log.html" gives
 * "log.1.html", a name without an extension gets the number at its end.
 */
static void log_numbered_name(char *dest,size_t size,const char *path,int number) {
	const char *slash = strrchr(path,'/');
	const char *base = (slash) ? slash + 1 : path;
	const char *dot = strrchr(base,'.');
	if(dot == nullptr || dot == base) dot = path + strlen(path);
	snprintf(dest,size,"%.*s.%d%s",(int)(dot - path),path,number,dot);
}

/* The log's file, claimed for as long as this process runs: the first name
 * of path and its numbered names that no running copy holds. The file is
 * emptied only once it is ours.
 */
static FILE *log_claim(const char *path,char *name,size_t size) {
	snprintf(name,size,"%s",path);
	for(int i = 0; i < 100; i++) {
		if(i) log_numbered_name(name,size,path,i);
		int fd = open(name,O_WRONLY | O_CREAT | O_CLOEXEC,0666);
		if(fd < 0) return nullptr;
		// a device or a pipe is written where it is, by every copy
		struct stat st;
		int plain = (fstat(fd,&st) == 0 && S_ISREG(st.st_mode));
		if(plain && flock(fd,LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
			close(fd);
			continue;
		}
		// a file system without locks keeps the name unclaimed, as before
		FILE *file = (plain == 0 || ftruncate(fd,0) == 0) ? fdopen(fd,"wb") : nullptr;
		if(file == nullptr) close(fd);
		return file;
	}
	return nullptr;
}

static long long log_now() {
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC,&t);
	return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static unsigned int log_hash(const char *text,size_t length) {
	unsigned int hash = 2166136261u;
	for(size_t i = 0; i < length; i++) hash = (hash ^ (unsigned char)text[i]) * 16777619u;
	return hash;
}

// the entry `back` entries before the next one, 1 for the last
static const LogPast &log_past(int back) {
	return log_history[(log_history_end - back + LOG_HISTORY) % LOG_HISTORY];
}

static void log_push(const LogPast &past) {
	log_history[log_history_end] = past;
	log_history_end = (log_history_end + 1) % LOG_HISTORY;
	if(log_history_length < LOG_HISTORY) log_history_length++;
}

static int log_same(const LogPast &a,const LogPast &b) {
	return (a.slot >= 0 && a.slot == b.slot && a.generation == b.generation);
}

static const LogText *log_text_of(const LogPast &past) {
	if(past.slot < 0 || log_texts[past.slot].generation != past.generation || log_texts[past.slot].level < 0) return nullptr;
	return &log_texts[past.slot];
}

/* The count of the group's whole repeats since the last count line, at the
 * level of its highest entry; nothing when there were none.
 */
static void log_write_repeats() {
	if(log_repeats && log_file) {
		int level = LOG_MESSAGE;
		for(int i = 1; i <= log_group; i++) {
			const LogText *t = log_text_of(log_past(log_phase + i));
			if(t && t->level > level) level = t->level;
		}
		char text[128];
		const char *times = (log_repeats == 1) ? "time" : "times";
		if(log_group == 1) snprintf(text,sizeof(text),"last message repeated %d %s\n",log_repeats,times);
		else snprintf(text,sizeof(text),"last %d messages repeated %d %s\n",log_group,log_repeats,times);
		log_write_entry(level,text);
	}
	log_repeats = 0;
	log_repeat_since = log_now();
}

/* The repeats end: their count, then what came of the group since its last
 * whole repeat, written whole.
 */
static void log_end_repeats() {
	if(log_group == 0) return;
	log_write_repeats();
	for(int i = log_phase; i > 0; i--) {
		const LogText *t = log_text_of(log_past(i));
		if(t && log_file) log_write_entry(t->level,t->text);
	}
	log_group = 0;
	log_phase = 0;
}

// nothing seen before repeats
static void log_forget() {
	log_end_repeats();
	for(int i = 0; i < LOG_TEXTS; i++) log_texts[i].level = -1;
	log_history_length = 0;
}

/* The entry as one of the distinct texts: the slot of the same text, else
 * a new one in place of the text seen longest ago; -1 for a text too long.
 */
static LogPast log_text(int level,const char *text,int &found) {
	LogPast ret = { -1, 0 };
	found = 0;
	size_t length = strlen(text);
	if(length >= LOG_TEXT_SIZE) return ret;
	unsigned int hash = log_hash(text,length);
	long long now = log_now();
	int slot = 0;
	for(int i = 0; i < LOG_TEXTS; i++) {
		LogText &t = log_texts[i];
		if(t.level >= 0 && t.level == level && t.hash == hash && t.length == length && memcmp(t.text,text,length) == 0) {
			t.seen = now;
			found = 1;
			ret.slot = i;
			ret.generation = t.generation;
			return ret;
		}
		if(log_texts[slot].level >= 0 && (t.level < 0 || t.seen < log_texts[slot].seen)) slot = i;
	}
	LogText &t = log_texts[slot];
	memcpy(t.text,text,length);
	t.text[length] = '\0';
	t.length = length;
	t.hash = hash;
	t.level = level;
	t.generation++;
	t.seen = now;
	ret.slot = slot;
	ret.generation = t.generation;
	return ret;
}

// an entry of the repeating group, counted with the group's whole repeats
static int log_count(const LogPast &entry) {
	log_push(entry);
	if(++log_phase == log_group) {
		log_phase = 0;
		log_repeats++;
		if(log_now() - log_repeat_since >= log_repeat_interval) log_write_repeats();
	}
	return 1;
}

/* The size of the group the entry starts to repeat: the entries since its
 * last time, the nearest with a warning or an error; 0 when there is none.
 */
static int log_find_group(const LogPast &entry) {
	for(int size = 1; size <= LOG_GROUP && size <= log_history_length; size++) {
		if(log_same(entry,log_past(size)) == 0) continue;
		for(int i = 1; i <= size; i++) {
			const LogText *t = log_text_of(log_past(i));
			if(t && t->level != LOG_MESSAGE) return size;
		}
	}
	return 0;
}

/* 1 when the entry repeats a group the file holds and is only counted
 * there. A text seen before starts a repeat of the entries since its last
 * time, if they hold a warning or an error; an entry other than the
 * group's next ends it.
 */
static int log_repeat(int level,const char *text) {
	int found = 0;
	LogPast entry = log_text(level,text,found);
	if(log_group) {
		if(log_same(entry,log_past(log_group))) return log_count(entry);
		log_end_repeats();
	}
	int size = (found) ? log_find_group(entry) : 0;
	if(size) {
		log_group = size;
		log_phase = 0;
		log_repeats = 0;
		log_repeat_since = log_now();
		return log_count(entry);
	}
	log_push(entry);
	return 0;
}

/* The shutdown entry shares its closing div with the page's closing tags.
 */
static void log_close_file() {
	if(log_file == nullptr) return;
	log_write("<div class=\"m\">");
	log_write_text("Shutdown\n");
	log_write("</div>\n</body></html>\n");
	fflush(log_file);
	fclose(log_file);
	log_file = nullptr;
}

/******************************************************************************\
*
* Entries
*
\******************************************************************************/

/*
 */
static void log_echo(int level,const char *text) {
	for(int i = 0; i < log_num_sinks; i++) {
		if(level == LOG_MESSAGE) log_sinks[i]->message(text);
		else if(level == LOG_WARNING) log_sinks[i]->warning(text);
		else log_sinks[i]->error(text);
	}
	fputs(text,(level == LOG_MESSAGE) ? stdout : stderr);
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
	if(log_repeat(level,s) == 0 && log_file) log_write_entry(level,s);
	log_echo(level,s);
	log_inside = 0;
	log_mutex.unlock();
}

/*
 */
int Log::init(const char *path) {
	if(path == nullptr) return 0;
	
	char name[4096];
	if(strlen(path) + 16 > sizeof(name)) return 0;
	{
	MutexLock lock(log_mutex);
	
	// a second init finishes the previous file first; the new one starts
	// with nothing to repeat
	log_forget();
	log_close_file();
	
	log_file = log_claim(path,name,sizeof(name));
	if(log_file == nullptr) return 0;
	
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
	}
	
	if(strcmp(name,path) != 0) Log::message("Log file \"%s\" is in use by another copy, this one logs to \"%s\"\n",path,name);
	
	return 1;
}

int Log::shutdown() {
	// the fatal path closes the file while it holds the mutex already
	int inside = log_inside;
	if(inside == 0) log_mutex.lock();
	log_forget();
	fputs("Shutdown\n",stdout);
	fflush(stdout);
	fflush(stderr);
	log_close_file();
	if(inside == 0) log_mutex.unlock();
	
	return 1;
}

void Log::setRepeatInterval(int milliseconds) {
	MutexLock lock(log_mutex);
	log_repeat_interval = (milliseconds > 0) ? milliseconds : 0;
}

/*
 */
int Log::addSink(LogSink *sink) {
	if(sink == nullptr) return 0;
	MutexLock lock(log_mutex);
	for(int i = 0; i < log_num_sinks; i++) {
		if(log_sinks[i] == sink) return 1;
	}
	if(log_num_sinks == LOG_SINKS) return 0;
	log_sinks[log_num_sinks++] = sink;
	return 1;
}

void Log::removeSink(LogSink *sink) {
	MutexLock lock(log_mutex);
	for(int i = 0; i < log_num_sinks; i++) {
		if(log_sinks[i] != sink) continue;
		for(int j = i + 1; j < log_num_sinks; j++) log_sinks[j - 1] = log_sinks[j];
		log_sinks[--log_num_sinks] = nullptr;
		return;
	}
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
		// thread holds (the allocator's); then the file and the sinks stay untouched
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
	
	log_end_repeats();
	if(log_file) log_write_entry(LOG_FATAL,text);
	
	// the sinks' error text is printed, not extended: appending would allocate
	fputs("\nVelmora fatal error\n",stderr);
	if(recursive == 0) {
		for(int i = 0; i < log_num_sinks; i++) {
			const char *s = log_sinks[i]->getFatalText();
			if(s) fputs(s,stderr);
		}
	}
	fputs(text,stderr);
	fflush(stderr);
	
	if(log_file) Log::shutdown();
	
	// no static destructors or exit handlers: they may need the allocator's
	// lock, which this thread may hold
	fflush(stdout);
	fflush(stderr);
	_exit(1);
}
