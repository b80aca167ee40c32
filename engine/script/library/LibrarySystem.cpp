/* Built-in time, date, shell, environment, file-system and path functions.
 *
 * The file functions go straight to the host file system (relative to the
 * process's directory), not through the engine's data directory or packages.
 * system() runs exactly the script's own argument: nothing is added to it.
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "base/Dir.h"
#include "base/Timer.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternFunction.h"
#include "script/library/Builtins.h"

/******************************************************************************\
*
* Time and date
*
\******************************************************************************/

/*
 */
static void time_func(Variable &ret) {
	ret.setInt((int)::time(nullptr));
}

static void clock_func(Variable &ret) {
	ret.setFloat((float)Timer::getFloatTime());
}

static const char *const month_names[12] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
static const char *const day_names[7] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };

/* Each conversion of the date format and each converted text lives in a 128-byte buffer;
 * a longer conversion is refused and a longer text is cut.
 */
StringStack InterpreterDateFunction(const char *format) {
	StringStack ret;
	if(format == nullptr) return ret;
	time_t now = ::time(nullptr);
	struct tm local;
	localtime_r(&now,&local);
	char spec[128];
	char buffer[128];
	for(const char *s = format; *s; s++) {
		if(*s != '%') {
			ret += *s;
			continue;
		}
		int length = 0;
		spec[length++] = '%';
		s++;
		while(*s && strchr("0123456789.-#",*s)) {
			if(length >= (int)sizeof(spec) - 2) Interpreter::error("date_func(): bad format \"%s\"\n",format);
			spec[length++] = *s++;
		}
		spec[length++] = 'd';
		spec[length] = '\0';
		int value = 0;
		switch(*s) {
			case '\0': Interpreter::error("date_func(): bad format \"%s\"\n",format);
			case '%': ret += '%'; continue;
			case 'D': value = local.tm_mday; break;
			case 'M': value = local.tm_mon + 1; break;
			case 'Y': value = local.tm_year + 1900; break;
			case 'W': value = local.tm_wday + 1; break;
			case 'h': value = local.tm_hour; break;
			case 'm': value = local.tm_min; break;
			case 's': value = local.tm_sec; break;
			case 'a': ret += day_names[local.tm_wday % 7]; continue;
			case 'b': ret += month_names[local.tm_mon % 12]; continue;
			case 'd':
				snprintf(buffer,sizeof(buffer),"%s %s %d, %02d:%02d",day_names[local.tm_wday % 7],month_names[local.tm_mon % 12],local.tm_mday,local.tm_hour,local.tm_min);
				ret += buffer;
				continue;
			default: Interpreter::error("date_func(): unknown format \"%c\" in \"%s\" string\n",*s,format);
		}
		snprintf(buffer,sizeof(buffer),spec,value);
		ret += buffer;
	}
	return ret;
}

static StringStack date_func(const char *format) {
	return InterpreterDateFunction(format);
}

/******************************************************************************\
*
* Shell and environment
*
\******************************************************************************/

/* Scripts are trusted code of the application; the command is the script's
 * text as it is, never combined with anything else.
 */
static void system_func(Variable &ret,const char *command) {
	ret.setInt((command) ? ::system(command) : 0);
}

static void getenv_func(Variable &ret,const char *name) {
	const char *value = (name) ? ::getenv(name) : nullptr;
	String copy(value);
	ret.setString(copy);
}

/******************************************************************************\
*
* Files and directories
*
\******************************************************************************/

/*
 */
static void mkdir_func(Variable &ret,const char *path) { ret.setInt((path) ? Dir::mkdir(path) : 0); }
static void rmdir_func(Variable &ret,const char *path) { ret.setInt((path) ? Dir::rmdir(path) : 0); }
static void remove_func(Variable &ret,const char *path) { ret.setInt((path) ? Dir::remove(path) : 0); }
static void rename_func(Variable &ret,const char *from,const char *to) { ret.setInt((from && to) ? Dir::rename(from,to) : 0); }
static void is_dir_func(Variable &ret,const char *path) { ret.setInt((path) ? Dir::isDir(path) : 0); }
static void is_file_func(Variable &ret,const char *path) { ret.setInt((path) ? Dir::isFile(path) : 0); }
static void get_mtime_func(Variable &ret,const char *path) { ret.setInt((path) ? (int)Dir::getMTime(path) : -1); }

/******************************************************************************\
*
* Paths
*
\******************************************************************************/

/*
 */
static const char *safe(const char *s) {
	return (s) ? s : "";
}

#define STRING_RESULT(EXPR) { StringStack r = EXPR; ret.setString(r); }

static void dirname_func(Variable &ret,const char *path) STRING_RESULT(String::dirname(safe(path)))
static void basename_func(Variable &ret,const char *path) STRING_RESULT(String::basename(safe(path)))
static void pathname_func(Variable &ret,const char *path) STRING_RESULT(String::pathname(safe(path)))
static void absname_func(Variable &ret,const char *path,const char *name) STRING_RESULT(String::absname(safe(path),safe(name)))
static void relname_func(Variable &ret,const char *from,const char *to) STRING_RESULT(String::relname(safe(from),safe(to)))
static void extension_func(Variable &ret,const char *path,const char *ext) STRING_RESULT(String::extension(safe(path),safe(ext)))

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

/*
 */
ExternFunctionBase *InterpreterLibrarySystem(const char *name,int num_args) {
	(void)num_args;
	#define F(NAME,FUNC) if(strcmp(name,NAME) == 0) return MakeExternRetFunction(FUNC);
	F("time",time_func) F("clock",clock_func)
	if(strcmp(name,"date") == 0) return MakeExternFunction(date_func);
	F("system",system_func) F("getenv",getenv_func)
	F("mkdir",mkdir_func) F("rmdir",rmdir_func) F("remove",remove_func) F("rename",rename_func)
	F("is_dir",is_dir_func) F("is_file",is_file_func) F("get_mtime",get_mtime_func)
	F("dirname",dirname_func) F("basename",basename_func) F("pathname",pathname_func)
	F("absname",absname_func) F("relname",relname_func) F("extension",extension_func)
	#undef F
	return nullptr;
}
