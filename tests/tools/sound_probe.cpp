// sound_probe: decodes a sound file through the engine's decoders.
//
//   sound_probe [--pcm OUT] FILE
//
// Prints "channels=2 frequency=22050 size=176400 length=2.000" (the length
// in seconds from the size) and writes every byte read gives to OUT. FILE is
// opened by the path given. A failed load prints the engine's error line and
// exits with 1.

#include <stdio.h>
#include <string.h>

#include "sound/SoundFile.h"

static void usage() {
	fprintf(stderr,"usage: sound_probe [--pcm OUT] FILE\n");
}

int main(int argc,char **argv) {
	const char *pcm = nullptr;
	const char *name = nullptr;
	for(int i = 1; i < argc; i++) {
		if(strcmp(argv[i],"--pcm") == 0 && i + 1 < argc) pcm = argv[++i];
		else if(argv[i][0] == '-' && argv[i][1] != '\0') { usage(); return 2; }
		else if(name == nullptr) name = argv[i];
		else { usage(); return 2; }
	}
	if(name == nullptr) {
		usage();
		return 2;
	}
	
	SoundFile *sound = SoundFile::load(name);
	if(sound == nullptr) return 1;
	
	int channels = sound->getNumChannels();
	int frequency = sound->getFrequency();
	int size = sound->getSize();
	double bytes_per_second = (double)channels * 2.0 * frequency;
	double length = (bytes_per_second > 0.0) ? size / bytes_per_second : 0.0;
	printf("channels=%d frequency=%d size=%d length=%.3f\n",channels,frequency,size,length);
	
	int ret = 0;
	if(pcm) {
		FILE *out = fopen(pcm,"wb");
		if(out == nullptr) {
			fprintf(stderr,"sound_probe: can't create \"%s\" file\n",pcm);
			ret = 1;
		} else {
			static unsigned char buffer[65536];
			int count;
			while((count = sound->read(buffer,sizeof(buffer))) > 0) {
				if(fwrite(buffer,1,(size_t)count,out) != (size_t)count) {
					fprintf(stderr,"sound_probe: can't write \"%s\" file\n",pcm);
					ret = 1;
					break;
				}
			}
			if(fclose(out) != 0) ret = 1;
		}
	}
	delete sound;
	return ret;
}
