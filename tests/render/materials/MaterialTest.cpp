// Materials: name tables, defaults and the pool, inheritance and overrides,
// clones, the element's reading and writing with its messages, shader choice
// through a recording back end, slots, expressions and the saved forms.

#include "MaterialTestUtil.h"
#include "common/FloatTexts.h"

#include "base/Buffer.h"
#include "render/Texture.h"
#include "render/null/NULLRenderState.h"
#include "render/null/NULLTexture.h"

using namespace material_test;

namespace {

class MaterialTest : public MaterialFixture { };

Material *find(const char *name) { return engine.material_manager->findMaterial(name); }

} // namespace

/******************************************************************************\
*
* Names and defaults
*
\******************************************************************************/

TEST_F(MaterialTest,NameTablesBothWays) {
	Material m;
	struct Case {
		const char *(Material::*name)(int) const;
		int (Material::*num)(const char*) const;
		int value;
		const char *text;
	};
	const Case cases[] = {
		{ &Material::get_option_name, &Material::get_option, 5, "post_deferred" },
		{ &Material::get_option_name, &Material::get_option, 20, "receive_translucent" },
		{ &Material::get_blend_func_name, &Material::get_blend_func, 0, "none" },
		{ &Material::get_blend_func_name, &Material::get_blend_func, 10, "one_minus_dest_alpha" },
		{ &Material::get_state_type_name, &Material::get_state_type, 1, "switch" },
		{ &Material::get_render_pass_name, &Material::get_render_pass, 16, "post" },
		{ &Material::get_object_type_name, &Material::get_object_type, 23, "mesh" },
		{ &Material::get_object_type_name, &Material::get_object_type, 38, "sky" },
		{ &Material::get_texture_type_name, &Material::get_texture_type, 12, "procedural" },
		{ &Material::get_texture_shader_name, &Material::get_texture_shader, 4, "fragment" },
		{ &Material::get_texture_format_name, &Material::get_texture_format, 2, "signed" },
		{ &Material::get_texture_wrap_name, &Material::get_texture_wrap, 112, "clamp" },
		{ &Material::get_texture_wrap_name, &Material::get_texture_wrap, 896, "border" },
		{ &Material::get_texture_filter_name, &Material::get_texture_filter, 16384, "trilinear" },
		{ &Material::get_parameter_type_name, &Material::get_parameter_type, 3, "expression" },
	};
	for(const Case &c : cases) {
		EXPECT_STREQ((m.*c.name)(c.value),c.text);
		EXPECT_EQ((m.*c.num)(c.text),c.value) << c.text;
	}
	// outside the tables
	EXPECT_EQ(m.get_object_type_name(22),nullptr);
	EXPECT_EQ(m.get_option_name(4),nullptr);
	for(int code = 11; code <= 14; code++) EXPECT_EQ(m.get_blend_func_name(code),nullptr);
	EXPECT_EQ(m.get_texture_format_name(0),nullptr);
	EXPECT_EQ(m.get_blend_func("None"),-1) << "exact case";
	EXPECT_EQ(m.get_render_pass(nullptr),-1);
	EXPECT_EQ(m.get_option("depth"),-1);
}

TEST_F(MaterialTest,FreshMaterialDefaultsAndPool) {
	int chunks = Material::getNumChunks();
	int allocations = Material::getNumAllocations();
	Material *m = new Material();
	EXPECT_EQ(m->getDepthMask(),1);
	EXPECT_EQ(m->getAlphaTest(),0);
	EXPECT_EQ(m->getReceiveTranslucent(),1);
	EXPECT_EQ(m->getLightMask(),-1);
	EXPECT_EQ(m->getReflectionMask(),-1);
	EXPECT_EQ(m->isOpacity(),1);
	EXPECT_EQ(m->isTransparent(),0);
	EXPECT_STREQ(m->getName(),"");
	EXPECT_EQ(m->getDescription(),nullptr);
	Material *child = m->inherit();
	EXPECT_STREQ(child->getName(),"");
	m->setName("named");
	EXPECT_STREQ(child->getName(),"named") << "unnamed copies report their parent's name";
	EXPECT_EQ(child->isEditable(),1);
	EXPECT_GT(child->getID(),m->getID());
	delete child;
	EXPECT_EQ(m->getNumChilds(),0) << "a deleted child leaves its parent";
	delete m;
	if(allocations == 0) {
		EXPECT_EQ(Material::getNumChunks(),0) << "the last material frees every chunk";
	}
	EXPECT_LE(Material::getNumChunks(),chunks + 1);
}

/******************************************************************************\
*
* Inheritance
*
\******************************************************************************/

TEST_F(MaterialTest,LibraryValuesResolveUpTheChain) {
	loadBase();
	Material *base = find("base");
	Material *child = find("child");
	Material *grandchild = find("grandchild");
	ASSERT_TRUE(base && child && grandchild);
	
	EXPECT_EQ(grandchild->getBlendSrcFunc(),5);
	EXPECT_EQ(grandchild->getOrder(),2);
	EXPECT_EQ(grandchild->getLightMask(),5);
	EXPECT_EQ(grandchild->isTransparent(),1);
	// depth_mask repeats the parent's value: no override; two_sided does override
	EXPECT_EQ(child->getOverrideFlags(),1 << 11);
	EXPECT_EQ(grandchild->getTwoSided(),1);
	EXPECT_STREQ(grandchild->getDescription(),"the base of all");
	
	// lists: the child owns a copy, the grandchild owns only parameters
	EXPECT_EQ(child->getState(child->findState("emission")),1);
	EXPECT_EQ(base->getState(base->findState("emission")),0);
	EXPECT_EQ(grandchild->getState(0),1);
	EXPECT_EQ(grandchild->getState(1),2);
	EXPECT_EQ(grandchild->getStateSwitchNumItems(1),3);
	EXPECT_STREQ(grandchild->getStateSwitchItem(1,2),"high");
	EXPECT_STREQ(child->getImageTextureName(0),"child.png");
	EXPECT_STREQ(grandchild->getImageTextureName(0),"child.png");
	EXPECT_STREQ(base->getImageTextureName(0),"diffuse.png");
	int color = grandchild->findParameter("color");
	EXPECT_FLOAT_EQ(grandchild->getParameter(color).x,0.5f);
	EXPECT_FLOAT_EQ(base->getParameter(color).y,0.5f);
	int glow = grandchild->findParameter("glow_scale");
	EXPECT_FLOAT_EQ(grandchild->getParameterSlider(glow),3.0f);
	EXPECT_FLOAT_EQ(grandchild->getParameterSliderMinValue(glow),-1.0f);
	EXPECT_EQ(grandchild->getParameterSliderMaxExpand(glow),1);
	EXPECT_EQ(grandchild->getParameterSliderLog10(glow),1);
	EXPECT_EQ(grandchild->getNumOwnStates(),2) << "copied, none its own";
	EXPECT_EQ(grandchild->getNumOwnParameters(),4);
	EXPECT_EQ(grandchild->getCompare(),grandchild);
	
	Material *copy = child->inherit();
	EXPECT_EQ(copy->getCompare(),child) << "a copy that changes nothing is drawn as its material";
	delete copy;
}

TEST_F(MaterialTest,SettersDropWhatRepeatsTheParent) {
	loadBase();
	Material *child = find("child");
	Material *copy = child->inherit();
	
	copy->setDepthMask(1);
	EXPECT_EQ(copy->getOverrideFlags(),0);
	Xml world("surface");
	copy->saveWorld(&world);
	EXPECT_EQ(world.getNumChilds(),0);
	
	int color = copy->findParameter("color");
	// a value within 1e-6 of the parent's is still a change of its own
	vec4 near(0.5f + 5e-7f,0.5f,0.5f,1.0f);
	copy->setParameter(color,near);
	EXPECT_EQ(copy->getNumOwnParameters(),4);
	EXPECT_EQ(copy->getParameter(color).x,near.x);
	copy->setParameter(color,vec4(0.5f + 1e-5f,0.5f,0.5f,1.0f));
	EXPECT_EQ(copy->getNumOwnParameters(),4);
	copy->setParameter(color,vec4(0.5f,0.5f,0.5f,1.0f));
	EXPECT_EQ(copy->getNumOwnParameters(),0);
	EXPECT_EQ(copy->getNumParameters(),4);
	int slider = copy->findParameter("glow_scale");
	ASSERT_NE(slider,-1);
	copy->setParameterSlider(slider,2.0f + 5e-7f);
	EXPECT_EQ(copy->getParameterSlider(slider),2.0f + 5e-7f);
	copy->setParameterSlider(slider,2.0f);
	EXPECT_EQ(copy->getNumOwnParameters(),0);
	
	int emission = copy->findState("emission");
	copy->setState(emission,0);
	EXPECT_EQ(copy->getNumOwnStates(),2);
	copy->setState(emission,1);
	EXPECT_EQ(copy->getNumOwnStates(),0) << "set back: no state list at all";
	
	copy->setImageTextureName(0,"other.png");
	EXPECT_STREQ(copy->getImageTextureName(0),"other.png");
	copy->setImageTextureName(0,"child.png");
	EXPECT_EQ(copy->getNumOwnTextures(),0);
	EXPECT_STREQ(copy->getImageTextureName(0),"child.png");
	delete copy;
}

TEST_F(MaterialTest,CloneIsASiblingWithoutPrograms) {
	loadBase();
	Material *child = find("child");
	ASSERT_NE(child->getShader(4,23),nullptr);
	Material *clone = child->clone("b");
	EXPECT_EQ(clone->getParent(),find("base"));
	EXPECT_STREQ(clone->getDescription(),"the base of all");
	EXPECT_EQ(clone->getTwoSided(),1);
	EXPECT_EQ(clone->getState(0),1);
	EXPECT_EQ(clone->getNumLoadedShaders(),0);
	EXPECT_STREQ(clone->getImageTextureName(0),"child.png");
	delete clone;
	EXPECT_EQ(find("base")->getNumChilds(),1);
}

/******************************************************************************\
*
* Element
*
\******************************************************************************/

TEST_F(MaterialTest,PermutationsExpandInOrder) {
	loadBase();
	Material *base = find("base");
	const Vector<Material::MShader,short> &list = base->getShaderList(1,23);
	ASSERT_EQ(list.size(),2);
	EXPECT_STREQ(list[0].defines.get(),",ALPHA,LOW");
	EXPECT_STREQ(list[1].defines.get(),",ALPHA,HIGH");
	ASSERT_EQ(list[1].conditions.size(),2);
	EXPECT_EQ(list[1].conditions[0].option,10);
	EXPECT_EQ(list[1].conditions[0].values[0],1);
	EXPECT_EQ(list[1].conditions[1].state,1);
	EXPECT_EQ(list[1].conditions[1].values[0],2);
	
	Loaded two;
	loadElement(two,"<material name=\"m\"><shader pass=\"ambient\" object=\"mesh\" vertex=\"v\" alpha_test_defines=\"0,ALPHA\" two_sided_defines=\"ONE,TWO\"/>"
		"<shader pass=\"post\" vertex=\"v\" alpha_test_defines=\"0,0\"/></material>");
	const Vector<Material::MShader,short> &l = two.material->getShaderList(4,23);
	ASSERT_EQ(l.size(),2);
	EXPECT_STREQ(l[0].defines.get(),",ALPHA,ONE");
	EXPECT_EQ(l[0].conditions[1].values[0],0);
	EXPECT_STREQ(l[1].defines.get(),",ALPHA,TWO");
	EXPECT_EQ(two.material->getShaderList(16,22).size(),0) << "an all-0 group adds nothing";
	EXPECT_EQ(two.material->getNumShaders(),2);
}

TEST_F(MaterialTest,BadElementsAreReportedAndSkipped) {
	struct Case {
		const char *body;
		const char *message;
	};
	const Case cases[] = {
		{ "<shader pass=\"sunny\" vertex=\"v\"/>", "Material::load(): unknown shader pass type \"sunny\" in \"m\" material\n" },
		{ "<shader pass=\"ambient\" object=\"car\" vertex=\"v\"/>", "Material::load(): unknown shader object type \"car\" in \"m\" material\n" },
		{ "<texture name=\"t\" unit=\"16\">a.png</texture>", "Material::load(): unknown texture unit \"16\" in \"m\" material\n" },
		{ "<texture name=\"t\" wrap=\"clamp,spiral\">a.png</texture>", "Material::load(): unknown texture wrap \"spiral\" in \"m\" material\n" },
		{ "<texture name=\"t\" pass=\"ambient,sunny\">a.png</texture>", "Material::load(): unknown texture pass \"sunny\" in \"m\" material\n" },
		{ "<parameter name=\"p\">1 2 3</parameter>", "Xml::getFloatArrayData(): can't read 3 array element\n" },
		{ "<parameter name=\"p\" alpha_test=\"0,1,2,3,4,5,6,7,8\">1 2 3 4</parameter>", "Material::load_conditions(): can't load conditions values for \"alpha_test\" option in \"m\" material\n" },
		{ "<blend src=\"one\" dest=\"sideways\"/>", "Material::load(): unknown blend function \"sideways\" in \"m\" material\n" },
		{ "<bind object=\"mesh\" to=\"boat\"/>", "Material::load(): unknown binding object type \"boat\" in \"m\" material\n" },
		{ "<state name=\"s\" type=\"dial\"/>", "Material::load(): unknown state type \"dial\" in \"m\" material\n" },
		{ "<colour/>", "Material::load(): unknown node \"colour\" in \"m\" material\n" },
	};
	for(const Case &c : cases) {
		Loaded loaded;
		loadElement(loaded,std::string("<material name=\"m\">") + c.body + "</material>");
		EXPECT_EQ(loaded.result,1) << c.body;
		EXPECT_NE(loaded.log.find(c.message),std::string::npos) << c.body << "\n" << loaded.log;
	}
	// what the refusals leave behind
	Loaded unit;
	loadElement(unit,"<material name=\"m\"><texture name=\"t\" unit=\"16\">a.png</texture><texture name=\"u\" unit=\"-1\">b.png</texture></material>");
	EXPECT_EQ(unit.material->getNumTextures(),1);
	EXPECT_STREQ(unit.material->getTextureName(0),"u");
	Loaded pass;
	loadElement(pass,"<material name=\"m\"><texture name=\"t\" pass=\"ambient,sunny\">a.png</texture></material>");
	EXPECT_EQ(pass.material->isTexturePass(0,4),1);
	EXPECT_EQ(pass.material->isTexturePass(0,1),0);
	Loaded three;
	loadElement(three,"<material name=\"m\"><parameter name=\"p\">1 2 3</parameter></material>");
	EXPECT_EQ(three.material->getNumParameters(),0);
	Loaded blend;
	loadElement(blend,"<material name=\"m\"><blend src=\"one\" dest=\"sideways\"/></material>");
	EXPECT_EQ(blend.material->getBlendDestFunc(),0) << "the element is refused whole";
	Loaded missing;
	loadElement(missing,"<material/>");
	EXPECT_EQ(missing.result,0);
	EXPECT_EQ(missing.log,"Material::load(): can't find material name\n");
	Loaded orphan;
	loadElement(orphan,"<material name=\"o\" parent=\"nobody\"/>");
	EXPECT_EQ(orphan.result,0);
	EXPECT_NE(orphan.log.find("Material::load(): can't find \"nobody\" parent material\n"),std::string::npos);
}

TEST_F(MaterialTest,BindBeforeShaderAndBlendCodesWithoutNames) {
	Loaded bind;
	loadElement(bind,"<material name=\"m\"><bind object=\"mesh\" to=\"sky\" defines=\"X\"/><shader pass=\"ambient\" object=\"sky\" vertex=\"v\"/></material>");
	EXPECT_EQ(bind.log,"");
	EXPECT_EQ(bind.material->getNumOwnShaderTable(),289) << "a bind with defines creates the table";
	EXPECT_EQ(bind.material->getShaderList(4,23).size(),0);
	
	Material m;
	m.setName("m");
	std::string log = logOf([&]() { EXPECT_EQ(m.setBlendFunc(15,1),0); });
	EXPECT_NE(log.find("Material::setBlendFunc()"),std::string::npos);
	EXPECT_EQ(m.getBlendSrcFunc(),0);
	EXPECT_EQ(m.setBlendFunc(12,1),1);
	Xml xml("material");
	log = logOf([&]() { m.save(&xml); });
	EXPECT_NE(log.find("Material::save(): can't save blend function 12 1"),std::string::npos);
	EXPECT_EQ(xml.isChild("blend"),0) << "no empty names are written";
}

TEST_F(MaterialTest,SaveWritesOnlyWhatDiffers) {
	loadBase();
	Xml base("material");
	find("base")->save(&base);
	const Xml *texture = base.getChild("texture");
	ASSERT_NE(texture,nullptr);
	EXPECT_STREQ(texture->getArg("wrap").get(),"clamp,border_w");
	EXPECT_STREQ(texture->getArg("filter").get(),"trilinear");
	EXPECT_STREQ(texture->getArg("pass").get(),"deferred,ambient");
	EXPECT_STREQ(texture->getArg("format").get(),"srgb");
	EXPECT_EQ(base.getChild("bind") != nullptr,1);
	const Xml *options = base.getChild("options");
	ASSERT_NE(options,nullptr);
	EXPECT_EQ(options->isArg("depth_mask"),0);
	EXPECT_STREQ(options->getArg("alpha_test").get(),"1");
	
	Xml child("material");
	find("child")->save(&child);
	EXPECT_EQ(child.isChild("blend"),1) << "the effective blend is not none";
	EXPECT_STREQ(child.getChild("options")->getArg("two_sided").get(),"1");
	EXPECT_EQ(child.getChild("options")->isArg("depth_mask"),0);
	EXPECT_STREQ(child.getChild("state")->getData().get(),"1");
	EXPECT_EQ(child.getChild("state")->getNumArgs(),1) << "a value for an inherited state";
	
	Material plain;
	plain.setName("p");
	Xml empty("material");
	plain.save(&empty);
	EXPECT_EQ(empty.getNumChilds(),0) << "defaults write neither blend nor options";
}

/******************************************************************************\
*
* Shaders
*
\******************************************************************************/

TEST_F(MaterialTest,ShaderChoiceFollowsConditionsAndChain) {
	loadBase();
	Material *base = find("base");
	Material *child = find("child");
	
	Shader *first = base->getShader(4,23);
	ASSERT_NE(first,nullptr);
	ASSERT_EQ(stages().size(),2u);
	EXPECT_EQ(stages()[0].file,"tiny.vert");
	EXPECT_EQ(stages()[0].defines,",A") << "no global defines, then the entry's";
	EXPECT_EQ(base->getShader(4,24),first) << "skinned meshes bound to meshes";
	
	base->setAlphaTest(0);
	Shader *second = base->getShader(4,23);
	EXPECT_NE(second,nullptr);
	EXPECT_NE(second,first);
	EXPECT_EQ(stages().back().defines,"");
	base->setAlphaTest(1);
	EXPECT_EQ(base->getShader(4,23),first);
	
	// the child's emission picks the parent's conditioned entry
	EXPECT_EQ(base->getShader(4),nullptr);
	Shader *emission = child->getShader(4);
	ASSERT_NE(emission,nullptr);
	EXPECT_EQ(stages().back().defines,",EMISSION");
	EXPECT_EQ(child->getShader(16),nullptr);
	
	// an inheriting copy with nothing of its own sees the child's answers
	Material *copy = child->inherit();
	EXPECT_EQ(copy->getShader(4),emission);
	copy->setState(0,0);
	EXPECT_EQ(copy->getShader(4),nullptr);
	delete copy;
	EXPECT_EQ(base->getNumLoadedShaders(),3);
	EXPECT_EQ(base->getNumShaders(),5);
}

TEST_F(MaterialTest,FailedStagesAndCompileErrors) {
	Loaded loaded;
	loadElement(loaded,"<material name=\"m\"><shader pass=\"ambient\" vertex=\"missing.vert\" fragment=\"missing.frag\"/>"
		"<shader pass=\"ambient\" vertex=\"ok.vert\"/><shader pass=\"post\" vertex=\"bad.vert\" fragment=\"bad.frag\" defines=\"D\"/></material>");
	Material *m = loaded.material;
	EXPECT_EQ(m->getShader(4),nullptr) << "the first entry applies and loads nothing";
	EXPECT_EQ(m->getShader(4),nullptr);
	EXPECT_EQ(stages().size(),2u) << "null is cached";
	compile_result() = 0;
	Shader *bad = nullptr;
	std::string log = logOf([&]() { bad = m->getShader(16); });
	EXPECT_NE(bad,nullptr) << "a failed compile keeps its loaded count";
	EXPECT_EQ(log,"Material::create_shader(): can't compile \"bad.vert\" vertex shader\ndefines: ,D\n"
		"Material::create_shader(): can't compile \"bad.frag\" fragment shader\ndefines: ,D\n");
	
	// slots: create, reload, destroy act on existing programs only
	compile_result() = 1;
	size_t before = stages().size();
	m->reloadShader(1);
	EXPECT_EQ(stages().size(),before) << "no program yet";
	m->createShader(1);
	EXPECT_EQ(stages().size(),before + 1);
	m->destroyShader(1);
	EXPECT_EQ(stages().size(),before + 2);
	m->createShader(99);
	EXPECT_EQ(m->getNumLoadedShaders(),3);
}

TEST_F(MaterialTest,RenderReceiveShadowOverridesForThisMaterialOnly) {
	loadBase();
	Material *child = find("child");
	Material *base = find("base");
	child->setRenderReceiveShadow(9,0);
	EXPECT_EQ(child->getReceiveWorldShadow(),0);
	EXPECT_EQ(child->getRenderReceiveShadow(9),0);
	EXPECT_EQ(child->getReceiveShadow(),1);
	EXPECT_EQ(base->getReceiveWorldShadow(),1);
	child->setRenderReceiveShadow(9,1);
	EXPECT_EQ(child->getReceiveWorldShadow(),1);
}

/******************************************************************************\
*
* Run time
*
\******************************************************************************/

TEST_F(MaterialTest,TexturesFollowConditions) {
	loadBase();
	Material *base = find("base");
	Vector<int,int> out;
	base->getTexturePass(4,out);
	ASSERT_EQ(out.size(),2) << "the light texture waits for emission";
	EXPECT_EQ(base->isTextureHidden(1),1);
	EXPECT_EQ(base->getTextureType(1),2);
	EXPECT_EQ(base->getTextureShader(1),0);
	EXPECT_EQ(base->getTextureUnit(0),0);
	base->setState(0,1);
	base->getTexturePass(4,out);
	EXPECT_EQ(out.size(),3);
	EXPECT_STREQ(base->getReflectionMaterials(2),"base,child");
	
	Vector<short,short> shares;
	find("child")->getParameterShares(shares);
	ASSERT_EQ(shares.size(),1);
	EXPECT_EQ(shares[0],0);
	find("child")->getStateShares(shares);
	EXPECT_EQ(shares.size(),1);
	EXPECT_EQ(find("child")->isParameterHidden(3),1);
	EXPECT_EQ(find("child")->isParameterHidden(0),0);
}

TEST_F(MaterialTest,SlotsCacheTheFirstAnswer) {
	loadBase();
	Material *child = find("child");
	int glow = child->findParameter("glow_scale",12);
	EXPECT_EQ(glow,1);
	EXPECT_EQ(child->findParameter("glow_scale",12),1);
	EXPECT_EQ(child->findParameter("diffuse_scale",15),-1);
	EXPECT_EQ(child->findParameter("diffuse_scale",15),-1);
	// a slot beyond 127 still holds its index
	EXPECT_EQ(child->findState("mode",200),1);
	EXPECT_EQ(child->findState("mode",200),1);
	EXPECT_EQ(child->getEmissionGlow(),1);
	EXPECT_EQ(find("base")->getEmissionGlow(),0);
	EXPECT_FLOAT_EQ(child->getTessellationDistance(),-1e8f);
	EXPECT_FLOAT_EQ(child->getTessellationFactor(),1.0f);
	EXPECT_EQ(child->getTessellation(),0);
	
	Loaded glow_edge;
	loadElement(glow_edge,"<material name=\"g\"><state name=\"emission\">1</state><parameter name=\"glow_scale\" type=\"slider\">0.000001</parameter>"
		"<parameter name=\"tessellation_distance\" type=\"slider\">2</parameter></material>");
	EXPECT_EQ(glow_edge.material->getEmissionGlow(),0);
	EXPECT_FLOAT_EQ(glow_edge.material->getTessellationDistance(),-1e8f);
}

TEST_F(MaterialTest,ExpressionsOncePerFrame) {
	loadBase();
	Material *base = find("base");
	int pulse = base->findParameter("pulse");
	EXPECT_FLOAT_EQ(base->getParameter(pulse).w,4.0f);
	EXPECT_STREQ(base->getParameterExpression(pulse),"vec4(1, 2, 3, 4)");
	
	base->update();
	base->setParameter(pulse,vec4(9.0f,9.0f,9.0f,9.0f));
	base->update();
	EXPECT_FLOAT_EQ(base->getParameter(pulse).x,9.0f) << "evaluated once this frame";
	engine.frame++;
	base->update();
	EXPECT_FLOAT_EQ(base->getParameter(pulse).x,1.0f);
	
	EXPECT_EQ(base->setParameterExpression(pulse,"vec4(1, 2, 3, 4)"),1);
	int result = 1;
	logOf([&]() { result = base->setParameterExpression(pulse,"vec4(1, 2"); });
	EXPECT_EQ(result,0);
	EXPECT_STREQ(base->getParameterExpression(pulse),"vec4(1, 2, 3, 4)");
	EXPECT_EQ(base->setParameterExpression(pulse,"vec4(5, 6, 7, 8)"),1);
	engine.frame++;
	find("grandchild")->update();
	EXPECT_FLOAT_EQ(base->getParameter(pulse).x,5.0f) << "update walks to the root";
	
	Material empty;
	EXPECT_FLOAT_EQ(empty.getParameter(0).w,0.0f);
	EXPECT_EQ(empty.getState(3),0);
}

/******************************************************************************\
*
* Saved forms
*
\******************************************************************************/

TEST_F(MaterialTest,WorldOverridesRoundTrip) {
	loadBase();
	Material *child = find("child");
	Material *copy = child->inherit();
	copy->setOrder(7);
	copy->setCastShadow(0);
	copy->setState(0,0);
	copy->setImageTextureName(0,"copy.png");
	copy->setParameterSlider(1,1.5f);
	Xml xml("surface");
	ASSERT_EQ(copy->saveWorld(&xml),1);
	
	Material *other = child->inherit();
	std::string log = logOf([&]() { other->loadWorld(&xml); });
	EXPECT_EQ(log,"");
	EXPECT_EQ(other->getOrder(),7);
	EXPECT_EQ(other->getCastShadow(),0);
	EXPECT_EQ(other->getState(0),0);
	EXPECT_STREQ(other->getImageTextureName(0),"copy.png");
	EXPECT_FLOAT_EQ(other->getParameterSlider(1),1.5f);
	
	Xml bad("surface");
	bad.addChild("state")->setArg("name","nope");
	bad.addChild("parameter");
	bad.addChild("shine");
	log = logOf([&]() { other->loadWorld(&bad); });
	EXPECT_NE(log.find("Material::loadWorld(): can't find \"nope\" state in \"child\" material\n"),std::string::npos);
	EXPECT_NE(log.find("Material::loadWorld(): can't find parameter name in \"child\" material\n"),std::string::npos);
	EXPECT_NE(log.find("Material::loadWorld(): unknown node \"shine\" in \"child\" material\n"),std::string::npos);
	delete other;
	delete copy;
}

/* Parameters past the float range are written as infinities and read back
 * as such, in the library element and in the world's overrides: a vector
 * "0 0 0 inf" stays that, a slider keeps its value and its range.
 */
TEST_F(MaterialTest,InfiniteParametersReadBack) {
	for(const test_common::FloatText &c : test_common::infinite_float_texts) {
		SCOPED_TRACE(c.text);
		std::string v = c.text;
		Loaded loaded;
		loadElement(loaded,"<material name=\"m\"><parameter name=\"far\">0 0 0 " + v + "</parameter>"
			"<parameter name=\"range\" type=\"slider\" min=\"" + v + "\" max=\"" + v + "\">" + v + "</parameter></material>");
		ASSERT_EQ(loaded.result,1) << loaded.log;
		Xml xml("material");
		loaded.material->save(&xml);
		Loaded again;
		loadElement(again,xml.getSubTree().get());
		ASSERT_EQ(again.result,1) << again.log << xml.getSubTree().get();
		Material *m = again.material;
		int far = m->findParameter("far");
		int range = m->findParameter("range");
		ASSERT_TRUE(far != -1 && range != -1);
		EXPECT_EQ(m->getParameter(far).x,0.0f);
		EXPECT_EQ(m->getParameter(far).w,c.value) << xml.getSubTree().get();
		EXPECT_EQ(m->getParameterSlider(range),c.value) << xml.getSubTree().get();
		EXPECT_EQ(m->getParameterSliderMinValue(range),c.value);
		EXPECT_EQ(m->getParameterSliderMaxValue(range),c.value);
		
		Material *copy = loaded.material->inherit();
		copy->setParameter(far,vec4(1.0f,0.0f,0.0f,c.value));
		copy->setParameterSlider(range,-c.value);
		Xml world("surface");
		ASSERT_EQ(copy->saveWorld(&world),1);
		Xml text;
		text.parse(world.getSubTree().get());
		Material *other = loaded.material->inherit();
		EXPECT_EQ(logOf([&]() { other->loadWorld(&text); }),"");
		EXPECT_EQ(other->getParameter(far).w,c.value) << world.getSubTree().get();
		EXPECT_EQ(other->getParameterSlider(range),-c.value) << world.getSubTree().get();
		delete other;
		delete copy;
	}
}

TEST_F(MaterialTest,SavedStateRoundTripAndErrors) {
	loadBase();
	Material *child = find("child");
	Material *copy = child->inherit();
	Buffer empty;
	copy->saveState(empty);
	EXPECT_EQ(empty.getSize(),5) << "a child without overrides";
	
	Loaded tess;
	loadElement(tess,"<material name=\"t\"><state name=\"tessellation\">0</state></material>");
	Material *tess_copy = tess.material->inherit();
	tess_copy->setState(0,1);
	EXPECT_EQ(tess_copy->getNumOwnStates(),1);
	Buffer tess_state;
	tess_copy->saveState(tess_state);
	delete tess_copy;
	EXPECT_EQ(tess_state.getSize(),5) << "tessellation is never saved";
	
	copy->setBlendFunc(2,2);
	copy->setLightMask(3);
	copy->setAlphaTest(0);
	copy->setState(1,0);
	copy->setImageTextureName(0,"state.png");
	int color = copy->findParameter("color");
	copy->setParameter(color,vec4(1.0f,2.0f,3.0f,4.0f));
	copy->setParameterExpression(copy->findParameter("pulse"),"vec4(4, 3, 2, 1)");
	Buffer state;
	ASSERT_EQ(copy->saveState(state),1);
	
	Material *other = child->inherit();
	state.seekSet(0);
	ASSERT_EQ(other->restoreState(state),1);
	EXPECT_EQ(other->getBlendSrcFunc(),2);
	EXPECT_EQ(other->getLightMask(),3);
	EXPECT_EQ(other->getAlphaTest(),0);
	EXPECT_EQ(other->getState(1),0);
	EXPECT_STREQ(other->getImageTextureName(0),"state.png");
	EXPECT_FLOAT_EQ(other->getParameter(color).z,3.0f);
	EXPECT_STREQ(other->getParameterExpression(copy->findParameter("pulse")),"vec4(4, 3, 2, 1)");
	
	// a material without those names stops at the first unknown one
	Loaded bare;
	loadElement(bare,"<material name=\"bare\"><state name=\"emission\">0</state><state name=\"mode\" type=\"switch\">1</state></material>");
	state.seekSet(0);
	int result = 1;
	std::string log = logOf([&]() { result = bare.material->restoreState(state); });
	EXPECT_EQ(result,0);
	EXPECT_EQ(log,"Material::restoreState(): can't find material texture\n");
	EXPECT_EQ(bare.material->getState(1),0) << "states before the failure were applied";
	
	// every cut of the stream fails cleanly
	for(int size = 0; size < state.getSize(); size++) {
		Buffer cut;
		cut.write(state.getData(),1,size);
		cut.seekSet(0);
		Material *m = child->inherit();
		logOf([&]() { EXPECT_EQ(m->restoreState(cut),0) << size; });
		delete m;
	}
	delete other;
	delete copy;
}

/******************************************************************************\
*
* Render state
*
\******************************************************************************/

TEST_F(MaterialTest,RenderStateUpdatesAndBindsThroughTheManager) {
	loadBase();
	Material *base = find("base");
	int pulse = base->findParameter("pulse");
	base->setParameter(pulse,vec4(9.0f,9.0f,9.0f,9.0f));
	NULLTexture light;
	base->setLightImageTexture(&light);
	base->setState(0,1);
	{
		NULLRenderState state;
		state.setMaterial(4,base);
		EXPECT_FLOAT_EQ(base->getParameter(pulse).x,1.0f) << "made current: expressions run";
		EXPECT_EQ(state.getTexture(0,1),&light) << "the light image follows the diffuse unit";
	}
}

TEST_F(MaterialTest,ConditionsAreWrittenAsTheyReadBack) {
	Loaded loaded;
	loadElement(loaded,"<material name=\"m\"><state name=\"s\">0</state>"
		"<shader pass=\"post\" vertex=\"v\" s=\"1\" alpha_test=\"0,1\" two_sided=\"1\" alpha_test_defines=\"0,A\"/></material>");
	Xml xml("material");
	loaded.material->save(&xml);
	const Xml *shader = xml.getChild("shader");
	ASSERT_NE(shader,nullptr);
	// options by number, then states; the element's alpha_test meets the permutation's
	EXPECT_STREQ(shader->getArgName(1).get(),"alpha_test");
	EXPECT_STREQ(shader->getArg("alpha_test").get(),"1");
	EXPECT_STREQ(shader->getArgName(2).get(),"two_sided");
	EXPECT_STREQ(shader->getArgName(3).get(),"s");
}

TEST_F(MaterialTest,ValuelessElementsOnlyHide) {
	loadBase();
	Loaded loaded;
	loadElement(loaded,"<material name=\"h\" parent=\"base\"><state name=\"mode\" hidden=\"1\"/><texture name=\"diffuse\" hidden=\"1\"/>"
		"<parameter name=\"color\" hidden=\"1\"/><parameter name=\"scale_x\">1 1 1 1</parameter><state name=\"emission\"/></material>");
	Material *m = loaded.material;
	EXPECT_EQ(loaded.result,1);
	EXPECT_EQ(m->getState(1),2) << "no value changed";
	EXPECT_EQ(m->isStateHidden(1),1);
	EXPECT_EQ(m->isTextureHidden(0),1);
	EXPECT_STREQ(m->getImageTextureName(0),"diffuse.png");
	EXPECT_EQ(m->isParameterHidden(0),1);
	EXPECT_EQ(m->getNumParameters(),5);
}

TEST_F(MaterialTest,PermutationsTheElementExcludesAreLeftOut) {
	Loaded loaded;
	loadElement(loaded,"<material name=\"m\"><shader pass=\"post\" vertex=\"v\" alpha_test=\"0\" alpha_test_defines=\"PLAIN,A\" two_sided_defines=\"X,Y\"/></material>");
	const Vector<Material::MShader,short> &list = loaded.material->getShaderList(16,22);
	ASSERT_EQ(list.size(),2);
	EXPECT_STREQ(list[0].defines.get(),",PLAIN,X");
	EXPECT_STREQ(list[1].defines.get(),",PLAIN,Y");
}

// five groups of a hundred: the combinations, not the entries they make, are bounded
TEST_F(MaterialTest,PermutationGroupsPastTheLimitCostNoWalk) {
	struct Case {
		const char *material;
		const char *message;
	};
	const Case cases[] = {
		// the element's own condition empties a group: nothing to add, nothing to walk
		{ "excluded", nullptr },
		// a group narrowed to one choice still leaves 100^5 entries
		{ "narrowed", "Material::load(): too many shader permutations in \"narrowed\" material, the limit is 32767\n" },
	};
	std::string log = logOf([&]() { EXPECT_EQ(manager->load(data("permutations.mat").c_str()),1); });
	for(const Case &c : cases) {
		Material *m = find(c.material);
		ASSERT_NE(m,nullptr) << c.material;
		EXPECT_EQ(m->getShaderList(16,22).size(),0) << c.material;
		if(c.message) { EXPECT_NE(log.find(c.message),std::string::npos) << log; }
	}
	EXPECT_EQ(log.find("\"excluded\""),std::string::npos) << log;
}

TEST_F(MaterialTest,CopiesOutlivingTheirParentAreDetached) {
	Material *parent = new Material();
	parent->setName("p");
	Material *copy = parent->inherit();
	EXPECT_EQ(copy->getShader(4),nullptr);
	delete parent;
	EXPECT_EQ(copy->getParent(),nullptr);
	EXPECT_STREQ(copy->getName(),"");
	EXPECT_EQ(copy->getShader(4),nullptr);
	delete copy;
}

TEST_F(MaterialTest,StateRecordsOfAnotherKindAreReadAndLeft) {
	loadBase();
	Material *copy = find("child")->inherit();
	Buffer state;
	for(int i = 0; i < 4; i++) state.writeUChar(0);
	// a slider value for the expression "pulse", then a colour that applies
	state.writeUChar(1);
	state.writeUChar(2);
	state.writeString("pulse");
	state.writeFloatLittle(0.5f);
	state.writeUChar(1);
	state.writeUChar(0);
	state.writeString("color");
	const float color[4] = { 0.0f, 1.0f, 0.0f, 1.0f };
	state.writeFloatArrayLittle(color,4);
	state.writeUChar(0);
	state.seekSet(0);
	EXPECT_EQ(copy->restoreState(state),1);
	EXPECT_STREQ(copy->getParameterExpression(copy->findParameter("pulse")),"vec4(1, 2, 3, 4)");
	EXPECT_FLOAT_EQ(copy->getParameter(copy->findParameter("color")).y,1.0f);
	delete copy;
}
