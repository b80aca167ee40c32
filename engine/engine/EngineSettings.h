/* EngineSettings: the engine's own console variables.
 *
 * Restored from the configuration when the console is created, then
 * overridden by the command line (EngineArguments). "data_icase" lives with
 * the engine core (Engine.h) because the file system reads it.
 */

#ifndef __VELMORA_ENGINE_SETTINGS_H__
#define __VELMORA_ENGINE_SETTINGS_H__

#include "base/Base.h"
#include "base/String.h"
#include "engine/ConsoleVariable.h"

// start-up
extern ConsoleVariable<String> data_path;
extern ConsoleVariableClamp<int> data_icase;
extern ConsoleVariable<String> video_app;
extern ConsoleVariable<String> sound_app;
extern ConsoleVariable<String> system_script;
extern ConsoleVariable<String> console_command;

// the system probe's description, written at start-up
extern ConsoleVariable<String> binary_info;
extern ConsoleVariable<String> system_info;
extern ConsoleVariable<int> system_memory;
extern ConsoleVariable<String> cpu_info;
extern ConsoleVariable<int> cpu_frequency;
extern ConsoleVariable<int> cpu_count;
extern ConsoleVariable<String> gpu_info;
extern ConsoleVariable<int> gpu_memory;
extern ConsoleVariable<int> gpu_count;

// video mode
extern ConsoleVariableClamp<int> video_mode;
extern ConsoleVariableClamp<int> video_multisample;
extern ConsoleVariableClamp<int> video_fullscreen;
extern ConsoleVariableClamp<int> video_vsync;
extern ConsoleVariableClamp<int> video_width;
extern ConsoleVariableClamp<int> video_height;
extern ConsoleVariableClamp<int> video_refresh;
extern ConsoleVariableClamp<float> video_gamma;
extern ConsoleVariableClamp<int> video_extension;

// frame loop displays
extern ConsoleVariableClamp<int> show_fps;
extern ConsoleVariableClamp<int> show_messages;
extern ConsoleVariableClamp<int> show_visualizer;
extern ConsoleVariableClamp<int> show_profiler;

#endif /* __VELMORA_ENGINE_SETTINGS_H__ */
