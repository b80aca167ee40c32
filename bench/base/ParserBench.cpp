// Regular expressions and the preprocessor side by side with their peers.
//
// Workloads:
//   Regex/search/N, Regex/replace/N   pattern N of 20 over 10 MB of generated text:
//                                     find every match, and replace every match by "X";
//                                     velmora against PCRE2 (interpreter and JIT) and
//                                     std::regex (on a 1 MB slice: it is far slower)
//   Preprocess/1MB                    a 1 MB source with macros, conditionals and comments:
//                                     Parser::preprocessor against the system's "cpp -P"
//                                     run as a process on the same text
// At exit a table gives per-MB times and the ratio of velmora to each peer
// (below 1 is faster).

#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "base/Memory.h"
#include "base/Parser.h"
#include "base/RegExp.h"

namespace {

typedef std::chrono::steady_clock Clock;

double seconds_since(Clock::time_point begin) {
	return std::chrono::duration<double>(Clock::now() - begin).count();
}

const int TEXT_SIZE = 10 << 20;
const int STD_SIZE = 1 << 20;
const int SOURCE_SIZE = 1 << 20;

enum {
	LIB_VELMORA = 0,
	LIB_PCRE,
	LIB_PCRE_JIT,
	LIB_STD,
	NUM_LIBS,
};

const char *lib_names[NUM_LIBS] = { "velmora", "pcre2", "pcre2-jit", "std::regex" };

// the same patterns read alike in all three dialects (no underscores in the text,
// so the word classes agree)
const char *patterns[] = {
	"the",
	"Sherlock|Watson|Holmes",
	"[a-z]+ing",
	"[A-Z][a-z]+ [A-Z][a-z]+",
	"[0-9]+",
	"[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]",
	"[a-z0-9.]+@[a-z0-9]+\\.(com|org|net)",
	"(http|https)://[a-z./]+",
	"\\bqu[a-z]*",
	"[aeiou][aeiou][aeiou]",
	"(ab|cd)+e",
	"x[^ ]*y",
	"Holmes.*Watson",
	"[.!?] [A-Z]",
	"(a|e|i|o|u)+r",
	"zz+",
	"[^a-z ]+",
	"q[^u]",
	"([a-z]+) \\1",
	"[A-Z]+[0-9]+",
};
const int NUM_PATTERNS = sizeof(patterns) / sizeof(patterns[0]);

/******************************************************************************\
*
* Results
*
\******************************************************************************/

class Results {
	public:
		~Results() { print(); }
		
		void set(const std::string &name,double seconds_per_mb) {
			times[name] = seconds_per_mb;
		}
		
		void print() {
			if(times.empty()) return;
			printf("\nRegular expressions: ms per MB, and velmora's time relative to each peer (below 1 is faster)\n");
			for(const char *op : { "search", "replace" }) {
				printf("\n%-8s %-44s %9s %9s %9s %11s %8s %8s %8s\n",op,"pattern","velmora","pcre2","pcre2-jit","std::regex","/pcre2","/jit","/std");
				double sums[NUM_LIBS] = { 0.0 };
				int counts[NUM_LIBS] = { 0 };
				for(int i = 0; i < NUM_PATTERNS; i++) {
					double t[NUM_LIBS];
					for(int lib = 0; lib < NUM_LIBS; lib++) {
						t[lib] = get(key(op,i,lib));
						if(std::isfinite(t[lib]) && t[lib] > 0.0) {
							sums[lib] += log(t[lib] / t[LIB_VELMORA]);
							counts[lib]++;
						}
					}
					printf("%-8d %-44s %9.2f %9.2f %9.2f %11.2f %8.2f %8.2f %8.2f\n",i,patterns[i],
						t[0] * 1e3,t[1] * 1e3,t[2] * 1e3,t[3] * 1e3,t[0] / t[1],t[0] / t[2],t[0] / t[3]);
				}
				printf("%-8s %-44s %9s %9s %9s %11s","","geometric mean of the ratios","","","","");
				for(int lib = 1; lib < NUM_LIBS; lib++) {
					printf(" %8.2f",counts[lib] ? exp(-sums[lib] / counts[lib]) : NAN);
				}
				printf("\n");
			}
			double engine = get("preprocess/velmora");
			double peer = get("preprocess/cpp");
			if(std::isfinite(engine)) {
				printf("\nPreprocessor, 1 MB source: velmora %.2f ms, cpp -P (a process) %.2f ms, ratio %.2f\n",engine * 1e3,peer * 1e3,engine / peer);
			}
			fflush(stdout);
		}
		
		static std::string key(const char *op,int pattern,int lib) {
			return std::string(op) + "/" + std::to_string(pattern) + "/" + lib_names[lib];
		}
		
	private:
		double get(const std::string &name) const {
			auto it = times.find(name);
			return (it != times.end()) ? it->second : NAN;
		}
		
		std::map<std::string,double> times;
};

Results results;

/******************************************************************************\
*
* Text
*
\******************************************************************************/

struct Random {
	unsigned int state = 12345;
	unsigned int next() {
		state = state * 1103515245u + 12345u;
		return (state >> 16) & 0x7fff;
	}
	int range(int n) { return (int)(next() % (unsigned int)n); }
};

const std::string &text() {
	static std::string ret;
	if(ret.size()) return ret;
	static const char *words[] = {
		"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "running", "walking", "thinking",
		"queen", "quiet", "Sherlock", "Holmes", "Watson", "London", "Baker", "Street", "said", "remarked",
		"evening", "morning", "abcde", "cdcde", "xenon", "xy", "buzz", "pizzazz", "qat", "Iraq", "sequoia",
		"beautiful", "queue", "door", "river", "paper", "a", "an", "of", "and", "to", "in", "is", "was",
	};
	const int num_words = sizeof(words) / sizeof(words[0]);
	Random random;
	ret.reserve(TEXT_SIZE + 256);
	int line = 0;
	while((int)ret.size() < TEXT_SIZE) {
		int kind = random.range(100);
		char item[128];
		if(kind < 80) {
			snprintf(item,sizeof(item),"%s",words[random.range(num_words)]);
		} else if(kind < 84) {
			snprintf(item,sizeof(item),"%d",random.range(100000));
		} else if(kind < 86) {
			snprintf(item,sizeof(item),"%04d-%02d-%02d",1900 + random.range(200),1 + random.range(12),1 + random.range(28));
		} else if(kind < 88) {
			static const char *tlds[] = { "com", "org", "net", "io" };
			snprintf(item,sizeof(item),"user.%d@example%d.%s",random.range(1000),random.range(10),tlds[random.range(4)]);
		} else if(kind < 89) {
			snprintf(item,sizeof(item),"%s://www.example.org/page/%c",random.range(2) ? "http" : "https",'a' + random.range(26));
		} else if(kind < 91) {
			snprintf(item,sizeof(item),"%c%c%d",'A' + random.range(26),'A' + random.range(26),random.range(100));
		} else if(kind < 93) {
			const char *w = words[random.range(num_words)];
			snprintf(item,sizeof(item),"%s %s",w,w);
		} else if(kind < 97) {
			static const char *marks[] = { ".", ",", "!", "?", ";" };
			snprintf(item,sizeof(item),"%s",marks[random.range(5)]);
			ret += item;
			continue;
		} else {
			snprintf(item,sizeof(item),"%s",words[random.range(num_words)]);
			item[0] = (char)(item[0] >= 'a' && item[0] <= 'z' ? item[0] - 32 : item[0]);
		}
		if(ret.size() && ret.back() != '\n') ret += ' ';
		ret += item;
		if(++line % 14 == 0) ret += '\n';
	}
	ret.resize(TEXT_SIZE);
	return ret;
}

/******************************************************************************\
*
* Regular expressions
*
\******************************************************************************/

double mb(size_t bytes) {
	return (double)bytes / (double)(1 << 20);
}

// velmora: every match through the matcher, replace through RegExp
long long velmora_search(const std::string &s,int pattern) {
	static re_program program;
	static char map[256];
	static int compiled = -1;
	if(compiled != pattern) {
		re_set_syntax(RE_PLAIN_PARENS | RE_PLAIN_BAR | RE_STRICT_CONTEXT);
		program.first_chars = map;
		if(re_compile_pattern(patterns[pattern],(int)strlen(patterns[pattern]),&program)) abort();
		re_compile_fastmap(&program);
		compiled = pattern;
	}
	re_marks marks;
	long long count = 0;
	int size = (int)s.size();
	int pos = 0;
	while(pos <= size) {
		int at = re_search(&program,s.c_str(),size,pos,size - pos,&marks);
		if(at < 0) break;
		count++;
		pos = (marks.ends[0] > at) ? marks.ends[0] : at + 1;
	}
	return count;
}

size_t velmora_replace(const std::string &s,const RegExp &re) {
	String ret = re.replace(s.c_str(),"X");
	return ret.size();
}

struct Pcre {
	pcre2_code *code = nullptr;
	pcre2_match_data *data = nullptr;
	Pcre(const char *pattern,int jit) {
		int error = 0;
		PCRE2_SIZE offset = 0;
		code = pcre2_compile((PCRE2_SPTR)pattern,PCRE2_ZERO_TERMINATED,0,&error,&offset,nullptr);
		if(code == nullptr) abort();
		if(jit && pcre2_jit_compile(code,PCRE2_JIT_COMPLETE) != 0) abort();
		data = pcre2_match_data_create_from_pattern(code,nullptr);
	}
	~Pcre() {
		pcre2_match_data_free(data);
		pcre2_code_free(code);
	}
};

long long pcre_search(const std::string &s,const Pcre &re,int jit) {
	long long count = 0;
	PCRE2_SIZE pos = 0;
	uint32_t options = jit ? 0 : PCRE2_NO_JIT;
	while(pos <= s.size()) {
		int rc = pcre2_match(re.code,(PCRE2_SPTR)s.c_str(),s.size(),pos,options,re.data,nullptr);
		if(rc < 0) break;
		PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(re.data);
		count++;
		pos = (ovector[1] > ovector[0]) ? ovector[1] : ovector[0] + 1;
	}
	return count;
}

// each call makes a new result, as the engine's replace and std::regex_replace
// do: a block of the subject's size, made again with the size the peer asks for
// when the result is longer
size_t pcre_replace(const std::string &s,const Pcre &re,int jit) {
	PCRE2_SIZE size = s.size() + 1;
	char *out = (char*)malloc(size);
	uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | (jit ? 0 : PCRE2_NO_JIT);
	int rc = pcre2_substitute(re.code,(PCRE2_SPTR)s.c_str(),s.size(),0,options,re.data,nullptr,(PCRE2_SPTR)"X",1,(PCRE2_UCHAR*)out,&size);
	if(rc == PCRE2_ERROR_NOMEMORY) {
		free(out);
		size += 1;
		out = (char*)malloc(size);
		rc = pcre2_substitute(re.code,(PCRE2_SPTR)s.c_str(),s.size(),0,options,re.data,nullptr,(PCRE2_SPTR)"X",1,(PCRE2_UCHAR*)out,&size);
	}
	if(rc < 0) abort();
	benchmark::DoNotOptimize(out);
	free(out);
	return size;
}

void BM_Regex(benchmark::State &state) {
	int pattern = (int)state.range(0);
	int lib = (int)state.range(1);
	int replace = (int)state.range(2);
	const std::string &full = text();
	std::string slice;
	const std::string *subject = &full;
	if(lib == LIB_STD) {
		slice = full.substr(0,STD_SIZE);
		subject = &slice;
	}
	Pcre *pcre = nullptr;
	if(lib == LIB_PCRE || lib == LIB_PCRE_JIT) pcre = new Pcre(patterns[pattern],lib == LIB_PCRE_JIT);
	std::regex std_re;
	if(lib == LIB_STD) std_re = std::regex(patterns[pattern],std::regex::ECMAScript);
	// every side compiles its pattern before the clock starts
	RegExp velmora_re;
	if(lib == LIB_VELMORA && replace) velmora_re.compile(patterns[pattern]);
	
	double seconds = 0.0;
	long long found = 0;
	int iterations = 0;
	for(auto _ : state) {
		Clock::time_point begin = Clock::now();
		if(replace == 0) {
			switch(lib) {
				case LIB_VELMORA: found = velmora_search(*subject,pattern); break;
				case LIB_PCRE: found = pcre_search(*subject,*pcre,0); break;
				case LIB_PCRE_JIT: found = pcre_search(*subject,*pcre,1); break;
				case LIB_STD: found = std::distance(std::sregex_iterator(subject->begin(),subject->end(),std_re),std::sregex_iterator()); break;
			}
		} else {
			switch(lib) {
				case LIB_VELMORA: found = (long long)velmora_replace(*subject,velmora_re); break;
				case LIB_PCRE: found = (long long)pcre_replace(*subject,*pcre,0); break;
				case LIB_PCRE_JIT: found = (long long)pcre_replace(*subject,*pcre,1); break;
				case LIB_STD: found = (long long)std::regex_replace(*subject,std_re,"X").size(); break;
			}
		}
		seconds += seconds_since(begin);
		benchmark::DoNotOptimize(found);
		iterations++;
	}
	delete pcre;
	state.SetBytesProcessed((int64_t)iterations * (int64_t)subject->size());
	state.counters[replace ? "length" : "matches"] = (double)found;
	results.set(Results::key(replace ? "replace" : "search",pattern,lib),seconds / iterations / mb(subject->size()));
}

/******************************************************************************\
*
* Preprocessor
*
\******************************************************************************/

// a source both preprocessors read alike: plain #ifdef names, macros, comments, strings
const std::string &source() {
	static std::string ret;
	if(ret.size()) return ret;
	Random random;
	ret += "#define SCALE 4\n#define SQUARE(x) ((x) * (x))\n#define MAX(a, b) ((a) > (b) ? (a) : (b))\n";
	ret += "#define NAME(a, b) a ## b\n#define TEXT(x) #x\n#define FEATURE\n";
	int n = 0;
	while((int)ret.size() < SOURCE_SIZE) {
		char block[1024];
		snprintf(block,sizeof(block),
			"/* block %d: a comment that the\n   cleaning stage drops */\n"
			"int NAME(value, %d) = SQUARE(%d) + MAX(SCALE, %d); // trailing note\n"
			"#ifdef FEATURE\n"
			"float f%d = %d.5f * SCALE;\n"
			"#else\n"
			"float f%d = 0.0f;\n"
			"#endif\n"
			"#ifndef MISSING\n"
			"string s%d = \"text with SCALE inside\";\n"
			"#endif\n"
			"const char *t%d = TEXT(word%d);\n"
			"void call%d() { if(x%d > SCALE) y%d = MAX(x%d, SQUARE(z%d)); }\n\n",
			n,n,random.range(100),random.range(100),n,random.range(1000),n,n,n,n,n,n,n,n,n);
		ret += block;
		n++;
	}
	return ret;
}

void BM_Preprocess_velmora(benchmark::State &state) {
	const std::string &src = source();
	double seconds = 0.0;
	int iterations = 0;
	size_t length = 0;
	for(auto _ : state) {
		Parser parser;
		Clock::time_point begin = Clock::now();
		char *out = parser.preprocessor(src.c_str(),"bench.h");
		seconds += seconds_since(begin);
		if(out == nullptr) abort();
		length = strlen(out);
		Memory::deallocate(out);
		iterations++;
	}
	state.SetBytesProcessed((int64_t)iterations * (int64_t)src.size());
	state.counters["length"] = (double)length;
	results.set("preprocess/velmora",seconds / iterations);
}

void BM_Preprocess_cpp(benchmark::State &state) {
	const std::string &src = source();
	char path[] = "/tmp/velmora-bench-XXXXXX";
	int fd = mkstemp(path);
	if(fd < 0 || write(fd,src.data(),src.size()) != (ssize_t)src.size()) {
		state.SkipWithError("can't write the source");
		return;
	}
	close(fd);
	std::string command = std::string("cpp -P -undef ") + path + " 2>/dev/null";
	double seconds = 0.0;
	int iterations = 0;
	size_t length = 0;
	std::vector<char> buffer(1 << 16);
	for(auto _ : state) {
		Clock::time_point begin = Clock::now();
		FILE *pipe = popen(command.c_str(),"r");
		if(pipe == nullptr) {
			state.SkipWithError("can't run cpp");
			break;
		}
		length = 0;
		size_t n;
		while((n = fread(buffer.data(),1,buffer.size(),pipe)) > 0) length += n;
		int status = pclose(pipe);
		seconds += seconds_since(begin);
		if(status != 0) {
			state.SkipWithError("cpp failed");
			break;
		}
		iterations++;
	}
	unlink(path);
	if(iterations == 0) return;
	state.SetBytesProcessed((int64_t)iterations * (int64_t)src.size());
	state.counters["length"] = (double)length;
	results.set("preprocess/cpp",seconds / iterations);
}

/*
 */
int register_benchmarks() {
	for(int replace = 0; replace < 2; replace++) {
		for(int i = 0; i < NUM_PATTERNS; i++) {
			for(int lib = 0; lib < NUM_LIBS; lib++) {
				std::string name = std::string("Regex/") + (replace ? "replace/" : "search/") + std::to_string(i) + "/" + lib_names[lib];
				benchmark::RegisterBenchmark(name.c_str(),BM_Regex)->Args({ i, lib, replace })->Iterations(2)->Unit(benchmark::kMillisecond);
			}
		}
	}
	benchmark::RegisterBenchmark("Preprocess/1MB/velmora",BM_Preprocess_velmora)->Iterations(5)->Unit(benchmark::kMillisecond);
	benchmark::RegisterBenchmark("Preprocess/1MB/cpp",BM_Preprocess_cpp)->Iterations(5)->Unit(benchmark::kMillisecond);
	return 0;
}

int registered = register_benchmarks();

} // namespace
