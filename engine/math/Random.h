/* Random: a small seeded generator of pseudo-random numbers.
 *
 * A linear congruential generator over one unsigned 32-bit state. Every user
 * owns its instance, so a seed fixes a sequence and a saved seed continues it.
 */

#ifndef __VELMORA_RANDOM_H__
#define __VELMORA_RANDOM_H__

class Random {
	public:
		// seeded with the calendar time in seconds
		Random();
		explicit Random(unsigned int seed);
		~Random() { }
		
		// the state may change through a const generator
		void setSeed(unsigned int seed) const { this->seed = seed; }
		unsigned int getSeed() const { return seed; }
		
		// [from, to); a range below 2 gives from without a step. Inline, so
		// that a loop of draws over one range divides for the limit once.
		int getInt(int from,int to) const {
			// unsigned: a range wider than an int wraps to below 2
			int range = (int)((unsigned int)to - (unsigned int)from);
			if(range < 2) return from;
			step();
			// states above the largest multiple of the range are drawn again,
			// so every remainder is equally likely
			unsigned int limit = (2147483647u / (unsigned int)range) * (unsigned int)range;
			while(seed > limit) step();
			return (int)((unsigned int)from + seed % (unsigned int)range);
		}
		// [from, to)
		float getFloat(float from,float to) const;
		
	private:
		
		inline unsigned int step() const {
			seed = seed * 1103515245u + 12345u;
			return seed;
		}
		
		mutable unsigned int seed;
};

#endif /* __VELMORA_RANDOM_H__ */
