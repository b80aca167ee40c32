/* The script class "Image".
 *
 * Scripts see colours as vec4 floats; the pixel members convert them to and
 * from the stored channel values of the image's format.
 */

#include "image/Image.h"
#include "math/Half.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternClass.h"
#include "script/library/LibraryClasses.h"

namespace {

/******************************************************************************\
*
* Pixel conversion
*
\******************************************************************************/

/*
 */
int clamp_channel(float value,float scale) {
	if(value > 1.0f) value = 1.0f;
	if(!(value >= 0.0f)) value = 0.0f;
	return (int)(value * scale);
}

Image::Pixel vec4_to_pixel(const Image *image,const vec4 &c) {
	Image::Pixel p;
	int format = image->getFormat();
	if(Image::isUCharFormat(format)) {
		for(int i = 0; i < 4; i++) p.iv[i] = clamp_channel(c.v[i],255.0f);
	} else if(Image::isUShortFormat(format)) {
		for(int i = 0; i < 4; i++) p.iv[i] = clamp_channel(c.v[i],65535.0f);
	} else if(Image::isHalfFormat(format)) {
		for(int i = 0; i < 4; i++) p.iv[i] = half(c.v[i]).h;
	} else if(Image::isFloatFormat(format)) {
		for(int i = 0; i < 4; i++) p.fv[i] = c.v[i];
	} else {
		Interpreter::error("Image::vec4_to_pixel(): unknown image format \"%s\"\n",image->getFormatName());
	}
	return p;
}

vec4 pixel_to_vec4(const Image *image,const Image::Pixel &p) {
	vec4 ret;
	int format = image->getFormat();
	if(Image::isUCharFormat(format)) {
		for(int i = 0; i < 4; i++) ret.v[i] = p.iv[i] * (1.0f / 255.0f);
	} else if(Image::isUShortFormat(format)) {
		for(int i = 0; i < 4; i++) ret.v[i] = p.iv[i] * (1.0f / 65535.0f);
	} else if(Image::isHalfFormat(format)) {
		for(int i = 0; i < 4; i++) ret.v[i] = half::fromBits((unsigned short)p.iv[i]).getFloat();
	} else if(Image::isFloatFormat(format)) {
		for(int i = 0; i < 4; i++) ret.v[i] = p.fv[i];
	} else {
		Interpreter::error("Image::pixel_to_vec4(): unknown image format \"%s\"\n",image->getFormatName());
	}
	return ret;
}

/* Without pixels the coordinates would wrap around a size of 0.
 */
void check_loaded(const Image *image,const char *func) {
	if(image->isLoaded() == 0) Interpreter::error("Image::%s(): image is not loaded\n",func);
}

/******************************************************************************\
*
* Pixel members
*
\******************************************************************************/

/*
 */
void image_set_2d(Image *image,int x,int y,const vec4 &c) {
	check_loaded(image,"set2D");
	image->set2D(x,y,vec4_to_pixel(image,c));
}
void image_set_2d_rgba(Image *image,int x,int y,float r,float g,float b,float a) {
	image_set_2d(image,x,y,vec4(r,g,b,a));
}

void image_set_3d(Image *image,int x,int y,int z,const vec4 &c) {
	check_loaded(image,"set3D");
	image->set3D(x,y,z,vec4_to_pixel(image,c));
}
void image_set_3d_rgba(Image *image,int x,int y,int z,float r,float g,float b,float a) {
	image_set_3d(image,x,y,z,vec4(r,g,b,a));
}

void image_set_cube(Image *image,int x,int y,int face,const vec4 &c) {
	check_loaded(image,"setCube");
	image->setCube(x,y,face,vec4_to_pixel(image,c));
}
void image_set_cube_rgba(Image *image,int x,int y,int face,float r,float g,float b,float a) {
	image_set_cube(image,x,y,face,vec4(r,g,b,a));
}

void image_set_2d_array(Image *image,int x,int y,int layer,const vec4 &c) {
	check_loaded(image,"set2DArray");
	image->set2DArray(x,y,layer,vec4_to_pixel(image,c));
}
void image_set_2d_array_rgba(Image *image,int x,int y,int layer,float r,float g,float b,float a) {
	image_set_2d_array(image,x,y,layer,vec4(r,g,b,a));
}

/*
 */
int is_int(const Variable &v) { return (v.getType() == VARIABLE_INT); }
int is_float(const Variable &v) { return (v.getType() == VARIABLE_FLOAT); }

vec4 image_get_2d(Image *image,const Variable &x,const Variable &y) {
	if(is_int(x) && is_int(y)) {
		check_loaded(image,"get2D");
		return pixel_to_vec4(image,image->get2D(x.getInt(),y.getInt()));
	}
	if(is_float(x) && is_float(y)) {
		check_loaded(image,"get2D");
		return pixel_to_vec4(image,image->get2D(x.getFloat(),y.getFloat()));
	}
	Interpreter::error("Image::get2D(): unknown type of arguments (%s,%s)\n",x.getTypeName().get(),y.getTypeName().get());
}

vec4 image_get_3d(Image *image,const Variable &x,const Variable &y,const Variable &z) {
	if(is_int(x) && is_int(y) && is_int(z)) {
		check_loaded(image,"get3D");
		return pixel_to_vec4(image,image->get3D(x.getInt(),y.getInt(),z.getInt()));
	}
	if(is_float(x) && is_float(y) && is_float(z)) {
		check_loaded(image,"get3D");
		return pixel_to_vec4(image,image->get3D(x.getFloat(),y.getFloat(),z.getFloat()));
	}
	Interpreter::error("Image::get3D(): unknown type of arguments (%s,%s,%s)\n",x.getTypeName().get(),y.getTypeName().get(),z.getTypeName().get());
}

vec4 image_get_cube(Image *image,const Variable &x,const Variable &y,int face) {
	if(is_int(x) && is_int(y)) {
		check_loaded(image,"getCube");
		return pixel_to_vec4(image,image->getCube(x.getInt(),y.getInt(),face));
	}
	if(is_float(x) && is_float(y)) {
		check_loaded(image,"getCube");
		return pixel_to_vec4(image,image->getCube(x.getFloat(),y.getFloat(),face));
	}
	Interpreter::error("Image::getCube(): unknown type of arguments (%s,%s)\n",x.getTypeName().get(),y.getTypeName().get());
}

vec4 image_get_cube_direction(Image *image,const vec3 &direction) {
	check_loaded(image,"getCube");
	return pixel_to_vec4(image,image->getCube(direction.v));
}

vec4 image_get_2d_array(Image *image,const Variable &x,const Variable &y,int layer) {
	if(is_int(x) && is_int(y)) {
		check_loaded(image,"get2DArray");
		return pixel_to_vec4(image,image->get2DArray(x.getInt(),y.getInt(),layer));
	}
	if(is_float(x) && is_float(y)) {
		check_loaded(image,"get2DArray");
		return pixel_to_vec4(image,image->get2DArray(x.getFloat(),y.getFloat(),layer));
	}
	Interpreter::error("Image::get2DArray(): unknown type of arguments (%s,%s)\n",x.getTypeName().get(),y.getTypeName().get());
}

} // namespace

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

/*
 */
void InterpreterLibraryImageClass(Interpreter *interpreter) {
	ExternClass<Image> *c = MakeExternClass<Image>();
	c->add_constructor(MakeExternClassConstructor<Image>());
	c->add_constructor(MakeExternClassConstructor<Image,const char*>());
	c->addFunction("create2D",&Image::create2D,",,,1,1");
	c->addFunction("create3D",&Image::create3D,",,,,1,1");
	c->addFunction("createCube",&Image::createCube,",,,1,1");
	c->addFunction("create2DArray",&Image::create2DArray,",,,,1,1");
	c->addFunction("info",&Image::info);
	c->addFunction("load",static_cast<int (Image::*)(const char*)>(&Image::load));
	c->addFunction("load",static_cast<int (Image::*)(const char*,int)>(&Image::load));
	c->addFunction("save",&Image::save);
	c->addFunction("clear",&Image::clear);
	c->addFunction("isLoaded",&Image::isLoaded);
	c->addFunction("getType",&Image::getType);
	c->addFunction("getTypeName",static_cast<const char *(Image::*)() const>(&Image::getTypeName));
	c->addFunction("getFormat",&Image::getFormat);
	c->addFunction("getFormatName",static_cast<const char *(Image::*)() const>(&Image::getFormatName));
	c->addFunction("isRawFormat",static_cast<int (Image::*)() const>(&Image::isRawFormat));
	c->addFunction("isUCharFormat",static_cast<int (Image::*)() const>(&Image::isUCharFormat));
	c->addFunction("isUShortFormat",static_cast<int (Image::*)() const>(&Image::isUShortFormat));
	c->addFunction("isHalfFormat",static_cast<int (Image::*)() const>(&Image::isHalfFormat));
	c->addFunction("isFloatFormat",static_cast<int (Image::*)() const>(&Image::isFloatFormat));
	c->addFunction("isCombinedFormat",static_cast<int (Image::*)() const>(&Image::isCombinedFormat));
	c->addFunction("isCompressedFormat",static_cast<int (Image::*)() const>(&Image::isCompressedFormat));
	c->addFunction("getWidth",&Image::getWidth,"0");
	c->addFunction("getHeight",&Image::getHeight,"0");
	c->addFunction("getDepth",&Image::getDepth,"0");
	c->addFunction("getNumMipmaps",&Image::getNumMipmaps);
	c->addFunction("getNumLayers",&Image::getNumLayers);
	c->addFunction("set",static_cast<int (Image::*)(int,int)>(&Image::set));
	c->addFunction("swap",&Image::swap);
	c->addFunction("copy",static_cast<int (Image::*)(int,int)>(&Image::copy));
	c->addFunction("copy",static_cast<int (Image::*)(const Image&,int,int,int,int,int,int)>(&Image::copy));
	c->addFunction("resize",&Image::resize);
	c->addFunction("rotate",&Image::rotate);
	c->addFunction("blur",&Image::blur);
	c->addFunction("flip",&Image::flip);
	c->addFunction("expand",&Image::expand);
	c->addFunction("normalize",&Image::normalize);
	c->addFunction("extrude",&Image::extrude);
	c->addFunction("createMipmaps",&Image::createMipmaps,"IMAGE_FILTER_BOX,1.0");
	c->addFunction("convertToType",&Image::convertToType);
	c->addFunction("convertToFormat",&Image::convertToFormat,",0");
	c->addFunction("decombine",&Image::decombine);
	c->addFunction("combine",&Image::combine,"-1");
	c->addFunction("decompress",&Image::decompress);
	c->addFunction("compress",&Image::compress,"-1");
	c->add_function("set2D",MakeExternClassFunction<Image>(image_set_2d));
	c->add_function("set2D",MakeExternClassFunction<Image>(image_set_2d_rgba,",,0,0,0,1"));
	c->add_function("get2D",MakeExternClassFunction<Image>(image_get_2d));
	c->add_function("set3D",MakeExternClassFunction<Image>(image_set_3d));
	c->add_function("set3D",MakeExternClassFunction<Image>(image_set_3d_rgba,",,,0,0,0,1"));
	c->add_function("get3D",MakeExternClassFunction<Image>(image_get_3d));
	c->add_function("setCube",MakeExternClassFunction<Image>(image_set_cube));
	c->add_function("setCube",MakeExternClassFunction<Image>(image_set_cube_rgba,",,,0,0,0,1"));
	c->add_function("getCube",MakeExternClassFunction<Image>(image_get_cube));
	c->add_function("getCube",MakeExternClassFunction<Image>(image_get_cube_direction));
	c->add_function("set2DArray",MakeExternClassFunction<Image>(image_set_2d_array));
	c->add_function("set2DArray",MakeExternClassFunction<Image>(image_set_2d_array_rgba,",,,0,0,0,1"));
	c->add_function("get2DArray",MakeExternClassFunction<Image>(image_get_2d_array));
	interpreter->addExternClass("Image",c);
}
