// d3d11_pipeline.h -- what the immediate context has bound, and the draw that reads it.
#pragma once

#include "platform/framework/d3d11.h"
#include "platform/framework/d3d11_draw_plan.h"

#include <vector>

// Holds one reference to a bound object; binding another releases the old one.
template <typename T>
class bound_ref {
public:
    bound_ref() = default;
    bound_ref(const bound_ref&) = delete;
    bound_ref& operator=(const bound_ref&) = delete;
    ~bound_ref() { set(nullptr); }
    void set(T* object)
    {
        if (object != nullptr)
            object->AddRef();
        if (object_ != nullptr)
            object_->Release();
        object_ = object;
    }
    T* get() const { return object_; }

private:
    T* object_ = nullptr;
};

struct ID3D11DeviceContext::pipeline {
    bound_ref<ID3D11VertexShader> vertex_shader;
    bound_ref<ID3D11PixelShader> pixel_shader;
    bound_ref<ID3D11DepthStencilState> depth_stencil;
    bound_ref<ID3D11RasterizerState> rasterizer;
    bound_ref<ID3D11BlendState> blend;
    bound_ref<ID3D11SamplerState> sampler;          // slot 0
    bound_ref<ID3D11ShaderResourceView> texture;    // slot 0
    bound_ref<ID3D11Buffer> vertex_buffer;          // slot 0
    UINT vertex_stride = 0;                         // bytes per vertex
    UINT vertex_offset = 0;                         // bytes before vertex 0
    bound_ref<ID3D11InputLayout> input_layout;
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    bound_ref<ID3D11RenderTargetView> target;       // render target 0
    bound_ref<ID3D11DepthStencilView> depth;
    D3D11_VIEWPORT viewport{};                      // pixels; width 0 until set
    float blend_factor[4] = {0, 0, 0, 0};
    std::vector<sampling_plan> plans;               // of the textured triangles drawn lately, oldest first
};

// Rasterises count vertices from start as a triangle list with the pipeline's state into its target, keeping
// the plans of textured triangles for their next draw.
void draw_triangle_list(ID3D11DeviceContext::pipeline& state, UINT count, UINT start);

// Whether draws reuse the plan of a textured triangle drawn before (the default). Off, every pixel goes through
// the general rasteriser; the tests compare the two.
void use_sampling_plans(bool enabled);
