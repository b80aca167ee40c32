/* Render: GPU identification and the global shader define list.
 *
 * The chip is classified once from the adapter's description into a vendor
 * family and a generation, which shaders see as defines.
 */

#include <string.h>

#include "engine/App.h"
#include "render/Render.h"
#include "render/RenderVariables.h"

/*
 */
static const char *const gpu_names[NUM_GPU_NAMES] = {
	"Unknown",
	"ATI unknown", "ATI R100", "ATI R200", "ATI R300", "ATI R400", "ATI R500", "ATI R600", "ATI R700", "ATI R800",
	"NVIDIA unknown", "NVIDIA NV10", "NVIDIA NV20", "NVIDIA NV30", "NVIDIA NV40", "NVIDIA NV50", "NVIDIA NV60",
};

static const char *const gpu_defines[NUM_GPU_NAMES] = {
	"UNKNOWN",
	"ATI", "ATI,ATI_R100", "ATI,ATI_R200", "ATI,ATI_R300", "ATI,ATI_R400", "ATI,ATI_R500", "ATI,ATI_R600", "ATI,ATI_R700", "ATI,ATI_R800",
	"NVIDIA", "NVIDIA,NVIDIA_NV10", "NVIDIA,NVIDIA_NV20", "NVIDIA,NVIDIA_NV30", "NVIDIA,NVIDIA_NV40", "NVIDIA,NVIDIA_NV50", "NVIDIA,NVIDIA_NV60",
};

static const char *const quality_defines[3] = {
	",QUALITY_LOW",
	",QUALITY_LOW,QUALITY_MEDIUM",
	",QUALITY_LOW,QUALITY_MEDIUM,QUALITY_HIGH",
};

/******************************************************************************\
*
* Description parser
*
\******************************************************************************/

/*
 */
static const char *skip_spaces(const char *s) {
	while(*s == ' ') s++;
	return s;
}

static int starts_with(const char *s,const char *word) {
	return (strncmp(s,word,strlen(word)) == 0);
}

static int is_digit(char c) {
	return (c >= '0' && c <= '9');
}

// the leading digits; 0 when there are none
static int number(const char *s) {
	long long n = 0;
	while(is_digit(*s) && n < 1000000000) n = n * 10 + (*s++ - '0');
	return (int)n;
}

static int in_range(int n,int min,int max) {
	return (n >= min && n <= max);
}

/*
 */
static int get_radeon(const char *p) {
	p = skip_spaces(p);
	if(is_digit(*p)) {
		int n = number(p);
		if(in_range(n,7000,7999)) return ATI_R100;
		if(in_range(n,8000,8999)) return ATI_R200;
		if(in_range(n,9000,9999)) return ATI_R300;
	} else if(*p == 'x') {
		p++;
		int n = number(p);
		if(in_range(n,300,699)) return ATI_R300;
		if(in_range(n,700,999)) return ATI_R400;
		if(in_range(n,1000,2999)) return ATI_R500;
	}
	if(starts_with(p,"hd")) {
		p = skip_spaces(p + 2);
		int n = number(p);
		if(in_range(n,2000,3999)) return ATI_R600;
		if(in_range(n,4000,4999)) return ATI_R700;
		if(in_range(n,5000,5999)) return ATI_R800;
	}
	return ATI_UNKNOWN;
}

/* Each step that does not decide leaves the next one where it stopped.
 */
static int get_geforce(const char *p) {
	p = skip_spaces(p);
	if(starts_with(p,"fx")) {
		p = skip_spaces(p + 2);
		if(starts_with(p,"go")) p = skip_spaces(p + 2);
		if(in_range(number(p),5000,5999)) return NVIDIA_NV30;
	}
	if(starts_with(p,"gtx") || starts_with(p,"gts")) {
		p = skip_spaces(p + 3);
		int n = number(p);
		if(in_range(n,200,399)) return NVIDIA_NV50;
		if(in_range(n,400,499)) return NVIDIA_NV60;
	}
	if(starts_with(p,"gt")) {
		p = skip_spaces(p + 2);
		int n = number(p);
		if(in_range(n,100,399)) return NVIDIA_NV50;
		if(in_range(n,400,499)) return NVIDIA_NV60;
	}
	if(starts_with(p,"go")) p = skip_spaces(p + 2);
	if(is_digit(*p) == 0) return NVIDIA_UNKNOWN;
	int n = number(p);
	if(n == 2) return NVIDIA_NV10;
	if(n == 3) return NVIDIA_NV20;
	if(n == 4) {
		p = skip_spaces(p + 1);
		if(starts_with(p,"mx")) return NVIDIA_NV10;
		if(starts_with(p,"ti")) return NVIDIA_NV20;
		return NVIDIA_UNKNOWN;
	}
	if(in_range(n,6000,7999)) return NVIDIA_NV40;
	if(in_range(n,8000,9999)) return NVIDIA_NV50;
	return NVIDIA_UNKNOWN;
}

/*
 */
static int get_quadro(const char *p) {
	p = skip_spaces(p);
	if(starts_with(p,"fx") == 0) return NVIDIA_UNKNOWN;
	p = skip_spaces(p + 2);
	switch(number(p)) {
		case 500: case 1000: case 2000:
			return NVIDIA_NV30;
		case 540: case 1400: case 1500: case 3400: case 3500: case 4000: case 4400: case 4500: case 5500:
			return NVIDIA_NV40;
		case 4600: case 5600:
			return NVIDIA_NV50;
	}
	return NVIDIA_UNKNOWN;
}

/*
 */
int Render::get_gpu_name(const char *description) const {
	String text = String::lower(description ? description : "");
	const char *s = text.get();
	if(s == nullptr) return GPU_UNKNOWN;
	const char *p;
	if((p = strstr(s,"radeon")) != nullptr) return get_radeon(p + 6);
	if((p = strstr(s,"geforce")) != nullptr) return get_geforce(p + 7);
	if((p = strstr(s,"quadro")) != nullptr) return get_quadro(p + 6);
	return GPU_UNKNOWN;
}

/* Ids outside the table name nothing rather than reading past it.
 */
const char *Render::get_gpu_name(int id) const {
	if(id < 0 || id >= NUM_GPU_NAMES) return "Unknown";
	return gpu_names[id];
}

int Render::is_gpu_name_unknown(int id) const {
	return (id == GPU_UNKNOWN || id == ATI_UNKNOWN || id == NVIDIA_UNKNOWN);
}

/******************************************************************************\
*
* Shader defines
*
\******************************************************************************/

/* Recomputed on every call, through the virtual getters, so a back end's
 * capabilities and the current feature copy are what shaders see.
 */
void Render::getShaderDefines(String &defines) const {
	int id = getGPUName();
	defines += gpu_defines[(id >= 0 && id < NUM_GPU_NAMES) ? id : GPU_UNKNOWN];
	
	int quality = getShaders();
	if(quality >= 0 && quality <= 2) defines += quality_defines[quality];
	
	App *app = App::get();
	int multisample = (app) ? app->getMultisample() : 0;
	if(multisample == 0) defines += ",MULTISAMPLE_0";
	else if(multisample == 2) defines += ",MULTISAMPLE_2";
	else if(multisample == 4) defines += ",MULTISAMPLE_4";
	else if(multisample == 8) defines += ",MULTISAMPLE_8";
	
	if(getInstancing()) defines += ",USE_INSTANCING";
	if(getReplication()) defines += ",USE_REPLICATION";
	if(getTransforming()) defines += ",USE_TRANSFORMING";
	if(getTessellation()) defines += ",USE_TESSELLATION";
	if(getGeometryShader()) defines += ",USE_GEOMETRY_SHADER";
	if(getTextureArray()) defines += ",USE_TEXTURE_ARRAY";
	if(getStereo()) defines += ",USE_STEREO";
	if(getSRGB()) defines += ",USE_SRGB";
	if(getDeferred()) defines += ",USE_DEFERRED";
	if(getTranslucent()) defines += ",USE_TRANSLUCENT";
	if(getParallax()) defines += ",USE_PARALLAX";
	if(getOcclusion()) defines += ",USE_OCCLUSION";
	if(getReflection()) defines += ",USE_REFLECTION";
	
	if(render_use_dual_quaternions.get()) defines += ",USE_DUAL_QUATERNIONS";
	if(render_show_splits.get()) defines += ",SHOW_SPLITS";
	if(render_show_lights.get()) defines += ",SHOW_LIGHTS";
	if(render_show_penumbra.get()) defines += ",SHOW_PENUMBRA";
}
