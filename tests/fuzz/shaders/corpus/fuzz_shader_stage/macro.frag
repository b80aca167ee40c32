#define NAME sub/x.glsl
export NAME
#include "missing.h"
