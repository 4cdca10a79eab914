// SPDX-License-Identifier: GPL-3.0-or-later
// Shader stage compilation, program linking and GL error polling.

#include "common/gl_program.h"

#include "common/log.h"

namespace {
constexpr GLsizei kInfoLogSize = 512;  // every message prints at most this much driver log
}

// The shader is created even when compilation fails, so the caller must delete it. If the driver
// creates nothing, shader is 0 and log stays empty.
bool compileShaderStage(GLenum stage, const char* source, GLuint& shader, std::string& log) {
    log.clear();
    shader = glCreateShader(stage);
    if (shader == 0) return false;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        // The buffer is zero-filled, so the string ends properly even if the driver writes no log.
        char buffer[kInfoLogSize] = {};
        glGetShaderInfoLog(shader, kInfoLogSize, nullptr, buffer);
        log = buffer;
    }
    return status == GL_TRUE;
}

bool linkShaderProgram(GLuint program, std::string& log) {
    log.clear();
    glLinkProgram(program);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        char buffer[kInfoLogSize] = {};
        glGetProgramInfoLog(program, kInfoLogSize, nullptr, buffer);
        log = buffer;
    }
    return status == GL_TRUE;
}

namespace {

constexpr int kMaxStages = 3;  // vertex, geometry, fragment

// A null format prints nothing, so each message can be switched off on its own.
void printMessage(const char* format, const std::string& log) {
    if (format != nullptr) logErrorTo(stdout, format, log.c_str());
}

void printLine(const char* line) {
    if (line != nullptr) logErrorTo(stdout, "%s\n", line);
}

// Creates `program` from compiled `shaders`, sets the captured outputs and links.
bool linkStages(const GLuint* shaders, int count, const ProgramMessages& messages,
                std::initializer_list<const char*> varyings, GLuint& program, std::string& log) {
    // If linking fails, the program object is kept and returned unlinked. It is not deleted here.
    program = glCreateProgram();
    if (program == 0) {
        printLine(messages.notCreated);
        return false;
    }
    for (int i = 0; i < count; ++i) glAttachShader(program, shaders[i]);
    // Transform feedback outputs are read only at link time, so they must be set before
    // glLinkProgram.
    if (varyings.size() > 0) {
        glTransformFeedbackVaryings(program, static_cast<GLsizei>(varyings.size()),
                                    varyings.begin(), GL_INTERLEAVED_ATTRIBS);
    }
    if (linkShaderProgram(program, log)) return true;
    printMessage(messages.linkFailed, log);
    return false;
}

}  // namespace

bool buildProgram(std::initializer_list<ProgramStage> stages, const ProgramMessages& messages,
                  GLuint& program, std::string& log, std::initializer_list<const char*> varyings) {
    GLuint shaders[kMaxStages] = {};
    int compiled = 0;
    // More than three stages fails before anything is created, and program is left unchanged.
    bool built = stages.size() <= static_cast<size_t>(kMaxStages);
    for (const ProgramStage& stage : stages) {
        if (!built) break;
        // compiled is the next free slot. It advances for every stage object that exists, so the
        // loop below deletes each one.
        built = compileShaderStage(stage.type, stage.source, shaders[compiled], log);
        if (built) {
            ++compiled;
        } else if (shaders[compiled] == 0 && stage.notCreated != nullptr) {
            printLine(stage.notCreated);
        } else {
            printMessage(stage.compileFailed, log);
            ++compiled;  // the failed stage is released with the others
        }
    }
    // Stages attached to a linked program are only flagged by glDeleteShader. They are freed
    // together with the program.
    if (built) built = linkStages(shaders, compiled, messages, varyings, program, log);
    for (int i = 0; i < compiled; ++i) glDeleteShader(shaders[i]);
    return built;
}

// Each call takes one pending error flag. Any other pending flags are left for later calls.
GLenum checkGlError(const char* where) {
    GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        logErrorTo(stdout, "OpenGL error at %s: %d\n", where, static_cast<int>(error));
    return error;
}
