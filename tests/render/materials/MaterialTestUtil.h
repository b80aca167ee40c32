// Shared set-up of the material tests: a recording do-nothing back end whose
// programs note every stage they are given, the manager and the expression
// service in the registry, and the small test libraries.

#ifndef VELMORA_TESTS_MATERIAL_TEST_UTIL_H
#define VELMORA_TESTS_MATERIAL_TEST_UTIL_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/Xml.h"
#include "engine/Engine.h"
#include "engine/EngineExpression.h"
#include "image/Image.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/null/NULLRenderManager.h"
#include "render/null/NULLShader.h"
#include "script/Interpreter.h"

namespace material_test {

// one stage given to a program
struct Stage {
	const void *shader;
	std::string stage;
	std::string file;
	std::string defines;
};

inline std::vector<Stage> &stages() {
	static std::vector<Stage> s;
	return s;
}
inline int &compile_result() {
	static int r = 1;
	return r;
}

// files whose name starts with "missing" fail to load
class RecordingShader : public NULLShader {
	public:
		int record(const char *stage,const char *src,const char *defines) {
			stages().push_back({ this, stage, src ? src : "", defines ? defines : "" });
			return (src && strncmp(src,"missing",7) == 0) ? 0 : 1;
		}
		int loadVertex(const char *src,const char *defines) override { return record("vertex",src,defines); }
		int loadControl(const char *src,const char *defines) override { return record("control",src,defines); }
		int loadEvaluate(const char *src,const char *defines) override { return record("evaluate",src,defines); }
		int loadGeometry(const char *src,const char *defines) override { return record("geometry",src,defines); }
		int loadFragment(const char *src,const char *defines) override { return record("fragment",src,defines); }
		int loadCompute(const char *src,const char *defines) override { return record("compute",src,defines); }
		int compile() override { return compile_result(); }
};

class RecordingManager : public NULLRenderManager {
	protected:
		Shader *create_shader() const override { return new RecordingShader(); }
};

inline std::string data(const char *name) {
	return std::string(VELMORA_TEST_SOURCE_DIR) + "/tests/render/materials/data/" + name;
}

// runs f and returns what the log wrote to both outputs meanwhile
template <class F> std::string logOf(F &&f) {
	fflush(stdout);
	fflush(stderr);
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	f();
	fflush(stdout);
	fflush(stderr);
	std::string out = testing::internal::GetCapturedStdout();
	return out + testing::internal::GetCapturedStderr();
}

class MaterialFixture : public testing::Test {
	protected:
		void SetUp() override {
			saved = engine;
			saved_interpreter = Interpreter::get();
			stages().clear();
			compile_result() = 1;
			engine.frame = 1;
			engine.render = nullptr;
			engine.app = nullptr;
			engine.splash = nullptr;
			engine.world = nullptr;
			engine.editor = nullptr;
			engine.render_manager = new RecordingManager();
			engine.expression = new EngineExpression();
			engine.material_manager = new MaterialManager();
			manager = engine.material_manager;
			char name[] = "/tmp/velmora_materials_XXXXXX";
			dir = mkdtemp(name);
			// the textures the libraries and tests name, relative to the
			// working folder: one texel each
			char here[4096];
			ASSERT_NE(getcwd(here,sizeof(here)),nullptr);
			cwd = here;
			ASSERT_EQ(chdir(dir.c_str()),0);
			Image texel;
			ASSERT_EQ(texel.create2D(1,1),1);
			for(const char *texture : { "diffuse.png", "child.png", "other.png", "copy.png", "state.png" }) {
				ASSERT_EQ(texel.save(texture),1) << texture;
			}
		}
		void TearDown() override {
			if(!cwd.empty() && chdir(cwd.c_str()) != 0) ADD_FAILURE() << cwd;
			delete engine.material_manager;
			delete engine.expression;
			delete engine.render_manager;
			Interpreter::set(saved_interpreter);
			EngineRegistry keep = saved;
			keep.console = engine.console;
			engine = keep;
			std::string cmd = "rm -rf '" + dir + "'";
			if(system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
		}
		
		// writes a library file into the scratch folder
		std::string write(const char *name,const std::string &text) {
			std::string path = dir + "/" + name;
			FILE *file = fopen(path.c_str(),"wb");
			fputs(text.c_str(),file);
			fclose(file);
			return path;
		}
		std::string library(const char *name,const std::string &materials,const char *root = "version=\"1.05\"") {
			return write(name,std::string("<materials ") + root + ">\n" + materials + "</materials>\n");
		}
		void loadBase() {
			ASSERT_EQ(manager->load(data("base.mat").c_str()),1);
			ASSERT_EQ(manager->load(data("second.mat").c_str()),1);
		}
		
		MaterialManager *manager = nullptr;
		std::string dir;
		std::string cwd;
		EngineRegistry saved;
		Interpreter *saved_interpreter = nullptr;
};

// a material read from one element text, with the log of the load
struct Loaded {
	Material *material = nullptr;
	int result = 0;
	std::string log;
	~Loaded() { delete material; }
};

inline void loadElement(Loaded &loaded,const std::string &text) {
	Xml xml;
	xml.parse(text.c_str());
	loaded.material = new Material();
	loaded.log = logOf([&]() { loaded.result = loaded.material->load(&xml); });
}

} // namespace material_test

#endif /* VELMORA_TESTS_MATERIAL_TEST_UTIL_H */
