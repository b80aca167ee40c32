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
		virtual ~LightProb();
		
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
		
		virtual const BoundBox &getBoundBox() const { return bound_box; }
		virtual const BoundSphere &getBoundSphere() const { return bound_sphere; }
		virtual void renderVisualizer();
		
		virtual LightProb *clone() const;
		LightProb *copy(LightProb *light) const;
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
	private:
		vec3 radius;
		vec3 coefficients[NUM_COEFFICIENTS];
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_LIGHT_PROB_H__ */
