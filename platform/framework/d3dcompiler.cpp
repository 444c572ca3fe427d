// d3dcompiler.cpp -- compiling shader text for the CPU device: entry look-up and program choice.
#include "platform/framework/d3dcompiler.h"

#include "platform/framework/cpu_shader_code.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

// Compiles shader text for the CPU device. It finds the entry function's body in the source with
// its comments blanked, then picks one of a fixed set of programs from the profile prefix and from
// whether the body calls ".Sample(". The result is encoded as four magic bytes followed by the
// stage and the program, and decode_shader_code checks that form on the way back. ID3DBlob holds
// its own heap copy of the bytes, and errors come back as zero-terminated text blobs.
ID3DBlob::ID3DBlob(const void* bytes, std::size_t size) : bytes_(new unsigned char[size == 0 ? 1 : size]), size_(size)
{
    // A size of zero still allocates one byte above, so the buffer pointer is never null, and the
    // copy is skipped because bytes may then be null.
    if (size != 0)
        std::memcpy(bytes_, bytes, size);
}

ID3DBlob::~ID3DBlob() { delete[] bytes_; }

void* ID3DBlob::GetBufferPointer() { return bytes_; }

std::size_t ID3DBlob::GetBufferSize() const { return size_; }

std::uint32_t ID3DBlob::Release()
{
    // There is no reference count: each blob must be released exactly once and never touched
    // afterwards.
    delete this;
    return 0;
}

namespace {

constexpr std::uint8_t shader_code_magic[4] = {'O', 'Z', 'K', 'S'};

// The text with every comment turned into blanks, so that look-ups see code only.
std::string without_comments(std::string_view text)
{
    std::string code(text);
    // Newlines are kept while blanking, so every character keeps its index. An unterminated block
    // comment blanks the text to its end.
    for (std::size_t i = 0; i + 1 < code.size(); ++i) {
        if (code[i] == '/' && code[i + 1] == '/') {
            while (i < code.size() && code[i] != '\n')
                code[i++] = ' ';
        } else if (code[i] == '/' && code[i + 1] == '*') {
            const std::size_t end = code.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? code.size() : end + 2;
            for (; i < stop; ++i)
                if (code[i] != '\n')
                    code[i] = ' ';
            --i;
        }
    }
    return code;
}

bool is_identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

std::size_t skip_blanks(const std::string& code, std::size_t i)
{
    while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i])) != 0)
        ++i;
    return i;
}

// The index just past the bracket that closes the one at open, or npos when it is never closed.
std::size_t past_matching(const std::string& code, std::size_t open, char opening, char closing)
{
    int depth = 0;
    for (std::size_t i = open; i < code.size(); ++i) {
        if (code[i] == opening)
            ++depth;
        else if (code[i] == closing && --depth == 0)
            return i + 1;
    }
    return std::string::npos;
}

// The body (between its braces) of the function definition named entry: a return type, the name, the
// parameter list, an optional ": semantic", then the body. Nothing when the text defines no such function.
std::optional<std::string> function_body(const std::string& code, std::string_view entry)
{
    // Each whole-word occurrence of entry is tried in turn. In "float4 main() : SV_Target { return
    // c; }" the name is preceded by a type, the parameters close, and the semantic is skipped
    // before the brace.
    for (std::size_t at = code.find(entry); at != std::string::npos; at = code.find(entry, at + 1)) {
        const std::size_t after = at + entry.size();
        if ((at > 0 && is_identifier_char(code[at - 1])) || (after < code.size() && is_identifier_char(code[after])))
            continue;
        std::size_t before = at;
        while (before > 0 && std::isspace(static_cast<unsigned char>(code[before - 1])) != 0)
            --before;
        if (before == 0 || !is_identifier_char(code[before - 1]))
            continue;  // no return type before the name: a call, not a definition
        std::size_t i = skip_blanks(code, after);
        if (i >= code.size() || code[i] != '(')
            continue;
        i = past_matching(code, i, '(', ')');
        // An unclosed parenthesis or brace ends the search with nothing, because no later
        // occurrence could close either.
        if (i == std::string::npos)
            return std::nullopt;
        i = skip_blanks(code, i);
        if (i < code.size() && code[i] == ':') {
            i = skip_blanks(code, i + 1);
            while (i < code.size() && is_identifier_char(code[i]))
                ++i;
            i = skip_blanks(code, i);
        }
        if (i >= code.size() || code[i] != '{')
            continue;
        const std::size_t end = past_matching(code, i, '{', '}');
        if (end == std::string::npos)
            return std::nullopt;
        // Takes the text strictly between the braces. With "{x}" at i = 10, end is 13 and the
        // length 13 - 10 - 2 = 1 gives "x".
        return code.substr(i + 1, end - i - 2);
    }
    return std::nullopt;
}

bool samples_a_texture(const std::string& body)
{
    // 7 is the length of ".Sample". Blanks may come before "(", so ".Sample (" counts, while
    // ".SampleLevel(" does not because "L" follows.
    for (std::size_t at = body.find(".Sample"); at != std::string::npos; at = body.find(".Sample", at + 1)) {
        const std::size_t i = skip_blanks(body, at + 7);
        if (i < body.size() && body[i] == '(')
            return true;
    }
    return false;
}

HRESULT fail(ID3DBlob** errors, const std::string& text)
{
    // The size counts the terminating zero. If the allocation fails, *errors stays null and the
    // call still reports E_FAIL.
    if (errors != nullptr)
        *errors = new (std::nothrow) ID3DBlob(text.c_str(), text.size() + 1);
    return E_FAIL;
}

} // namespace

std::array<std::uint8_t, cpu_shader_code_size> encode_shader_code(cpu_shader_code code)
{
    return {shader_code_magic[0], shader_code_magic[1], shader_code_magic[2], shader_code_magic[3],
            static_cast<std::uint8_t>(code.stage), static_cast<std::uint8_t>(code.program)};
}

std::optional<cpu_shader_code> decode_shader_code(const void* bytes, std::size_t size)
{
    // Only a buffer of exactly the encoded size that starts with the magic bytes is accepted.
    if (bytes == nullptr || size != cpu_shader_code_size || std::memcmp(bytes, shader_code_magic, 4) != 0)
        return std::nullopt;
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    // Stage or program bytes above pixel and colour_pixel are rejected before they are cast to the
    // enums.
    if (b[4] > static_cast<std::uint8_t>(cpu_shader_stage::pixel) ||
        b[5] > static_cast<std::uint8_t>(cpu_shader_program::colour_pixel))
        return std::nullopt;
    return cpu_shader_code{static_cast<cpu_shader_stage>(b[4]), static_cast<cpu_shader_program>(b[5])};
}

HRESULT D3DCompile(const void* source, std::size_t size, const char* /*source_name*/, const D3D_SHADER_MACRO* /*defines*/,
                   ID3DInclude* /*include*/, const char* entry, const char* profile, std::uint32_t /*flags1*/,
                   std::uint32_t /*flags2*/, ID3DBlob** code, ID3DBlob** errors)
{
    // Outputs are cleared first, so a caller sees null in every output that a failure did not
    // fill.
    if (errors != nullptr)
        *errors = nullptr;
    if (code == nullptr || source == nullptr || entry == nullptr || profile == nullptr)
        return E_INVALIDARG;
    *code = nullptr;
    std::string_view text(static_cast<const char*>(source), size);
    // Cuts the text at the first zero, so a counted terminator or anything after it stays out of
    // the search.
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos)
        text = text.substr(0, zero);
    const std::string_view target(profile);
    cpu_shader_stage stage;
    if (target.starts_with("vs_"))
        stage = cpu_shader_stage::vertex;
    else if (target.starts_with("ps_"))
        stage = cpu_shader_stage::pixel;
    else
        return fail(errors, "none: error: unsupported profile " + std::string(target));
    const auto body = function_body(without_comments(text), entry);
    if (!body)
        return fail(errors, "none: error: entry point '" + std::string(entry) + "' not found");
    // A vertex entry always gets the pass-through program, whatever its body does.
    cpu_shader_program program = cpu_shader_program::pass_through_vertex;
    if (stage == cpu_shader_stage::pixel)
        program = samples_a_texture(*body) ? cpu_shader_program::textured_pixel : cpu_shader_program::colour_pixel;
    const auto bytes = encode_shader_code({stage, program});
    *code = new (std::nothrow) ID3DBlob(bytes.data(), bytes.size());
    // A failed allocation of the code blob is reported as E_OUTOFMEMORY.
    return *code == nullptr ? E_OUTOFMEMORY : S_OK;
}
