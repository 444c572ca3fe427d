// elf_to_hunk.cpp -- build tool: turns a relocatable 68000-family ELF object into a hunk executable.
//
// Every allocatable section becomes one hunk (code, data or bss) in section order; the section that
// begins with `_start` must come first, since a host enters a loaded program at its first hunk. Absolute
// 32-bit relocations become RELOC32 groups, PC-relative ones within a section are resolved here, and
// anything else is refused with a message naming it.
#include "hunk_writer.h"
#include "kestrel/big_endian.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// ELF identification and the header fields used, as byte offsets (32-bit, big-endian objects only).
constexpr std::uint32_t elf_class_32 = 1;
constexpr std::uint32_t elf_big_endian = 2;
constexpr std::uint32_t elf_relocatable = 1;
constexpr std::uint32_t elf_machine_68k = 4;
constexpr std::uint32_t section_header_bytes = 40;
constexpr std::uint32_t symbol_bytes = 16;
constexpr std::uint32_t rela_bytes = 12;

// Section types and flags.
constexpr std::uint32_t sht_progbits = 1;
constexpr std::uint32_t sht_symtab = 2;
constexpr std::uint32_t sht_rela = 4;
constexpr std::uint32_t sht_nobits = 8;
constexpr std::uint32_t sht_rel = 9;
constexpr std::uint32_t shf_alloc = 2;
constexpr std::uint32_t shf_execinstr = 4;

// Special symbol section indices.
constexpr std::uint32_t shn_undef = 0;
constexpr std::uint32_t shn_abs = 0xFFF1;
constexpr std::uint32_t shn_common = 0xFFF2;

// Relocation types: bits 7-0 of a RELA entry's info; the symbol index is bits 31-8.
constexpr std::uint32_t r_68k_none = 0;
constexpr std::uint32_t r_68k_32 = 1;
constexpr std::uint32_t r_68k_pc32 = 4;
constexpr std::uint32_t r_68k_pc16 = 5;
constexpr std::uint32_t r_68k_pc8 = 6;
constexpr std::uint32_t relocation_type(std::uint32_t info) { return info & 0xFF; }
constexpr std::uint32_t relocation_symbol(std::uint32_t info) { return info >> 8; }

struct conversion_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The object's bytes, read through checked big-endian accessors.
class elf_bytes {
public:
    explicit elf_bytes(std::vector<std::uint8_t> contents) : bytes(std::move(contents)) {}

    std::uint32_t u8(std::uint64_t at) const { return field(at, 1); }
    std::uint32_t u16(std::uint64_t at) const { return field(at, 2); }
    std::uint32_t u32(std::uint64_t at) const { return field(at, 4); }
    // A NUL-terminated name starting at the offset.
    std::string name(std::uint64_t at) const {
        std::string text;
        for (std::uint32_t c; (c = u8(at)) != 0; ++at) text += static_cast<char>(c);
        return text;
    }
    // length bytes from an offset.
    std::vector<std::uint8_t> range(std::uint64_t at, std::uint32_t length) const {
        check(at, length);
        return {bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + length)};
    }

private:
    void check(std::uint64_t at, std::uint64_t length) const {
        if (at > bytes.size() || length > bytes.size() - at) throw conversion_error("the object is cut short");
    }
    std::uint32_t field(std::uint64_t at, std::uint32_t length) const {
        check(at, length);
        return big_endian_at(bytes.data() + at, length);
    }

    std::vector<std::uint8_t> bytes;
};

struct section {
    std::string name;
    std::uint32_t name_offset = 0;  // into the section name table
    std::uint32_t type = 0, flags = 0, offset = 0, size = 0, link = 0, info = 0, entry_size = 0;
    int hunk = -1;  // hunk number, -1 for a section that is not loaded
};

struct hunk {
    std::uint32_t type = hunk_code;                         // hunk_code, hunk_data or hunk_bss
    std::vector<std::uint8_t> contents;                     // padded to whole longs; empty for bss
    std::uint32_t size_longs = 0;                           // the section's size in longs, rounded up
    std::map<std::uint32_t, std::set<std::uint32_t>> relocations;  // target hunk -> offsets of longs
};

class converter {
public:
    explicit converter(std::vector<std::uint8_t> contents) : elf(std::move(contents)) {}

    // The hunk file.
    std::vector<std::uint8_t> convert() {
        read_sections();
        place_hunks();
        for (const section& s : sections)
            if (s.type == sht_rela && s.info < sections.size() && sections[s.info].hunk >= 0) relocate(s);
        return write_hunks();
    }

private:
    void read_sections();
    void place_hunks();
    void relocate(const section& rela);
    std::vector<std::uint8_t> write_hunks() const;

    // The section and value a symbol stands for: section index shn_abs for an absolute value.
    std::pair<std::uint32_t, std::uint32_t> resolve(std::uint32_t symbol) const;
    // A symbol's name, or its section's name for a section symbol (which has none of its own).
    std::string symbol_name(std::uint32_t symbol) const {
        const std::uint64_t at = symtab.offset + std::uint64_t{symbol} * symbol_bytes;
        const std::string name = elf.name(std::uint64_t{sections[symtab.link].offset} + elf.u32(at));
        const std::uint32_t where = elf.u16(at + 14);
        return name.empty() && where < sections.size() ? sections[where].name : name;
    }

    elf_bytes elf;
    std::vector<section> sections;
    section symtab;  // the symbol table, type 0 when the object has none
    std::vector<hunk> hunks;
};

void converter::read_sections() {
    if (elf.u32(0) != 0x7F454C46 || elf.u8(4) != elf_class_32 || elf.u8(5) != elf_big_endian)
        throw conversion_error("not a 32-bit big-endian ELF object");
    if (elf.u16(16) != elf_relocatable || elf.u16(18) != elf_machine_68k)
        throw conversion_error("not a relocatable 68000-family object");
    const std::uint32_t table = elf.u32(32);
    const std::uint32_t count = elf.u16(48);
    if (elf.u16(46) != section_header_bytes) throw conversion_error("unexpected section header size");
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = table + std::uint64_t{i} * section_header_bytes;
        section s;
        s.type = elf.u32(at + 4);
        s.flags = elf.u32(at + 8);
        s.offset = elf.u32(at + 16);
        s.size = elf.u32(at + 20);
        s.link = elf.u32(at + 24);
        s.info = elf.u32(at + 28);
        s.entry_size = elf.u32(at + 36);
        s.name_offset = elf.u32(at);
        sections.push_back(s);
    }
    const std::uint32_t names = elf.u16(50);
    if (names >= sections.size()) throw conversion_error("no section name table");
    for (section& s : sections) {
        s.name = elf.name(std::uint64_t{sections[names].offset} + s.name_offset);
        if (s.type == sht_symtab) {
            if (symtab.type != 0 || s.entry_size != symbol_bytes || s.link >= sections.size())
                throw conversion_error("unexpected symbol table");
            symtab = s;
        }
        if (s.type == sht_rel) throw conversion_error("section " + s.name + ": REL relocations are not supported");
    }
}

void converter::place_hunks() {
    for (section& s : sections) {
        if (!(s.flags & shf_alloc) || s.size == 0) continue;
        // A larger size would spill into the size long's memory bits: the program would load with less memory.
        const std::uint64_t size_longs = (std::uint64_t{s.size} + 3) / 4;
        if (size_longs > hunk_max_longs)
            throw conversion_error("section " + s.name + ": " + std::to_string(s.size) +
                                   " bytes are more than a hunk can hold (" + std::to_string(hunk_max_longs) + " longs)");
        hunk h;
        h.size_longs = static_cast<std::uint32_t>(size_longs);
        if (s.type == sht_nobits) {
            h.type = hunk_bss;
        } else if (s.type == sht_progbits) {
            h.type = (s.flags & shf_execinstr) ? hunk_code : hunk_data;
            h.contents = elf.range(s.offset, s.size);
            h.contents.resize(std::size_t{h.size_longs} * 4, 0);
        } else {
            throw conversion_error("section " + s.name + ": allocatable sections of type " + std::to_string(s.type) +
                                   " are not supported");
        }
        s.hunk = static_cast<int>(hunks.size());
        hunks.push_back(std::move(h));
    }
    if (hunks.empty()) throw conversion_error("nothing to load");
    // The program is entered at its first hunk's first byte.
    for (std::uint32_t i = 1; symtab.type != 0 && i < symtab.size / symbol_bytes; ++i) {
        if (symbol_name(i) != "_start") continue;
        const auto [where, value] = resolve(i);
        if (where < sections.size() && sections[where].hunk == 0 && value == 0) return;
        break;
    }
    throw conversion_error("_start must begin the first allocatable section");
}

std::pair<std::uint32_t, std::uint32_t> converter::resolve(std::uint32_t symbol) const {
    if (symtab.type == 0 || symbol >= symtab.size / symbol_bytes) throw conversion_error("relocation names no symbol");
    const std::uint64_t at = symtab.offset + std::uint64_t{symbol} * symbol_bytes;
    const std::uint32_t where = elf.u16(at + 14);
    const std::uint32_t value = elf.u32(at + 4);
    if (where == shn_undef) throw conversion_error("undefined symbol " + symbol_name(symbol));
    if (where == shn_common) throw conversion_error("common symbol " + symbol_name(symbol) + " (build with -fno-common)");
    if (where != shn_abs && (where >= sections.size() || sections[where].hunk < 0))
        throw conversion_error("symbol " + symbol_name(symbol) + " lies in a section that is not loaded");
    return {where, value};
}

void converter::relocate(const section& rela) {
    const section& target = sections[rela.info];
    hunk& h = hunks[static_cast<std::size_t>(target.hunk)];
    if (rela.entry_size != rela_bytes) throw conversion_error("section " + rela.name + ": unexpected entry size");
    for (std::uint32_t i = 0; i < rela.size / rela_bytes; ++i) {
        const std::uint64_t at = rela.offset + std::uint64_t{i} * rela_bytes;
        const std::uint32_t offset = elf.u32(at);
        const std::uint32_t info = elf.u32(at + 4);
        const std::uint32_t addend = elf.u32(at + 8);
        const std::uint32_t type = relocation_type(info);
        const std::string place = target.name + "+" + std::to_string(offset);
        if (type == r_68k_none) continue;
        const std::uint32_t width = type == r_68k_pc16 ? 2 : type == r_68k_pc8 ? 1 : 4;
        if (h.type == hunk_bss || offset > target.size || width > target.size - offset)
            throw conversion_error(place + ": relocation outside its section's contents");
        const auto [where, symbol_value] = resolve(relocation_symbol(info));
        const std::uint32_t value = symbol_value + addend;
        if (type == r_68k_32) {
            put_big_endian(&h.contents[offset], 4, value);
            if (where != shn_abs) h.relocations[static_cast<std::uint32_t>(sections[where].hunk)].insert(offset);
        } else if (type == r_68k_pc32 || type == r_68k_pc16 || type == r_68k_pc8) {
            if (where == shn_abs || sections[where].hunk != target.hunk)
                throw conversion_error(place + ": PC-relative reference to " + symbol_name(relocation_symbol(info)) +
                                       " in another section");
            const auto distance = static_cast<std::int32_t>(value - offset);
            const std::int64_t limit = std::int64_t{1} << (8 * width - 1);
            if (distance < -limit || distance >= limit) throw conversion_error(place + ": PC-relative distance out of range");
            put_big_endian(&h.contents[offset], width, static_cast<std::uint32_t>(distance));
        } else {
            throw conversion_error(place + ": relocation type " + std::to_string(type) + " is not supported");
        }
    }
}

// Every count written fits its long: the size longs were checked, there are fewer hunks than the 16-bit section
// count, and a relocation group's offsets are distinct places in one section.
std::vector<std::uint8_t> converter::write_hunks() const {
    std::vector<std::uint32_t> size_longs;
    for (const hunk& h : hunks) size_longs.push_back(h.size_longs);
    hunk_writer out;
    out.header(size_longs);
    for (const hunk& h : hunks) {
        if (h.type == hunk_bss) {
            out.bss(h.size_longs);
        } else {
            // A code or data block's count is its size: the contents are padded to it.
            std::vector<std::uint32_t> values;
            for (std::size_t i = 0; i < h.contents.size(); i += 4) values.push_back(big_endian_at(&h.contents[i], 4));
            out.contents(values, h.type);
        }
        if (!h.relocations.empty()) out.reloc32(h.relocations);
        out.end();
    }
    return out.bytes();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: elf_to_hunk object.o program.hunk\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) throw conversion_error("cannot open the object");
        std::vector<std::uint8_t> contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::vector<std::uint8_t> bytes = converter(std::move(contents)).convert();
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        if (!out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
            throw conversion_error("cannot write the hunk file");
    } catch (const conversion_error& e) {
        std::fprintf(stderr, "elf_to_hunk: %s: %s\n", argv[1], e.what());
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
