/* WorldExpression: a node that runs a compiled run-time expression once a
 * frame with itself as the expression's current node. It owns its compiled
 * expression and removes it when the text changes or the node goes.
 */

#ifndef __VELMORA_WORLD_EXPRESSION_H__
#define __VELMORA_WORLD_EXPRESSION_H__

#include "base/String.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "world/Node.h"

/*
 */
class VELMORA_API WorldExpression : public Node {
		
	public:
		
		WorldExpression();
		explicit WorldExpression(const char *expression);
		virtual ~WorldExpression();
		
		// non-zero when a compiled expression is registered
		int setExpression(const char *expression);
		const char *getExpression() const { return expression.get(); }
		int getExpressionID() const { return id; }
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		
		virtual void update(float ifps);
		virtual const BoundBox &getBoundBox() const;
		virtual const BoundSphere &getBoundSphere() const;
		virtual void renderVisualizer();
		
		virtual WorldExpression *clone() const;
		WorldExpression *copy(WorldExpression *node) const;
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
	private:
		
		float radius;
		String expression;
		int id;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_WORLD_EXPRESSION_H__ */
