/* EngineSettings: the engine's own console variables, in their order.
 */

#include "engine/EngineSettings.h"

/*
 */
ConsoleVariable<String> data_path("data_path","path to data directory",String("./"));
// Globals in one source file are constructed from top to bottom, so moving a definition changes
// the order in which these constructors run. The order against globals of other source files is
// not fixed, so their constructors must not read these variables.
ConsoleVariable<String> video_app("video_app","video API",String("opengl"));
ConsoleVariable<String> sound_app("sound_app","sound API",String("openal"));
ConsoleVariable<String> system_script("system_script","system script file name",String("core/velmora.cpp"));
ConsoleVariable<String> console_command("console_command","initial console command",String());

/*
 */
ConsoleVariable<String> binary_info("binary_info","binary information string",String());
// The defaults from here down to gpu_count hold only until the system probe writes its description
// at start-up: these variables report results rather than choose settings.
ConsoleVariable<String> system_info("system_info","system information string",String());
// Counting in Mbytes keeps large sizes within an int: 8 GB is 8192 here, while a 32-bit count of
// bytes would already overflow at 2 GB.
ConsoleVariable<int> system_memory("system_memory","system memory size in Mbytes",0);
ConsoleVariable<String> cpu_info("cpu_info","CPU information string",String());
ConsoleVariable<int> cpu_frequency("cpu_frequency","CPU frequency in MHz",0);
ConsoleVariable<int> cpu_count("cpu_count","count of CPU's",0);
ConsoleVariable<String> gpu_info("gpu_info","GPU information string",String());
ConsoleVariable<int> gpu_memory("gpu_memory","GPU memory size in Mbytes",0);
ConsoleVariable<int> gpu_count("gpu_count","count of GPU's",0);

/*
 */
ConsoleVariableClamp<int> video_mode("video_mode","video mode\n"
	"-1 is video_width x video_height\n"
	"0 is 640x480\n"
	"1 is 800x600\n"
	"2 is 1024x768\n"
	"3 is 1280x960\n"
	"4 is 1280x1024\n"
	"5 is 1600x1200\n"
	"6 is 2048x1536\n"
	"7 is 640x360\n"
	"8 is 960x540\n"
	"9 is 1024x576\n"
	"10 is 1280x720\n"
	"11 is 1365x768\n"
	"12 is 1600x900\n"
	"13 is 1920x1080\n"
	"14 is 640x400\n"
	"15 is 960x600\n"
	"16 is 1024x640\n"
	"17 is 1280x800\n"
	"18 is 1440x900\n"
	"19 is 1680x1050\n"
	"20 is 1920x1200",10,-1,20);
// The value is the power of two of the sample count, not the count itself: 3 means 1 << 3 = 8
// samples, and 0 means 1, which is no AA.
ConsoleVariableClamp<int> video_multisample("video_multisample","video multisample mode\n0 is no AA\n1 is 2x AA\n2 is 4x AA\n3 is 8x AA",0,0,3);
ConsoleVariableClamp<int> video_fullscreen("video_fullscreen","video fullscreen toggle\n0 is windowed mode\n1 is fillscreen mode",0,0,1);
ConsoleVariableClamp<int> video_vsync("video_vsync","vertical sync\n0 is to wait vertical sync\n1 is not to wait vertycal sync",0,0,1);
// Width and height belong to video_mode -1; the default mode 10 names its own size, 1280x720, so
// the zero defaults here do not describe the default window.
ConsoleVariableClamp<int> video_width("video_width","window width",0,0,10000);
ConsoleVariableClamp<int> video_height("video_height","window height",0,0,10000);
ConsoleVariableClamp<int> video_refresh("video_refresh","video refresh rate",0,0,200);
ConsoleVariableClamp<float> video_gamma("video_gamma","gamma-correction value",1.0f,0.5f,3.5f);
// The picture saved beside a state does not follow this choice: engine_state_picture() always
// appends ".png".
ConsoleVariableClamp<int> video_extension("video_extension","screenshots extension\n0 is tga\n1 is dds\n2 is png\n3 is jpg",0,0,3);

/*
 */
ConsoleVariableClamp<int> show_fps("show_fps","show FPS counter\n0 is not to show FPS counter\n1 is to show FPS counter",0,0,1);
ConsoleVariableClamp<int> show_messages("show_messages","show system messages\n0 is not to show messages\n1 is to show messages",0,0,1);
ConsoleVariableClamp<int> show_visualizer("show_visualizer","show visualizer geometry\n0 is not to show visualizer\n1 is to show visualizer",1,0,1);
// One number selects one profiler, so two cannot be chosen together; a further profiler needs the
// upper bound raised along with the help text.
ConsoleVariableClamp<int> show_profiler("show_profiler","show profiler\n0 is not to show profiler\n1 is to show generic profiler\n2 is to show render profiler\n3 is to show physics profiler\n",0,0,3);
