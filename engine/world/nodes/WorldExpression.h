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
		~WorldExpression() override;
		
		// non-zero when a compiled expression is registered
		int setExpression(const char *expression);
		const char *getExpression() const { return expression.get(); }
		int getExpressionID() const { return id; }
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		
		void update(float ifps) override;
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		void renderVisualizer() override;
		
		WorldExpression *clone() const override;
		WorldExpression *copy(WorldExpression *node) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	private:
		
		float radius;
		String expression;
		int id;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_WORLD_EXPRESSION_H__ */
