/* NULLFfp: the immediate-mode drawer of the do-nothing back end.
 *
 * Batches are queued by the Ffp base as usual and dropped at the end; only
 * the enabled switch and the transform are remembered.
 */

#ifndef __VELMORA_NULL_FFP_H__
#define __VELMORA_NULL_FFP_H__

#include "render/Ffp.h"

/*
 */
class NULLFfp : public Ffp {
	public:
		NULLFfp();
		virtual ~NULLFfp();
		
		virtual int isEnabled() const;
		// any mode enables
		virtual void enable(int mode);
		virtual void disable();
		
		// no projection is computed: the transform becomes all zeros
		virtual void setOrtho(int width,int height);
		virtual void setTransform(const float *m);
		virtual void getTransform(float *m);
		
	protected:
		
		virtual void render_lines(Vertex *vertex,int num_vertex,unsigned short *indices,int num_indices);
		virtual void render_triangles(Vertex *vertex,int num_vertex,unsigned short *indices,int num_indices);
		virtual void render_screen();
		
	private:
		
		int enabled;
		float transform[16];
};

#endif /* __VELMORA_NULL_FFP_H__ */
