export out.glsl
void main() { }
