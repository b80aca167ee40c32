/* GLWrapperFunctions: the GLX and OpenGL 1.1 entry points that GLWrapper
 * loads from the library, in the order they are looked up.
 *
 * GLX visual descriptions (XVisualInfo) pass as plain pointers and Bool as int.
 *
 * X(result type, name, (parameter types)) for each. Include it where a table
 * of all of them is wanted, with X defined.
 */

#define GL_WRAPPER_FUNCTIONS(X) \
	X(void *, glXChooseVisual, (Display *, int, int *)) \
	X(GLXContext, glXCreateContext, (Display *, void *, GLXContext, int)) \
	X(void, glXDestroyContext, (Display *, GLXContext)) \
	X(GLXContext, glXGetCurrentContext, ()) \
	X(GLXDrawable, glXGetCurrentDrawable, ()) \
	X(int, glXMakeCurrent, (Display *, GLXDrawable, GLXContext)) \
	X(void, glXSwapBuffers, (Display *, GLXDrawable)) \
	X(const char *, glXGetClientString, (Display *, int)) \
	X(Display *, glXGetCurrentDisplay, ()) \
	X(GLXFBConfig *, glXChooseFBConfig, (Display *, int, const int *, int *)) \
	X(GLXPbuffer, glXCreatePbuffer, (Display *, GLXFBConfig, const int *)) \
	X(void, glXDestroyPbuffer, (Display *, GLXPbuffer)) \
	X(void *, glXGetVisualFromFBConfig, (Display *, GLXFBConfig)) \
	X(GLProcAddress, glXGetProcAddressARB, (const GLubyte *)) \
	X(void, glAccum, (GLenum, GLfloat)) \
	X(void, glAlphaFunc, (GLenum, GLclampf)) \
	X(GLboolean, glAreTexturesResident, (GLsizei, const GLuint *, GLboolean *)) \
	X(void, glArrayElement, (GLint)) \
	X(void, glBegin, (GLenum)) \
	X(void, glBindTexture, (GLenum, GLuint)) \
	X(void, glBitmap, (GLsizei, GLsizei, GLfloat, GLfloat, GLfloat, GLfloat, const GLubyte *)) \
	X(void, glBlendFunc, (GLenum, GLenum)) \
	X(void, glCallList, (GLuint)) \
	X(void, glCallLists, (GLsizei, GLenum, const void *)) \
	X(void, glClear, (GLbitfield)) \
	X(void, glClearAccum, (GLfloat, GLfloat, GLfloat, GLfloat)) \
	X(void, glClearColor, (GLclampf, GLclampf, GLclampf, GLclampf)) \
	X(void, glClearDepth, (GLclampd)) \
	X(void, glClearIndex, (GLfloat)) \
	X(void, glClearStencil, (GLint)) \
	X(void, glClipPlane, (GLenum, const GLdouble *)) \
	X(void, glColor3b, (GLbyte, GLbyte, GLbyte)) \
	X(void, glColor3bv, (const GLbyte *)) \
	X(void, glColor3d, (GLdouble, GLdouble, GLdouble)) \
	X(void, glColor3dv, (const GLdouble *)) \
	X(void, glColor3f, (GLfloat, GLfloat, GLfloat)) \
	X(void, glColor3fv, (const GLfloat *)) \
	X(void, glColor3i, (GLint, GLint, GLint)) \
	X(void, glColor3iv, (const GLint *)) \
	X(void, glColor3s, (GLshort, GLshort, GLshort)) \
	X(void, glColor3sv, (const GLshort *)) \
	X(void, glColor3ub, (GLubyte, GLubyte, GLubyte)) \
	X(void, glColor3ubv, (const GLubyte *)) \
	X(void, glColor3ui, (GLuint, GLuint, GLuint)) \
	X(void, glColor3uiv, (const GLuint *)) \
	X(void, glColor3us, (GLushort, GLushort, GLushort)) \
	X(void, glColor3usv, (const GLushort *)) \
	X(void, glColor4b, (GLbyte, GLbyte, GLbyte, GLbyte)) \
	X(void, glColor4bv, (const GLbyte *)) \
	X(void, glColor4d, (GLdouble, GLdouble, GLdouble, GLdouble)) \
	X(void, glColor4dv, (const GLdouble *)) \
	X(void, glColor4f, (GLfloat, GLfloat, GLfloat, GLfloat)) \
	X(void, glColor4fv, (const GLfloat *)) \
	X(void, glColor4i, (GLint, GLint, GLint, GLint)) \
	X(void, glColor4iv, (const GLint *)) \
	X(void, glColor4s, (GLshort, GLshort, GLshort, GLshort)) \
	X(void, glColor4sv, (const GLshort *)) \
	X(void, glColor4ub, (GLubyte, GLubyte, GLubyte, GLubyte)) \
	X(void, glColor4ubv, (const GLubyte *)) \
	X(void, glColor4ui, (GLuint, GLuint, GLuint, GLuint)) \
	X(void, glColor4uiv, (const GLuint *)) \
	X(void, glColor4us, (GLushort, GLushort, GLushort, GLushort)) \
	X(void, glColor4usv, (const GLushort *)) \
	X(void, glColorMask, (GLboolean, GLboolean, GLboolean, GLboolean)) \
	X(void, glColorMaterial, (GLenum, GLenum)) \
	X(void, glColorPointer, (GLint, GLenum, GLsizei, const void *)) \
	X(void, glCopyPixels, (GLint, GLint, GLsizei, GLsizei, GLenum)) \
	X(void, glCopyTexImage1D, (GLenum, GLint, GLenum, GLint, GLint, GLsizei, GLint)) \
	X(void, glCopyTexImage2D, (GLenum, GLint, GLenum, GLint, GLint, GLsizei, GLsizei, GLint)) \
	X(void, glCopyTexSubImage1D, (GLenum, GLint, GLint, GLint, GLint, GLsizei)) \
	X(void, glCopyTexSubImage2D, (GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei)) \
	X(void, glCullFace, (GLenum)) \
	X(void, glDeleteLists, (GLuint, GLsizei)) \
	X(void, glDeleteTextures, (GLsizei, const GLuint *)) \
	X(void, glDepthFunc, (GLenum)) \
	X(void, glDepthMask, (GLboolean)) \
	X(void, glDepthRange, (GLclampd, GLclampd)) \
	X(void, glDisable, (GLenum)) \
	X(void, glDisableClientState, (GLenum)) \
	X(void, glDrawArrays, (GLenum, GLint, GLsizei)) \
	X(void, glDrawBuffer, (GLenum)) \
	X(void, glDrawElements, (GLenum, GLsizei, GLenum, const void *)) \
	X(void, glDrawPixels, (GLsizei, GLsizei, GLenum, GLenum, const void *)) \
	X(void, glEdgeFlag, (GLboolean)) \
	X(void, glEdgeFlagPointer, (GLsizei, const void *)) \
	X(void, glEdgeFlagv, (const GLboolean *)) \
	X(void, glEnable, (GLenum)) \
	X(void, glEnableClientState, (GLenum)) \
	X(void, glEnd, ()) \
	X(void, glEndList, ()) \
	X(void, glEvalCoord1d, (GLdouble)) \
	X(void, glEvalCoord1dv, (const GLdouble *)) \
	X(void, glEvalCoord1f, (GLfloat)) \
	X(void, glEvalCoord1fv, (const GLfloat *)) \
	X(void, glEvalCoord2d, (GLdouble, GLdouble)) \
	X(void, glEvalCoord2dv, (const GLdouble *)) \
	X(void, glEvalCoord2f, (GLfloat, GLfloat)) \
	X(void, glEvalCoord2fv, (const GLfloat *)) \
	X(void, glEvalMesh1, (GLenum, GLint, GLint)) \
	X(void, glEvalMesh2, (GLenum, GLint, GLint, GLint, GLint)) \
	X(void, glEvalPoint1, (GLint)) \
	X(void, glEvalPoint2, (GLint, GLint)) \
	X(void, glFeedbackBuffer, (GLsizei, GLenum, GLfloat *)) \
	X(void, glFinish, ()) \
	X(void, glFlush, ()) \
	X(void, glFogf, (GLenum, GLfloat)) \
	X(void, glFogfv, (GLenum, const GLfloat *)) \
	X(void, glFogi, (GLenum, GLint)) \
	X(void, glFogiv, (GLenum, const GLint *)) \
	X(void, glFrontFace, (GLenum)) \
	X(void, glFrustum, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble)) \
	X(GLuint, glGenLists, (GLsizei)) \
	X(void, glGenTextures, (GLsizei, GLuint *)) \
	X(void, glGetBooleanv, (GLenum, GLboolean *)) \
	X(void, glGetClipPlane, (GLenum, GLdouble *)) \
	X(void, glGetDoublev, (GLenum, GLdouble *)) \
	X(GLenum, glGetError, ()) \
	X(void, glGetFloatv, (GLenum, GLfloat *)) \
	X(void, glGetIntegerv, (GLenum, GLint *)) \
	X(void, glGetLightfv, (GLenum, GLenum, GLfloat *)) \
	X(void, glGetLightiv, (GLenum, GLenum, GLint *)) \
	X(void, glGetMapdv, (GLenum, GLenum, GLdouble *)) \
	X(void, glGetMapfv, (GLenum, GLenum, GLfloat *)) \
	X(void, glGetMapiv, (GLenum, GLenum, GLint *)) \
	X(void, glGetMaterialfv, (GLenum, GLenum, GLfloat *)) \
	X(void, glGetMaterialiv, (GLenum, GLenum, GLint *)) \
	X(void, glGetPixelMapfv, (GLenum, GLfloat *)) \
	X(void, glGetPixelMapuiv, (GLenum, GLuint *)) \
	X(void, glGetPixelMapusv, (GLenum, GLushort *)) \
	X(void, glGetPointerv, (GLenum, void **)) \
	X(void, glGetPolygonStipple, (GLubyte *)) \
	X(const GLubyte *, glGetString, (GLenum)) \
	X(void, glGetTexEnvfv, (GLenum, GLenum, GLfloat *)) \
	X(void, glGetTexEnviv, (GLenum, GLenum, GLint *)) \
	X(void, glGetTexGendv, (GLenum, GLenum, GLdouble *)) \
	X(void, glGetTexGenfv, (GLenum, GLenum, GLfloat *)) \
	X(void, glGetTexGeniv, (GLenum, GLenum, GLint *)) \
	X(void, glGetTexImage, (GLenum, GLint, GLenum, GLenum, void *)) \
	X(void, glGetTexLevelParameterfv, (GLenum, GLint, GLenum, GLfloat *)) \
	X(void, glGetTexLevelParameteriv, (GLenum, GLint, GLenum, GLint *)) \
	X(void, glGetTexParameterfv, (GLenum, GLenum, GLfloat *)) \
	X(void, glGetTexParameteriv, (GLenum, GLenum, GLint *)) \
	X(void, glHint, (GLenum, GLenum)) \
	X(void, glIndexMask, (GLuint)) \
	X(void, glIndexPointer, (GLenum, GLsizei, const void *)) \
	X(void, glIndexd, (GLdouble)) \
	X(void, glIndexdv, (const GLdouble *)) \
	X(void, glIndexf, (GLfloat)) \
	X(void, glIndexfv, (const GLfloat *)) \
	X(void, glIndexi, (GLint)) \
	X(void, glIndexiv, (const GLint *)) \
	X(void, glIndexs, (GLshort)) \
	X(void, glIndexsv, (const GLshort *)) \
	X(void, glIndexub, (GLubyte)) \
	X(void, glIndexubv, (const GLubyte *)) \
	X(void, glInitNames, ()) \
	X(void, glInterleavedArrays, (GLenum, GLsizei, const void *)) \
	X(GLboolean, glIsEnabled, (GLenum)) \
	X(GLboolean, glIsList, (GLuint)) \
	X(GLboolean, glIsTexture, (GLuint)) \
	X(void, glLightModelf, (GLenum, GLfloat)) \
	X(void, glLightModelfv, (GLenum, const GLfloat *)) \
	X(void, glLightModeli, (GLenum, GLint)) \
	X(void, glLightModeliv, (GLenum, const GLint *)) \
	X(void, glLightf, (GLenum, GLenum, GLfloat)) \
	X(void, glLightfv, (GLenum, GLenum, const GLfloat *)) \
	X(void, glLighti, (GLenum, GLenum, GLint)) \
	X(void, glLightiv, (GLenum, GLenum, const GLint *)) \
	X(void, glLineStipple, (GLint, GLushort)) \
	X(void, glLineWidth, (GLfloat)) \
	X(void, glListBase, (GLuint)) \
	X(void, glLoadIdentity, ()) \
	X(void, glLoadMatrixd, (const GLdouble *)) \
	X(void, glLoadMatrixf, (const GLfloat *)) \
	X(void, glLoadName, (GLuint)) \
	X(void, glLogicOp, (GLenum)) \
	X(void, glMap1d, (GLenum, GLdouble, GLdouble, GLint, GLint, const GLdouble *)) \
	X(void, glMap1f, (GLenum, GLfloat, GLfloat, GLint, GLint, const GLfloat *)) \
	X(void, glMap2d, (GLenum, GLdouble, GLdouble, GLint, GLint, GLdouble, GLdouble, GLint, GLint, const GLdouble *)) \
	X(void, glMap2f, (GLenum, GLfloat, GLfloat, GLint, GLint, GLfloat, GLfloat, GLint, GLint, const GLfloat *)) \
	X(void, glMapGrid1d, (GLint, GLdouble, GLdouble)) \
	X(void, glMapGrid1f, (GLint, GLfloat, GLfloat)) \
	X(void, glMapGrid2d, (GLint, GLdouble, GLdouble, GLint, GLdouble, GLdouble)) \
	X(void, glMapGrid2f, (GLint, GLfloat, GLfloat, GLint, GLfloat, GLfloat)) \
	X(void, glMaterialf, (GLenum, GLenum, GLfloat)) \
	X(void, glMaterialfv, (GLenum, GLenum, const GLfloat *)) \
	X(void, glMateriali, (GLenum, GLenum, GLint)) \
	X(void, glMaterialiv, (GLenum, GLenum, const GLint *)) \
	X(void, glMatrixMode, (GLenum)) \
	X(void, glMultMatrixd, (const GLdouble *)) \
	X(void, glMultMatrixf, (const GLfloat *)) \
	X(void, glNewList, (GLuint, GLenum)) \
	X(void, glNormal3b, (GLbyte, GLbyte, GLbyte)) \
	X(void, glNormal3bv, (const GLbyte *)) \
	X(void, glNormal3d, (GLdouble, GLdouble, GLdouble)) \
	X(void, glNormal3dv, (const GLdouble *)) \
	X(void, glNormal3f, (GLfloat, GLfloat, GLfloat)) \
	X(void, glNormal3fv, (const GLfloat *)) \
	X(void, glNormal3i, (GLint, GLint, GLint)) \
	X(void, glNormal3iv, (const GLint *)) \
	X(void, glNormal3s, (GLshort, GLshort, GLshort)) \
	X(void, glNormal3sv, (const GLshort *)) \
	X(void, glNormalPointer, (GLenum, GLsizei, const void *)) \
	X(void, glOrtho, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble)) \
	X(void, glPassThrough, (GLfloat)) \
	X(void, glPixelMapfv, (GLenum, GLsizei, const GLfloat *)) \
	X(void, glPixelMapuiv, (GLenum, GLsizei, const GLuint *)) \
	X(void, glPixelMapusv, (GLenum, GLsizei, const GLushort *)) \
	X(void, glPixelStoref, (GLenum, GLfloat)) \
	X(void, glPixelStorei, (GLenum, GLint)) \
	X(void, glPixelTransferf, (GLenum, GLfloat)) \
	X(void, glPixelTransferi, (GLenum, GLint)) \
	X(void, glPixelZoom, (GLfloat, GLfloat)) \
	X(void, glPointSize, (GLfloat)) \
	X(void, glPolygonMode, (GLenum, GLenum)) \
	X(void, glPolygonOffset, (GLfloat, GLfloat)) \
	X(void, glPolygonStipple, (const GLubyte *)) \
	X(void, glPopAttrib, ()) \
	X(void, glPopClientAttrib, ()) \
	X(void, glPopMatrix, ()) \
	X(void, glPopName, ()) \
	X(void, glPrioritizeTextures, (GLsizei, const GLuint *, const GLclampf *)) \
	X(void, glPushAttrib, (GLbitfield)) \
	X(void, glPushClientAttrib, (GLbitfield)) \
	X(void, glPushMatrix, ()) \
	X(void, glPushName, (GLuint)) \
	X(void, glRasterPos2d, (GLdouble, GLdouble)) \
	X(void, glRasterPos2dv, (const GLdouble *)) \
	X(void, glRasterPos2f, (GLfloat, GLfloat)) \
	X(void, glRasterPos2fv, (const GLfloat *)) \
	X(void, glRasterPos2i, (GLint, GLint)) \
	X(void, glRasterPos2iv, (const GLint *)) \
	X(void, glRasterPos2s, (GLshort, GLshort)) \
	X(void, glRasterPos2sv, (const GLshort *)) \
	X(void, glRasterPos3d, (GLdouble, GLdouble, GLdouble)) \
	X(void, glRasterPos3dv, (const GLdouble *)) \
	X(void, glRasterPos3f, (GLfloat, GLfloat, GLfloat)) \
	X(void, glRasterPos3fv, (const GLfloat *)) \
	X(void, glRasterPos3i, (GLint, GLint, GLint)) \
	X(void, glRasterPos3iv, (const GLint *)) \
	X(void, glRasterPos3s, (GLshort, GLshort, GLshort)) \
	X(void, glRasterPos3sv, (const GLshort *)) \
	X(void, glRasterPos4d, (GLdouble, GLdouble, GLdouble, GLdouble)) \
	X(void, glRasterPos4dv, (const GLdouble *)) \
	X(void, glRasterPos4f, (GLfloat, GLfloat, GLfloat, GLfloat)) \
	X(void, glRasterPos4fv, (const GLfloat *)) \
	X(void, glRasterPos4i, (GLint, GLint, GLint, GLint)) \
	X(void, glRasterPos4iv, (const GLint *)) \
	X(void, glRasterPos4s, (GLshort, GLshort, GLshort, GLshort)) \
	X(void, glRasterPos4sv, (const GLshort *)) \
	X(void, glReadBuffer, (GLenum)) \
	X(void, glReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *)) \
	X(void, glRectd, (GLdouble, GLdouble, GLdouble, GLdouble)) \
	X(void, glRectdv, (const GLdouble *, const GLdouble *)) \
	X(void, glRectf, (GLfloat, GLfloat, GLfloat, GLfloat)) \
	X(void, glRectfv, (const GLfloat *, const GLfloat *)) \
	X(void, glRecti, (GLint, GLint, GLint, GLint)) \
	X(void, glRectiv, (const GLint *, const GLint *)) \
	X(void, glRects, (GLshort, GLshort, GLshort, GLshort)) \
	X(void, glRectsv, (const GLshort *, const GLshort *)) \
	X(GLint, glRenderMode, (GLenum)) \
	X(void, glRotated, (GLdouble, GLdouble, GLdouble, GLdouble)) \
	X(void, glRotatef, (GLfloat, GLfloat, GLfloat, GLfloat)) \
	X(void, glScaled, (GLdouble, GLdouble, GLdouble)) \
	X(void, glScalef, (GLfloat, GLfloat, GLfloat)) \
	X(void, glScissor, (GLint, GLint, GLsizei, GLsizei)) \
	X(void, glSelectBuffer, (GLsizei, GLuint *)) \
	X(void, glShadeModel, (GLenum)) \
	X(void, glStencilFunc, (GLenum, GLint, GLuint)) \
	X(void, glStencilMask, (GLuint)) \
	X(void, glStencilOp, (GLenum, GLenum, GLenum)) \
	X(void, glTexCoord1d, (GLdouble)) \
	X(void, glTexCoord1dv, (const GLdouble *)) \
	X(void, glTexCoord1f, (GLfloat)) \
	X(void, glTexCoord1fv, (const GLfloat *)) \
	X(void, glTexCoord1i, (GLint)) \
	X(void, glTexCoord1iv, (const GLint *)) \
	X(void, glTexCoord1s, (GLshort)) \
	X(void, glTexCoord1sv, (const GLshort *)) \
	X(void, glTexCoord2d, (GLdouble, GLdouble)) \
	X(void, glTexCoord2dv, (const GLdouble *)) \
	X(void, glTexCoord2f, (GLfloat, GLfloat)) \
	X(void, glTexCoord2fv, (const GLfloat *)) \
	X(void, glTexCoord2i, (GLint, GLint)) \
	X(void, glTexCoord2iv, (const GLint *)) \
	X(void, glTexCoord2s, (GLshort, GLshort)) \
	X(void, glTexCoord2sv, (const GLshort *)) \
	X(void, glTexCoord3d, (GLdouble, GLdouble, GLdouble)) \
	X(void, glTexCoord3dv, (const GLdouble *)) \
	X(void, glTexCoord3f, (GLfloat, GLfloat, GLfloat)) \
	X(void, glTexCoord3fv, (const GLfloat *)) \
	X(void, glTexCoord3i, (GLint, GLint, GLint)) \
	X(void, glTexCoord3iv, (const GLint *)) \
	X(void, glTexCoord3s, (GLshort, GLshort, GLshort)) \
	X(void, glTexCoord3sv, (const GLshort *)) \
	X(void, glTexCoord4d, (GLdouble, GLdouble, GLdouble, GLdouble)) \
	X(void, glTexCoord4dv, (const GLdouble *)) \
	X(void, glTexCoord4f, (GLfloat, GLfloat, GLfloat, GLfloat)) \
	X(void, glTexCoord4fv, (const GLfloat *)) \
	X(void, glTexCoord4i, (GLint, GLint, GLint, GLint)) \
	X(void, glTexCoord4iv, (const GLint *)) \
	X(void, glTexCoord4s, (GLshort, GLshort, GLshort, GLshort)) \
	X(void, glTexCoord4sv, (const GLshort *)) \
	X(void, glTexCoordPointer, (GLint, GLenum, GLsizei, const void *)) \
	X(void, glTexEnvf, (GLenum, GLenum, GLfloat)) \
	X(void, glTexEnvfv, (GLenum, GLenum, const GLfloat *)) \
	X(void, glTexEnvi, (GLenum, GLenum, GLint)) \
	X(void, glTexEnviv, (GLenum, GLenum, const GLint *)) \
	X(void, glTexGend, (GLenum, GLenum, GLdouble)) \
	X(void, glTexGendv, (GLenum, GLenum, const GLdouble *)) \
	X(void, glTexGenf, (GLenum, GLenum, GLfloat)) \
	X(void, glTexGenfv, (GLenum, GLenum, const GLfloat *)) \
	X(void, glTexGeni, (GLenum, GLenum, GLint)) \
	X(void, glTexGeniv, (GLenum, GLenum, const GLint *)) \
	X(void, glTexImage1D, (GLenum, GLint, GLint, GLsizei, GLint, GLenum, GLenum, const void *)) \
	X(void, glTexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *)) \
	X(void, glTexParameterf, (GLenum, GLenum, GLfloat)) \
	X(void, glTexParameterfv, (GLenum, GLenum, const GLfloat *)) \
	X(void, glTexParameteri, (GLenum, GLenum, GLint)) \
	X(void, glTexParameteriv, (GLenum, GLenum, const GLint *)) \
	X(void, glTexSubImage1D, (GLenum, GLint, GLint, GLsizei, GLenum, GLenum, const void *)) \
	X(void, glTexSubImage2D, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void *)) \
	X(void, glTranslated, (GLdouble, GLdouble, GLdouble)) \
	X(void, glTranslatef, (GLfloat, GLfloat, GLfloat)) \
	X(void, glVertex2d, (GLdouble, GLdouble)) \
	X(void, glVertex2dv, (const GLdouble *)) \
	X(void, glVertex2f, (GLfloat, GLfloat)) \
	X(void, glVertex2fv, (const GLfloat *)) \
	X(void, glVertex2i, (GLint, GLint)) \
	X(void, glVertex2iv, (const GLint *)) \
	X(void, glVertex2s, (GLshort, GLshort)) \
	X(void, glVertex2sv, (const GLshort *)) \
	X(void, glVertex3d, (GLdouble, GLdouble, GLdouble)) \
	X(void, glVertex3dv, (const GLdouble *)) \
	X(void, glVertex3f, (GLfloat, GLfloat, GLfloat)) \
	X(void, glVertex3fv, (const GLfloat *)) \
	X(void, glVertex3i, (GLint, GLint, GLint)) \
	X(void, glVertex3iv, (const GLint *)) \
	X(void, glVertex3s, (GLshort, GLshort, GLshort)) \
	X(void, glVertex3sv, (const GLshort *)) \
	X(void, glVertex4d, (GLdouble, GLdouble, GLdouble, GLdouble)) \
	X(void, glVertex4dv, (const GLdouble *)) \
	X(void, glVertex4f, (GLfloat, GLfloat, GLfloat, GLfloat)) \
	X(void, glVertex4fv, (const GLfloat *)) \
	X(void, glVertex4i, (GLint, GLint, GLint, GLint)) \
	X(void, glVertex4iv, (const GLint *)) \
	X(void, glVertex4s, (GLshort, GLshort, GLshort, GLshort)) \
	X(void, glVertex4sv, (const GLshort *)) \
	X(void, glVertexPointer, (GLint, GLenum, GLsizei, const void *)) \
	X(void, glViewport, (GLint, GLint, GLsizei, GLsizei))
