/* CompilerState: see CompilerState.h.
 */

#include "script/CompilerState.h"

unsigned int CompilerState::next_list() {
	// 0 is no list
	if(++lists == 0) lists = 1;
	return lists;
}

/* A group the scan of the current list stepped over, from its opening
 * character; only one whose end the scan found (the text goes on after it)
 * is kept, and only from the list's own text, in order.
 */
void CompilerState::scanned_group(const char *begin,int length,const char *text) {
	if(scanned_groups == nullptr || text != scanned_text || length < 2 || begin[length] == '\0') return;
	Vector<ScannedGroup> &groups = *scanned_groups;
	if(groups.size() && groups[groups.size() - 1].begin >= begin) return;
	groups.append(ScannedGroup { begin, length });
}

// the length of the group the scan found at begin, 0 when none
int CompilerState::find_scanned_group(const char *begin,char open) const {
	int length = find_scanned_group_at(begin,open);
	if(scanned_end && begin + length > scanned_end) return 0;
	return length;
}

int CompilerState::find_scanned_group_at(const char *begin,char open) const {
	if(scanned_groups == nullptr || *begin != open) return 0;
	const Vector<ScannedGroup> &groups = *scanned_groups;
	int &k = scanned_cursor;
	if(k > groups.size()) k = 0;
	if(k == 0 || groups[k - 1].begin < begin) {
		while(k < groups.size() && groups[k].begin < begin) k++;
		if(k < groups.size() && groups[k].begin == begin) return groups[k].length;
		return 0;
	}
	int low = 0;
	int high = groups.size();
	while(low < high) {
		int middle = (low + high) / 2;
		if(groups[middle].begin < begin) low = middle + 1;
		else high = middle;
	}
	if(low < groups.size() && groups[low].begin == begin) return groups[low].length;
	return 0;
}
