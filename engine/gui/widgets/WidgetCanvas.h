/* WidgetCanvas: free drawing of filled polygons, texts and polylines.
 *
 * Items are drawn every frame as the lists hold them: polygons first, texts
 * over them, lines on top. An index outside its list is refused; getters
 * then give the values of a new item.
 */

#ifndef __VELMORA_WIDGET_CANVAS_H__
#define __VELMORA_WIDGET_CANVAS_H__

#include "math/Vec3.h"
#include "gui/Widget.h"

/*
 */
class WidgetCanvas : public Widget {
	public:
		WidgetCanvas(Gui *gui);
		~WidgetCanvas() override;
		
		// The points become one run of render_line calls in list order, using x and y only. A line
		// without points is skipped.
		struct Line {
			Line();
			vec4 color;
			mat4 transform;
			Vector<vec3> points;
		};
		// Filled as a triangle fan from points[0], so 5 points give 3 triangles and fewer than 3
		// fill nothing. An outline with a dent fills correctly only if every fan triangle stays
		// inside it.
		struct Polygon {
			Polygon();
			vec4 color;
			// render() sets both factors for each polygon and returns to plain alpha blending
			// before the texts.
			int src_func;
			int dest_func;
			mat4 transform;
			Vector<vec3> points;
		};
		struct Text {
			Text();
			int size;
			vec4 color;
			// Cut to whole pixels before the transform applies, so 10.7 draws at 10; z is not
			// used.
			vec3 position;
			mat4 transform;
			String text;
		};
		
		// lines
		int addLine();
		// An index is a place in the list and no lasting handle: after removing one of three
		// lines, only 0 and 1 are valid.
		void removeLine(int line);
		int getNumLines() const { return lines.size(); }
		void setLineColor(int line,const vec4 &color);
		// The reference points into the list or at a shared default, so copy the value before
		// adding or removing lines.
		const vec4 &getLineColor(int line) const;
		void setLineTransform(int line,const mat4 &transform);
		const mat4 &getLineTransform(int line) const;
		// Gives the index of the new point, or -1 when the line index is refused.
		int addLinePoint(int line,const vec3 &point);
		void removeLinePoint(int line,int point);
		int getNumLinePoints(int line) const;
		const vec3 &getLinePoint(int line,int point) const;
		
		// polygons
		int addPolygon();
		void removePolygon(int polygon);
		int getNumPolygons() const { return polygons.size(); }
		void setPolygonColor(int polygon,const vec4 &color);
		const vec4 &getPolygonColor(int polygon) const;
		void setPolygonBlendFunc(int polygon,int src,int dest);
		int getPolygonBlendSrcFunc(int polygon) const;
		int getPolygonBlendDestFunc(int polygon) const;
		void setPolygonTransform(int polygon,const mat4 &transform);
		const mat4 &getPolygonTransform(int polygon) const;
		int addPolygonPoint(int polygon,const vec3 &point);
		void removePolygonPoint(int polygon,int point);
		int getNumPolygonPoints(int polygon) const;
		const vec3 &getPolygonPoint(int polygon,int point) const;
		
		// texts
		int addText();
		void removeText(int text);
		int getNumTexts() const { return texts.size(); }
		void setTextSize(int text,int size);
		// A refused index gives the Gui's current default size, which is also what addText()
		// starts with, or 0 without a Gui.
		int getTextSize(int text) const;
		void setTextColor(int text,const vec4 &color);
		const vec4 &getTextColor(int text) const;
		void setTextPosition(int text,const vec3 &position);
		const vec3 &getTextPosition(int text) const;
		void setTextTransform(int text,const mat4 &transform);
		const mat4 &getTextTransform(int text) const;
		void setText(int text,const char *str);
		const char *getText(int text) const;
		
		void checkCallbacks(int x,int y) override;
		// The arranged size is zero whatever the items cover, so they add nothing to the layout.
		void arrange() override;
		void render() override;
		
	private:
		Vector<Line> lines;
		Vector<Polygon> polygons;
		Vector<Text> texts;
};

#endif /* __VELMORA_WIDGET_CANVAS_H__ */
