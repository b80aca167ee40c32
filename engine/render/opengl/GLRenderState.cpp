/* GLRenderState: cached state changes and texture bindings.
 */

#include <math.h>

#include "base/Log.h"
#include "engine/App.h"
#include "render/Texture.h"
#include "render/TextureClipmap.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLRenderState.h"
#include "render/opengl/GLShader.h"
#include "render/opengl/GLShaderUniform.h"
#include "render/opengl/GLTexture.h"
#include "render/opengl/GLWrapper.h"

/*
 */
static const GLenum depth_funcs[] = { 0, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS };

// setBlendFunc() indexes this by the engine's blend code, so the order has to follow those codes.
// It also passes the length, 15, as a literal that must change along with the table.
static const GLenum blend_funcs[] = {
	0, GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
	GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
	GL_SRC1_COLOR, GL_ONE_MINUS_SRC1_COLOR, GL_SRC1_ALPHA, GL_ONE_MINUS_SRC1_ALPHA,
};

// First device unit of each stage: unit 1 of stage 1 is device unit 19. Stages 4 and 5 both start
// at 0 and so share their units.
static const int first_units[] = { 16, 18, 20, 22, 0, 0 };

enum {
	FILTER_BITS = TEXTURE_FILTER_MASK,
	// Bits 15 to 19 of the texture flags; update_texture() leaves a texture with none of them set
	// alone.
	ANISOTROPY_BITS = 0xF8000,
};

// A code outside the table gives entry 0 instead of reading past the end.
static GLenum table(const GLenum *values,int num,int code) {
	return (code >= 0 && code < num) ? values[code] : values[0];
}

/*
 */
GLRenderState::GLRenderState(GLRender *render) : render(render), filter_flags(0), anisotropy_flags(0), shader_result(0) {
	
}

GLRenderState::~GLRenderState() {
	
}

// A stage out of range is treated as stage 4, whose units start at 0.
int GLRenderState::getUnit(int stage,int unit) {
	if(stage < 0 || stage >= NUM_STAGES) stage = 4;
	return first_units[stage] + unit;
}

/*
 */
void GLRenderState::destroy() {
	RenderState::destroy();
}

void GLRenderState::beginFrame() {
	RenderState::beginFrame();
	// Copied once per frame; update_texture() compares each texture with these copies when it is
	// bound, so a changed setting reaches textures as they are bound.
	filter_flags = render->getTextureFilterFlags();
	anisotropy_flags = render->getTextureAnisotropyFlags();
}

void GLRenderState::endFrame() {
	RenderState::endFrame();
}

/*
 */
void GLRenderState::clearStates() {
	// Both masks are sent past the cache: setBufferMask(63) below returns at once when 63 is
	// already cached, and glClear writes only what the masks let through.
	dlglColorMask(1,1,1,1);
	dlglDepthMask(1);
	setScissorTest(0.0f,0.0f,1.0f,1.0f);
	// 63 is the four colour bits (15), depth (16) and stencil (32), the same layout clearBuffer()
	// tests.
	setBufferMask(63);
	setDepthFunc(0);
	setBlendFunc(0,0);
	setAlphaFunc(0);
	// Passing the cached winding back changes nothing, so the winding survives a clear.
	setPolygonFront(polygon_front);
	setPolygonCull(0);
	setPolygonFill(0);
	setPolygonOffset(0.0f,0.0f,nullptr);
	setShader(nullptr);
	setMaterial(nullptr);
	clearTextures();
	RenderState::clear_states();
}

void GLRenderState::clearTextures() {
	for(int i = 0; i < NUM_STAGES; i++) {
		for(int j = 0; j < NUM_UNITS; j++) {
			if(textures[i][j]) setTexture(i,j,nullptr);
		}
	}
	// setTexture() leaves the last unit it touched active, so the selection has to be put back to
	// unit 0.
	glActiveTexture(GL_TEXTURE0);
}

/* Only buffers whose writing is enabled are cleared: the mask cache stays.
 */
void GLRenderState::clearBuffer(int mask,const float *color,float depth,int stencil) {
	GLbitfield buffers = 0;
	// One colour bit is enough to clear the colour buffer. A mask of 17 clears colour and depth
	// (17 & 15 is 1, 17 & 16 is 16) and keeps the stencil.
	if(mask & 15) {
		if(color) dlglClearColor(color[0],color[1],color[2],color[3]);
		else dlglClearColor(0.0f,0.0f,0.0f,0.0f);
		buffers |= GL_COLOR_BUFFER_BIT;
	}
	if(mask & 16) {
		dlglClearDepth(depth);
		buffers |= GL_DEPTH_BUFFER_BIT;
	}
	if(mask & 32) {
		dlglClearStencil(stencil);
		buffers |= GL_STENCIL_BUFFER_BIT;
	}
	if(buffers) dlglClear(buffers);
}

void GLRenderState::flushStates() {
	// Sends the parameters the uniform-buffer shader has gathered, so it belongs after the last
	// parameter is set and before the draw. Without the extension or a current shader it does
	// nothing.
	if(render->getARBUniformBufferObject() && shader) {
		GLShaderUniform *s = dynamic_cast<GLShaderUniform*>(shader);
		if(s) s->flushParameters();
	}
}

void GLRenderState::flushRender() {
	dlglFinish();
}

/*
 */
void GLRenderState::setViewport(int x,int y,int width,int height) {
	GLExt::setViewport(x,y,width,height);
}

// The size is that of the current viewport, not the window, so inside an enabled render target it
// follows the pass.
int GLRenderState::getWidth() {
	int viewport[4];
	GLExt::getViewport(viewport);
	return viewport[2];
}

int GLRenderState::getHeight() {
	int viewport[4];
	GLExt::getViewport(viewport);
	return viewport[3];
}

/* Fractions of the current viewport; the rectangle goes out on every call
 * that narrows the area.
 */
void GLRenderState::setScissorTest(float x,float y,float width,float height) {
	int viewport[4];
	GLExt::getViewport(viewport);
	int w = viewport[2];
	int h = viewport[3];
	// The tolerance lets a full area with rounding error count as full and switch the test off. In
	// a 1280 by 720 viewport, x 0.25 and width 0.5 give a rectangle from 320, 640 wide; fractions
	// of a pixel are cut off.
	if(x > 1e-6f || y > 1e-6f || width < 0.999999f || height < 0.999999f) {
		dlglScissor((GLint)(x * w),(GLint)(y * h),(GLsizei)(width * w),(GLsizei)(height * h));
		if(scissor_test == 0) dlglEnable(GL_SCISSOR_TEST);
		scissor_test = 1;
	} else {
		if(scissor_test) dlglDisable(GL_SCISSOR_TEST);
		dlglScissor(0,0,w,h);
		scissor_test = 0;
	}
}

void GLRenderState::setBufferMask(int mask) {
	if(buffer_mask == mask) return;
	// The exclusive or leaves just the changed bits: going from 63 to 15 gives 48, so the colour
	// mask is not sent again but depth writing is turned off. The stencil bit is only cached.
	if((buffer_mask ^ mask) & 15) dlglColorMask((mask & 1) != 0,(mask & 2) != 0,(mask & 4) != 0,(mask & 8) != 0);
	if((buffer_mask ^ mask) & 16) dlglDepthMask((mask & 16) != 0);
	buffer_mask = (signed char)mask;
}

void GLRenderState::setDepthFunc(int func) {
	if(depth_func == func) return;
	// Zero means no depth test, and OpenGL then writes no depth either, whatever the mask says.
	if(func) {
		dlglDepthFunc(table(depth_funcs,9,func));
		if(depth_func == 0) dlglEnable(GL_DEPTH_TEST);
	} else {
		dlglDisable(GL_DEPTH_TEST);
		dlglDepthFunc(GL_LESS);
	}
	depth_func = (signed char)func;
}

void GLRenderState::setBlendFunc(int src,int dest) {
	if(blend_src_func == src && blend_dest_func == dest) return;
	if(src && dest) {
		GLenum s = table(blend_funcs,15,src);
		GLenum d = table(blend_funcs,15,dest);
		// Alpha always takes GL_ONE as its source factor, so coverage adds up under ordinary
		// blending: source alpha 0.5 over 0.5 with one-minus-source-alpha gives 0.5 + 0.5 * 0.5 =
		// 0.75.
		glBlendFuncSeparate(s,d,GL_ONE,d);
		if(blend_src_func == 0) dlglEnable(GL_BLEND);
		blend_src_func = (signed char)src;
		blend_dest_func = (signed char)dest;
	} else {
		dlglDisable(GL_BLEND);
		glBlendFuncSeparate(GL_ONE,GL_ZERO,GL_ONE,GL_ZERO);
		// Both codes are stored as 0 even if only one was passed, so the next blended call sees
		// blending as off and enables it.
		blend_src_func = 0;
		blend_dest_func = 0;
	}
}

/* Alpha testing becomes coverage: only a multisampled window has any.
 */
void GLRenderState::setAlphaFunc(int func) {
	if(alpha_func == func) return;
	App *app = App::get();
	// Any non-zero func has the same effect here. Without multisampling only the cached value
	// changes.
	if(app && app->getMultisample() && GLExt::getMultisample()) {
		GLenum cap = (render->getARBSampleShading()) ? GL_SAMPLE_SHADING_ARB : GL_SAMPLE_ALPHA_TO_COVERAGE;
		if(func) dlglEnable(cap);
		else dlglDisable(cap);
	}
	alpha_func = (signed char)func;
}

void GLRenderState::setPolygonFront(int front) {
	// 2 is a request to flip the current winding, not a state: it is handled before the cache test
	// and never stored, and two such calls restore the winding.
	if(front == 2) {
		if(polygon_front == 0) {
			dlglFrontFace(GL_CW);
			polygon_front = 1;
		} else {
			dlglFrontFace(GL_CCW);
			polygon_front = 0;
		}
		return;
	}
	if(polygon_front == front) return;
	dlglFrontFace((front == 1) ? GL_CW : GL_CCW);
	polygon_front = (signed char)front;
}

void GLRenderState::setPolygonCull(int cull) {
	if(polygon_cull == cull) return;
	if(cull) {
		// 2 culls front faces, any other non-zero value back faces.
		dlglCullFace((cull == 2) ? GL_FRONT : GL_BACK);
		if(polygon_cull == 0) dlglEnable(GL_CULL_FACE);
	} else {
		dlglDisable(GL_CULL_FACE);
		dlglCullFace(GL_BACK);
	}
	polygon_cull = (signed char)cull;
}

// wireframe comes from the geometry stage where there is one
void GLRenderState::setPolygonFill(int fill) {
	// Returning before the cache is touched keeps polygon_fill equal to what was last sent.
	if(render->getGeometryShader()) return;
	if(polygon_fill == fill) return;
	dlglPolygonMode(GL_FRONT_AND_BACK,(fill == 1) ? GL_LINE : GL_FILL);
	polygon_fill = (signed char)fill;
}

/* The depth units differ between processors: the scales make one bias look
 * alike on all of them.
 */
void GLRenderState::setPolygonOffset(float bias,float slope,Texture *depth_texture) {
	if(fabsf(bias - polygon_bias) < 1e-6f && fabsf(slope - polygon_slope) < 1e-6f) return;
	// Taken from the old values before they are overwritten below; the two enables are sent only
	// when the offset goes from off to on.
	int was_zero = (fabsf(polygon_bias) < 1e-6f && fabsf(polygon_slope) < 1e-6f);
	if(fabsf(bias) < 1e-6f && fabsf(slope) < 1e-6f) {
		dlglDisable(GL_POLYGON_OFFSET_FILL);
		dlglDisable(GL_POLYGON_OFFSET_LINE);
	} else {
		int d16 = (depth_texture && depth_texture->getFormat() == TEXTURE_FORMAT_D16);
		// a family of no measured scales (software drivers among them) takes
		// one depth offset in either format: half a step of a 16-bit map is
		// 128 steps of a 24-bit one. At 10 steps a lit floor shaded itself
		// under an omni light's downward face.
		float units = 128.0f;
		float factor = 1.0f;
		int id = render->getGPUName();
		if(id == NVIDIA_NV50 || id == NVIDIA_NV60) {
			units = (d16) ? 0.555642f : 167.66876f;
			factor = (d16) ? 0.925258f : 0.947811f;
		} else if(id == NVIDIA_NV40) {
			units = (d16) ? 0.227812f : 83.78445f;
			factor = (d16) ? 0.925258f : 0.947811f;
		} else if(id == ATI_R600 || id == ATI_R700 || id == ATI_R800) {
			units = (d16) ? 0.227812f : 41.842613f;
			factor = (d16) ? 0.925258f : 0.947561f;
		} else if(id == ATI_R500) {
			units = (d16) ? 0.519296f : 166.66667f;
			factor = (d16) ? 0.915765f : 0.948704f;
		} else if(d16) {
			// Half a 16-bit step is the same depth as 128 steps of a 24-bit map, since one 16-bit
			// step spans 256 of them.
			units = 0.5f;
			factor = 1.0f;
		}
		// OpenGL multiplies the first argument by the polygon's own depth slope and adds the
		// second as a constant. On a 16-bit map without measured scales, bias 2 and slope 1 go out
		// as (1, 1).
		dlglPolygonOffset(slope * factor,bias * units);
		if(was_zero) {
			dlglEnable(GL_POLYGON_OFFSET_FILL);
			dlglEnable(GL_POLYGON_OFFSET_LINE);
		}
	}
	polygon_bias = bias;
	polygon_slope = slope;
}

/*
 */
void GLRenderState::setShader(Shader *s) {
	if(s == shader) {
		// shader_result is 0 when the shader was already current and 1 after a switch.
		shader_result = 0;
		return;
	}
	if(render->getARBUniformBufferObject()) {
		GLShaderUniform *next = dynamic_cast<GLShaderUniform*>(s);
		GLShaderUniform *current = dynamic_cast<GLShaderUniform*>(shader);
		if(next && current) {
			// The old shader is unbound before the new one is bound, and each is given the other.
			// A null on either side leaves just the bind or just the unbind.
			current->unbind(next);
			next->bind(current);
		} else if(next) {
			next->bind();
		} else if(current) {
			current->unbind();
		}
	} else {
		GLShader *next = dynamic_cast<GLShader*>(s);
		GLShader *current = dynamic_cast<GLShader*>(shader);
		if(next && current) {
			current->unbind(next);
			next->bind(current);
		} else if(next) {
			next->bind();
		} else if(current) {
			current->unbind();
		}
	}
	shader = s;
	shader_result = 1;
}

/* Filtering and anisotropy follow the renderer's settings, except for point
 * and plain linear textures and textures without anisotropy.
 */
void GLRenderState::update_texture(Texture *texture) const {
	int flags = texture->getFlags();
	if((flags & (TEXTURE_FILTER_BILINEAR | TEXTURE_FILTER_TRILINEAR)) && (flags & FILTER_BITS) != filter_flags) {
		// The local copy is updated too, so the anisotropy step below starts from the new filter
		// bits and does not write the old ones back.
		flags = (flags & ~FILTER_BITS) | filter_flags;
		texture->setFlags(flags);
	}
	if((flags & ANISOTROPY_BITS) && (flags & ANISOTROPY_BITS) != anisotropy_flags) {
		flags = (flags & ~ANISOTROPY_BITS) | anisotropy_flags;
		texture->setFlags(flags);
	}
}

void GLRenderState::setTexture(int stage,int unit,Texture *texture) {
	if(isTextureSlot(stage,unit) == 0) return;
	if(textures[stage][unit] == texture) return;
	int gl_unit = getUnit(stage,unit);
	// Past the device's units nothing is bound, but the slot is still recorded below.
	if(gl_unit < render->getMaxTextureUnits()) {
		glActiveTexture(GL_TEXTURE0 + gl_unit);
		if(texture) {
			update_texture(texture);
			static_cast<GLTexture*>(texture)->bind();
		} else {
			// The slot cannot be empty here: the new texture is null and differs from the cached
			// one.
			static_cast<GLTexture*>(textures[stage][unit])->unbind();
		}
	}
	textures[stage][unit] = texture;
}

/* Levels past the texture table or the implementation's units are left
 * unbound: the table has 16 units and the device may have fewer.
 */
void GLRenderState::setTextureClipmap(int,int unit,TextureClipmap *clipmap) {
	if(clipmap == nullptr) return;
	int num = clipmap->getNumTextures();
	for(int i = 0; i < num; i++) {
		int u = unit + i;
		// Levels take consecutive units: five levels from unit 13 fill 13, 14 and 15, and the loop
		// stops at 16.
		if(u < 0 || u >= NUM_UNITS || u >= render->getMaxTextureUnits()) break;
		Texture *texture = clipmap->getTexture(i);
		// The stage argument is ignored. Stage 4 starts at device unit 0, so u serves as both
		// table index and device unit.
		Texture *&cached = textures[4][u];
		// Unit 0 is bound again even on a match: clearTextures() leaves it active, so a bind made
		// outside this cache can land on it.
		if(u != 0 && cached == texture) continue;
		glActiveTexture(GL_TEXTURE0 + u);
		if(texture) {
			update_texture(texture);
			static_cast<GLTexture*>(texture)->bind();
		} else if(cached) {
			static_cast<GLTexture*>(cached)->unbind();
		}
		cached = texture;
	}
}
