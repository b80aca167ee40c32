/* The renderer's console variables and its two reports.
 *
 * The variables are statics: they exist before the engine starts, and the
 * configuration and the command line set them before the renderer is made.
 */

#include <stdio.h>

#include "base/Log.h"
#include "render/Render.h"
#include "render/RenderVariables.h"
#include "render/Texture.h"
#include "render/TextureRender.h"

// features: the renderer works from its copy, taken by "render_restart"
ConsoleVariableClamp<int> render_shaders("render_shaders","shaders quality\n0 is low shaders quality\n1 is medium shaders quality\n2 is high shaders quality\n",2,0,2);
ConsoleVariableClamp<int> render_textures("render_textures","textures quality\n0 is low textures quality\n1 is medium textures quality\n2 is high textures quality\n",2,0,2);
ConsoleVariableClamp<int> render_stereo("render_stereo","stereo toggle\n0 is not to use stereo rendering\n1 is to use stereo rendering",0,0,1);
ConsoleVariableClamp<int> render_srgb("render_srgb","srgb toggle\n0 is not to use srgb color correction\n1 is to use srgb color correction\n",0,0,1);
ConsoleVariableClamp<int> render_deferred("render_deferred","deferred rendering toggle\n0 is not to use deferred lighting\n1 is to use deferred lighting\n",1,0,1);
ConsoleVariableClamp<int> render_translucent("render_translucent","translucent shadow map toggle\n0 is not to use translucent shadow map\n1 is to use translucent shadow map\n",0,0,1);
ConsoleVariableClamp<int> render_parallax("render_parallax","parallax toggle\n0 is not to use parallax mapping\n1 is to use parallax mapping\n",1,0,1);
ConsoleVariableClamp<int> render_impostor("render_impostor","impostor toggle\n0 is not to use impostors\n1 is 64+256+1024 impostors per frame\n2 is 256+1024+4096 impostors per frame\n3 is 1024+4096+16384 impostors per frame\n",2,0,3);
ConsoleVariableClamp<int> render_occlusion("render_occlusion","occlusion toggle\n0 is not to use ambient occlusion\n1 is to use ambient occlusion",1,0,1);
ConsoleVariableClamp<int> render_auxiliary("render_auxiliary","auxiliary toggle\n0 is not to use auxiliary buffer\n1 is to use auxiliary buffer",1,0,1);
ConsoleVariableClamp<int> render_reflection("render_reflection","reflection toggle\n0 is not to use reflection\n1 is to use reflection",1,0,1);
ConsoleVariableClamp<int> render_refraction("render_refraction","refraction toggle\n0 is not to use refraction\n1 is to use refraction",1,0,1);
ConsoleVariableClamp<int> render_scattering("render_scattering","light scattering toggle\n0 is not to use light scattering\n1 is to use light scattering",1,0,1);
ConsoleVariableClamp<int> render_volumetric("render_volumetric","volumetric world light shadows toggle\n0 is not to use volumetric world light shadows\n1 is to use volumetric world light shadows",1,0,1);
ConsoleVariableClamp<int> render_glow("render_glow","glow toggle\n0 is not to use glow\n1 is to use glow",1,0,1);
ConsoleVariableClamp<int> render_dof("render_dof","depth of field toggle\n0 is not to use dof\n1 is to use gaussian blur dof\n2 is to use lens blur dof",0,0,2);
ConsoleVariableClamp<int> render_hdr("render_hdr","high dynamic range toggle\n0 is not to use hdr\n1 is to use hdr with logarithmic luminance\n2 is to use hdr with quadratic luminance",0,0,2);

// read at the moment of use
ConsoleVariableClamp<int> render_filter("render_filter","texture filter\n0 is bilinear filter\n1 is trilinear filter",1,0,1);
ConsoleVariableClamp<int> render_anisotropy("render_anisotropy","texture anisotropy level\n0 is anisotropy level 1\n1 is anisotropy level 2\n2 is anisotropy level 4\n3 is anisotropy level 8\n4 is anisotropy level 16",2,0,4);
ConsoleVariableClamp<int> render_profiler("render_profiler","render profiler\n0 is not to use render profiler\n1 is to use render profiler\n",0,0,1);
ConsoleVariableClamp<int> render_use_queries("render_use_queries","use occlusion queries\n0 is not to use occlusion queries\n1 is to use occlusion queries\n",1,0,1);
ConsoleVariableClamp<int> render_use_scissors("render_use_scissors","use scissor test for lights\n0 is not to use scissor test for lights\n1 is to use scissor test for lights\n",1,0,1);
ConsoleVariableClamp<int> render_use_dual_quaternions("render_use_dual_quaternions","use dual quaternion skinning\n0 is not to use dual quaternion skinning\n1 is to use dual quaternion skinning\n",0,0,1);
ConsoleVariableClamp<int> render_force_deferred("render_force_deferred","force enable deferred lighting\n0 is default lighting\n1 is to force deferred lighting\n",0,0,1);
ConsoleVariableClamp<int> render_force_no_shadows("render_force_no_shadows","force disabling of shadows\n0 is default shadows\n1 is to force disabling of shadows\n",0,0,1);
ConsoleVariableClamp<int> render_force_no_translucent("render_force_no_translucent","force disabling of translucence\n0 is default translucence\n1 is to force disabling of translucence\n",0,0,1);
ConsoleVariableClamp<int> render_force_no_impostors("render_force_no_impostors","force disabling of impostors\n0 is default impostors\n1 is to force disabling of impostors\n",0,0,1);

// passes the frame renderer leaves out
ConsoleVariableClamp<int> render_skip_deferred("render_skip_deferred","skip deferred pass\n0 is to render deferred pass\n1 is to skip deferred pass\n",0,0,1);
ConsoleVariableClamp<int> render_skip_occlusion("render_skip_occlusion","skip occlusion pass\n0 is to render occlusion pass\n1 is to skip occlusion pass\n",0,0,1);
ConsoleVariableClamp<int> render_skip_auxiliary("render_skip_auxiliary","skip auxiliary pass\n0 is to render auxiliary pass\n1 is to skip auxiliary pass\n",0,0,1);
ConsoleVariableClamp<int> render_skip_reflection("render_skip_reflection","skip reflection pass\n0 is to render reflection pass\n1 is to skip reflection pass\n",0,0,1);
ConsoleVariableClamp<int> render_skip_refraction("render_skip_refraction","skip refraction pass\n0 is to render refraction pass\n1 is to skip refraction pass\n",0,0,1);
ConsoleVariableClamp<int> render_skip_scattering("render_skip_scattering","skip light scattering pass\n0 is to render light scattering pass\n1 is to skip light scattering pass\n",0,0,1);
ConsoleVariableClamp<int> render_skip_opacity_ambient("render_skip_opacity_ambient","skip opacity ambient pass\n0 is to render opacity ambient pass\n1 is to skip opacity ambient pass\n",0,0,1);
ConsoleVariableClamp<int> render_skip_opacity_light("render_skip_opacity_light","skip opacity light pass\n0 is to render opacity light pass\n1 is to skip opacity light pass\n",0,0,1);
ConsoleVariableClamp<int> render_skip_transparent_ambient("render_skip_transparent_ambient","skip transparent ambient pass\n0 is to render transparent ambient pass\n1 is to skip transparent ambient pass\n",0,0,1);
ConsoleVariableClamp<int> render_skip_transparent_light("render_skip_transparent_light","skip transparent light pass\n0 is to render transparent light pass\n1 is to skip transparent light pass\n",0,0,1);
ConsoleVariableClamp<int> render_skip_decal_ambient("render_skip_decal_ambient","skip decal ambient pass\n0 is to render decal ambient pass\n1 is to skip decal ambient pass\n",0,0,1);
ConsoleVariableClamp<int> render_skip_decal_light("render_skip_decal_light","skip decal light pass\n0 is to render decal light pass\n1 is to skip decal light pass\n",0,0,1);
ConsoleVariableClamp<int> render_skip_post_processing("render_skip_post_processing","skip post processing pass\n0 is to render post process pass\n1 is to skip post processing pass\n",0,0,1);

// debug displays
ConsoleVariableClamp<int> render_show_size("render_show_size","number of showed textures per screen\n1 is a single texture per screen\n2 is four textures per screen\n4 is sixteen textures per screen\n",4,1,8);
ConsoleVariableClamp<int> render_show_mipmaps("render_show_mipmaps","show texture mipmap levels\n0 is not to show texture mipmap levels\n1 is to show texture mipmap levels\n",0,0,1);
ConsoleVariableClamp<int> render_show_normals("render_show_normals","show texture normals\n0 is not to show texture normals\n1 is to show texture normals\n",0,0,1);
ConsoleVariableClamp<int> render_show_triangles("render_show_triangles","show scene triangles\n0 is not to show triangles\n1 is to show front faces with depth test\n2 is to show front faces without depth test\n3 is to show front and back faces without depth test",0,0,3);
ConsoleVariableClamp<int> render_show_decals("render_show_decals","show scene decals\n0 is not to show decals\n1 is to show decals\n",0,0,1);
ConsoleVariableClamp<int> render_show_impostors("render_show_impostors","show scene impostors\n0 is not to show impostors\n1 is to show impostors\n",0,0,1);
ConsoleVariableClamp<int> render_show_occlusion("render_show_occlusion","show screen space ambient occlusion\n0 is not to show screen space ambient occlusion\n1 is to show screen space ambient occlusion\n",0,0,1);
ConsoleVariableClamp<int> render_show_textures("render_show_textures","show render textures\n0 is not to show render textures\n1 is to show render textures\n",0,0,16);
ConsoleVariableClamp<int> render_show_occluder("render_show_occluder","show render occluder\n0 is not to show render occluder\n1 is to show render occluder\n",0,0,1);
ConsoleVariableClamp<int> render_show_scissors("render_show_scissors","show scissor rectangles\n0 is not to show scissors\n1 is to show scissors\n",0,0,1);
ConsoleVariableClamp<int> render_show_queries("render_show_queries","show occlusion queries\n0 is not to show occlusion queries\n1 is to show occlusion queries\n",0,0,1);
ConsoleVariableClamp<int> render_show_splits("render_show_splits","show world shadow splits\n0 is not to show splits\n1 is to show splits\n",0,0,1);
ConsoleVariableClamp<int> render_show_lights("render_show_lights","show light area without attenuation\n0 is not to show lights area\n1 is to show lights area\n",0,0,1);
ConsoleVariableClamp<int> render_show_penumbra("render_show_penumbra","show light penumbra region\n0 is not to show lights penumbra region\n1 is to show lights penumbra region\n",0,0,1);

// the frame start rewrites it with the define list of the frame
ConsoleVariable<String> render_shader_defines("render_shader_defines","shader parser defines\n",String());

/******************************************************************************\
*
* Pools
*
\******************************************************************************/

/* The report and deletion order of the pools.
 */
#define POOL_TEXTURES(NAME,FIELD) { NAME, &Render::FIELD, nullptr }
#define POOL_TEXTURERENDERS(NAME,FIELD) { NAME, nullptr, &Render::FIELD }

const Render::PoolInfo Render::pool_info[Render::NUM_POOLS] = {
	POOL_TEXTURES("Deferred textures:",deferred_textures),
	POOL_TEXTURERENDERS("Deferred texturerenders:",deferred_texturerenders),
	POOL_TEXTURES("Deferred sample textures:",deferred_sample_textures),
	POOL_TEXTURES("Deferred light textures:",deferred_light_textures),
	POOL_TEXTURERENDERS("Deferred light texturerenders:",deferred_light_texturerenders),
	POOL_TEXTURES("Screen LDR textures:",screen_ldr_textures),
	POOL_TEXTURES("Screen HDR textures:",screen_hdr_textures),
	POOL_TEXTURERENDERS("Screen texturerenders:",screen_texturerenders),
	POOL_TEXTURES("Transparent textures:",transparent_textures),
	POOL_TEXTURES("Occlusion textures:",occlusion_textures),
	POOL_TEXTURES("Auxiliary textures:",auxiliary_textures),
	POOL_TEXTURES("Refraction textures:",refraction_textures),
	POOL_TEXTURES("Volumetric textures:",volumetric_textures),
	POOL_TEXTURES("Glow textures:",glow_textures),
	POOL_TEXTURES("DOF textures:",dof_textures),
	POOL_TEXTURES("HDR textures:",hdr_textures),
	POOL_TEXTURERENDERS("Post texturerenders:",post_texturerenders),
	POOL_TEXTURES("Shadow depth omni textures:",shadow_depth_omni_textures),
	POOL_TEXTURES("Shadow depth proj textures:",shadow_depth_proj_textures),
	POOL_TEXTURES("Shadow depth world textures:",shadow_depth_world_textures),
	POOL_TEXTURERENDERS("Shadow depth omni texturerenders:",shadow_depth_omni_texturerenders),
	POOL_TEXTURERENDERS("Shadow depth proj texturerenders:",shadow_depth_proj_texturerenders),
	POOL_TEXTURERENDERS("Shadow depth world texturerenders:",shadow_depth_world_texturerenders),
	POOL_TEXTURES("Shadow color omni textures:",shadow_color_omni_textures),
	POOL_TEXTURES("Shadow color proj textures:",shadow_color_proj_textures),
	POOL_TEXTURES("Shadow color world textures:",shadow_color_world_textures),
	POOL_TEXTURERENDERS("Shadow color omni texturerenders:",shadow_color_omni_texturerenders),
	POOL_TEXTURERENDERS("Shadow color proj texturerenders:",shadow_color_proj_texturerenders),
	POOL_TEXTURERENDERS("Shadow color world texturerenders:",shadow_color_world_texturerenders),
	POOL_TEXTURES("Impostor textures:",impostor_textures),
	POOL_TEXTURERENDERS("Impostor texturerenders:",impostor_texturerenders),
	POOL_TEXTURES("Reflection 2d textures:",reflection_2d_textures),
	POOL_TEXTURES("Reflection cube textures:",reflection_cube_textures),
	POOL_TEXTURERENDERS("Reflection 2d texturerenders:",reflection_2d_texturerenders),
	POOL_TEXTURERENDERS("Reflection cube texturerenders:",reflection_cube_texturerenders),
};

#undef POOL_TEXTURES
#undef POOL_TEXTURERENDERS

/*
 */
const char *Render::getPoolName(int num) {
	if(num < 0 || num >= NUM_POOLS) return nullptr;
	return pool_info[num].name;
}

int Render::getPoolSize(int num) const {
	if(num < 0 || num >= NUM_POOLS) return 0;
	const PoolInfo &info = pool_info[num];
	if(info.textures) return (this->*info.textures).size();
	return (this->*info.texturerenders).size();
}

/* Bytes summed in 64 bits: a large pool overflows an int. A null element
 * (an array kind the back end cannot make) counts nothing.
 */
long long Render::getPoolMemory(int num) const {
	if(num < 0 || num >= NUM_POOLS) return 0;
	const PoolInfo &info = pool_info[num];
	long long memory = 0;
	if(info.textures) {
		const Vector<Texture*> &pool = this->*info.textures;
		for(int i = 0; i < pool.size(); i++) {
			if(pool[i]) memory += pool[i]->getMemoryUsage();
		}
	} else {
		const Vector<TextureRender*> &pool = this->*info.texturerenders;
		for(int i = 0; i < pool.size(); i++) {
			if(pool[i]) memory += pool[i]->getMemoryUsage();
		}
	}
	return memory;
}

/******************************************************************************\
*
* Reports
*
\******************************************************************************/

/*
 */
void Render::render_info() const {
	Log::message("Renderer: %s %dMb\n",get_gpu_name(getGPUName()),getGPUMemory());
	// the log pads no strings and takes no 64-bit numbers
	char line[256];
	long long total = 0;
	for(int i = 0; i < NUM_POOLS; i++) {
		long long memory = getPoolMemory(i);
		total += memory;
		snprintf(line,sizeof(line),"%-35s%2d %lldKb\n",pool_info[i].name,getPoolSize(i),memory >> 10);
		Log::message("%s",line);
	}
	snprintf(line,sizeof(line),"%-38s%lldKb\n","Total:",total >> 10);
	Log::message("%s",line);
}

/*
 */
void Render::render_list() const {
	for(int i = 0; i < NUM_POOLS; i++) {
		if(getPoolSize(i) == 0) continue;
		const PoolInfo &info = pool_info[i];
		Log::message("%s\n",info.name);
		if(info.textures) {
			const Vector<Texture*> &pool = this->*info.textures;
			for(int j = 0; j < pool.size(); j++) {
				const Texture *t = pool[j];
				if(t == nullptr) continue;
				Log::message("\t%dx%d %s %s %dKb\n",t->getWidth(),t->getHeight(),t->getTypeName(),t->getFormatName(),t->getMemoryUsage() / 1024);
			}
		} else {
			const Vector<TextureRender*> &pool = this->*info.texturerenders;
			for(int j = 0; j < pool.size(); j++) {
				const TextureRender *t = pool[j];
				if(t == nullptr) continue;
				Log::message("\t%dx%d %dKb\n",t->getWidth(),t->getHeight(),t->getMemoryUsage() >> 10);
			}
		}
	}
}
