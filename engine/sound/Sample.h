/* SampleStatic, SampleStream: the two kinds of sample a back end makes.
 *
 * A static sample is decoded whole; a stream is decoded piecewise while it
 * plays, its update() refilling it on the sound thread under the engine's
 * sound lock. The sample manager owns every sample.
 *
 * A back end counts the voices it binds a sample to (addUser, removeUser), so
 * that the manager's budget never deletes a sample that still plays; a stream
 * in the root's playing set counts as used as well.
 */

#ifndef __VELMORA_SAMPLE_H__
#define __VELMORA_SAMPLE_H__

/*
 */
class SampleStatic {
	public:
		SampleStatic();
		virtual ~SampleStatic();
		
		// seconds
		virtual float getLength() const = 0;
		// bytes of sample data held
		virtual int getMemoryUsage() const = 0;
		
		void addUser() { num_users++; }
		void removeUser() { if(num_users > 0) num_users--; }
		int getNumUsers() const { return num_users; }
		
	private:
		SampleStatic(const SampleStatic&) = delete;
		SampleStatic &operator=(const SampleStatic&) = delete;
		
		int num_users;
};

/*
 */
class SampleStream {
	public:
		SampleStream();
		virtual ~SampleStream();
		
		// sound thread, lock held: must not take the lock nor touch the root's set
		virtual void update() = 0;
		virtual float getLength() const = 0;
		virtual int getMemoryUsage() const = 0;
		
		void addUser() { num_users++; }
		void removeUser() { if(num_users > 0) num_users--; }
		int getNumUsers() const { return num_users; }
		
	private:
		SampleStream(const SampleStream&) = delete;
		SampleStream &operator=(const SampleStream&) = delete;
		
		int num_users;
};

#endif /* __VELMORA_SAMPLE_H__ */
