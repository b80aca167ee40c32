// libFuzzer targets of the sound objects' readers: with
// VELMORA_FUZZ_SOUND_NODES_FILE a node file of sound sources and reverb
// zones, with VELMORA_FUZZ_SOUND_NODES_STATE a state record whose first byte
// picks a sound source, a reverb zone or an ambient source. Everything read
// is used: the objects advance, are saved to a world element and a state,
// and the sound scene is asked about them.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "SoundNodesFuzzCommon.h"
#include "base/Buffer.h"
#include "base/Xml.h"
#include "sound/AmbientSource.h"
#include "sound/SoundReverb.h"
#include "sound/SoundScene.h"
#include "sound/SoundSource.h"

static char path[256];

static void remove_input() {
	unlink(path);
}

static void use_node(Node *node) {
	Xml xml("node");
	node->saveWorld(&xml);
	Buffer out;
	node->saveState(out);
	SoundSource *source = dynamic_cast<SoundSource*>(node);
	if(source) {
		source->play();
		source->update(0.01f);
		source->getTime();
	}
	SoundReverb *reverb = dynamic_cast<SoundReverb*>(node);
	if(reverb) reverb->inside(vec3(0.0f));
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	(void)argc;
	(void)argv;
	const char *dir = (access("/dev/shm", W_OK) == 0) ? "/dev/shm" : "/tmp";
	snprintf(path, sizeof(path), "%s/velmora-fuzz-soundnodes-%d.node", dir, (int)getpid());
	atexit(remove_input);
	fuzz_sound_nodes_init();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	engine.frame++;
#if defined(VELMORA_FUZZ_SOUND_NODES_FILE)
	FILE *file = fopen(path, "wb");
	if(file == nullptr) return 0;
	if(size) fwrite(data, 1, size, file);
	fclose(file);
	Vector<Node*> nodes;
	engine.world->loadNodes(path, nodes);
	Vector<Node*> all;
	for(int i = 0; i < nodes.size(); i++) nodes[i]->getHierarchy(all);
	for(int i = 0; i < all.size(); i++) use_node(all[i]);
	engine.sound->update(0.01f);
	SoundScene scene;
	scene.getIntersection(vec3(0.0f));
	for(int i = all.size() - 1; i >= 0; i--) {
		if(Node::isNode(all[i])) delete all[i];
	}
#elif defined(VELMORA_FUZZ_SOUND_NODES_STATE)
	if(size < 1) return 0;
	Buffer buffer;
	buffer.write(data + 1, 1, (unsigned int)(size - 1));
	buffer.seekSet(0);
	int kind = data[0] % 3;
	if(kind == 2) {
		AmbientSource ambient;
		ambient.restoreState(buffer);
		ambient.play();
		engine.sound->update(0.01f);
		Buffer out;
		ambient.saveState(out);
	} else {
		Node *node = (kind == 0) ? (Node*)new SoundSource() : (Node*)new SoundReverb();
		if(node->restoreState(buffer)) use_node(node);
		delete node;
	}
#else
	#error "define VELMORA_FUZZ_SOUND_NODES_FILE or VELMORA_FUZZ_SOUND_NODES_STATE"
#endif
	return 0;
}
