// surface_walker.h -- a one-voxel cube that rolls over linked voxel faces, painting the faces it reaches.
#pragma once

#include <cstdint>

#include "intro/fixed_point.h"
#include "intro/voxel_mesh.h"

constexpr std::int32_t walker_default_speed = 256; // ticks per quarter turn when speed is 0 or less
constexpr std::int32_t walker_max_steps = 0x3FFFFFFF; // most ticks per quarter turn: a half turn's count fits step

// One rolling cube. Every field has a start value; walker_start places it on its first face.
struct face_walker {
    voxel_face* current = nullptr; // the face it stands on; null: the walker is nowhere and does nothing
    voxel_face* next = nullptr;    // the face it rolls to; equal to current while it stands still
    std::int32_t axis = 0;         // link slot axis 0..2 the next search tries first
    std::int32_t dir = 0;          // link slot direction 0 (toward +axis) or 1 (toward -axis) tried first
    face_link* link = nullptr;     // the slot of current tried last; null before the first move
    std::int32_t reversed = 0;     // 0: current is the link's first face; 1: its second
    fx_matrix matrix{{fx_one, 0, 0, 0, 0, fx_one, 0, 0, 0, 0, fx_one, 0}}; // object to world, 8.24 / integer units
    std::int32_t step = 0;         // ticks done in the current move
    std::int32_t steps = 1;        // ticks per quarter turn in the current move, 1..walker_max_steps
    std::int32_t turns = 0;        // quarter turns of the current move (bend - 1), 0 while standing still
    std::int32_t colour = 0;       // material index painted into the faces it stands on
    std::int32_t speed = walker_default_speed; // ticks per quarter turn from the next move on; <= 0 means 256
};

// Places the walker on start (which counts as held from now on, so no other walker enters it) with the given
// colour and speed; its first walker_step chooses a face at once.
void walker_start(face_walker* walker, voxel_face* start, std::int32_t colour, std::int32_t speed);
// Advances the walker by one tick and rebuilds its matrix.
void walker_step(face_walker* walker);
// Ends the current move: releases the face left, paints the face reached and chooses the next free face.
void walker_next_face(face_walker* walker);
// Builds matrix from the current move's progress: the cube between its home cell and the next face's cell.
void walker_matrix(face_walker* walker);
