/* SystemInfo: what the engine runs on.
 *
 * The build, the operating system and its memory, the processor with its
 * features, frequency and count, and the graphics adapter. init probes once
 * at start-up; every probe ends with a text, falling back to a default.
 */

#ifndef __VELMORA_SYSTEM_INFO_H__
#define __VELMORA_SYSTEM_INFO_H__

#include "base/Base.h"

class SystemInfo {
	public:
		SystemInfo();
		~SystemInfo();
		
		static int init();
		static int shutdown();
		
		// texts, valid between init and shutdown (empty after shutdown)
		static const char *getBinaryInfo();
		static const char *getSystemInfo();
		static const char *getCPUInfo();
		static const char *getGPUInfo();
		
		// megabytes, megahertz and counts
		static int getSystemMemory();
		static int getCPUFrequency();
		static int getCPUCount();
		static int getGPUMemory();
		static int getGPUCount();
		
		// plain substring searches in the processor text: "SSE3" also matches
		// SSSE3 and "SSE4" all three SSE4 words
		static int hasMMX();
		static int hasSSE();
		static int hasSSE2();
		static int hasSSE3();
		static int hasSSE4();
		static int hasSSE5();
		static int has3DNow();
		static int hasAltiVec();
		
		// the readers init uses on "/proc/meminfo" and "/proc/cpuinfo", for any
		// file of that form; a file without the value gives 256 MB and one processor
		static int readMemorySize(const char *name);
		static int readCPUCount(const char *name);
		
	private:
		
		static void get_build_info();
		static void get_system_info();
		static void get_cpu_info();
		static void get_gpu_info();
		
		static int has_feature(const char *name);
};

#endif /* __VELMORA_SYSTEM_INFO_H__ */
