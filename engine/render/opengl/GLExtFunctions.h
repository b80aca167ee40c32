/* GLExtFunctions: the OpenGL entry points past 1.1 that GLExt resolves once
 * a context is current, in the order they are resolved.
 *
 * X(result type, name, (parameter types)) for each. Include it where a table
 * of all of them is wanted, with X defined.
 */

#define GL_EXT_FUNCTIONS(X) \
	X(void, glBlendColor, (GLclampf, GLclampf, GLclampf, GLclampf)) \
	X(void, glBlendEquation, (GLenum)) \
	X(void, glDrawRangeElements, (GLenum, GLuint, GLuint, GLsizei, GLenum, const void *)) \
	X(void, glTexImage3D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *)) \
	X(void, glTexSubImage3D, (GLenum, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLenum, GLenum, const void *)) \
	X(void, glCopyTexSubImage3D, (GLenum, GLint, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei)) \
	X(void, glActiveTexture, (GLenum)) \
	X(void, glSampleCoverage, (GLclampf, GLboolean)) \
	X(void, glCompressedTexImage3D, (GLenum, GLint, GLenum, GLsizei, GLsizei, GLsizei, GLint, GLsizei, const void *)) \
	X(void, glCompressedTexImage2D, (GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void *)) \
	X(void, glCompressedTexImage1D, (GLenum, GLint, GLenum, GLsizei, GLint, GLsizei, const void *)) \
	X(void, glCompressedTexSubImage3D, (GLenum, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLenum, GLsizei, const void *)) \
	X(void, glCompressedTexSubImage2D, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLsizei, const void *)) \
	X(void, glCompressedTexSubImage1D, (GLenum, GLint, GLint, GLsizei, GLenum, GLsizei, const void *)) \
	X(void, glGetCompressedTexImage, (GLenum, GLint, void *)) \
	X(void, glBlendFuncSeparate, (GLenum, GLenum, GLenum, GLenum)) \
	X(void, glMultiDrawArrays, (GLenum, const GLint *, const GLsizei *, GLsizei)) \
	X(void, glMultiDrawElements, (GLenum, const GLsizei *, GLenum, const void * const *, GLsizei)) \
	X(void, glPointParameterf, (GLenum, GLfloat)) \
	X(void, glPointParameterfv, (GLenum, const GLfloat *)) \
	X(void, glPointParameteri, (GLenum, GLint)) \
	X(void, glPointParameteriv, (GLenum, const GLint *)) \
	X(void, glGenQueries, (GLsizei, GLuint *)) \
	X(void, glDeleteQueries, (GLsizei, const GLuint *)) \
	X(GLboolean, glIsQuery, (GLuint)) \
	X(void, glBeginQuery, (GLenum, GLuint)) \
	X(void, glEndQuery, (GLenum)) \
	X(void, glGetQueryiv, (GLenum, GLenum, GLint *)) \
	X(void, glGetQueryObjectiv, (GLuint, GLenum, GLint *)) \
	X(void, glGetQueryObjectuiv, (GLuint, GLenum, GLuint *)) \
	X(void, glBindBuffer, (GLenum, GLuint)) \
	X(void, glDeleteBuffers, (GLsizei, const GLuint *)) \
	X(void, glGenBuffers, (GLsizei, GLuint *)) \
	X(GLboolean, glIsBuffer, (GLuint)) \
	X(void, glBufferData, (GLenum, GLsizeiptr, const void *, GLenum)) \
	X(void, glBufferSubData, (GLenum, GLintptr, GLsizeiptr, const void *)) \
	X(void, glGetBufferSubData, (GLenum, GLintptr, GLsizeiptr, void *)) \
	X(void *, glMapBuffer, (GLenum, GLenum)) \
	X(GLboolean, glUnmapBuffer, (GLenum)) \
	X(void, glGetBufferParameteriv, (GLenum, GLenum, GLint *)) \
	X(void, glGetBufferPointerv, (GLenum, GLenum, void **)) \
	X(void, glBlendEquationSeparate, (GLenum, GLenum)) \
	X(void, glDrawBuffers, (GLsizei, const GLenum *)) \
	X(void, glStencilOpSeparate, (GLenum, GLenum, GLenum, GLenum)) \
	X(void, glStencilFuncSeparate, (GLenum, GLenum, GLint, GLuint)) \
	X(void, glStencilMaskSeparate, (GLenum, GLuint)) \
	X(void, glAttachShader, (GLuint, GLuint)) \
	X(void, glBindAttribLocation, (GLuint, GLuint, const GLchar *)) \
	X(void, glCompileShader, (GLuint)) \
	X(GLuint, glCreateProgram, ()) \
	X(GLuint, glCreateShader, (GLenum)) \
	X(void, glDeleteProgram, (GLuint)) \
	X(void, glDeleteShader, (GLuint)) \
	X(void, glDetachShader, (GLuint, GLuint)) \
	X(void, glDisableVertexAttribArray, (GLuint)) \
	X(void, glEnableVertexAttribArray, (GLuint)) \
	X(void, glGetActiveAttrib, (GLuint, GLuint, GLsizei, GLsizei *, GLint *, GLenum *, GLchar *)) \
	X(void, glGetActiveUniform, (GLuint, GLuint, GLsizei, GLsizei *, GLint *, GLenum *, GLchar *)) \
	X(void, glGetAttachedShaders, (GLuint, GLsizei, GLsizei *, GLuint *)) \
	X(GLint, glGetAttribLocation, (GLuint, const GLchar *)) \
	X(void, glGetProgramiv, (GLuint, GLenum, GLint *)) \
	X(void, glGetProgramInfoLog, (GLuint, GLsizei, GLsizei *, GLchar *)) \
	X(void, glGetShaderiv, (GLuint, GLenum, GLint *)) \
	X(void, glGetShaderInfoLog, (GLuint, GLsizei, GLsizei *, GLchar *)) \
	X(void, glGetShaderSource, (GLuint, GLsizei, GLsizei *, GLchar *)) \
	X(GLint, glGetUniformLocation, (GLuint, const GLchar *)) \
	X(void, glGetUniformfv, (GLuint, GLint, GLfloat *)) \
	X(void, glGetUniformiv, (GLuint, GLint, GLint *)) \
	X(void, glGetVertexAttribdv, (GLuint, GLenum, GLdouble *)) \
	X(void, glGetVertexAttribfv, (GLuint, GLenum, GLfloat *)) \
	X(void, glGetVertexAttribiv, (GLuint, GLenum, GLint *)) \
	X(void, glGetVertexAttribPointerv, (GLuint, GLenum, void **)) \
	X(GLboolean, glIsProgram, (GLuint)) \
	X(GLboolean, glIsShader, (GLuint)) \
	X(void, glLinkProgram, (GLuint)) \
	X(void, glShaderSource, (GLuint, GLsizei, const GLchar * const *, const GLint *)) \
	X(void, glUseProgram, (GLuint)) \
	X(void, glUniform1f, (GLint, GLfloat)) \
	X(void, glUniform2f, (GLint, GLfloat, GLfloat)) \
	X(void, glUniform3f, (GLint, GLfloat, GLfloat, GLfloat)) \
	X(void, glUniform4f, (GLint, GLfloat, GLfloat, GLfloat, GLfloat)) \
	X(void, glUniform1i, (GLint, GLint)) \
	X(void, glUniform2i, (GLint, GLint, GLint)) \
	X(void, glUniform3i, (GLint, GLint, GLint, GLint)) \
	X(void, glUniform4i, (GLint, GLint, GLint, GLint, GLint)) \
	X(void, glUniform1fv, (GLint, GLsizei, const GLfloat *)) \
	X(void, glUniform2fv, (GLint, GLsizei, const GLfloat *)) \
	X(void, glUniform3fv, (GLint, GLsizei, const GLfloat *)) \
	X(void, glUniform4fv, (GLint, GLsizei, const GLfloat *)) \
	X(void, glUniform1iv, (GLint, GLsizei, const GLint *)) \
	X(void, glUniform2iv, (GLint, GLsizei, const GLint *)) \
	X(void, glUniform3iv, (GLint, GLsizei, const GLint *)) \
	X(void, glUniform4iv, (GLint, GLsizei, const GLint *)) \
	X(void, glUniformMatrix2fv, (GLint, GLsizei, GLboolean, const GLfloat *)) \
	X(void, glUniformMatrix3fv, (GLint, GLsizei, GLboolean, const GLfloat *)) \
	X(void, glUniformMatrix4fv, (GLint, GLsizei, GLboolean, const GLfloat *)) \
	X(void, glValidateProgram, (GLuint)) \
	X(void, glVertexAttrib1d, (GLuint, GLdouble)) \
	X(void, glVertexAttrib1dv, (GLuint, const GLdouble *)) \
	X(void, glVertexAttrib1f, (GLuint, GLfloat)) \
	X(void, glVertexAttrib1fv, (GLuint, const GLfloat *)) \
	X(void, glVertexAttrib1s, (GLuint, GLshort)) \
	X(void, glVertexAttrib1sv, (GLuint, const GLshort *)) \
	X(void, glVertexAttrib2d, (GLuint, GLdouble, GLdouble)) \
	X(void, glVertexAttrib2dv, (GLuint, const GLdouble *)) \
	X(void, glVertexAttrib2f, (GLuint, GLfloat, GLfloat)) \
	X(void, glVertexAttrib2fv, (GLuint, const GLfloat *)) \
	X(void, glVertexAttrib2s, (GLuint, GLshort, GLshort)) \
	X(void, glVertexAttrib2sv, (GLuint, const GLshort *)) \
	X(void, glVertexAttrib3d, (GLuint, GLdouble, GLdouble, GLdouble)) \
	X(void, glVertexAttrib3dv, (GLuint, const GLdouble *)) \
	X(void, glVertexAttrib3f, (GLuint, GLfloat, GLfloat, GLfloat)) \
	X(void, glVertexAttrib3fv, (GLuint, const GLfloat *)) \
	X(void, glVertexAttrib3s, (GLuint, GLshort, GLshort, GLshort)) \
	X(void, glVertexAttrib3sv, (GLuint, const GLshort *)) \
	X(void, glVertexAttrib4Nbv, (GLuint, const GLbyte *)) \
	X(void, glVertexAttrib4Niv, (GLuint, const GLint *)) \
	X(void, glVertexAttrib4Nsv, (GLuint, const GLshort *)) \
	X(void, glVertexAttrib4Nub, (GLuint, GLubyte, GLubyte, GLubyte, GLubyte)) \
	X(void, glVertexAttrib4Nubv, (GLuint, const GLubyte *)) \
	X(void, glVertexAttrib4Nuiv, (GLuint, const GLuint *)) \
	X(void, glVertexAttrib4Nusv, (GLuint, const GLushort *)) \
	X(void, glVertexAttrib4bv, (GLuint, const GLbyte *)) \
	X(void, glVertexAttrib4d, (GLuint, GLdouble, GLdouble, GLdouble, GLdouble)) \
	X(void, glVertexAttrib4dv, (GLuint, const GLdouble *)) \
	X(void, glVertexAttrib4f, (GLuint, GLfloat, GLfloat, GLfloat, GLfloat)) \
	X(void, glVertexAttrib4fv, (GLuint, const GLfloat *)) \
	X(void, glVertexAttrib4iv, (GLuint, const GLint *)) \
	X(void, glVertexAttrib4s, (GLuint, GLshort, GLshort, GLshort, GLshort)) \
	X(void, glVertexAttrib4sv, (GLuint, const GLshort *)) \
	X(void, glVertexAttrib4ubv, (GLuint, const GLubyte *)) \
	X(void, glVertexAttrib4uiv, (GLuint, const GLuint *)) \
	X(void, glVertexAttrib4usv, (GLuint, const GLushort *)) \
	X(void, glVertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void *)) \
	X(void, glUniformMatrix2x3fv, (GLint, GLsizei, GLboolean, const GLfloat *)) \
	X(void, glUniformMatrix3x2fv, (GLint, GLsizei, GLboolean, const GLfloat *)) \
	X(void, glUniformMatrix2x4fv, (GLint, GLsizei, GLboolean, const GLfloat *)) \
	X(void, glUniformMatrix4x2fv, (GLint, GLsizei, GLboolean, const GLfloat *)) \
	X(void, glUniformMatrix3x4fv, (GLint, GLsizei, GLboolean, const GLfloat *)) \
	X(void, glUniformMatrix4x3fv, (GLint, GLsizei, GLboolean, const GLfloat *)) \
	X(void, glColorMaski, (GLuint, GLboolean, GLboolean, GLboolean, GLboolean)) \
	X(void, glGetBooleani_v, (GLenum, GLuint, GLboolean *)) \
	X(void, glGetIntegeri_v, (GLenum, GLuint, GLint *)) \
	X(void, glEnablei, (GLenum, GLuint)) \
	X(void, glDisablei, (GLenum, GLuint)) \
	X(GLboolean, glIsEnabledi, (GLenum, GLuint)) \
	X(void, glBeginTransformFeedback, (GLenum)) \
	X(void, glEndTransformFeedback, ()) \
	X(void, glBindBufferRange, (GLenum, GLuint, GLuint, GLintptr, GLsizeiptr)) \
	X(void, glBindBufferBase, (GLenum, GLuint, GLuint)) \
	X(void, glTransformFeedbackVaryings, (GLuint, GLsizei, const GLchar * const *, GLenum)) \
	X(void, glGetTransformFeedbackVarying, (GLuint, GLuint, GLsizei, GLsizei *, GLsizei *, GLenum *, GLchar *)) \
	X(void, glClampColor, (GLenum, GLenum)) \
	X(void, glBeginConditionalRender, (GLuint, GLenum)) \
	X(void, glEndConditionalRender, ()) \
	X(void, glVertexAttribIPointer, (GLuint, GLint, GLenum, GLsizei, const void *)) \
	X(void, glGetVertexAttribIiv, (GLuint, GLenum, GLint *)) \
	X(void, glGetVertexAttribIuiv, (GLuint, GLenum, GLuint *)) \
	X(void, glVertexAttribI1i, (GLuint, GLint)) \
	X(void, glVertexAttribI2i, (GLuint, GLint, GLint)) \
	X(void, glVertexAttribI3i, (GLuint, GLint, GLint, GLint)) \
	X(void, glVertexAttribI4i, (GLuint, GLint, GLint, GLint, GLint)) \
	X(void, glVertexAttribI1ui, (GLuint, GLuint)) \
	X(void, glVertexAttribI2ui, (GLuint, GLuint, GLuint)) \
	X(void, glVertexAttribI3ui, (GLuint, GLuint, GLuint, GLuint)) \
	X(void, glVertexAttribI4ui, (GLuint, GLuint, GLuint, GLuint, GLuint)) \
	X(void, glVertexAttribI1iv, (GLuint, const GLint *)) \
	X(void, glVertexAttribI2iv, (GLuint, const GLint *)) \
	X(void, glVertexAttribI3iv, (GLuint, const GLint *)) \
	X(void, glVertexAttribI4iv, (GLuint, const GLint *)) \
	X(void, glVertexAttribI1uiv, (GLuint, const GLuint *)) \
	X(void, glVertexAttribI2uiv, (GLuint, const GLuint *)) \
	X(void, glVertexAttribI3uiv, (GLuint, const GLuint *)) \
	X(void, glVertexAttribI4uiv, (GLuint, const GLuint *)) \
	X(void, glVertexAttribI4bv, (GLuint, const GLbyte *)) \
	X(void, glVertexAttribI4sv, (GLuint, const GLshort *)) \
	X(void, glVertexAttribI4ubv, (GLuint, const GLubyte *)) \
	X(void, glVertexAttribI4usv, (GLuint, const GLushort *)) \
	X(void, glGetUniformuiv, (GLuint, GLint, GLuint *)) \
	X(void, glBindFragDataLocation, (GLuint, GLuint, const GLchar *)) \
	X(GLint, glGetFragDataLocation, (GLuint, const GLchar *)) \
	X(void, glUniform1ui, (GLint, GLuint)) \
	X(void, glUniform2ui, (GLint, GLuint, GLuint)) \
	X(void, glUniform3ui, (GLint, GLuint, GLuint, GLuint)) \
	X(void, glUniform4ui, (GLint, GLuint, GLuint, GLuint, GLuint)) \
	X(void, glUniform1uiv, (GLint, GLsizei, const GLuint *)) \
	X(void, glUniform2uiv, (GLint, GLsizei, const GLuint *)) \
	X(void, glUniform3uiv, (GLint, GLsizei, const GLuint *)) \
	X(void, glUniform4uiv, (GLint, GLsizei, const GLuint *)) \
	X(void, glTexParameterIiv, (GLenum, GLenum, const GLint *)) \
	X(void, glTexParameterIuiv, (GLenum, GLenum, const GLuint *)) \
	X(void, glGetTexParameterIiv, (GLenum, GLenum, GLint *)) \
	X(void, glGetTexParameterIuiv, (GLenum, GLenum, GLuint *)) \
	X(void, glClearBufferiv, (GLenum, GLint, const GLint *)) \
	X(void, glClearBufferuiv, (GLenum, GLint, const GLuint *)) \
	X(void, glClearBufferfv, (GLenum, GLint, const GLfloat *)) \
	X(void, glClearBufferfi, (GLenum, GLint, GLfloat, GLint)) \
	X(const GLubyte *, glGetStringi, (GLenum, GLuint)) \
	X(void, glDrawArraysInstanced, (GLenum, GLint, GLsizei, GLsizei)) \
	X(void, glDrawElementsInstanced, (GLenum, GLsizei, GLenum, const void *, GLsizei)) \
	X(void, glTexBuffer, (GLenum, GLenum, GLuint)) \
	X(void, glPrimitiveRestartIndex, (GLuint)) \
	X(void, glGetInteger64i_v, (GLenum, GLuint, GLint64 *)) \
	X(void, glGetBufferParameteri64v, (GLenum, GLenum, GLint64 *)) \
	X(void, glProgramParameteri, (GLuint, GLenum, GLint)) \
	X(void, glFramebufferTexture, (GLenum, GLenum, GLuint, GLint)) \
	X(void, glFramebufferTextureFace, (GLenum, GLenum, GLuint, GLint, GLenum)) \
	X(void, glProgramStringARB, (GLenum, GLenum, GLsizei, const void *)) \
	X(void, glBindProgramARB, (GLenum, GLuint)) \
	X(void, glDeleteProgramsARB, (GLsizei, const GLuint *)) \
	X(void, glGenProgramsARB, (GLsizei, GLuint *)) \
	X(void, glProgramEnvParameter4dARB, (GLenum, GLuint, GLdouble, GLdouble, GLdouble, GLdouble)) \
	X(void, glProgramEnvParameter4dvARB, (GLenum, GLuint, const GLdouble *)) \
	X(void, glProgramEnvParameter4fARB, (GLenum, GLuint, GLfloat, GLfloat, GLfloat, GLfloat)) \
	X(void, glProgramEnvParameter4fvARB, (GLenum, GLuint, const GLfloat *)) \
	X(void, glProgramLocalParameter4dARB, (GLenum, GLuint, GLdouble, GLdouble, GLdouble, GLdouble)) \
	X(void, glProgramLocalParameter4dvARB, (GLenum, GLuint, const GLdouble *)) \
	X(void, glProgramLocalParameter4fARB, (GLenum, GLuint, GLfloat, GLfloat, GLfloat, GLfloat)) \
	X(void, glProgramLocalParameter4fvARB, (GLenum, GLuint, const GLfloat *)) \
	X(void, glGetProgramEnvParameterdvARB, (GLenum, GLuint, GLdouble *)) \
	X(void, glGetProgramEnvParameterfvARB, (GLenum, GLuint, GLfloat *)) \
	X(void, glGetProgramLocalParameterdvARB, (GLenum, GLuint, GLdouble *)) \
	X(void, glGetProgramLocalParameterfvARB, (GLenum, GLuint, GLfloat *)) \
	X(void, glGetProgramStringARB, (GLenum, GLenum, void *)) \
	X(void, glProgramEnvParameters4fvEXT, (GLenum, GLuint, GLsizei, const GLfloat *)) \
	X(void, glProgramLocalParameters4fvEXT, (GLenum, GLuint, GLsizei, const GLfloat *)) \
	X(GLboolean, glIsRenderbuffer, (GLuint)) \
	X(void, glBindRenderbuffer, (GLenum, GLuint)) \
	X(void, glDeleteRenderbuffers, (GLsizei, const GLuint *)) \
	X(void, glGenRenderbuffers, (GLsizei, GLuint *)) \
	X(void, glRenderbufferStorage, (GLenum, GLenum, GLsizei, GLsizei)) \
	X(void, glGetRenderbufferParameteriv, (GLenum, GLenum, GLint *)) \
	X(GLboolean, glIsFramebuffer, (GLuint)) \
	X(void, glBindFramebuffer, (GLenum, GLuint)) \
	X(void, glDeleteFramebuffers, (GLsizei, const GLuint *)) \
	X(void, glGenFramebuffers, (GLsizei, GLuint *)) \
	X(GLenum, glCheckFramebufferStatus, (GLenum)) \
	X(void, glFramebufferTexture1D, (GLenum, GLenum, GLenum, GLuint, GLint)) \
	X(void, glFramebufferTexture2D, (GLenum, GLenum, GLenum, GLuint, GLint)) \
	X(void, glFramebufferTexture3D, (GLenum, GLenum, GLenum, GLuint, GLint, GLint)) \
	X(void, glFramebufferRenderbuffer, (GLenum, GLenum, GLenum, GLuint)) \
	X(void, glGetFramebufferAttachmentParameteriv, (GLenum, GLenum, GLenum, GLint *)) \
	X(void, glGenerateMipmap, (GLenum)) \
	X(void, glBlitFramebuffer, (GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum)) \
	X(void, glRenderbufferStorageMultisample, (GLenum, GLsizei, GLenum, GLsizei, GLsizei)) \
	X(void, glFramebufferTextureLayer, (GLenum, GLenum, GLuint, GLint, GLint)) \
	X(void *, glMapBufferRange, (GLenum, GLintptr, GLsizeiptr, GLbitfield)) \
	X(void, glFlushMappedBufferRange, (GLenum, GLintptr, GLsizeiptr)) \
	X(void, glBindVertexArray, (GLuint)) \
	X(void, glDeleteVertexArrays, (GLsizei, const GLuint *)) \
	X(void, glGenVertexArrays, (GLsizei, GLuint *)) \
	X(GLboolean, glIsVertexArray, (GLuint)) \
	X(void, glGetUniformIndices, (GLuint, GLsizei, const GLchar * const *, GLuint *)) \
	X(void, glGetActiveUniformsiv, (GLuint, GLsizei, const GLuint *, GLenum, GLint *)) \
	X(void, glGetActiveUniformName, (GLuint, GLuint, GLsizei, GLsizei *, GLchar *)) \
	X(GLuint, glGetUniformBlockIndex, (GLuint, const GLchar *)) \
	X(void, glGetActiveUniformBlockiv, (GLuint, GLuint, GLenum, GLint *)) \
	X(void, glGetActiveUniformBlockName, (GLuint, GLuint, GLsizei, GLsizei *, GLchar *)) \
	X(void, glUniformBlockBinding, (GLuint, GLuint, GLuint)) \
	X(void, glDrawElementsBaseVertex, (GLenum, GLsizei, GLenum, const void *, GLint)) \
	X(void, glDrawRangeElementsBaseVertex, (GLenum, GLuint, GLuint, GLsizei, GLenum, const void *, GLint)) \
	X(void, glDrawElementsInstancedBaseVertex, (GLenum, GLsizei, GLenum, const void *, GLsizei, GLint)) \
	X(void, glMultiDrawElementsBaseVertex, (GLenum, const GLsizei *, GLenum, const void * const *, GLsizei, const GLint *)) \
	X(void, glTexImage2DMultisample, (GLenum, GLsizei, GLenum, GLsizei, GLsizei, GLboolean)) \
	X(void, glTexImage3DMultisample, (GLenum, GLsizei, GLenum, GLsizei, GLsizei, GLsizei, GLboolean)) \
	X(void, glGetMultisamplefv, (GLenum, GLuint, GLfloat *)) \
	X(void, glSampleMaski, (GLuint, GLbitfield)) \
	X(void, glTessellationModeAMD, (GLenum)) \
	X(void, glTessellationFactorAMD, (GLfloat)) \
	X(void, glPatchParameteri, (GLenum, GLint)) \
	X(void, glPatchParameterfv, (GLenum, const GLfloat *))
