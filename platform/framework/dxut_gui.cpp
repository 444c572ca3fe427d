// dxut_gui.cpp -- the framework's user-interface objects, which follow the device and draw nothing.
#include "platform/framework/dxut.h"

// Succeeds only when both device and context are given, and then records that a device is held; a
// null returns E_INVALIDARG and leaves the flag unchanged.
HRESULT CDXUTDialogResourceManager::OnD3D11CreateDevice(ID3D11Device* device, ID3D11DeviceContext* context)
{
    if (device == nullptr || context == nullptr)
        return E_INVALIDARG;
    has_device_ = true;
    return S_OK;
}

HRESULT CDXUTDialogResourceManager::OnD3D11ResizedSwapChain(ID3D11Device* device, const DXGI_SURFACE_DESC* back_buffer)
{
    // Before any create, or after OnD3D11ReleaseDevice, this returns E_INVALIDARG even for valid
    // arguments.
    return device == nullptr || back_buffer == nullptr || !has_device_ ? E_INVALIDARG : S_OK;
}

void CDXUTDialogResourceManager::OnD3D11ReleaseDevice() { has_device_ = false; }

HRESULT CD3DSettingsDlg::OnD3D11CreateDevice(ID3D11Device* device)
{
    if (device == nullptr)
        return E_INVALIDARG;
    has_device_ = true;
    return S_OK;
}

void CD3DSettingsDlg::OnD3D11ReleaseDevice() { has_device_ = false; }

// A null dialog is ignored; a null manager clears an earlier tie.
void AttachDialogManager(CD3DSettingsDlg* dialog, CDXUTDialogResourceManager* manager)
{
    if (dialog != nullptr)
        dialog->manager = manager;
}

CDXUTTextWriter::CDXUTTextWriter(ID3D11Device*, ID3D11DeviceContext*, CDXUTDialogResourceManager*, int height)
    : line_height(height)
{
}

void CDXUTResourceCache::ReleaseCachedObjects() {}

CDXUTResourceCache& DXUTGetGlobalResourceCache()
{
    // Built on the first call; every caller gets the same instance.
    static CDXUTResourceCache cache;
    return cache;
}
