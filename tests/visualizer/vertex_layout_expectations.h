// SPDX-License-Identifier: GPL-3.0-or-later
// Checks that a vertex array records the shared 32-byte VertexData layout for given attributes.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <initializer_list>

// Each entry gives one expected attribute: its location, its component count and its byte offset
// within a vertex.
struct VertexAttribute {
    GLuint location;
    GLint components;
    GLintptr offset;
};

// `disabled` names one location that must stay off (0: none checked).
inline void expectVertexDataLayout(GLuint vao, GLuint vbo,
                                   std::initializer_list<VertexAttribute> enabled,
                                   GLuint disabled) {
    // The attribute queries read the bound vertex array's state, so vao is bound first and unbound
    // at the end.
    glBindVertexArray(vao);
    for (const VertexAttribute& a : enabled) {
        // The defaults are the opposite of the expected values, normalized 1 and on 0, so a query
        // that writes nothing fails.
        GLint on = 0, size = 0, stride = 0, type = 0, normalized = 1, buffer = 0;
        void* pointer = nullptr;
        glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        glGetVertexAttribPointerv(a.location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        EXPECT_EQ(on, GL_TRUE) << a.location;
        EXPECT_EQ(size, a.components) << a.location;
        // Every attribute must use the shared 32-byte stride, GL_FLOAT, no normalisation, and vbo
        // as its source.
        EXPECT_EQ(stride, 32) << a.location;
        EXPECT_EQ(type, GL_FLOAT) << a.location;
        EXPECT_EQ(normalized, GL_FALSE) << a.location;
        EXPECT_EQ(static_cast<GLuint>(buffer), vbo) << a.location;
        // For a buffer-sourced attribute, the pointer query returns the byte offset, which is
        // compared as an integer.
        EXPECT_EQ(reinterpret_cast<GLintptr>(pointer), a.offset) << a.location;
    }
    // Location 0 cannot be checked as disabled, because 0 means "skip this check".
    if (disabled != 0) {
        GLint on = 1;
        glGetVertexAttribiv(disabled, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        EXPECT_EQ(on, GL_FALSE) << disabled;
    }
    glBindVertexArray(0);
}
