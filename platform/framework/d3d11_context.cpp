// d3d11_context.cpp -- the immediate context: binding, clearing and mapping on the CPU device.
#include "platform/framework/d3d11.h"

#include "platform/framework/d3d11_pipeline.h"
#include "platform/framework/d3d11_shading.h"

#include <algorithm>
#include <cstring>

// The context owns its pipeline state, made here and deleted in the destructor, but it keeps only
// a plain pointer to the device, which creates it and deletes it.
ID3D11DeviceContext::ID3D11DeviceContext(ID3D11Device* device) : device_(device), state_(new pipeline) {}

ID3D11DeviceContext::~ID3D11DeviceContext() { delete state_; }

// The context has no count of its own. AddRef and Release both act on the device's count, and
// deleting the device deletes the context.
UINT ID3D11DeviceContext::AddRef() { return device_->AddRef(); }

UINT ID3D11DeviceContext::Release() { return device_->Release(); }

// Hands out the device with one added reference, which the caller must release.
void ID3D11DeviceContext::GetDevice(ID3D11Device** device)
{
    device_->AddRef();
    *device = device_;
}

// Only one colour target is stored. Slot 0 reports it and every other slot up to count gets null,
// and each non-null pointer handed out carries an added reference for the caller.
void ID3D11DeviceContext::OMGetRenderTargets(UINT count, ID3D11RenderTargetView** targets, ID3D11DepthStencilView** depth)
{
    if (targets != nullptr) {
        for (UINT i = 0; i < count; ++i) {
            targets[i] = i == 0 ? state_->target.get() : nullptr;
            if (targets[i] != nullptr)
                targets[i]->AddRef();
        }
    }
    if (depth != nullptr) {
        *depth = state_->depth.get();
        if (*depth != nullptr)
            (*depth)->AddRef();
    }
}

void ID3D11DeviceContext::OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* targets, ID3D11DepthStencilView* depth)
{
    // Only targets[0] is kept and the rest of the array is ignored. A count of 0 or a null array
    // unbinds the colour target.
    state_->target.set(count > 0 && targets != nullptr ? targets[0] : nullptr);
    // The depth view is stored as given, so passing null unbinds it.
    state_->depth.set(depth);
}

void ID3D11DeviceContext::ClearRenderTargetView(ID3D11RenderTargetView* target, const float colour[4])
{
    if (target == nullptr || colour == nullptr)
        return;
    ID3D11Texture2D& texture = *target->texture;
    // The same float clear gives different bytes on the sRGB back buffer than on a UNORM texture,
    // because encode_channel is told which format the target has.
    const bool srgb = texture.desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    std::uint8_t bytes[4];
    for (int c = 0; c < 4; ++c)
        bytes[c] = encode_channel(colour[c], srgb, c);
    // One row pixel by pixel, the others copied from it.
    std::uint8_t* first = texture.memory.data();
    // row_bytes covers only Width pixels, while each row starts row_pitch bytes apart. For Width
    // 100 that is 400 bytes copied per 512-byte row, so the padding after each row is left
    // untouched.
    const std::size_t row_bytes = std::size_t{texture.desc.Width} * 4;
    for (std::size_t x = 0; x < row_bytes; x += 4)
        std::memcpy(first + x, bytes, 4);
    for (UINT y = 1; y < texture.desc.Height; ++y)
        std::memcpy(first + std::size_t{y} * texture.row_pitch, first, row_bytes);
}

void ID3D11DeviceContext::ClearDepthStencilView(ID3D11DepthStencilView* depth, UINT flags, float value, std::uint8_t)
{
    // Only the depth plane is cleared. The stencil argument is unnamed and ignored, and without
    // D3D11_CLEAR_DEPTH in flags nothing happens.
    if (depth != nullptr && (flags & D3D11_CLEAR_DEPTH) != 0)
        std::fill(depth->texture->depth.begin(), depth->texture->depth.end(), value);
}

HRESULT ID3D11DeviceContext::Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT, D3D11_MAPPED_SUBRESOURCE* out)
{
    // Only subresource 0 of a resource that has colour or buffer memory can be mapped. A depth
    // texture keeps its values elsewhere and fails here.
    if (resource == nullptr || out == nullptr || subresource != 0 || resource->mapped || resource->memory.empty())
        return E_INVALIDARG;
    const bool writable = resource->usage == D3D11_USAGE_DYNAMIC && (resource->cpu_access & D3D11_CPU_ACCESS_WRITE) != 0;
    // Only dynamic, CPU-writable resources map, and only for WRITE_DISCARD or WRITE_NO_OVERWRITE.
    // Neither type clears the old bytes, because pData points at the resource's live memory.
    if (!writable || (type != D3D11_MAP_WRITE_DISCARD && type != D3D11_MAP_WRITE_NO_OVERWRITE))
        return E_INVALIDARG;
    // The flag makes a second Map fail until Unmap, and draws skip a mapped vertex buffer or
    // texture.
    resource->mapped = true;
    out->pData = resource->memory.data();
    out->RowPitch = resource->row_pitch;
    // DepthPitch reports the whole allocation. For a 100x2 texture that is 2 * 512 = 1024.
    out->DepthPitch = static_cast<UINT>(resource->memory.size());
    return S_OK;
}

void ID3D11DeviceContext::Unmap(ID3D11Resource* resource, UINT)
{
    // Clears the flag whether or not it was set; the subresource index is ignored.
    if (resource != nullptr)
        resource->mapped = false;
}

void ID3D11DeviceContext::VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const*, UINT) { state_->vertex_shader.set(shader); }
// Hull, domain and geometry shaders are accepted and dropped, since the pipeline keeps no slot for
// them.
void ID3D11DeviceContext::HSSetShader(ID3D11HullShader*, ID3D11ClassInstance* const*, UINT) {}
void ID3D11DeviceContext::DSSetShader(ID3D11DomainShader*, ID3D11ClassInstance* const*, UINT) {}
void ID3D11DeviceContext::GSSetShader(ID3D11GeometryShader*, ID3D11ClassInstance* const*, UINT) {}
void ID3D11DeviceContext::PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const*, UINT) { state_->pixel_shader.set(shader); }
void ID3D11DeviceContext::OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT) { state_->depth_stencil.set(state); }
void ID3D11DeviceContext::RSSetState(ID3D11RasterizerState* state) { state_->rasterizer.set(state); }

void ID3D11DeviceContext::RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports)
{
    // Only the first viewport is kept. The zeroed viewport stored for none makes
    // draw_triangle_list fall back to the whole target.
    state_->viewport = count > 0 && viewports != nullptr ? viewports[0] : D3D11_VIEWPORT{};
}

void ID3D11DeviceContext::OMSetBlendState(ID3D11BlendState* state, const float blend_factor[4], UINT)
{
    state_->blend.set(state);
    // A null blend_factor sets all four factors to 1; the sample mask is ignored.
    for (int i = 0; i < 4; ++i)
        state_->blend_factor[i] = blend_factor != nullptr ? blend_factor[i] : 1.0f;
}

void ID3D11DeviceContext::PSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers)
{
    // Only slot 0 is stored. A call starting at another slot, with count 0 or with a null array,
    // leaves the current binding as it was rather than unbinding it.
    if (start == 0 && count > 0 && samplers != nullptr)
        state_->sampler.set(samplers[0]);
}

void ID3D11DeviceContext::PSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views)
{
    if (start == 0 && count > 0 && views != nullptr)
        state_->texture.set(views[0]);
}

void ID3D11DeviceContext::IASetVertexBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers, const UINT* strides, const UINT* offsets)
{
    // Any missing array or a start slot other than 0 leaves the previous binding untouched.
    // Otherwise slot 0's buffer, stride and offset replace it together.
    if (start != 0 || count == 0 || buffers == nullptr || strides == nullptr || offsets == nullptr)
        return;
    state_->vertex_buffer.set(buffers[0]);
    state_->vertex_stride = strides[0];
    state_->vertex_offset = offsets[0];
}

void ID3D11DeviceContext::IASetInputLayout(ID3D11InputLayout* layout) { state_->input_layout.set(layout); }

void ID3D11DeviceContext::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) { state_->topology = topology; }

void ID3D11DeviceContext::Draw(UINT count, UINT start)
{
    // Draws nothing when required state is missing. count is taken in whole triangles from start,
    // so one or two leftover vertices are dropped.
    draw_triangle_list(*state_, count, start);
}
