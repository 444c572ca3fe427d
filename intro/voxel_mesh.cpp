// voxel_mesh.cpp -- cell solidity, boundary-face extraction, and the shared-corner mesh of a face list.
#include "intro/voxel_mesh.h"

#include "intro/runtime.h"
#include "intro/wrap32.h"

namespace {

constexpr int voxel_edge_shift = 22;            // cell coordinate to 24.8 mesh units: one edge is 16384 integer units
constexpr int max_mesh_faces = 16384;           // four corners each still fit the 16-bit vertex indices
constexpr std::uint16_t placeholder_normal = 3; // face word until face_normals replaces it

struct cell_corner {
    std::int32_t plane, u, v; // coordinates in the face's own axis order
};

// a x b for a, b >= 0, or the cell capacity when the product reaches it; the box coordinates may span the
// whole 32-bit range, and no product here can overflow.
std::int64_t capped_product(std::int64_t a, std::int64_t b)
{
    if (a == 0 || b == 0) return 0;
    return a >= voxel_cell_capacity || b >= voxel_cell_capacity ? voxel_cell_capacity : a * b;
}

// Appends one extracted face when s and t disagree: side 1 when the + cell (s) is the solid one.
void add_face_if_boundary(voxel_shape* shape, voxel_face* out, int out_capacity, int s, int t, int axis, int plane,
                          int u, int v)
{
    if ((s != 0) == (t != 0)) return;
    if (shape->face_count >= out_capacity) return;
    voxel_face& face = out[shape->face_count++];
    face.done = 0;
    face.axis = axis;
    face.side = s != 0 ? 1 : 0;
    face.plane = plane;
    face.u = u;
    face.v = v;
    face.occupied = 0;
    clear_face_links(&face); // a re-extracted array must not keep links to faces that moved or vanished
}

// The corner turned back into world order x, y, z and scaled to 24.8 mesh units.
mesh_vertex corner_vertex(int face_axis, const cell_corner& c)
{
    const int axis = axis_index(face_axis); // a malformed axis stays in xyz
    std::int32_t xyz[3];
    xyz[axis] = c.plane;
    xyz[(axis + 1) % 3] = c.u;
    xyz[(axis + 2) % 3] = c.v;
    auto scale = [](std::int32_t cell) { return wrap_shl(cell, voxel_edge_shift); };
    return mesh_vertex{scale(xyz[0]), scale(xyz[1]), scale(xyz[2]), 0};
}

// Writes the vertex at position n and returns the first position holding the same x, y, z.
int share_corner(mesh_vertex* vertices, int n, const mesh_vertex& corner)
{
    vertices[n] = corner;
    int k = 0;
    while (vertices[k].x != corner.x || vertices[k].y != corner.y || vertices[k].z != corner.z) ++k;
    return k;
}

void clear_mesh(mesh_object* mesh)
{
    mesh->vertex_count = 0;
    mesh->face_count = 0;
    mesh->vertices = nullptr;
    mesh->faces = nullptr;
    mesh->position[0] = mesh->position[1] = mesh->position[2] = 0;
    mesh->clock = 0;
    mesh->z_flags = 0;
    mesh->enabled = 1;
    mesh->builder_word = 0;
    mesh->angles[0] = mesh->angles[1] = mesh->angles[2] = 0;
    mesh->material = 0;
    mesh->face_materials = nullptr;
}

} // namespace

void init_grid_shape(voxel_shape* shape, const std::int32_t box[6])
{
    shape->type = 2;
    shape->invert = 0;
    shape->x0 = box[0];
    shape->x1 = box[1];
    shape->y0 = box[2];
    shape->y1 = box[3];
    shape->z0 = box[4];
    shape->z1 = box[5];
}

int cell_index(const voxel_shape* shape, int x, int y, int z)
{
    if (x < shape->x0 || x >= shape->x1 || y < shape->y0 || y >= shape->y1 || z < shape->z0 || z >= shape->z1)
        return -1;
    // Inside the box every term is at least 0. A box larger than the cell array has no cells past its end:
    // they count as outside.
    const std::int64_t width = std::int64_t{shape->x1} - shape->x0;
    const std::int64_t height = std::int64_t{shape->y1} - shape->y0;
    const std::int64_t index = (std::int64_t{x} - shape->x0) + capped_product(std::int64_t{y} - shape->y0, width) +
                               capped_product(std::int64_t{z} - shape->z0, capped_product(width, height));
    return index < voxel_cell_capacity ? static_cast<int>(index) : -1;
}

int is_solid(const voxel_shape* shape, int x, int y, int z)
{
    if (shape->type == 2) {
        const int i = cell_index(shape, x, y, z);
        if (i < 0) return shape->invert;
        const bool set = shape->cells[i] != 0;
        return (shape->invert != 0 ? !set : set) ? 1 : 0;
    }
    auto sq = [](std::int32_t centre, int at) { return wrap_mul(wrap_sub(centre, at), wrap_sub(centre, at)); };
    const std::int32_t d = wrap_add(wrap_add(sq(shape->centre_x, x), sq(shape->centre_y, y)), sq(shape->centre_z, z));
    if (shape->invert == 1) return d > shape->radius_sq ? 1 : 0;
    return d < shape->radius_sq ? 1 : 0;
}

void extract_faces(voxel_shape* shape, voxel_face* out, int out_capacity)
{
    const int r = shape->radius;
    shape->face_count = 0;
    if (r < 0) return; // the cube -r..r is empty (and -r may not exist)
    for (int z = -r; z <= r; ++z) {
        for (int y = -r; y <= r; ++y) {
            for (int x = -r; x <= r; ++x) {
                const int s = is_solid(shape, x, y, z);
                add_face_if_boundary(shape, out, out_capacity, s, is_solid(shape, x, y, z - 1), 2, z, x, y);
                add_face_if_boundary(shape, out, out_capacity, s, is_solid(shape, x, y - 1, z), 1, y, z, x);
                add_face_if_boundary(shape, out, out_capacity, s, is_solid(shape, x - 1, y, z), 0, x, y, z);
            }
        }
    }
}

void build_face_mesh(voxel_face* faces, mesh_object* mesh, int count)
{
    clear_mesh(mesh);
    if (count < 0) count = 0;
    if (count > max_mesh_faces) count = max_mesh_faces;
    auto* vertices = static_cast<mesh_vertex*>(arena_alloc(static_cast<unsigned>(4 * count * sizeof(mesh_vertex))));
    auto* triangles = static_cast<mesh_face*>(arena_alloc(static_cast<unsigned>(2 * count * sizeof(mesh_face))));
    if (count > 0 && (vertices == nullptr || triangles == nullptr)) return; // arena exhausted: an empty mesh
    mesh->vertices = vertices;
    mesh->faces = triangles;
    mesh->face_count = 2 * count;

    int n = 0;
    for (int i = 0; i < count; ++i) {
        voxel_face& f = faces[i];
        // Seen from the empty side the corners run clockwise for either side.
        const bool side1 = f.side != 0;
        // Corner coordinates wrap like the 24.8 scaling after them, whatever faces the caller hands in.
        const std::int32_t u1 = wrap_add(f.u, 1), v1 = wrap_add(f.v, 1);
        const cell_corner corners[4] = {
            {f.plane, f.u, f.v},
            {f.plane, side1 ? u1 : f.u, side1 ? f.v : v1},
            {f.plane, u1, v1},
            {f.plane, side1 ? f.u : u1, side1 ? v1 : f.v},
        };
        std::uint16_t ids[4];
        for (int k = 0; k < 4; ++k) {
            const int found = share_corner(vertices, n, corner_vertex(f.axis, corners[k]));
            ids[k] = static_cast<std::uint16_t>(found);
            if (found == n) ++n;
        }
        triangles[2 * i] = mesh_face{ids[0], ids[1], ids[2], placeholder_normal};
        triangles[2 * i + 1] = mesh_face{ids[0], ids[2], ids[3], placeholder_normal};
        f.done = 1;
    }
    mesh->vertex_count = n;
}

void bind_face_materials(voxel_face* faces, mesh_object* mesh, std::int32_t** table, int count)
{
    mesh->face_materials = table;
    for (int i = 0; i < count; ++i) table[i] = &faces[i].material;
}

void clear_face_links(voxel_face* face)
{
    for (face_link& link : face->links) link = face_link{};
}
