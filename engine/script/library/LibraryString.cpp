/* Built-in string functions: scanning, splitting, searching, comparing,
 * rewriting, UTF-8, wildcard matching and the regular-expression shortcuts.
 * Formatting is in LibraryFormat.cpp.
 */

#include <string.h>

#include "base/RegExp.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternFunction.h"
#include "script/library/Builtins.h"

/******************************************************************************\
*
* Script arrays
*
\******************************************************************************/

/* Array arguments arrive as their id; the interpreter checks it.
 */
Vector<Variable> &InterpreterLibraryArray(const Variable &id,const char *function) {
	Interpreter *interpreter = Interpreter::get();
	if(interpreter == nullptr) Interpreter::error("%s(): bad array argument\n",function);
	return interpreter->getArrayVector(id.getIntSafe());
}

/******************************************************************************\
*
* Scanning and splitting
*
\******************************************************************************/

/*
 */
static inline int is_white(char c) {
	return (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

int InterpreterScanFunction(const char *text,const char *format,Vector<Variable> &values) {
	values.resize(0);
	if(text == nullptr || format == nullptr) return 0;
	const char *t = text;
	const char *f = format;
	String token;
	while(*t && *f) {
		while(is_white(*f)) f++;
		if(*f == '%') {
			while(is_white(*t)) t++;
			if(*t == '\0') break;
			char c = f[1];
			if(c == 'c' || c == 'C') {
				values.append(Variable((int)(unsigned char)*t));
				t++;
				f += 2;
				continue;
			}
			// the token ends where the format expects its next byte
			char stop = (c) ? f[2] : '\0';
			token.clear();
			while(*t && is_white(*t) == 0 && (stop == '\0' || *t != stop)) token += *t++;
			Variable value;
			if(c == 'd' || c == 'D' || c == 'i' || c == 'I') value.setInt(String::atoi(token.get()));
			else if(c == 'x' || c == 'X') value.setInt(String::atoi((String("0x") + token).get()));
			else if(c && strchr("fFgGeE",c)) value.setFloat(String::atof(token.get()));
			else if(c == 's' || c == 'S') value.setString(token.get());
			else Interpreter::error("sscanf(): unknown format \"%c\" in \"%s\" string\n",c,format);
			values.append(value);
			f += 2;
			continue;
		}
		while(is_white(*t)) t++;
		while(*f && *f == *t && is_white(*f) == 0) {
			f++;
			t++;
		}
		if(*f == '%') continue;
		if(*f && is_white(*f) && *f == *t) continue;
		break;
	}
	return values.size();
}

int InterpreterSplitFunction(const char *text,const char *separator,Vector<Variable> &values) {
	values.resize(0);
	if(text == nullptr) return 0;
	if(separator == nullptr) separator = " \t\n\r";
	String token;
	const char *s = text;
	while(*s) {
		if(strchr(separator,*s)) {
			if(token.size()) values.append(Variable()), values[values.size() - 1].setString(token);
			token.clear();
			while(*s && strchr(separator,*s)) s++;
			continue;
		}
		if(*s == '\\' && s[1] && strchr(separator,s[1])) {
			token += s[1];
			s += 2;
			continue;
		}
		token += *s++;
	}
	if(token.size()) values.append(Variable()), values[values.size() - 1].setString(token);
	return values.size();
}

static void sscanf_func(Variable &ret,const char *text,const char *format,const Variable &array) {
	Vector<Variable> &values = InterpreterLibraryArray(array,"sscanf");
	int n = InterpreterScanFunction(text,format,values);
	ret.setInt(n);
}

static void strsplit_func(Variable &ret,const char *text,const char *separator,const Variable &array) {
	Vector<Variable> &values = InterpreterLibraryArray(array,"strsplit");
	int n = InterpreterSplitFunction(text,separator,values);
	ret.setInt(n);
}

/******************************************************************************\
*
* Searching and comparing
*
\******************************************************************************/

/*
 */
static const char *safe(const char *s) {
	return (s) ? s : "";
}

static void strlen_func(Variable &ret,const char *s) {
	ret.setInt((int)strlen(safe(s)));
}

static void strchr_func(Variable &ret,const char *s,int c) {
	const char *p = strchr(safe(s),(char)c);
	ret.setInt((p && (char)c != '\0') ? (int)(p - safe(s)) : -1);
}

static void strrchr_func(Variable &ret,const char *s,int c) {
	const char *p = strrchr(safe(s),(char)c);
	ret.setInt((p && (char)c != '\0') ? (int)(p - safe(s)) : -1);
}

static void strstr_func(Variable &ret,const char *s,const char *sub) {
	s = safe(s);
	sub = safe(sub);
	if(*s == '\0') {
		ret.setInt(-1);
		return;
	}
	const char *p = strstr(s,sub);
	ret.setInt((p) ? (int)(p - s) : -1);
}

static void strcmp_func(Variable &ret,const char *a,const char *b) {
	ret.setInt(strcmp(safe(a),safe(b)));
}

static void strncmp_func(Variable &ret,const char *a,const char *b,int n) {
	ret.setInt((n > 0) ? strncmp(safe(a),safe(b),(size_t)n) : 0);
}

static void match_func(Variable &ret,const char *pattern,const char *text) {
	ret.setInt(String::match(safe(pattern),safe(text)));
}

/******************************************************************************\
*
* Rewriting
*
\******************************************************************************/

/* The results are made before the result slot is written: it is the slot
 * of the last argument, whose text the operation may still be reading.
 */
#define STRING_RESULT(EXPR) { StringStack r = EXPR; ret.setString(r); }

static void lower_func(Variable &ret,const char *s) STRING_RESULT(String::lower(safe(s)))
static void upper_func(Variable &ret,const char *s) STRING_RESULT(String::upper(safe(s)))
static void replace_func(Variable &ret,const char *s,const char *what,const char *with) STRING_RESULT(String::replace(safe(s),safe(what),safe(with)))
static void substr_func(Variable &ret,const char *s,int pos,int len) STRING_RESULT(String::substr(safe(s),pos,len))
static void addslashes_func(Variable &ret,const char *s) STRING_RESULT(String::addslashes(safe(s)))
static void stripslashes_func(Variable &ret,const char *s) STRING_RESULT(String::stripslashes(safe(s)))
static void utf8substr_func(Variable &ret,const char *s,int pos,int len) STRING_RESULT(String::utf8substr(safe(s),pos,len))

static void utf8strlen_func(Variable &ret,const char *s) {
	ret.setInt(String::utf8strlen(safe(s)));
}

/******************************************************************************\
*
* Regular expressions
*
\******************************************************************************/

/*
 */
static void re_match_func(Variable &ret,const char *text,const char *pattern) {
	RegExp regexp(pattern);
	ret.setInt(regexp.match(safe(text)));
}

static void re_search_func(Variable &ret,const char *text,const char *pattern,const Variable &array) {
	Vector<Variable> &values = InterpreterLibraryArray(array,"re_search");
	RegExp regexp(pattern);
	int n = regexp.search(safe(text));
	values.resize(0);
	for(int i = 0; i < n; i++) {
		values.append(Variable());
		values[values.size() - 1].setString(regexp.getGroup(i));
	}
	ret.setInt(n);
}

static void re_replace_func(Variable &ret,const char *text,const char *pattern,const char *with) {
	RegExp regexp(pattern);
	StringStack r = regexp.replace(safe(text),safe(with));
	ret.setString(r);
}

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

/*
 */
ExternFunctionBase *InterpreterLibraryString(const char *name,int num_args) {
	(void)num_args;
	#define F(NAME,FUNC) if(strcmp(name,NAME) == 0) return MakeExternRetFunction(FUNC);
	#define FA(NAME,FUNC,ARGS) if(strcmp(name,NAME) == 0) return MakeExternRetFunction(FUNC,ARGS);
	FA("sscanf",sscanf_func,",,[]") FA("strsplit",strsplit_func,",,[]")
	F("strlen",strlen_func) F("strchr",strchr_func) F("strrchr",strrchr_func) F("strstr",strstr_func)
	F("strcmp",strcmp_func) F("strncmp",strncmp_func) F("lower",lower_func) F("upper",upper_func)
	F("replace",replace_func) FA("substr",substr_func,",,-1") F("addslashes",addslashes_func)
	F("stripslashes",stripslashes_func) F("utf8strlen",utf8strlen_func) FA("utf8substr",utf8substr_func,",,-1")
	F("match",match_func) F("re_match",re_match_func) FA("re_search",re_search_func,",,[]") F("re_replace",re_replace_func)
	#undef F
	#undef FA
	return nullptr;
}
