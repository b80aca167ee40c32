/* Gui: the matrix stack, quad and line batches through Ffp.
 */

#include <math.h>

#include "base/Log.h"
#include "math/Transform.h"
#include "render/Ffp.h"
#include "gui/Gui.h"
#include "gui/GuiMaterialBase.h"

/******************************************************************************\
*
* Matrix stack
*
\******************************************************************************/

/*
 */
void Gui::send_transform() {
	const mat4 &m = matrices[num_matrices - 1];
	if(material) {
		material->setTransform(m);
	} else {
		Ffp *ffp = Ffp::get();
		if(ffp) ffp->setTransform(m.get());
	}
}

/*
 */
void Gui::push_matrix() {
	// a fixed array: a push past it would write outside
	if(num_matrices >= NUM_MATRICES) {
		Log::error("Gui::push_matrix(): stack overflow\n");
		return;
	}
	matrices[num_matrices] = matrices[num_matrices - 1];
	num_matrices++;
}

void Gui::pop_matrix() {
	if(num_matrices <= 1) {
		Log::error("Gui::pop_matrix(): stack underflow\n");
		return;
	}
	num_matrices--;
	if(matrices[num_matrices] != matrices[num_matrices - 1]) send_transform();
}

void Gui::mul_matrix(const mat4 &m) {
	mat4 &current = matrices[num_matrices - 1];
	current = current * m;
	send_transform();
}

void Gui::mul_translate_matrix(float x,float y) {
	if(fabsf(x) <= 1e-6f && fabsf(y) <= 1e-6f) return;
	mul_matrix(::translate(x,y,0.0f));
}

void Gui::mul_scale_matrix(float x,float y) {
	if(fabsf(1.0f - x) <= 1e-6f && fabsf(1.0f - y) <= 1e-6f) return;
	mul_matrix(::scale(x,y,1.0f));
}

/******************************************************************************\
*
* Quads
*
\******************************************************************************/

/*
 */
void Gui::render_quad_begin(Texture *texture) {
	(void)texture;
	Ffp *ffp = Ffp::get();
	if(ffp) ffp->beginTriangles();
}

void Gui::render_quad_end() {
	Ffp *ffp = Ffp::get();
	if(ffp) ffp->endTriangles();
}

void Gui::render_quad(float x0,float y0,float s0,float t0,const vec4 &c0,const vec4 &c1,float x1,float y1,float s1,float t1,const vec4 &c2,const vec4 &c3) {
	Ffp *ffp = Ffp::get();
	if(ffp == nullptr) return;
	ffp->addQuads(1);
	ffp->addVertex(x0,y0,0.0f);
	ffp->setTexCoord(s0,t0,0.0f,1.0f);
	ffp->setColor(c0.x,c0.y,c0.z,c0.w);
	ffp->addVertex(x0,y1,0.0f);
	ffp->setTexCoord(s0,t1,0.0f,1.0f);
	ffp->setColor(c1.x,c1.y,c1.z,c1.w);
	ffp->addVertex(x1,y1,0.0f);
	ffp->setTexCoord(s1,t1,0.0f,1.0f);
	ffp->setColor(c2.x,c2.y,c2.z,c2.w);
	ffp->addVertex(x1,y0,0.0f);
	ffp->setTexCoord(s1,t0,0.0f,1.0f);
	ffp->setColor(c3.x,c3.y,c3.z,c3.w);
}

void Gui::render_quad(const vec2 &p0,const vec4 &c0,const vec2 &p1,const vec4 &c1,const vec2 &p2,const vec4 &c2,const vec2 &p3,const vec4 &c3) {
	Ffp *ffp = Ffp::get();
	if(ffp == nullptr) return;
	ffp->addQuads(1);
	ffp->addVertex(p0.x,p0.y,0.0f);
	ffp->setColor(c0.x,c0.y,c0.z,c0.w);
	ffp->addVertex(p1.x,p1.y,0.0f);
	ffp->setColor(c1.x,c1.y,c1.z,c1.w);
	ffp->addVertex(p2.x,p2.y,0.0f);
	ffp->setColor(c2.x,c2.y,c2.z,c2.w);
	ffp->addVertex(p3.x,p3.y,0.0f);
	ffp->setColor(c3.x,c3.y,c3.z,c3.w);
}

/******************************************************************************\
*
* Lines
*
\******************************************************************************/

/*
 */
void Gui::render_line_begin() {
	Ffp *ffp = Ffp::get();
	if(ffp) ffp->beginLines();
}

void Gui::render_line_end() {
	Ffp *ffp = Ffp::get();
	if(ffp) ffp->endLines();
}

void Gui::render_line(float x0,float y0,const vec4 &c0,float x1,float y1,const vec4 &c1) {
	Ffp *ffp = Ffp::get();
	if(ffp == nullptr) return;
	ffp->addLines(1);
	ffp->addVertex(x0,y0,0.0f);
	ffp->setColor(c0.x,c0.y,c0.z,c0.w);
	ffp->addVertex(x1,y1,0.0f);
	ffp->setColor(c1.x,c1.y,c1.z,c1.w);
}

void Gui::render_line(const vec2 &p0,const vec4 &c0,const vec2 &p1,const vec4 &c1) {
	render_line(p0.x,p0.y,c0,p1.x,p1.y,c1);
}

void Gui::render_line(float x,float y,const vec4 &c) {
	Ffp *ffp = Ffp::get();
	if(ffp == nullptr) return;
	int num = ffp->getNumVertex();
	if(num > 0) ffp->addIndices(num - 1,num);
	ffp->addVertex(x,y,0.0f);
	ffp->setColor(c.x,c.y,c.z,c.w);
}

void Gui::render_line(const vec2 &p,const vec4 &c) {
	render_line(p.x,p.y,c);
}
