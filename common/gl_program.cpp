// Shader stage compilation, program linking and GL error polling.

#include "common/gl_program.h"

#include <cstdio>

namespace {
constexpr GLsizei kInfoLogSize = 512;  // every message prints at most this much driver log
}

bool compileShaderStage(GLenum stage, const char* source, GLuint& shader, std::string& log) {
    log.clear();
    shader = glCreateShader(stage);
    if (shader == 0) return false;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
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

bool buildVertexFragmentProgram(const char* vertexSource, const char* fragmentSource,
                                const ProgramMessages& messages, GLuint& program) {
    std::string log;
    GLuint vertex = 0, fragment = 0;
    bool built = false;
    if (!compileShaderStage(GL_VERTEX_SHADER, vertexSource, vertex, log)) {
        std::printf(messages.vertexFailed, log.c_str());
    } else if (!compileShaderStage(GL_FRAGMENT_SHADER, fragmentSource, fragment, log)) {
        std::printf(messages.fragmentFailed, log.c_str());
    } else {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        built = linkShaderProgram(program, log);
        if (!built) std::printf(messages.linkFailed, log.c_str());
    }
    glDeleteShader(vertex);  // deleting 0 is a no-op
    glDeleteShader(fragment);
    return built;
}

GLenum checkGlError(const char* where) {
    GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        std::printf("OpenGL error at %s: %d\n", where, static_cast<int>(error));
    return error;
}
