// A script map driven step by step against a std::map model: the script's
// operations by number, the model's answers to compare with, a state saved
// and restored into a fresh interpreter, and what a host sees of the map.

#ifndef __VELMORA_TESTS_MAP_MODEL_H__
#define __VELMORA_TESTS_MAP_MODEL_H__

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/Buffer.h"
#include "script/Interpreter.h"
#include "script/Variable.h"

#include "ScriptCaseUtil.h"

namespace map_model {

// op(kind, key, value) on the map m (n is the other map of swaps and copies)
enum {
	SET = 0, REMOVE, GET, APPEND, SWAP, COPY, CLEAR, AT, CHECKSUM, FIND,
	FILL_UP,		// m[i] = value + i for i below key
	FILL_DOWN,		// the same from key - 1 down to 0
	REMOVE_RUN,		// keys key to key + value - 1 removed
	SIZE,
	FLOAT_SET,		// m[0.5] = 1: a key that is no int
	FLOAT_REMOVE,
	READ,			// m[key], for a key that is there
	FLOAT_THEN_INT,	// m[key] = 0.5, then m[key] = value
};

inline const char *source() {
	return
		"int m[];\n"
		"int n[];\n"
		"int op(int kind,int key,int value) {\n"
		"	if(kind == 0) { m[key] = value; return 0; }\n"
		"	if(kind == 1) { m.remove(key); return 0; }\n"
		"	if(kind == 2) { if(m.check(key)) return m[key]; return -1; }\n"
		"	if(kind == 3) { m.append(key,value); return 0; }\n"
		"	if(kind == 4) { m.swap(n); return 0; }\n"
		"	if(kind == 5) { n.copy(m); return n.compare(m); }\n"
		"	if(kind == 6) { m.clear(); return 0; }\n"
		"	if(kind == 7) { if(key >= m.size()) return -1; return m.get(key); }\n"
		"	if(kind == 8) { int s = 0; foreachkey(int k; m) s = s * 31 + k; foreach(int v; m) s = s * 7 + v; return s; }\n"
		"	if(kind == 9) { return m.find(value,-12345); }\n"
		"	if(kind == 10) { for(int i = 0; i < key; i++) m[i] = value + i; return 0; }\n"
		"	if(kind == 11) { for(int i = key - 1; i >= 0; i--) m[i] = value + i; return 0; }\n"
		"	if(kind == 12) { for(int i = key; i < key + value; i++) m.remove(i); return 0; }\n"
		"	if(kind == 14) { m[0.5] = 1; return 0; }\n"
		"	if(kind == 15) { m.remove(0.5); return 0; }\n"
		"	if(kind == 16) { return m[key]; }\n"
		"	if(kind == 17) { m[key] = 0.5; m[key] = value; return 0; }\n"
		"	return m.size();\n"
		"}\n";
}

// the steps' random numbers, the same on every platform
struct Random {
	unsigned int seed;
	explicit Random(unsigned int s) : seed(s) { }
	unsigned int next(unsigned int range) {
		seed = seed * 1664525u + 1013904223u;
		return (seed >> 8) % range;
	}
	unsigned int operator()(unsigned int range) { return next(range); }
};

// what op(CHECKSUM) gives for the model's entries
inline int checksum(const std::map<int,int> &model) {
	int s = 0;
	for(const auto &e : model) s = (int)((unsigned int)s * 31u + (unsigned int)e.first);
	for(const auto &e : model) s = (int)((unsigned int)s * 7u + (unsigned int)e.second);
	return s;
}

// the index-th value in key order, -1 past the end (op(AT))
inline int value_at(const std::map<int,int> &model,int index) {
	if(index < 0 || index >= (int)model.size()) return -1;
	auto it = model.begin();
	std::advance(it,index);
	return it->second;
}

// the first key in key order holding the value, -12345 when none (op(FIND))
inline int key_of(const std::map<int,int> &model,int value) {
	for(const auto &e : model) {
		if(e.second == value) return e.first;
	}
	return -12345;
}

// the interpreter running op(), current while it lives
struct ScriptMap {
	Interpreter *saved = Interpreter::get();
	Interpreter *interpreter = new Interpreter();
	bool loaded = false;
	std::string log;
	explicit ScriptMap(const char *name) {
		script_cases::Loaded result = script_cases::load_text(*interpreter,name,source());
		loaded = (result.ok == 1);
		log = result.log;
		Interpreter::set(interpreter);
	}
	~ScriptMap() {
		delete interpreter;
		Interpreter::set(saved);
	}
	int run(int kind,int key = 0,int value = 0) {
		return interpreter->runFunction("op",3,"int,int,int",&kind,&key,&value).getInt();
	}
	// the whole program's state, maps included, saved and restored into a
	// fresh interpreter that goes on in its place; 1 when both worked
	int restore_fresh(std::string &failure) {
		Buffer buffer;
		testing::internal::CaptureStderr();
		int ok = interpreter->saveState(buffer);
		Interpreter *restored = new Interpreter();
		Interpreter::set(restored);
		buffer.seekSet(0);
		ok = ok && restored->restoreState(buffer);
		failure = testing::internal::GetCapturedStderr();
		if(ok == 0) {
			delete restored;
			Interpreter::set(interpreter);
			return 0;
		}
		delete interpreter;
		interpreter = restored;
		return 1;
	}
	// the id of m: the map where a value set for a key shows
	int map_id(int key,int value) {
		int id_found = -1;
		for(int id = 0; id < 64 && id_found == -1; id++) {
			if(interpreter->isArrayMap(id) == 0) continue;
			int old = run(GET,key);
			run(SET,key,value);
			Map<Variable,Variable> &map = interpreter->getArrayMap(id);
			Map<Variable,Variable>::Iterator it = map.find(Variable(key));
			if(it != map.end() && it->data.getInt() == value) id_found = id;
			if(old == -1) run(REMOVE,key);
			else run(SET,key,old);
		}
		return id_found;
	}
};

// a host's walk of the map meets every entry of the model in order
inline void expect_host_sees(Map<Variable,Variable> &host,const std::map<int,int> &model) {
	auto it = model.begin();
	for(Map<Variable,Variable>::Iterator h = host.begin(); h != host.end(); ++h, ++it) {
		ASSERT_TRUE(it != model.end());
		ASSERT_EQ(h->key.getInt(),it->first);
		ASSERT_EQ(h->data.getInt(),it->second);
	}
	ASSERT_TRUE(it == model.end());
}

} // namespace map_model

#endif /* __VELMORA_TESTS_MAP_MODEL_H__ */
