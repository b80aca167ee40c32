/* Engine: on-screen messages, the error text and the message dialog.
 *
 * The log echoes every entry here from whatever thread logs. Entries from
 * other threads wait in a queue that the main thread drains, so the list and
 * the text are only ever changed and read on the main thread.
 */

#include <pthread.h>
#include <stdarg.h>
#include <string.h>

#include "engine/App.h"
#include "engine/Engine.h"
#include "gui/Gui.h"
#include "gui/dialogs/WidgetDialogMessage.h"

enum {
	// the list keeps at most one more than this
	MAX_MESSAGES = 32,
	// bytes of the error text; beyond, the oldest lines go down to half
	MAX_ERROR_TEXT = 64 * 1024,
};

/*
 */
int Engine::is_main_thread() const {
	return pthread_equal((pthread_t)main_thread,pthread_self()) != 0;
}

/*
 */
void Engine::message(const char *format,...) {
	va_list args;
	va_start(args,format);
	echo(0,format,args);
	va_end(args);
}

void Engine::error(const char *format,...) {
	va_list args;
	va_start(args,format);
	echo(1,format,args);
	va_end(args);
}

void Engine::echo(int error,const char *format,va_list args) {
	StringStack text;
	text.vprintf(format,args);
	if(is_main_thread()) {
		flush_pending();
		if(error) add_error(text.get());
		else add_message(text.get());
		return;
	}
	Pending p;
	p.text = text;
	p.error = error;
	pending_mutex.lock();
	pending.append(p);
	num_pending++;
	pending_mutex.unlock();
}

/*
 */
void Engine::add_message(const char *text) {
	if(messages.size() > MAX_MESSAGES) messages.remove(0,1);
	Message m;
	m.text = text;
	int length = m.text.size();
	if(length > 0 && m.text[length - 1] == '\n') m.text.remove(length - 1,1);
	m.time = 1.0f;
	messages.append(m);
}

/* An error logged every frame never lets the text empty itself: the oldest
 * whole lines go, so the newest errors stay and the log keeps every line.
 */
void Engine::add_error(const char *text) {
	error_text += text;
	error_frame = engine.frame;
	int size = error_text.size();
	if(size <= MAX_ERROR_TEXT) return;
	int cut = size - MAX_ERROR_TEXT / 2;
	const char *line = strchr(error_text.get() + cut - 1,'\n');
	if(line && line[1] != '\0') cut = (int)(line - error_text.get()) + 1;
	error_text.remove(0,cut);
}

void Engine::flush_pending() {
	if(num_pending.load() == 0 || is_main_thread() == 0) return;
	pending_mutex.lock();
	for(int i = 0; i < pending.size(); i++) {
		if(pending[i].error) add_error(pending[i].text.get());
		else add_message(pending[i].text.get());
	}
	pending.clear();
	num_pending = 0;
	pending_mutex.unlock();
}

/*
 */
const char *Engine::getMessage() const {
	if(messages.size() == 0) return "";
	const char *text = messages[messages.size() - 1].text.get();
	return (text) ? text : "";
}

const char *Engine::getError() const {
	const char *text = error_text.get();
	return (text) ? text : "";
}

int Engine::getNumMessages() const {
	return messages.size();
}

const char *Engine::getMessage(int num) const {
	const char *text = messages[num].text.get();
	return (text) ? text : "";
}

float Engine::getMessageTime(int num) const {
	return messages[num].time;
}

void Engine::clearMessages() {
	flush_pending();
	messages.clear();
}

int Engine::getErrorFrame() const {
	return error_frame;
}

void Engine::clearError() {
	error_text.clear();
}

/* The times run down while the messages are shown; the GUI draws them,
 * fading each out in its last eighth of a second.
 */
void Engine::update_messages() {
	for(int i = 0; i < messages.size(); i++) {
		messages[i].time -= engine.ifps;
	}
	for(int i = messages.size() - 1; i >= 0; i--) {
		if(messages[i].time < 0.000001f) messages.remove(i,1);
	}
}

/* Until the GUI's dialog exists, and after it is gone, the window's own
 * dialog shows the text.
 */
void Engine::show_dialog(const char *title,const char *text) {
	if(dialog_message && engine.gui) {
		dialog_message->setText(title);
		dialog_message->setMessageText(text);
		engine.gui->addChild(dialog_message,GUI_ALIGN_OVERLAP | GUI_ALIGN_CENTER);
		dialog_message->setPermanentFocus();
		return;
	}
	if(engine.app) engine.app->dialogMessage(title,text);
}

void Engine::dialogMessage(const char *title) {
	show_dialog(title,getMessage());
}

void Engine::dialogError(const char *title) {
	show_dialog(title,getError());
}

void Engine::dialog_message_ok() {
	if(dialog_message && engine.gui) engine.gui->removeChild(dialog_message);
}

void Engine::dialog_message_cancel() {
	if(dialog_message && engine.gui) engine.gui->removeChild(dialog_message);
}
