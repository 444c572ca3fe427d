// frame_presentation.cpp -- the device objects, the frame step, the texel upload and the frame quad.
#include "host/host.h"

#include "host/png_writer.h"
#include "host/ui_effect.h"
#include "platform/framework/d3dcompiler.h"

#include <bit>
#include <cstddef>
#include <cstring>

// Creates the Direct3D 11 objects that draw the intro's screen, and each frame turns that screen
// into a textured full-window quad. on_device_created compiles the effect source into one vertex
// shader and two pixel shaders. It then builds the fixed states, the input layout and a 1024 x
// 1024 dynamic texture, and keeps them in these globals until on_device_destroyed releases them.
// on_frame_render clears the target, advances the intro by the step frame_step_ms gives, may dump
// a PNG and keeps the music going. It then calls upload_frame to copy the palette-mapped screen
// into the texture and draw_frame_quad to draw it.
ID3D11VertexShader* m_pVSRenderUI11 = nullptr;
ID3D11PixelShader* m_pPSRenderUI11 = nullptr;
ID3D11PixelShader* m_pPSRenderUIUntex11 = nullptr;
ID3D11DepthStencilState* m_pDepthStencilStateUI11 = nullptr;
ID3D11RasterizerState* m_pRasterizerStateUI11 = nullptr;
ID3D11BlendState* m_pBlendStateUI11 = nullptr;
ID3D11SamplerState* m_pSamplerStateUI11 = nullptr;
ID3D11InputLayout* m_pInputLayout11 = nullptr;
ID3D11Texture2D* g_pFrameTexture = nullptr;
ID3D11ShaderResourceView* g_pFrameTextureView = nullptr;
CDXUTTextWriter* g_pTextHelper = nullptr;
std::vector<QuadVertex> g_QuadVertices;

// Traces a failing creation step with this file's name, the line and the step's own text, and returns its code.
// The texts are the user's view of each step and are given explicitly, so that reformatting this file changes
// nothing a user sees.
#define TRACE_RETURN(text, expression)                                                 \
    do {                                                                               \
        const HRESULT result_ = (expression);                                          \
        if (FAILED(result_))                                                           \
            return DXUTTraceFailure("main", __LINE__, result_, text, true);            \
    } while (0)

#define ARRAYSIZE(a) (sizeof(a) / sizeof((a)[0]))

namespace {

constexpr int texture_side = 1024;     // texels of the square frame texture
constexpr float dump_elapsed = 0.0625f;  // seconds per dumped frame: 62 ms once truncated
constexpr float quad_depth = 0.4f;     // clip-space z of every quad vertex

// Releases the object when present and always nulls the pointer, so a second call, such as the
// teardown after a partly failed creation, does nothing.
template <typename T>
void release(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// Compiled byte code, released however the creation ends.
struct compiled_code {
    ID3DBlob* blob = nullptr;
    compiled_code() = default;
    // Copying is deleted so that no blob can be released twice by two holders.
    compiled_code(const compiled_code&) = delete;
    compiled_code& operator=(const compiled_code&) = delete;
    ~compiled_code() { release(blob); }
};

// The trace text of each creation step.
namespace step_text {
constexpr const char* dialog_created = "g_DialogResourceManager.OnD3D11CreateDevice( pd3dDevice, pd3dImmediateContext )";
constexpr const char* settings_created = "g_D3DSettingsDlg.OnD3D11CreateDevice( pd3dDevice )";
constexpr const char* compile_vs = "D3DCompile( g_strUIEffectFile2, g_uUIEffectFileSize2, \"none\", NULL, NULL, \"VS\", "
                                   "\"vs_4_0_level_9_1\", D3D10_SHADER_ENABLE_BACKWARDS_COMPATIBILITY, 0, &pVSBlob, NULL )";
constexpr const char* compile_ps = "D3DCompile( g_strUIEffectFile2, g_uUIEffectFileSize2, \"none\", NULL, NULL, \"PS\", "
                                   "\"ps_4_0_level_9_1\", D3D10_SHADER_ENABLE_BACKWARDS_COMPATIBILITY, 0, &pPSBlob, NULL )";
constexpr const char* compile_ps_untex =
    "D3DCompile( g_strUIEffectFile2, g_uUIEffectFileSize2, \"none\", NULL, NULL, \"PSUntex\", \"ps_4_0_level_9_1\", "
    "D3D10_SHADER_ENABLE_BACKWARDS_COMPATIBILITY, 0, &pPSUntexBlob, NULL )";
constexpr const char* vertex_shader =
    "pd3dDevice->CreateVertexShader( pVSBlob->GetBufferPointer(), pVSBlob->GetBufferSize(), NULL, &m_pVSRenderUI11 )";
constexpr const char* pixel_shader =
    "pd3dDevice->CreatePixelShader( pPSBlob->GetBufferPointer(), pPSBlob->GetBufferSize(), NULL, &m_pPSRenderUI11 )";
constexpr const char* pixel_shader_untex = "pd3dDevice->CreatePixelShader( pPSUntexBlob->GetBufferPointer(), "
                                           "pPSUntexBlob->GetBufferSize(), NULL, &m_pPSRenderUIUntex11 )";
constexpr const char* depth_stencil = "pd3dDevice->CreateDepthStencilState( &DSDesc, &m_pDepthStencilStateUI11 )";
constexpr const char* rasterizer = "pd3dDevice->CreateRasterizerState( &RSDesc, &m_pRasterizerStateUI11 )";
constexpr const char* blend = "pd3dDevice->CreateBlendState( &BSDesc, &m_pBlendStateUI11 )";
constexpr const char* sampler = "pd3dDevice->CreateSamplerState( &SSDesc, &m_pSamplerStateUI11 )";
constexpr const char* input_layout = "pd3dDevice->CreateInputLayout( layout, ARRAYSIZE( layout ), "
                                     "pVSBlob->GetBufferPointer(), pVSBlob->GetBufferSize(), &m_pInputLayout11 )";
constexpr const char* swap_chain_resized =
    "g_DialogResourceManager.OnD3D11ResizedSwapChain( pd3dDevice, pBackBufferSurfaceDesc )";
} // namespace step_text

} // namespace

// Builds every device object in a fixed order, and any failing step returns at once. Objects made
// before the failure stay in their globals for on_device_destroyed to release, while the three
// compiled_code holders free their blobs on every return path.
HRESULT on_device_created(ID3D11Device* pd3dDevice, const DXGI_SURFACE_DESC*, void*)
{
    ID3D11DeviceContext* pd3dImmediateContext = DXUTImmediateContext();
    TRACE_RETURN(step_text::dialog_created, g_DialogResourceManager.OnD3D11CreateDevice(pd3dDevice, pd3dImmediateContext));
    TRACE_RETURN(step_text::settings_created, g_D3DSettingsDlg.OnD3D11CreateDevice(pd3dDevice));
    g_pTextHelper = new CDXUTTextWriter(pd3dDevice, pd3dImmediateContext, &g_DialogResourceManager, 15);

    // The blobs must live past the input layout step, which reuses the vertex shader's byte code
    // to check its inputs.
    compiled_code vs, ps, ps_untex;
    TRACE_RETURN(step_text::compile_vs,
                 D3DCompile(g_strUIEffectFile2, g_uUIEffectFileSize2, "none", nullptr, nullptr, "VS", "vs_4_0_level_9_1",
                            D3D10_SHADER_ENABLE_BACKWARDS_COMPATIBILITY, 0, &vs.blob, nullptr));
    TRACE_RETURN(step_text::compile_ps,
                 D3DCompile(g_strUIEffectFile2, g_uUIEffectFileSize2, "none", nullptr, nullptr, "PS", "ps_4_0_level_9_1",
                            D3D10_SHADER_ENABLE_BACKWARDS_COMPATIBILITY, 0, &ps.blob, nullptr));
    TRACE_RETURN(step_text::compile_ps_untex,
                 D3DCompile(g_strUIEffectFile2, g_uUIEffectFileSize2, "none", nullptr, nullptr, "PSUntex",
                            "ps_4_0_level_9_1", D3D10_SHADER_ENABLE_BACKWARDS_COMPATIBILITY, 0, &ps_untex.blob, nullptr));
    TRACE_RETURN(step_text::vertex_shader, pd3dDevice->CreateVertexShader(vs.blob->GetBufferPointer(),
                                                                          vs.blob->GetBufferSize(), nullptr,
                                                                          &m_pVSRenderUI11));
    TRACE_RETURN(step_text::pixel_shader, pd3dDevice->CreatePixelShader(ps.blob->GetBufferPointer(),
                                                                        ps.blob->GetBufferSize(), nullptr,
                                                                        &m_pPSRenderUI11));
    TRACE_RETURN(step_text::pixel_shader_untex, pd3dDevice->CreatePixelShader(ps_untex.blob->GetBufferPointer(),
                                                                              ps_untex.blob->GetBufferSize(), nullptr,
                                                                              &m_pPSRenderUIUntex11));

    // Depth testing is off, so the quad's depth never hides it and the depth buffer keeps the
    // value it was cleared to.
    D3D11_DEPTH_STENCIL_DESC DSDesc{};
    DSDesc.DepthEnable = 0;
    DSDesc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    DSDesc.DepthFunc = D3D11_COMPARISON_LESS;
    DSDesc.StencilEnable = 0;
    TRACE_RETURN(step_text::depth_stencil, pd3dDevice->CreateDepthStencilState(&DSDesc, &m_pDepthStencilStateUI11));

    // Clockwise triangles are front faces and back faces are culled, so build_frame_quad must emit
    // its triangles clockwise or nothing is drawn.
    D3D11_RASTERIZER_DESC RSDesc{};
    RSDesc.FillMode = D3D11_FILL_SOLID;
    RSDesc.CullMode = D3D11_CULL_BACK;
    RSDesc.FrontCounterClockwise = 0;
    RSDesc.DepthBias = 0;
    RSDesc.DepthBiasClamp = 0.0f;
    RSDesc.SlopeScaledDepthBias = 0.0f;
    RSDesc.DepthClipEnable = 1;
    RSDesc.ScissorEnable = 0;
    RSDesc.MultisampleEnable = 1;
    RSDesc.AntialiasedLineEnable = 0;
    TRACE_RETURN(step_text::rasterizer, pd3dDevice->CreateRasterizerState(&RSDesc, &m_pRasterizerStateUI11));

    D3D11_BLEND_DESC BSDesc{};
    BSDesc.AlphaToCoverageEnable = 0;
    BSDesc.IndependentBlendEnable = 0;
    // Colour blends by source alpha over the target, alpha takes the source alpha alone, and mask
    // 0x0F writes all four channels.
    BSDesc.RenderTarget[0] = {1, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD,
                              D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, 0x0F};
    TRACE_RETURN(step_text::blend, pd3dDevice->CreateBlendState(&BSDesc, &m_pBlendStateUI11));

    D3D11_SAMPLER_DESC SSDesc{};
    SSDesc.Filter = D3D11_FILTER_ANISOTROPIC;
    SSDesc.MaxAnisotropy = 16;
    // Below feature level 9_3 the sampler falls back to trilinear filtering with no anisotropy.
    if (pd3dDevice->GetFeatureLevel() < D3D_FEATURE_LEVEL_9_3) {
        SSDesc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
        SSDesc.MaxAnisotropy = 0;
    }
    SSDesc.AddressU = D3D11_TEXTURE_ADDRESS_WRAP;
    SSDesc.AddressV = D3D11_TEXTURE_ADDRESS_WRAP;
    SSDesc.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
    SSDesc.MipLODBias = 0.0f;
    SSDesc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    SSDesc.MinLOD = 0.0f;
    SSDesc.MaxLOD = D3D11_FLOAT32_MAX;
    TRACE_RETURN(step_text::sampler, pd3dDevice->CreateSamplerState(&SSDesc, &m_pSamplerStateUI11));

    // The offsets follow QuadVertex: position at byte 0, colour at 12 and texture coordinate at
    // 28, all in slot 0 with the 36-byte stride that draw_frame_quad binds.
    const D3D11_INPUT_ELEMENT_DESC layout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, offsetof(QuadVertex, x), D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(QuadVertex, r), D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(QuadVertex, u), D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    TRACE_RETURN(step_text::input_layout, pd3dDevice->CreateInputLayout(layout, ARRAYSIZE(layout),
                                                                        vs.blob->GetBufferPointer(),
                                                                        vs.blob->GetBufferSize(), &m_pInputLayout11));

    // Dynamic usage with CPU write lets upload_frame map it with discard every frame; 1024 texels
    // a side leaves room for the doubled screen in one corner.
    D3D11_TEXTURE2D_DESC texture{};
    texture.Width = texture_side;
    texture.Height = texture_side;
    texture.MipLevels = 1;
    texture.ArraySize = 1;
    texture.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    texture.SampleDesc = {1, 0};
    texture.Usage = D3D11_USAGE_DYNAMIC;
    texture.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    texture.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    texture.MiscFlags = 0;
    // Unlike the traced steps above, failures from here return their code without a trace.
    HRESULT result = pd3dDevice->CreateTexture2D(&texture, nullptr, &g_pFrameTexture);
    if (FAILED(result))
        return result;
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = texture.Format;
    view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    // Most detailed mip 0 and one level, matching the single-level texture.
    view.Texture2D = {0, 1};
    result = pd3dDevice->CreateShaderResourceView(g_pFrameTexture, &view, &g_pFrameTextureView);
    if (FAILED(result))
        return result;
    return S_OK;
}

// Only the dialog resources follow the new back-buffer size; the quad is built in clip space and
// needs no change.
HRESULT on_swap_chain_resized(ID3D11Device* pd3dDevice, IDXGISwapChain*, const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc, void*)
{
    TRACE_RETURN(step_text::swap_chain_resized,
                 g_DialogResourceManager.OnD3D11ResizedSwapChain(pd3dDevice, pBackBufferSurfaceDesc));
    return S_OK;
}

// Dump mode ignores the measured time so that each dumped frame moves the intro by the same step:
// 0.0625 s times 1000 is 62.5, truncated to 62. A stopped intro gets 0. For example, elapsed
// 0.0167 s while running gives 16.
std::int32_t frame_step_ms(float elapsed, bool save_png, bool running)
{
    const float seconds = save_png ? dump_elapsed : elapsed;
    return running ? static_cast<std::int32_t>(seconds * 1000.0f) : 0;
}

void upload_frame_texels(std::uint32_t* texels, std::uint32_t pitch, const screen_buffer& screen, const rgb_palette& palette)
{
    static_assert(std::endian::native == std::endian::little, "texels are stored as red in the low byte");
    for (int y = 0; y < screen_height; ++y) {
        // Screen row y fills texture rows 2y and 2y + 1. Pitch counts texels, so it may exceed the
        // filled width when the mapped rows are padded.
        std::uint32_t* top = texels + std::size_t(2 * y) * pitch;
        std::uint32_t* bottom = top + pitch;
        for (int x = 0; x < screen_width; ++x) {
            // Each screen pixel is a palette index, and palette.rgb turns it into red, green and
            // blue bytes.
            const std::uint8_t* colour = palette.rgb[screen.pixel[y * screen_width + x]];
            // Red sits in the low byte and alpha 255 on top, the byte order R8G8B8A8 takes on a
            // little-endian machine; for example red 255, green 128, blue 0 gives 0xFF0080FF.
            const std::uint32_t texel = colour[0] + colour[1] * 256u + colour[2] * 65536u + 255u * 16777216u;
            // Column x fills texels 2x and 2x + 1 in both rows, doubling the picture in each
            // direction.
            top[2 * x] = texel;
            top[2 * x + 1] = texel;
            bottom[2 * x] = texel;
            bottom[2 * x + 1] = texel;
        }
    }
}

// Discard mapping leaves the texture's earlier contents undefined, so every frame rewrites the
// whole doubled region the quad samples. Before the texture exists, or when mapping fails, the
// texture is left as it was.
void upload_frame(ID3D11DeviceContext* context)
{
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (g_pFrameTexture != nullptr && SUCCEEDED(context->Map(g_pFrameTexture, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        // RowPitch is in bytes; dividing by 4 turns it into the 32-bit texels that
        // upload_frame_texels steps by.
        upload_frame_texels(static_cast<std::uint32_t*>(mapped.pData), mapped.RowPitch / 4, g_Screen, g_Palette);
        context->Unmap(g_pFrameTexture, 0);
    }
}

void build_frame_quad()
{
    // A 640 x 480 screen rectangle in a back buffer taken as 640 x 480, textured from the 640 x 480 corner
    // of the 1024 x 1024 texture; two clockwise triangles.
    const float left = 2.0f * 0 / 640 - 1, right = 2.0f * 640 / 640 - 1;
    // Y is flipped because clip space points up while screen rows go down: screen y 0 maps to +1
    // and y 480 maps to -1.
    const float top = 2.0f * (1 - 0.0f / 480) - 1, bottom = 2.0f * (1 - 480.0f / 480) - 1;
    // u1 = 640 / 1024 = 0.625 and v1 = 480 / 1024 = 0.46875, which bounds the corner the upload
    // fills.
    const float u1 = 640.0f / texture_side, v1 = 480.0f / texture_side;
    // Cleared first so that repeated calls, one per frame, keep exactly six vertices.
    g_QuadVertices.clear();
    const auto add = [](float x, float y, float u, float v) {
        // Each vertex is opaque white, at depth quad_depth, with only position and texture
        // coordinate varying.
        g_QuadVertices.push_back({x, y, quad_depth, 1.0f, 1.0f, 1.0f, 1.0f, u, v});
    };
    // First triangle: top-left, top-right, bottom-left, which runs clockwise on screen.
    add(left, top, 0, 0);
    add(right, top, u1, 0);
    add(left, bottom, 0, v1);
    // Second triangle: top-right, bottom-right, bottom-left, also clockwise.
    add(right, top, u1, 0);
    add(right, bottom, u1, v1);
    add(left, bottom, 0, v1);
}

// Rebuilds the quad, creates a fresh dynamic vertex buffer for it on every call and fills it by
// discard mapping. It binds the shaders, states, sampler and frame texture view, draws six
// vertices and drops its own buffer reference. A failure before drawing skips the draw but still
// returns S_OK, so the frame shows only the clear colour.
HRESULT draw_frame_quad(ID3D11DeviceContext* context)
{
    build_frame_quad();
    ID3D11Device* device = nullptr;
    // GetDevice adds a reference, which is released as soon as the buffer has been created.
    context->GetDevice(&device);
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = static_cast<UINT>(g_QuadVertices.size() * sizeof(QuadVertex));
    desc.Usage = D3D11_USAGE_DYNAMIC;
    desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    ID3D11Buffer* buffer = nullptr;
    const HRESULT created = device->CreateBuffer(&desc, nullptr, &buffer);
    device->Release();
    if (FAILED(created))
        return S_OK;  // without its vertices the frame has no picture: nothing is drawn
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        buffer->Release();
        return S_OK;
    }
    std::memcpy(mapped.pData, g_QuadVertices.data(), desc.ByteWidth);
    context->Unmap(buffer, 0);

    context->VSSetShader(m_pVSRenderUI11, nullptr, 0);
    // The hull, domain and geometry stages are cleared so that nothing bound earlier on this
    // context runs between vertex and pixel shading.
    context->HSSetShader(nullptr, nullptr, 0);
    context->DSSetShader(nullptr, nullptr, 0);
    context->GSSetShader(nullptr, nullptr, 0);
    context->PSSetShader(m_pPSRenderUI11, nullptr, 0);
    context->OMSetDepthStencilState(m_pDepthStencilStateUI11, 0);
    context->RSSetState(m_pRasterizerStateUI11);
    const float blend_factor[4] = {0, 0, 0, 0};
    // These blend terms never read the blend factor; the all-ones mask keeps every sample.
    context->OMSetBlendState(m_pBlendStateUI11, blend_factor, 0xFFFFFFFF);
    context->PSSetSamplers(0, 1, &m_pSamplerStateUI11);
    context->PSSetShaderResources(0, 1, &g_pFrameTextureView);
    const UINT stride = sizeof(QuadVertex);
    const UINT offset = 0;
    context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
    context->IASetInputLayout(m_pInputLayout11);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->Draw(static_cast<UINT>(g_QuadVertices.size()), 0);
    buffer->Release();
    return S_OK;
}

// Runs once per frame in a fixed order: clear, step the intro, maybe dump, tend the music, then
// upload before drawing so that the quad shows this frame's picture.
void on_frame_render(ID3D11Device*, ID3D11DeviceContext* context, double, float elapsed, void*)
{
    ID3D11RenderTargetView* target = nullptr;
    ID3D11DepthStencilView* depth = nullptr;
    // OMGetRenderTargets adds a reference to each view it returns; both are rebound and then
    // released, so the counts end where they began.
    context->OMGetRenderTargets(1, &target, &depth);
    const float clear_colour[4] = {0, 0, 0, 0};
    context->ClearRenderTargetView(target, clear_colour);
    context->ClearDepthStencilView(depth, D3D11_CLEAR_DEPTH, 0.0f, 0);
    context->OMSetRenderTargets(1, &target, depth);
    if (target != nullptr)
        target->Release();
    if (depth != nullptr)
        depth->Release();

    // The intro draws into g_Screen and g_Palette, which the dump and the upload below both read.
    intro_frame(&g_Screen, &g_Palette, frame_step_ms(elapsed, g_bSavePng != 0, g_bRunning != 0));

    if (g_bSavePng != 0) {
        // The number is taken before the increment, so dumped files are numbered from 0.
        const std::int32_t number = g_nFrame;
        ++g_nFrame;
        make_png_name(g_strPngPrefix, number);
        write_png(&g_Screen, &g_Palette);
    }

    keep_music_going();

    upload_frame(context);
    draw_frame_quad(context);
}

// Ends the sound together with the device, then releases the framework resources, the text writer
// and every device object. release nulls each pointer, so a later on_device_created can fill them
// again.
void on_device_destroyed(void*)
{
    shut_down_sound();
    g_DialogResourceManager.OnD3D11ReleaseDevice();
    g_D3DSettingsDlg.OnD3D11ReleaseDevice();
    DXUTGetGlobalResourceCache().ReleaseCachedObjects();
    delete g_pTextHelper;
    g_pTextHelper = nullptr;
    release(g_pFrameTexture);
    release(g_pFrameTextureView);
    release(m_pInputLayout11);
    release(m_pVSRenderUI11);
    release(m_pPSRenderUI11);
    release(m_pPSRenderUIUntex11);
    release(m_pDepthStencilStateUI11);
    release(m_pRasterizerStateUI11);
    release(m_pBlendStateUI11);
    release(m_pSamplerStateUI11);
}
