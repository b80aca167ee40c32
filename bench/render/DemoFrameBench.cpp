// The demo's frame time at 1280x720 on the OpenGL driver of this machine:
// the launcher under a private X server runs the demo's system script with
// DEMO_BENCHMARK, which logs the times of 30 frames after 10 warm-up frames.
// Each line reports the median; shadows off, post processing off and both
// off are lines of the same run, each with its median over the default
// line's (vs_default). No peer draws this scene: the ratios are the cost of
// the shadows and the post effects.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../tests/engine/XServer.h"

// without the launcher the runs fail and the lines are skipped
#ifndef VELMORA_BENCH_LAUNCHER
#define VELMORA_BENCH_LAUNCHER "launcher"
#define VELMORA_BENCH_SOURCE_DIR "."
#endif

namespace {

XServer *server = nullptr;
// the default line's median, for the others' ratio
double default_median = 0.0;

// the frame times in milliseconds that one run logged; empty on failure
std::vector<double> run_demo(const char *command) {
	std::vector<double> times;
	char dir[] = "/tmp/velmora-demo-bench-XXXXXX";
	if(mkdtemp(dir) == nullptr) return times;
	std::string home = dir;
	std::vector<std::string> args = { VELMORA_BENCH_LAUNCHER, "-data_path", std::string(VELMORA_BENCH_SOURCE_DIR) + "/",
		"-video_app", "opengl", "-sound_app", "null", "-video_mode", "-1", "-video_width", "1280", "-video_height", "720",
		"-extern_define", "DEMO_BENCHMARK" };
	if(command) {
		args.push_back("-console_command");
		args.push_back(command);
	}
	pid_t pid = fork();
	if(pid == 0) {
		setenv("HOME",home.c_str(),1);
		freopen("/dev/null","w",stdout);
		freopen("/dev/null","w",stderr);
		std::vector<char*> argv;
		for(std::string &a : args) argv.push_back(&a[0]);
		argv.push_back(nullptr);
		execv(argv[0],argv.data());
		_exit(101);
	}
	int status = 0;
	waitpid(pid,&status,0);
	std::ifstream log(home + "/.Velmora Brisoma/log.html");
	std::string line;
	while(std::getline(log,line)) {
		size_t at = line.find("Demo: frame time ");
		if(at != std::string::npos) times.push_back(atof(line.c_str() + at + 17));
	}
	std::string remove = "rm -rf '" + home + "'";
	if(system(remove.c_str()) != 0) times.clear();
	return times;
}

void BM_DemoFrame(benchmark::State &state,const char *command) {
	if(server == nullptr) {
		server = new XServer();
		if(!server->start()) {
			state.SkipWithError("no X server can start here");
			return;
		}
	}
	for(auto _ : state) {
		std::vector<double> times = run_demo(command);
		if(times.empty()) {
			state.SkipWithError("the demo logged no frame time");
			return;
		}
		std::sort(times.begin(),times.end());
		double median = times[times.size() / 2];
		state.SetIterationTime(median / 1000.0);
		state.counters["median_ms"] = median;
		state.counters["frames"] = (double)times.size();
		if(command == nullptr) default_median = median;
		else if(default_median > 0.0) state.counters["vs_default"] = median / default_median;
	}
}

} // namespace

BENCHMARK_CAPTURE(BM_DemoFrame,default,nullptr)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DemoFrame,shadows_off,"render_force_no_shadows 1")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DemoFrame,post_processing_off,"render_skip_post_processing 1")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DemoFrame,shadows_and_post_processing_off,"render_force_no_shadows 1 && render_skip_post_processing 1")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
