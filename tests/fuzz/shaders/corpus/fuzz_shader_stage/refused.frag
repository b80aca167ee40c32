export
xexport 	 /tmp/velmora-escape.glslexport ~/x
