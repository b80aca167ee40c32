/* The window icon: a 32x32 RGBA PNG compiled into the engine.
 */

#include <stddef.h>

// Pure data with nothing to run: the picture is kept as an array of text strings closed by a null
// pointer, which marks the end for a reader, since the empty brackets here give no count.
extern const char *engine_icon_png[];

// Each string is an element of its own, so the commas matter: without one, the compiler silently
// joins two neighbours into a single element. The null must stay last.
const char *engine_icon_png[] = { "860 870",
	"eNrrDPBz5+WS4mJgYOD19HAJAtIKIMzBBiSLq6q+ACmWdEdfRwaGjf3cfxJZQZLJHkG+DAxVagwMDS0MDL+AQg0vGBhKDRgYXiUwMFjNYGAQL5izK9AGKMGW5O3uwvAfBBfsXT4ZKMJe4unryv6Kh49DSrKlkPsq",
	"AwNTlqeLY0jE4bPTN2YLB8oct7cVbk/pZC3s6trWZKFylI3loGLKB36BTa+uLV0cNGeTSJfk1Eknd0bKmraIlWxgzH2hkMkZkW8QwKV49ILJ9SOK353uPb23e/esG3XTH3/f/f79333vy4HQdkfCGRbF48E3OSaw",
	"GDlIeTAYLuAMaTQKYCo747XR1pDxY8g3sQ1MOqwXohmunfH6+OAO0xvJ5w3THbWeOsidWKm1SETAP/V54956jzdHbDcH3Sm34nX91C7sx7chvX/1+gMiaevWtqgc+PesftmMGAWtay2fhZ/8cy7SPL+BqWz13xKj",
	"eh33Y4ve7w/dXsHwL3dzkI3E2gNd0q+vHj834/050+/PCj/vPtr/zPjNTfeAPyl2V88fqzkv1xLjXgIUvh3RtXyTYGDjkq7SpIO/ysI/7Y3gEC5aM2+C4Yf+pNrdpztb+TwNfdyO37rxtu+nkDnP2rVdxQrKiy5Z",
	"XUuU9iqt1Dov7hS1O2S7xZd7fZecHA51/3y32mb2mbsCgbsfXfxw4NpHUQ8ORkP9tLcr/B/vUP8pd3+Pki2r1HHbLPdae6YkJ4fL/NbbK7Vunu4/dCn46OUFmiwhfzfs/zNJ28A8u8DW6PCdNQufZgaITky1z1nN",
	"vjr605t5504/jb9rdfTT3PmbBAI+SX9cqFZ++LV6+Nb3tgFCTGV/3LZYvfp378bbS69+yGZOuM6wYfuxpvsrvt9f41DHypW29IZcrG12nfLZsPlZzv+Oh0unz9CNX6v+VJprg//6yv0X8+3Kt25j//RoS8075pPf",
	"79uufduYOI/bXrgvN/Hb6aOaqvElcmf1n+9NWCIUyKTjw/qJx+/g7zx9/e93L7ieOJJ/vJ7RyOtNUr+MVDMwIaqWuEaUpCSWpFolF6UCKQYjAyMzXUMjXUOTEAMLKyMzKyNTbQMDKwMDZdctBigacvNTMtMqcWsI",
	"kuDpAWpg8HT1c1nnlNAEAKYjd4I=",
	nullptr
};
