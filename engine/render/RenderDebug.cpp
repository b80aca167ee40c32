/* Render: two overlays over the finished frame: thumbnails of the pooled 2D
 * textures, a page at a time, and the software occluder.
 *
 * The labels are printed with the GUI's font when there is a GUI; the
 * occluder buffer comes from the frame renderer and is empty until then.
 */

#include <stdio.h>
#include <string.h>

#include "base/NumberLocale.h"
#include "engine/Engine.h"
#include "gui/fonts/Font.h"
#include "gui/Gui.h"
#include "image/Image.h"
#include "math/Occluder.h"
#include "math/Transform.h"
#include "render/Ffp.h"
#include "render/Render.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/Texture.h"
#include "render/renderer/RenderRenderer.h"

enum {
	OCCLUDER_WIDTH = 256,
	OCCLUDER_HEIGHT = 128,
	// the fragment stage of the render state's texture table
	STAGE_FRAGMENT = 4,
};

/*
 */
static void get_memory(int bytes,float &value,const char *&unit) {
	value = (float)bytes;
	unit = "b";
	if(bytes <= 1024) return;
	value = bytes / 1024.0f;
	unit = "Kb";
	if(value > 1024.0f) {
		value /= 1024.0f;
		unit = "Mb";
	}
}

String Render::getMemoryLabel(int bytes) {
	char label[64];
	float value = 0.0f;
	const char *unit = "";
	get_memory(bytes,value,unit);
	NumberLocale::snprintf(label,sizeof(label),"%.1f%s",value,unit);
	return String(label);
}

/* The GUI's font with its default colour and an outline, or null without a
 * GUI.
 */
static Font *get_label_font() {
	Gui *gui = engine.gui;
	Font *font = (gui) ? gui->getFont() : nullptr;
	if(font == nullptr) return nullptr;
	font->setColor(gui->getDefaultColor().v);
	font->setOutline(1);
	return font;
}

static void print_label(Font *font,int width,int height,int x,int y,const char *text) {
	font->enable(width,height);
	font->puts(x,y,engine.gui->getDefaultSize(),text);
	font->disable();
}

/* The cell of a grid of size x size over -1 to 1, y down, with a margin of
 * 0.025 at the left and top and a gap of 0.05 between cells.
 */
static void get_cell(int cell,int size,float &x0,float &y0,float &x1,float &y1) {
	float t = 2.0f / size;
	x0 = (cell % size) * t - 0.975f;
	y0 = (cell / size) * t - 0.975f;
	x1 = x0 + t - 0.05f;
	y1 = y0 + t - 0.05f;
}

/* Binds the texture through the state cache and draws it into the
 * rectangle; the caller chooses the corners.
 */
static void draw_texture(RenderState *state,Ffp *ffp,Texture *texture,int program,float x0,float y0,float x1,float y1) {
	ffp->enable(program);
	mat4 projection = hardwareProjection(ortho(-1.0f,1.0f,1.0f,-1.0f,-1.0f,1.0f),state->getWidth(),state->getHeight());
	ffp->setTransform(projection.mat);
	state->clearStates();
	state->setTexture(STAGE_FRAGMENT,0,texture);
	state->flushStates();
	texture->render2D(x0,y0,x1,y1);
	ffp->disable();
}

/*
 */
void Render::show_textures() {
	Ffp *ffp = Ffp::get();
	if(ffp == nullptr || state == nullptr) return;
	
	struct Pool {
		const char *label;
		Vector<Texture*> *textures;
	};
	Pool pools[] = {
		{ "Deferred", &deferred_textures }, { "Deferred sample", &deferred_sample_textures },
		{ "Deferred light", &deferred_light_textures }, { "Screen LDR", &screen_ldr_textures },
		{ "Screen HDR", &screen_hdr_textures }, { "Transparent", &transparent_textures },
		{ "Occlusion", &occlusion_textures }, { "Auxiliary", &auxiliary_textures },
		{ "Refraction", &refraction_textures }, { "Volumetric", &volumetric_textures },
		{ "Glow", &glow_textures }, { "DOF", &dof_textures }, { "HDR", &hdr_textures },
		{ "Depth omni", &shadow_depth_omni_textures }, { "Depth proj", &shadow_depth_proj_textures },
		{ "Depth world", &shadow_depth_world_textures }, { "Color omni", &shadow_color_omni_textures },
		{ "Color proj", &shadow_color_proj_textures }, { "Color world", &shadow_color_world_textures },
		{ "Impostor", &impostor_textures }, { "Reflection 2d", &reflection_2d_textures },
		{ "Reflection cube", &reflection_cube_textures },
	};
	
	int size = render_show_size.get();
	int cells = size * size;
	int first = cells * (render_show_textures.get() - 1) - render_show_occluder.get();
	int num = 0;
	int width = state->getWidth();
	int height = state->getHeight();
	for(int i = 0; i < (int)(sizeof(pools) / sizeof(pools[0])); i++) {
		Font *font = get_label_font();
		const Vector<Texture*> &pool = *pools[i].textures;
		for(int j = 0; j < pool.size(); j++) {
			Texture *texture = pool[j];
			if(texture == nullptr || texture->getType() != TEXTURE_2D || texture->getMultisample() != 0) continue;
			int cell = num++ - first;
			if(cell < 0 || cell >= cells) continue;
			
			float x0,y0,x1,y1;
			get_cell(cell,size,x0,y0,x1,y1);
			int program = (texture->getFlags() & TEXTURE_DEPTH_COMPARE) ? 1 : 0;
			// upright whichever way the device stores it
			if(texture->isRenderFlipped()) draw_texture(state,ffp,texture,program,x0,y0,x1,y1);
			else draw_texture(state,ffp,texture,program,x0,y1,x1,y0);
			
			if(font == nullptr) continue;
			float memory = 0.0f;
			const char *unit = "";
			get_memory(texture->getMemoryUsage(),memory,unit);
			const char *format = texture->getFormatName();
			char label[256];
			NumberLocale::snprintf(label,sizeof(label),"%s\n%s\n%dx%d\n%.1f%s",pools[i].label,format ? format : "",texture->getWidth(),texture->getHeight(),memory,unit);
			print_label(font,width,height,(cell % size) * width / size + width / 64,(cell / size) * height / size + height / 64,label);
		}
	}
}

/*
 */
void Render::show_occluder() {
	Ffp *ffp = Ffp::get();
	if(ffp == nullptr || state == nullptr) return;
	
	// the frame renderer's occlusion buffer as it was last drawn
	Image image;
	image.create2D(OCCLUDER_WIDTH,OCCLUDER_HEIGHT,IMAGE_FORMAT_R32F,1,1);
	const float *depth = (renderer) ? renderer->getOccluder().getDepth() : nullptr;
	static_assert((int)OCCLUDER_WIDTH == (int)Occluder::WIDTH && (int)OCCLUDER_HEIGHT == (int)Occluder::HEIGHT,"the display shows the whole buffer");
	if(depth) memcpy(image.getPixels2D(),depth,sizeof(float) * Occluder::SIZE);
	if(occluder_texture) occluder_texture->setImage(image);
	else occluder_texture = create_occluder_texture(image);
	
	Font *font = get_label_font();
	float y = 2.0f / render_show_size.get() - 0.05f - 0.975f;
	draw_texture(state,ffp,occluder_texture,0,-0.975f,y,y,-0.975f);
	
	if(font) {
		char label[64];
		snprintf(label,sizeof(label),"%s\n%dx%d","Occluder",OCCLUDER_WIDTH,OCCLUDER_HEIGHT);
		print_label(font,state->getWidth(),state->getHeight(),state->getWidth() / 64,state->getHeight() / 64,label);
	}
}
