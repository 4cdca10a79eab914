// The maze program: white lines in normalised screen coordinates behind the grid.
#pragma once

inline const char* mazeVertexShaderSource = R"glsl(#version 330 core
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec3 aColor;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;

out vec3 Color;

void main() {
    gl_Position = projection * view * model * vec4(aPos, 1.0);
    Color = aColor;
}
)glsl";

inline const char* mazeFragmentShaderSource = R"glsl(#version 330 core
in vec3 Color;
out vec4 FragColor;

void main() {
    FragColor = vec4(Color, 1.0);
}
)glsl";
