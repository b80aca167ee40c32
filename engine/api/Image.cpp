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
		virtual ~ImageInterface() {
			if(owned) delete image;
		}
		
		::Image *getImage() const { return image; }
		
		virtual int create2D(int width,int height,int format,int mipmaps) { return image->create2D(width,height,format,mipmaps,1); }
		virtual int create3D(int width,int height,int depth,int format,int mipmaps) { return image->create3D(width,height,depth,format,mipmaps,1); }
		virtual int createCube(int width,int height,int format,int mipmaps) { return image->createCube(width,height,format,mipmaps,1); }
		virtual int create2DArray(int width,int height,int layers,int format,int mipmaps) { return image->create2DArray(width,height,layers,format,mipmaps,1); }
		
		virtual int info(const char *name) { return image->info(name); }
		virtual int load(const char *name) { return image->load(name); }
		virtual int load(const char *name,int offset) { return image->load(name,offset); }
		virtual int save(const char *name) const { return image->save(name); }
		virtual void clear() { image->clear(); }
		virtual int isLoaded() const { return image->isLoaded(); }
		
		virtual int getType() const { return image->getType(); }
		virtual const char *getTypeName() const { return image->getTypeName(); }
		virtual int getFormat() const { return image->getFormat(); }
		virtual const char *getFormatName() const { return image->getFormatName(); }
		virtual int isRawFormat() const { return image->isRawFormat(); }
		virtual int isUCharFormat() const { return image->isUCharFormat(); }
		virtual int isUShortFormat() const { return image->isUShortFormat(); }
		virtual int isHalfFormat() const { return image->isHalfFormat(); }
		virtual int isFloatFormat() const { return image->isFloatFormat(); }
		virtual int isCombinedFormat() const { return image->isCombinedFormat(); }
		virtual int isCompressedFormat() const { return image->isCompressedFormat(); }
		
		virtual int getWidth(int level) const { return image->getWidth(level); }
		virtual int getHeight(int level) const { return image->getHeight(level); }
		virtual int getDepth(int level) const { return image->getDepth(level); }
		virtual int getNumMipmaps() const { return image->getNumMipmaps(); }
		virtual int getNumLayers() const { return image->getNumLayers(); }
		virtual size_t getSize() const { return image->getSize(); }
		virtual size_t getSize(int level) const { return image->getSize(level); }
		virtual size_t getOffset(int level) const { return image->getOffset(level); }
		virtual int getPixelSize() const { return image->getPixelSize(); }
		virtual int getBlockSize() const { return image->getBlockSize(); }
		
		virtual int set(int channel,int value) { return image->set(channel,value); }
		virtual int swap(int a,int b) { return image->swap(a,b); }
		virtual int copy(int dest,int src) { return image->copy(dest,src); }
		virtual int copy(Ptr<Image> src,int x,int y,int src_x,int src_y,int width,int height) {
			// an empty handle has no image to read from
			const ::Image *source = GetImageInterface(src.get());
			if(source == NULL) {
				::Log::error("Image::copy(): source image is NULL\n");
				return 0;
			}
			return image->copy(*source,x,y,src_x,src_y,width,height);
		}
		virtual int resize(int width,int height) { return image->resize(width,height); }
		virtual int rotate(int turns) { return image->rotate(turns); }
		virtual int blur(int radius) { return image->blur(radius); }
		virtual int flip() { return image->flip(); }
		virtual int expand() { return image->expand(); }
		virtual int normalize() { return image->normalize(); }
		virtual int extrude(int passes) { return image->extrude(passes); }
		virtual int createMipmaps(int filter,float gamma) { return image->createMipmaps(filter,gamma); }
		virtual int convertToType(int type) { return image->convertToType(type); }
		virtual int convertToFormat(int format) { return image->convertToFormat(format); }
		virtual int decombine() { return image->decombine(); }
		virtual int combine(int format) { return image->combine(format); }
		virtual int decompress() { return image->decompress(); }
		virtual int compress(int format) { return image->compress(format); }
		
		virtual int set2D(int x,int y,const Pixel &pixel) { return image->set2D(x,y,copy_engine(pixel)); }
		virtual int set2D(int x,int y,int r,int g,int b,int a) { return image->set2D(x,y,r,g,b,a); }
		virtual Pixel get2D(int x,int y) const { return copy_public(image->get2D(x,y)); }
		virtual Pixel get2D(float u,float v) const { return copy_public(image->get2D(u,v)); }
		virtual int set3D(int x,int y,int z,const Pixel &pixel) { return image->set3D(x,y,z,copy_engine(pixel)); }
		virtual int set3D(int x,int y,int z,int r,int g,int b,int a) { return image->set3D(x,y,z,r,g,b,a); }
		virtual Pixel get3D(int x,int y,int z) const { return copy_public(image->get3D(x,y,z)); }
		virtual Pixel get3D(float u,float v,float w) const { return copy_public(image->get3D(u,v,w)); }
		virtual int setCube(int x,int y,int face,const Pixel &pixel) { return image->setCube(x,y,face,copy_engine(pixel)); }
		virtual int setCube(int x,int y,int face,int r,int g,int b,int a) { return image->setCube(x,y,face,r,g,b,a); }
		virtual Pixel getCube(int x,int y,int face) const { return copy_public(image->getCube(x,y,face)); }
		virtual Pixel getCube(float u,float v,int face) const { return copy_public(image->getCube(u,v,face)); }
		virtual Pixel getCube(const float *direction) const { return copy_public(image->getCube(direction)); }
		virtual int set2DArray(int x,int y,int layer,const Pixel &pixel) { return image->set2DArray(x,y,layer,copy_engine(pixel)); }
		virtual int set2DArray(int x,int y,int layer,int r,int g,int b,int a) { return image->set2DArray(x,y,layer,r,g,b,a); }
		virtual Pixel get2DArray(int x,int y,int layer) const { return copy_public(image->get2DArray(x,y,layer)); }
		virtual Pixel get2DArray(float u,float v,int layer) const { return copy_public(image->get2DArray(u,v,layer)); }
		
		virtual unsigned char *getPixels2D(int level) { return image->getPixels2D(level); }
		virtual unsigned char *getPixels3D(int level) { return image->getPixels3D(level); }
		virtual unsigned char *getPixelsCube(int face,int level) { return image->getPixelsCube(face,level); }
		virtual unsigned char *getPixels2DArray(int layer,int level) { return image->getPixels2DArray(layer,level); }
		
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
	if(image == NULL) return NULL;
	return new ImageInterface(image,0);
}

// a host's own subclass has no engine image behind it
::Image *GetImageInterface(const Image *image) {
	const ImageInterface *i = dynamic_cast<const ImageInterface*>(image);
	return (i) ? i->getImage() : NULL;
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
