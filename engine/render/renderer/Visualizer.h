/* Visualizer: the debug drawing of the frame renderer.
 *
 * Nodes and the spatial trees queue debug primitives here; every drawing
 * call does nothing while the visualizer is off. The queue is kept as a list
 * of records (kind, points, colour) that the renderer draws and clears once
 * a frame.
 */

#ifndef __VELMORA_VISUALIZER_H__
#define __VELMORA_VISUALIZER_H__

#include "base/Base.h"
#include "base/Vector.h"
#include "math/BoundBox.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

/*
 */
class VELMORA_API Visualizer {
	public:
		
		enum {
			LINE = 0,
			BOUND_BOX,
		};
		
		struct Record {
			int kind;
			vec3 p0;
			vec3 p1;
			vec4 color;
		};
		
		Visualizer();
		virtual ~Visualizer();
		
		void setEnabled(int enable) { enabled = (enable != 0); }
		int isEnabled() const { return enabled; }
		
		// drops the queued primitives
		void clear() { records.clear(); }
		
		void setCameraPosition(const vec3 &position) { camera = position; }
		const vec3 &getCameraPosition() const { return camera; }
		
		void renderLine3D(const vec3 &p0,const vec3 &p1,const vec4 &color);
		// nothing for an invalid box
		void renderBoundBox(const BoundBox &box,const vec4 &color);
		
		int getNumRecords() const { return records.size(); }
		const Record &getRecord(int index) const { return records[index]; }
		
	private:
		int enabled;
		vec3 camera;
		Vector<Record> records;
};

#endif /* __VELMORA_VISUALIZER_H__ */
