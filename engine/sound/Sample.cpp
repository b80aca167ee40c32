/* SampleStatic, SampleStream: the bases.
 */

#include "sound/Sample.h"

/*
 */
SampleStatic::SampleStatic() : num_users(0) {
	
}

// Doesn't check the user count.
SampleStatic::~SampleStatic() {
	
}

/*
 */
SampleStream::SampleStream() : num_users(0) {
	
}

// The root's playing set must drop the stream first.
SampleStream::~SampleStream() {
	
}
