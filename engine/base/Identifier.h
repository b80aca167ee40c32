/* Identifier: a running id per class, taken at construction.
 *
 * Every object of the class gets the counter's value and moves it on, so ids
 * stay unique for the life of the process and are never reused. Copies take a
 * fresh id too: an id names one object, not its contents.
 */

#ifndef __VELMORA_IDENTIFIER_H__
#define __VELMORA_IDENTIFIER_H__

/*
 */
template <class Type> class Identifier {
	public:
		Identifier() : id(last_id++) { }
		Identifier(const Identifier&) : id(last_id++) { }
		
		Identifier &operator=(const Identifier&) { return *this; }
		
		inline int getID() const { return id; }
		
		static int last_id;
		
	private:
		int id;
};

template <class Type> int Identifier<Type>::last_id = 0;

#endif /* __VELMORA_IDENTIFIER_H__ */
