/* Noise: seeded gradient noise in one, two and three dimensions.
 *
 * Lattice gradient noise over a shuffled table of 256 lattice hashes and
 * tables of random unit gradients, blended with the quintic fade curve. The
 * tileable forms repeat over the given periods; the turbulence forms sum
 * octaves from the given frequency down to 1.
 */

#ifndef __VELMORA_NOISE_H__
#define __VELMORA_NOISE_H__

class Noise {
	public:
		// seeded with the calendar time in seconds
		Noise();
		explicit Noise(unsigned int seed);
		~Noise() { }
		
		// rebuilds every table; a seed of 0 counts as 1
		void setSeed(unsigned int seed);
		// the generator's state after the tables were built
		unsigned int getSeed() const { return seed; }
		
		float get1(float x) const;
		float get2(float x,float y) const;
		float get3(float x,float y,float z) const;
		
		float getTileable1(float x,float period) const;
		float getTileable2(float x,float y,float width,float height) const;
		float getTileable3(float x,float y,float z,float width,float height,float depth) const;
		
		// octaves at frequency, frequency / 2, ... down to 1; a frequency
		// below 1 or not finite gives 0
		float getTurbulence1(float x,float frequency) const;
		float getTurbulence2(float x,float y,float frequency) const;
		float getTurbulence3(float x,float y,float z,float frequency) const;
		
		float getTileableTurbulence1(float x,float period,float frequency) const;
		float getTileableTurbulence2(float x,float y,float width,float height,float frequency) const;
		float getTileableTurbulence3(float x,float y,float z,float width,float height,float depth,float frequency) const;
		
	private:
		
		enum {
			SIZE = 256,
			TABLE_SIZE = SIZE * 2 + 2,
		};
		
		unsigned int next() const;
		float random() const;
		
		mutable unsigned int seed;
		
		int permutation[TABLE_SIZE];
		float gradients1[TABLE_SIZE];
		float gradients2[TABLE_SIZE][2];
		float gradients3[TABLE_SIZE][3];
};

#endif /* __VELMORA_NOISE_H__ */
