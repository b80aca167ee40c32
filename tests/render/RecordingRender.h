// A do-nothing back end that records what the frame renderer asks of it:
// render-state calls, pool takes and releases, target use, uniform uploads
// by name, screen draws and occlusion queries, all in one trace of short
// texts. Capabilities, feature switches, the target size, flipped targets
// and query answers are whatever the test sets.

#ifndef VELMORA_TESTS_RENDER_RECORDING_RENDER_H
#define VELMORA_TESTS_RENDER_RECORDING_RENDER_H

#include <gtest/gtest.h>

#include <stdio.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "common/RecordingFfp.h"
#include "engine/Engine.h"
#include "render/Query.h"
#include "render/RenderVariables.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/null/NULLQuery.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"
#include "render/null/NULLRenderRenderer.h"
#include "render/null/NULLRenderState.h"
#include "render/null/NULLShader.h"
#include "render/null/NULLTexture.h"
#include "render/null/NULLTextureRender.h"
#include "render/renderer/RenderPostProcess.h"
#include "render/renderer/RenderRenderer.h"

namespace recording_test {

// the one trace of a test
inline std::vector<std::string> &trace() {
	// One vector serves the whole test binary: it is built on the first call, and inline lets the
	// files that include this header share it. It outlives a test, so the fixture's SetUp has to
	// empty it.
	static std::vector<std::string> t;
	return t;
}
inline void note(const std::string &s) { trace().push_back(s); }

// names of textures and targets by address, given when the pools make them
inline std::map<const void*, std::string> &labels() {
	// Keyed by address alone. An entry stays until SetUp clears the map or a create method below
	// writes a new name for the same address.
	static std::map<const void*, std::string> l;
	return l;
}
inline std::string label(const void *p) {
	if(p == nullptr) return "null";
	// Uses find rather than operator[], so asking for an unknown address gives "?" without adding
	// an empty entry to the map.
	auto it = labels().find(p);
	return (it == labels().end()) ? "?" : it->second;
}

// settings the doubles read
struct Settings {
	int flipped = 0;		// textures made from now on are render-flipped
	int samples = 1;		// what completed queries answer
	int completed = 1;		// whether queries have answered
	// material parameters and states noted whenever such a material is bound
	std::vector<std::string> watched;
};
inline Settings &settings() {
	static Settings s;
	return s;
}

class RecordingTexture : public NULLTexture {
	public:
		// The setting is copied at construction, so a test can mix flipped and upright textures by
		// changing it between two creations.
		RecordingTexture() : flipped(settings().flipped) { }
		int isRenderFlipped() const override { return flipped; }
		void render2DScreen(float, float, float, float) override { note("screen2d " + label(this)); }
		// Puts the label before the face number, so a prefix search for "cube " plus a label finds
		// the draws of that texture whatever the face.
		void renderCube(int face, float, float, float, float) override { note("cube " + label(this) + " " + std::to_string(face)); }
		int flipped;
};

// The overrides that forward write their entry before calling the base class, so anything the base
// call notes in turn comes after it.
class RecordingTarget : public NULLTextureRender {
	public:
		void setColorTexture(int slot, Texture *texture) override {
			// Taking a texture off a slot leaves a trace too, because a null texture is labelled
			// "null", as in "bind glow target 0 null".
			note("bind " + label(this) + " " + std::to_string(slot) + " " + label(texture));
			NULLTextureRender::setColorTexture(slot, texture);
		}
		void setDepthTexture(Texture *texture) override {
			note("bind " + label(this) + " depth " + label(texture));
			NULLTextureRender::setDepthTexture(texture);
		}
		void setLayer(int layer) override { note("layer " + std::to_string(layer)); NULLTextureRender::setLayer(layer); }
		void enable() override { note("enable " + label(this)); NULLTextureRender::enable(); }
		void disable() override { note("disable " + label(this)); NULLTextureRender::disable(); }
		void flush() override { note("flush " + label(this)); }
};

// The answers are read from the settings at the moment they are asked for, so a test can let a
// pending query complete, or change its sample count, between two frames.
class RecordingQuery : public NULLQuery {
	public:
		void begin() override { note("query begin"); }
		void end() override { note("query end"); }
		int isCompleted() override { return settings().completed; }
		int getResult() override { return settings().samples; }
};

// a program that declares the names it is given; lookups by slot are
// cached in 256 positions as the OpenGL programs do
class RecordingShader : public NULLShader {
	public:
		struct Upload {
			// Holds the name the index stood for when the value was sent, so tests can search by
			// name without knowing the order of declaration.
			std::string name;
			std::vector<float> values;
		};
		
		// -2 marks a slot that was not looked up yet. It must differ from -1, which is a
		// remembered miss.
		RecordingShader() { for(int i = 0; i < 256; i++) positions[i] = -2; }
		
		// Appends, so indices handed out earlier stay valid. A slot already cached as -1 stays a
		// miss even if its name is declared afterwards.
		void declare(const std::vector<std::string> &list) { names.insert(names.end(), list.begin(), list.end()); }
		
		// Reads the cache and does no search: the result is -2 until the overload with name and
		// slot has filled the position, and -1 for a slot outside 0 to 255.
		int findParameter(int slot) override { return (slot >= 0 && slot < 256) ? positions[slot] : -1; }
		int findParameter(const char *name) override {
			// Noted before the search, so misses count as well. A test can compare this list with
			// the number of calls to see whether the slot cache was used.
			lookups.push_back(name);
			for(size_t i = 0; i < names.size(); i++) if(names[i] == name) return (int)i;
			return -1;
		}
		int findParameter(const char *name, int slot) override {
			// A slot outside the table cannot be cached, so such a call searches by name again and
			// adds another entry to lookups.
			if(slot < 0 || slot >= 256) return findParameter(name);
			// With names "mvp" and "color", the first call for "color" at slot 3 stores 1 and adds
			// one lookup; the second returns 1 and adds none. A miss stores -1, which is not -2,
			// so it is not searched again either.
			if(positions[slot] == -2) positions[slot] = findParameter(name);
			return positions[slot];
		}
		void setParameterBool(int index, int value) override { upload(index, std::vector<float>(1, (float)value)); }
		// Integers are kept as floats so that one Upload type serves the int, bool and float
		// setters. Whole numbers beyond 16777216 may be rounded.
		void setParameterInt(int index, const int *value, int size) override {
			std::vector<float> v;
			for(int i = 0; i < size; i++) v.push_back((float)value[i]);
			upload(index, v);
		}
		void setParameterFloat(int index, const float *value, int size) override { upload(index, std::vector<float>(value, value + size)); }
		// Here size is the number of floats in one element and num the number of elements: size 4
		// and num 3 copy 12 floats, which the caller's array must hold.
		void setParameterFloatArray(int index, const float *value, int size, int num) override { upload(index, std::vector<float>(value, value + size * num)); }
		
		// the last values sent under a name; empty when never sent
		std::vector<float> last(const std::string &name) const {
			// Walks backwards so the newest upload wins. The test i-- > 0 compares before it
			// decrements, so the unsigned index runs from size - 1 down to 0 and an empty list is
			// skipped.
			for(size_t i = uploads.size(); i-- > 0;) if(uploads[i].name == name) return uploads[i].values;
			return {};
		}
		int count(const std::string &name) const {
			int n = 0;
			for(const Upload &u : uploads) if(u.name == name) n++;
			return n;
		}
		
		std::vector<std::string> names;
		std::vector<std::string> lookups;
		std::vector<Upload> uploads;
		signed char positions[256];
		
	private:
		void upload(int index, const std::vector<float> &values) {
			// An upload to a parameter that was not found, index -1, is kept under the name "?",
			// so a test can still count it.
			std::string name = (index >= 0 && index < (int)names.size()) ? names[index] : "?";
			uploads.push_back({ name, values });
		}
};

// every program the materials make declares what the test put here
inline std::vector<std::string> &declared() {
	// Read when a program is created. Changing the list later leaves existing programs as they
	// are, so it has to be filled before the materials are loaded.
	static std::vector<std::string> d;
	return d;
}

class RecordingManager : public NULLRenderManager {
	protected:
		Shader *create_shader() const override {
			RecordingShader *shader = new RecordingShader();
			shader->declare(declared());
			return shader;
		}
		Query *create_query() const override { return new RecordingQuery(); }
		Texture *create_texture() const override { return new RecordingTexture(); }
		TextureRender *create_texturerender() const override { return new RecordingTarget(); }
};

class RecordingState : public NULLRenderState {
	public:
		// the resets are one entry each, not the setters they run
		void clearStates() override { note("clear states"); quiet++; NULLRenderState::clearStates(); quiet--; }
		// While quiet is above zero the setters below still change the base state but write no
		// entries. It is a counter, not a flag, so a reset that runs inside another does not
		// switch the notes back on too early.
		void clearTextures() override { note("clear textures"); quiet++; NULLRenderState::clearTextures(); quiet--; }
		void clearBuffer(int mask, const float *color, float depth, int stencil) override {
			// A null colour is accepted and written as "null"; otherwise four floats are read.
			// Mask 3 without a colour at depth 1 gives "clear buffer 3 null 1.000000".
			std::string c = color ? (std::to_string(color[0]) + "," + std::to_string(color[1]) + "," + std::to_string(color[2]) + "," + std::to_string(color[3])) : "null";
			note("clear buffer " + std::to_string(mask) + " " + c + " " + std::to_string(depth));
			(void)stencil;
		}
		void flushStates() override { note("flush states"); }
		void setViewport(int x, int y, int w, int h) override {
			// Just the note depends on quiet. The base call below must run either way, or the
			// stored viewport would miss the value a reset gives it.
			if(quiet == 0) note("viewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h));
			NULLRenderState::setViewport(x, y, w, h);
		}
		void setScissorTest(float x, float y, float w, float h) override {
			char buf[96];
			// Three significant digits keep fractions short: a third of the width reads "0.333".
			// Expected texts have to use this form, not the six decimals that std::to_string gives
			// elsewhere in the trace.
			snprintf(buf, sizeof(buf), "scissor %.3g %.3g %.3g %.3g", x, y, w, h);
			if(quiet == 0) note(buf);
			NULLRenderState::setScissorTest(x, y, w, h);
		}
		void setBufferMask(int mask) override { add("mask", mask); NULLRenderState::setBufferMask(mask); }
		void setDepthFunc(int func) override { add("depth", func); NULLRenderState::setDepthFunc(func); }
		void setBlendFunc(int src, int dest) override { add("blend", src, dest); NULLRenderState::setBlendFunc(src, dest); }
		void setAlphaFunc(int func) override { add("alpha", func); NULLRenderState::setAlphaFunc(func); }
		void setPolygonFront(int front) override { add("front", front); NULLRenderState::setPolygonFront(front); }
		void setPolygonCull(int cull) override { add("cull", cull); NULLRenderState::setPolygonCull(cull); }
		void setPolygonFill(int fill) override { add("fill", fill); NULLRenderState::setPolygonFill(fill); }
		void setPolygonOffset(float bias, float slope, Texture *texture) override {
			// The texture is passed on to the base but left out of the text. Bias 1 and slope 0.5
			// read "offset 1.000000 0.500000".
			if(quiet == 0) note("offset " + std::to_string(bias) + " " + std::to_string(slope));
			NULLRenderState::setPolygonOffset(bias, slope, texture);
		}
		// The text tells setting a program from clearing one, but not which program it was.
		void setShader(Shader *s) override { if(quiet == 0) note(s ? "shader" : "shader null"); NULLRenderState::setShader(s); }
		// The form without a pass notes "current" and a name, so a search for "material " finds
		// the bindings to a pass alone.
		void setMaterial(Material *m) override { if(quiet == 0) note(std::string("current ") + (m ? m->getName() : "null")); RenderState::setMaterial(m); }
		void setMaterial(int pass, Material *m) override {
			// This entry and the closing "bound" bracket the binding: first come the watched
			// values, then whatever the base call notes. Unlike the other setters it ignores
			// quiet.
			note("material " + std::to_string(pass) + " " + (m ? m->getName() : "null"));
			for(const std::string &name : settings().watched) {
				// A null material has nothing to look up, so the loop ends at once and the trace
				// goes straight on to the base call.
				if(m == nullptr) break;
				// A watched name is tried both as a parameter and as a state. An id of -1 is
				// skipped without a note, so the list may hold names that some materials lack.
				int id = m->findParameter(name.c_str());
				if(id != -1) {
					const vec4 &v = m->getParameter(id);
					char buf[160];
					// Rounds to four significant digits: a parameter of 0.123456, 1, 0, 0 named
					// "scale" reads "param scale 0.1235 1 0 0".
					snprintf(buf, sizeof(buf), "param %s %.4g %.4g %.4g %.4g", name.c_str(), v.x, v.y, v.z, v.w);
					note(buf);
				}
				int state_id = m->findState(name.c_str());
				if(state_id != -1) note("state " + name + " " + std::to_string(m->getState(state_id)));
			}
			RenderState::setMaterial(pass, m);
			note("bound");
		}
		void setDeferredColorTexture(Texture *t) override { if(quiet == 0) note("deferred color " + label(t)); RenderState::setDeferredColorTexture(t); }
		void setDeferredDepthTexture(Texture *t) override { if(quiet == 0) note("deferred depth " + label(t)); RenderState::setDeferredDepthTexture(t); }
		void setDeferredLightTexture(Texture *t) override { if(quiet == 0) note("deferred light " + label(t)); RenderState::setDeferredLightTexture(t); }
		void setTexture(int stage, int unit, Texture *t) override {
			if(quiet == 0) note("texture " + std::to_string(stage) + " " + std::to_string(unit) + " " + label(t));
			NULLRenderState::setTexture(stage, unit, t);
		}
		// Plain fields answer here, so a test can resize the target between frames by assigning
		// width and height.
		int getWidth() override { return width; }
		int getHeight() override { return height; }
		
		int width = 1280;
		int height = 720;
		
	private:
		// Shared by the setters with whole-number arguments, so the check of quiet for them sits
		// in these two helpers.
		void add(const char *name, int a) { if(quiet == 0) note(std::string(name) + " " + std::to_string(a)); }
		void add(const char *name, int a, int b) { if(quiet == 0) note(std::string(name) + " " + std::to_string(a) + " " + std::to_string(b)); }
		int quiet = 0;
};

// the null root with the recording state and a renderer made on it; the
// feature switches are fields, -1 for the root's own copy
class RecordingRender : public NULLRender {
	public:
		// The renderer goes before the state, and the new state is in place before the new
		// renderer is built, since that one is handed this root and may ask it for its state. The
		// switches below already hold their initial values by then.
		RecordingRender() {
			delete renderer;
			delete state;
			// A second, typed pointer to the object that state holds; it does not own it and must
			// not be deleted on its own.
			recording = new RecordingState();
			state = recording;
			renderer = new NULLRenderRenderer(this);
		}
		
		// The getters for the switches share one rule: a negative field passes the question to
		// NULLRender, while 0 or more is the answer itself.
		int getDeferred() const override { return (deferred < 0) ? NULLRender::getDeferred() : deferred; }
		int getImpostor() const override { return (impostor < 0) ? NULLRender::getImpostor() : impostor; }
		int getOcclusion() const override { return (occlusion_feature < 0) ? NULLRender::getOcclusion() : occlusion_feature; }
		int getAuxiliary() const override { return (auxiliary < 0) ? NULLRender::getAuxiliary() : auxiliary; }
		int getReflection() const override { return (reflection_feature < 0) ? NULLRender::getReflection() : reflection_feature; }
		int getRefraction() const override { return (refraction < 0) ? NULLRender::getRefraction() : refraction; }
		int getScattering() const override { return (scattering < 0) ? NULLRender::getScattering() : scattering; }
		int getVolumetric() const override { return (volumetric < 0) ? NULLRender::getVolumetric() : volumetric; }
		int getGlow() const override { return (glow < 0) ? NULLRender::getGlow() : glow; }
		int getDOF() const override { return (dof < 0) ? NULLRender::getDOF() : dof; }
		int getHDR() const override { return (hdr < 0) ? NULLRender::getHDR() : hdr; }
		int getTessellation() const override { return (tessellation < 0) ? NULLRender::getTessellation() : tessellation; }
		int getTextureArray() const override { return (texture_array < 0) ? NULLRender::getTextureArray() : texture_array; }
		int getReplication() const override { return (replication < 0) ? NULLRender::getReplication() : replication; }
		int getTranslucent() const override { return (translucent < 0) ? NULLRender::getTranslucent() : translucent; }
		
		// the pools: what was made, taken and given back
		void releaseTexture(Texture *texture) override {
			// Asked before the base call, which may take the texture off the list. A texture that
			// is not out, or null, is passed on without a note, so a "release" entry stands for a
			// real return.
			if(is_taken(texture)) note("release " + label(texture));
			Render::releaseTexture(texture);
		}
		void releaseTextureRender(TextureRender *target) override {
			if(is_taken(target)) note("release " + label(target));
			Render::releaseTextureRender(target);
		}
		void clearCounters() { clear_counters(); }
		// the root owns the renderer it is given
		void replaceRenderer(RenderRenderer *r) { delete renderer; renderer = r; }
		// Counts both kinds together. After a finished frame a value above zero points to
		// something not given back, and takenLabels() tells which.
		int getNumTaken() const { return taken_textures.size() + taken_texturerenders.size(); }
		std::string takenLabels() const {
			std::string s;
			// Textures come first, then targets, and a space follows each label, the last one
			// included; an expected text needs that trailing space.
			for(int i = 0; i < taken_textures.size(); i++) s += label(taken_textures[i]) + " ";
			for(int i = 0; i < taken_texturerenders.size(); i++) s += label(taken_texturerenders[i]) + " ";
			return s;
		}
		
		RecordingState *recording;
		// These start at 0, so a test begins with the features off and turns on the ones it needs.
		int deferred = 0, impostor = 0, occlusion_feature = 0, auxiliary = 0, reflection_feature = 0, refraction = 0;
		int scattering = 0, volumetric = 0, glow = 0, dof = 0, hdr = 0, tessellation = 0;
		// These start at -1 and so follow NULLRender until a test sets them.
		int texture_array = -1, replication = -1, translucent = -1;
		// the largest texture side, 0 for no limit
		int max_texture_size = 0;
		
	protected:
		Texture *get_texture(int width, int height, Vector<Texture*> &pool) override {
			// A texture found for reuse is noted here, and one newly made is noted by the create
			// methods below; a null result leaves no entry. Both cases use the word "take", so a
			// test need not care where the texture came from.
			Texture *t = Render::get_texture(width, height, pool);
			if(t) note("take " + label(t));
			return t;
		}
		TextureRender *get_texturerender(int width, int height, Vector<TextureRender*> &pool) override {
			TextureRender *t = Render::get_texturerender(width, height, pool);
			if(t) note("take " + label(t));
			return t;
		}
		
// Each use overrides one create method: the base makes the object, which is then labelled and
// noted. The label must be stored before the note that reads it. A first "glow" of 640 by 360
// gives "take glow 640x360", a second one of that size "take glow 640x360 #2".
#define VELMORA_RECORDING_POOL(KIND, NAME, CREATE) \
		KIND *CREATE(int width, int height) const override { \
			KIND *t = NULLRender::CREATE(width, height); \
			labels()[t] = unique(NAME + std::string(" ") + std::to_string(width) + "x" + std::to_string(height)); \
			note("take " + labels()[t]); \
			return t; \
		}
		VELMORA_RECORDING_POOL(Texture, "deferred", create_deferred_texture)
		VELMORA_RECORDING_POOL(TextureRender, "deferred target", create_deferred_texturerender)
		VELMORA_RECORDING_POOL(Texture, "deferred light", create_deferred_light_texture)
		VELMORA_RECORDING_POOL(Texture, "ldr", create_screen_ldr_texture)
		VELMORA_RECORDING_POOL(Texture, "hdr", create_screen_hdr_texture)
		VELMORA_RECORDING_POOL(TextureRender, "screen target", create_screen_texturerender)
		VELMORA_RECORDING_POOL(Texture, "occlusion", create_occlusion_texture)
		VELMORA_RECORDING_POOL(Texture, "auxiliary", create_auxiliary_texture)
		VELMORA_RECORDING_POOL(Texture, "refraction", create_refraction_texture)
		VELMORA_RECORDING_POOL(Texture, "volumetric", create_volumetric_texture)
		VELMORA_RECORDING_POOL(Texture, "glow", create_glow_texture)
		VELMORA_RECORDING_POOL(Texture, "dof", create_dof_texture)
		VELMORA_RECORDING_POOL(Texture, "hdr effect", create_hdr_texture)
		VELMORA_RECORDING_POOL(TextureRender, "post target", create_post_texturerender)
#undef VELMORA_RECORDING_POOL
#define VELMORA_RECORDING_SQUARE(KIND, NAME, CREATE) \
		KIND *CREATE(int size) const override { \
			KIND *t = NULLRender::CREATE(size); \
			labels()[t] = unique(NAME + std::string(" ") + std::to_string(size)); \
			note("take " + labels()[t]); \
			return t; \
		}
		VELMORA_RECORDING_SQUARE(Texture, "mirror", create_reflection_2d_texture)
		VELMORA_RECORDING_SQUARE(Texture, "cube", create_reflection_cube_texture)
		VELMORA_RECORDING_SQUARE(TextureRender, "mirror target", create_reflection_2d_texturerender)
		VELMORA_RECORDING_SQUARE(TextureRender, "cube target", create_reflection_cube_texturerender)
#undef VELMORA_RECORDING_SQUARE
		int get_texture_size(int size) const override { return (max_texture_size > 0 && size > max_texture_size) ? max_texture_size : size; }
		
	private:
		// a second texture of one kind and size gets "#2", and so on
		static std::string unique(const std::string &name) {
			// Counts the names equal to this one or equal up to a following " #". With "glow 8x8"
			// and "glow 8x8 #2" present n is 2, so the next is "glow 8x8 #3". Comparing the " #"
			// as well keeps "glow 8x80" from counting as an "8x8".
			int n = 0;
			for(const auto &it : labels()) {
				if(it.second == name || it.second.compare(0, name.size() + 2, name + " #") == 0) n++;
			}
			return (n == 0) ? name : name + " #" + std::to_string(n + 1);
		}
		// Searches both lists by address, so one test serves textures and targets.
		int is_taken(const void *p) const {
			for(int i = 0; i < taken_textures.size(); i++) if(taken_textures[i] == p) return 1;
			for(int i = 0; i < taken_texturerenders.size(); i++) if(taken_texturerenders[i] == p) return 1;
			return 0;
		}
};

// an immediate-mode back end that notes its screen triangles
class ScreenFfp : public test_common::RecordingFfp {
	protected:
		void render_screen() override { note("draw screen"); }
};

// the registry with the recording back end, a material manager and the
// recording programs; the render variables go back afterwards
class RecordingFixture : public ::testing::Test {
	protected:
		void SetUp() override {
			// The registry is copied whole and put back at the end of TearDown, so the pointers
			// set here do not reach the next test.
			saved = engine;
			trace().clear();
			labels().clear();
			settings() = Settings();
			declared().clear();
			// Stored in the order of variables(), because TearDown pairs the values with the
			// variables by index alone.
			for(ConsoleVariableClamp<int> *v : variables()) saved_variables.push_back(v->get());
			engine.console = nullptr;
			engine.app = nullptr;
			engine.world = nullptr;
			engine.editor = nullptr;
			engine.visualizer = nullptr;
			engine.frame = 1;
			// Both managers are in the registry before the render is constructed, because code
			// that runs from there on may ask the registry for them.
			engine.render_manager = new RecordingManager();
			engine.material_manager = new MaterialManager();
			// The capture keeps messages logged during construction out of the test output; the
			// returned text is dropped.
			test_common::logOf([this]() {
				render = new RecordingRender();
				ffp = new ScreenFfp();
			});
			// Set before create_resources(), so that code reaching the render through the registry
			// finds this one.
			engine.render = render;
			render->create_resources();
			renderer = render->getRenderer();
			post = renderer->getPostProcess();
			render->getState()->clearStates();
			// Comes last, so a test starts with an empty trace. The labels are kept: textures made
			// during the setup still have their names and count towards the "#2" numbering.
			trace().clear();
		}
		void TearDown() override {
			std::vector<ConsoleVariableClamp<int>*> list = variables();
			for(size_t i = 0; i < list.size(); i++) list[i]->set(saved_variables[i]);
			// Users go before what they use: the drawer, the render, then the managers. The old
			// registry returns last, so the destructors still see this test's objects.
			delete ffp;
			delete render;
			delete engine.material_manager;
			delete engine.render_manager;
			engine = saved;
		}
		// Both SetUp and TearDown call this, so a variable added here is saved and restored
		// without further code. A test that changes a render variable not listed has to restore it
		// itself.
		static std::vector<ConsoleVariableClamp<int>*> variables() {
			return {
				&render_skip_post_processing, &render_skip_deferred, &render_use_queries, &render_show_queries,
				&render_force_no_impostors, &render_skip_auxiliary, &render_skip_refraction, &render_skip_reflection,
				&render_skip_opacity_ambient, &render_skip_opacity_light, &render_skip_decal_ambient, &render_skip_decal_light,
				&render_skip_occlusion, &render_show_occlusion, &render_skip_scattering, &render_show_triangles,
				&render_show_decals, &render_show_impostors, &render_show_mipmaps, &render_show_normals,
			};
		}
		
		// loads a library of material elements; the programs declare names
		void loadMaterials(const std::string &materials, const std::vector<std::string> &names = {}) {
			// Replaces the list before the load, because programs copy it when they are created.
			// Without names the new programs declare nothing, while programs made by earlier loads
			// keep theirs.
			declared() = names;
			// a library is known by its file name: each load gets its own
			static int serial = 0;
			// The process id keeps test processes that run at the same time apart, and the counter
			// does the same for loads within one process.
			std::string path = std::string("/tmp/velmora_recording_") + std::to_string(getpid()) + "_" + std::to_string(serial++) + ".mat";
			FILE *file = fopen(path.c_str(), "wb");
			// A failed ASSERT leaves this function but not the test that called it. A test that
			// must stop there has to check for the failure itself.
			ASSERT_NE(file, nullptr);
			std::string text = "<materials version=\"1.05\">\n" + materials + "</materials>\n";
			fputs(text.c_str(), file);
			fclose(file);
			// Loading inside the capture gives the assertion below the loader's own messages to
			// print.
			std::string log = test_common::logOf([&]() { loaded = engine.material_manager->load(path.c_str()); });
			// Removed before the result is checked, so a failed load leaves no file behind.
			unlink(path.c_str());
			ASSERT_EQ(loaded, 1) << log;
		}
		Material *material(const char *name) const { return engine.material_manager->findMaterial(name); }
		
		// the trace entries that start with one of the prefixes, in order
		static std::vector<std::string> only(const std::vector<std::string> &prefixes) {
			std::vector<std::string> ret;
			for(const std::string &s : trace()) {
				for(const std::string &p : prefixes) {
					// Compares the start of the entry: "shader" matches both "shader" and "shader
					// null". An empty prefix matches everything, an empty list nothing.
					if(s.compare(0, p.size(), p) == 0) {
						ret.push_back(s);
						// Stops at the first match, so an entry that fits two prefixes is returned
						// once.
						break;
					}
				}
			}
			return ret;
		}
		static int count(const std::string &entry) {
			int n = 0;
			// Compares whole entries, unlike only(): "shader" does not count "shader null".
			for(const std::string &s : trace()) if(s == entry) n++;
			return n;
		}
		
		EngineRegistry saved;
		std::vector<int> saved_variables;
		RecordingRender *render = nullptr;
		// This and post are plain pointers fetched in SetUp. After replaceRenderer() they refer to
		// the deleted renderer, so a test that calls it has to fetch both again.
		RenderRenderer *renderer = nullptr;
		RenderPostProcess *post = nullptr;
		ScreenFfp *ffp = nullptr;
		// The result of the latest load, 1 on success. It stays 0 until loadMaterials() has run a
		// load.
		int loaded = 0;
};

} // namespace recording_test

#endif /* VELMORA_TESTS_RENDER_RECORDING_RENDER_H */
