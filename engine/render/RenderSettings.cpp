/* Render: the settings' three stored forms.
 *
 * The "render" element of world and settings files holds only the settings
 * that differ from their defaults; the saved-state block holds all of them in
 * a fixed binary order with no header of its own.
 */

#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "render/Render.h"
#include "world/World.h"

/******************************************************************************\
*
* World block
*
\******************************************************************************/

/*
 */
enum {
	KEY_FLOAT = 0,		// written when not the default, compared exactly
	KEY_FLOAT_NEAR,		// written when 1e-6 or more from the default
	KEY_INT,
	KEY_BOOL,
	KEY_COLOR,			// read straight into the field, no bounds
	KEY_STRING,
};

struct Render::SettingKey {
	const char *name;
	int kind;
	float value;						// default of a number
	vec4 color;							// default of a colour
	float (Render::*get_float)() const;
	void (Render::*set_float)(float);
	int (Render::*get_int)() const;
	void (Render::*set_int)(int);
	vec4 Render::*field;
	const char *(Render::*get_string)() const;
	void (*set_string)(Render *render,const char *value);
};

static void set_environment_texture(Render *render,const char *value) { render->setEnvironmentTextureName(value); }
static void set_color_texture(Render *render,const char *value) { render->setColorTextureName(value); }
static void set_composite(Render *render,const char *value) { render->setComposite(value); }
static void set_materials(Render *render,const char *value) { render->setMaterials(value); }

#define KEY_F(NAME,VALUE,GET,SET) { NAME, KEY_FLOAT, VALUE, vec4(), &Render::GET, &Render::SET, nullptr, nullptr, nullptr, nullptr, nullptr }
#define KEY_FN(NAME,VALUE,GET,SET) { NAME, KEY_FLOAT_NEAR, VALUE, vec4(), &Render::GET, &Render::SET, nullptr, nullptr, nullptr, nullptr, nullptr }
#define KEY_I(NAME,VALUE,GET,SET) { NAME, KEY_INT, VALUE, vec4(), nullptr, nullptr, &Render::GET, &Render::SET, nullptr, nullptr, nullptr }
#define KEY_B(NAME,VALUE,GET,SET) { NAME, KEY_BOOL, VALUE, vec4(), nullptr, nullptr, &Render::GET, &Render::SET, nullptr, nullptr, nullptr }
#define KEY_C(NAME,R,G,B,FIELD) { NAME, KEY_COLOR, 0.0f, vec4(R,G,B,1.0f), nullptr, nullptr, nullptr, nullptr, &Render::FIELD, nullptr, nullptr }
#define KEY_S(NAME,GET,SET) { NAME, KEY_STRING, 0.0f, vec4(), nullptr, nullptr, nullptr, nullptr, nullptr, &Render::GET, SET }

const Render::SettingKey Render::setting_keys[] = {
	KEY_B("enabled",1.0f,isEnabled,setEnabled),
	KEY_F("light_distance",1e8f,getLightDistance,setLightDistance),
	KEY_F("decal_distance",1e8f,getDecalDistance,setDecalDistance),
	KEY_F("object_distance",1e8f,getObjectDistance,setObjectDistance),
	KEY_F("clutter_distance",1e8f,getClutterDistance,setClutterDistance),
	KEY_F("shadow_distance",1e8f,getShadowDistance,setShadowDistance),
	KEY_F("reflection_distance",1e8f,getReflectionDistance,setReflectionDistance),
	KEY_F("impostor_distance",1e8f,getImpostorDistance,setImpostorDistance),
	KEY_I("impostor_update",2.0f,getImpostorUpdate,setImpostorUpdate),
	KEY_I("impostor_count",8.0f,getImpostorCount,setImpostorCount),
	KEY_F("stereo_distance",10.0f,getStereoDistance,setStereoDistance),
	KEY_F("stereo_radius",0.1f,getStereoRadius,setStereoRadius),
	KEY_F("stereo_offset",1.0f,getStereoOffset,setStereoOffset),
	KEY_F("tessellation_scale",1.0f,getTessellationScale,setTessellationScale),
	KEY_F("tessellation_factor",1.0f,getTessellationFactor,setTessellationFactor),
	KEY_F("tessellation_distance",1.0f,getTessellationDistance,setTessellationDistance),
	KEY_C("ambient_color",0.0f,0.0f,0.0f,ambient_color),
	KEY_C("reflection_color",1.0f,1.0f,1.0f,reflection_color),
	KEY_C("background_color",0.0f,0.0f,0.0f,background_color),
	KEY_S("environment_texture",getEnvironmentTextureName,set_environment_texture),
	KEY_F("environment_exposure",1.0f,getEnvironmentExposure,setEnvironmentExposure),
	KEY_F("occlusion_radius",1.0f,getOcclusionRadius,setOcclusionRadius),
	KEY_F("occlusion_normal",0.25f,getOcclusionNormal,setOcclusionNormal),
	KEY_F("occlusion_threshold",1.0f,getOcclusionThreshold,setOcclusionThreshold),
	KEY_F("occlusion_ambient",0.0f,getOcclusionAmbient,setOcclusionAmbient),
	KEY_F("occlusion_power",1.0f,getOcclusionPower,setOcclusionPower),
	KEY_C("scattering_sun_color",1.0f,1.0f,1.0f,scattering_sun_color),
	KEY_C("scattering_ray_color",1.0f,1.0f,1.0f,scattering_ray_color),
	KEY_C("scattering_mie_color",1.0f,1.0f,1.0f,scattering_mie_color),
	KEY_F("scattering_inner_angle",1.0f,getScatteringInnerAngle,setScatteringInnerAngle),
	KEY_F("scattering_outer_angle",2.0f,getScatteringOuterAngle,setScatteringOuterAngle),
	KEY_F("scattering_refractive",1.0f,getScatteringRefractive,setScatteringRefractive),
	KEY_F("scattering_density",1.0f,getScatteringDensity,setScatteringDensity),
	KEY_F("scattering_depolarization",1.0f,getScatteringDepolarization,setScatteringDepolarization),
	KEY_F("scattering_turbidity",1.0f,getScatteringTurbidity,setScatteringTurbidity),
	KEY_F("scattering_ground",0.0f,getScatteringGround,setScatteringGround),
	KEY_F("scattering_areal",1.0f,getScatteringAreal,setScatteringAreal),
	KEY_F("scattering_ray_height",1e8f,getScatteringRayHeight,setScatteringRayHeight),
	KEY_F("scattering_mie_height",1e8f,getScatteringMieHeight,setScatteringMieHeight),
	KEY_F("scattering_greenstein",0.5f,getScatteringGreenstein,setScatteringGreenstein),
	KEY_F("scattering_threshold",1.0f,getScatteringThreshold,setScatteringThreshold),
	KEY_F("scattering_energy",0.0f,getScatteringEnergy,setScatteringEnergy),
	KEY_F("scattering_power",1.0f,getScatteringPower,setScatteringPower),
	KEY_F("scattering_sun",1.0f,getScatteringSun,setScatteringSun),
	KEY_F("scattering_ray",1.0f,getScatteringRay,setScatteringRay),
	KEY_F("scattering_mie",1.0f,getScatteringMie,setScatteringMie),
	KEY_F("volumetric_exposure",0.5f,getVolumetricExposure,setVolumetricExposure),
	KEY_F("volumetric_length",0.5f,getVolumetricLength,setVolumetricLength),
	KEY_F("glow_threshold",0.1f,getGlowThreshold,setGlowThreshold),
	KEY_F("glow_multiplier",1.0f,getGlowMultiplier,setGlowMultiplier),
	KEY_F("dof_focal_distance",100.0f,getDOFFocalDistance,setDOFFocalDistance),
	KEY_F("dof_focal_range",50.0f,getDOFFocalRange,setDOFFocalRange),
	KEY_F("dof_blur_range",50.0f,getDOFBlurRange,setDOFBlurRange),
	KEY_F("dof_blur_radius",1.0f,getDOFBlurRadius,setDOFBlurRadius),
	KEY_FN("hdr_exposure",0.15f,getHDRExposure,setHDRExposure),
	KEY_FN("hdr_adaptation",1.5f,getHDRAdaptation,setHDRAdaptation),
	KEY_F("hdr_min_luminance",-10.0f,getHDRMinLuminance,setHDRMinLuminance),
	KEY_F("hdr_max_luminance",10.0f,getHDRMaxLuminance,setHDRMaxLuminance),
	KEY_F("hdr_threshold",1.0f,getHDRThreshold,setHDRThreshold),
	KEY_B("hdr_lens_enabled",0.0f,isHDRLensEnabled,setHDRLensEnabled),
	KEY_C("hdr_lens_color",0.0f,0.0f,0.0f,hdr_lens_color),
	KEY_F("hdr_lens_threshold",0.0f,getHDRLensThreshold,setHDRLensThreshold),
	KEY_B("hdr_shaft_enabled",0.0f,isHDRShaftEnabled,setHDRShaftEnabled),
	KEY_C("hdr_shaft_color",0.0f,0.0f,0.0f,hdr_shaft_color),
	KEY_F("hdr_shaft_length",0.5f,getHDRShaftLength,setHDRShaftLength),
	KEY_F("hdr_shaft_threshold",0.0f,getHDRShaftThreshold,setHDRShaftThreshold),
	KEY_B("hdr_cross_enabled",0.0f,isHDRCrossEnabled,setHDRCrossEnabled),
	KEY_C("hdr_cross_color",0.0f,0.0f,0.0f,hdr_cross_color),
	KEY_I("hdr_cross_shafts",4.0f,getHDRCrossShafts,setHDRCrossShafts),
	KEY_FN("hdr_cross_length",0.2f,getHDRCrossLength,setHDRCrossLength),
	KEY_FN("hdr_cross_angle",45.0f,getHDRCrossAngle,setHDRCrossAngle),
	KEY_F("hdr_cross_threshold",0.0f,getHDRCrossThreshold,setHDRCrossThreshold),
	KEY_F("color_brightness",0.0f,getColorBrightness,setColorBrightness),
	KEY_F("color_contrast",0.0f,getColorContrast,setColorContrast),
	KEY_F("color_saturation",1.0f,getColorSaturation,setColorSaturation),
	KEY_F("color_gamma",1.0f,getColorGamma,setColorGamma),
	KEY_S("color_texture",getColorTextureName,set_color_texture),
	KEY_S("composite",getComposite,set_composite),
	KEY_S("materials",getMaterials,set_materials),
	KEY_F("fade_color",0.0f,getFadeColor,setFadeColor),
	{ nullptr, 0, 0.0f, vec4(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
};

#undef KEY_F
#undef KEY_FN
#undef KEY_I
#undef KEY_B
#undef KEY_C
#undef KEY_S

/*
 */
int Render::loadWorld(const Xml *xml) {
	if(xml == nullptr) return 1;
	for(const SettingKey *key = setting_keys; key->name; key++) {
		if(xml->isChild(key->name) == 0) continue;
		const Xml *x = xml->getChild(key->name);
		switch(key->kind) {
			case KEY_FLOAT:
			case KEY_FLOAT_NEAR: (this->*key->set_float)(x->getFloatData()); break;
			case KEY_INT: (this->*key->set_int)(x->getIntData()); break;
			case KEY_BOOL: (this->*key->set_int)(x->getBoolData()); break;
			case KEY_COLOR: {
				float values[4];
				const vec4 &old = this->*key->field;
				for(int i = 0; i < 4; i++) values[i] = old.v[i];
				x->getFloatArrayData(values,4);
				this->*key->field = vec4(values);
				break;
			}
			case KEY_STRING: key->set_string(this,x->getData().get() ? x->getData().get() : ""); break;
		}
	}
	return 1;
}

/* A NaN is never written: the file would hand it back to the renderer on
 * every load. A colour with a NaN component is left out whole.
 */
int Render::saveWorld(Xml *xml) const {
	if(xml == nullptr) return 0;
	for(const SettingKey *key = setting_keys; key->name; key++) {
		switch(key->kind) {
			case KEY_FLOAT: {
				float value = (this->*key->get_float)();
				if(value != key->value && isnan(value) == 0) xml->addChild(key->name)->setFloatData(value);
				break;
			}
			case KEY_FLOAT_NEAR: {
				float value = (this->*key->get_float)();
				if(fabsf(value - key->value) >= 1e-6f) xml->addChild(key->name)->setFloatData(value);
				break;
			}
			case KEY_INT: {
				int value = (this->*key->get_int)();
				if(value != (int)key->value) xml->addChild(key->name)->setIntData(value);
				break;
			}
			case KEY_BOOL: {
				int value = (this->*key->get_int)();
				if(value != (int)key->value) xml->addChild(key->name)->setBoolData(value);
				break;
			}
			case KEY_COLOR: {
				const vec4 &c = this->*key->field;
				const vec4 &d = key->color;
				int differs = fabsf(c.x - d.x) >= 1e-6f || fabsf(c.y - d.y) >= 1e-6f || fabsf(c.z - d.z) >= 1e-6f || fabsf(c.w - 1.0f) >= 1e-6f;
				int nan = isnan(c.x) || isnan(c.y) || isnan(c.z) || isnan(c.w);
				if(differs && nan == 0) xml->addChild(key->name)->setFloatArrayData(c.v,4);
				break;
			}
			case KEY_STRING: {
				const char *value = (this->*key->get_string)();
				if(value && value[0]) xml->addChild(key->name)->setData(value);
				break;
			}
		}
	}
	return 1;
}

/******************************************************************************\
*
* Settings files
*
\******************************************************************************/

/* Settings files belong to a world: the world object exists from start-up,
 * a world only after it loaded.
 */
static int is_world_loaded() {
	return (engine.world != nullptr && engine.world->isLoaded());
}

/*
 */
int Render::loadSettings(const char *name) {
	if(is_world_loaded() == 0) {
		Log::warning("Render::loadSettings(): world is not loaded\n");
		return 0;
	}
	return load_settings(name);
}

int Render::saveSettings(const char *name) const {
	if(is_world_loaded() == 0) {
		Log::warning("Render::saveSettings(): world is not loaded\n");
		return 0;
	}
	return save_settings(name);
}

/* Settings the file does not name keep their values.
 */
int Render::load_settings(const char *name) {
	if(name == nullptr) name = "";
	Xml xml;
	if(xml.load(name) == 0) {
		Log::error("Render::loadSettings(): can't open \"%s\" file\n",name);
		return 0;
	}
	if(xml.getName() != "settings" || xml.isArg("version") == 0 || xml.getArg("version").size() == 0) {
		Log::error("Render::loadSettings(): bad settings file \"%s\"\n",name);
		return 0;
	}
	const Xml *x = nullptr;
	for(int i = 0; i < xml.getNumChilds(); i++) {
		if(xml.getChild(i)->getName() == "render") {
			x = xml.getChild(i);
			break;
		}
	}
	if(x == nullptr) {
		Log::error("Render::loadSettings(): can't load render settings from \"%s\" file\n",name);
		return 0;
	}
	if(loadWorld(x) == 0) {
		Log::error("Render::loadSettings(): can't load render settings\n");
		return 0;
	}
	return 1;
}

int Render::save_settings(const char *name) const {
	if(name == nullptr) name = "";
	Xml xml("settings","version=1.00");
	if(saveWorld(xml.addChild("render")) == 0) {
		Log::error("Render::saveSettings(): can't save render\n");
		return 0;
	}
	if(xml.save(name,0) == 0) {
		Log::error("Render::saveSettings(): can't save \"%s\" file\n",name);
		return 0;
	}
	return 1;
}

/******************************************************************************\
*
* Saved-state block
*
\******************************************************************************/

/*
 */
static void write_color(const Stream &stream,const vec4 &color) {
	stream.writeFloatArray(color.v,4);
}

static vec4 read_color(const Stream &stream) {
	float values[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
	stream.readFloatArray(values,4);
	return vec4(values);
}

/*
 */
int Render::saveState(const Stream &stream) const {
	stream.writeUChar((unsigned char)isEnabled());
	stream.writeFloat(getLightDistance());
	stream.writeFloat(getDecalDistance());
	stream.writeFloat(getObjectDistance());
	stream.writeFloat(getClutterDistance());
	stream.writeFloat(getShadowDistance());
	stream.writeFloat(getReflectionDistance());
	stream.writeFloat(getImpostorDistance());
	stream.writeInt(getImpostorUpdate());
	stream.writeInt(getImpostorCount());
	stream.writeFloat(getStereoDistance());
	stream.writeFloat(getStereoRadius());
	stream.writeFloat(getStereoOffset());
	stream.writeFloat(getTessellationScale());
	stream.writeFloat(getTessellationFactor());
	stream.writeFloat(getTessellationDistance());
	write_color(stream,getAmbientColor());
	write_color(stream,getReflectionColor());
	write_color(stream,getBackgroundColor());
	stream.writeString(getEnvironmentTextureName());
	// nine vec3 with their padding word
	for(int i = 0; i < 9; i++) stream.writeFloatArray(environment_coefficients[i].v,4);
	stream.writeFloat(getEnvironmentExposure());
	stream.writeFloat(getOcclusionRadius());
	stream.writeFloat(getOcclusionNormal());
	stream.writeFloat(getOcclusionThreshold());
	stream.writeFloat(getOcclusionAmbient());
	stream.writeFloat(getOcclusionPower());
	write_color(stream,getScatteringSunColor());
	write_color(stream,getScatteringRayColor());
	write_color(stream,getScatteringMieColor());
	stream.writeFloat(getScatteringInnerAngle());
	stream.writeFloat(getScatteringOuterAngle());
	stream.writeFloat(getScatteringRefractive());
	stream.writeFloat(getScatteringDensity());
	stream.writeFloat(getScatteringDepolarization());
	stream.writeFloat(getScatteringTurbidity());
	stream.writeFloat(getScatteringGround());
	stream.writeFloat(getScatteringAreal());
	stream.writeFloat(getScatteringRayHeight());
	stream.writeFloat(getScatteringMieHeight());
	stream.writeFloat(getScatteringGreenstein());
	stream.writeFloat(getScatteringThreshold());
	stream.writeFloat(getScatteringEnergy());
	stream.writeFloat(getScatteringPower());
	stream.writeFloat(getScatteringSun());
	stream.writeFloat(getScatteringRay());
	stream.writeFloat(getScatteringMie());
	stream.writeFloat(getVolumetricExposure());
	stream.writeFloat(getVolumetricLength());
	stream.writeFloat(getGlowThreshold());
	stream.writeFloat(getGlowMultiplier());
	stream.writeFloat(getDOFFocalDistance());
	stream.writeFloat(getDOFFocalRange());
	stream.writeFloat(getDOFBlurRange());
	stream.writeFloat(getDOFBlurRadius());
	stream.writeFloat(getHDRExposure());
	stream.writeFloat(getHDRAdaptation());
	stream.writeFloat(getHDRMinLuminance());
	stream.writeFloat(getHDRMaxLuminance());
	stream.writeFloat(getHDRThreshold());
	stream.writeUChar((unsigned char)isHDRLensEnabled());
	write_color(stream,getHDRLensColor());
	stream.writeFloat(getHDRLensThreshold());
	stream.writeUChar((unsigned char)isHDRShaftEnabled());
	write_color(stream,getHDRShaftColor());
	stream.writeFloat(getHDRShaftLength());
	stream.writeFloat(getHDRShaftThreshold());
	stream.writeUChar((unsigned char)isHDRCrossEnabled());
	write_color(stream,getHDRCrossColor());
	stream.writeUChar((unsigned char)getHDRCrossShafts());
	stream.writeFloat(getHDRCrossLength());
	stream.writeFloat(getHDRCrossAngle());
	stream.writeFloat(getHDRCrossThreshold());
	stream.writeFloat(getColorBrightness());
	stream.writeFloat(getColorContrast());
	stream.writeFloat(getColorSaturation());
	stream.writeFloat(getColorGamma());
	stream.writeString(getColorTextureName());
	stream.writeString(getComposite());
	stream.writeString(getMaterials());
	stream.writeFloat(getFadeColor());
	return 1;
}

/* A string that cannot be read ends the restore at that field; the error is
 * logged here and reported as 0, so no exception leaves the renderer.
 */
int Render::restoreState(const Stream &stream) {
	try {
		setEnabled(stream.readUChar());
		setLightDistance(stream.readFloat());
		setDecalDistance(stream.readFloat());
		setObjectDistance(stream.readFloat());
		setClutterDistance(stream.readFloat());
		setShadowDistance(stream.readFloat());
		setReflectionDistance(stream.readFloat());
		setImpostorDistance(stream.readFloat());
		setImpostorUpdate(stream.readInt());
		setImpostorCount(stream.readInt());
		setStereoDistance(stream.readFloat());
		setStereoRadius(stream.readFloat());
		setStereoOffset(stream.readFloat());
		setTessellationScale(stream.readFloat());
		setTessellationFactor(stream.readFloat());
		setTessellationDistance(stream.readFloat());
		ambient_color = read_color(stream);
		reflection_color = read_color(stream);
		background_color = read_color(stream);
		setEnvironmentTextureName(stream.readString());
		// the stored coefficients win over those the name just computed
		vec3 coefficients[9];
		for(int i = 0; i < 9; i++) {
			float values[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
			stream.readFloatArray(values,4);
			coefficients[i] = vec3(values[0],values[1],values[2]);
		}
		setEnvironmentCoefficients(coefficients);
		setEnvironmentExposure(stream.readFloat());
		setOcclusionRadius(stream.readFloat());
		setOcclusionNormal(stream.readFloat());
		setOcclusionThreshold(stream.readFloat());
		setOcclusionAmbient(stream.readFloat());
		setOcclusionPower(stream.readFloat());
		scattering_sun_color = read_color(stream);
		scattering_ray_color = read_color(stream);
		scattering_mie_color = read_color(stream);
		setScatteringInnerAngle(stream.readFloat());
		setScatteringOuterAngle(stream.readFloat());
		setScatteringRefractive(stream.readFloat());
		setScatteringDensity(stream.readFloat());
		setScatteringDepolarization(stream.readFloat());
		setScatteringTurbidity(stream.readFloat());
		setScatteringGround(stream.readFloat());
		setScatteringAreal(stream.readFloat());
		setScatteringRayHeight(stream.readFloat());
		setScatteringMieHeight(stream.readFloat());
		setScatteringGreenstein(stream.readFloat());
		setScatteringThreshold(stream.readFloat());
		setScatteringEnergy(stream.readFloat());
		setScatteringPower(stream.readFloat());
		setScatteringSun(stream.readFloat());
		setScatteringRay(stream.readFloat());
		setScatteringMie(stream.readFloat());
		setVolumetricExposure(stream.readFloat());
		setVolumetricLength(stream.readFloat());
		setGlowThreshold(stream.readFloat());
		setGlowMultiplier(stream.readFloat());
		setDOFFocalDistance(stream.readFloat());
		setDOFFocalRange(stream.readFloat());
		setDOFBlurRange(stream.readFloat());
		setDOFBlurRadius(stream.readFloat());
		setHDRExposure(stream.readFloat());
		setHDRAdaptation(stream.readFloat());
		setHDRMinLuminance(stream.readFloat());
		setHDRMaxLuminance(stream.readFloat());
		setHDRThreshold(stream.readFloat());
		setHDRLensEnabled(stream.readUChar());
		hdr_lens_color = read_color(stream);
		setHDRLensThreshold(stream.readFloat());
		setHDRShaftEnabled(stream.readUChar());
		hdr_shaft_color = read_color(stream);
		setHDRShaftLength(stream.readFloat());
		setHDRShaftThreshold(stream.readFloat());
		setHDRCrossEnabled(stream.readUChar());
		hdr_cross_color = read_color(stream);
		setHDRCrossShafts(stream.readUChar());
		setHDRCrossLength(stream.readFloat());
		setHDRCrossAngle(stream.readFloat());
		setHDRCrossThreshold(stream.readFloat());
		setColorBrightness(stream.readFloat());
		setColorContrast(stream.readFloat());
		setColorSaturation(stream.readFloat());
		setColorGamma(stream.readFloat());
		setColorTextureName(stream.readString());
		setComposite(stream.readString());
		setMaterials(stream.readString());
		setFadeColor(stream.readFloat());
	} catch(const char *error) {
		Log::error("Render::restoreState(): %s",error);
		return 0;
	}
	return 1;
}
