// hresult.h -- result codes of the platform services and the sound library, with their Windows numbers.
#pragma once

#include <cstdint>

using HRESULT = std::int32_t;  // negative: failure; 0 or positive: success

// Reinterprets the unsigned bit pattern as a signed code, so any code with the top bit set, such
// as 0x80004005, comes out negative and reads as a failure.
constexpr HRESULT make_hresult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

// S_FALSE is a success as well: SUCCEEDED(1) holds, so a caller that tests only FAILED treats it
// like S_OK.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = make_hresult(0x80004005u);
constexpr HRESULT E_INVALIDARG = make_hresult(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = make_hresult(0x8007000Eu);
constexpr HRESULT E_UNEXPECTED = make_hresult(0x8000FFFFu);
constexpr HRESULT CO_E_NOTINITIALIZED = make_hresult(0x800401F0u);
constexpr HRESULT DSERR_ALLOCATED = make_hresult(0x8878000Au);
constexpr HRESULT DSERR_INVALIDCALL = make_hresult(0x88780032u);
constexpr HRESULT DSERR_BADFORMAT = make_hresult(0x88780064u);
constexpr HRESULT DSERR_NODRIVER = make_hresult(0x88780078u);
constexpr HRESULT DSERR_BUFFERLOST = make_hresult(0x88780096u);
// An alias, so a caller that compares against E_INVALIDARG also matches this code.
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;

// Only the sign is tested, so any nonnegative code counts as success.
constexpr bool FAILED(HRESULT result) { return result < 0; }
constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
