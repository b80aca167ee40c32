/* Engine: the registry and the parts of the engine core that the foundation uses.
 */

#include <unistd.h>
#include <string.h>

#include "engine/Engine.h"

// zero at load: no constructor runs for it
EngineRegistry engine;

ConsoleVariableClamp<int> data_icase("data_icase","ignore case in data directory",0,0,1);

/*
 */
Engine::Engine() : messages(NULL), messages_tail(NULL), num_messages(0),
	errors(NULL), errors_tail(NULL), num_errors(0) {
	
	// the directory of the running program
	char path[4096];
	ssize_t length = readlink("/proc/self/exe",path,sizeof(path) - 1);
	if(length > 0) {
		path[length] = '\0';
		char *slash = strrchr(path,'/');
		if(slash) slash[1] = '\0';
		setAppPath(path);
	} else {
		setAppPath("./");
	}
}

Engine::~Engine() {
	clearMessages();
	clearErrors();
}

/*
 */
const String &Engine::getAppPath() const {
	return app_path;
}

const String &Engine::getDataPath() const {
	return data_path;
}

void Engine::setAppPath(const char *path) {
	app_path = path;
	if(app_path.size() == 0 || app_path[app_path.size() - 1] != '/') app_path += '/';
	String data = app_path;
	data += "data/";
	setDataPath(data.get());
}

void Engine::setDataPath(const char *path) {
	String name = path;
	if(name.size() == 0 || name[name.size() - 1] != '/') name += '/';
	// relative data paths hang below the application directory
	if(name[0] != '/') {
		String absolute = app_path;
		absolute += name;
		name = absolute;
	}
	data_path = String::pathname(name.get());
}

/*
 */
void Engine::message(const char *format,...) {
	String text;
	va_list args;
	va_start(args,format);
	text.vprintf(format,args);
	va_end(args);
	append_line(messages,messages_tail,num_messages,text.get(),engine.frame);
}

void Engine::error(const char *format,...) {
	String text;
	va_list args;
	va_start(args,format);
	text.vprintf(format,args);
	va_end(args);
	append_line(errors,errors_tail,num_errors,text.get(),engine.frame);
	error_text += text;
}

const char *Engine::getError() const {
	const char *text = error_text.get();
	return (text) ? text : "";
}

/*
 */
int Engine::getNumMessages() const {
	return num_messages;
}

const char *Engine::getMessage(int num) const {
	return get_line(messages,num)->text.get();
}

void Engine::clearMessages() {
	clear_lines(messages,messages_tail,num_messages);
}

int Engine::getNumErrors() const {
	return num_errors;
}

const char *Engine::getErrorText(int num) const {
	return get_line(errors,num)->text.get();
}

int Engine::getErrorFrame(int num) const {
	return get_line(errors,num)->frame;
}

void Engine::clearErrors() {
	clear_lines(errors,errors_tail,num_errors);
	error_text.clear();
}

/*
 */
void Engine::append_line(Line *&head,Line *&tail,int &num,const char *text,int frame) {
	Line *line = new Line();
	line->text = text;
	line->frame = frame;
	line->next = NULL;
	if(tail) tail->next = line;
	else head = line;
	tail = line;
	num++;
}

void Engine::clear_lines(Line *&head,Line *&tail,int &num) {
	while(head) {
		Line *next = head->next;
		delete head;
		head = next;
	}
	tail = NULL;
	num = 0;
}

const Engine::Line *Engine::get_line(const Line *head,int num) {
	while(num-- > 0) head = head->next;
	return head;
}
