// A sound file that reaches OpenGL: refused by the layer check.
#include <GL/gl.h>
