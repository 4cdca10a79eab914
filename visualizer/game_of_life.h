// Game of Life on the 80 x 50 lattice behind the pixel grid; one generation per 0.2 s.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

constexpr int LIFE_COLUMNS = 80;  // cells across; each covers 4 x 4 pixels
constexpr int LIFE_ROWS = 50;

extern std::vector<bool> gameOfLifeState;      // index = row * 80 + column
extern std::vector<bool> nextGameOfLifeState;  // generation under construction
extern float lastGameOfLifeUpdate;             // globalTime of the last step, seconds
extern std::vector<int32_t> golBlockIndices;   // life cell of every pixel

void initGameOfLife();                      // seeds ~30 % alive, then plants the maze background
void seedGameOfLife(std::mt19937& engine);  // sizes the lattice, ~30 % alive from `engine`
void initGolBlockIndices();                 // pixel (x, y) -> cell (y / 4) * 80 + x / 4
void updateGameOfLife();                    // one generation when 0.2 s have passed since the last
void stepGameOfLife();                      // one B3/S23 generation on the torus, unconditionally
