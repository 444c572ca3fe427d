// d3d11_device_test.cpp -- the CPU device: shader compiling, object checks, and what a drawn quad writes.
#include "platform/framework/d3d11.h"
#include "platform/framework/d3d11_pipeline.h"
#include "platform/framework/d3dcompiler.h"
#include "platform/framework/srgb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the CPU implementation of the D3D11 device through the calls a program makes. D3DCompile
// must find entry points that are really defined in shader_text and map them onto fixed shader
// programs, and srgb_encode and srgb_decode must agree. quad_scene sets up a device, a 1024 x 1024
// dynamic texture and the pipeline states, then draws triangles whose pixels are read straight
// from the back buffer's memory. The drawing tests compare those bytes with values worked out from
// the texels, the sampler's filtering, the blend state and the sRGB encoding of the result.
constexpr char shader_text[] =
    "Texture2D t; SamplerState s;\n"
    "struct V { float4 Pos : SV_POSITION; float4 Dif : COLOR; float2 Tex : TEXCOORD; };\n"
    "V VS( V input ) { return input; }\n"
    "float4 PS( V input ) : SV_Target { return t.Sample( s, input.Tex ) * input.Dif; }\n"
    "float4 PSUntex( V input ) : SV_Target { return input.Dif; }\n"
    "// float4 Commented( V input ) { return input.Dif; }\n"
    "technique10 T { pass P { SetPixelShader( CompileShader( ps_4_0, Called() ) ); } }\n";

struct compile_case {
    const char* entry;
    const char* profile;
    bool compiles;
    cpu_shader_program program;
};

TEST(ShaderCompiler, FindsEntryPointsAndRefusesOthers)
{
    // An entry point counts only when it is defined as a function. Main is absent, Commented
    // appears only in a // comment, Called is only referred to inside the technique, and gs_4_0 is
    // neither a vertex nor a pixel profile. Each of these must fail with no code and an errors
    // blob containing "error".
    const compile_case cases[] = {
        {"VS", "vs_4_0_level_9_1", true, cpu_shader_program::pass_through_vertex},
        {"PS", "ps_4_0_level_9_1", true, cpu_shader_program::textured_pixel},
        {"PSUntex", "ps_4_0_level_9_1", true, cpu_shader_program::colour_pixel},
        {"Main", "ps_4_0", false, {}},
        {"Commented", "ps_4_0", false, {}},
        {"Called", "ps_4_0", false, {}},
        {"VS", "gs_4_0", false, {}},
    };
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    IDXGISwapChain* chain = nullptr;
    ASSERT_EQ(create_cpu_device(D3D_FEATURE_LEVEL_11_0, 8, 8, &device, &context, &chain), S_OK);
    for (const auto& c : cases) {
        ID3DBlob* code = nullptr;
        ID3DBlob* errors = nullptr;
        const HRESULT result = D3DCompile(shader_text, sizeof shader_text, "none", nullptr, nullptr, c.entry, c.profile,
                                          D3D10_SHADER_ENABLE_BACKWARDS_COMPATIBILITY, 0, &code, &errors);
        EXPECT_EQ(SUCCEEDED(result), c.compiles) << c.entry << " " << c.profile;
        if (!c.compiles) {
            EXPECT_EQ(code, nullptr);
            ASSERT_NE(errors, nullptr);
            EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("error"), std::string::npos);
            errors->Release();
            continue;
        }
        ASSERT_NE(code, nullptr);
        // A blob works only for the stage it was compiled for: the vertex shader is made, and a
        // pixel shader from the same code is refused with E_INVALIDARG.
        if (c.program == cpu_shader_program::pass_through_vertex) {
            ID3D11VertexShader* shader = nullptr;
            EXPECT_EQ(device->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &shader), S_OK);
            ID3D11PixelShader* wrong = nullptr;
            EXPECT_EQ(device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &wrong), E_INVALIDARG);
            shader->Release();
        } else {
            ID3D11PixelShader* shader = nullptr;
            EXPECT_EQ(device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &shader), S_OK);
            // The pixel shader records which fixed program its entry point matched. PS samples the
            // texture and multiplies by the vertex colour, while PSUntex uses the colour alone.
            EXPECT_EQ(shader->program, c.program);
            shader->Release();
        }
        code->Release();
    }
    chain->Release();
    context->Release();
    device->Release();
}

TEST(Srgb, EncodesPaletteComponentsAsTheBackBufferShowsThem)
{
    const struct {
        int component;
        int shown;
    } cases[] = {{0, 0}, {1, 13}, {64, 137}, {128, 188}, {255, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(srgb_encode(float(c.component) / 255.0f), c.shown) << c.component;
    // Decoding a byte and encoding it again must give the same byte back for every one of the 256
    // values.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(srgb_encode(srgb_decode(std::uint8_t(c))), c);
}

// One textured quad over the whole back buffer, set up as the program sets it up.
struct quad_scene {
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    IDXGISwapChain* chain = nullptr;
    ID3D11Texture2D* texture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    ID3D11Buffer* vertices = nullptr;
    ID3D11VertexShader* vs = nullptr;
    ID3D11PixelShader* ps = nullptr;
    ID3D11InputLayout* layout = nullptr;
    ID3D11SamplerState* sampler = nullptr;
    ID3D11RasterizerState* raster = nullptr;
    ID3D11BlendState* blend = nullptr;

    // Builds the objects the program builds and binds the swap chain's render target and
    // depth-stencil view at once. draw() binds all the other state before each draw.
    quad_scene(UINT width, UINT height, D3D11_CULL_MODE cull = D3D11_CULL_BACK)
    {
        EXPECT_EQ(create_cpu_device(D3D_FEATURE_LEVEL_11_0, width, height, &device, &context, &chain), S_OK);
        ID3D11RenderTargetView* target = chain->render_target();
        context->OMSetRenderTargets(1, &target, chain->depth_stencil());
        ID3DBlob* vs_code = nullptr;
        ID3DBlob* ps_code = nullptr;
        D3DCompile(shader_text, sizeof shader_text, "none", nullptr, nullptr, "VS", "vs_4_0", 0, 0, &vs_code, nullptr);
        D3DCompile(shader_text, sizeof shader_text, "none", nullptr, nullptr, "PS", "ps_4_0", 0, 0, &ps_code, nullptr);
        device->CreateVertexShader(vs_code->GetBufferPointer(), vs_code->GetBufferSize(), nullptr, &vs);
        device->CreatePixelShader(ps_code->GetBufferPointer(), ps_code->GetBufferSize(), nullptr, &ps);
        // The offsets 0, 12 and 28 follow three floats of position and four of colour, so one
        // vertex is 9 floats, or 36 bytes, which is the stride draw() passes.
        const D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 28, D3D11_INPUT_PER_VERTEX_DATA, 0}};
        EXPECT_EQ(device->CreateInputLayout(elements, 3, vs_code->GetBufferPointer(), vs_code->GetBufferSize(), &layout), S_OK);
        vs_code->Release();
        ps_code->Release();
        D3D11_SAMPLER_DESC s{};
        s.Filter = D3D11_FILTER_ANISOTROPIC;
        s.MaxAnisotropy = 16;
        s.AddressU = s.AddressV = s.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
        EXPECT_EQ(device->CreateSamplerState(&s, &sampler), S_OK);
        D3D11_RASTERIZER_DESC r{};
        r.FillMode = D3D11_FILL_SOLID;
        r.CullMode = cull;
        r.DepthClipEnable = 1;
        EXPECT_EQ(device->CreateRasterizerState(&r, &raster), S_OK);
        // Colour blends by source alpha over what the back buffer already holds, while alpha is
        // written as the source alpha alone (ONE, ZERO), and mask 0x0F writes all four channels. A
        // texel with alpha 128 drawn over black therefore gives 128/255 linear in red.
        D3D11_BLEND_DESC b{};
        b.RenderTarget[0] = {1, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD,
                             D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, 0x0F};
        EXPECT_EQ(device->CreateBlendState(&b, &blend), S_OK);
        D3D11_TEXTURE2D_DESC t{};
        // Only the top-left 640 x 480 of this texture is filled, which is why the quad's texture
        // coordinates stop at 640/1024 = 0.625 and 480/1024 = 0.46875.
        t.Width = t.Height = 1024;
        t.MipLevels = t.ArraySize = 1;
        t.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        t.SampleDesc = {1, 0};
        t.Usage = D3D11_USAGE_DYNAMIC;
        t.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        t.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        EXPECT_EQ(device->CreateTexture2D(&t, nullptr, &texture), S_OK);
        EXPECT_EQ(device->CreateShaderResourceView(texture, nullptr, &view), S_OK);
    }

    ~quad_scene()
    {
        for (d3d_object* o : std::initializer_list<d3d_object*>{view, texture, vs, ps, layout, sampler, raster, blend, chain})
            if (o != nullptr)
                o->Release();
        context->Release();
        device->Release();
    }

    // Fills the texture's 640 x 480 corner with texel(x, y) (RGBA bytes); the rest stays as it was.
    template <typename F>
    void fill_texture(F texel)
    {
        D3D11_MAPPED_SUBRESOURCE mapped{};
        ASSERT_EQ(context->Map(texture, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
        // Each row must hold at least 1024 texels of 4 bytes each. Rows are addressed by RowPitch,
        // which may be larger than that.
        ASSERT_GE(mapped.RowPitch, 1024u * 4);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const std::uint32_t value = texel(x, y);
                std::memcpy(static_cast<std::uint8_t*>(mapped.pData) + y * mapped.RowPitch + x * 4, &value, 4);
            }
        context->Unmap(texture, 0);
    }

    // Draws the given triangle list (x, y, u, v per vertex; white, z 0.4).
    void draw(std::initializer_list<float> xyuv)
    {
        std::vector<float> data;
        // Each x, y, u, v group becomes a 9-float vertex: x, y, z 0.4, colour 1, 1, 1, 1, then u,
        // v, matching the input layout.
        for (auto it = xyuv.begin(); it != xyuv.end(); it += 4)
            data.insert(data.end(), {it[0], it[1], 0.4f, 1, 1, 1, 1, it[2], it[3]});
        D3D11_BUFFER_DESC d{};
        d.ByteWidth = UINT(data.size() * sizeof(float));
        d.Usage = D3D11_USAGE_DYNAMIC;
        d.BindFlags = D3D11_BIND_VERTEX_BUFFER;
        d.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        const D3D11_SUBRESOURCE_DATA initial{data.data(), 0, 0};
        ID3D11Buffer* buffer = nullptr;
        ASSERT_EQ(device->CreateBuffer(&d, &initial, &buffer), S_OK);
        context->VSSetShader(vs, nullptr, 0);
        context->PSSetShader(ps, nullptr, 0);
        context->RSSetState(raster);
        const float factor[4] = {0, 0, 0, 0};
        context->OMSetBlendState(blend, factor, 0xFFFFFFFF);
        context->PSSetSamplers(0, 1, &sampler);
        context->PSSetShaderResources(0, 1, &view);
        const UINT stride = 36, offset = 0;
        context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
        context->IASetInputLayout(layout);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        // At nine floats per vertex, a full quad's 54 floats draw 6 vertices, which is two
        // triangles.
        context->Draw(UINT(data.size() / 9), 0);
        buffer->Release();
    }

    void draw_full_quad()
    {
        const float u = 0.625f, v = 0.46875f;
        // Two clockwise triangles, top-left, top-right, bottom-left and then top-right,
        // bottom-right, bottom-left, share the diagonal between top-right and bottom-left.
        draw({-1, 1, 0, 0, 1, 1, u, 0, -1, -1, 0, v, 1, 1, u, 0, 1, -1, u, v, -1, -1, 0, v});
    }

    const std::uint8_t* pixel(int x, int y) const
    {
        ID3D11Texture2D* back = nullptr;
        chain->GetBuffer(&back);
        // Reads the back buffer's memory directly: row y starts y * row_pitch bytes in, and each
        // pixel is 4 bytes with red first.
        const std::uint8_t* p = back->memory.data() + std::size_t(y) * back->row_pitch + std::size_t(x) * 4;
        back->Release();
        return p;
    }
};

// Red goes in the low byte and alpha in the high byte; fill_texture copies the value as it lies in
// memory.
std::uint32_t rgba(int r, int g, int b, int a = 255) { return std::uint32_t(r) | g << 8 | b << 16 | std::uint32_t(a) << 24; }

TEST(CpuDevice, QuadAt640x480ShowsEachTexelOnceThroughSrgb)
{
    quad_scene scene(640, 480);
    // At 640 x 480 each pixel centre lands on the centre of one texel, so filtering has nothing to
    // mix. Pixel (x, y) must be the sRGB encoding of texel (x, y), with alpha 255 because every
    // texel is opaque.
    const auto pattern = [](int x, int y) { return rgba((x * 7 + y) & 255, (x ^ y) & 255, (x * y) & 255); };
    scene.fill_texture(pattern);
    scene.draw_full_quad();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::uint32_t t = pattern(x, y);
            const std::uint8_t* p = scene.pixel(x, y);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(p[c], srgb_encode(float((t >> (8 * c)) & 255) / 255.0f)) << x << "," << y << " channel " << c;
            ASSERT_EQ(p[3], 255);
        }
}

TEST(CpuDevice, QuadAtAnotherSizeIsStretchedWithFiltering)
{
    quad_scene scene(1280, 960);
    // The left 320 texels are black and the rest white. At twice the size, pixels 300 and 900 fall
    // well inside texels 150 and 450, so they come out pure black and pure white.
    scene.fill_texture([](int x, int) { return x < 320 ? rgba(0, 0, 0) : rgba(255, 255, 255); });
    scene.draw_full_quad();
    EXPECT_EQ(scene.pixel(300, 500)[0], 0);
    EXPECT_EQ(scene.pixel(900, 500)[0], 255);
    const int seam = scene.pixel(640, 500)[0];  // a quarter of texel 319 and three quarters of texel 320
    // The centre of pixel 640, at 640.5, maps to texel position 640.5 / 1280 * 640 = 320.25. That
    // lies 0.75 from the centre of texel 319 and 0.25 from the centre of texel 320, so it weighs
    // them 0.25 and 0.75. The mix is made on linear values and encoded once, giving
    // srgb_encode(0.75).
    EXPECT_EQ(seam, srgb_encode(0.75f));
    EXPECT_GT(scene.pixel(1279, 959)[3], 0);  // the whole back buffer is covered (its edge blends texel 640)
}

TEST(CpuDevice, BackFacesAreCulledAndEdgesSharedOnce)
{
    const float u = 0.625f, v = 0.46875f;
    for (const auto cull : {D3D11_CULL_BACK, D3D11_CULL_NONE}) {
        quad_scene scene(64, 48, cull);
        scene.fill_texture([](int, int) { return rgba(255, 255, 255, 128); });
        // Counter-clockwise on the screen: a back face. Half-transparent white over black blends to half.
        scene.draw({-1, 1, 0, 0, -1, -1, 0, v, 1, 1, u, 0});
        // Pixel (1, 1) lies inside the triangle near its top-left corner; when the triangle is
        // culled it keeps the black the back buffer starts with.
        EXPECT_EQ(scene.pixel(1, 1)[0], cull == D3D11_CULL_BACK ? 0 : srgb_encode(128.0f / 255.0f)) << cull;
    }
    // Two triangles sharing the diagonal blend every pixel exactly once.
    quad_scene scene(64, 48);
    scene.fill_texture([](int, int) { return rgba(255, 255, 255, 128); });
    scene.draw_full_quad();
    // A diagonal pixel drawn by both triangles would blend twice, reaching 0.502 + 0.498 * 0.502,
    // about 0.75 of white, and one drawn by neither would stay 0. A single expected value
    // everywhere therefore proves each pixel is drawn once.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(scene.pixel(x, y)[0], srgb_encode(128.0f / 255.0f)) << x << "," << y;
}

// A quad drawn again reuses the samples of its first draw; frame for frame it must write what the general
// rasteriser writes, over a back buffer that blending reads, with opaque and translucent texels. Between its
// draws comes a quad with other texture coordinates, which must not take its samples nor it theirs.
TEST(CpuDevice, RepeatedQuadsMatchTheGeneralRasteriser)
{
    // Renders four frames with sampling plans on or off and returns every back-buffer byte, row by
    // row and frame by frame. The global switch is set back to true before returning.
    const auto frames = [](UINT width, UINT height, bool reuse) {
        use_sampling_plans(reuse);
        quad_scene scene(width, height);
        std::vector<std::uint8_t> bytes;
        for (int frame = 0; frame < 4; ++frame) {
            scene.fill_texture([frame](int x, int y) {
                // Texels where x * y + frame is a multiple of 7 get a varying alpha, so those
                // pixels blend with the clear colour instead of covering it.
                const int alpha = (x * y + frame) % 7 == 0 ? (x * 13 + y) & 255 : 255;
                return rgba((x * 7 + y + frame) & 255, (x ^ y) & 255, (x * y) & 255, alpha);
            });
            const float clear[4] = {0.2f, 0.5f, 0.7f, 1.0f};
            scene.context->ClearRenderTargetView(scene.chain->render_target(), clear);
            // Frame 2's quad reads texture coordinates 0.1 to 0.6 across and 0 to 0.4 down.
            if (frame == 2)
                scene.draw({-1, 1, 0.1f, 0, 1, 1, 0.6f, 0, -1, -1, 0.1f, 0.4f, 1, 1, 0.6f, 0, 1, -1, 0.6f, 0.4f, -1, -1, 0.1f, 0.4f});
            else
                scene.draw_full_quad();
            for (UINT y = 0; y < height; ++y)
                bytes.insert(bytes.end(), scene.pixel(0, int(y)), scene.pixel(0, int(y)) + width * 4);
        }
        use_sampling_plans(true);
        return bytes;
    };
    // 640 x 480 matches the texel grid one to one, 333 x 251 does not, and 1 x 1 is a single
    // pixel.
    for (const auto& [width, height] : {std::pair{640u, 480u}, {333u, 251u}, {1u, 1u}})
        EXPECT_EQ(frames(width, height, true), frames(width, height, false)) << width << " x " << height;
}

TEST(CpuDevice, RefusesWhatItCannotDo)
{
    quad_scene scene(16, 16);
    D3D11_DEPTH_STENCIL_DESC depth{};
    depth.DepthEnable = 1;
    ID3D11DepthStencilState* state = nullptr;
    // A depth-stencil state with depth enabled is refused, while the same description with depth
    // off is accepted.
    EXPECT_EQ(scene.device->CreateDepthStencilState(&depth, &state), E_INVALIDARG);
    depth.DepthEnable = 0;
    EXPECT_EQ(scene.device->CreateDepthStencilState(&depth, &state), S_OK);
    state->Release();
    D3D11_MAPPED_SUBRESOURCE mapped{};
    ID3D11Texture2D* back = nullptr;
    scene.chain->GetBuffer(&back);
    EXPECT_EQ(scene.context->Map(back, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), E_INVALIDARG);  // not dynamic
    back->Release();
    ASSERT_EQ(scene.context->Map(scene.texture, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
    EXPECT_EQ(scene.context->Map(scene.texture, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), E_INVALIDARG);  // mapped twice
    // 255 in every byte of the 480 rows makes the picture area opaque white.
    std::memset(mapped.pData, 255, std::size_t(mapped.RowPitch) * 480);
    scene.draw_full_quad();  // the texture is still mapped: nothing is drawn
    // Alpha 0 shows that the back buffer's starting value was left as it was.
    EXPECT_EQ(scene.pixel(0, 0)[3], 0);
    scene.context->Unmap(scene.texture, 0);
    scene.draw_full_quad();
    EXPECT_EQ(scene.pixel(0, 0)[0], 255);
    EXPECT_EQ(scene.pixel(0, 0)[3], 255);
}

} // namespace
