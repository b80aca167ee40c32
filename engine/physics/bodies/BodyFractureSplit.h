/* BodyFractureSplit: the weld of a cut's border points.
 *
 * Cut points within a millionth in every coordinate are one, and so is every
 * chain of them: a crossing within a millionth of two others that are not
 * within it of each other must join both, or the cap's border breaks there.
 * The points of a chain become its first in input order; remap gets each
 * point's distinct index, in order of first use. Returns the distinct count.
 * The normal is the cut plane's; comparisons, when given, gets the number of
 * point pairs the weld compared.
 */

#ifndef __VELMORA_BODY_FRACTURE_SPLIT_H__
#define __VELMORA_BODY_FRACTURE_SPLIT_H__

#include "objects/ObjectMeshDynamic.h"

int BodyFractureWeldCutPoints(ObjectMeshDynamic::RenderVertex *points,int num,int *remap,const vec3 &normal,long long *comparisons = nullptr);

#endif /* __VELMORA_BODY_FRACTURE_SPLIT_H__ */
