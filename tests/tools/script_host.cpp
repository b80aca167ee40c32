// script_host: a small test host for the script language.
//
// Loads a script file into an Interpreter, optionally prints its disassembly,
// and calls named functions with typed arguments:
//
//   script_host [--disassemble] [--define NAME=VALUE] FILE [--call NAME [TYPE:VALUE ...]] ...
//
// Argument types: int, float, string, vec3 (x,y,z), vec4 (x,y,z,w). The
// result of each call is printed as its type and value. The exit code is 0
// when the script loaded and 1 otherwise.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/Interpreter.h"
#include "script/Variable.h"

namespace {

void usage() {
	fprintf(stderr,
		"usage: script_host [--disassemble] [--define NAME=VALUE] FILE [--call NAME [TYPE:VALUE ...]] ...\n"
		"       TYPE is int, float, string, vec3 or vec4; vectors are written x,y,z[,w]\n");
}

// one typed argument of a call, kept alive for the call's pointers
struct Argument {
	std::string type;
	int i = 0;
	float f = 0.0f;
	vec3 v3;
	vec4 v4;
	std::string s;
};

bool parse_floats(const std::string &text,float *out,int count) {
	const char *s = text.c_str();
	for(int i = 0; i < count; i++) {
		char *end = nullptr;
		out[i] = strtof(s,&end);
		if(end == s) return false;
		s = end;
		if(i + 1 < count) {
			if(*s != ',') return false;
			s++;
		}
	}
	return *s == '\0';
}

bool parse_argument(const std::string &text,Argument &arg) {
	size_t colon = text.find(':');
	if(colon == std::string::npos) return false;
	arg.type = text.substr(0,colon);
	std::string value = text.substr(colon + 1);
	if(arg.type == "int") {
		char *end = nullptr;
		arg.i = (int)strtol(value.c_str(),&end,0);
		return end != value.c_str() && *end == '\0';
	}
	if(arg.type == "float") return parse_floats(value,&arg.f,1);
	if(arg.type == "string") {
		arg.s = value;
		return true;
	}
	if(arg.type == "vec3") {
		float v[3];
		if(parse_floats(value,v,3) == false) return false;
		arg.v3 = vec3(v[0],v[1],v[2]);
		return true;
	}
	if(arg.type == "vec4") {
		float v[4];
		if(parse_floats(value,v,4) == false) return false;
		arg.v4 = vec4(v[0],v[1],v[2],v[3]);
		return true;
	}
	return false;
}

const void *argument_pointer(const Argument &arg) {
	if(arg.type == "int") return &arg.i;
	if(arg.type == "float") return &arg.f;
	if(arg.type == "vec3") return &arg.v3;
	if(arg.type == "vec4") return &arg.v4;
	return arg.s.c_str();
}

/* Calls with up to eight arguments; the type string is built from the
 * arguments' own types.
 */
Variable call(Interpreter &in,const std::string &name,const std::vector<Argument> &args) {
	std::string types;
	const void *p[8] = { nullptr };
	for(size_t i = 0; i < args.size(); i++) {
		if(i) types += ",";
		types += args[i].type;
		p[i] = argument_pointer(args[i]);
	}
	if(args.empty()) return in.runFunction(name.c_str());
	return in.runFunction(name.c_str(),(int)args.size(),types.c_str(),p[0],p[1],p[2],p[3],p[4],p[5],p[6],p[7]);
}

struct Call {
	std::string name;
	std::vector<Argument> args;
};

} // namespace

int main(int argc,char **argv) {
	bool disassemble = false;
	std::string file;
	std::vector<std::pair<std::string,std::string>> defines;
	std::vector<Call> calls;
	
	for(int i = 1; i < argc; i++) {
		std::string a = argv[i];
		if(a == "--disassemble") {
			disassemble = true;
		} else if(a == "--define" && i + 1 < argc) {
			std::string d = argv[++i];
			size_t eq = d.find('=');
			if(eq == std::string::npos) defines.push_back({ d, "" });
			else defines.push_back({ d.substr(0,eq), d.substr(eq + 1) });
		} else if(a == "--call" && i + 1 < argc) {
			Call c;
			c.name = argv[++i];
			while(i + 1 < argc && strncmp(argv[i + 1],"--",2) != 0 && strchr(argv[i + 1],':')) {
				Argument arg;
				if(parse_argument(argv[i + 1],arg) == false) {
					fprintf(stderr,"script_host: bad argument \"%s\"\n",argv[i + 1]);
					return 2;
				}
				c.args.push_back(arg);
				i++;
			}
			if(c.args.size() > 8) {
				fprintf(stderr,"script_host: at most 8 arguments per call\n");
				return 2;
			}
			calls.push_back(c);
		} else if(a == "--help" || a == "-h") {
			usage();
			return 0;
		} else if(file.empty() && a.compare(0,2,"--") != 0) {
			file = a;
		} else {
			usage();
			return 2;
		}
	}
	if(file.empty()) {
		usage();
		return 2;
	}
	
	Interpreter in;
	for(auto &d : defines) in.setDefine(d.first.c_str(),d.second.c_str(),nullptr);
	if(in.load(file.c_str(),nullptr) == 0) return 1;
	
	if(disassemble) fputs(in.disassemble().get(),stdout);
	
	for(const Call &c : calls) {
		Variable ret = call(in,c.name,c.args);
		printf("%s\n",ret.getTypeInfo().get());
	}
	fflush(stdout);
	return 0;
}
