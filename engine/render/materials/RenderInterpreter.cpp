/* RenderInterpreter: the render constants, "engine.render",
 * "engine.visualizer", "engine.materials", the MATERIAL_* constants and the
 * script class Material, in that order.
 */

#include "render/materials/RenderInterpreter.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/renderer/Visualizer.h"
#include "render/Render.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "image/Image.h"
#include "math/Mat4.h"
#include "objects/Object.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternClassChecked.h"
#include "script/bindings/ExternFunction.h"
#include "script/bindings/ExternVariable.h"
#include "world/Node.h"
#include "world/nodes/WorldSector.h"

namespace {

/******************************************************************************\
*
* Singletons, found at each call
*
\******************************************************************************/

template <class C> C *singleton();

template <> Render *singleton<Render>() {
	if(engine.render == nullptr) Interpreter::error("engine.render: renderer is not initialized\n");
	return engine.render;
}

template <> Visualizer *singleton<Visualizer>() {
	if(engine.visualizer == nullptr) Interpreter::error("engine.visualizer: visualizer is not initialized\n");
	return engine.visualizer;
}

template <> MaterialManager *singleton<MaterialManager>() {
	if(engine.material_manager == nullptr) Interpreter::error("engine.materials: material manager is not initialized\n");
	return engine.material_manager;
}

// a member of a singleton as a plain function
template <auto M> struct Call;
template <class C,class R,class... A,R (C::*M)(A...)> struct Call<M> {
	static R run(A... a) { return (singleton<C>()->*M)(a...); }
};
template <class C,class R,class... A,R (C::*M)(A...) const> struct Call<M> {
	static R run(A... a) { return (singleton<C>()->*M)(a...); }
};

/******************************************************************************\
*
* engine.render wrappers
*
\******************************************************************************/

void render_set_environment_coefficients(const Variable &id) {
	const Vector<Variable> &array = Interpreter::get()->getArrayVector(id.getIntSafe());
	if(array.size() != 9) Interpreter::error("render_set_environment_coefficients(): bad array size\n");
	// every element is converted before the renderer changes
	vec3 coefficients[9];
	for(int i = 0; i < 9; i++) coefficients[i] = array[i].getVec3Safe();
	singleton<Render>()->setEnvironmentCoefficients(coefficients);
}

void render_get_environment_coefficients(const Variable &id) {
	const vec3 *coefficients = singleton<Render>()->getEnvironmentCoefficients();
	Vector<Variable> &array = Interpreter::get()->getArrayVector(id.getIntSafe());
	array.resize(9);
	for(int i = 0; i < 9; i++) array[i].setVec3(coefficients[i]);
}

/******************************************************************************\
*
* engine.visualizer wrappers
*
\******************************************************************************/

void visualizer_render_frustum(const mat4 &projection,const mat4 &modelview,const vec4 &color) {
	singleton<Visualizer>()->renderFrustum(inverse(modelview),projection,color);
}

Object *checked_object_surface(const char *func,Object *object,int surface) {
	if(object == nullptr) Interpreter::error("%s(): object is NULL\n",func);
	if(surface < 0 || surface >= object->getNumSurfaces()) Interpreter::error("%s(): bad surface number %d\n",func,surface);
	return object;
}

void visualizer_render_object_surface_bound_box(Object *object,int surface,const vec4 &color) {
	Visualizer *v = singleton<Visualizer>();
	v->renderObjectSurfaceBoundBox(checked_object_surface("engine.visualizer.renderObjectSurfaceBoundBox",object,surface),surface,color);
}

void visualizer_render_object_surface_bound_sphere(Object *object,int surface,const vec4 &color) {
	Visualizer *v = singleton<Visualizer>();
	v->renderObjectSurfaceBoundSphere(checked_object_surface("engine.visualizer.renderObjectSurfaceBoundSphere",object,surface),surface,color);
}

void visualizer_render_object_surface(Object *object,int surface,const vec4 &color) {
	Visualizer *v = singleton<Visualizer>();
	v->renderObjectSurface(checked_object_surface("engine.visualizer.renderObjectSurface",object,surface),surface,color);
}

void visualizer_render_object(Object *object,const vec4 &color) {
	if(object == nullptr) Interpreter::error("engine.visualizer.renderObject(): object is NULL\n");
	singleton<Visualizer>()->renderObject(object,color);
}

void visualizer_render_box_handler(Node *node,const vec3 &size,const vec4 &color) {
	if(node == nullptr) Interpreter::error("engine.visualizer.renderBoxHandler(): node is NULL\n");
	singleton<Visualizer>()->renderBoxHandler(node,size,color);
}

void visualizer_render_sphere_handler(Node *node,float radius,const vec4 &color) {
	if(node == nullptr) Interpreter::error("engine.visualizer.renderSphereHandler(): node is NULL\n");
	singleton<Visualizer>()->renderSphereHandler(node,radius,color);
}

void visualizer_render_node_bound_box(const Node *node,const vec4 &color) {
	if(node == nullptr) Interpreter::error("engine.visualizer.renderNodeBoundBox(): node is NULL\n");
	singleton<Visualizer>()->renderNodeBoundBox(node,color);
}

void visualizer_render_node_bound_sphere(const Node *node,const vec4 &color) {
	if(node == nullptr) Interpreter::error("engine.visualizer.renderNodeBoundSphere(): node is NULL\n");
	singleton<Visualizer>()->renderNodeBoundSphere(node,color);
}

void visualizer_render_world_sector(const WorldSector *sector,const vec4 &color) {
	if(sector == nullptr) Interpreter::error("engine.visualizer.renderWorldSectorObjectSurfaces(): sector is NULL\n");
	singleton<Visualizer>()->renderWorldSectorObjectSurfaces(sector,color);
}

/******************************************************************************\
*
* Material wrappers
*
\******************************************************************************/

void material_set_blend_func(Material *m,int src,int dest) { m->setBlendFunc(src,dest); }

const char *material_get_state_switch_item(Material *m,int num,int item) {
	if(num < 0 || num >= m->getNumStates()) Interpreter::error("Material::getStateSwitchItem(): bad state number %d\n",num);
	if(item < 0 || item >= m->getStateSwitchNumItems(num)) Interpreter::error("Material::getStateSwitchItem(): bad item number %d\n",item);
	return m->getStateSwitchItem(num,item);
}

const ExternIndexCheck<Material> child_check = { "child", 1, 0, [](const Material *m) { return m->getNumChilds(); } };
const ExternIndexCheck<Material> state_check = { "state", 1, 0, [](const Material *m) { return m->getNumStates(); } };
const ExternIndexCheck<Material> texture_check = { "texture", 1, 0, [](const Material *m) { return m->getNumTextures(); } };
const ExternIndexCheck<Material> parameter_check = { "parameter", 1, 0, [](const Material *m) { return m->getNumParameters(); } };

} // namespace

/******************************************************************************\
*
* RenderInterpreter
*
\******************************************************************************/

/*
 */
RenderInterpreter::RenderInterpreter(EngineInterpreter *host) : EngineInterpreterBase(host) {
	if(host) init(host->getInterpreter());
}

RenderInterpreter::~RenderInterpreter() {
	
}

void RenderInterpreter::init(Interpreter *interpreter) {
	init_render(interpreter);
	init_visualizer(interpreter);
	init_materials(interpreter);
	init_material_class(interpreter);
}

/*
 */
void RenderInterpreter::init_render(Interpreter *interpreter) {
	
	static const char *const constants[] = {
		"API_UNKNOWN", "API_NULL", "API_OPENGL", "API_DIRECT3D9", "API_DIRECT3D10", "API_DIRECT3D11", "API_PLAYSTATION3",
		"GPU_UNKNOWN", "ATI_UNKNOWN", "ATI_R100", "ATI_R200", "ATI_R300", "ATI_R400", "ATI_R500", "ATI_R600", "ATI_R700", "ATI_R800",
		"NVIDIA_UNKNOWN", "NVIDIA_NV10", "NVIDIA_NV20", "NVIDIA_NV30", "NVIDIA_NV40", "NVIDIA_NV50", "NVIDIA_NV60",
	};
	static const int values[] = { 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
	for(int i = 0; i < (int)(sizeof(values) / sizeof(values[0])); i++) {
		interpreter->addExternVariable(constants[i],MakeExternConstant<int>(values[i]));
	}
	static const char *const levels[] = {
		"RENDER_QUALITY_LOW", "RENDER_QUALITY_MEDIUM", "RENDER_QUALITY_HIGH",
		"RENDER_DOF_DISABLED", "RENDER_DOF_GAUSSIAN", "RENDER_DOF_LENS",
		"RENDER_HDR_DISABLED", "RENDER_HDR_LOGARITHMIC", "RENDER_HDR_QUADRATIC",
	};
	for(int i = 0; i < 9; i++) interpreter->addExternVariable(levels[i],MakeExternConstant<int>(i % 3));
	
	if(interpreter->is_extern_library("engine.render") == 0) interpreter->addExternLibrary("engine.render");
	
	#define RENDER(NAME) interpreter->addExternFunction("engine.render." #NAME,MakeExternFunction(&Call<&Render::NAME>::run))
	#define RENDER2(SET,GET) RENDER(SET); RENDER(GET)
	RENDER(renderImage);
	RENDER(getAPI); RENDER(getGPUName); RENDER(getGPUMemory); RENDER(isATI); RENDER(isNVIDIA);
	RENDER(getInstancing); RENDER(getReplication); RENDER(getTransforming); RENDER(getTessellation); RENDER(getGeometryShader); RENDER(getTextureArray);
	RENDER(getShaders); RENDER(getTextures); RENDER(getStereo); RENDER(getSRGB); RENDER(getDeferred); RENDER(getTranslucent);
	RENDER(getParallax); RENDER(getImpostor); RENDER(getOcclusion); RENDER(getAuxiliary); RENDER(getReflection); RENDER(getRefraction);
	RENDER(getScattering); RENDER(getVolumetric); RENDER(getGlow); RENDER(getDOF); RENDER(getHDR);
	RENDER2(setEnabled,isEnabled);
	RENDER2(setLightDistance,getLightDistance); RENDER2(setDecalDistance,getDecalDistance); RENDER2(setObjectDistance,getObjectDistance);
	RENDER2(setClutterDistance,getClutterDistance); RENDER2(setShadowDistance,getShadowDistance); RENDER2(setReflectionDistance,getReflectionDistance);
	RENDER2(setImpostorDistance,getImpostorDistance);
	RENDER2(setImpostorUpdate,getImpostorUpdate); RENDER2(setImpostorCount,getImpostorCount);
	RENDER2(setStereoDistance,getStereoDistance); RENDER2(setStereoRadius,getStereoRadius); RENDER2(setStereoOffset,getStereoOffset);
	RENDER2(setTessellationScale,getTessellationScale); RENDER2(setTessellationFactor,getTessellationFactor); RENDER2(setTessellationDistance,getTessellationDistance);
	RENDER2(setAmbientColor,getAmbientColor); RENDER2(setReflectionColor,getReflectionColor); RENDER2(setBackgroundColor,getBackgroundColor);
	RENDER2(setEnvironmentTextureName,getEnvironmentTextureName);
	interpreter->addExternFunction("engine.render.setEnvironmentCoefficients",MakeExternFunction(render_set_environment_coefficients,"[]"));
	interpreter->addExternFunction("engine.render.getEnvironmentCoefficients",MakeExternFunction(render_get_environment_coefficients,"[]"));
	RENDER2(setEnvironmentExposure,getEnvironmentExposure);
	RENDER2(setOcclusionRadius,getOcclusionRadius); RENDER2(setOcclusionNormal,getOcclusionNormal); RENDER2(setOcclusionThreshold,getOcclusionThreshold);
	RENDER2(setOcclusionAmbient,getOcclusionAmbient); RENDER2(setOcclusionPower,getOcclusionPower);
	RENDER2(setScatteringSunColor,getScatteringSunColor); RENDER2(setScatteringRayColor,getScatteringRayColor); RENDER2(setScatteringMieColor,getScatteringMieColor);
	RENDER2(setScatteringInnerAngle,getScatteringInnerAngle); RENDER2(setScatteringOuterAngle,getScatteringOuterAngle);
	RENDER2(setScatteringRefractive,getScatteringRefractive); RENDER2(setScatteringDensity,getScatteringDensity);
	RENDER2(setScatteringDepolarization,getScatteringDepolarization); RENDER2(setScatteringTurbidity,getScatteringTurbidity);
	RENDER2(setScatteringGround,getScatteringGround); RENDER2(setScatteringAreal,getScatteringAreal);
	RENDER2(setScatteringRayHeight,getScatteringRayHeight); RENDER2(setScatteringMieHeight,getScatteringMieHeight);
	RENDER2(setScatteringGreenstein,getScatteringGreenstein); RENDER2(setScatteringThreshold,getScatteringThreshold);
	RENDER2(setScatteringEnergy,getScatteringEnergy); RENDER2(setScatteringPower,getScatteringPower);
	RENDER2(setScatteringSun,getScatteringSun); RENDER2(setScatteringRay,getScatteringRay); RENDER2(setScatteringMie,getScatteringMie);
	RENDER2(setVolumetricExposure,getVolumetricExposure); RENDER2(setVolumetricLength,getVolumetricLength);
	RENDER2(setGlowThreshold,getGlowThreshold); RENDER2(setGlowMultiplier,getGlowMultiplier);
	RENDER2(setDOFFocalDistance,getDOFFocalDistance); RENDER2(setDOFFocalRange,getDOFFocalRange);
	RENDER2(setDOFBlurRange,getDOFBlurRange); RENDER2(setDOFBlurRadius,getDOFBlurRadius);
	RENDER2(setHDRExposure,getHDRExposure); RENDER2(setHDRAdaptation,getHDRAdaptation);
	RENDER2(setHDRMinLuminance,getHDRMinLuminance); RENDER2(setHDRMaxLuminance,getHDRMaxLuminance); RENDER2(setHDRThreshold,getHDRThreshold);
	RENDER2(setHDRLensEnabled,isHDRLensEnabled); RENDER2(setHDRLensColor,getHDRLensColor); RENDER2(setHDRLensThreshold,getHDRLensThreshold);
	RENDER2(setHDRShaftEnabled,isHDRShaftEnabled); RENDER2(setHDRShaftColor,getHDRShaftColor);
	RENDER2(setHDRShaftLength,getHDRShaftLength); RENDER2(setHDRShaftThreshold,getHDRShaftThreshold);
	RENDER2(setHDRCrossEnabled,isHDRCrossEnabled); RENDER2(setHDRCrossColor,getHDRCrossColor); RENDER2(setHDRCrossShafts,getHDRCrossShafts);
	RENDER2(setHDRCrossLength,getHDRCrossLength); RENDER2(setHDRCrossAngle,getHDRCrossAngle); RENDER2(setHDRCrossThreshold,getHDRCrossThreshold);
	RENDER2(setColorBrightness,getColorBrightness); RENDER2(setColorContrast,getColorContrast);
	RENDER2(setColorSaturation,getColorSaturation); RENDER2(setColorGamma,getColorGamma);
	RENDER2(setColorTextureName,getColorTextureName);
	RENDER2(setComposite,getComposite); RENDER2(setMaterials,getMaterials);
	RENDER2(setFadeColor,getFadeColor);
	RENDER2(loadSettings,saveSettings);
	#undef RENDER2
	#undef RENDER
}

/*
 */
void RenderInterpreter::init_visualizer(Interpreter *interpreter) {
	
	if(interpreter->is_extern_library("engine.visualizer") == 0) interpreter->addExternLibrary("engine.visualizer");
	
	#define VISUALIZER(NAME) interpreter->addExternFunction("engine.visualizer." #NAME,MakeExternFunction(&Call<&Visualizer::NAME>::run))
	#define WRAPPER(NAME,FUNC) interpreter->addExternFunction("engine.visualizer." #NAME,MakeExternFunction(FUNC))
	VISUALIZER(setEnabled); VISUALIZER(isEnabled);
	VISUALIZER(setSize); VISUALIZER(getSize);
	VISUALIZER(setProjection); VISUALIZER(getProjection);
	VISUALIZER(setModelview); VISUALIZER(getModelview);
	VISUALIZER(getScale);
	VISUALIZER(renderPoint2D); VISUALIZER(renderPoint3D);
	VISUALIZER(renderLine2D); VISUALIZER(renderLine3D);
	VISUALIZER(renderTriangle2D); VISUALIZER(renderTriangle3D);
	VISUALIZER(renderQuad2D); VISUALIZER(renderQuad3D);
	VISUALIZER(renderVector);
	VISUALIZER(renderDirection);
	VISUALIZER(renderBox);
	WRAPPER(renderFrustum,visualizer_render_frustum);
	VISUALIZER(renderCone);
	VISUALIZER(renderSphere);
	VISUALIZER(renderCapsule); VISUALIZER(renderCylinder);
	VISUALIZER(renderEllipsoid);
	VISUALIZER(renderSolidBox);
	VISUALIZER(renderSolidSphere);
	WRAPPER(renderNodeBoundBox,visualizer_render_node_bound_box);
	WRAPPER(renderNodeBoundSphere,visualizer_render_node_bound_sphere);
	WRAPPER(renderObjectSurfaceBoundBox,visualizer_render_object_surface_bound_box);
	WRAPPER(renderObjectSurfaceBoundSphere,visualizer_render_object_surface_bound_sphere);
	WRAPPER(renderBoxHandler,visualizer_render_box_handler);
	WRAPPER(renderSphereHandler,visualizer_render_sphere_handler);
	WRAPPER(renderObject,visualizer_render_object);
	WRAPPER(renderObjectSurface,visualizer_render_object_surface);
	WRAPPER(renderWorldSectorObjectSurfaces,visualizer_render_world_sector);
	VISUALIZER(renderMessage);
	#undef WRAPPER
	#undef VISUALIZER
}

/*
 */
void RenderInterpreter::init_materials(Interpreter *interpreter) {
	
	if(interpreter->is_extern_library("engine.materials") == 0) interpreter->addExternLibrary("engine.materials");
	
	#define MATERIALS(NAME) interpreter->addExternFunction("engine.materials." #NAME,MakeExternFunction(&Call<&MaterialManager::NAME>::run))
	MATERIALS(load); MATERIALS(save); MATERIALS(clear);
	MATERIALS(getNumLibraries); MATERIALS(getLibraryName); MATERIALS(isLibraryEditable); MATERIALS(isLibrary); MATERIALS(findLibrary);
	MATERIALS(getNumMaterials); MATERIALS(getMaterial); MATERIALS(getMaterialName); MATERIALS(isMaterial); MATERIALS(findMaterial);
	interpreter->addExternFunction("engine.materials.findMaterialLibrary",MakeExternFunction(&Call<static_cast<int (MaterialManager::*)(const char*) const>(&MaterialManager::findMaterialLibrary)>::run));
	interpreter->addExternFunction("engine.materials.findLibraryMaterial",MakeExternFunction(&Call<static_cast<int (MaterialManager::*)(int,const char*) const>(&MaterialManager::findLibraryMaterial)>::run));
	MATERIALS(cloneMaterial); MATERIALS(inheritMaterial); MATERIALS(moveMaterial); MATERIALS(removeMaterial);
	MATERIALS(getNumWorldLibraries); MATERIALS(getWorldLibraryName); MATERIALS(addWorldLibrary); MATERIALS(removeWorldLibrary);
	#undef MATERIALS
	
	static const char *const blends[] = {
		"MATERIAL_BLEND_NONE", "MATERIAL_BLEND_ZERO", "MATERIAL_BLEND_ONE", "MATERIAL_BLEND_SRC_COLOR",
		"MATERIAL_BLEND_ONE_MINUS_SRC_COLOR", "MATERIAL_BLEND_SRC_ALPHA", "MATERIAL_BLEND_ONE_MINUS_SRC_ALPHA",
		"MATERIAL_BLEND_DEST_COLOR", "MATERIAL_BLEND_ONE_MINUS_DEST_COLOR", "MATERIAL_BLEND_DEST_ALPHA",
		"MATERIAL_BLEND_ONE_MINUS_DEST_ALPHA", "MATERIAL_BLEND_SRC1_COLOR", "MATERIAL_BLEND_ONE_MINUS_SRC1_COLOR",
		"MATERIAL_BLEND_SRC1_ALPHA", "MATERIAL_BLEND_ONE_MINUS_SRC1_ALPHA",
	};
	for(int i = 0; i < 15; i++) interpreter->addExternVariable(blends[i],MakeExternConstant<int>(i));
	interpreter->addExternVariable("MATERIAL_STATE_TOGGLE",MakeExternConstant<int>(0));
	interpreter->addExternVariable("MATERIAL_STATE_SWITCH",MakeExternConstant<int>(1));
	static const char *const textures[] = {
		"MATERIAL_TEXTURE_IMAGE", "MATERIAL_TEXTURE_ENVIRONMENT", "MATERIAL_TEXTURE_LIGHT_IMAGE",
		"MATERIAL_TEXTURE_LIGHT_COLOR", "MATERIAL_TEXTURE_LIGHT_DEPTH", "MATERIAL_TEXTURE_LIGHT_NOISE",
		"MATERIAL_TEXTURE_LIGHT_VCUBE", "MATERIAL_TEXTURE_DEFERRED_COLOR", "MATERIAL_TEXTURE_DEFERRED_DEPTH",
		"MATERIAL_TEXTURE_DEFERRED_LIGHT", "MATERIAL_TEXTURE_REFLECTION_2D", "MATERIAL_TEXTURE_REFLECTION_CUBE",
		"MATERIAL_TEXTURE_PROCEDURAL",
	};
	for(int i = 0; i < 13; i++) interpreter->addExternVariable(textures[i],MakeExternConstant<int>(i));
	interpreter->addExternVariable("MATERIAL_PARAMETER_CONSTANT",MakeExternConstant<int>(0));
	interpreter->addExternVariable("MATERIAL_PARAMETER_EXPRESSION",MakeExternConstant<int>(3));
	interpreter->addExternVariable("MATERIAL_PARAMETER_SLIDER",MakeExternConstant<int>(2));
	interpreter->addExternVariable("MATERIAL_PARAMETER_COLOR",MakeExternConstant<int>(1));
}

/*
 */
void RenderInterpreter::init_material_class(Interpreter *interpreter) {
	
	ExternClass<Material> *m = MakeExternClass<Material>();
	
	#define PLAIN(NAME) m->addFunction(#NAME,&Material::NAME)
	#define PAIR(SET,GET) PLAIN(SET); PLAIN(GET)
	#define CHECKED(NAME,CHECK) m->add_function(#NAME,MakeExternClassCheckedFunction<Material>(&Material::NAME,"Material::" #NAME,CHECK))
	PLAIN(isHidden); PLAIN(isEditable);
	PLAIN(getName);
	PLAIN(getParent);
	PLAIN(getNumChilds);
	CHECKED(getChild,child_check);
	m->add_function("setBlendFunc",MakeExternClassFunction(material_set_blend_func));
	PLAIN(getBlendSrcFunc); PLAIN(getBlendDestFunc); PLAIN(isTransparent);
	PAIR(setOrder,getOrder); PAIR(setOffset,getOffset); PAIR(setLightMask,getLightMask); PAIR(setReflectionMask,getReflectionMask);
	PAIR(setPostDeferred,getPostDeferred); PAIR(setPostScattering,getPostScattering); PAIR(setParallaxMask,getParallaxMask);
	PAIR(setDepthMask,getDepthMask); PAIR(setGlowMask,getGlowMask); PAIR(setAlphaTest,getAlphaTest); PAIR(setTwoSided,getTwoSided);
	PAIR(setUpSample,getUpSample); PAIR(setCastShadow,getCastShadow); PAIR(setReceiveShadow,getReceiveShadow);
	PAIR(setBackShadow,getBackShadow); PAIR(setCastWorldShadow,getCastWorldShadow); PAIR(setReceiveWorldShadow,getReceiveWorldShadow);
	PAIR(setBackWorldShadow,getBackWorldShadow); PAIR(setCastTranslucent,getCastTranslucent); PAIR(setReceiveTranslucent,getReceiveTranslucent);
	PLAIN(getNumStates);
	CHECKED(getStateName,state_check);
	CHECKED(getStateType,state_check); CHECKED(isStateHidden,state_check);
	m->add_function("findState",MakeExternClassFunction(static_cast<int (Material::*)(const char*) const>(&Material::findState)));
	CHECKED(setState,state_check);
	CHECKED(getState,state_check);
	CHECKED(getStateSwitchNumItems,state_check);
	m->add_function("getStateSwitchItem",MakeExternClassFunction(material_get_state_switch_item));
	PLAIN(getNumTextures);
	CHECKED(getTextureName,texture_check);
	CHECKED(getTextureType,texture_check); CHECKED(isTextureHidden,texture_check);
	PLAIN(findTexture);
	CHECKED(setImageTextureName,texture_check);
	CHECKED(getImageTextureName,texture_check);
	CHECKED(setImageTextureImage,texture_check);
	CHECKED(getImageTextureImage,texture_check);
	PLAIN(getNumParameters);
	CHECKED(getParameterName,parameter_check);
	CHECKED(getParameterType,parameter_check); CHECKED(isParameterHidden,parameter_check);
	m->add_function("findParameter",MakeExternClassFunction(static_cast<int (Material::*)(const char*) const>(&Material::findParameter)));
	CHECKED(setParameter,parameter_check);
	CHECKED(getParameter,parameter_check);
	CHECKED(setParameterSlider,parameter_check);
	CHECKED(getParameterSlider,parameter_check);
	CHECKED(getParameterSliderLog10,parameter_check); CHECKED(getParameterSliderMinExpand,parameter_check); CHECKED(getParameterSliderMaxExpand,parameter_check);
	CHECKED(getParameterSliderMinValue,parameter_check); CHECKED(getParameterSliderMaxValue,parameter_check);
	CHECKED(setParameterExpression,parameter_check);
	CHECKED(getParameterExpression,parameter_check);
	PLAIN(setDescription);
	PLAIN(getDescription);
	#undef CHECKED
	#undef PAIR
	#undef PLAIN
	
	interpreter->addExternClass("Material",m);
}
