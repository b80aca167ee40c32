/* GLGui: fonts, textures, mask, blend and stencil regions on OpenGL.
 */

#include <string.h>

#include "base/Log.h"
#include "render/opengl/GLFontTexture.h"
#include "render/opengl/GLFontTTF.h"
#include "render/opengl/GLGui.h"
#include "render/opengl/GLTexture.h"
#include "render/opengl/GLWrapper.h"
#include "gui/GuiMaterialBase.h"

enum {
	// clamp S, T and R, linear filtering, anisotropy 16
	GUI_TEXTURE_FLAGS = 0x81070,
	NUM_BLEND_CODES = 11,
};

static const GLuint stencil_all_bits = 0xffffffffu;

/*
 */
GLGui::GLGui() {
	reset_cache();
	load_resources();
}

GLGui::GLGui(const char *path) {
	reset_cache();
	setResourceName(path);
	load_resources();
}

GLGui::~GLGui() {
	
}

/*
 */
void GLGui::reset_cache() {
	buffer_mask = GUI_BUFFER_ALL;
	blend_src = GUI_BLEND_SRC_ALPHA;
	blend_dest = GUI_BLEND_ONE_MINUS_SRC_ALPHA;
	stencil_depth = -1;
}

/* Whatever the device holds now, the frame's first request for these
 * values makes no call.
 */
void GLGui::render(int x,int y,int buttons,int show) {
	reset_cache();
	Gui::render(x,y,buttons,show);
}

/*
 */
int GLGui::is_ttf_name(const char *name) {
	return (name == nullptr || strstr(name,".ttf") || strstr(name,".TTF"));
}

Font *GLGui::create_font(const char *name) const {
	if(is_ttf_name(name)) return new GLFontTTF(name);
	return new GLFontTexture(name);
}

Texture *GLGui::create_texture(Image &image) const {
	return new GLTexture(image,GUI_TEXTURE_FLAGS);
}

/*
 */
void GLGui::set_buffer_mask(int mask) {
	GuiMaterialBase *material = getMaterial();
	if(material) {
		material->setBufferMask(mask);
		return;
	}
	if(mask == buffer_mask) return;
	dlglColorMask((mask & GUI_BUFFER_RED) != 0,(mask & GUI_BUFFER_GREEN) != 0,(mask & GUI_BUFFER_BLUE) != 0,(mask & GUI_BUFFER_ALPHA) != 0);
	buffer_mask = mask;
}

void GLGui::set_blend_func(int src,int dest) {
	static const GLenum factors[NUM_BLEND_CODES] = {
		GL_ZERO, GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
		GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
	};
	GuiMaterialBase *material = getMaterial();
	if(material) {
		material->setBlendFunc(src,dest);
		return;
	}
	if(src == blend_src && dest == blend_dest) return;
	// codes come from scripts: one outside the table would read past it
	if(src < 0 || src >= NUM_BLEND_CODES || dest < 0 || dest >= NUM_BLEND_CODES) {
		Log::error("GLGui::set_blend_func(): unknown blend function %d %d\n",src,dest);
		return;
	}
	if(src != GUI_BLEND_NONE && dest != GUI_BLEND_NONE) {
		dlglEnable(GL_BLEND);
		dlglBlendFunc(factors[src],factors[dest]);
	} else {
		dlglDisable(GL_BLEND);
	}
	blend_src = src;
	blend_dest = dest;
}

/******************************************************************************\
*
* Stencil regions
*
\******************************************************************************/

/* The buffer is cleared once per frame, by the first region.
 */
void GLGui::stencil_begin() {
	if(stencil_depth == -1) {
		dlglClear(GL_STENCIL_BUFFER_BIT);
		stencil_depth = 1;
		dlglEnable(GL_STENCIL_TEST);
		return;
	}
	if(stencil_depth == 0) dlglEnable(GL_STENCIL_TEST);
	stencil_depth++;
}

void GLGui::stencil_end() {
	if(stencil_depth <= 0) return;
	stencil_depth--;
	if(stencil_depth == 0) dlglDisable(GL_STENCIL_TEST);
	else dlglStencilFunc(GL_LEQUAL,stencil_depth,stencil_all_bits);
}

void GLGui::stencil_enable() {
	if(stencil_depth > 0) dlglEnable(GL_STENCIL_TEST);
}

void GLGui::stencil_disable() {
	if(stencil_depth > 0) dlglDisable(GL_STENCIL_TEST);
}

/* What is drawn next marks its area with the new depth.
 */
void GLGui::stencil_ref_incr_begin() {
	dlglStencilOp(GL_KEEP,GL_KEEP,GL_INCR);
	dlglStencilFunc(GL_LEQUAL,stencil_depth - 1,stencil_all_bits);
	dlglColorMask(GL_FALSE,GL_FALSE,GL_FALSE,GL_FALSE);
}

/* What is drawn next takes its area back to the enclosing depth.
 */
void GLGui::stencil_ref_decr_begin() {
	dlglStencilOp(GL_KEEP,GL_KEEP,GL_DECR);
	dlglStencilFunc(GL_LEQUAL,stencil_depth,stencil_all_bits);
	dlglColorMask(GL_FALSE,GL_FALSE,GL_FALSE,GL_FALSE);
}

void GLGui::stencil_ref_end() {
	dlglColorMask(GL_TRUE,GL_TRUE,GL_TRUE,GL_TRUE);
	dlglStencilOp(GL_KEEP,GL_KEEP,GL_KEEP);
	dlglStencilFunc(GL_LEQUAL,stencil_depth,stencil_all_bits);
}

/******************************************************************************\
*
* Batches
*
\******************************************************************************/

/*
 */
void GLGui::render_quad_begin(Texture *texture) {
	if(texture == nullptr) texture = getTexture(TEXTURE_WHITE);
	GLTexture *t = dynamic_cast<GLTexture*>(texture);
	if(t) t->bind();
	Gui::render_quad_begin(texture);
}

void GLGui::render_quad_end() {
	Gui::render_quad_end();
}

void GLGui::render_line_begin() {
	GLTexture *t = dynamic_cast<GLTexture*>(getTexture(TEXTURE_WHITE));
	if(t) t->bind();
	Gui::render_line_begin();
}

void GLGui::render_line_end() {
	Gui::render_line_end();
}
