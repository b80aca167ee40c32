// What "engine.physics" registers, in order: functions with their argument
// counts and defaults, constants, and classes with their base, constructors
// and own methods, compared line by line with the table in
// tests/physics/data/PhysicsLibrary.txt.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/LogCapture.h"

#include "physics/scripts/PhysicsInterpreter.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"

using test_common::logOf;

namespace {

// what was registered past the interpreter's own built-ins
std::string dump(Interpreter *interpreter,int first_function,int first_variable,int first_class) {
	std::ostringstream out;
	for(int i = first_function; i < interpreter->getNumExternFunctions(); i++) {
		ExternFunctionBase *f = interpreter->get_extern_function_binding(i);
		out << "function " << interpreter->get_extern_function_name(i) << " " << f->get_num_args() << " \"" << f->get_args().get() << "\"\n";
	}
	for(int i = first_variable; i < interpreter->getNumExternVariables(); i++) {
		out << "constant " << interpreter->get_extern_variable_name(i) << "\n";
	}
	int num = interpreter->getNumExternClasses();
	for(int i = first_class; i < num; i++) {
		ExternClassBase *c = interpreter->getExternClass(i);
		// the nearest base: the deepest other class it derives from
		int base = -1;
		for(int j = 0; j < num; j++) {
			ExternClassBase *b = interpreter->getExternClass(j);
			if(j == i || c->isBaseClass(b->getTypeInfo()) == 0) continue;
			if(base < 0 || b->get_num_functions() > interpreter->getExternClass(base)->get_num_functions()) base = j;
		}
		out << "class " << interpreter->getExternClassName(i) << " : " << (base >= 0 ? interpreter->getExternClassName(base) : "-") << "\n";
		for(int k = 0; k < c->get_num_constructors(); k++) {
			out << "  constructor " << c->get_constructor_num_args(k) << " \"" << c->get_constructor_args(k).get() << "\"\n";
		}
		// a base's methods are appended after the class's own
		int own = c->get_num_functions() - (base >= 0 ? interpreter->getExternClass(base)->get_num_functions() : 0);
		for(int k = 0; k < own; k++) {
			out << "  method " << c->get_function_name(k) << " " << c->get_function_num_args(k) << " \"" << c->get_function_args(k).get() << "\"\n";
		}
	}
	return out.str();
}

} // namespace

TEST(PhysicsLibraryTable,RegistrationMatchesTheTable) {
	Interpreter *saved = Interpreter::get();
	std::unique_ptr<Interpreter> interpreter(new Interpreter());
	// a bare interpreter has no "Node": Physical registers without a base
	int functions = interpreter->getNumExternFunctions();
	int variables = interpreter->getNumExternVariables();
	int classes = interpreter->getNumExternClasses();
	logOf([&] { PhysicsInterpreter::init(interpreter.get()); });
	std::string got = dump(interpreter.get(),functions,variables,classes);
	if(getenv("VELMORA_DUMP_PHYSICS_LIBRARY")) fputs(got.c_str(),stdout);
	Interpreter::set(saved);
	std::string path = std::string(VELMORA_TEST_SOURCE_DIR) + "/tests/physics/data/PhysicsLibrary.txt";
	std::ifstream file(path);
	ASSERT_TRUE(file.good()) << path;
	std::vector<std::string> expected;
	for(std::string line; std::getline(file,line);) {
		if(line.empty() || line[0] == '#') continue;
		expected.push_back(line);
	}
	std::vector<std::string> lines;
	std::istringstream in(got);
	for(std::string line; std::getline(in,line);) lines.push_back(line);
	size_t n = std::min(lines.size(),expected.size());
	for(size_t i = 0; i < n; i++) {
		ASSERT_EQ(lines[i],expected[i]) << "line " << i;
	}
	EXPECT_EQ(lines.size(),expected.size()) << (lines.size() > n ? "extra: " + lines[n] : "missing: " + expected[n]);
}
