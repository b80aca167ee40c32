// A private X server for the window tests: Xvfb on a display it picks
// itself (-displayfd), killed by its pid, and a few helpers that run the X
// command-line tools against it.

#ifndef VELMORA_TESTS_ENGINE_X_SERVER_H
#define VELMORA_TESTS_ENGINE_X_SERVER_H

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

// 1 when the program is found in PATH
inline bool x_tool_exists(const char *name) {
	const char *path = getenv("PATH");
	std::string dirs = path ? path : "/usr/bin:/bin";
	size_t begin = 0;
	while(begin <= dirs.size()) {
		size_t end = dirs.find(':',begin);
		if(end == std::string::npos) end = dirs.size();
		std::string file = dirs.substr(begin,end - begin) + "/" + name;
		if(access(file.c_str(),X_OK) == 0) return true;
		begin = end + 1;
	}
	return false;
}

// milliseconds of a monotonic clock
inline long long x_now_ms() {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC,&ts);
	return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/*
 */
class XServer {
	public:
		XServer() = default;
		~XServer() { stop(); }
		XServer(const XServer&) = delete;
		XServer &operator=(const XServer&) = delete;
		
		// starts Xvfb with RANDR and Xinerama on one screen of the given size
		// and points DISPLAY at it; false when it does not come up
		bool start(const char *screen = "1280x1024x24") {
			int fds[2];
			if(pipe(fds) != 0) return false;
			fcntl(fds[0],F_SETFD,FD_CLOEXEC);
			std::string fd = std::to_string(fds[1]);
			owner = getpid();
			pid = fork();
			if(pid < 0) {
				close(fds[0]);
				close(fds[1]);
				return false;
			}
			if(pid == 0) {
				int null = open("/dev/null",O_RDWR);
				if(null >= 0) {
					dup2(null,0);
					dup2(null,1);
					dup2(null,2);
				}
				execlp("Xvfb","Xvfb","-displayfd",fd.c_str(),"-nolisten","tcp","-noreset",
					"+extension","RANDR","+xinerama","-screen","0",screen,(char*)nullptr);
				_exit(127);
			}
			close(fds[1]);
			
			// the server writes its display number once it accepts clients
			std::string number;
			long long deadline = x_now_ms() + 20000;
			while(x_now_ms() < deadline) {
				struct pollfd p = { fds[0], POLLIN, 0 };
				int ret = poll(&p,1,100);
				if(ret < 0 && errno == EINTR) continue;
				if(ret <= 0) continue;
				char c;
				ssize_t n = read(fds[0],&c,1);
				if(n <= 0) break;
				if(c == '\n') break;
				number += c;
			}
			close(fds[0]);
			if(number.empty()) {
				stop();
				return false;
			}
			display = ":" + number;
			const char *old = getenv("DISPLAY");
			had_display = (old != nullptr);
			if(old) old_display = old;
			setenv("DISPLAY",display.c_str(),1);
			return true;
		}
		
		// only the process that started the server ends it (death-test
		// children share the object)
		void stop() {
			if(pid > 0 && getpid() == owner) {
				// a terminate that lands just before the server sleeps can be
				// left unhandled for minutes: give it two seconds, then kill
				kill(pid,SIGTERM);
				int status = 0;
				pid_t done = 0;
				for(int i = 0; i < 200 && done == 0; i++) {
					done = waitpid(pid,&status,WNOHANG);
					if(done == 0) usleep(10000);
				}
				if(done == 0) {
					kill(pid,SIGKILL);
					waitpid(pid,&status,0);
				}
				if(had_display) setenv("DISPLAY",old_display.c_str(),1);
				else unsetenv("DISPLAY");
			}
			pid = -1;
		}
		
		std::string display;
		
	private:
		pid_t pid = -1;
		pid_t owner = -1;
		bool had_display = false;
		std::string old_display;
};

/*
 */
class XTool {
	public:
		// starts the program with the arguments; input is written to its
		// standard input (which is then closed), its output is collected
		bool start(const std::vector<std::string> &args,const std::string &input = std::string()) {
			int in[2];
			int out[2];
			if(pipe(in) != 0) return false;
			if(pipe(out) != 0) {
				close(in[0]);
				close(in[1]);
				return false;
			}
			owner = getpid();
			pid = fork();
			if(pid < 0) return false;
			if(pid == 0) {
				dup2(in[0],0);
				dup2(out[1],1);
				int null = open("/dev/null",O_WRONLY);
				if(null >= 0) dup2(null,2);
				close(in[0]);
				close(in[1]);
				close(out[0]);
				close(out[1]);
				std::vector<char*> argv;
				for(const std::string &a : args) argv.push_back(const_cast<char*>(a.c_str()));
				argv.push_back(nullptr);
				execvp(argv[0],argv.data());
				_exit(127);
			}
			close(in[0]);
			close(out[1]);
			if(!input.empty() && write(in[1],input.data(),input.size()) != (ssize_t)input.size()) { }
			close(in[1]);
			output_fd = out[0];
			fcntl(output_fd,F_SETFL,O_NONBLOCK);
			return true;
		}
		
		// reads what is there; true once the program has exited
		bool poll_exit() {
			read_output();
			if(pid <= 0) return true;
			int status = 0;
			pid_t ret = waitpid(pid,&status,WNOHANG);
			if(ret == pid) {
				pid = -1;
				exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
				read_output();
				return true;
			}
			return false;
		}
		
		void stop() {
			if(pid > 0 && getpid() == owner) {
				// a terminate that lands just before the server sleeps can be
				// left unhandled for minutes: give it two seconds, then kill
				kill(pid,SIGTERM);
				int status = 0;
				pid_t done = 0;
				for(int i = 0; i < 200 && done == 0; i++) {
					done = waitpid(pid,&status,WNOHANG);
					if(done == 0) usleep(10000);
				}
				if(done == 0) {
					kill(pid,SIGKILL);
					waitpid(pid,&status,0);
				}
			}
			pid = -1;
			if(output_fd >= 0) close(output_fd);
			output_fd = -1;
		}
		
		~XTool() { stop(); }
		
		std::string output;
		int exit_code = -1;
		
	private:
		void read_output() {
			if(output_fd < 0) return;
			char buffer[4096];
			for(;;) {
				ssize_t n = read(output_fd,buffer,sizeof(buffer));
				if(n <= 0) break;
				output.append(buffer,n);
			}
		}
		
		pid_t pid = -1;
		pid_t owner = -1;
		int output_fd = -1;
};

// runs a tool to its end (at most 20 s); its exit code, -1 on failure
inline int x_run(const std::vector<std::string> &args) {
	XTool tool;
	if(!tool.start(args)) return -1;
	long long deadline = x_now_ms() + 20000;
	while(!tool.poll_exit()) {
		if(x_now_ms() > deadline) return -1;
		usleep(2000);
	}
	return tool.exit_code;
}

#endif
