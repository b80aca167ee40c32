/* GLTypes: the OpenGL and GLX types and enumerants the back end uses.
 *
 * The library is opened at run time and never linked, so the back end keeps
 * its own declarations instead of the system's headers, whose prototypes
 * would clash with the entry-point pointers of the same names.
 */

#ifndef __VELMORA_GL_TYPES_H__
#define __VELMORA_GL_TYPES_H__

#include <stddef.h>
#include <stdint.h>

typedef unsigned int GLenum;
typedef unsigned char GLboolean;
typedef unsigned int GLbitfield;
typedef signed char GLbyte;
typedef short GLshort;
typedef int GLint;
typedef int GLsizei;
typedef unsigned char GLubyte;
typedef unsigned short GLushort;
typedef unsigned int GLuint;
typedef float GLfloat;
typedef float GLclampf;
typedef double GLdouble;
typedef double GLclampd;
typedef char GLchar;
typedef ptrdiff_t GLintptr;
typedef ptrdiff_t GLsizeiptr;
typedef int64_t GLint64;
typedef uint64_t GLuint64;

// GLX, with the X types it needs kept opaque: the display is Xlib's own
// struct, a visual description is passed as a plain pointer
struct _XDisplay;
typedef struct _XDisplay Display;
typedef struct __GLXcontextRec *GLXContext;
typedef struct __GLXFBConfigRec *GLXFBConfig;
typedef unsigned long GLXDrawable;
typedef unsigned long GLXPbuffer;
typedef void (*GLProcAddress)();

enum {
	GLX_RGBA = 4,
	GLX_DOUBLEBUFFER = 5,
	GLX_RED_SIZE = 8,
	GLX_GREEN_SIZE = 9,
	GLX_BLUE_SIZE = 10,
	GLX_ALPHA_SIZE = 11,
	GLX_DEPTH_SIZE = 12,
	GLX_STENCIL_SIZE = 13,
	GLX_SAMPLE_BUFFERS = 100000,
	GLX_SAMPLES = 100001,
};

enum {
	GL_FALSE = 0,
	GL_TRUE = 1,
	
	// primitives
	GL_POINTS = 0x0000,
	GL_LINES = 0x0001,
	GL_TRIANGLES = 0x0004,
	GL_PATCHES = 0x000E,
	
	// errors
	GL_NO_ERROR = 0,
	GL_INVALID_ENUM = 0x0500,
	GL_INVALID_VALUE = 0x0501,
	GL_INVALID_OPERATION = 0x0502,
	GL_STACK_OVERFLOW = 0x0503,
	GL_STACK_UNDERFLOW = 0x0504,
	GL_OUT_OF_MEMORY = 0x0505,
	GL_INVALID_FRAMEBUFFER_OPERATION = 0x0506,
	
	// buffers to clear
	GL_DEPTH_BUFFER_BIT = 0x0100,
	GL_STENCIL_BUFFER_BIT = 0x0400,
	GL_COLOR_BUFFER_BIT = 0x4000,
	
	// state
	GL_NEVER = 0x0200,
	GL_LESS = 0x0201,
	GL_EQUAL = 0x0202,
	GL_LEQUAL = 0x0203,
	GL_GREATER = 0x0204,
	GL_NOTEQUAL = 0x0205,
	GL_GEQUAL = 0x0206,
	GL_ALWAYS = 0x0207,
	GL_FRONT = 0x0404,
	GL_BACK = 0x0405,
	GL_CULL_FACE = 0x0B44,
	GL_DEPTH_TEST = 0x0B71,
	GL_VIEWPORT = 0x0BA2,
	GL_BLEND = 0x0BE2,
	GL_SCISSOR_TEST = 0x0C11,
	GL_MULTISAMPLE = 0x809D,
	GL_TEXTURE_BIT = 0x00040000,
	
	// strings
	GL_VENDOR = 0x1F00,
	GL_RENDERER = 0x1F01,
	GL_VERSION = 0x1F02,
	GL_EXTENSIONS = 0x1F03,
	GL_SHADING_LANGUAGE_VERSION = 0x8B8C,
	
	// data types
	GL_BYTE = 0x1400,
	GL_UNSIGNED_BYTE = 0x1401,
	GL_SHORT = 0x1402,
	GL_UNSIGNED_SHORT = 0x1403,
	GL_INT = 0x1404,
	GL_UNSIGNED_INT = 0x1405,
	GL_FLOAT = 0x1406,
	GL_HALF_FLOAT = 0x140B,
	
	// pixel formats
	GL_RED = 0x1903,
	GL_GREEN = 0x1904,
	GL_BLUE = 0x1905,
	GL_ALPHA = 0x1906,
	GL_RGB = 0x1907,
	GL_RGBA = 0x1908,
	GL_LUMINANCE = 0x1909,
	GL_LUMINANCE_ALPHA = 0x190A,
	GL_DEPTH_COMPONENT = 0x1902,
	GL_PACK_ALIGNMENT = 0x0D05,
	GL_UNPACK_ALIGNMENT = 0x0CF5,
	
	// buffer objects
	GL_ARRAY_BUFFER = 0x8892,
	GL_ELEMENT_ARRAY_BUFFER = 0x8893,
	GL_UNIFORM_BUFFER = 0x8A11,
	GL_STREAM_DRAW = 0x88E0,
	GL_STATIC_DRAW = 0x88E4,
	GL_DYNAMIC_DRAW = 0x88E8,
	GL_MAP_READ_BIT = 0x0001,
	GL_MAP_WRITE_BIT = 0x0002,
	GL_MAP_INVALIDATE_RANGE_BIT = 0x0004,
	GL_MAP_INVALIDATE_BUFFER_BIT = 0x0008,
	GL_MAP_FLUSH_EXPLICIT_BIT = 0x0010,
	GL_MAP_UNSYNCHRONIZED_BIT = 0x0020,
	
	// shaders and programs
	GL_FRAGMENT_SHADER = 0x8B30,
	GL_VERTEX_SHADER = 0x8B31,
	GL_GEOMETRY_SHADER = 0x8DD9,
	GL_TESS_EVALUATION_SHADER = 0x8E87,
	GL_TESS_CONTROL_SHADER = 0x8E88,
	GL_COMPILE_STATUS = 0x8B81,
	GL_LINK_STATUS = 0x8B82,
	GL_VALIDATE_STATUS = 0x8B83,
	GL_INFO_LOG_LENGTH = 0x8B84,
	GL_ACTIVE_UNIFORMS = 0x8B86,
	GL_ACTIVE_UNIFORM_MAX_LENGTH = 0x8B87,
	GL_CURRENT_PROGRAM = 0x8B8D,
	
	// uniform types
	GL_FLOAT_VEC2 = 0x8B50,
	GL_FLOAT_VEC3 = 0x8B51,
	GL_FLOAT_VEC4 = 0x8B52,
	GL_INT_VEC2 = 0x8B53,
	GL_INT_VEC3 = 0x8B54,
	GL_INT_VEC4 = 0x8B55,
	GL_BOOL = 0x8B56,
	GL_BOOL_VEC2 = 0x8B57,
	GL_BOOL_VEC3 = 0x8B58,
	GL_BOOL_VEC4 = 0x8B59,
	GL_FLOAT_MAT2 = 0x8B5A,
	GL_FLOAT_MAT3 = 0x8B5B,
	GL_FLOAT_MAT4 = 0x8B5C,
	
	GL_UNSIGNED_INT_VEC2 = 0x8DC6,
	GL_UNSIGNED_INT_VEC3 = 0x8DC7,
	GL_UNSIGNED_INT_VEC4 = 0x8DC8,
	
	// uniform blocks
	GL_ACTIVE_UNIFORM_BLOCKS = 0x8A36,
	GL_UNIFORM_TYPE = 0x8A37,
	GL_UNIFORM_SIZE = 0x8A38,
	GL_UNIFORM_OFFSET = 0x8A3B,
	GL_UNIFORM_BLOCK_DATA_SIZE = 0x8A40,
	GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS = 0x8A42,
	GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES = 0x8A43,
	
	// textures
	GL_TEXTURE_1D = 0x0DE0,
	GL_TEXTURE_2D = 0x0DE1,
	GL_TEXTURE_3D = 0x806F,
	GL_TEXTURE_CUBE_MAP = 0x8513,
	GL_TEXTURE_CUBE_MAP_POSITIVE_X = 0x8515,
	GL_TEXTURE_2D_ARRAY = 0x8C1A,
	GL_TEXTURE0 = 0x84C0,
	GL_TEXTURE_2D_MULTISAMPLE = 0x9100,
	
	// queries
	GL_SAMPLES_PASSED = 0x8914,
	GL_QUERY_RESULT = 0x8866,
	GL_QUERY_RESULT_AVAILABLE = 0x8867,
};

#endif /* __VELMORA_GL_TYPES_H__ */
