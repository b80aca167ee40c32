// libFuzzer target of shader stage sources: the input is a stage, with an
// optional first line "@defines" giving the define list. The stage is read as
// a file and as text, its keyword lines are looked up and cut, and its export
// runs in a folder of its own: a written file must lie inside that folder and
// hold exactly the text that goes on to be compiled.

#include <dirent.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FuzzFiles.h"
#include "base/Memory.h"
#include "base/String.h"
#include "render/null/NULLShader.h"

namespace {

class StageShader : public NULLShader {
	public:
		using Shader::load;
		using Shader::get_name;
		using Shader::get_parameter;
		using Shader::export_stage;
};

std::string source_name;	// the stage as a file
std::string outer;			// holds only the export folder
std::string inner;			// the working directory of the export: names land here
std::string home;			// the working directory otherwise, where the fuzzer's paths are

// removes everything below a folder but the folder "sub" itself
void empty_folder(const std::string &dir, int keep_sub) {
	DIR *d = opendir(dir.c_str());
	if(d == nullptr) return;
	while(struct dirent *e = readdir(d)) {
		if(strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
		std::string path = dir + "/" + e->d_name;
		if(keep_sub && strcmp(e->d_name, "sub") == 0) {
			empty_folder(path, 0);
			continue;
		}
		struct stat st;
		if(lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
			empty_folder(path, 0);
			rmdir(path.c_str());
		} else {
			unlink(path.c_str());
		}
	}
	closedir(d);
}

// the number of entries of a folder
int count_entries(const std::string &dir) {
	DIR *d = opendir(dir.c_str());
	if(d == nullptr) return -1;
	int ret = 0;
	while(struct dirent *e = readdir(d)) {
		if(strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) ret++;
	}
	closedir(d);
	return ret;
}

// the preprocessed stage as a string; 0 when it did not load
int load_stage(const StageShader &shader, const char *src, const char *defines, std::string &out) {
	char *text = shader.load(src, defines);
	if(text == nullptr) return 0;
	out = text;
	Memory::deallocate(text);
	return 1;
}

}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	source_name = fuzz::path("stage.frag");
	outer = fuzz::path("export");
	inner = outer + "/data";
	mkdir(outer.c_str(), 0700);
	mkdir(inner.c_str(), 0700);
	mkdir((inner + "/sub").c_str(), 0700);
	char resolved[PATH_MAX];
	if(realpath(inner.c_str(), resolved) == nullptr) abort();
	inner = resolved;
	if(getcwd(resolved, sizeof(resolved)) == nullptr) abort();
	home = resolved;
	atexit([]() {
		unlink(source_name.c_str());
		empty_folder(outer, 0);
		rmdir(outer.c_str());
	});
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	std::string input((const char*)data, size);
	input = input.c_str();
	std::string defines;
	int has_defines = 0;
	if(input.size() && input[0] == '@') {
		size_t end = input.find('\n');
		defines = input.substr(1, end == std::string::npos ? std::string::npos : end - 1);
		input = (end == std::string::npos) ? std::string() : input.substr(end + 1);
		has_defines = 1;
	}
	const char *list = has_defines ? defines.c_str() : nullptr;
	StageShader shader;
	
	// as text: a source with a newline is its own text, named "memory"
	std::string text = input + "\n";
	if(strcmp(shader.get_name(text.c_str()), "memory") != 0) abort();
	std::string from_text, from_file;
	load_stage(shader, text.c_str(), list, from_text);
	
	fuzz::write(source_name, input.data(), input.size());
	if(load_stage(shader, source_name.c_str(), list, from_file) == 0) return 0;
	if(from_file.size() && (from_file[0] == ' ' || from_file[0] == '\t' || from_file[0] == '\n' || from_file[0] == '\r')) abort();
	
	// keyword lines: a found value is one word, cut out with its keyword
	static const char *keywords[] = { "export", "#version", "e" };
	for(const char *keyword : keywords) {
		std::string copy = from_file;
		String value;
		if(shader.get_parameter(keyword, &copy[0], value) == 0) continue;
		size_t length = strlen(copy.c_str());
		if(value.size() == 0 || strpbrk(value.get(), " \t\r\n") || length + strlen(keyword) + value.size() > from_file.size()) abort();
	}
	
	// the export: inside the folder, holding the text that is compiled
	std::string stage = from_file;
	String name;
	std::string probe = from_file;
	int named = shader.get_parameter("export", &probe[0], name);
	if(chdir(inner.c_str()) != 0) abort();
	int exported = shader.export_stage(&stage[0]);
	stage.resize(strlen(stage.c_str()));
	if(count_entries(outer) != 1) abort();
	if(named && exported) {
		std::string path = name.get();
		size_t slash = path.find_last_of('/');
		std::string folder = (slash == std::string::npos) ? "." : (slash == 0) ? "/" : path.substr(0, slash);
		char resolved[PATH_MAX];
		if(realpath(folder.c_str(), resolved) == nullptr) abort();
		std::string dir = resolved;
		if(dir != inner && dir.compare(0, inner.size() + 1, inner + "/") != 0) abort();
		if(fuzz::read(path) != stage) fuzz::difference("exported text", stage, fuzz::read(path));
	}
	if(named == 0 && exported == 0) abort();
	empty_folder(inner, 1);
	if(chdir(home.c_str()) != 0) abort();
	
	// setters by a name from the stage: the null program has no parameters
	std::string word = probe.substr(0, probe.find_first_of(" \t\r\n(;"));
	shader.setParameterFloat4(word.c_str(), 1.0f, 2.0f, 3.0f, 4.0f);
	shader.setParameterInt1(word.c_str(), 7);
	return 0;
}
