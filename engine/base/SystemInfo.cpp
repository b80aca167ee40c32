/* SystemInfo: the probes behind init.
 *
 * Sections: texts and values; build and operating system; processor;
 * graphics adapter; getters.
 *
 * The graphics probe opens the X display and loads the OpenGL library only at
 * run time, so that the engine starts on machines without either; nothing it
 * touches stays open apart from the loaded library.
 */

#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#if defined(__x86_64__) || defined(__i386__)
	#include <cpuid.h>
#endif

#include "base/SystemInfo.h"
#include "base/Log.h"
#include "base/Timer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#ifdef VELMORA_HAVE_NVCTRL
	#include <NVCtrl/NVCtrl.h>
	#include <NVCtrl/NVCtrlLib.h>
#endif

/******************************************************************************\
*
* Texts and values
*
\******************************************************************************/

enum {
	TEXT_SIZE = 1024,
	DEFAULT_MEMORY = 256,
	DEFAULT_FREQUENCY = 1000,
};

static char build_info[TEXT_SIZE];
static char system_info[TEXT_SIZE];
static char cpu_info[TEXT_SIZE];
static char gpu_info[TEXT_SIZE];

static int system_memory = 0;
static int cpu_frequency = 0;
static int cpu_count = 0;
static int gpu_memory = 0;
static int gpu_count = 0;

/* Appends formatted text, cut at the buffer's end.
 */
static void text_append(char *text,const char *format,...) VELMORA_PRINTF(2,3);
static void text_append(char *text,const char *format,...) {
	size_t length = strlen(text);
	if(length >= TEXT_SIZE - 1) return;
	va_list args;
	va_start(args,format);
	vsnprintf(text + length,TEXT_SIZE - length,format,args);
	va_end(args);
}

static void text_copy(char *text,const char *src) {
	text[0] = '\0';
	if(src) text_append(text,"%s",src);
}

/*
 */
SystemInfo::SystemInfo() {
	
}

SystemInfo::~SystemInfo() {
	
}

/*
 */
int SystemInfo::init() {
	get_build_info();
	get_system_info();
	get_cpu_info();
	get_gpu_info();
	return 1;
}

int SystemInfo::shutdown() {
	system_info[0] = '\0';
	cpu_info[0] = '\0';
	gpu_info[0] = '\0';
	system_memory = 0;
	cpu_frequency = 0;
	gpu_memory = 0;
	gpu_count = 0;
	return 1;
}

/******************************************************************************\
*
* Build and operating system
*
\******************************************************************************/

/* The build's own word size and compiler, so the text tells which binary runs.
 */
void SystemInfo::get_build_info() {
	build_info[0] = '\0';
	#if defined(__linux__)
		text_append(build_info,"Linux");
	#else
		text_append(build_info,"Unix");
	#endif
	text_append(build_info," %dbit",(int)sizeof(void*) * 8);
	#if defined(__clang__)
		text_append(build_info," Clang %d.%d.%d",__clang_major__,__clang_minor__,__clang_patchlevel__);
	#elif defined(__GNUC__)
		text_append(build_info," GCC %s",__VERSION__);
	#else
		text_append(build_info," Unknown compiler");
	#endif
	#ifdef NDEBUG
		text_append(build_info," Release");
	#else
		text_append(build_info," Debug");
	#endif
	// the compiler pads a one-digit day with a blank: the words keep single blanks
	char date[] = __DATE__;
	const char *s = date;
	text_append(build_info," ");
	for(size_t length = strlen(build_info); *s && length < TEXT_SIZE - 1; s++) {
		if(*s == ' ' && s[1] == ' ') continue;
		build_info[length++] = *s;
		build_info[length] = '\0';
	}
}

/*
 */
int SystemInfo::readMemorySize(const char *name) {
	int memory = DEFAULT_MEMORY;
	FILE *file = fopen(name,"rb");
	if(file == nullptr) {
		Log::error("get_system_info(): can't open \"%s\" file\n",name);
		return memory;
	}
	char line[TEXT_SIZE];
	while(fgets(line,sizeof(line),file)) {
		if(strncmp(line,"MemTotal:",9) != 0) continue;
		int size = 0;
		if(sscanf(line + 9,"%d",&size) == 1) memory = size / 1024;
		break;
	}
	fclose(file);
	return memory;
}

/* The command is fixed: no outside input reaches the pipe.
 */
void SystemInfo::get_system_info() {
	system_info[0] = '\0';
	FILE *pipe = popen("uname -s -r -m","r");
	if(pipe) {
		size_t size = fread(system_info,1,TEXT_SIZE - 1,pipe);
		system_info[size] = '\0';
		pclose(pipe);
		size_t length = strlen(system_info);
		while(length > 0 && (system_info[length - 1] == '\n' || system_info[length - 1] == '\r')) system_info[--length] = '\0';
	}
	
	system_memory = readMemorySize("/proc/meminfo");
	
	if(system_info[0] == '\0') text_copy(system_info,"Unknown System");
}

/******************************************************************************\
*
* Processor
*
\******************************************************************************/

/* The count follows the last "processor" line: numbers start at 0.
 */
int SystemInfo::readCPUCount(const char *name) {
	FILE *file = fopen(name,"rb");
	if(file == nullptr) {
		Log::error("get_cpu_info(): can't open \"%s\" file\n",name);
		return 1;
	}
	int count = 0;
	char line[TEXT_SIZE];
	while(fgets(line,sizeof(line),file)) {
		if(strncmp(line,"processor",9) != 0) continue;
		const char *s = strchr(line,':');
		if(s == nullptr) continue;
		s++;
		while(*s == ' ' || *s == '\t') s++;
		int number = 0;
		if(sscanf(s,"%d",&number) == 1) count = number + 1;
	}
	fclose(file);
	// a file without processor lines must not leave the engine without a thread
	return (count > 0) ? count : 1;
}

#if defined(__x86_64__) || defined(__i386__)
	
	static void cpu_id(unsigned int leaf,unsigned int *regs) {
		__cpuid(leaf,regs[0],regs[1],regs[2],regs[3]);
	}
	
	/* The frequency is the time-stamp counter's rate over a tenth of a second.
	 */
	static int cpu_measure_frequency() {
		long long time = Timer::getTime();
		unsigned long long clock = Timer::getClock();
		Timer::usleep(100000);
		long long elapsed = Timer::getTime() - time;
		unsigned long long clocks = Timer::getClock() - clock;
		if(elapsed <= 0) return DEFAULT_FREQUENCY;
		return (int)(clocks / (unsigned long long)elapsed);
	}
	
#endif

void SystemInfo::get_cpu_info() {
	cpu_info[0] = '\0';
	cpu_frequency = DEFAULT_FREQUENCY;
	cpu_count = 1;
	
	#if defined(__x86_64__) || defined(__i386__)
		
		// vendor: EBX, EDX, ECX of leaf 0
		unsigned int regs[4];
		cpu_id(0,regs);
		unsigned int max_leaf = regs[0];
		char vendor[13];
		memcpy(vendor + 0,&regs[1],4);
		memcpy(vendor + 4,&regs[3],4);
		memcpy(vendor + 8,&regs[2],4);
		vendor[12] = '\0';
		if(strcmp(vendor,"AuthenticAMD") == 0) text_copy(cpu_info,"AMD CPU");
		else if(strcmp(vendor,"GenuineIntel") == 0) text_copy(cpu_info,"Intel CPU");
		else text_copy(cpu_info,vendor);
		
		// name string of the extended leaves
		unsigned int ext_ecx = 0,ext_edx = 0;
		cpu_id(0x80000000,regs);
		unsigned int max_ext_leaf = regs[0];
		if(max_ext_leaf > 0x80000000) {
			cpu_id(0x80000001,regs);
			ext_ecx = regs[2];
			ext_edx = regs[3];
			char name[49];
			int length = 0;
			for(unsigned int leaf = 0x80000002; leaf <= 0x80000004 && leaf <= max_ext_leaf; leaf++) {
				cpu_id(leaf,regs);
				memcpy(name + length,regs,16);
				length += 16;
			}
			name[length] = '\0';
			if(length > 0) {
				const char *s = name;
				while(*s == ' ') s++;
				text_copy(cpu_info,s);
			}
		}
		
		// features of leaf 1
		if(max_leaf >= 1) {
			cpu_id(1,regs);
			unsigned int ecx = regs[2];
			unsigned int edx = regs[3];
			if(edx & (1u << 4)) {
				cpu_frequency = cpu_measure_frequency();
				text_append(cpu_info," %dMHz",cpu_frequency);
			}
			if(ext_edx & (1u << 22)) text_append(cpu_info," MMX+");
			else if(edx & (1u << 23)) text_append(cpu_info," MMX");
			if(ext_edx & (1u << 30)) text_append(cpu_info," 3DNow!+");
			else if(ext_edx & (1u << 31)) text_append(cpu_info," 3DNow!");
			if(edx & (1u << 25)) text_append(cpu_info," SSE");
			if(edx & (1u << 26)) text_append(cpu_info," SSE2");
			if(ecx & (1u << 0)) text_append(cpu_info," SSE3");
			if(ecx & (1u << 9)) text_append(cpu_info," SSSE3");
			if(ecx & (1u << 19)) text_append(cpu_info," SSE41");
			if(ecx & (1u << 20)) text_append(cpu_info," SSE42");
			if(ext_ecx & (1u << 6)) text_append(cpu_info," SSE4A");
			if(ext_ecx & (1u << 11)) text_append(cpu_info," SSE5");
			if(edx & (1u << 28)) text_append(cpu_info," HTT");
		}
		
	#endif
	
	cpu_count = readCPUCount("/proc/cpuinfo");
	
	if(cpu_info[0] == '\0') text_copy(cpu_info,"Unknown CPU");
}

/******************************************************************************\
*
* Graphics adapter
*
\******************************************************************************/

/* The few GLX and GL names the probe needs, declared here: the library is
 * loaded by name at run time and its headers are not required to build.
 */
typedef struct __GLXcontextRec *GLXContext;
typedef XID GLXDrawable;

typedef XVisualInfo *(*GLXCHOOSEVISUAL)(Display *display,int screen,int *attributes);
typedef GLXContext (*GLXCREATECONTEXT)(Display *display,XVisualInfo *visual,GLXContext share,Bool direct);
typedef void (*GLXDESTROYCONTEXT)(Display *display,GLXContext context);
typedef Bool (*GLXMAKECURRENT)(Display *display,GLXDrawable drawable,GLXContext context);
typedef const unsigned char *(*GLGETSTRING)(unsigned int name);
typedef void (*GLGETINTEGERV)(unsigned int name,int *values);

enum {
	GLX_RGBA = 4,
	GLX_DOUBLEBUFFER = 5,
	GLX_RED_SIZE = 8,
	GLX_GREEN_SIZE = 9,
	GLX_BLUE_SIZE = 10,
	GLX_ALPHA_SIZE = 11,
	GLX_DEPTH_SIZE = 12,
	GLX_STENCIL_SIZE = 13,
	
	GL_RENDERER = 0x1F01,
	GL_VERSION = 0x1F02,
	GL_EXTENSIONS = 0x1F03,
	GL_TEXTURE_FREE_MEMORY_ATI = 0x87FC,
};

enum {
	NV_PRODUCT_NAME = 0,
	NV_DRIVER_VERSION = 3,
	NV_BUS_TYPE = 5,
	NV_VIDEO_RAM = 6,
};

static const char *gl_library_name = "libGL.so.1";
static void *gl_library = nullptr;

/* X errors of the probe (a refused visual or window) are counted here instead
 * of ending the process through the default handler.
 */
static int gpu_x_errors = 0;

static int gpu_x_error_handler(Display *display,XErrorEvent *event) {
	gpu_x_errors++;
	return 0;
}

#ifdef VELMORA_HAVE_NVCTRL
	
	static void gpu_get_nvctrl_info(Display *display) {
		int event_base = 0,error_base = 0;
		if(XNVCTRLQueryExtension(display,&event_base,&error_base) == False) return;
		for(int screen = 0; screen < ScreenCount(display); screen++) {
			if(XNVCTRLIsNvScreen(display,screen) == False) continue;
			char *str = nullptr;
			int value = 0;
			gpu_info[0] = '\0';
			if(XNVCTRLQueryStringAttribute(display,screen,0,NV_PRODUCT_NAME,&str) && str) {
				text_copy(gpu_info,str);
				XFree(str);
			}
			if(XNVCTRLQueryAttribute(display,screen,0,NV_BUS_TYPE,&value)) {
				if(value == 0) text_append(gpu_info," AGP");
				else if(value == 1) text_append(gpu_info," PCI");
				else if(value == 2) text_append(gpu_info," PCI Express");
			}
			str = nullptr;
			if(XNVCTRLQueryStringAttribute(display,screen,0,NV_DRIVER_VERSION,&str) && str) {
				text_append(gpu_info," %s",str);
				XFree(str);
			}
			if(XNVCTRLQueryAttribute(display,screen,0,NV_VIDEO_RAM,&value)) gpu_memory = value / 1024;
		}
	}
	
#endif

/* A temporary context on a 1x1 window gives the renderer's own name.
 */
static void gpu_get_gl_info(Display *display) {
	
	if(gl_library == nullptr) {
		gl_library = dlopen(gl_library_name,RTLD_LAZY | RTLD_GLOBAL);
		if(gl_library == nullptr) gl_library = dlopen(gl_library_name,RTLD_LAZY);
		if(gl_library == nullptr) {
			const char *error = dlerror();
			Log::error("get_gpu_info(): can't load \"%s\" library\n%s\n",gl_library_name,error ? error : "");
			return;
		}
	}
	
	GLXCHOOSEVISUAL glXChooseVisual = (GLXCHOOSEVISUAL)dlsym(gl_library,"glXChooseVisual");
	GLXCREATECONTEXT glXCreateContext = (GLXCREATECONTEXT)dlsym(gl_library,"glXCreateContext");
	GLXDESTROYCONTEXT glXDestroyContext = (GLXDESTROYCONTEXT)dlsym(gl_library,"glXDestroyContext");
	GLXMAKECURRENT glXMakeCurrent = (GLXMAKECURRENT)dlsym(gl_library,"glXMakeCurrent");
	GLGETSTRING glGetString = (GLGETSTRING)dlsym(gl_library,"glGetString");
	GLGETINTEGERV glGetIntegerv = (GLGETINTEGERV)dlsym(gl_library,"glGetIntegerv");
	if(!glXChooseVisual || !glXCreateContext || !glXDestroyContext || !glXMakeCurrent || !glGetString || !glGetIntegerv) {
		Log::error("get_gpu_info(): can't create OpenGL context\n");
		return;
	}
	
	int screen = DefaultScreen(display);
	int attributes[] = {
		GLX_RGBA,
		GLX_DOUBLEBUFFER,
		GLX_RED_SIZE, 8,
		GLX_GREEN_SIZE, 8,
		GLX_BLUE_SIZE, 8,
		GLX_ALPHA_SIZE, 8,
		GLX_DEPTH_SIZE, 24,
		GLX_STENCIL_SIZE, 8,
		0,
	};
	XVisualInfo *visual = glXChooseVisual(display,screen,attributes);
	if(visual == nullptr) {
		Log::error("get_gpu_info(): can't create OpenGL context\n");
		return;
	}
	GLXContext context = glXCreateContext(display,visual,nullptr,True);
	if(context == nullptr) {
		Log::error("get_gpu_info(): can't create OpenGL context\n");
		XFree(visual);
		return;
	}
	
	Window root = RootWindow(display,visual->screen);
	XSetWindowAttributes window_attributes;
	memset(&window_attributes,0,sizeof(window_attributes));
	window_attributes.colormap = XCreateColormap(display,root,visual->visual,AllocNone);
	window_attributes.border_pixel = 0;
	Window window = XCreateWindow(display,root,0,0,1,1,0,visual->depth,InputOutput,visual->visual,CWColormap | CWBorderPixel,&window_attributes);
	XSync(display,False);
	
	if(gpu_x_errors == 0 && glXMakeCurrent(display,window,context)) {
		const char *renderer = (const char*)glGetString(GL_RENDERER);
		const char *version = (const char*)glGetString(GL_VERSION);
		const char *extensions = (const char*)glGetString(GL_EXTENSIONS);
		gpu_info[0] = '\0';
		text_append(gpu_info,"%s %s",renderer ? renderer : "",version ? version : "");
		if(extensions && strstr(extensions,"ATI_meminfo")) {
			int values[4] = { 0, 0, 0, 0 };
			glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI,values);
			int size = values[0] / 1024;
			int memory = 1;
			while(memory < size && memory < (1 << 30)) memory <<= 1;
			gpu_memory = memory;
		}
		glXMakeCurrent(display,0,nullptr);
	} else {
		Log::error("get_gpu_info(): can't set OpenGL context\n");
	}
	
	glXDestroyContext(display,context);
	XDestroyWindow(display,window);
	XFreeColormap(display,window_attributes.colormap);
	XFree(visual);
	XSync(display,False);
}

void SystemInfo::get_gpu_info() {
	gpu_info[0] = '\0';
	gpu_memory = DEFAULT_MEMORY;
	gpu_count = 1;
	
	// no display: a headless machine, the text stays unknown without a message
	Display *display = XOpenDisplay(nullptr);
	if(display) {
		gpu_x_errors = 0;
		int (*old_handler)(Display*,XErrorEvent*) = XSetErrorHandler(gpu_x_error_handler);
		
		#ifdef VELMORA_HAVE_NVCTRL
			gpu_get_nvctrl_info(display);
		#endif
		if(gpu_info[0] == '\0') gpu_get_gl_info(display);
		
		XSync(display,False);
		XSetErrorHandler(old_handler);
		XCloseDisplay(display);
	}
	
	if(gpu_info[0] == '\0') text_copy(gpu_info,"Unknown GPU");
}

/******************************************************************************\
*
* Getters
*
\******************************************************************************/

const char *SystemInfo::getBinaryInfo() {
	return build_info;
}

const char *SystemInfo::getSystemInfo() {
	return system_info;
}

const char *SystemInfo::getCPUInfo() {
	return cpu_info;
}

const char *SystemInfo::getGPUInfo() {
	return gpu_info;
}

int SystemInfo::getSystemMemory() {
	return system_memory;
}

int SystemInfo::getCPUFrequency() {
	return cpu_frequency;
}

int SystemInfo::getCPUCount() {
	return cpu_count;
}

int SystemInfo::getGPUMemory() {
	return gpu_memory;
}

int SystemInfo::getGPUCount() {
	return gpu_count;
}

/*
 */
int SystemInfo::has_feature(const char *name) {
	return (strstr(cpu_info,name) != nullptr);
}

int SystemInfo::hasMMX() { return has_feature("MMX"); }
int SystemInfo::hasSSE() { return has_feature("SSE"); }
int SystemInfo::hasSSE2() { return has_feature("SSE2"); }
int SystemInfo::hasSSE3() { return has_feature("SSE3"); }
int SystemInfo::hasSSE4() { return has_feature("SSE4"); }
int SystemInfo::hasSSE5() { return has_feature("SSE5"); }
int SystemInfo::has3DNow() { return has_feature("3DNow!"); }
int SystemInfo::hasAltiVec() { return has_feature("AltiVec"); }
