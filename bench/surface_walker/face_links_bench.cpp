// face_links_bench.cpp -- times build_face_links on a full voxel sphere and a checkerboard filling every cell.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "intro/surface_walker/face_links.h"
#include "intro/voxel_shapes.h"

namespace {

constexpr int runs = 5;          // each figure is the best of this many runs
constexpr int half_width = 11;   // the 22 x 22 x 22 cells a grid can hold span -11..10
constexpr int max_faces = 65536; // room for the faces of either shape

struct surface {
    const char* name;
    std::unique_ptr<voxel_shape> shape = std::make_unique<voxel_shape>();
    std::vector<voxel_face> faces = std::vector<voxel_face>(max_faces);
    int count = 0;
};

// The ball of radius 11 about the origin: the largest sphere inside the grid's 22-cell cube.
void make_sphere(surface& s)
{
    init_sphere_shape(s.shape.get(), 0, 0, 0, half_width, 0);
}

// Every other cell of the full 22 x 22 x 22 grid: no two solid cells share a face, so each has six.
void make_checkerboard(surface& s)
{
    const std::int32_t box[6] = {-half_width, half_width, -half_width, half_width, -half_width, half_width};
    init_grid_shape(s.shape.get(), box);
    s.shape->radius = half_width;
    for (int z = -half_width; z < half_width; ++z)
        for (int y = -half_width; y < half_width; ++y)
            for (int x = -half_width; x < half_width; ++x)
                s.shape->cells[cell_index(s.shape.get(), x, y, z)] = ((x + y + z) & 1) == 0 ? 1 : 0;
}

// Milliseconds of one linking of the surface's faces, the faces freshly extracted (all slots empty).
template <typename link_all> double time_linking(surface& s, link_all link)
{
    extract_faces(s.shape.get(), s.faces.data(), max_faces);
    s.count = s.shape->face_count;
    const auto start = std::chrono::steady_clock::now();
    link(s);
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

template <typename link_all> double best_of(surface& s, int n, link_all link)
{
    double best = time_linking(s, link);
    for (int run = 1; run < n; ++run) best = std::min(best, time_linking(s, link));
    return best;
}

void indexed(surface& s)
{
    build_face_links(s.faces.data(), s.count);
}

// The same links found by searching the array in order for every partner.
void searched(surface& s)
{
    linked_faces = s.faces.data();
    linked_face_count = s.count;
    for (int i = 0; i < s.count; ++i) link_face_edges(&s.faces[i]);
}

int links_held(const surface& s)
{
    int n = 0;
    for (int i = 0; i < s.count; ++i)
        for (const face_link& link : s.faces[i].links) n += link.first != nullptr ? 1 : 0;
    return n;
}

} // namespace

int main()
{
    std::printf("face_links_bench: build_face_links, best of %d runs\n", runs);
    surface sphere{"sphere r 11"};
    make_sphere(sphere);
    surface checkerboard{"checkerboard 22^3"};
    make_checkerboard(checkerboard);
    for (surface* s : {&sphere, &checkerboard}) {
        const double ms = best_of(*s, runs, indexed);
        std::printf("%-18s %6d faces, %7d slots filled: %8.3f ms\n", s->name, s->count, links_held(*s), ms);
    }
    // The search in array order, once, on the sphere only: the checkerboard would take minutes.
    const double ms = best_of(sphere, 1, searched);
    std::printf("%-18s %6d faces, searched in order:  %8.3f ms\n", sphere.name, sphere.count, ms);
    return 0;
}
