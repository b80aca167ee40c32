/* WidgetItemImage: the icon strip of the item widgets.
 */

#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetItemImage.h"

/*
 */
WidgetItemImage::WidgetItemImage() : resource(nullptr), texture(nullptr) {
	
}

WidgetItemImage::~WidgetItemImage() {
	delete texture;
}

/*
 */
void WidgetItemImage::setTexture(Gui *gui,const char *name) {
	texture_name = name ? name : "";
	// Setting one source clears the other two, so destroy() finds at most one to rebuild from.
	image.clear();
	resource = nullptr;
	delete texture;
	// Without a GUI the name is still kept, and a later destroy() with a GUI creates the texture.
	texture = (gui && name) ? gui->createTexture(name) : nullptr;
}

void WidgetItemImage::setImage(Gui *gui,const Image &i) {
	texture_name.clear();
	image = i;
	resource = nullptr;
	delete texture;
	texture = (gui && image.isLoaded()) ? gui->createTexture(image) : nullptr;
}

void WidgetItemImage::setResource(Gui *gui,const char **r) {
	texture_name.clear();
	image.clear();
	// Only the pointer is kept and destroy() reads it again, so the array must outlive this
	// object.
	resource = r;
	delete texture;
	texture = (gui && r) ? gui->createTexture(r) : nullptr;
}

void WidgetItemImage::destroy(Gui *gui) {
	if(texture) texture->destroy();
	delete texture;
	texture = nullptr;
	if(gui == nullptr) return;
	if(texture_name.size()) texture = gui->createTexture(texture_name.get());
	else if(image.isLoaded()) texture = gui->createTexture(image);
	else if(resource) texture = gui->createTexture(resource);
}

/*
 */
int WidgetItemImage::getWidth() const {
	return texture ? texture->getWidth() : 0;
}

int WidgetItemImage::getNumCells() const {
	// Also keeps a zero width out of the division below.
	if(texture == nullptr || texture->getWidth() < 1) return 1;
	// Whole cells only: 16 x 70 gives 4 and the last 6 rows are ignored, while 64 x 16 gives 0,
	// raised to 1.
	int n = texture->getHeight() / texture->getWidth();
	return (n < 1) ? 1 : n;
}

int WidgetItemImage::getRowHeight(int font_size) const {
	int h = getWidth();
	if(h < font_size) h = font_size;
	// rows divide mouse positions: never 0
	return (h < 1) ? 1 : h;
}
