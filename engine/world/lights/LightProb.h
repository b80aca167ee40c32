/* LightProb: the incoming light of a region as nine spherical-harmonic
 * coefficients of colour (bands 0 to 2), over an ellipsoid of three radii
 * along the node's axes. Made with its shadow off.
 */

#ifndef __VELMORA_LIGHT_PROB_H__
#define __VELMORA_LIGHT_PROB_H__

#include "world/lights/Light.h"

class Image;

/*
 */
class VELMORA_API LightProb : public Light {
	public:
		enum { NUM_COEFFICIENTS = 9 };
		
		LightProb();
		LightProb(const vec4 &color,const vec3 &radius);
		~LightProb() override;
		
		void setRadius(const vec3 &radius);
		const vec3 &getRadius() const { return radius; }
		
		void setCoefficients(const vec3 *coefficients);
		const vec3 *getCoefficients() const { return coefficients; }
		// adds the weighted coefficients at a world point; returns the weight
		float getCoefficients(vec3 *out,const vec3 &point) const;
		
		// cube image to coefficients and back
		void setImageTexture(const Image &image);
		void getImageTexture(Image &image) const;
		using Light::getImageTexture;
		
		// the basis value of coefficient k for a unit direction
		static float getBasis(int k,const vec3 &direction);
		
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		void renderVisualizer() override;
		
		LightProb *clone() const override;
		LightProb *copy(LightProb *light) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	private:
		vec3 radius;
		vec3 coefficients[NUM_COEFFICIENTS];
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_LIGHT_PROB_H__ */
