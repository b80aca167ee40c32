// A scene drawn in the test's own process on the real driver: the renderer's
// root on the OpenGL back end with the neighbours a drawn world needs (the
// material manager, world, editor, physics and properties), the data folder
// as the working directory for the stage files and textures. A test loads
// the material libraries its scene uses, keeps its nodes in `nodes` (freed
// before the world), its meshes in a scratch folder, and draws frames whose
// log must stay clean.

#ifndef VELMORA_TESTS_RENDER_OPENGL_GL_SCENE_FIXTURE_H
#define VELMORA_TESTS_RENDER_OPENGL_GL_SCENE_FIXTURE_H

#include <dlfcn.h>
#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "engine/Engine.h"
#include "game/PropertyManager.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "physics/Physics.h"
#include "render/materials/MaterialManager.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLRenderManager.h"
#include "render/opengl/GLTestUtil.h"
#include "render/opengl/GLWrapper.h"
#include "world/editor/Editor.h"
#include "objects/ObjectMesh.h"
#include "world/lights/LightOmni.h"
#include "world/lights/LightProj.h"
#include "world/lights/LightSpot.h"
#include "world/lights/LightWorld.h"
#include "world/Node.h"
#include "world/spatial/WorldSpatial.h"
#include "world/World.h"

namespace gl_test {

class GLSceneTest : public GLContextTest {
	protected:
		void SetUp() override {
			GLContextTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			saved = engine;
			engine.console = nullptr;
			// the manager closes the library it opened: the window still needs it
			library = dlopen("libGL.so.1",RTLD_LAZY | RTLD_NOLOAD);
			ASSERT_NE(library,nullptr);
			manager = new GLRenderManager();
			engine.render_manager = manager;
			test_common::logOf([&]() { engine.render = new GLRender(); });
			render = static_cast<GLRender*>(engine.render);
			engine.material_manager = new MaterialManager();
			engine.world = new World();
			engine.editor = new Editor();
			engine.physics = new Physics();
			engine.property_manager = new PropertyManager();
			active = true;
			// stage files and textures are named from the data root
			ASSERT_NE(getcwd(cwd,sizeof(cwd)),nullptr);
			ASSERT_EQ(chdir(sourcePath("data").c_str()),0);
		}
		void TearDown() override {
			if(active) {
				nodes.clear();
				// the world clears the editor's lists on its way out
				delete engine.world;
				delete engine.editor;
				delete engine.physics;
				delete engine.property_manager;
				delete engine.material_manager;
				delete engine.render;
				delete manager;
				engine = saved;
				GLWrapper::init();
				if(library) dlclose(library);
				if(chdir(cwd) != 0) ADD_FAILURE() << cwd;
			}
			for(const std::string &file : scratch_files) unlink(file.c_str());
			if(!scratch.empty()) rmdir(scratch.c_str());
			GLContextTest::TearDown();
		}
		
		// the mesh (static or skinned) saved as `name` in a scratch folder of
		// the test; its path
		template <class MeshType> std::string saveMesh(MeshType &mesh,const char *name) {
			std::string path = scratchPath(name);
			EXPECT_EQ(mesh.save(path.c_str()),1) << path;
			return path;
		}
		// a file name in that folder, removed with it
		std::string scratchPath(const char *name) {
			if(scratch.empty()) {
				char dir[] = "/tmp/velmora_gl_scene_XXXXXX";
				if(mkdtemp(dir) == nullptr) ADD_FAILURE() << "no scratch folder";
				else scratch = dir;
			}
			std::string path = scratch + "/" + name;
			scratch_files.push_back(path);
			return path;
		}
		// a cube image of one colour a face (+x, -x, +y, -y, +z, -z), saved in
		// that folder; its path
		std::string saveCube(const char *name,const int (&colors)[6][3]) {
			Image image;
			EXPECT_EQ(image.createCube(8,8,IMAGE_FORMAT_RGBA8,1,1),1);
			for(int face = 0; face < 6; face++) {
				for(int y = 0; y < 8; y++) {
					for(int x = 0; x < 8; x++) image.setCube(x,y,face,colors[face][0],colors[face][1],colors[face][2],255);
				}
			}
			std::string path = scratchPath(name);
			EXPECT_EQ(image.save(path.c_str()),1) << path;
			return path;
		}
		// a square plate of the material, `size` wide, facing up at `center`:
		// a caster held over the ground
		ObjectMesh *addPlate(const char *material,const vec3 &center,float size) {
			if(plate_path.empty()) {
				Mesh mesh;
				const vec3 corners[6] = { vec3(-0.5f,-0.5f,0.0f), vec3(0.5f,-0.5f,0.0f), vec3(0.5f,0.5f,0.0f), vec3(-0.5f,-0.5f,0.0f), vec3(0.5f,0.5f,0.0f), vec3(-0.5f,0.5f,0.0f) };
				Mesh::Vertex vertex[6];
				for(int i = 0; i < 6; i++) {
					vertex[i].position = corners[i];
					vertex[i].normal = vec3(0.0f,0.0f,1.0f);
					vertex[i].tangent = vec4(1.0f,0.0f,0.0f,1.0f);
					vertex[i].texcoord = vec4(corners[i].x + 0.5f,corners[i].y + 0.5f,0.0f,0.0f);
				}
				mesh.addTriangleSurface("plate",vertex,6,1);
				plate_path = saveMesh(mesh,"plate.mesh");
			}
			ObjectMesh *object = new ObjectMesh(plate_path.c_str());
			nodes.emplace_back(object);
			object->setMaterial(material,0);
			object->setWorldTransform(translate(center) * scale(size,size,1.0f));
			return object;
		}
		
		// one light of each kind, by name ("spot", "omni", "proj", "world"), at
		// `position` and shining down (a world light from straight above), of
		// the given radius; in `nodes`, with its shadow and forward or deferred
		Light *addLight(const char *kind,const vec3 &position,float radius,int shadow,int deferred) {
			Light *light = nullptr;
			std::string k = kind;
			if(k == "spot") light = new LightSpot(vec4(1.0f),radius);
			else if(k == "omni") light = new LightOmni(vec4(1.0f),vec3(radius),"");
			else if(k == "proj") light = new LightProj(vec4(1.0f),radius,90.0f,"core/textures/white.png");
			else light = new LightWorld(vec4(1.0f));
			nodes.emplace_back(light);
			light->setWorldTransform(translate(position));
			light->setShadow(shadow);
			light->setDeferred(deferred);
			engine.world->getSpatial()->update();
			return light;
		}
		// the last node made goes, and the world forgets it
		void dropLast() {
			nodes.pop_back();
			engine.world->getSpatial()->update();
		}
		
		// libraries named from the data root
		void loadLibraries(std::initializer_list<const char*> names) {
			for(const char *name : names) {
				ASSERT_EQ(engine.material_manager->load(name),1) << name;
			}
		}
		
		// one frame of the world at width x height; no error, nothing missing
		Image frame(const mat4 &projection,const mat4 &modelview,int width,int height,const char *materials = "") {
			Image image;
			// the root's shared textures, which the engine's frames make first:
			// a light without an image shines through the white one
			render->create_resources();
			std::string log = test_common::logOf([&]() {
				render->renderImage(projection,modelview,image,width,height,materials,0);
			});
			EXPECT_EQ(log.find("rror"),std::string::npos) << log;
			EXPECT_EQ(log.find("can't"),std::string::npos) << log;
			EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
			return image;
		}
		// the same in RGB8
		Image frameRGB(const mat4 &projection,const mat4 &modelview,int width,int height) {
			Image image = frame(projection,modelview,width,height);
			if(image.getFormat() != IMAGE_FORMAT_RGB8) image.convertToFormat(IMAGE_FORMAT_RGB8);
			return image;
		}
		
		// the sun turned to stand along `direction` from the camera, with a wide
		// disc, in air that scatters nothing: with scattering on only the disc
		// shows, wherever the deferred depth is open sky
		void sunDisc(LightWorld *sun,const vec3 &direction,int scattering) {
			vec3 d = normalize(direction);
			vec3 x = normalize(cross(fabsf(d.z) < 0.9f ? vec3(0.0f,0.0f,1.0f) : vec3(1.0f,0.0f,0.0f),d));
			mat4 transform = mat4_identity;
			transform.setColumn3(0,x);
			transform.setColumn3(1,cross(d,x));
			transform.setColumn3(2,d);
			sun->setWorldTransform(transform);
			sun->setScattering(scattering);
			render->setScatteringSunColor(vec4(1.0f));
			render->setScatteringSun(1.0f);
			render->setScatteringInnerAngle(10.0f);
			render->setScatteringOuterAngle(20.0f);
			render->setScatteringRay(0.0f);
			render->setScatteringMie(0.0f);
			render->setScatteringPower(1.0f);
			engine.world->getSpatial()->update();
		}
		// how many pixels of `mask` (those not black in it) differ from one
		// picture to the other by more than 2 in a channel
		static int changedPixels(const Image &a,const Image &b,const Image &mask,int *counted = nullptr) {
			int changed = 0, count = 0;
			for(int y = 0; y < mask.getHeight(); y++) {
				for(int x = 0; x < mask.getWidth(); x++) {
					if(pixelChannel(mask,x,y,0) + pixelChannel(mask,x,y,1) + pixelChannel(mask,x,y,2) < 12) continue;
					count++;
					for(int k = 0; k < 3; k++) {
						if(abs(pixelChannel(a,x,y,k) - pixelChannel(b,x,y,k)) > 2) {
							changed++;
							break;
						}
					}
				}
			}
			if(counted) *counted = count;
			return changed;
		}
		
		/* Attenuation as the mesh materials have it: the fall-off
		 * 1 - (d / r)^2 divided by the attenuation and capped at 1. Without
		 * ambient light, every light kind, forward and deferred: each pixel
		 * lit at attenuation 0.5 is twice its light at 1, or, past the cap,
		 * the light of a radius so large that the fall-off is 1 everywhere.
		 * Pixels off that, of those lit.
		 */
		void expectAttenuationAsOnMeshes(const std::function<Image()> &frame,const vec3 &position,float radius) {
			render->setAmbientColor(vec4(0.0f));
			for(int deferred = 0; deferred < 2; deferred++) {
				for(const char *kind : { "spot", "omni", "proj" }) {
					SCOPED_TRACE(std::string(kind) + (deferred ? " deferred" : " forward"));
					addLight(kind,position,1.0e4f,0,deferred);
					Image full = frame();
					dropLast();
					Light *light = addLight(kind,position,radius,0,deferred);
					Image one = frame();
					light->setAttenuation(0.5f);
					Image half = frame();
					dropLast();
					int lit = 0, off = 0, capped = 0;
					for(int y = 0; y < full.getHeight(); y++) {
						for(int x = 0; x < full.getWidth(); x++) {
							if(pixelChannel(full,x,y,0) + pixelChannel(full,x,y,1) + pixelChannel(full,x,y,2) < 12) continue;
							lit++;
							int worst = 0;
							for(int k = 0; k < 3; k++) {
								int expected = std::min(2 * pixelChannel(one,x,y,k),pixelChannel(full,x,y,k));
								capped += (k == 0 && expected < 2 * pixelChannel(one,x,y,k) - 4);
								worst = std::max(worst,abs(pixelChannel(half,x,y,k) - expected));
							}
							off += (worst > 4);
						}
					}
					EXPECT_GT(lit,1000);
					// both sides of the cap are seen
					EXPECT_GT(capped,lit / 20) << "of " << lit;
					EXPECT_LT(capped,lit - lit / 20) << "of " << lit;
					EXPECT_LT(off,lit / 100) << "of " << lit << " lit pixels";
				}
			}
		}
		
		// how many pixels turning the light's shadow on changes, of those
		// `mask` shows (the frame without the shadow when none is given)
		static int shadowChanges(const std::function<Image()> &frame,Light *light,const Image *mask,int *counted) {
			Image open = frame();
			light->setShadow(1);
			Image shaded = frame();
			return changedPixels(shaded,open,(mask) ? *mask : open,counted);
		}
		
		/* A plate already placed between the lights and what they light shades
		 * it: for each light kind that casts shadows, forward and deferred, at
		 * `position`, turning the shadow on changes more than 1 / `share` of
		 * the pixels counted (of `mask`, or of the frame without the shadow).
		 */
		void expectPlateShades(const std::function<Image()> &frame,const vec3 &position,float radius,int share,const Image *mask = nullptr) {
			for(int deferred = 0; deferred < 2; deferred++) {
				for(const char *kind : { "omni", "proj", "world" }) {
					SCOPED_TRACE(std::string(kind) + (deferred ? " deferred" : " forward"));
					Light *light = addLight(kind,position,radius,0,deferred);
					int counted = 0;
					int changed = shadowChanges(frame,light,mask,&counted);
					EXPECT_GT(changed,counted / share) << "of " << counted << " pixels";
					dropLast();
				}
			}
		}
		
		/* An omni light shines through its cube image in its own axes: the
		 * ground below it takes the -z face's green, the ground aside the red
		 * of the others, and no pixel the blue of the white light.
		 */
		void expectOmniImageColours(const std::function<Image()> &frame,const vec3 &position,float radius) {
			const int faces[6][3] = { { 255, 0, 0 }, { 255, 0, 0 }, { 255, 0, 0 }, { 255, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 } };
			std::string coloured = saveCube("faces.dds",faces);
			render->setAmbientColor(vec4(0.0f));
			for(int deferred = 0; deferred < 2; deferred++) {
				SCOPED_TRACE(deferred ? "deferred" : "forward");
				LightOmni *omni = static_cast<LightOmni*>(addLight("omni",position,radius,0,deferred));
				Image white = frame();
				omni->setImageTextureName(coloured.c_str());
				Image image = frame();
				int lit = 0, green = 0, red = 0, blue = 0;
				for(int y = 0; y < white.getHeight(); y++) {
					for(int x = 0; x < white.getWidth(); x++) {
						if(pixelChannel(white,x,y,2) < 12) continue;
						lit++;
						int r = pixelChannel(image,x,y,0), g = pixelChannel(image,x,y,1), b = pixelChannel(image,x,y,2);
						green += (g > 10 && r <= 2);
						red += (r > 10 && g <= 2);
						blue += (b > 2);
					}
				}
				EXPECT_GT(lit,1000);
				EXPECT_GT(green,lit / 20) << "of " << lit;
				EXPECT_GT(red,lit / 20) << "of " << lit;
				EXPECT_EQ(blue,0) << "of " << lit;
				dropLast();
			}
		}
		
		// how far an RGB8 frame is from a committed reference
		Difference against(const Image &image,const char *name) {
			Image reference;
			EXPECT_TRUE(reference.load(referencePath(name).c_str())) << name;
			if(reference.getFormat() != IMAGE_FORMAT_RGB8) reference.convertToFormat(IMAGE_FORMAT_RGB8);
			return compare(image,reference);
		}
		
		EngineRegistry saved;
		GLRenderManager *manager = nullptr;
		GLRender *render = nullptr;
		void *library = nullptr;
		std::vector<std::unique_ptr<Node>> nodes;
		char cwd[4096];
		bool active = false;
	private:
		std::string plate_path;
		std::string scratch;
		std::vector<std::string> scratch_files;
};

} // namespace gl_test

#endif /* VELMORA_TESTS_RENDER_OPENGL_GL_SCENE_FIXTURE_H */
