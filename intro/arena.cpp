// arena.cpp -- the 3 MB bump arena and the per-frame draw list placed above its top.
#include <cstdint>

#include "intro/debug_print.h"
#include "intro/runtime.h"

alignas(16) std::uint8_t arena[arena_size] = {};
std::uint8_t* arena_top = arena;

proj_vertex* vertex_pool = nullptr;
proj_vertex* vertex_pool_write = nullptr;
proj_vertex* vertex_pool_limit = nullptr;
poly_record* poly_list = nullptr;
poly_record* poly_list_write = nullptr;
poly_record* poly_list_limit = nullptr;

namespace {

constexpr std::size_t scratch_alignment = 16;  // the pool starts on a record boundary whatever arena_top is
// What must stay free above arena_top for every frame: alignment slack, the pool, the reserved list room.
constexpr std::size_t frame_scratch_bytes = scratch_alignment - 1 + vertex_pool_bytes + poly_list_reserve;
static_assert(vertex_pool_bytes == vertex_pool_records * sizeof(proj_vertex));

std::uint8_t* scratch_start()
{
    const std::size_t used = static_cast<std::size_t>(arena_top - arena);
    return arena + (used + scratch_alignment - 1) / scratch_alignment * scratch_alignment;
}

} // namespace

void* arena_alloc(std::uint32_t size)
{
    const std::size_t used = static_cast<std::size_t>(arena_top - arena);
    const std::size_t data_limit = arena_size - frame_scratch_bytes;  // highest top that leaves the scratch room
    if (used > data_limit || size > data_limit - used) {
        debug_assert(0, "OUT OF MEMORY\n");
        return nullptr;
    }
    std::uint8_t* block = arena_top;
    arena_top += size;
    return block;
}

void reset_draw_list()
{
    std::uint8_t* start = scratch_start();
    vertex_pool = reinterpret_cast<proj_vertex*>(start);
    vertex_pool_write = vertex_pool;
    vertex_pool_limit = vertex_pool + vertex_pool_records;

    std::uint8_t* list_start = start + vertex_pool_bytes;
    poly_list = reinterpret_cast<poly_record*>(list_start);
    poly_list_write = poly_list;
    poly_list_limit = poly_list + static_cast<std::size_t>(arena + arena_size - list_start) / sizeof(poly_record);
}
