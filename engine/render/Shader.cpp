/* Shader: the base behaviour of every back end's program.
 */

#include <string.h>

#include "base/LoadBudget.h"
#include "base/Log.h"
#include "base/Memory.h"
#include "base/Parser.h"
#include "base/String.h"
#include "filesystem/File.h"
#include "filesystem/FileSave.h"
#include "render/Shader.h"

/*
 */
static inline int is_blank(char c) {
	return (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

static inline int is_space(char c) {
	return (c == ' ' || c == '\t');
}

/*
 */
Shader::Shader() {
	
}

Shader::~Shader() {
	
}

/******************************************************************************\
*
* Stages
*
\******************************************************************************/

/* The base supports no stage: a back end overrides the ones it has.
 */
int Shader::loadVertex(const char *src,const char *defines) {
	return 0;
}

int Shader::loadControl(const char *src,const char *defines) {
	return 0;
}

int Shader::loadEvaluate(const char *src,const char *defines) {
	return 0;
}

int Shader::loadGeometry(const char *src,const char *defines) {
	return 0;
}

int Shader::loadFragment(const char *src,const char *defines) {
	return 0;
}

int Shader::loadCompute(const char *src,const char *defines) {
	return 0;
}

/******************************************************************************\
*
* Parameters by name
*
\******************************************************************************/

void Shader::setParameterBool(const char *name,int value) {
	int index = (name) ? findParameter(name) : -1;
	if(index == -1) {
		Log::error("Shader::setParameterBool(): can't find \"%s\" parameter\n",(name) ? name : "");
		return;
	}
	setParameterBool(index,value);
}

void Shader::setParameterInt(const char *name,const int *value,int size) {
	int index = (name) ? findParameter(name) : -1;
	if(index == -1) {
		Log::error("Shader::setParameterInt(): can't find \"%s\" parameter\n",(name) ? name : "");
		return;
	}
	setParameterInt(index,value,size);
}

void Shader::setParameterFloat(const char *name,const float *value,int size) {
	int index = (name) ? findParameter(name) : -1;
	if(index == -1) {
		Log::error("Shader::setParameterFloat(): can't find \"%s\" parameter\n",(name) ? name : "");
		return;
	}
	setParameterFloat(index,value,size);
}

void Shader::setParameterFloatArray(const char *name,const float *value,int size,int num) {
	int index = (name) ? findParameter(name) : -1;
	if(index == -1) {
		Log::error("Shader::setParameterFloatArray(): can't find \"%s\" parameter\n",(name) ? name : "");
		return;
	}
	setParameterFloatArray(index,value,size,num);
}

/*
 */
void Shader::flushParameters() {
	
}

/* Fixed-size setters: the values in order, the count from the form.
 */
void Shader::setParameterInt1(int index,int x) {
	int value[1] = { x };
	setParameterInt(index,value,1);
}

void Shader::setParameterInt2(int index,int x,int y) {
	int value[2] = { x, y };
	setParameterInt(index,value,2);
}

void Shader::setParameterInt3(int index,int x,int y,int z) {
	int value[3] = { x, y, z };
	setParameterInt(index,value,3);
}

void Shader::setParameterInt4(int index,int x,int y,int z,int w) {
	int value[4] = { x, y, z, w };
	setParameterInt(index,value,4);
}

void Shader::setParameterInt1(const char *name,int x) {
	int value[1] = { x };
	setParameterInt(name,value,1);
}

void Shader::setParameterInt2(const char *name,int x,int y) {
	int value[2] = { x, y };
	setParameterInt(name,value,2);
}

void Shader::setParameterInt3(const char *name,int x,int y,int z) {
	int value[3] = { x, y, z };
	setParameterInt(name,value,3);
}

void Shader::setParameterInt4(const char *name,int x,int y,int z,int w) {
	int value[4] = { x, y, z, w };
	setParameterInt(name,value,4);
}

void Shader::setParameterFloat1(int index,float x) {
	float value[1] = { x };
	setParameterFloat(index,value,1);
}

void Shader::setParameterFloat2(int index,float x,float y) {
	float value[2] = { x, y };
	setParameterFloat(index,value,2);
}

void Shader::setParameterFloat3(int index,float x,float y,float z) {
	float value[3] = { x, y, z };
	setParameterFloat(index,value,3);
}

void Shader::setParameterFloat4(int index,float x,float y,float z,float w) {
	float value[4] = { x, y, z, w };
	setParameterFloat(index,value,4);
}

void Shader::setParameterFloat1(const char *name,float x) {
	float value[1] = { x };
	setParameterFloat(name,value,1);
}

void Shader::setParameterFloat2(const char *name,float x,float y) {
	float value[2] = { x, y };
	setParameterFloat(name,value,2);
}

void Shader::setParameterFloat3(const char *name,float x,float y,float z) {
	float value[3] = { x, y, z };
	setParameterFloat(name,value,3);
}

void Shader::setParameterFloat4(const char *name,float x,float y,float z,float w) {
	float value[4] = { x, y, z, w };
	setParameterFloat(name,value,4);
}

/******************************************************************************\
*
* Sources
*
\******************************************************************************/

/* The whole file followed by a zero byte, in engine memory; null when it
 * cannot be opened. A file shorter than it claims keeps what was read. The
 * bytes it took on disk feed the load's budget.
 */
static char *read_file(const char *name) {
	File file;
	if(file.open(name,"rb") == 0) return nullptr;
	LoadBudget::addFile(name,file.getDiskSize());
	int size = file.getSize();
	if(size < 0) size = 0;
	char *data = (char*)Memory::allocate((unsigned int)size + 1);
	int num = (size > 0) ? file.read(data,1,(unsigned int)size) : 0;
	if(num < 0) num = 0;
	data[num] = '\0';
	file.close();
	return data;
}

char *Shader::load(const char *src,const char *defines) const {
	if(src == nullptr) src = "";
	
	// the source, its includes and its macros are one load
	LoadBudget::Scope budget(get_name(src));
	char *text = nullptr;
	if(strchr(src,'\n')) {
		int length = (int)strlen(src);
		text = (char*)Memory::allocate((unsigned int)length + 1);
		memcpy(text,src,length + 1);
		LoadBudget::addFile(get_name(src),length);
	} else {
		text = read_file(src);
		if(text == nullptr) {
			Log::error("Shader::load(): can't open \"%s\" file\n",src);
			return nullptr;
		}
	}
	
	// a text source is named "memory": its own text would make a multi-line __FILE__
	Parser parser;
	if(defines) parser.setDefines(defines);
	char *ret = parser.preprocessor(text,get_name(src));
	Memory::deallocate(text);
	if(ret == nullptr) return nullptr;
	
	// leading blanks go, so that a directive the compiler wants first is first
	int skip = 0;
	while(is_blank(ret[skip])) skip++;
	if(skip) memmove(ret,ret + skip,strlen(ret + skip) + 1);
	
	return ret;
}

/*
 */
const char *Shader::get_name(const char *src) const {
	if(src == nullptr) return "";
	if(strchr(src,'\n')) return "memory";
	return src;
}

/* The keyword counts at the start of the text or of a line. A keyword that
 * ends its line or the text has an empty value: that is the logged mistake,
 * a longer word that merely begins with the keyword is not the keyword.
 */
int Shader::get_parameter(const char *keyword,char *text,String &value) const {
	if(keyword == nullptr || text == nullptr) return 0;
	int length = (int)strlen(keyword);
	if(length == 0) return 0;
	
	for(char *s = text; *s; s++) {
		if(s != text && s[-1] != '\n' && s[-1] != '\r') continue;
		if(strncmp(s,keyword,length) != 0) continue;
		if(s[length] != '\0' && is_blank(s[length]) == 0) continue;
		
		char *begin = s + length;
		while(is_space(*begin)) begin++;
		char *end = begin;
		while(*end && is_blank(*end) == 0) end++;
		if(end == begin) {
			Log::error("Shader::get_parameter(): can't read \"%s\" parameter\n",keyword);
			return 0;
		}
		
		value.clear();
		value.append(begin,(int)(end - begin));
		memmove(s,end,strlen(end) + 1);
		return 1;
	}
	
	return 0;
}

/*
 */
int Shader::save(const char *name,const char *text) const {
	if(name == nullptr) name = "";
	if(text == nullptr) text = "";
	Log::message("Saving \"%s\"\n",name);
	FileSave file;
	if(name[0] == '\0' || file.open(name) == 0) {
		Log::error("Shader::save(): can't open \"%s\" file\n",name);
		return 0;
	}
	int length = (int)strlen(text);
	if(length > 0) file.write(text,1,(unsigned int)length);
	// a failed write fails the commit; the previous file stays as it was
	int ret = file.commit();
	if(ret == 0) Log::error("Shader::save(): can't write \"%s\" file\n",name);
	return ret;
}

/* The export name comes from the shader's own text, so it may only name a
 * file below the place where relative names land: no absolute path, no
 * home directory, no step up.
 */
static int is_safe_export_name(const char *name) {
	if(name[0] == '/' || name[0] == '\\' || name[0] == '~') return 0;
	const char *s = name;
	while(*s) {
		const char *e = s;
		while(*e && *e != '/' && *e != '\\') e++;
		if(e - s == 2 && s[0] == '.' && s[1] == '.') return 0;
		s = (*e) ? e + 1 : e;
	}
	return 1;
}

int Shader::export_stage(char *text) const {
	String name;
	if(get_parameter("export",text,name) == 0) return 1;
	if(is_safe_export_name(name.get()) == 0) {
		Log::error("Shader::save(): refused \"%s\" file: export names stay below the data directory\n",name.get());
		return 0;
	}
	return save(name.get(),text);
}
