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
		~NULLFfp() override;
		
		int isEnabled() const override;
		// any mode enables
		void enable(int mode) override;
		void disable() override;
		
		// no projection is computed: the transform becomes all zeros
		void setOrtho(int width,int height) override;
		void setTransform(const float *m) override;
		void getTransform(float *m) override;
		
	protected:
		
		void render_lines(Vertex *vertex,int num_vertex,unsigned short *indices,int num_indices) override;
		void render_triangles(Vertex *vertex,int num_vertex,unsigned short *indices,int num_indices) override;
		void render_screen() override;
		
	private:
		
		int enabled;
		float transform[16];
};

#endif /* __VELMORA_NULL_FFP_H__ */
