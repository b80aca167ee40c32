@A,B
#ifdef A
export sub/a..b.glsl
#endif
#ifdef C
export ../../escape.glsl
#endif
  	
uniform vec4 s_color;
