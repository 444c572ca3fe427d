// hunk_loader_test.cpp -- loading hunk files into linked, relocated segments, refusing malformed ones.
#include "allocator_model.h"
#include "guest.h"
#include "kestrel/big_endian.h"
#include "kestrel/hunk_format.h"
#include "tests/support/test_support.h"
#include "tools/elf_to_hunk/hunk_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// True when the allocator holds one free block over the whole memory, as on a fresh machine.
bool allocator_is_fresh(kestrel& k) {
    return k.read_long(16) == 0 && k.read_long(20) == 0 && k.read_long(24) == k.memory_size() - 16 &&
           k.read_long(28) == 0;
}

class HunkLoader : public testing::Test {
protected:
    void SetUp() override { file = (folder / "test.hunk").string(); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void write(const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::uint32_t load(const hunk_writer& w) {
        write(w.bytes());
        return k.load_seg(file.c_str());
    }

    kestrel k{1};
    std::filesystem::path folder = test_support::make_temp_dir("hunk-loader");
    std::string file;
};

TEST_F(HunkLoader, SingleCodeHunkFollowsAZeroLink) {
    const std::uint32_t r = load(hunk_writer{}.header({2}).contents({0x11223344, 0x55667788}).end());
    ASSERT_NE(r, 0u);
    EXPECT_EQ(k.read_long(r * 4), 0u);
    EXPECT_EQ(k.read_long(r * 4 + 4), 0x11223344u);
    EXPECT_EQ(k.read_long(r * 4 + 8), 0x55667788u);
}

TEST_F(HunkLoader, LinksSegmentsAndRelocatesIntoAnotherHunk) {
    const std::uint32_t r =
        load(hunk_writer{}.header({2, 4}).contents({0x10, 0x20}).reloc32(1, {0}).reloc32(0, {4}).bss(4).end());
    ASSERT_NE(r, 0u);
    const std::uint32_t second = k.read_long(r * 4) * 4;  // the first link is the second segment's BPTR
    ASSERT_NE(second, 0u);
    EXPECT_EQ(k.read_long(second), 0u);
    EXPECT_EQ(k.read_long(r * 4 + 4), 0x10 + second + 4);  // relocated by the BSS contents' address
    EXPECT_EQ(k.read_long(r * 4 + 8), 0x20 + r * 4 + 4);   // and by its own hunk's
    for (std::uint32_t i = 0; i < 16; i += 4) EXPECT_EQ(k.read_long(second + 4 + i), 0u);
}

// Forms the loader accepts, each checked by the segment size alloc_vec recorded and the first contents long.
TEST_F(HunkLoader, AcceptsSizeAttributesAndFlaggedBlockTypes) {
    struct row {
        const char* name;
        hunk_writer file;
        std::uint32_t contents_bytes;  // size of hunk 0's contents
        std::uint32_t first_long;      // its first long after loading
    };
    const row rows[] = {
        {"memory bits 01 in a size", hunk_writer{}.header({0x40000010}).contents({7}).end(), 64, 7},
        {"memory bits 10 in a size", hunk_writer{}.header({0x80000002}).contents({7}).end(), 8, 7},
        {"memory bits 11 and the attribute long",
         hunk_writer{}.put({hunk_header, 0, 1, 0, 0, 0xC0000003, 0x00010001}).contents({7}), 12, 7},
        {"flag bits on a code type", hunk_writer{}.header({1}).contents({7}, 0x400003E9), 4, 7},
        {"data block", hunk_writer{}.header({1}).contents({7}, hunk_data), 4, 7},
        {"flag bits on a bss type", hunk_writer{}.header({3}).put({0xC00003EB, 3}), 12, 0},
        {"empty hunk", hunk_writer{}.header({0}).contents({}), 0, 0},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        kestrel machine(1);
        write(c.file.bytes());
        const std::uint32_t r = machine.load_seg(file.c_str());
        ASSERT_NE(r, 0u);
        // alloc_vec stores its request plus 16 in the long sixteen bytes before the area: contents + link + 16.
        EXPECT_EQ(machine.read_long(r * 4 - 16), c.contents_bytes + 4 + 16);
        if (c.contents_bytes) {
            EXPECT_EQ(machine.read_long(r * 4 + 4), c.first_long);
        }
    }
}

TEST_F(HunkLoader, SymbolAndDebugBlocksChangeNothing) {
    const std::uint32_t symbols[] = {hunk_symbol, 2, 0x61626364, 0x65660000, 0x1234, 1, 0x78797A00, 8, 0};
    const std::uint32_t debug[] = {hunk_debug, 3, 1, 2, 3};
    hunk_writer plain = hunk_writer{}.header({2, 1}).contents({1, 2}).reloc32(1, {4}).contents({3}, hunk_data);
    hunk_writer noisy = hunk_writer{}.header({2, 1});
    noisy.longs.insert(noisy.longs.end(), std::begin(debug), std::end(debug));
    noisy.contents({1, 2});
    noisy.longs.insert(noisy.longs.end(), std::begin(symbols), std::end(symbols));
    noisy.reloc32(1, {4});
    noisy.longs.insert(noisy.longs.end(), std::begin(debug), std::end(debug));
    noisy.end().contents({3}, hunk_data);
    noisy.longs.insert(noisy.longs.end(), std::begin(symbols), std::end(symbols));
    noisy.end();

    ASSERT_NE(load(plain), 0u);
    const std::vector<std::uint8_t> expected(k.host_ptr(0, one_mb), k.host_ptr(0, one_mb) + one_mb);
    kestrel other(1);
    write(noisy.bytes());
    ASSERT_NE(other.load_seg(file.c_str()), 0u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), other.host_ptr(0, one_mb)));
}

TEST_F(HunkLoader, MissingFileAndShortBlockCountAreRefused) {
    EXPECT_EQ(k.load_seg((folder / "absent.hunk").c_str()), 0u);
    EXPECT_EQ(k.load_seg(nullptr), 0u);
    EXPECT_EQ(k.load_seg(folder.c_str()), 0u);  // a folder opens on some hosts but reads nothing
    EXPECT_EQ(k.load_seg("/dev/zero"), 0u);     // endless, but measures as empty
    EXPECT_EQ(load(hunk_writer{}.header({2, 2}).contents({1, 2}).end()), 0u);
    EXPECT_TRUE(allocator_is_fresh(k));
}

// Every malformed file is refused, and whatever the load allocated is given back.
TEST_F(HunkLoader, RefusesMalformedFiles) {
    struct row {
        const char* name;
        hunk_writer file;
    };
    const row rows[] = {
        {"empty file", hunk_writer{}},
        {"not an executable", hunk_writer{}.put({0x3E7, 0, 1, 0, 0, 1}).contents({1})},
        {"resident library names", hunk_writer{}.put({hunk_header, 1, 0x41424344, 0, 1, 0, 0, 1}).contents({1})},
        {"table size 0", hunk_writer{}.put({hunk_header, 0, 0, 0, 0xFFFFFFFF}).end()},
        {"table size past the file", hunk_writer{}.put({hunk_header, 0, 0x40000000, 0, 0x3FFFFFFF, 1}).contents({1})},
        {"first hunk not 0", hunk_writer{}.put({hunk_header, 0, 1, 1, 0, 1}).contents({1})},
        {"last hunk not N - 1", hunk_writer{}.put({hunk_header, 0, 1, 0, 1, 1}).contents({1})},
        {"size whose bytes and link overflow", hunk_writer{}.header({0x3FFFFFFF}).contents({1})},
        {"size larger than the machine", hunk_writer{}.header({0x00100000}).contents({1})},
        {"blocks cut after an attribute long", hunk_writer{}.put({hunk_header, 0, 1, 0, 0, 0xC0000001, 5, hunk_code})},
        {"more contents than the hunk", hunk_writer{}.header({1}).contents({1, 2})},
        {"more content blocks than hunks", hunk_writer{}.header({1}).contents({1}).end().contents({2})},
        {"bss beyond the hunks", hunk_writer{}.header({1}).bss(1).bss(1)},
        {"contents cut off", hunk_writer{}.header({3}).put({hunk_code, 3, 1, 2})},
        {"count cut off", hunk_writer{}.header({1}).put({hunk_code})},
        {"fewer content blocks than hunks", hunk_writer{}.header({1, 1}).contents({1}).end()},
        {"relocation before any contents", hunk_writer{}.header({1}).reloc32(0, {0}).contents({1})},
        {"relocation to hunk N", hunk_writer{}.header({1}).contents({1}).reloc32(1, {0})},
        {"relocation past the hunk", hunk_writer{}.header({2}).contents({1, 2}).reloc32(0, {5})},
        {"relocation far past the hunk", hunk_writer{}.header({2}).contents({1, 2}).reloc32(0, {0xFFFFFFFE})},
        {"relocation in an empty hunk", hunk_writer{}.header({0}).contents({}).reloc32(0, {0})},
        {"relocation count past the file", hunk_writer{}.header({1}).contents({1}).put({hunk_reloc32, 5, 0, 0})},
        {"relocation without its end", hunk_writer{}.header({1}).contents({1}).put({hunk_reloc32, 1, 0, 0})},
        {"debug block cut off", hunk_writer{}.header({1}).contents({1}).put({hunk_debug, 4, 1, 2})},
        {"symbol name cut off", hunk_writer{}.header({1}).contents({1}).put({hunk_symbol, 3, 1, 2})},
        {"symbol without its end", hunk_writer{}.header({1}).contents({1}).put({hunk_symbol, 1, 0x41000000, 0})},
        {"16-bit relocation block", hunk_writer{}.header({1}).contents({1}).put({hunk_reloc16, 1, 0, 0, 0})},
        {"unknown block type", hunk_writer{}.header({1}).contents({1}).put({0x3F7})},
        {"overlay block", hunk_writer{}.header({1}).contents({1}).put({0x3F5, 0})},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.file), 0u);
        EXPECT_TRUE(allocator_is_fresh(k));
    }
}

TEST_F(HunkLoader, RefusedLoadLeavesEarlierAllocationsAsTheyWere) {
    const std::uint32_t kept = k.alloc_vec(100, 0);  // a 144-byte block from 16 to 160
    const std::vector<std::uint8_t> before(k.host_ptr(0, 160), k.host_ptr(0, 160) + 160);
    EXPECT_EQ(load(hunk_writer{}.header({1, 8}).contents({1}).reloc32(2, {0})), 0u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), k.host_ptr(0, 160)));
    EXPECT_EQ(k.read_long(160 + 8), one_mb - 160);  // and one free block after it
    k.free_vec(kept);
    EXPECT_TRUE(allocator_is_fresh(k));
}

TEST_F(HunkLoader, UnloadFreesTheWholeChain) {
    EXPECT_EQ(k.unload_seg(0), 0);
    const std::uint32_t r = load(hunk_writer{}.header({1, 2, 3}).contents({1}).bss(2).contents({1, 2, 3}, hunk_data));
    ASSERT_NE(r, 0u);
    EXPECT_EQ(k.unload_seg(r), 1);
    EXPECT_TRUE(allocator_is_fresh(k));
    EXPECT_EQ(k.unload_seg(r), 0);  // its segments are gone
}

// The guest can overwrite the links: the walk stops at the first link that names no segment, and a link
// bent back into the chain cannot make it loop.
TEST_F(HunkLoader, UnloadStopsAtLinksThatNameNoSegment) {
    const hunk_writer three = hunk_writer{}.header({1, 1, 1}).contents({1}).contents({2}).contents({3});
    const struct {
        const char* name;
        int link;      // segment (0-2) whose link is overwritten
        bool to_first; // the new link is the first segment's BPTR, else a stray BPTR
        int rest;      // first segment of what the walk leaves allocated, -1 for none
    } rows[] = {
        {"cycle back to the first", 2, true, -1},
        {"cycle from the first to itself", 0, true, 1},
        {"stray link in the middle", 1, false, 2},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(c.name);
        kestrel machine(1);
        write(three.bytes());
        const std::uint32_t r = machine.load_seg(file.c_str());
        ASSERT_NE(r, 0u);
        std::uint32_t segments[3] = {r * 4, machine.read_long(r * 4) * 4, 0};
        segments[2] = machine.read_long(segments[1]) * 4;
        machine.write_long(segments[c.link], c.to_first ? r : 0x1234);
        EXPECT_EQ(machine.unload_seg(r), 1);
        if (c.rest >= 0) {
            EXPECT_FALSE(allocator_is_fresh(machine));
            EXPECT_EQ(machine.unload_seg(segments[c.rest] / 4), 1);
        }
        EXPECT_TRUE(allocator_is_fresh(machine));
    }
    EXPECT_EQ(k.unload_seg(0x40000000), 0);  // a BPTR whose address does not fit 32 bits
    EXPECT_EQ(k.unload_seg(8), 0);           // a header, not a segment
    EXPECT_TRUE(allocator_is_fresh(k));
}

// Hunks of 1 and 0x3FFE3 longs: the second segment's block is taken whole with 16 bytes to spare, so its free
// does not merge. After an unload, and after a refusal that frees what it allocated, an allocation of all the
// memory still succeeds, as on a fresh machine.
TEST_F(HunkLoader, EveryFreeByteCanBeAllocatedAgainAfterUnloadOrRefusal) {
    const struct {
        const char* name;
        hunk_writer file;
        bool loads;
    } rows[] = {
        {"unloaded", hunk_writer{}.header({1, 0x3FFE3}).contents({1}).bss(0x3FFE3).end(), true},
        {"refused", hunk_writer{}.header({1, 0x3FFE3}).contents({1}).end(), false},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(c.name);
        kestrel machine(1);
        write(c.file.bytes());
        const std::uint32_t r = machine.load_seg(file.c_str());
        EXPECT_EQ(r != 0, c.loads);
        if (r != 0) {
            EXPECT_EQ(machine.unload_seg(r), 1);
        }
        EXPECT_EQ(machine.read_long(16 + 8), 48u);  // two free blocks side by side, unmerged
        EXPECT_EQ(machine.read_long(64 + 12), 0u);
        EXPECT_EQ(machine.alloc_vec(one_mb - 48, 0), 48u);
    }
}

// 21,845 empty hunks fill a 1 MB machine with 48-byte blocks, each segment linked to the next; a second copy
// finds no room and is refused without a change, and the unload frees everything.
TEST_F(HunkLoader, FileOfEmptyHunksFillsTheMachineExactly) {
    constexpr std::uint32_t count = (one_mb - 16) / 48;
    hunk_writer empty = hunk_writer{}.header(std::vector<std::uint32_t>(count, 0));
    for (std::uint32_t i = 0; i < count; ++i) empty.contents({}).end();
    const std::uint32_t r = load(empty);
    ASSERT_EQ(r, 48u / 4);  // the first vector's area, after its header and its size long
    for (std::uint32_t i = 0, h = 16; i < count; ++i, h += 48) {
        const bool last = i + 1 == count;
        // next, prev, size and used of the header; the vector's size long (link + 16); the link
        const std::array<std::uint32_t, 6> expected = {last ? 0 : h + 48, i == 0 ? 0 : h - 48, 48, 1, 20,
                                                       last ? 0 : (h + 48 + 32) / 4};
        const std::array<std::uint32_t, 6> actual = {k.read_long(h), k.read_long(h + 4), k.read_long(h + 8),
                                                     k.read_long(h + 12), k.read_long(h + 16), k.read_long(h + 32)};
        ASSERT_EQ(actual, expected) << "hunk " << i;
    }
    const std::vector<std::uint8_t> full(k.host_ptr(0, one_mb), k.host_ptr(0, one_mb) + one_mb);
    EXPECT_EQ(load(empty), 0u);
    EXPECT_TRUE(std::equal(full.begin(), full.end(), k.host_ptr(0, one_mb)));
    EXPECT_EQ(k.unload_seg(r), 1);
    EXPECT_TRUE(allocator_is_fresh(k));
}

// What load_seg does to the model for a file of bss hunks of the given sizes in longs: a cleared vector per
// hunk, then the links; a file refused after the allocations, or one that does not fit, frees each vector
// again in hunk order. Returns the segments' areas, none when the file is not loaded.
std::vector<std::uint32_t> model_load(allocator_model& model, const std::vector<std::uint32_t>& size_longs,
                                      bool refused) {
    std::vector<std::uint32_t> areas;
    for (std::uint32_t size : size_longs) {
        const std::uint32_t area = model.alloc_vec(4 * size + 4, MEMF_CLEAR);
        if (area == 0) break;
        areas.push_back(area);
    }
    const bool fits = areas.size() == size_longs.size();
    for (std::size_t i = 0; fits && i + 1 < areas.size(); ++i) model.set_long(areas[i], areas[i + 1] / 4);
    if (fits && !refused) return areas;
    for (std::uint32_t area : areas) model.free_vec(area);
    return {};
}

// Loads (some refused, some too large for the memory left), unloads and direct allocator calls in random
// order leave the memory exactly as the plain algorithm does after every call.
TEST_F(HunkLoader, LoadsAndUnloadsAgreeWithThePlainAllocatorOverRandomCalls) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto below = [&](std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random); };
        kestrel machine(1);
        allocator_model model(one_mb);
        std::vector<live_block> live;
        std::vector<std::vector<std::uint32_t>> chains;  // the areas of each loaded chain
        for (int call = 0; call < 600; ++call) {
            const std::uint32_t kind = below(3);
            if (kind == 0) {
                // Small hunks, now and then a large one, or one that needs all the largest run of free blocks.
                const std::uint32_t largest = (std::max(model.largest_free_run(), 20u) - 20) / 4;
                std::vector<std::uint32_t> sizes(1 + below(6));
                for (std::uint32_t& size : sizes) {
                    const std::uint32_t kind = below(6);
                    size = kind == 0 ? below(0x20000) : kind == 1 ? largest : below(24);
                }
                const bool refused = below(4) == 0;  // by an unknown block after the hunks'
                hunk_writer w = hunk_writer{}.header(sizes);
                for (std::uint32_t size : sizes) w.bss(size);
                if (refused) w.put({0x3F7});
                write(w.bytes());
                const std::vector<std::uint32_t> areas = model_load(model, sizes, refused);
                ASSERT_EQ(machine.load_seg(file.c_str()), areas.empty() ? 0 : areas.front() / 4) << "call " << call;
                if (!areas.empty()) chains.push_back(areas);
            } else if (kind == 1 && !chains.empty()) {
                const std::size_t at = below(static_cast<std::uint32_t>(chains.size()));
                EXPECT_EQ(machine.unload_seg(chains[at].front() / 4), 1);
                for (std::uint32_t area : chains[at]) model.free_vec(area);
                chains.erase(chains.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                random_allocator_call(machine, model, random, live);
            }
            ASSERT_TRUE(same_memory(machine, model)) << "after call " << call;
        }
    }
}

// Cut, flipped and replaced longs of a valid file: each load either succeeds (and unloads) or is refused,
// and either way the allocator ends as it began.
void expect_mutants_restore_memory(const std::vector<std::uint8_t>& original, const std::string& file) {
    kestrel k(1);
    const auto try_load = [&](const std::vector<std::uint8_t>& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const std::uint32_t r = k.load_seg(file.c_str());
        if (r != 0) {
            EXPECT_EQ(k.unload_seg(r), 1);
        }
        return allocator_is_fresh(k);
    };
    const std::uint32_t flips[] = {1, 0x80000000, 0x40000000, 0x20000000, 0xFF, 0x100};
    const std::uint32_t replacements[] = {0, 1, 2, 0xFFFFFFFF, 0x7FFFFFFF, hunk_code, hunk_bss, hunk_reloc32,
                                          hunk_end, hunk_symbol, hunk_debug, hunk_header};
    for (std::size_t at = 0; at + 4 <= original.size() && !testing::Test::HasFailure(); at += 4) {
        for (std::size_t length : {at, at + 2}) {
            const std::vector<std::uint8_t> cut(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_TRUE(try_load(cut)) << "cut to " << length << " bytes";
        }
        const std::uint32_t value = big_endian_at(&original[at], 4);
        std::vector<std::uint32_t> variants;
        for (std::uint32_t flip : flips) variants.push_back(value ^ flip);
        variants.insert(variants.end(), std::begin(replacements), std::end(replacements));
        for (std::uint32_t v : variants) {
            std::vector<std::uint8_t> bytes = original;
            put_big_endian(&bytes[at], 4, v);
            EXPECT_TRUE(try_load(bytes)) << "long " << at / 4 << " replaced by 0x" << std::hex << v;
        }
    }
}

TEST_F(HunkLoader, MutantsOfAValidFileLoadOrAreRefusedCleanly) {
    const hunk_writer valid = hunk_writer{}
                                  .header({3, 2, 4})
                                  .contents({1, 2, 3})
                                  .reloc32(1, {0, 8})
                                  .reloc32(2, {4})
                                  .put({hunk_symbol, 1, 0x41000000, 4, 0})
                                  .end()
                                  .contents({5, 6}, hunk_data)
                                  .put({hunk_debug, 2, 9, 9})
                                  .end()
                                  .bss(4)
                                  .end();
    ASSERT_NE(load(valid), 0u);
    expect_mutants_restore_memory(valid.bytes(), file);
}

// The same over a file the build tool converted from a compiled program.
TEST_F(HunkLoader, MutantsOfAConvertedProgramLoadOrAreRefusedCleanly) {
#ifdef OZK_GUEST_HUNK_DOUBLES
    std::ifstream in(OZK_GUEST_HUNK_DOUBLES, std::ios::binary);
    const std::vector<std::uint8_t> converted{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    write(converted);
    ASSERT_NE(k.load_seg(file.c_str()), 0u);
    expect_mutants_restore_memory(converted, file);
#else
    GTEST_SKIP() << "no converted program: the cross compiler is absent";
#endif
}

} // namespace
