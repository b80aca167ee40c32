/* The whole math library in one include.
 */

#ifndef __VELMORA_MATHLIB_H__
#define __VELMORA_MATHLIB_H__

#include "math/Math.h"
#include "math/Half.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "math/DVec.h"
#include "math/IVec.h"
#include "math/HVec.h"
#include "math/Mat2.h"
#include "math/Mat3.h"
#include "math/Quat.h"
#include "math/Mat4.h"
#include "math/Transform.h"
#include "math/Geometry.h"

#endif /* __VELMORA_MATHLIB_H__ */
