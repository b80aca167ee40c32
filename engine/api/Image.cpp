/* Velmora::ImageInterface: the public image over the engine's own.
 */

#include <string.h>

#include "base/Log.h"
#include "image/Image.h"
#include "api/Image.h"

namespace Velmora {

static_assert(sizeof(::Image::Pixel) == sizeof(Image::Pixel),"both pixels are four 32-bit channels");

// pixels cross as their sixteen bytes: the channel words keep their meaning
static inline ::Image::Pixel copy_engine(const Image::Pixel &p) {
	::Image::Pixel ret;
	memcpy(ret.iv,p.iv,sizeof(ret.iv));
	return ret;
}

static inline Image::Pixel copy_public(const ::Image::Pixel &p) {
	Image::Pixel ret;
	memcpy(ret.iv,p.iv,sizeof(ret.iv));
	return ret;
}

/******************************************************************************\
*
* ImageInterface
*
\******************************************************************************/

/*
 */
class ImageInterface : public Image {
		
	public:
		
		ImageInterface(::Image *image,int owned) : owned(owned), image(image) { }
		~ImageInterface() override {
			if(owned) delete image;
		}
		
		::Image *getImage() const { return image; }
		
		int create2D(int width,int height,int format,int mipmaps) override { return image->create2D(width,height,format,mipmaps,1); }
		int create3D(int width,int height,int depth,int format,int mipmaps) override { return image->create3D(width,height,depth,format,mipmaps,1); }
		int createCube(int width,int height,int format,int mipmaps) override { return image->createCube(width,height,format,mipmaps,1); }
		int create2DArray(int width,int height,int layers,int format,int mipmaps) override { return image->create2DArray(width,height,layers,format,mipmaps,1); }
		
		int info(const char *name) override { return image->info(name); }
		int load(const char *name) override { return image->load(name); }
		int load(const char *name,int offset) override { return image->load(name,offset); }
		int save(const char *name) const override { return image->save(name); }
		void clear() override { image->clear(); }
		int isLoaded() const override { return image->isLoaded(); }
		
		int getType() const override { return image->getType(); }
		const char *getTypeName() const override { return image->getTypeName(); }
		int getFormat() const override { return image->getFormat(); }
		const char *getFormatName() const override { return image->getFormatName(); }
		int isRawFormat() const override { return image->isRawFormat(); }
		int isUCharFormat() const override { return image->isUCharFormat(); }
		int isUShortFormat() const override { return image->isUShortFormat(); }
		int isHalfFormat() const override { return image->isHalfFormat(); }
		int isFloatFormat() const override { return image->isFloatFormat(); }
		int isCombinedFormat() const override { return image->isCombinedFormat(); }
		int isCompressedFormat() const override { return image->isCompressedFormat(); }
		
		int getWidth(int level) const override { return image->getWidth(level); }
		int getHeight(int level) const override { return image->getHeight(level); }
		int getDepth(int level) const override { return image->getDepth(level); }
		int getNumMipmaps() const override { return image->getNumMipmaps(); }
		int getNumLayers() const override { return image->getNumLayers(); }
		size_t getSize() const override { return image->getSize(); }
		size_t getSize(int level) const override { return image->getSize(level); }
		size_t getOffset(int level) const override { return image->getOffset(level); }
		int getPixelSize() const override { return image->getPixelSize(); }
		int getBlockSize() const override { return image->getBlockSize(); }
		
		int set(int channel,int value) override { return image->set(channel,value); }
		int swap(int a,int b) override { return image->swap(a,b); }
		int copy(int dest,int src) override { return image->copy(dest,src); }
		int copy(Ptr<Image> src,int x,int y,int src_x,int src_y,int width,int height) override {
			// an empty handle has no image to read from
			const ::Image *source = GetImageInterface(src.get());
			if(source == nullptr) {
				::Log::error("Image::copy(): source image is NULL\n");
				return 0;
			}
			return image->copy(*source,x,y,src_x,src_y,width,height);
		}
		int resize(int width,int height) override { return image->resize(width,height); }
		int rotate(int turns) override { return image->rotate(turns); }
		int blur(int radius) override { return image->blur(radius); }
		int flip() override { return image->flip(); }
		int expand() override { return image->expand(); }
		int normalize() override { return image->normalize(); }
		int extrude(int passes) override { return image->extrude(passes); }
		int createMipmaps(int filter,float gamma) override { return image->createMipmaps(filter,gamma); }
		int convertToType(int type) override { return image->convertToType(type); }
		int convertToFormat(int format) override { return image->convertToFormat(format); }
		int decombine() override { return image->decombine(); }
		int combine(int format) override { return image->combine(format); }
		int decompress() override { return image->decompress(); }
		int compress(int format) override { return image->compress(format); }
		
		int set2D(int x,int y,const Pixel &pixel) override { return image->set2D(x,y,copy_engine(pixel)); }
		int set2D(int x,int y,int r,int g,int b,int a) override { return image->set2D(x,y,r,g,b,a); }
		Pixel get2D(int x,int y) const override { return copy_public(image->get2D(x,y)); }
		Pixel get2D(float u,float v) const override { return copy_public(image->get2D(u,v)); }
		int set3D(int x,int y,int z,const Pixel &pixel) override { return image->set3D(x,y,z,copy_engine(pixel)); }
		int set3D(int x,int y,int z,int r,int g,int b,int a) override { return image->set3D(x,y,z,r,g,b,a); }
		Pixel get3D(int x,int y,int z) const override { return copy_public(image->get3D(x,y,z)); }
		Pixel get3D(float u,float v,float w) const override { return copy_public(image->get3D(u,v,w)); }
		int setCube(int x,int y,int face,const Pixel &pixel) override { return image->setCube(x,y,face,copy_engine(pixel)); }
		int setCube(int x,int y,int face,int r,int g,int b,int a) override { return image->setCube(x,y,face,r,g,b,a); }
		Pixel getCube(int x,int y,int face) const override { return copy_public(image->getCube(x,y,face)); }
		Pixel getCube(float u,float v,int face) const override { return copy_public(image->getCube(u,v,face)); }
		Pixel getCube(const float *direction) const override { return copy_public(image->getCube(direction)); }
		int set2DArray(int x,int y,int layer,const Pixel &pixel) override { return image->set2DArray(x,y,layer,copy_engine(pixel)); }
		int set2DArray(int x,int y,int layer,int r,int g,int b,int a) override { return image->set2DArray(x,y,layer,r,g,b,a); }
		Pixel get2DArray(int x,int y,int layer) const override { return copy_public(image->get2DArray(x,y,layer)); }
		Pixel get2DArray(float u,float v,int layer) const override { return copy_public(image->get2DArray(u,v,layer)); }
		
		unsigned char *getPixels2D(int level) override { return image->getPixels2D(level); }
		unsigned char *getPixels3D(int level) override { return image->getPixels3D(level); }
		unsigned char *getPixelsCube(int face,int level) override { return image->getPixelsCube(face,level); }
		unsigned char *getPixels2DArray(int layer,int level) override { return image->getPixels2DArray(layer,level); }
		
	private:
		
		ImageInterface(const ImageInterface&) = delete;
		ImageInterface &operator=(const ImageInterface&) = delete;
		
		int owned;
		::Image *image;
};

/******************************************************************************\
*
* Image
*
\******************************************************************************/

/*
 */
Image::~Image() {
	
}

Image *Image::create_image() {
	return new ImageInterface(new ::Image(),1);
}

// a file that can't be read leaves the image empty, as the engine's does
Image *Image::create_image(const char *name) {
	return new ImageInterface(new ::Image(name),1);
}

void Image::release(Image *image) {
	delete image;
}

/*
 */
Image *MakeImageInterface(::Image *image) {
	if(image == nullptr) return nullptr;
	return new ImageInterface(image,0);
}

// a host's own subclass has no engine image behind it
::Image *GetImageInterface(const Image *image) {
	const ImageInterface *i = dynamic_cast<const ImageInterface*>(image);
	return (i) ? i->getImage() : nullptr;
}

/*
 */
int operator==(const Image &a,const Image &b) {
	return (GetImageInterface(&a) == GetImageInterface(&b));
}

int operator!=(const Image &a,const Image &b) {
	return (GetImageInterface(&a) != GetImageInterface(&b));
}

} /* namespace Velmora */
