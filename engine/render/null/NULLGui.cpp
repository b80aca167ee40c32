/* NULLGui: the do-nothing fonts and textures.
 */

#include <string.h>

#include "gui/GuiMaterialBase.h"
#include "render/null/NULLFontTexture.h"
#include "render/null/NULLFontTTF.h"
#include "render/null/NULLGui.h"
#include "render/null/NULLTexture.h"

/*
 */
NULLGui::NULLGui() {
	load_resources();
}

NULLGui::NULLGui(const char *path) {
	// The path must be set before load_resources() runs, or the loading could not see it.
	setResourceName(path);
	load_resources();
}

NULLGui::~NULLGui() {
	
}

/*
 */
Font *NULLGui::create_font(const char *name) const {
	// The null test comes first because strstr() must not get a null pointer. The match is
	// case-sensitive and works anywhere in the name: "a.ttf.bak" makes a TrueType font, while
	// "a.Ttf" falls through to the texture font.
	if(name == nullptr || strstr(name,".ttf") || strstr(name,".TTF")) return new NULLFontTTF(name);
	return new NULLFontTexture(name);
}

Texture *NULLGui::create_texture(Image &image) const {
	// clamp S, T and R, linear filtering, anisotropy 16
	return new NULLTexture(image,0x81070);
}

/*
 */
void NULLGui::set_buffer_mask(int mask) {
	// Without a GUI material the mask is dropped, as no device state exists to hold it.
	GuiMaterialBase *material = getMaterial();
	if(material) material->setBufferMask(mask);
}

void NULLGui::set_blend_func(int src,int dest) {
	GuiMaterialBase *material = getMaterial();
	if(material) material->setBlendFunc(src,dest);
}

/*
 */
void NULLGui::stencil_begin() { }
void NULLGui::stencil_end() { }
void NULLGui::stencil_enable() { }
void NULLGui::stencil_disable() { }
void NULLGui::stencil_ref_incr_begin() { }
void NULLGui::stencil_ref_decr_begin() { }
void NULLGui::stencil_ref_end() { }
