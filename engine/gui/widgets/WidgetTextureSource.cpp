/* WidgetTextureSource: textures made from names, images and resources.
 */

#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetTextureSource.h"
#include "script/Interpreter.h"

/*
 */
WidgetTextureSource::WidgetTextureSource() : resource(nullptr), texture(nullptr), owned(0) {
	
}

WidgetTextureSource::~WidgetTextureSource() {
	// scripts reach the image of a sprite layer or an icon: their values
	// read as null once the layer or the widget is gone
	Interpreter::removeExternObject(&image);
	release();
}

// copies describe the source only: a texture has one owner
WidgetTextureSource::WidgetTextureSource(const WidgetTextureSource &s) : name(s.name), image(s.image),
	resource(s.resource), texture(nullptr), owned(0) {
	
}

WidgetTextureSource &WidgetTextureSource::operator=(const WidgetTextureSource &s) {
	if(this == &s) return *this;
	release();
	name = s.name;
	image = s.image;
	resource = s.resource;
	return *this;
}

/*
 */
void WidgetTextureSource::release() {
	if(owned && texture) delete texture;
	texture = nullptr;
	owned = 0;
}

void WidgetTextureSource::setTexture(Gui *gui,const char *n) {
	release();
	name = n ? n : "";
	image.clear();
	resource = nullptr;
	// any name, the empty one too, is a file: one that does not load shows
	// the Gui's placeholder; only a null name shows nothing
	if(gui) texture = gui->createTexture(n ? name.get() : nullptr);
	owned = 1;
}

void WidgetTextureSource::setImage(Gui *gui,const Image &i,int refill) {
	name.clear();
	if(&i != &image) image = i;
	resource = nullptr;
	if(refill && texture && owned) {
		// a picture changing every frame costs an upload, not a texture
		texture->setImage(image);
	} else {
		if(owned && texture) delete texture;
		texture = nullptr;
		if(gui && image.isLoaded()) texture = gui->createTexture(image);
	}
	owned = 1;
}

void WidgetTextureSource::setResource(Gui *gui,const char **r) {
	release();
	name.clear();
	image.clear();
	resource = r;
	if(gui) texture = gui->createTexture(r);
	owned = 1;
}

void WidgetTextureSource::setRender(Texture *t) {
	release();
	name.clear();
	image.clear();
	resource = nullptr;
	texture = t;
	owned = 0;
}

void WidgetTextureSource::destroy(Gui *gui) {
	if(owned && texture) {
		texture->destroy();
		delete texture;
	}
	texture = nullptr;
	owned = 0;
	if(gui == nullptr) return;
	if(name.size()) texture = gui->createTexture(name.get());
	else if(image.isLoaded()) texture = gui->createTexture(image);
	else if(resource) texture = gui->createTexture(resource);
	else return;
	owned = 1;
}
