/* The renderer's console variables.
 *
 * The feature variables (render_shaders ... render_hdr) reach the renderer
 * through its copy, taken at construction and by "render_restart"; all the
 * others are read at the moment of use. Every variable but
 * render_shader_defines is a clamped integer.
 */

#ifndef __VELMORA_RENDER_VARIABLES_H__
#define __VELMORA_RENDER_VARIABLES_H__

#include "engine/ConsoleVariable.h"

// features
extern ConsoleVariableClamp<int> render_shaders;
extern ConsoleVariableClamp<int> render_textures;
extern ConsoleVariableClamp<int> render_stereo;
extern ConsoleVariableClamp<int> render_srgb;
extern ConsoleVariableClamp<int> render_deferred;
extern ConsoleVariableClamp<int> render_translucent;
extern ConsoleVariableClamp<int> render_parallax;
extern ConsoleVariableClamp<int> render_impostor;
extern ConsoleVariableClamp<int> render_occlusion;
extern ConsoleVariableClamp<int> render_auxiliary;
extern ConsoleVariableClamp<int> render_reflection;
extern ConsoleVariableClamp<int> render_refraction;
extern ConsoleVariableClamp<int> render_scattering;
extern ConsoleVariableClamp<int> render_volumetric;
extern ConsoleVariableClamp<int> render_glow;
extern ConsoleVariableClamp<int> render_dof;
extern ConsoleVariableClamp<int> render_hdr;

// read at use
extern ConsoleVariableClamp<int> render_filter;
extern ConsoleVariableClamp<int> render_anisotropy;
extern ConsoleVariableClamp<int> render_profiler;
extern ConsoleVariableClamp<int> render_use_queries;
extern ConsoleVariableClamp<int> render_use_scissors;
extern ConsoleVariableClamp<int> render_use_dual_quaternions;
extern ConsoleVariableClamp<int> render_force_deferred;
extern ConsoleVariableClamp<int> render_force_no_shadows;
extern ConsoleVariableClamp<int> render_force_no_translucent;
extern ConsoleVariableClamp<int> render_force_no_impostors;

// passes left out by the frame renderer
extern ConsoleVariableClamp<int> render_skip_deferred;
extern ConsoleVariableClamp<int> render_skip_occlusion;
extern ConsoleVariableClamp<int> render_skip_auxiliary;
extern ConsoleVariableClamp<int> render_skip_reflection;
extern ConsoleVariableClamp<int> render_skip_refraction;
extern ConsoleVariableClamp<int> render_skip_scattering;
extern ConsoleVariableClamp<int> render_skip_opacity_ambient;
extern ConsoleVariableClamp<int> render_skip_opacity_light;
extern ConsoleVariableClamp<int> render_skip_transparent_ambient;
extern ConsoleVariableClamp<int> render_skip_transparent_light;
extern ConsoleVariableClamp<int> render_skip_decal_ambient;
extern ConsoleVariableClamp<int> render_skip_decal_light;
extern ConsoleVariableClamp<int> render_skip_post_processing;

// debug displays
extern ConsoleVariableClamp<int> render_show_size;
extern ConsoleVariableClamp<int> render_show_mipmaps;
extern ConsoleVariableClamp<int> render_show_normals;
extern ConsoleVariableClamp<int> render_show_triangles;
extern ConsoleVariableClamp<int> render_show_decals;
extern ConsoleVariableClamp<int> render_show_impostors;
extern ConsoleVariableClamp<int> render_show_occlusion;
extern ConsoleVariableClamp<int> render_show_textures;
extern ConsoleVariableClamp<int> render_show_occluder;
extern ConsoleVariableClamp<int> render_show_scissors;
extern ConsoleVariableClamp<int> render_show_queries;
extern ConsoleVariableClamp<int> render_show_splits;
extern ConsoleVariableClamp<int> render_show_lights;
extern ConsoleVariableClamp<int> render_show_penumbra;

// the shader define list of the current frame, a display only
extern ConsoleVariable<String> render_shader_defines;

#endif /* __VELMORA_RENDER_VARIABLES_H__ */
