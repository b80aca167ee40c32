/* Clouds: a layer of clouds grown by a cellular automaton.
 *
 * Every cell holds humidity, activation and cloud bits; a 32-bit word carries
 * a whole column of cells, so each rule is a few word operations per column.
 * Chances come from two tables of precomputed random words. The density is a
 * running sum over the last num_layers states and a 2x2x2 block of cells; the
 * light toward the sun is marched at half resolution. One step is cut into
 * seven phases, one per update call. The output is a 3D RG8 image: red the
 * transmittance toward the light, green the density.
 */

#ifndef __VELMORA_CLOUDS_H__
#define __VELMORA_CLOUDS_H__

#include "base/Base.h"
#include "math/Random.h"
#include "math/Vec3.h"

class Image;
class Stream;

/*
 */
class VELMORA_API Clouds {
	public:
		Clouds();
		virtual ~Clouds();
		
		void clear();
		int create(int width,int height,int depth,int num_layers);
		int isCreated() const;
		
		int getWidth() const { return width; }
		int getHeight() const { return height; }
		int getDepth() const { return depth; }
		int getNumLayers() const { return num_layers; }
		int getStep() const { return step; }
		int getPhase() const { return phase; }
		
		void setHumidity(float humidity);
		float getHumidity() const { return humidity; }
		void setTransition(float transition);
		float getTransition() const { return transition; }
		void setExtinction(float extinction);
		float getExtinction() const { return extinction; }
		
		void setDensityOffset(const vec3 &offset) { density_offset = offset; }
		const vec3 &getDensityOffset() const { return density_offset; }
		void setLightDirection(const vec3 &direction);
		const vec3 &getLightDirection() const { return light_direction; }
		
		int setDensityImage(const Image &image);
		const Image *getDensityImage() const { return density_image; }
		const Image *getCloudsImage() const { return clouds_image; }
		
		void setSeed(unsigned int seed) { random.setSeed(seed); }
		unsigned int getSeed() const { return random.getSeed(); }
		
		// one phase; 1 when this call completed a step
		int update(float ifps);
		
		int saveState(const Stream &stream) const;
		int restoreState(const Stream &stream);
		
		// the phases, called by update only
		void randomization();
		void subtraction();
		void simulation();
		void addition();
		void extraction();
		void illumination();
		
		// row of a probability table for a chance value: v rounded to 1/65536, floored
		static int chanceIndex(float v);
		
		// the words behind the state, for checks of the rules
		const unsigned int *getHumidityWords(int slot) const { return humidity_words + (size_t)slot * width * height; }
		const unsigned int *getActivationWords(int slot) const { return activation_words + (size_t)slot * width * height; }
		const unsigned int *getCloudWords(int slot) const { return cloud_words + (size_t)slot * width * height; }
		const short *getDensitySums() const { return sums; }
		const unsigned char *getLightBuffer() const { return light; }
		const unsigned int *getAppearanceTable() const { return appearance_table; }
		const unsigned int *getExtinctionTable() const { return extinction_table; }
		
	private:
		
		void window(int sign);
		
		Random random;
		int width;
		int height;
		int depth;
		int num_layers;
		int step;
		int phase;
		float humidity;
		float transition;
		float extinction;
		Image *density_image;
		vec3 density_offset;
		vec3 light_direction;
		unsigned int *appearance_table;
		unsigned int *extinction_table;
		unsigned int *humidity_words;
		unsigned int *activation_words;
		unsigned int *cloud_words;
		short *sums;
		unsigned char *light;
		unsigned char *slices;
		Image *clouds_image;
};

#endif /* __VELMORA_CLOUDS_H__ */
