/* Decal: the object decals it owns.
 */

#include "objects/Decal.h"
#include "objects/ObjectDecal.h"

/*
 */
Decal::~Decal() {
	// each decal takes itself out of the list
	while(decals.size()) delete decals[decals.size() - 1];
}

void Decal::removeObjectDecal(ObjectDecal *decal) {
	for(int i = 0; i < decals.size(); i++) {
		if(decals[i] != decal) continue;
		decals.remove(i,1);
		return;
	}
}
