/* NULLSampleStatic, NULLSampleStream: silent samples that know their length.
 *
 * The file is decoded only far enough to learn its size; no decoder and no
 * sample data stay behind. Any channel count the decoders read gets a length.
 */

#ifndef __VELMORA_NULL_SAMPLE_H__
#define __VELMORA_NULL_SAMPLE_H__

#include "sound/Sample.h"

/*
 */
class NULLSampleStatic : public SampleStatic {
	public:
		explicit NULLSampleStatic(const char *name);
		~NULLSampleStatic() override;
		
		float getLength() const override;
		int getMemoryUsage() const override;
		
	private:
		float length;
};

/*
 */
class NULLSampleStream : public SampleStream {
	public:
		explicit NULLSampleStream(const char *name);
		~NULLSampleStream() override;
		
		void update() override;
		float getLength() const override;
		int getMemoryUsage() const override;
		
	private:
		float length;
};

#endif /* __VELMORA_NULL_SAMPLE_H__ */
