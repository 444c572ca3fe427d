// d3d11.h -- a Direct3D 11 stand-in: a CPU device that draws textured triangle lists into an sRGB back buffer.
#pragma once

#include "platform/core/hresult.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using UINT = std::uint32_t;
using BOOL = int;

enum D3D_FEATURE_LEVEL : int {  // ordered: a later level offers everything of an earlier one
    D3D_FEATURE_LEVEL_9_1 = 0x9100,
    D3D_FEATURE_LEVEL_9_2 = 0x9200,
    D3D_FEATURE_LEVEL_9_3 = 0x9300,
    D3D_FEATURE_LEVEL_10_0 = 0xA000,
    D3D_FEATURE_LEVEL_10_1 = 0xA100,
    D3D_FEATURE_LEVEL_11_0 = 0xB000,
};

enum DXGI_FORMAT : int {
    DXGI_FORMAT_UNKNOWN,
    DXGI_FORMAT_R32G32B32A32_FLOAT,  // four floats
    DXGI_FORMAT_R32G32B32_FLOAT,     // three floats
    DXGI_FORMAT_R32G32_FLOAT,        // two floats
    DXGI_FORMAT_R8G8B8A8_UNORM,      // four bytes read as byte / 255
    DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, // four bytes, colour sRGB-encoded on write and decoded on read
    DXGI_FORMAT_D32_FLOAT,           // one float of depth
};

struct DXGI_SAMPLE_DESC {
    UINT Count;    // samples per pixel; 1 is the only count offered
    UINT Quality;  // 0
};

struct DXGI_SURFACE_DESC {
    UINT Width, Height;  // pixels
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
};

enum D3D11_USAGE : int { D3D11_USAGE_DEFAULT, D3D11_USAGE_IMMUTABLE, D3D11_USAGE_DYNAMIC, D3D11_USAGE_STAGING };
constexpr UINT D3D11_BIND_VERTEX_BUFFER = 0x1;
constexpr UINT D3D11_BIND_SHADER_RESOURCE = 0x8;
constexpr UINT D3D11_BIND_RENDER_TARGET = 0x20;
constexpr UINT D3D11_BIND_DEPTH_STENCIL = 0x40;
constexpr UINT D3D11_CPU_ACCESS_WRITE = 0x10000;
enum D3D11_MAP : int { D3D11_MAP_READ = 1, D3D11_MAP_WRITE, D3D11_MAP_READ_WRITE, D3D11_MAP_WRITE_DISCARD, D3D11_MAP_WRITE_NO_OVERWRITE };
constexpr UINT D3D11_CLEAR_DEPTH = 0x1;
constexpr UINT D3D11_CLEAR_STENCIL = 0x2;

enum D3D11_COMPARISON_FUNC : int {
    D3D11_COMPARISON_NEVER = 1, D3D11_COMPARISON_LESS, D3D11_COMPARISON_EQUAL, D3D11_COMPARISON_LESS_EQUAL,
    D3D11_COMPARISON_GREATER, D3D11_COMPARISON_NOT_EQUAL, D3D11_COMPARISON_GREATER_EQUAL, D3D11_COMPARISON_ALWAYS,
};
enum D3D11_DEPTH_WRITE_MASK : int { D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_DEPTH_WRITE_MASK_ALL };

struct D3D11_DEPTH_STENCILOP_DESC {
    int StencilFailOp, StencilDepthFailOp, StencilPassOp;  // unused without a stencil test; 0
    int StencilFunc;                                        // unused without a stencil test; 0
};

struct D3D11_DEPTH_STENCIL_DESC {
    BOOL DepthEnable;                      // the CPU device has no depth test: must be 0
    D3D11_DEPTH_WRITE_MASK DepthWriteMask;
    D3D11_COMPARISON_FUNC DepthFunc;
    BOOL StencilEnable;                    // the CPU device has no stencil test: must be 0
    std::uint8_t StencilReadMask, StencilWriteMask;
    D3D11_DEPTH_STENCILOP_DESC FrontFace, BackFace;
};

enum D3D11_FILL_MODE : int { D3D11_FILL_WIREFRAME = 2, D3D11_FILL_SOLID = 3 };
enum D3D11_CULL_MODE : int { D3D11_CULL_NONE = 1, D3D11_CULL_FRONT, D3D11_CULL_BACK };

struct D3D11_RASTERIZER_DESC {
    D3D11_FILL_MODE FillMode;      // solid only
    D3D11_CULL_MODE CullMode;
    BOOL FrontCounterClockwise;    // 0: front faces are clockwise on the screen
    int DepthBias;
    float DepthBiasClamp, SlopeScaledDepthBias;
    BOOL DepthClipEnable;          // 1: pixels with depth outside 0 .. 1 are dropped
    BOOL ScissorEnable;            // must be 0
    BOOL MultisampleEnable;        // no effect with one sample per pixel
    BOOL AntialiasedLineEnable;    // no effect on triangles
};

enum D3D11_BLEND : int {
    D3D11_BLEND_ZERO = 1, D3D11_BLEND_ONE, D3D11_BLEND_SRC_COLOR, D3D11_BLEND_INV_SRC_COLOR,
    D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA,
};
enum D3D11_BLEND_OP : int { D3D11_BLEND_OP_ADD = 1 };
constexpr std::uint8_t D3D11_COLOR_WRITE_ENABLE_ALL = 0x0F;  // red 1, green 2, blue 4, alpha 8

struct D3D11_RENDER_TARGET_BLEND_DESC {
    BOOL BlendEnable;
    D3D11_BLEND SrcBlend, DestBlend;
    D3D11_BLEND_OP BlendOp;
    D3D11_BLEND SrcBlendAlpha, DestBlendAlpha;
    D3D11_BLEND_OP BlendOpAlpha;
    std::uint8_t RenderTargetWriteMask;
};

struct D3D11_BLEND_DESC {
    BOOL AlphaToCoverageEnable;    // must be 0
    BOOL IndependentBlendEnable;   // render target 0 is the only target
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};

enum D3D11_FILTER : int {
    D3D11_FILTER_MIN_MAG_MIP_POINT = 0,
    D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
    D3D11_FILTER_ANISOTROPIC = 0x55,
};
enum D3D11_TEXTURE_ADDRESS_MODE : int { D3D11_TEXTURE_ADDRESS_WRAP = 1, D3D11_TEXTURE_ADDRESS_MIRROR, D3D11_TEXTURE_ADDRESS_CLAMP };
constexpr float D3D11_FLOAT32_MAX = 3.402823466e+38f;

struct D3D11_SAMPLER_DESC {
    D3D11_FILTER Filter;  // point, or linear / anisotropic, which on a texture of one level both filter bilinearly
    D3D11_TEXTURE_ADDRESS_MODE AddressU, AddressV, AddressW;  // wrap or clamp
    float MipLODBias;
    UINT MaxAnisotropy;
    D3D11_COMPARISON_FUNC ComparisonFunc;
    float BorderColor[4];
    float MinLOD, MaxLOD;
};

enum D3D11_INPUT_CLASSIFICATION : int { D3D11_INPUT_PER_VERTEX_DATA, D3D11_INPUT_PER_INSTANCE_DATA };

struct D3D11_INPUT_ELEMENT_DESC {
    const char* SemanticName;
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    UINT AlignedByteOffset;  // bytes from the start of the vertex
    D3D11_INPUT_CLASSIFICATION InputSlotClass;
    UINT InstanceDataStepRate;
};

struct D3D11_TEXTURE2D_DESC {
    UINT Width, Height;  // texels
    UINT MipLevels;      // 1 is the only count offered
    UINT ArraySize;      // 1
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    UINT BindFlags, CPUAccessFlags, MiscFlags;
};

enum D3D11_SRV_DIMENSION : int { D3D11_SRV_DIMENSION_TEXTURE2D = 4 };

struct D3D11_TEX2D_SRV {
    UINT MostDetailedMip, MipLevels;
};

struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_SRV_DIMENSION ViewDimension;
    D3D11_TEX2D_SRV Texture2D;
};

struct D3D11_BUFFER_DESC {
    UINT ByteWidth;
    D3D11_USAGE Usage;
    UINT BindFlags, CPUAccessFlags, MiscFlags, StructureByteStride;
};

struct D3D11_SUBRESOURCE_DATA {
    const void* pSysMem;
    UINT SysMemPitch, SysMemSlicePitch;
};

struct D3D11_MAPPED_SUBRESOURCE {
    void* pData;      // the first byte of the mapped memory
    UINT RowPitch;    // bytes from one texel row to the next
    UINT DepthPitch;  // bytes of the whole mapping
};

struct D3D11_VIEWPORT {
    float TopLeftX, TopLeftY, Width, Height;  // pixels of the render target
    float MinDepth, MaxDepth;
};

enum D3D11_PRIMITIVE_TOPOLOGY : int { D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4 };

// Reference counting shared by every object of the device: made with one reference, freed at the last Release.
class d3d_object {
public:
    d3d_object(const d3d_object&) = delete;
    d3d_object& operator=(const d3d_object&) = delete;
    virtual UINT AddRef();   // the new count
    virtual UINT Release();  // the new count; the object is gone at 0

protected:
    d3d_object() = default;
    virtual ~d3d_object() = default;

private:
    UINT references_ = 1;  // owners of this object
};

class ID3D11Device;

// Memory of a texture or buffer, with the rules of who may map it.
class ID3D11Resource : public d3d_object {
public:
    std::vector<std::uint8_t> memory;  // texel rows or buffer bytes
    UINT row_pitch = 0;                // bytes per texel row (buffers: their size)
    D3D11_USAGE usage = D3D11_USAGE_DEFAULT;
    UINT cpu_access = 0;               // D3D11_CPU_ACCESS_* bits
    bool mapped = false;               // between Map and Unmap
};

class ID3D11Texture2D : public ID3D11Resource {
public:
    D3D11_TEXTURE2D_DESC desc{};
    void GetDesc(D3D11_TEXTURE2D_DESC* out) const { *out = desc; }
    std::vector<float> depth;  // depth buffers only: one float per texel
};

class ID3D11Buffer : public ID3D11Resource {
public:
    D3D11_BUFFER_DESC desc{};
};

class ID3D11ShaderResourceView : public d3d_object {
public:
    explicit ID3D11ShaderResourceView(ID3D11Texture2D* texture);
    ~ID3D11ShaderResourceView() override;
    ID3D11Texture2D* texture;  // one reference held
};

class ID3D11RenderTargetView : public d3d_object {
public:
    explicit ID3D11RenderTargetView(ID3D11Texture2D* texture);
    ~ID3D11RenderTargetView() override;
    ID3D11Texture2D* texture;  // one reference held
};

class ID3D11DepthStencilView : public d3d_object {
public:
    explicit ID3D11DepthStencilView(ID3D11Texture2D* texture);
    ~ID3D11DepthStencilView() override;
    ID3D11Texture2D* texture;  // one reference held
};

// The shader programs the CPU device can run; the compiler picks one from the entry point's text.
enum class cpu_shader_program : std::uint8_t {
    pass_through_vertex,  // position (x, y, z, 1), colour and texture coordinate passed on unchanged
    textured_pixel,       // texture sample times the interpolated colour
    colour_pixel,         // the interpolated colour alone
};

class ID3D11VertexShader : public d3d_object {
public:
    cpu_shader_program program = cpu_shader_program::pass_through_vertex;
};

class ID3D11PixelShader : public d3d_object {
public:
    cpu_shader_program program = cpu_shader_program::colour_pixel;
};

class ID3D11InputLayout : public d3d_object {
public:
    UINT position_offset = 0;  // bytes into the vertex of POSITION (three floats)
    UINT colour_offset = 0;    // bytes into the vertex of COLOR (four floats)
    UINT texcoord_offset = 0;  // bytes into the vertex of TEXCOORD (two floats)
};

class ID3D11DepthStencilState : public d3d_object {
public:
    D3D11_DEPTH_STENCIL_DESC desc{};
};

class ID3D11RasterizerState : public d3d_object {
public:
    D3D11_RASTERIZER_DESC desc{};
};

class ID3D11BlendState : public d3d_object {
public:
    D3D11_BLEND_DESC desc{};
};

class ID3D11SamplerState : public d3d_object {
public:
    D3D11_SAMPLER_DESC desc{};
};

class ID3D11ClassLinkage;
class ID3D11ClassInstance;
class ID3D11HullShader;
class ID3D11DomainShader;
class ID3D11GeometryShader;
class ID3D11DeviceContext;

// Creates the objects; every creation checks its description and fails with E_INVALIDARG on what the
// CPU device does not offer.
class ID3D11Device : public d3d_object {
public:
    explicit ID3D11Device(D3D_FEATURE_LEVEL level);
    ~ID3D11Device() override;
    D3D_FEATURE_LEVEL GetFeatureLevel() const;
    void GetImmediateContext(ID3D11DeviceContext** context);  // one reference added
    HRESULT CreateVertexShader(const void* bytecode, std::size_t size, ID3D11ClassLinkage* linkage, ID3D11VertexShader** out);
    HRESULT CreatePixelShader(const void* bytecode, std::size_t size, ID3D11ClassLinkage* linkage, ID3D11PixelShader** out);
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** out);
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** out);
    HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** out);
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** out);
    // Checks the layout against the vertex shader's inputs (POSITION, COLOR, TEXCOORD).
    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode,
                              std::size_t size, ID3D11InputLayout** out);
    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial, ID3D11Texture2D** out);
    HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                     ID3D11ShaderResourceView** out);
    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const void* desc, ID3D11RenderTargetView** out);
    HRESULT CreateDepthStencilView(ID3D11Resource* resource, const void* desc, ID3D11DepthStencilView** out);
    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial, ID3D11Buffer** out);

private:
    D3D_FEATURE_LEVEL level_;
    ID3D11DeviceContext* context_;  // the immediate context, owned
};

// The immediate context: pipeline state, mapping, clearing and drawing, all on the calling thread.
// It lives as long as its device: its references are the device's.
class ID3D11DeviceContext : public d3d_object {
public:
    explicit ID3D11DeviceContext(ID3D11Device* device);
    ~ID3D11DeviceContext() override;
    UINT AddRef() override;
    UINT Release() override;
    void GetDevice(ID3D11Device** device);  // one reference added
    void OMGetRenderTargets(UINT count, ID3D11RenderTargetView** targets, ID3D11DepthStencilView** depth);
    void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* targets, ID3D11DepthStencilView* depth);
    void ClearRenderTargetView(ID3D11RenderTargetView* target, const float colour[4]);
    void ClearDepthStencilView(ID3D11DepthStencilView* depth, UINT flags, float value, std::uint8_t stencil);
    // Write-discard hands out the resource's memory for rewriting; its old content is given up.
    HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags, D3D11_MAPPED_SUBRESOURCE* out);
    void Unmap(ID3D11Resource* resource, UINT subresource);
    void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* instances, UINT count);
    void HSSetShader(ID3D11HullShader* shader, ID3D11ClassInstance* const* instances, UINT count);    // only none
    void DSSetShader(ID3D11DomainShader* shader, ID3D11ClassInstance* const* instances, UINT count);  // only none
    void GSSetShader(ID3D11GeometryShader* shader, ID3D11ClassInstance* const* instances, UINT count); // only none
    void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* instances, UINT count);
    void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencil_ref);
    void RSSetState(ID3D11RasterizerState* state);
    void RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports);
    void OMSetBlendState(ID3D11BlendState* state, const float blend_factor[4], UINT sample_mask);
    void PSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers);          // slot 0 only
    void PSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views); // slot 0 only
    void IASetVertexBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers, const UINT* strides, const UINT* offsets);
    void IASetInputLayout(ID3D11InputLayout* layout);
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology);
    // Draws count vertices from start as a triangle list into render target 0; nothing when the pipeline
    // is incomplete (no shaders, layout, buffer or target, or a bound resource still mapped).
    void Draw(UINT count, UINT start);

    struct pipeline;  // the bound state, which the rasteriser reads

private:
    ID3D11Device* device_;  // not owned: the device owns its context
    pipeline* state_;       // bound objects, one reference each
};

// The back buffer and its views, which the framework presents and resizes.
class IDXGISwapChain : public d3d_object {
public:
    IDXGISwapChain(ID3D11Device* device, UINT width, UINT height);
    ~IDXGISwapChain() override;
    HRESULT ResizeBuffers(UINT width, UINT height);      // new, cleared back and depth buffers
    void GetBuffer(ID3D11Texture2D** back_buffer);       // one reference added
    ID3D11RenderTargetView* render_target() const { return target_; }
    ID3D11DepthStencilView* depth_stencil() const { return depth_; }
    DXGI_SURFACE_DESC surface_desc() const;              // the back buffer's size and format

private:
    ID3D11Device* device_;            // one reference held
    ID3D11Texture2D* back_buffer_ = nullptr;  // R8G8B8A8_UNORM_SRGB
    ID3D11RenderTargetView* target_ = nullptr;
    ID3D11Texture2D* depth_buffer_ = nullptr; // D32_FLOAT
    ID3D11DepthStencilView* depth_ = nullptr;
};

// Makes the CPU device (the feature level asked for, at most 11_0), its immediate context and a swap chain
// of width x height; each out pointer holds one reference.
HRESULT create_cpu_device(D3D_FEATURE_LEVEL level, UINT width, UINT height, ID3D11Device** device,
                          ID3D11DeviceContext** context, IDXGISwapChain** swap_chain);
