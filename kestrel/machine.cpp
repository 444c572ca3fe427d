// machine.cpp -- the machine's construction, its host-side accessors and the one checked memory path.
#include "kestrel.h"

#include <cstdlib>
#include <cstring>

kestrel::kestrel(std::uint8_t megabytes) {
    const std::uint32_t size = std::uint32_t{megabytes == 0 ? std::uint8_t{1} : megabytes} << 20;
    // calloc: memory starts at zero, like the registers.
    mem = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (mem) {
        mem_size = size;
        poke_long(block_list + 8, size - 16);  // one free block over the whole memory
    }
    set_slice_cycles(140000);
    dispatch();  // the first machine builds the dispatch table, so that no slice pays for it
}

kestrel::~kestrel() { std::free(mem); }

void kestrel::set_slice_cycles(std::int32_t cycles) { cycles_per_slice = cycles_left = cycles; }

void kestrel::raise_fault(fault_kind kind, std::uint32_t address) {
    if (fault_state.kind == fault_kind::none) fault_state = {kind, instruction_pc, address};
    end_run();  // the rest of the instruction goes through the checked path, which reads 0 and writes nothing
}

// A host accessor's fault names the PC the machine had when the host called it.
void kestrel::refuse_host_access(std::uint32_t address) {
    instruction_pc = pc;
    raise_fault(fault_kind::memory_access, address);
}

std::uint8_t* kestrel::host_ptr(std::uint32_t address, std::uint32_t length) {
    if (!in_memory(address, length)) {
        refuse_host_access(address);
        return nullptr;
    }
    return mem + address;
}

std::uint8_t* kestrel::fixed_host_ptr(std::uint32_t length) { return host_ptr(0x414E, length); }

void kestrel::start_call(std::uint32_t address) {
    fault_state = {};
    const std::uint32_t sp = areg(7) - 4;
    if (!in_memory(sp, 4)) {
        refuse_host_access(sp);  // nowhere to put the return address: stay stopped
        return;
    }
    areg(7) = sp;
    store(sp, 4, 0);  // the return address whose popping ends the run
    pc = address;
    stopped = false;
    fast_limit = mem_size - 3;  // at least 1 MB: every address below it has 4 bytes of memory
}

void kestrel::copy_to_vm(std::uint32_t address, const void* source, std::uint32_t count) {
    if (count == 0 || !source) return;
    if (!in_memory(address, count)) {
        refuse_host_access(address);
        return;
    }
    std::memcpy(mem + address, source, count);
}

void kestrel::set_dreg(unsigned n, std::uint32_t value) { dreg(n) = value; }
void kestrel::set_areg(unsigned n, std::uint32_t value) { areg(n) = value; }

std::uint32_t kestrel::read_long(std::uint32_t address) {
    if (!in_memory(address, 4)) {
        refuse_host_access(address);
        return 0;
    }
    return peek_long(address);
}

void kestrel::write_long(std::uint32_t address, std::uint32_t value) {
    if (!in_memory(address, 4)) {
        refuse_host_access(address);
        return;
    }
    poke_long(address, value);
}

std::uint32_t kestrel::swap_long(std::uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

std::uint32_t kestrel::peek_long(std::uint32_t address) const {
    return in_memory(address, 4) ? big_endian_at(mem + address, 4) : 0;
}

void kestrel::poke_long(std::uint32_t address, std::uint32_t value) {
    if (in_memory(address, 4)) put_big_endian(mem + address, 4, value);
}

std::uint8_t kestrel::condition_codes() const {
    return static_cast<std::uint8_t>((x_src != 0) << 4 | (n_src < 0) << 3 | (z_src == 0) << 2 | (v_src != 0) << 1 |
                                     (c_src != 0));
}

void kestrel::set_condition_codes(std::uint8_t ccr) {
    x_src = (ccr >> 4) & 1;
    n_src = (ccr & 8) ? -1 : 0;
    z_src = (ccr & 4) ? 0 : 1;
    v_src = (ccr >> 1) & 1;
    c_src = ccr & 1;
}

std::uint16_t kestrel::status_register() const { return static_cast<std::uint16_t>((sr & 0xFF00) | condition_codes()); }

// A 68000 keeps T, S and the interrupt mask of the upper byte; its other bits always read 0.
void kestrel::set_status_register(std::uint16_t value) {
    sr = value & 0xA700u;
    set_condition_codes(static_cast<std::uint8_t>(value));
}
