// kestrel.h -- the 68000-family virtual machine: its state and the operations a host drives it with.
#pragma once

#include "big_endian.h"

#include <array>
#include <cstdint>

// Allocator flag: zero the allocated bytes. The only flag bit the allocator honours.
inline constexpr std::uint32_t MEMF_CLEAR = 0x10000;

// Why the machine stopped on its own, when it did not end by returning to address 0.
enum class fault_kind : std::uint8_t {
    none,                // no fault: running, never started, or ended normally
    memory_access,       // a guest or host access reached outside the machine's memory
    reserved_encoding,   // an encoding that would run as another instruction and corrupt state
    illegal_instruction, // ILLEGAL ran: its frame is pushed, and there is no handler to continue at
};

// A fault the host can read after `run_slice` returned 0 or an accessor refused an address.
struct kestrel_fault {
    fault_kind kind = fault_kind::none;  // what went wrong
    std::uint32_t pc = 0;                // VM address of the faulting instruction's opcode (or the PC then)
    std::uint32_t address = 0;           // VM address of the refused access (memory faults only)
};

class kestrel {
public:
    // Builds a machine with megabytes x 2^20 bytes of zeroed memory (0 counts as 1), stopped.
    explicit kestrel(std::uint8_t megabytes);
    // Releases the machine's memory and everything inside it.
    virtual ~kestrel();
    kestrel(const kestrel&) = delete;
    kestrel& operator=(const kestrel&) = delete;

    // host_ptr, fixed_host_ptr, copy_to_vm, read_long and write_long check the VM addresses they are given. One
    // that refuses an address touches no memory, records a memory fault at the machine's PC then (unless a
    // fault is already recorded) and ends any run in progress: the next `run_slice` returns 0, and the host
    // sees why through `fault` and `running`.

    // Sets the cycles added per slice and the budget of the current slice.
    void set_slice_cycles(std::int32_t cycles);
    // Host address of the length bytes from a VM address on, or null (and a fault) unless all of them lie
    // inside the memory: a host may touch exactly that span through the pointer.
    std::uint8_t* host_ptr(std::uint32_t address, std::uint32_t length);
    // Host address of the length bytes from the fixed VM address 0x414E on, checked as host_ptr checks.
    std::uint8_t* fixed_host_ptr(std::uint32_t length);
    // Makes the machine run the code at the address; pushes the return address 0 that ends the run.
    void start_call(std::uint32_t address);
    // Copies host bytes into VM memory; a range outside the memory copies nothing and faults.
    void copy_to_vm(std::uint32_t address, const void* source, std::uint32_t count);
    // Sets data register Dn (n taken modulo 8).
    void set_dreg(unsigned n, std::uint32_t value);
    // Sets address register An (n taken modulo 8); A7 is the stack pointer.
    void set_areg(unsigned n, std::uint32_t value);
    // The big-endian long at a VM address; 0 (and a fault) outside the memory.
    std::uint32_t read_long(std::uint32_t address);
    // Stores a big-endian long at a VM address; nothing (and a fault) outside the memory.
    void write_long(std::uint32_t address, std::uint32_t value);
    // The value with its four bytes in reverse order.
    static std::uint32_t swap_long(std::uint32_t value);

    // First-fit allocation inside VM memory: VM address of the data, or 0. When no free block fits, the runs of
    // neighbouring free blocks that frees left unmerged are merged and the search runs once more, so a request
    // that one stretch of free memory can serve is never refused.
    std::uint32_t alloc_mem(std::uint32_t size, std::uint32_t flags);
    // Frees a block from `alloc_mem`; anything that is not an allocated block's data is ignored. Free neighbours
    // are merged only when the size matches the block's header (for `free_vec` of a block taken whole with spare
    // bytes it never does); otherwise the merge waits for a later free that matches, or an allocation that needs it.
    void free_mem(std::uint32_t address, std::uint32_t size);
    // Allocation that remembers its size: VM address of the caller's area, or 0.
    std::uint32_t alloc_vec(std::uint32_t size, std::uint32_t flags);
    // Frees an area from `alloc_vec`.
    void free_vec(std::uint32_t address);

    // Runs one slice: 1 while the program still runs, 0 when it has ended, faulted or was not running.
    int run_slice();

    // Loads a hunk executable from a host file into relocated segments: the BPTR of the first, 0 on refusal.
    std::uint32_t load_seg(const char* name);
    // Frees a segment chain from `load_seg`: 1 when a chain was freed, 0 for a BPTR of 0 or no segment.
    int unload_seg(std::uint32_t bptr);

    // The fault that stopped the machine, kind none when there was none.
    kestrel_fault fault() const { return fault_state; }
    // True between `start_call` and the end of the run.
    bool running() const { return !stopped; }
    // Register and state inspection for hosts and tests.
    std::uint32_t dreg_value(unsigned n) const { return regs[n & 7]; }
    std::uint32_t areg_value(unsigned n) const { return regs[8 + (n & 7)]; }
    std::uint32_t program_counter() const { return pc; }
    std::int32_t slice_budget() const { return cycles_left; }
    std::uint32_t memory_size() const { return mem_size; }
    // FP0-FP7 (n taken modulo 8), IEEE doubles.
    double fpreg_value(unsigned n) const { return fpreg[n & 7]; }
    void set_fpreg(unsigned n, double value) { fpreg[n & 7] = value; }
    // Condition codes as the 68000 packs them: X N Z V C in bits 4 to 0.
    std::uint8_t condition_codes() const;
    void set_condition_codes(std::uint8_t ccr);
    // The status register: T, S and the interrupt mask as last written (the bits a 68000 keeps), the
    // condition codes in the low five bits.
    std::uint16_t status_register() const;
    void set_status_register(std::uint16_t value);
    // Mask applied to every guest memory address (all ones by default; 0xFFFFFF models a 24-bit bus).
    void set_address_mask(std::uint32_t mask) { address_mask = mask; }

private:
    friend struct kestrel_probe;  // the operand-layer tests reach the private decode directly

    // One instruction family; hi and lo are the opcode's high and low bytes, and the handler lowers budget by
    // the cycles its instruction costs.
    using handler = void (kestrel::*)(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);
    // The dispatch table holds one plain function per opcode word, so that a dispatch is a single indirect
    // call and the refused opcodes (reserved encodings, operands outside their class) are entries of their
    // own, checked by no handler. An entry runs the instruction and returns what it adds to the slice loop's
    // meter: the cycles it cost less one_instruction.
    using opcode_handler = std::int64_t (*)(kestrel& k, std::uint32_t opcode);
    using dispatch_table = std::array<opcode_handler, 65536>;
    // Built when the first machine is made, so that a program that carries the interpreter without making a
    // machine pays nothing at start-up.
    static const dispatch_table& dispatch();
    static constexpr std::int64_t one_instruction = std::int64_t{1} << 32;
    // Runs the family handler h on the opcode and makes the (An)+ step it left pending, so that the slice loop
    // has no step to test. The rarer families' entries, taken in opcode_groups.cpp, call their handler.
    template <handler h>
    [[gnu::flatten]] static std::int64_t run_handler(kestrel& k, std::uint32_t opcode) {
        std::int64_t budget_change = 0;
        (k.*h)(opcode >> 8, opcode & 0xFF, budget_change);
        if (k.postinc_code != 0) k.apply_postinc();
        return -budget_change - one_instruction;
    }
    // The same for the handlers specialised on their operands' forms, which take the whole opcode word and
    // make their (An)+ steps themselves. Instantiated in the handler's own file (by its *_entry function), it
    // contains the handler's body, so that a dispatch is one call without a further jump.
    template <void (kestrel::*h)(std::uint32_t opcode, std::int64_t& budget)>
    [[gnu::flatten]] static std::int64_t run_form(kestrel& k, std::uint32_t opcode) {
        std::int64_t budget_change = 0;
        (k.*h)(opcode, budget_change);
        return -budget_change - one_instruction;
    }
    // The entry that serves an opcode word (opcode_groups.cpp), before the refused opcodes replace theirs.
    static opcode_handler entry_for(std::uint32_t opcode);
    template <std::uint32_t form, std::uint32_t size>
    class operand;  // an operand of a form known when compiling (operand_forms.h)
    [[gnu::cold]] static std::int64_t refuse_reserved(kestrel& k, std::uint32_t opcode);
    [[gnu::cold]] int stop_after(std::uint32_t opcode_pc);  // the slice loop's end when the run stopped

    // Dn and An by register number (taken modulo 8), inside the one sixteen-register array.
    std::uint32_t& dreg(unsigned n) { return regs[n & 7]; }
    std::uint32_t& areg(unsigned n) { return regs[8 + (n & 7)]; }

    // Checked memory: every byte the guest or the allocator touches goes through these.
    bool in_memory(std::uint32_t address, std::uint32_t length) const {
        return address < mem_size && mem_size - address >= length;
    }
    [[gnu::cold]] void raise_fault(fault_kind kind, std::uint32_t address);
    // Ends the run: the slice loop notices at its next fetch, which fast_limit 0 sends off the fast path.
    void end_run() {
        stopped = true;
        fast_limit = 0;
    }
    void refuse_host_access(std::uint32_t address);
    // The checked paths, taken only outside the fast limit: after a fault an access reads 0 and writes
    // nothing, and an access outside the memory is the fault. They are made in line, with no call, so that
    // a handler's fast path needs no registers saved around one.
    [[gnu::always_inline]] std::uint32_t load(std::uint32_t address, std::uint32_t length) {  // length 1, 2 or 4
        if (fault_state.kind != fault_kind::none) return 0;
        if (!in_memory(address, length)) {
            refuse_guest_access(address);
            return 0;
        }
        return big_endian_at(mem + address, length);
    }
    [[gnu::always_inline]] void store(std::uint32_t address, std::uint32_t length, std::uint32_t value) {
        if (fault_state.kind != fault_kind::none) return;
        if (!in_memory(address, length))
            refuse_guest_access(address);
        else
            put_big_endian(mem + address, length, value);
    }
    // raise_fault for an access while no fault is pending, in line.
    [[gnu::always_inline]] void refuse_guest_access(std::uint32_t address) {
        fault_state = {fault_kind::memory_access, instruction_pc, address};
        end_run();
    }
    // Guest accesses. Below fast_limit an access of up to 4 bytes lies inside the memory and no fault is
    // pending, so it is made in place; every other address goes through the checked load and store.
    std::uint32_t guest_load(std::uint32_t address, std::uint32_t length) {
        address &= address_mask;
        if (address < fast_limit) [[likely]]
            return big_endian_at(mem + address, length);
        [[unlikely]] return load(address, length);
    }
    void guest_store(std::uint32_t address, std::uint32_t length, std::uint32_t value) {
        address &= address_mask;
        if (address < fast_limit) [[likely]]
            put_big_endian(mem + address, length, value);
        else
            store(address, length, value);
    }
    void push_long(std::uint32_t value) {
        areg(7) -= 4;
        guest_store(areg(7), 4, value);
    }
    std::uint32_t pop_long() {
        const std::uint32_t value = guest_load(areg(7), 4);
        areg(7) += 4;
        return value;
    }

    // Allocator helpers: header reads that never fault, and the header check every walk applies.
    std::uint32_t peek_long(std::uint32_t address) const;
    void poke_long(std::uint32_t address, std::uint32_t value);
    bool header_is_sound(std::uint32_t header, std::uint32_t expected_prev) const;
    // The first free block, in list order, whose data holds rounded bytes; 0 when none does.
    std::uint32_t first_fit(std::uint32_t rounded) const;
    // Marks a free block allocated for rounded bytes, first splitting off the rest when 48 bytes or more remain.
    void take_block(std::uint32_t block, std::uint32_t rounded);
    // Makes every run of two or more consecutive free blocks one block.
    void merge_free_blocks();
    // Makes the consecutive free blocks from first to last one block; the headers inside stay as they were.
    void merge_run(std::uint32_t first, std::uint32_t last);
    // The header of the allocated block whose data starts at the address, found by a walk over sound headers
    // (or in the record); 0 when there is none.
    std::uint32_t allocated_header(std::uint32_t data) const;
    // True when the address is the caller's area of an allocated alloc_vec block.
    bool is_allocated_vector(std::uint32_t address) const;
    // While a loader call runs, nothing but the allocator writes a block header (the loader writes only inside
    // the areas it allocated, and no guest runs), so the allocator can keep a host-side record of the list and
    // go straight to the blocks that decide each result instead of walking the whole list (block_record.h).
    struct block_record;
    class block_record_scope;

    // Operand layer.
    std::uint32_t decode_ea(std::uint32_t ea_byte, std::uint32_t size);
    // The indexed address on base, brief format in line (operand_forms.h), full format out of line; pc
    // addresses the extension word on entry.
    std::uint32_t indexed_address(std::uint32_t base);
    std::uint32_t full_indexed_address(std::uint32_t base, std::uint32_t word, std::uint32_t index);
    // The immediate of the size in bits 7-6 of ea_byte at the PC (a byte is its word's low byte); steps past it.
    std::uint32_t fetch_immediate(std::uint32_t ea_byte) {
        const std::uint32_t size = ea_byte >> 6 & 3;
        const std::uint32_t value = size == 0 ? guest_load(pc + 1, 1) : guest_load(pc, size_bytes(size));
        pc += size >= 2 ? 4 : 2;
        return value;
    }
    // read_operand and write_operand handle register operands (modes 0 and 1, whose low four bits index
    // D0-D7 and A0-A7) and the register-indirect modes in place, and leave the other modes to decode_ea.
    std::uint32_t read_operand(std::uint32_t ea_byte) {
        const std::uint32_t size = ea_byte >> 6 & 3;
        std::uint32_t raw;
        if ((ea_byte & 0x30) == 0) {
            ea_spec = ea_byte & 0xFF;
            operand_in_memory = false;
            raw = regs[ea_byte & 15];
        } else if (is_register_indirect(ea_byte)) {
            raw = guest_load(register_indirect_address(ea_byte, size), size_bytes(size));
        } else {
            return read_general_operand(ea_byte);
        }
        return sign_extended(raw, size);
    }
    std::uint32_t write_operand(std::uint32_t value) { return write_operand(ea_spec >> 6 & 3, value); }
    // The same where the caller knows the size that the last decode recorded.
    std::uint32_t write_operand(std::uint32_t size, std::uint32_t value) {
        if ((ea_spec & 0x30) == 0) {
            std::uint32_t& reg = regs[ea_spec & 15];
            const std::uint32_t keep = bytes_kept(size);
            reg = (reg & keep) | (value & ~keep);
        } else if (operand_in_memory) {  // an immediate or no-operand destination drops the store
            guest_store(operand_ptr, size_bytes(size), value);
        }
        return value << sign_shift(size);
    }
    // Left shift that puts the sign bit of an operand of the size code (0-3) at bit 31, and its bytes.
    static constexpr std::uint32_t sign_shift(std::uint32_t size) { return size >= 2 ? 0 : 24 - 8 * size; }
    static constexpr std::uint32_t size_bytes(std::uint32_t size) { return size >= 2 ? 4 : size + 1; }
    // The low bytes of raw that an operand of the size code (0-3) holds, sign-extended.
    static constexpr std::uint32_t sign_extended(std::uint32_t raw, std::uint32_t size) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(raw << sign_shift(size)) >> sign_shift(size));
    }
    // The bits of a register that a write of the size code (0-3) leaves as they were.
    static constexpr std::uint32_t bytes_kept(std::uint32_t size) { return size >= 2 ? 0 : 0xFFFFFFFFu << (8 << size); }
    // (An), (An)+ and -(An): mode 2, 3 or 4.
    static constexpr bool is_register_indirect(std::uint32_t ea_byte) {
        return (ea_byte >> 3 & 7) - 2 <= 2;
    }
    // Decodes one of them for an operand of the size code (0-3): records the operand, leaves an (An)+ step
    // pending, makes the -(An) step, and returns the address.
    std::uint32_t register_indirect_address(std::uint32_t ea_byte, std::uint32_t size) {
        ea_spec = ea_byte & 0xFF;
        operand_in_memory = true;
        std::uint32_t& an = regs[8 + (ea_byte & 7)];
        if ((ea_byte & 0x38) == 0x18) {
            postinc_code = (ea_byte >> 6 & 3) + 1;
            postinc_reg = ea_byte & 7;
        } else if ((ea_byte & 0x38) == 0x20) {
            an -= size_bytes(size);
        }
        return operand_ptr = an;
    }
    std::uint32_t read_general_operand(std::uint32_t ea_byte);
    // The 68000's sixteen conditions on the flags N Z V C: 0 T true, 1 F false, 2 HI ... 15 LE.
    static constexpr bool condition_holds(std::uint32_t code, bool n, bool z, bool v, bool c) {
        switch (code) {
        case 0: return true;
        case 1: return false;
        case 2: return !c && !z;
        case 3: return c || z;
        case 4: return !c;
        case 5: return c;
        case 6: return !z;
        case 7: return z;
        case 8: return !v;
        case 9: return v;
        case 10: return !n;
        case 11: return n;
        case 12: return n == v;
        case 13: return n != v;
        case 14: return !z && n == v;
        default: return z || n != v;
        }
    }
    // Whether condition code 0-15 holds: bit NZVC (N in bit 3 ... C in bit 0) of its table entry.
    bool test_condition(std::uint32_t code) const {
        const std::uint32_t nzvc = std::uint32_t{n_src < 0} << 3 | std::uint32_t{z_src == 0} << 2 |
                                   std::uint32_t{v_src != 0} << 1 | std::uint32_t{c_src != 0};
        return condition_table[code & 15] >> nzvc & 1;
    }
    static const std::array<std::uint16_t, 16> condition_table;
    // The same for a code known when compiling: only the flags the condition reads are derived.
    template <std::uint32_t code>
    bool condition_is_true() const {
        return condition_holds(code, n_src < 0, z_src == 0, v_src != 0, c_src != 0);
    }
    void apply_postinc() {
        areg(postinc_reg) += postinc_code == 1 ? 1 : postinc_code == 2 ? 2 : 4;  // size code + 1
        postinc_code = 0;
    }
    void set_move_flags(std::uint32_t value) {
        n_src = z_src = static_cast<std::int32_t>(value);
        v_src = c_src = 0;
    }

    // Instruction families. The handlers that decode at run time take the opcode's high and low byte, those
    // compiled per operand form the whole word; each lowers the budget by the cycles its instruction costs.
    void op_no_operation(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);

    // High bytes that several families share, for the forms told apart only at run time (opcode_groups.cpp).
    void op_group_4a(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);  // TAS, ILLEGAL
    void op_group_4c(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);  // MOVEM, MUL.L, DIV.L
    void op_condition_group(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);  // Scc TRAPcc

    // Data movement (data_movement.cpp).
    static opcode_handler move_entry(std::uint32_t opcode);  // MOVE and MOVEA, 0x1000-0x3FFF
    template <std::uint32_t size, std::uint32_t source_form, std::uint32_t destination_form>
    void move(std::uint32_t opcode, std::int64_t& budget);
    static opcode_handler moveq_entry();
    void moveq(std::uint32_t opcode, std::int64_t& budget);
    static opcode_handler lea_entry(std::uint32_t opcode);
    static opcode_handler pea_entry(std::uint32_t opcode);
    template <std::uint32_t form>
    void lea(std::uint32_t opcode, std::int64_t& budget);
    template <std::uint32_t form>
    void pea(std::uint32_t opcode, std::int64_t& budget);
    void extb(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);
    void op_group_48(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);
    void movem(std::uint32_t lo, std::int64_t& budget, bool to_memory);
    void exg(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);

    // Integer arithmetic and logic (arithmetic.cpp), one instance per operation, size code and operand form.
    enum class alu_op : std::uint8_t { add, subtract, compare, logical_or, logical_and, logical_xor };
    // The entries of an opcode word of each family: the instance of its size, form and direction.
    static opcode_handler immediate_entry(alu_op op, std::uint32_t opcode);  // ORI ANDI SUBI ADDI EORI CMPI
    static opcode_handler register_form_entry(alu_op op, std::uint32_t opcode);  // <ea>,Dn and Dn,<ea>
    static opcode_handler address_arithmetic_entry(alu_op op, std::uint32_t opcode);  // ADDA SUBA CMPA
    static opcode_handler quick_entry(std::uint32_t opcode);  // ADDQ SUBQ
    static opcode_handler unary_entry(std::uint32_t opcode);  // NEGX CLR NEG NOT
    static opcode_handler tst_entry(std::uint32_t opcode);
    template <alu_op op, std::uint32_t size, std::uint32_t form>
    void immediate_form(std::uint32_t opcode, std::int64_t& budget);
    template <alu_op op, std::uint32_t size, std::uint32_t form, bool to_memory>
    void register_form(std::uint32_t opcode, std::int64_t& budget);
    template <alu_op op, bool long_source, std::uint32_t form>
    void address_arithmetic(std::uint32_t opcode, std::int64_t& budget);
    template <bool subtract, std::uint32_t size, std::uint32_t form>
    void add_sub_quick(std::uint32_t opcode, std::int64_t& budget);
    template <std::uint32_t high_byte, std::uint32_t size, std::uint32_t form>
    void unary(std::uint32_t opcode, std::int64_t& budget);
    template <std::uint32_t size, std::uint32_t form>
    void tst(std::uint32_t opcode, std::int64_t& budget);
    template <bool subtract>
    void add_sub_extended(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);  // ADDX SUBX
    void cmpm(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);
    // Their shared steps: the flags of d op s at the size (size code 0-3), and the value to store (but for
    // compare); extended_result is the same for ADDX, SUBX and NEGX.
    template <alu_op op>
    std::uint32_t alu(std::uint32_t d, std::uint32_t s, std::uint32_t size);
    std::uint32_t extended_result(bool subtract, std::uint32_t d, std::uint32_t s, std::uint32_t size);
    // Condition-code and status-register moves (status_register.cpp).
    void status_immediate(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);  // ORI ANDI EORI to CCR, SR
    void move_status_register(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);  // MOVE from/to SR, CCR

    // Program flow (program_flow.cpp, branches.cpp) and the single-bit operations (bit_operations.cpp).
    void op_group_4e(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);
    static opcode_handler branch_entry(std::uint32_t opcode);  // 0x60-0x6F
    template <std::uint32_t condition, std::uint32_t displacement_size>
    void branch(std::uint32_t opcode, std::int64_t& budget);  // BRA BSR Bcc
    template <std::uint32_t displacement_size>
    std::uint32_t branch_target(std::uint32_t opcode);  // reads the displacement after the opcode
    void scc(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);
    static opcode_handler dbcc_entry(std::uint32_t opcode);
    template <std::uint32_t condition>
    void dbcc(std::uint32_t opcode, std::int64_t& budget);
    void trapcc(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);
    void tas(std::uint32_t lo, std::int64_t& budget);
    void illegal(std::int64_t& budget);
    static opcode_handler jump_entry(std::uint32_t opcode);    // JSR JMP
    template <bool subroutine, std::uint32_t form>
    void jump(std::uint32_t opcode, std::int64_t& budget);
    static opcode_handler return_entry(std::uint32_t opcode);  // RTD RTS TRAPV RTR
    template <std::uint32_t low_byte>
    void return_from(std::uint32_t opcode, std::int64_t& budget);
    void return_to(std::uint32_t target);                      // the address 0 ends the run
    void link(std::uint32_t reg, std::uint32_t displacement);  // LINK.W and LINK.L
    void unlk(std::uint32_t reg);
    void bit_immediate(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);  // BTST BCHG BCLR BSET #
    void bit_register(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);   // BTST BCHG BCLR BSET Dn
    void bit_operation(std::uint32_t lo, std::uint32_t bit, std::int64_t& budget);

    // Shifts, rotates and bit fields (shifts.cpp, bit_fields.cpp); multiply and divide (multiply_divide.cpp).
    static opcode_handler shift_entry(std::uint32_t opcode);  // 0xE0-0xEF
    template <std::uint32_t kind, bool left, std::uint32_t size, bool count_in_register>
    void shift_register(std::uint32_t opcode, std::int64_t& budget);
    void op_shift_memory(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);  // and the bit fields
    void bit_field(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);  // BFTST ... BFINS
    void multiply_word(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);  // MULU MULS
    void divide_word(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);    // DIVU DIVS
    void multiply_long(std::uint32_t lo, std::int64_t& budget);                    // MULU.L MULS.L
    void divide_long(std::uint32_t lo, std::int64_t& budget);                      // DIVU.L DIVS.L
    std::uint32_t long_form_source(std::uint32_t lo, std::int64_t& budget, std::uint32_t& ext);

    // The floating-point subset (floating_point.cpp; formats, moves out and register lists in fp_formats.cpp).
    void op_line_f(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget);  // 0xF0-0xFF
    // Operand formats by the command word's specifier, bits 12-10.
    enum fp_format : std::uint32_t { fp_long, fp_single, fp_extended, fp_packed, fp_word, fp_double, fp_byte, fp_format_7 };
    void fp_general(std::uint32_t lo, std::uint32_t command, std::int64_t& budget);  // the command-word forms
    void fp_operate_on_operand(std::uint32_t lo, std::uint32_t command, std::int64_t& budget);
    void fp_skip_conditional(std::uint32_t lo);  // FScc FDBcc FTRAPcc: steps over their words only
    void fp_control_move(std::uint32_t lo, std::uint32_t registers, bool store, std::int64_t& budget);
    void fp_move_out(std::uint32_t lo, std::uint32_t format, double value, std::int64_t& budget);
    void fp_move_multiple(std::uint32_t lo, std::uint32_t list, bool to_memory, std::int64_t& budget);
    double fp_source(std::uint32_t format, std::uint32_t register_value);  // of the last decode
    double fp_load_double(std::uint32_t address);
    void fp_store_double(std::uint32_t address, double value);
    void fp_postinc(std::uint32_t format);


    // Register file. D0-D7 then A0-A7 form one array, so index fields address both kinds directly.
    std::uint32_t pc = 0;            // VM address of the next opcode word
    bool stopped = true;             // no run in progress (a run ends by returning to address 0)
    double fpreg[8] = {};            // FP0-FP7, IEEE 64-bit
    std::uint32_t regs[16] = {};     // D0-D7, A0-A7 (VM addresses); A7 is the stack pointer
    std::uint8_t* mem = nullptr;     // the VM memory, owned; big-endian contents
    std::uint32_t mem_size = 0;      // bytes of VM memory (0 when it could not be obtained)

    // The last decoded operand. A memory operand is told apart by a flag, not by a null address,
    // so VM address 0 is memory like any other.
    std::uint32_t operand_ptr = 0;      // VM address of the last decoded memory operand
    bool operand_in_memory = false;     // the last decoded operand is memory (else register/immediate)
    std::uint32_t ea_spec = 0;          // effective-address byte of the last decode: size 7-6, mode 5-3, register 2-0
    std::uint32_t postinc_code = 0;     // pending (An)+ step: size code + 1, 0 for none
    std::uint32_t postinc_reg = 0;      // address register 0-7 of the pending (An)+ step

    std::uint32_t sr = 0;               // status register image: its upper byte (the CCR lives in the *_src)
    std::int32_t cycles_left = 0;       // cycles left in the current slice, carried between slices
    std::int32_t cycles_per_slice = 0;  // cycles added to the budget at the end of each slice
    std::int32_t x_src = 0;             // X set when non-zero
    std::int32_t n_src = 0;             // N set when negative
    std::int32_t z_src = 0;             // Z set when zero
    std::int32_t v_src = 0;             // V set when non-zero
    std::int32_t c_src = 0;             // C set when non-zero
    static constexpr std::uint32_t block_list = 16;  // VM address of the first block header
    block_record* record = nullptr;     // the record of the block list while a loader call keeps one, else null

    std::uint32_t address_mask = 0xFFFFFFFF;  // applied to every guest memory address
    std::uint32_t fast_limit = 0;             // mem_size - 3 while running without a fault, else 0 (also once stopped)
    std::uint32_t instruction_pc = 0;         // VM address a fault records (stop_after corrects a handler's fault's)
    kestrel_fault fault_state;                // first fault since the last start_call
};
