// mesh_records.h -- the vertex and face records of a mesh, shared by the maths and the object pipeline.
#pragma once

#include <cstdint>

// One mesh vertex.
struct mesh_vertex {
    std::int32_t x, y, z;  // coordinates in 24.8
    std::uint32_t attr;    // attribute copied unchanged into the projected vertex
};

// One triangle of a mesh; ia, ib, ic clockwise on screen means visible.
struct mesh_face {
    std::uint16_t ia, ib, ic;  // indices into the mesh's vertex array
    std::uint16_t w;           // bit 15 clear: packed normal (see face_normals); bit 15 set: the colour word itself
};
