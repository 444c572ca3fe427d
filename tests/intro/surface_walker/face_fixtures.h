// face_fixtures.h -- voxel solids with their extracted faces, and the cell geometry of a face, for the link tests.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "intro/surface_walker/face_links.h"
#include "intro/voxel_mesh.h"
#include "intro/voxel_shapes.h"

using cell3 = std::array<int, 3>; // x, y, z in cells

// A solid's boundary faces, with the shape they came from (voxel_shape is large, so it lives on the heap).
struct face_set {
    std::unique_ptr<voxel_shape> shape = std::make_unique<voxel_shape>();
    std::vector<voxel_face> faces;

    // Extracts the shape's faces (room for six per scanned cell); their material starts at 0.
    void extract()
    {
        const int r = shape->radius;
        const std::size_t room = r < 0 ? 0 : 6u * static_cast<std::size_t>(2 * r + 2) * (2 * r + 2) * (2 * r + 2);
        faces.assign(room, voxel_face{});
        extract_faces(shape.get(), faces.data(), static_cast<int>(room));
        faces.resize(static_cast<std::size_t>(shape->face_count));
    }
    int count() const { return static_cast<int>(faces.size()); }
};

// A grid over the box with the listed cells solid, scanned out to radius.
inline face_set grid_faces(const std::int32_t (&box)[6], int radius, const std::vector<cell3>& solid)
{
    face_set set;
    init_grid_shape(set.shape.get(), box);
    set.shape->radius = radius;
    for (const cell3& c : solid) {
        const int i = cell_index(set.shape.get(), c[0], c[1], c[2]);
        if (i >= 0) set.shape->cells[i] = 1;
    }
    set.extract();
    return set;
}

// The solid box x0..x1, y0..y1, z0..z1 (half-open) inside a grid with one empty cell around it.
inline face_set block_faces(int x0, int x1, int y0, int y1, int z0, int z1)
{
    face_set set;
    const std::int32_t box[6] = {x0 - 1, x1 + 1, y0 - 1, y1 + 1, z0 - 1, z1 + 1};
    init_grid_shape(set.shape.get(), box);
    int reach = 1;
    for (const int c : box) reach = std::max(reach, c < 0 ? -c : c);
    set.shape->radius = reach;
    const int solid[6] = {x0, x1, y0, y1, z0, z1};
    fill_shape_box(set.shape.get(), solid, 1);
    set.extract();
    return set;
}

// The empty cell in front of a face, where a walker on it stands.
inline cell3 face_cell(const voxel_face& f)
{
    cell3 c{};
    c[f.axis] = f.side != 0 ? f.plane - 1 : f.plane;
    c[(f.axis + 1) % 3] = f.u;
    c[(f.axis + 2) % 3] = f.v;
    return c;
}

// The unit vector the face looks along, out of the solid.
inline cell3 face_normal(const voxel_face& f)
{
    cell3 n{};
    n[f.axis] = f.side != 0 ? -1 : 1;
    return n;
}

// The face across the link from face.
inline voxel_face* other_face(const face_link& link, const voxel_face* face)
{
    return link.first == face ? link.second : link.first;
}
