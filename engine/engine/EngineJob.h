/* EngineJobBase: one piece of work that the job threads run.
 *
 * Jobs belong to the modules that start them; the threads only call
 * process(). A group of jobs is handed to EngineThreads::runJobs as the
 * address of the first job's EngineJobBase and the distance in bytes between
 * two jobs, so an array of any job class can be passed as it is.
 */

#ifndef __VELMORA_ENGINE_JOB_H__
#define __VELMORA_ENGINE_JOB_H__

#include "base/Base.h"

class EngineJobBase {
	public:
		virtual ~EngineJobBase() { }
		
		// runs on a job thread or, when no thread is idle, on the caller's
		virtual void process() = 0;
};

#endif /* __VELMORA_ENGINE_JOB_H__ */
