// SPDX-License-Identifier: GPL-3.0-or-later
// Shader building and error polling shared by every GL module: one builder makes every
// program, prints the caller's message with the driver's log, and always releases its stages.
#pragma once

#include <GL/glew.h>
#include <initializer_list>
#include <string>

// Compiles one stage into `shader` (0 when the driver refused to create it).
// Returns the compile status; `log` receives the info log, cut to 511 characters.
bool compileShaderStage(GLenum stage, const char* source, GLuint& shader, std::string& log);

// Links the already attached stages of `program`; same contract as compileShaderStage.
bool linkShaderProgram(GLuint program, std::string& log);

// One stage of a program. Messages are printf formats taking the driver's log as %s;
// nullptr prints nothing (the caller reports the log it gets back).
struct ProgramStage {
    GLenum type;  // GL_VERTEX_SHADER, GL_GEOMETRY_SHADER or GL_FRAGMENT_SHADER
    const char* source;
    const char* compileFailed = nullptr;
    const char* notCreated = nullptr;  // a line of its own when the driver makes no stage object
};

struct ProgramMessages {
    const char* linkFailed = nullptr;  // format taking the driver's log as %s
    const char* notCreated = nullptr;  // a line of its own when the driver makes no program
};

// Compiles the stages in order, then links them into `program`, capturing `varyings`
// interleaved by transform feedback when any are given. The first failing step prints its
// message and leaves the driver's log in `log`. The stage objects are always released;
// `program` holds the (possibly unlinked) program once every stage compiled, else it is left
// untouched.
bool buildProgram(std::initializer_list<ProgramStage> stages, const ProgramMessages& messages,
                  GLuint& program, std::string& log,
                  std::initializer_list<const char*> varyings = {});

// Prints "OpenGL error at <where>: <code>" for a pending error and carries on.
// Returns the error code (GL_NO_ERROR when none was pending).
GLenum checkGlError(const char* where);
