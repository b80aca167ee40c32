/* Light: the base of the light nodes.
 *
 * Masks, colour and intensity, shadow and translucent-shadow settings and
 * the distances over which the light and its shadow fade. The renderer
 * reads them each frame, stores the camera distance and the shadow maps it
 * rendered here (the light owns none of them) and asks for faded values.
 * The flags and the size indices are 8-bit fields read back sign-extended.
 */

#ifndef __VELMORA_LIGHT_H__
#define __VELMORA_LIGHT_H__

#include "world/Node.h"
#include "math/Vec4.h"

// Holds the parameters shared by light nodes and turns a camera distance into faded intensities
// and shadow ambient. Float values pass through clamping setters, whether they come from the
// constructor, XML, a binary state or another light, so the stored ranges hold on each of those
// paths. Derived lights keep their own fields and then hand over to the base versions of copy,
// load, save and restore, which finish in Node.
class Texture;

/*
 */
class VELMORA_API Light : public Node {
		
	public:
		
		explicit Light(int type);
		~Light() override;
		
		void setLightMask(int mask) { light_mask = mask; }
		int getLightMask() const { return light_mask; }
		void setReflectionMask(int mask) { reflection_mask = mask; }
		int getReflectionMask() const { return reflection_mask; }
		void setDeferred(int d) { deferred = (signed char)d; }
		int getDeferred() const { return deferred; }
		void setColor(const vec4 &c) { color = c; }
		const vec4 &getColor() const { return color; }
		void setMultiplier(float multiplier);
		float getMultiplier() const { return multiplier; }
		// Clamped to 0.001 to 1, and a NaN becomes 0.001; LightProb divides by this value, so the
		// lower bound must stay above zero.
		void setAttenuation(float attenuation);
		float getAttenuation() const { return attenuation; }
		void setDiffuseScale(float scale);
		float getDiffuseScale() const { return diffuse_scale; }
		void setSpecularScale(float scale);
		float getSpecularScale() const { return specular_scale; }
		void setSpecularPower(float power);
		float getSpecularPower() const { return specular_power; }
		void setShadow(int s) { shadow = (signed char)s; }
		int getShadow() const { return shadow; }
		void setTranslucent(int t) { translucent = (signed char)t; }
		int getTranslucent() const { return translucent; }
		// Any negative size is folded to -1, the default that saveWorld() leaves out.
		void setShadowSize(int size) { shadow_size = (signed char)(size < 0 ? -1 : size); }
		int getShadowSize() const { return shadow_size; }
		void setTranslucentSize(int size) { translucent_size = (signed char)(size < 0 ? -1 : size); }
		int getTranslucentSize() const { return translucent_size; }
		void setShadowOffset(const vec3 &offset) { shadow_offset = offset; }
		const vec3 &getShadowOffset() const { return shadow_offset; }
		void setShadowAmbient(float ambient);
		float getShadowAmbient() const { return shadow_ambient; }
		void setShadowBias(float bias);
		float getShadowBias() const { return shadow_bias; }
		void setShadowSlope(float slope);
		float getShadowSlope() const { return shadow_slope; }
		void setShadowSoftness(float softness);
		float getShadowSoftness() const { return shadow_softness; }
		void setTranslucentBias(float bias);
		float getTranslucentBias() const { return translucent_bias; }
		void setDeferredDistance(float distance);
		float getDeferredDistance() const { return deferred_distance; }
		void setVisibleDistance(float distance);
		float getVisibleDistance() const { return visible_distance; }
		void setShadowDistance(float distance);
		float getShadowDistance() const { return shadow_distance; }
		void setFadeDistance(float distance);
		float getFadeDistance() const { return fade_distance; }
		
		// the renderer's camera distance of this frame
		void setRenderDistance(float distance) { render_distance = distance; }
		float getRenderDistance() const { return render_distance; }
		
		// values faded by the camera distance
		float getRenderDiffuseScale(float distance) const;
		float getRenderSpecularScale(float distance) const;
		// Rises from the set ambient to 1 as the shadow fades out. With ambient 0.2, shadow
		// distance 100 and fade distance 50, a distance of 125 gives a fade of 0.5 and a result of
		// 0.6; from 150 on it is 1.
		float getRenderShadowAmbient(float distance) const;
		
		float getMinDistance() const override;
		// The sum is where the diffuse and specular fades reach zero.
		float getMaxDistance() const override;
		
		void renderHandler() override;
		void renderVisualizer() override;
		
		// The base returns null; a concrete light overrides this to create its own type and fill
		// it through copy().
		Node *clone() const override;
		// Leaves out the render distance and the two texture pointers, which belong to the
		// renderer's current frame.
		Light *copy(Light *light) const;
		
		int loadWorld(const Xml *xml) override;
		// Writes mostly values that differ from the constructor's defaults, so a changed default
		// must be changed in these comparisons too.
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		// Must read fields in exactly the order and widths saveState() writes them, since the
		// stream carries no names.
		int restoreState(const Stream &stream) override;
		
		virtual Texture *getImageTexture() const;
		virtual void setColorTexture(Texture *texture);
		virtual Texture *getColorTexture() const;
		virtual void setDepthTexture(Texture *texture);
		virtual Texture *getDepthTexture() const;
		
	protected:
		
		void update_position() override;
		
	private:
		
		int light_mask;
		int reflection_mask;
		signed char deferred;
		vec4 color;
		float multiplier;
		float attenuation;
		float diffuse_scale;
		float specular_scale;
		float specular_power;
		signed char shadow;
		signed char translucent;
		signed char shadow_size;
		signed char translucent_size;
		vec3 shadow_offset;
		float shadow_ambient;
		float shadow_bias;
		float shadow_slope;
		float shadow_softness;
		float translucent_bias;
		float deferred_distance;
		float visible_distance;
		float shadow_distance;
		// One fade length serves both the visible and the shadow distance; at 0 both cut off at
		// once past their limit.
		float fade_distance;
		float render_distance;
		Texture *color_texture;
		Texture *depth_texture;
};

#endif /* __VELMORA_LIGHT_H__ */
