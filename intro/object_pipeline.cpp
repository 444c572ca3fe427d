// object_pipeline.cpp -- object placement, vertex projection, and face culling, shading and fog into the draw list.
#include "intro/object_pipeline.h"

#include "intro/palette.h"
#include "intro/wrap32.h"

namespace {

constexpr std::int32_t depth_offset = 0x10000;             // added to every view depth before the divide
constexpr std::int32_t headlight_ambient = 13;             // intensity of a face seen edge-on
constexpr std::int32_t max_intensity = shade_levels - 1;   // last column of a shade_table material row
constexpr std::int32_t max_material = shade_materials - 1; // last shade_table material row
constexpr std::uint16_t colour_word_flag = 0x8000;         // face word holds a colour word, not a normal

// A matrix row applied to a 24.8 point gives integer units; the sum wraps at 32 bits.
std::int32_t row_sum(const std::int32_t* row, const mesh_vertex& v)
{
    return wrap_add(wrap_add(mul_hi(row[0], v.x), mul_hi(row[1], v.y)), wrap_add(mul_hi(row[2], v.z), row[3]));
}

// Screen offset from the centre: (sum x 256) / depth, truncating toward zero; depth is at least 1.
std::int32_t perspective(std::int32_t sum, std::int32_t depth)
{
    return wrap_shl(sum, 8) / depth;
}

// True when all three values lie below low, or all at high or above.
bool all_outside(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t low, std::int32_t high)
{
    return (a < low && b < low && c < low) || (a >= high && b >= high && c >= high);
}

// Signed 32-bit area test of the projected corners, wrapping rather than overflowing: > 0 is clockwise.
std::int32_t winding(const proj_vertex& a, const proj_vertex& b, const proj_vertex& c)
{
    return wrap_sub(wrap_mul(wrap_sub(c.x, b.x), wrap_sub(a.y, c.y)), wrap_mul(wrap_sub(a.x, c.x), wrap_sub(c.y, b.y)));
}

// One signed 5-bit normal field of a face word, moved into the top bits of a 16-bit value (field x 2048).
std::int32_t normal_field(std::uint16_t word, int shift)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((word >> shift) << 11));
}

// Headlight intensity 0..63 of a packed normal under the depth row m8, m9, m10 of the view matrix.
std::int32_t headlight(const fx_matrix& m, std::uint16_t word)
{
    const std::int32_t x = (m.m[8] >> 16) * normal_field(word, 10);
    const std::int32_t y = (m.m[9] >> 16) * normal_field(word, 5);
    const std::int32_t z = (m.m[10] >> 16) * normal_field(word, 0);
    const std::int32_t dot = wrap_add(wrap_add(x, y), z);
    const std::int32_t light = (dot >> 18) + headlight_ambient;
    return light < 0 ? 0 : (light > max_intensity ? max_intensity : light);
}

// Darkens an intensity by depth: factor 47 for the nearest faces, 32 at depth 1,048,576, 0 at the fog cut.
// The result stays within the material's row even for depths the show never produces.
std::int32_t fogged(std::int32_t light, std::int32_t depth)
{
    const std::int64_t factor = (std::int64_t{fog_cut_depth} - depth) >> 16;
    const std::int64_t scaled = (light * factor) >> 5;
    return scaled > max_intensity ? max_intensity : static_cast<std::int32_t>(scaled);
}

// The face's material, kept within the 16 rows of shade_table.
std::int32_t face_material(const mesh_object& object, int face)
{
    const std::int32_t* entry = object.face_materials ? object.face_materials[face / 2] : nullptr;
    const std::int32_t material = entry ? *entry : object.material; // an empty table entry falls back too
    return material < 0 ? 0 : (material > max_material ? max_material : material);
}

} // namespace

void placement_matrix(const mesh_object* object, fx_matrix* m)
{
    fx_matrix matrix2;
    mat_translate(m, object->position[0], object->position[1], object->position[2]);
    mat_rot_x(&matrix2, object->angles[0]);
    mat_mul(m, &matrix2);
    mat_rot_y(&matrix2, object->angles[1]);
    mat_mul(m, &matrix2);
    mat_rot_z(&matrix2, object->angles[2]);
    mat_mul(m, &matrix2);
}

void object_view_matrix(mesh_object* object, const std::int32_t* eye, std::int32_t tx, std::int32_t ty, std::int32_t tz)
{
    fx_matrix matrix2;
    placement_matrix(object, &object->matrix);
    mat_look_at(&matrix2, eye, tx, ty, tz);
    mat_mul(&matrix2, &object->matrix);
    mat_copy(&object->matrix, &matrix2);
}

proj_vertex* transform_vertices(const mesh_vertex* vertices, const fx_matrix* m, int count, std::uint32_t z_flags,
                                proj_vertex* out)
{
    for (int k = 0; k < count; ++k) {
        const mesh_vertex& v = vertices[k];
        std::int32_t depth = wrap_add(row_sum(&m->m[8], v), depth_offset);
        if (depth <= 0) depth = 1; // behind the eye: not clipped, only kept off zero
        out->x = perspective(row_sum(&m->m[0], v), depth);
        out->y = perspective(row_sum(&m->m[4], v), depth);
        out->z = static_cast<std::int32_t>(static_cast<std::uint32_t>(depth) | z_flags);
        out->attr = v.attr;
        ++out;
    }
    return out;
}

void emit_object(mesh_object* object, int fog)
{
    if (object->enabled == 0 || object->vertex_count < 0) return;
    // Vertices that would not fit the pool or its 16-bit indices make the whole object invisible this frame.
    if (object->vertex_count > vertex_pool_limit - vertex_pool_write) return;
    const int base = static_cast<int>(vertex_pool_write - vertex_pool);

    proj_vertex* const pool = vertex_pool;
    vertex_pool_write =
        transform_vertices(object->vertices, &object->matrix, object->vertex_count, object->z_flags, vertex_pool_write);
    for (int f = 0; f < object->face_count; ++f) {
        const mesh_face& face = object->faces[f];
        if (face.ia >= object->vertex_count || face.ib >= object->vertex_count || face.ic >= object->vertex_count)
            continue; // a malformed face never reads outside the object's vertices
        const proj_vertex& a = pool[base + face.ia];
        const proj_vertex& b = pool[base + face.ib];
        const proj_vertex& c = pool[base + face.ic];
        if (all_outside(a.x, b.x, c.x, -screen_half_width, screen_half_width)) continue;
        if (all_outside(a.y, b.y, c.y, -screen_half_height, screen_half_height)) continue;
        if (winding(a, b, c) <= 0) continue;
        const std::int32_t depth = wrap_add(wrap_add(a.z, b.z), c.z);
        if (fog != 0 && depth > fog_cut_depth) continue;
        if (poly_list_write >= poly_list_limit) return; // the list is full: later faces are lost

        // Top vertex first, winding kept; ties go to b, then c, then a.
        std::uint16_t i0 = face.ia, i1 = face.ib, i2 = face.ic;
        if (a.y >= b.y && c.y >= b.y) {
            i0 = face.ib, i1 = face.ic, i2 = face.ia;
        } else if (a.y >= c.y && b.y >= c.y) {
            i0 = face.ic, i1 = face.ia, i2 = face.ib;
        }

        std::uint16_t colour = face.w;
        if ((face.w & colour_word_flag) == 0) {
            std::int32_t light = headlight(object->matrix, face.w);
            if (fog != 0) light = fogged(light, depth);
            colour = shade_table[face_material(*object, f) * shade_levels + light];
        }
        *poly_list_write++ =
            poly_record{depth, static_cast<std::uint16_t>(base + i0), static_cast<std::uint16_t>(base + i1),
                        static_cast<std::uint16_t>(base + i2), colour};
    }
}
