// d3d11_device.cpp -- the CPU device's objects: reference counts, creation checks, the swap chain.
#include "platform/framework/d3d11.h"

#include "platform/framework/cpu_shader_code.h"

#include <cstring>
#include <initializer_list>
#include <new>
#include <string_view>

namespace {

constexpr UINT largest_texture_side = 16384;  // texels, the limit of feature level 11_0

// Stores a new object in out (when out is given), or reports the lack of memory.
template <typename T>
HRESULT hand_out(T* object, T** out)
{
    if (object == nullptr)
        return E_OUTOFMEMORY;
    // A null out means the caller only wanted the description checked. The new object is released
    // at once and S_FALSE reports success with nothing handed out.
    if (out == nullptr) {
        object->Release();
        return S_FALSE;  // description checked, nothing made
    }
    *out = object;
    return S_OK;
}

std::optional<cpu_shader_code> shader_code(const void* bytecode, std::size_t size, cpu_shader_stage stage)
{
    // Undecodable bytes and code for another stage both give nothing, so callers see one failure
    // for either.
    auto code = decode_shader_code(bytecode, size);
    if (!code || code->stage != stage)
        return std::nullopt;
    return code;
}

// A shader object for byte code of the given stage; E_INVALIDARG for anything else.
template <typename Shader>
HRESULT make_shader(const void* bytecode, std::size_t size, cpu_shader_stage stage, Shader** out)
{
    const auto code = shader_code(bytecode, size, stage);
    if (!code)
        return E_INVALIDARG;
    // A failed allocation leaves shader null, which hand_out turns into E_OUTOFMEMORY.
    auto* shader = new (std::nothrow) Shader;
    if (shader != nullptr)
        shader->program = code->program;
    return hand_out(shader, out);
}

// A state object holding a copy of its checked description.
template <typename State, typename Desc>
HRESULT make_state(const Desc& desc, State** out)
{
    auto* state = new (std::nothrow) State;
    if (state != nullptr)
        state->desc = desc;
    return hand_out(state, out);
}

bool is_supported_blend(D3D11_BLEND factor)
{
    // Accepts only factors whose enum values lie from ZERO through INV_SRC_ALPHA inclusive, so it
    // depends on the enumeration's order.
    return factor >= D3D11_BLEND_ZERO && factor <= D3D11_BLEND_INV_SRC_ALPHA;
}

// Rounds a row of 4-byte pixels up to a multiple of 256 bytes. Width 100 gives 400 bytes, then
// (400 + 255) / 256 * 256 = 512; width 64 gives exactly 256.
UINT aligned_row_pitch(UINT width) { return (width * 4 + 255) / 256 * 256; }

// Releases each object that is there.
void release_each(std::initializer_list<d3d_object*> objects)
{
    // Null entries are skipped, so a partly built set can be released in one call.
    for (d3d_object* object : objects)
        if (object != nullptr)
            object->Release();
}

} // namespace

UINT d3d_object::AddRef() { return ++references_; }

UINT d3d_object::Release()
{
    // The object deletes itself when the count reaches zero, so nothing may touch it after a
    // Release that returns 0.
    const UINT left = --references_;
    if (left == 0)
        delete this;
    return left;
}

// Each view holds a reference on its texture until the view is destroyed, so a texture outlives
// every view made on it.
ID3D11ShaderResourceView::ID3D11ShaderResourceView(ID3D11Texture2D* t) : texture(t) { texture->AddRef(); }
ID3D11ShaderResourceView::~ID3D11ShaderResourceView() { texture->Release(); }
ID3D11RenderTargetView::ID3D11RenderTargetView(ID3D11Texture2D* t) : texture(t) { texture->AddRef(); }
ID3D11RenderTargetView::~ID3D11RenderTargetView() { texture->Release(); }
ID3D11DepthStencilView::ID3D11DepthStencilView(ID3D11Texture2D* t) : texture(t) { texture->AddRef(); }
ID3D11DepthStencilView::~ID3D11DepthStencilView() { texture->Release(); }

// The device makes its single immediate context here and deletes it in its destructor; the
// context's AddRef and Release land on this device's count.
ID3D11Device::ID3D11Device(D3D_FEATURE_LEVEL level) : level_(level), context_(new ID3D11DeviceContext(this)) {}

ID3D11Device::~ID3D11Device() { delete context_; }

D3D_FEATURE_LEVEL ID3D11Device::GetFeatureLevel() const { return level_; }

void ID3D11Device::GetImmediateContext(ID3D11DeviceContext** context)
{
    // The reference added through the context is one on the device, which the caller balances by
    // releasing the context.
    context_->AddRef();
    *context = context_;
}

HRESULT ID3D11Device::CreateVertexShader(const void* bytecode, std::size_t size, ID3D11ClassLinkage*, ID3D11VertexShader** out)
{
    return make_shader(bytecode, size, cpu_shader_stage::vertex, out);
}

HRESULT ID3D11Device::CreatePixelShader(const void* bytecode, std::size_t size, ID3D11ClassLinkage*, ID3D11PixelShader** out)
{
    return make_shader(bytecode, size, cpu_shader_stage::pixel, out);
}

HRESULT ID3D11Device::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** out)
{
    if (desc == nullptr || desc->DepthEnable || desc->StencilEnable)
        return E_INVALIDARG;  // no depth or stencil test on this device
    return make_state(*desc, out);
}

HRESULT ID3D11Device::CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** out)
{
    // Only solid fill, no scissor, and cull modes from NONE through BACK are accepted. Drawing
    // later reads CullMode, FrontCounterClockwise and DepthClipEnable from the stored copy.
    if (desc == nullptr || desc->FillMode != D3D11_FILL_SOLID || desc->ScissorEnable ||
        desc->CullMode < D3D11_CULL_NONE || desc->CullMode > D3D11_CULL_BACK)
        return E_INVALIDARG;
    return make_state(*desc, out);
}

HRESULT ID3D11Device::CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** out)
{
    if (desc == nullptr || desc->AlphaToCoverageEnable)
        return E_INVALIDARG;
    // Only render target 0 is checked, as drawing reads RenderTarget[0] alone.
    const auto& target = desc->RenderTarget[0];
    // With BlendEnable false the factors and operations are not checked. With it on, colour and
    // alpha must both add, and all four factors must pass is_supported_blend.
    if (target.BlendEnable &&
        (!is_supported_blend(target.SrcBlend) || !is_supported_blend(target.DestBlend) ||
         !is_supported_blend(target.SrcBlendAlpha) || !is_supported_blend(target.DestBlendAlpha) ||
         target.BlendOp != D3D11_BLEND_OP_ADD || target.BlendOpAlpha != D3D11_BLEND_OP_ADD))
        return E_INVALIDARG;
    return make_state(*desc, out);
}

HRESULT ID3D11Device::CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** out)
{
    if (desc == nullptr)
        return E_INVALIDARG;
    const bool filter_ok = desc->Filter == D3D11_FILTER_MIN_MAG_MIP_POINT || desc->Filter == D3D11_FILTER_MIN_MAG_MIP_LINEAR ||
                           desc->Filter == D3D11_FILTER_ANISOTROPIC;
    const auto address_ok = [](D3D11_TEXTURE_ADDRESS_MODE m) { return m == D3D11_TEXTURE_ADDRESS_WRAP || m == D3D11_TEXTURE_ADDRESS_CLAMP; };
    // Every axis, W included, must wrap or clamp. MaxAnisotropy must be 1 to 16 only for the
    // anisotropic filter and is ignored for point and linear.
    if (!filter_ok || !address_ok(desc->AddressU) || !address_ok(desc->AddressV) || !address_ok(desc->AddressW) ||
        (desc->Filter == D3D11_FILTER_ANISOTROPIC && (desc->MaxAnisotropy < 1 || desc->MaxAnisotropy > 16)))
        return E_INVALIDARG;
    return make_state(*desc, out);
}

HRESULT ID3D11Device::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode,
                                        std::size_t size, ID3D11InputLayout** out)
{
    // The bytecode must decode as vertex code, but nothing else in it is compared with the
    // elements.
    if (elements == nullptr || !shader_code(bytecode, size, cpu_shader_stage::vertex))
        return E_INVALIDARG;
    // The pass-through vertex program reads these three inputs, each from slot 0, per vertex.
    struct wanted_input {
        std::string_view semantic;
        DXGI_FORMAT format;
        bool found;
        UINT offset;
    } inputs[3] = {{"POSITION", DXGI_FORMAT_R32G32B32_FLOAT, false, 0},
                   {"COLOR", DXGI_FORMAT_R32G32B32A32_FLOAT, false, 0},
                   {"TEXCOORD", DXGI_FORMAT_R32G32_FLOAT, false, 0}};
    for (UINT i = 0; i < count; ++i) {
        const auto& element = elements[i];
        // Every element must name a semantic and read per-vertex data from slot 0, even one that
        // matches none of the three wanted inputs.
        if (element.SemanticName == nullptr || element.InputSlot != 0 || element.InputSlotClass != D3D11_INPUT_PER_VERTEX_DATA)
            return E_INVALIDARG;
        for (auto& input : inputs) {
            // Names are compared exactly, case included. Elements with other names or a
            // SemanticIndex above 0 are otherwise ignored.
            if (element.SemanticIndex == 0 && input.semantic == element.SemanticName) {
                // A wanted semantic given twice, or in another format, fails the whole layout.
                if (element.Format != input.format || input.found)
                    return E_INVALIDARG;
                input.found = true;
                // The offset is stored as given. fetch_vertex checks each read against the buffer
                // size at draw time and stops the draw at the first vertex reaching past the end.
                input.offset = element.AlignedByteOffset;
            }
        }
    }
    for (const auto& input : inputs)
        if (!input.found)
            return E_INVALIDARG;
    auto* layout = new (std::nothrow) ID3D11InputLayout;
    if (layout != nullptr) {
        layout->position_offset = inputs[0].offset;
        layout->colour_offset = inputs[1].offset;
        layout->texcoord_offset = inputs[2].offset;
    }
    return hand_out(layout, out);
}

HRESULT ID3D11Device::CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial, ID3D11Texture2D** out)
{
    // Only single-mip, single-layer, single-sample textures with sides from 1 to 16384 texels are
    // made.
    if (desc == nullptr || desc->Width == 0 || desc->Height == 0 || desc->Width > largest_texture_side ||
        desc->Height > largest_texture_side || desc->MipLevels != 1 || desc->ArraySize != 1 || desc->SampleDesc.Count != 1)
        return E_INVALIDARG;
    const bool colour = desc->Format == DXGI_FORMAT_R8G8B8A8_UNORM || desc->Format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    if (!colour && desc->Format != DXGI_FORMAT_D32_FLOAT)
        return E_INVALIDARG;
    // Dynamic textures must ask for exactly CPU write access and nothing more, and immutable ones
    // must come with initial data.
    if (desc->Usage == D3D11_USAGE_DYNAMIC && desc->CPUAccessFlags != D3D11_CPU_ACCESS_WRITE)
        return E_INVALIDARG;
    if (desc->Usage == D3D11_USAGE_IMMUTABLE && initial == nullptr)
        return E_INVALIDARG;
    auto* texture = new (std::nothrow) ID3D11Texture2D;
    if (texture == nullptr)
        return E_OUTOFMEMORY;
    texture->desc = *desc;
    texture->usage = desc->Usage;
    texture->cpu_access = desc->CPUAccessFlags;
    // The pitch is set for depth textures too, though they keep one unpadded float per texel in
    // depth and leave memory empty. That empty memory is what Map and CreateRenderTargetView
    // reject.
    texture->row_pitch = aligned_row_pitch(desc->Width);
    // If allocation fails, the half-built texture is freed through Release and E_OUTOFMEMORY is
    // returned instead of letting bad_alloc escape.
    try {
        if (colour)
            texture->memory.assign(std::size_t{texture->row_pitch} * desc->Height, 0);
        else
            texture->depth.assign(std::size_t{desc->Width} * desc->Height, 0.0f);
    } catch (const std::bad_alloc&) {
        texture->Release();
        return E_OUTOFMEMORY;
    }
    // Only colour textures take initial data; depth textures ignore it. Each row copies Width * 4
    // bytes from SysMemPitch strides into the padded rows, so a tightly packed 100-pixel source
    // uses SysMemPitch 400.
    if (initial != nullptr && colour && initial->pSysMem != nullptr) {
        for (UINT y = 0; y < desc->Height; ++y)
            std::memcpy(texture->memory.data() + std::size_t{y} * texture->row_pitch,
                        static_cast<const std::uint8_t*>(initial->pSysMem) + std::size_t{y} * initial->SysMemPitch,
                        std::size_t{desc->Width} * 4);
    }
    return hand_out(texture, out);
}

HRESULT ID3D11Device::CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                               ID3D11ShaderResourceView** out)
{
    // The cast rejects any resource that is not a 2D texture, such as a buffer.
    auto* texture = dynamic_cast<ID3D11Texture2D*>(resource);
    if (texture == nullptr || (texture->desc.BindFlags & D3D11_BIND_SHADER_RESOURCE) == 0 ||
        texture->desc.Format != DXGI_FORMAT_R8G8B8A8_UNORM)
        return E_INVALIDARG;  // the sampler reads plain 8-bit colour textures only
    // A view description is optional. When given, it must name the texture's own format and its
    // single mip at level 0.
    if (desc != nullptr && (desc->Format != texture->desc.Format || desc->ViewDimension != D3D11_SRV_DIMENSION_TEXTURE2D ||
                            desc->Texture2D.MostDetailedMip != 0 || desc->Texture2D.MipLevels != 1))
        return E_INVALIDARG;
    // A failed allocation reaches hand_out as null and gives E_OUTOFMEMORY. On success the view
    // already holds its own reference on the texture.
    return hand_out(new (std::nothrow) ID3D11ShaderResourceView(texture), out);
}

HRESULT ID3D11Device::CreateRenderTargetView(ID3D11Resource* resource, const void*, ID3D11RenderTargetView** out)
{
    auto* texture = dynamic_cast<ID3D11Texture2D*>(resource);
    // Any colour texture of either 8-bit format qualifies; bind flags are not checked.
    if (texture == nullptr || texture->memory.empty())
        return E_INVALIDARG;
    return hand_out(new (std::nothrow) ID3D11RenderTargetView(texture), out);
}

HRESULT ID3D11Device::CreateDepthStencilView(ID3D11Resource* resource, const void*, ID3D11DepthStencilView** out)
{
    auto* texture = dynamic_cast<ID3D11Texture2D*>(resource);
    // Only D32_FLOAT textures qualify, whatever their bind flags.
    if (texture == nullptr || texture->desc.Format != DXGI_FORMAT_D32_FLOAT)
        return E_INVALIDARG;
    return hand_out(new (std::nothrow) ID3D11DepthStencilView(texture), out);
}

HRESULT ID3D11Device::CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial, ID3D11Buffer** out)
{
    if (desc == nullptr || desc->ByteWidth == 0)
        return E_INVALIDARG;
    if (desc->Usage == D3D11_USAGE_DYNAMIC && desc->CPUAccessFlags != D3D11_CPU_ACCESS_WRITE)
        return E_INVALIDARG;
    auto* buffer = new (std::nothrow) ID3D11Buffer;
    if (buffer == nullptr)
        return E_OUTOFMEMORY;
    buffer->desc = *desc;
    buffer->usage = desc->Usage;
    buffer->cpu_access = desc->CPUAccessFlags;
    // A buffer's row pitch is its whole size, which Map reports as RowPitch.
    buffer->row_pitch = desc->ByteWidth;
    try {
        buffer->memory.assign(desc->ByteWidth, 0);
    } catch (const std::bad_alloc&) {
        buffer->Release();
        return E_OUTOFMEMORY;
    }
    // pSysMem must hold at least ByteWidth bytes, since exactly that many are copied.
    if (initial != nullptr && initial->pSysMem != nullptr)
        std::memcpy(buffer->memory.data(), initial->pSysMem, desc->ByteWidth);
    return hand_out(buffer, out);
}

IDXGISwapChain::IDXGISwapChain(ID3D11Device* device, UINT width, UINT height) : device_(device)
{
    // The swap chain holds the device until its destructor. The constructor ignores ResizeBuffers'
    // result, which is why create_cpu_device checks render_target() afterwards.
    device_->AddRef();
    ResizeBuffers(width, height);
}

IDXGISwapChain::~IDXGISwapChain()
{
    release_each({target_, back_buffer_, depth_, depth_buffer_});
    device_->Release();
}

HRESULT IDXGISwapChain::ResizeBuffers(UINT width, UINT height)
{
    D3D11_TEXTURE2D_DESC colour{};
    colour.Width = width;
    colour.Height = height;
    colour.MipLevels = 1;
    colour.ArraySize = 1;
    // The back buffer is sRGB, so clears and draws into it encode colour through sRGB; the depth
    // buffer copies its size.
    colour.Format = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    colour.SampleDesc = {1, 0};
    colour.Usage = D3D11_USAGE_DEFAULT;
    colour.BindFlags = D3D11_BIND_RENDER_TARGET;
    D3D11_TEXTURE2D_DESC depth = colour;
    depth.Format = DXGI_FORMAT_D32_FLOAT;
    depth.BindFlags = D3D11_BIND_DEPTH_STENCIL;

    // All four new objects are built before any old one is released. On failure the chain keeps
    // its previous buffers and releases only what this call made.
    ID3D11Texture2D* new_back = nullptr;
    ID3D11Texture2D* new_depth = nullptr;
    ID3D11RenderTargetView* new_target = nullptr;
    ID3D11DepthStencilView* new_view = nullptr;
    HRESULT result = device_->CreateTexture2D(&colour, nullptr, &new_back);
    if (SUCCEEDED(result))
        result = device_->CreateTexture2D(&depth, nullptr, &new_depth);
    if (SUCCEEDED(result))
        result = device_->CreateRenderTargetView(new_back, nullptr, &new_target);
    if (SUCCEEDED(result))
        result = device_->CreateDepthStencilView(new_depth, nullptr, &new_view);
    if (FAILED(result)) {
        release_each({new_back, new_depth, new_target, new_view});
        return result;
    }
    // Each view's own reference keeps its texture alive, so the release order within this list
    // does not matter.
    release_each({target_, back_buffer_, depth_, depth_buffer_});
    back_buffer_ = new_back;
    depth_buffer_ = new_depth;
    target_ = new_target;
    depth_ = new_view;
    return S_OK;
}

void IDXGISwapChain::GetBuffer(ID3D11Texture2D** back_buffer)
{
    // Adds a reference for the caller to release.
    back_buffer_->AddRef();
    *back_buffer = back_buffer_;
}

DXGI_SURFACE_DESC IDXGISwapChain::surface_desc() const
{
    // Reports the current back buffer's size and format with a single sample.
    return {back_buffer_->desc.Width, back_buffer_->desc.Height, back_buffer_->desc.Format, {1, 0}};
}

HRESULT create_cpu_device(D3D_FEATURE_LEVEL level, UINT width, UINT height, ID3D11Device** device,
                          ID3D11DeviceContext** context, IDXGISwapChain** swap_chain)
{
    // Every argument is checked before anything is allocated. The level check relies on the
    // feature-level enum's order, refusing anything above 11_0.
    if (device == nullptr || context == nullptr || swap_chain == nullptr || level > D3D_FEATURE_LEVEL_11_0 ||
        width == 0 || height == 0 || width > largest_texture_side || height > largest_texture_side)
        return E_INVALIDARG;
    auto* made = new (std::nothrow) ID3D11Device(level);
    if (made == nullptr)
        return E_OUTOFMEMORY;
    auto* chain = new (std::nothrow) IDXGISwapChain(made, width, height);
    // A chain with no render target means its first buffers failed. Both objects are released, and
    // E_OUTOFMEMORY is reported whatever the cause.
    if (chain == nullptr || chain->render_target() == nullptr) {
        if (chain != nullptr)
            chain->Release();
        made->Release();
        return E_OUTOFMEMORY;
    }
    // The context's reference is one more on the device, so the caller releases device, context
    // and swap chain separately.
    made->GetImmediateContext(context);
    *device = made;
    *swap_chain = chain;
    return S_OK;
}
