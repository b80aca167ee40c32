// An immediate-mode back end that keeps every batch it is asked to draw and
// the transform and program it was drawn with.

#ifndef VELMORA_TESTS_COMMON_RECORDING_FFP_H
#define VELMORA_TESTS_COMMON_RECORDING_FFP_H

#include <string.h>

#include <vector>

#include "render/Ffp.h"

namespace test_common {

class RecordingFfp : public Ffp {
	public:
		struct Batch {
			bool lines;
			std::vector<Vertex> vertex;
			std::vector<unsigned short> indices;
			float transform[16];
		};
		
		int isEnabled() const override { return enabled; }
		void enable(int mode) override { enabled = 1; enables.push_back(mode); }
		void disable() override { enabled = 0; disables++; }
		void setOrtho(int, int) override { }
		void setTransform(const float *m) override { memcpy(transform, m, sizeof(transform)); }
		void getTransform(float *m) override { memcpy(m, transform, sizeof(transform)); }
		
		// the lines of every line batch, two vertices each
		std::vector<Vertex> lineVertices() const {
			std::vector<Vertex> ret;
			for(const Batch &b : batches) if(b.lines) ret.insert(ret.end(), b.vertex.begin(), b.vertex.end());
			return ret;
		}
		
		std::vector<Batch> batches;
		std::vector<int> enables;
		int disables = 0;
		
	protected:
		void render_lines(Vertex *v, int nv, unsigned short *i, int ni) override { record(true, v, nv, i, ni); }
		void render_triangles(Vertex *v, int nv, unsigned short *i, int ni) override { record(false, v, nv, i, ni); }
		void render_screen() override { }
		
	private:
		void record(bool lines, Vertex *v, int nv, unsigned short *i, int ni) {
			Batch b = { lines, std::vector<Vertex>(v, v + nv), std::vector<unsigned short>(i, i + ni), {} };
			memcpy(b.transform, transform, sizeof(transform));
			batches.push_back(b);
		}
		
		int enabled = 0;
		float transform[16] = {};
};

} // namespace test_common

#endif /* VELMORA_TESTS_COMMON_RECORDING_FFP_H */
