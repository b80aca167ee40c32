/* Joint: the drawing the kinds share, the anchors with the ends' axes and
 * the frame of an angular limit.
 */

#include <math.h>

#include "math/Math.h"
#include "math/Transform.h"
#include "physics/joints/Joint.h"
#include "render/renderer/Visualizer.h"

// d0 and d1 are offsets from the anchors rather than unit directions, so the caller sets their
// drawn length; JointHinge passes each axis times its scale s.
void Joint::render_axes(Visualizer *visualizer,const vec3 &p0,const vec3 &p1,const vec3 &d0,const vec3 &d1,float ps0,float ps1,const vec4 &color) const {
	visualizer->renderPoint3D(p0,ps0,color);
	visualizer->renderPoint3D(p1,ps1,color);
	visualizer->renderPoint3D(p0 + d0,ps0,color);
	visualizer->renderPoint3D(p1 + d1,ps1,color);
	visualizer->renderLine3D(get_center_of_mass_0(),p0,color);
	visualizer->renderLine3D(get_center_of_mass_1(),p1,color);
	visualizer->renderLine3D(p0,p0 + d0,color);
	visualizer->renderLine3D(p1,p1 + d1,color);
}

mat4 Joint::get_limit_frame(const vec3 &p0,const vec3 &d0,float s) const {
	const mat4 &t0 = get_transform_0();
	vec3 z0 = t0.getColumn3(2) * s;
	// The scale cancels out, leaving the cosine between body 0's z and d0. Within about 0.08
	// degrees of parallel, z can't fix the roll about d0, so body 0's own frame moved to the
	// anchor serves instead.
	if(fabsf(dot(z0,d0)) * Math::rsqrtf(length2(z0) * length2(d0)) <= 0.999999f) return setTo(p0,p0 + d0,z0);
	return t0 * translate(getAnchor0());
}

// These marks turn with body 1 while the limit frame follows body 0, so they show the current
// angle against the range.
void Joint::render_limit_marks(Visualizer *visualizer,const vec3 &p1,float s,float ps,const vec4 &color) const {
	vec3 z1 = get_transform_1().getColumn3(2) * s;
	visualizer->renderPoint3D(p1 - z1,ps,color);
	visualizer->renderPoint3D(p1 + z1,ps,color);
	visualizer->renderLine3D(p1,p1 - z1,color);
	visualizer->renderLine3D(p1,p1 + z1,color);
}
