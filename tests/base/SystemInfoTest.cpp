/* The system probe against what the machine itself reports: /proc, uname,
 * the processor's own feature bits, and the graphics adapter with and
 * without an X display.
 */

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>

#include "base/Log.h"
#include "base/SystemInfo.h"

/* The OpenGL library the probe opens by name can be made to be missing: this
 * program's dlopen stands in front of the system's and, while asked to, sends
 * that one name to a path that does not exist.
 */
static const char *missing_library = nullptr;

extern "C" void *dlopen(const char *name,int mode) {
	typedef void *(*DLOPEN)(const char*,int);
	static DLOPEN next = (DLOPEN)dlsym(RTLD_NEXT,"dlopen");
	if(missing_library && name && strcmp(name,missing_library) == 0) name = "/nonexistent/velmora/libGL.so.1";
	return next(name,mode);
}

static std::string system_info_read_file(const std::string &name) {
	std::ifstream file(name);
	std::stringstream s;
	s << file.rdbuf();
	return s.str();
}

static std::string temp_file(const std::string &text) {
	char name[] = "/tmp/velmora_sysinfo_XXXXXX";
	int fd = mkstemp(name);
	if(fd < 0) return "";
	if(write(fd,text.data(),text.size()) != (ssize_t)text.size()) {
		close(fd);
		return "";
	}
	close(fd);
	return name;
}

/* Sets or removes an environment variable for one scope.
 */
class ScopedEnv {
	public:
		ScopedEnv(const char *name,const char *value) : name(name) {
			const char *old = getenv(name);
			had = (old != nullptr);
			if(had) saved = old;
			if(value) setenv(name,value,1);
			else unsetenv(name);
		}
		~ScopedEnv() {
			if(had) setenv(name.c_str(),saved.c_str(),1);
			else unsetenv(name.c_str());
		}
	private:
		std::string name;
		std::string saved;
		bool had;
};

TEST(SystemInfo, ReportsTheBuildAndTheMachine) {
	testing::internal::CaptureStderr();
	ASSERT_EQ(SystemInfo::init(),1);
	testing::internal::GetCapturedStderr();
	
	// the build that runs: its word size, compiler and date
	std::string binary = SystemInfo::getBinaryInfo();
	EXPECT_EQ(binary.find("Linux " + std::to_string(sizeof(void*) * 8) + "bit "),0u) << binary;
	#if defined(__GNUC__) && !defined(__clang__)
		EXPECT_NE(binary.find(std::string(" GCC ") + __VERSION__ + " "),std::string::npos) << binary;
	#endif
	// the library's own build date: an incremental build across midnight
	// leaves it a day older than this test's, so only its form is checked
	EXPECT_TRUE(std::regex_search(binary,std::regex(" (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [1-9][0-9]? [0-9]{4}$"))) << binary;
	EXPECT_EQ(binary.find("  "),std::string::npos) << binary;
	EXPECT_TRUE(binary.find(" Release ") != std::string::npos || binary.find(" Debug ") != std::string::npos) << binary;
	
	struct utsname name;
	ASSERT_EQ(uname(&name),0);
	EXPECT_EQ(std::string(SystemInfo::getSystemInfo()),std::string(name.sysname) + " " + name.release + " " + name.machine);
	
	// memory and processor count as /proc tells them
	std::istringstream meminfo(system_info_read_file("/proc/meminfo"));
	std::string line;
	int total = -1;
	while(std::getline(meminfo,line)) {
		if(line.compare(0,9,"MemTotal:") == 0) {
			total = std::stoi(line.substr(9)) / 1024;
			break;
		}
	}
	EXPECT_EQ(SystemInfo::getSystemMemory(),total);
	std::istringstream cpuinfo(system_info_read_file("/proc/cpuinfo"));
	int processors = 0;
	while(std::getline(cpuinfo,line)) {
		if(line.compare(0,9,"processor") == 0) processors++;
	}
	EXPECT_EQ(SystemInfo::getCPUCount(),processors);
	EXPECT_GT(SystemInfo::getCPUFrequency(),0);
	EXPECT_EQ(SystemInfo::getGPUCount(),1);
	
	// the processor's own features, through the substring rules
	std::string cpu = SystemInfo::getCPUInfo();
	ASSERT_FALSE(cpu.empty());
	EXPECT_NE(cpu[0],' ');
	#if defined(__x86_64__) || defined(__i386__)
		__builtin_cpu_init();
		EXPECT_EQ(SystemInfo::hasSSE(),__builtin_cpu_supports("sse") ? 1 : 0) << cpu;
		EXPECT_EQ(SystemInfo::hasSSE2(),__builtin_cpu_supports("sse2") ? 1 : 0) << cpu;
		EXPECT_EQ(SystemInfo::hasSSE3(),(__builtin_cpu_supports("sse3") || __builtin_cpu_supports("ssse3")) ? 1 : 0) << cpu;
		EXPECT_EQ(SystemInfo::hasSSE4(),(__builtin_cpu_supports("sse4.1") || __builtin_cpu_supports("sse4.2") || __builtin_cpu_supports("sse4a")) ? 1 : 0) << cpu;
		EXPECT_EQ(SystemInfo::hasMMX(),__builtin_cpu_supports("mmx") ? 1 : 0) << cpu;
		EXPECT_NE(cpu.find(" " + std::to_string(SystemInfo::getCPUFrequency()) + "MHz"),std::string::npos) << cpu;
	#endif
	EXPECT_EQ(SystemInfo::hasAltiVec(),0);
	EXPECT_EQ(SystemInfo::has3DNow(),cpu.find("3DNow!") != std::string::npos ? 1 : 0);
	
	EXPECT_EQ(SystemInfo::shutdown(),1);
	EXPECT_STREQ(SystemInfo::getSystemInfo(),"");
	EXPECT_STREQ(SystemInfo::getCPUInfo(),"");
	EXPECT_STREQ(SystemInfo::getGPUInfo(),"");
	EXPECT_EQ(SystemInfo::getSystemMemory(),0);
	EXPECT_EQ(SystemInfo::getCPUFrequency(),0);
	EXPECT_EQ(SystemInfo::getGPUMemory(),0);
	EXPECT_EQ(SystemInfo::getGPUCount(),0);
	EXPECT_EQ(SystemInfo::hasSSE(),0);
}

TEST(SystemInfo, ReadsMemoryAndProcessorFiles) {
	struct Case { const char *name; std::string text; int memory; int count; };
	const Case cases[] = {
		{ "usual", "MemTotal:       16318464 kB\nMemFree:         1234 kB\n", 15936, 1 },
		{ "total after other lines", "MemFree:  1 kB\nMemTotal: 2097152 kB\n", 2048, 1 },
		{ "no total", "MemFree:  1 kB\nSwapTotal: 2097152 kB\n", 256, 1 },
		{ "unreadable total", "MemTotal: lots\n", 256, 1 },
		{ "empty", "", 256, 1 },
		{ "last processor 3", "processor\t: 0\nmodel\t: 1\nprocessor\t: 1\nprocessor\t: 2\nprocessor\t: 3\n", 256, 4 },
		{ "numbers out of order", "processor : 5\nprocessor : 2\n", 256, 3 },
		{ "no colon", "processor 7\n", 256, 1 },
		{ "long lines", std::string(3000,'x') + "\nMemTotal: 1048576 kB\nprocessor : 1\n", 1024, 2 },
	};
	for(const Case &c : cases) {
		std::string name = temp_file(c.text);
		ASSERT_FALSE(name.empty());
		testing::internal::CaptureStderr();
		EXPECT_EQ(SystemInfo::readMemorySize(name.c_str()),c.memory) << c.name;
		EXPECT_EQ(SystemInfo::readCPUCount(name.c_str()),c.count) << c.name;
		EXPECT_EQ(testing::internal::GetCapturedStderr(),"") << c.name;
		unlink(name.c_str());
	}
}

TEST(SystemInfo, MissingFilesKeepTheDefaultsAndAreLogged) {
	const char *name = "/nonexistent/velmora/meminfo";
	testing::internal::CaptureStderr();
	EXPECT_EQ(SystemInfo::readMemorySize(name),256);
	EXPECT_EQ(SystemInfo::readCPUCount(name),1);
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err,std::string("get_system_info(): can't open \"") + name + "\" file\n" +
		"get_cpu_info(): can't open \"" + name + "\" file\n");
}

TEST(SystemInfo, WithoutDisplayTheAdapterIsUnknown) {
	ScopedEnv display("DISPLAY",nullptr);
	testing::internal::CaptureStderr();
	ASSERT_EQ(SystemInfo::init(),1);
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_STREQ(SystemInfo::getGPUInfo(),"Unknown GPU");
	EXPECT_EQ(SystemInfo::getGPUMemory(),256);
	EXPECT_EQ(SystemInfo::getGPUCount(),1);
	// a headless machine is no error
	EXPECT_EQ(err,"");
	SystemInfo::shutdown();
}

/* Starts a virtual X server on a display number it picks itself and reports
 * once it accepts connections; the server is killed by its own process id.
 */
class VirtualDisplay {
	public:
		VirtualDisplay() {
			int fds[2];
			if(pipe(fds) != 0) return;
			pid = fork();
			if(pid == 0) {
				close(fds[0]);
				int null = open("/dev/null",O_RDWR);
				if(null >= 0) {
					dup2(null,1);
					dup2(null,2);
				}
				std::string fd = std::to_string(fds[1]);
				execlp("Xvfb","Xvfb","-displayfd",fd.c_str(),"-screen","0","64x64x24","-nolisten","tcp",(char*)nullptr);
				_exit(127);
			}
			close(fds[1]);
			if(pid < 0) {
				close(fds[0]);
				return;
			}
			// the server writes its display number when it is ready
			std::string number;
			struct pollfd p = { fds[0], POLLIN, 0 };
			while(poll(&p,1,15000) > 0) {
				char c;
				if(read(fds[0],&c,1) != 1 || c == '\n') break;
				number += c;
			}
			close(fds[0]);
			if(!number.empty()) name = ":" + number;
		}
		~VirtualDisplay() {
			if(pid > 0) {
				kill(pid,SIGTERM);
				int status = 0;
				waitpid(pid,&status,0);
			}
		}
		std::string name;
	private:
		pid_t pid = -1;
};

static bool have_program(const char *program) {
	std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
	std::istringstream dirs(path);
	std::string dir;
	while(std::getline(dirs,dir,':')) {
		if(access((dir + "/" + program).c_str(),X_OK) == 0) return true;
	}
	return false;
}

/* The probe runs in a child: the OpenGL library stays loaded after it, and
 * what a driver keeps for the life of the process stays out of this one.
 */
TEST(SystemInfo, UnderVirtualDisplayTheAdapterIsTheRenderer) {
	if(!have_program("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
	VirtualDisplay display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	
	std::string out_name = temp_file("");
	std::string err_name = temp_file("");
	fflush(stdout);
	fflush(stderr);
	pid_t pid = fork();
	ASSERT_GE(pid,0);
	if(pid == 0) {
		setenv("DISPLAY",display.name.c_str(),1);
		if(freopen(err_name.c_str(),"w",stderr) == nullptr) _exit(2);
		SystemInfo::init();
		FILE *out = fopen(out_name.c_str(),"w");
		if(out == nullptr) _exit(3);
		fprintf(out,"%s\n%d\n",SystemInfo::getGPUInfo(),SystemInfo::getGPUMemory());
		fclose(out);
		fflush(stderr);
		_exit(0);
	}
	int status = 0;
	waitpid(pid,&status,0);
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
	
	std::istringstream out(system_info_read_file(out_name));
	std::string gpu,memory;
	std::getline(out,gpu);
	std::getline(out,memory);
	std::string err = system_info_read_file(err_name);
	unlink(out_name.c_str());
	unlink(err_name.c_str());
	
	// the software renderer: its name and then the version string
	EXPECT_NE(gpu,"Unknown GPU");
	EXPECT_NE(gpu.find("Mesa"),std::string::npos) << gpu;
	EXPECT_TRUE(gpu.find("llvmpipe") == 0 || gpu.find("softpipe") == 0 || gpu.find("Mesa") == 0) << gpu;
	EXPECT_GT(std::stoi(memory),0);
	EXPECT_EQ(err.find("get_gpu_info"),std::string::npos) << err;
}

/* A missing OpenGL library is one logged error and leaves the adapter
 * unknown. The probe runs in a fresh process under a virtual display: one
 * that probed before keeps the library loaded.
 */
TEST(SystemInfoChild, DISABLED_ProbeWithoutOpenGL) {
	const char *log_name = getenv("VELMORA_TEST_SYSINFO_LOG");
	const char *out_name = getenv("VELMORA_TEST_SYSINFO_OUT");
	ASSERT_TRUE(log_name && out_name) << "run by SystemInfo.MissingOpenGLLibraryIsAnError";
	missing_library = "libGL.so.1";
	ASSERT_EQ(Log::init(log_name),1);
	SystemInfo::init();
	Log::shutdown();
	FILE *out = fopen(out_name,"w");
	ASSERT_NE(out,nullptr);
	fprintf(out,"%s\n%d\n",SystemInfo::getGPUInfo(),SystemInfo::getGPUMemory());
	fclose(out);
	SystemInfo::shutdown();
}

TEST(SystemInfo, MissingOpenGLLibraryIsAnError) {
	if(!have_program("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
	VirtualDisplay display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	
	std::string out_name = temp_file("");
	std::string log_name = temp_file("");
	std::string err_name = temp_file("");
	fflush(stdout);
	fflush(stderr);
	pid_t pid = fork();
	ASSERT_GE(pid,0);
	if(pid == 0) {
		setenv("DISPLAY",display.name.c_str(),1);
		setenv("VELMORA_TEST_SYSINFO_LOG",log_name.c_str(),1);
		setenv("VELMORA_TEST_SYSINFO_OUT",out_name.c_str(),1);
		setenv("VELMORA_TEST_STDERR_TAKEN","1",1);
		if(freopen(err_name.c_str(),"w",stderr) == nullptr) _exit(2);
		if(freopen("/dev/null","w",stdout) == nullptr) _exit(2);
		execl("/proc/self/exe","base_tests","--gtest_filter=SystemInfoChild.DISABLED_ProbeWithoutOpenGL","--gtest_also_run_disabled_tests",(char*)nullptr);
		_exit(127);
	}
	int status = 0;
	waitpid(pid,&status,0);
	std::istringstream out(system_info_read_file(out_name));
	std::string gpu,memory;
	std::getline(out,gpu);
	std::getline(out,memory);
	std::string log = system_info_read_file(log_name);
	std::string err = system_info_read_file(err_name);
	unlink(out_name.c_str());
	unlink(log_name.c_str());
	unlink(err_name.c_str());
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << err;
	
	EXPECT_EQ(gpu,"Unknown GPU");
	EXPECT_EQ(memory,"256");
	// one error entry: the message and, on its second line, the loader's text
	const std::string entry = "<div class=\"e\">";
	size_t at = log.find(entry);
	ASSERT_NE(at,std::string::npos) << log;
	EXPECT_EQ(log.find(entry,at + 1),std::string::npos) << log;
	EXPECT_EQ(log.find("<div class=\"w\">"),std::string::npos) << log;
	std::string line = log.substr(at,log.find("</div>",at) - at);
	EXPECT_NE(line.find("get_gpu_info(): can't load \"libGL.so.1\" library<br/>"),std::string::npos) << line;
	EXPECT_NE(line.find("/nonexistent/velmora/libGL.so.1"),std::string::npos) << line;
	EXPECT_NE(err.find("get_gpu_info(): can't load \"libGL.so.1\" library\n"),std::string::npos) << err;
}
