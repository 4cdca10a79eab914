// Shader building and error polling shared by every GL module. Callers print their own
// messages; these helpers only report success and hand back the driver's log.
#pragma once

#include <GL/glew.h>
#include <string>

// Compiles one stage into `shader` (0 when the driver refused to create it).
// Returns the compile status; `log` receives up to 512 characters of the info log.
bool compileShaderStage(GLenum stage, const char* source, GLuint& shader, std::string& log);

// Links the already attached stages of `program`; same contract as compileShaderStage.
bool linkShaderProgram(GLuint program, std::string& log);

// Failure messages of a vertex + fragment program; each format takes the driver log as %s.
struct ProgramMessages {
    const char* vertexFailed;
    const char* fragmentFailed;
    const char* linkFailed;
};

// Compiles both stages, links them into `program` and prints the matching message with the
// driver log on the first failure. The stage objects are always released; `program` holds
// the (possibly unlinked) program once both stages compiled, else it is left untouched.
bool buildVertexFragmentProgram(const char* vertexSource, const char* fragmentSource,
                                const ProgramMessages& messages, GLuint& program);

// Prints "OpenGL error at <where>: <code>" for a pending error and carries on.
// Returns the error code (GL_NO_ERROR when none was pending).
GLenum checkGlError(const char* where);
