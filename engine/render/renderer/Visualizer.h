/* Visualizer: the debug drawing of the frame renderer (registry slot
 * `engine.visualizer`).
 *
 * Between two frames any part of the engine queues throw-away primitives:
 * lines, triangles, quads and points in world or screen space, 3D text,
 * object surfaces to be shown as wireframe and editor handlers. The
 * renderer's overlay pass draws them at the end of the frame and empties the
 * lists; the handlers of the last drawn frame stay readable for the editor's
 * picking. While disabled every adder does nothing and the draw operations
 * only empty the lists.
 *
 * Threads: the line, triangle, quad and point adders, clear, renderPrimitives
 * and getNumPrimitives take the mutex, so job threads may add while the main
 * thread draws. Messages, object surfaces, handlers, the setters and the other
 * getters belong to the main thread.
 *
 * Sources:
 *   Visualizer.cpp        state, primitive adders, drawing
 *   VisualizerShapes.cpp  composite shapes and the two editor handlers
 */

#ifndef __VELMORA_VISUALIZER_H__
#define __VELMORA_VISUALIZER_H__

#include "base/Base.h"
#include "base/Mutex.h"
#include "base/String.h"
#include "base/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "render/Ffp.h"

class Node;
class Object;
class WorldSector;

/*
 */
class VELMORA_API Visualizer {
	public:
		
		struct Triangle {
			vec3 p0;
			vec3 p1;
			vec3 p2;
			unsigned char color[4];
			float distance;			// sort key, the farthest is drawn first
		};
		
		struct Handler {
			Node *node;
			vec3 size;				// half extents in the node's axes
		};
		
		struct ObjectSurface {
			Object *object;
			int surface;			// -1 for every surface
			vec4 color;
		};
		
		struct Message {
			vec3 position;
			String text;
			vec4 color;
			int outline;
		};
		
		enum {
			// triangle and line vertices per draw, inside 16-bit indices
			TRIANGLE_BATCH = 3072,
			LINE_BATCH = 2048,
		};
		
		Visualizer();
		virtual ~Visualizer();
		
		void setEnabled(int enabled);
		int isEnabled() const;
		
		// the marker size in pixels of getScale
		void setSize(int size);
		int getSize() const { return size; }
		
		// the camera; ignored while disabled, projection first
		void setProjection(const mat4 &projection);
		void setModelview(const mat4 &modelview);
		const mat4 &getProjection() const { return projection; }
		const mat4 &getModelview() const { return modelview; }
		const vec3 &getCameraPosition() const { return camera_position; }
		const vec3 &getCameraDirection() const { return camera_direction; }
		
		// the world length spanning getSize() pixels at the point, 0 behind the camera
		float getScale(const vec3 &point) const;
		
		// primitives, from any thread; 2D coordinates run 0 to 1, y downwards
		void renderLine2D(const vec3 &p0,const vec3 &p1,const vec4 &color);
		void renderLine3D(const vec3 &p0,const vec3 &p1,const vec4 &color);
		void renderTriangle2D(const vec3 &p0,const vec3 &p1,const vec3 &p2,const vec4 &color);
		void renderTriangle3D(const vec3 &p0,const vec3 &p1,const vec3 &p2,const vec4 &color);
		void renderQuad2D(const vec3 &p0,const vec3 &p1,const vec3 &p2,const vec3 &p3,const vec4 &color);
		void renderQuad3D(const vec3 &p0,const vec3 &p1,const vec3 &p2,const vec3 &p3,const vec4 &color);
		void renderPoint2D(const vec3 &point,float size,const vec4 &color);
		void renderPoint3D(const vec3 &point,float size,const vec4 &color);
		
		// main thread; the rectangle has its origin at the bottom left
		void renderScissor(float x,float y,float width,float height,const vec4 &color);
		void renderMessage(const vec3 &position,const char *text,const vec4 &color,int outline);
		void renderObjectSurface(Object *object,int surface,const vec4 &color);
		// every surface of the object; a null object adds nothing
		void renderObject(Object *object,const vec4 &color);
		// the objects the sector holds whole, then its surface pairs
		void renderWorldSectorObjectSurfaces(const WorldSector *sector,const vec4 &color);
		
		// shapes, built from the primitives above
		void renderVector(const vec3 &from,const vec3 &to,const vec4 &color);
		void renderDirection(const vec3 &point,const vec3 &direction,const vec4 &color);
		void renderBox(const mat4 &transform,const vec3 &size,const vec4 &color);
		void renderSolidBox(const mat4 &transform,const vec3 &size,const vec4 &color);
		void renderBoundBox(const BoundBox &box,const vec4 &color);
		void renderNodeBoundBox(const Node *node,const vec4 &color);
		void renderSphere(const mat4 &transform,float radius,const vec4 &color);
		void renderSolidSphere(const mat4 &transform,float radius,const vec4 &color);
		void renderBoundSphere(const BoundSphere &sphere,const vec4 &color);
		void renderNodeBoundSphere(const Node *node,const vec4 &color);
		// the bounds of one surface in world space; a null object draws nothing
		void renderObjectSurfaceBoundBox(const Object *object,int surface,const vec4 &color);
		void renderObjectSurfaceBoundSphere(const Object *object,int surface,const vec4 &color);
		void renderEllipsoid(const mat4 &transform,const vec3 &radius,const vec4 &color);
		void renderCylinder(const mat4 &transform,float radius,float height,const vec4 &color);
		void renderCapsule(const mat4 &transform,float radius,float height,const vec4 &color);
		void renderCone(const mat4 &transform,float radius,float angle,const vec4 &color);
		void renderSector(const mat4 &transform,float radius,float angle,const vec4 &color);
		void renderFrustum(const mat4 &transform,const mat4 &projection,const vec4 &color);
		
		// editor grips of constant screen size; main thread
		void renderBoxHandler(Node *node,const vec3 &size,const vec4 &color);
		void renderSphereHandler(Node *node,float size,const vec4 &color);
		
		// queued lines count twice; messages and handlers not at all
		int getNumPrimitives() const;
		int getNumMessages() const { return messages.size(); }
		
		// the handlers of the last cleared frame
		int getNumHandlers() const;
		Node *getHandler(int index,vec3 &size) const;
		
		int getNumObjectSurfaces() const;
		Object *getObjectSurface(int index,int &surface,vec4 &color) const;
		
		// the overlay pass: primitives, then messages, then clear
		void renderPrimitives();
		void renderMessages();
		// empties every list and hands the handlers over to the last frame
		void clear();
		
	private:
		
		Visualizer(const Visualizer&) = delete;
		Visualizer &operator=(const Visualizer&) = delete;
		
		void add_line(Vector<Ffp::Vertex> &lines,const vec3 &p0,const vec3 &p1,const vec4 &color);
		void add_triangle(Vector<Triangle> &triangles,const vec3 &p0,const vec3 &p1,const vec3 &p2,const unsigned char *color,float distance);
		float get_distance(const vec3 &point) const;
		
		void render_triangles(Vector<Triangle> &triangles);
		void render_lines(const Vector<Ffp::Vertex> &lines);
		
		// a 32-segment circle of points p = center + x_axis * s + y_axis * c from the table
		void render_circle(const mat4 &transform,const vec3 &x_axis,const vec3 &y_axis,const vec3 &center,const vec4 &color);
		void render_handler_face(const vec3 *points,int num,const vec3 &normal,const vec3 &direction,const vec4 &color);
		
		mutable Mutex mutex;
		
		int enabled;
		int size;
		
		mat4 projection;
		mat4 modelview;
		mat4 transform;
		vec3 camera_position;
		vec3 camera_direction;
		
		Vector<Ffp::Vertex> lines_2d;
		Vector<Ffp::Vertex> lines_3d;
		Vector<Triangle> triangles_2d;
		Vector<Triangle> triangles_3d;
		Vector<Ffp::Vertex> vertices;
		
		Vector<Handler> handlers;
		Vector<Handler> last_handlers;
		Vector<ObjectSurface> object_surfaces;
		Vector<Message> messages;
		
		float sincos[32][2];
};

/* Triangles far from the camera first.
 */
struct VisualizerDistanceCompare {
	inline int operator()(const Visualizer::Triangle &t0,const Visualizer::Triangle &t1) const {
		return (t0.distance > t1.distance);
	}
};

#endif /* __VELMORA_VISUALIZER_H__ */
