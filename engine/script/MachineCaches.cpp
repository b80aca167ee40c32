/* MachineCaches: see MachineCaches.h.
 */

#include "script/MachineCaches.h"

/* The slot lists and the decoded steps keep their storage: the next run
 * fills them again.
 */
void MachineCaches::clear() {
	locals_table.clear();
	decoded.clear();
	named.clear();
	constructors.clear();
	counted_id = -1;
	counted_class = nullptr;
}
