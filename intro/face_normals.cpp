// face_normals.cpp -- packs each face's unit normal into its 15-bit face word.
#include "intro/fixed_point.h"
#include "intro/wrap32.h"

namespace {

// Keeps a component in -16..15, the signed 5-bit range, so a full +1 (16 after scaling) is stored
// as 15.
std::int32_t clamp_component(std::int32_t n)
{
    return n < -16 ? -16 : (n > 15 ? 15 : n);
}

std::int32_t wrapped_square(std::int32_t n)
{
    return wrap_mul(n, n);
}

} // namespace

void face_normals(mesh_face* faces, const mesh_vertex* vertices, int count)
{
    for (int f = 0; f < count; ++f) {
        mesh_face& face = faces[f];
        const mesh_vertex& a = vertices[face.ia];
        const mesh_vertex& b = vertices[face.ib];
        const mesh_vertex& c = vertices[face.ic];
        // Edges in integer units.
        const std::int32_t e1x = wrap_sub(b.x, a.x) >> 8, e1y = wrap_sub(b.y, a.y) >> 8, e1z = wrap_sub(b.z, a.z) >> 8;
        // Shifting the 24.8 vertex coordinates right by 8 gives edges in integer units.
        const std::int32_t e2x = wrap_sub(c.x, a.x) >> 8, e2y = wrap_sub(c.y, a.y) >> 8, e2z = wrap_sub(c.z, a.z) >> 8;
        std::int32_t nx = wrap_sub(wrap_mul(e1y, e2z), wrap_mul(e1z, e2y)) >> 8;
        std::int32_t ny = wrap_sub(wrap_mul(e1z, e2x), wrap_mul(e1x, e2z)) >> 8;
        std::int32_t nz = wrap_sub(wrap_mul(e1x, e2y), wrap_mul(e1y, e2x)) >> 8;
        // The >> 4 makes length a sixteenth of the normal's length, so the division scales each
        // component to about 16: a normal (0, 0, 256) gives length 16 and nz 16.
        const std::int32_t length = isqrt(wrap_add(wrap_add(wrapped_square(nx >> 4), wrapped_square(ny >> 4)),
                                                   wrapped_square(nz >> 4)));
        // A degenerate face has length 0 and skips the division.
        if (length > 0) {
            nx /= length;
            ny /= length;
            nz /= length;
        }
        nx = clamp_component(nx);
        ny = clamp_component(ny);
        nz = clamp_component(nz);
        // Masking with 31 keeps the low five bits of the two's complement value, so -16 packs as
        // 16 and -1 as 31.
        face.w = static_cast<std::uint16_t>(((nx & 31) << 10) + ((ny & 31) << 5) + (nz & 31));
    }
}
