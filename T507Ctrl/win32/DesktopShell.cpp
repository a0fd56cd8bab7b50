/*
 * Starts a file or address through the shell object of the desktop's process. OpenAsDesktopUser
 * keeps COM up for the length of the call. DesktopShellDispatch walks from the shell-windows list
 * to the desktop's folder view and its IShellDispatch2, and ShellExecute on that object runs in
 * the desktop's process. ComRef holds one reference to each interface and releases it when it goes
 * out of scope, so every early return leaves nothing held.
 */
#include "win32/DesktopShell.h"

#include "base/win32/UniqueHandle.h"

#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlobj.h>
#include <windows.h>

namespace {

// Lets UniqueHandle own a COM interface pointer: null is empty, and closing the handle is one
// Release.
template <typename Interface>
struct ComTraits {
    using Handle = Interface*;
    static Handle Empty() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { h->Release(); }
};
template <typename Interface>
using ComRef = UniqueHandle<ComTraits<Interface>>;

template <typename Interface>
ComRef<Interface> QueryAs(IUnknown* from)
{
    Interface* to = nullptr;
    // A null source or an unsupported interface gives an empty reference rather than a failure
    // code.
    if (from == nullptr || FAILED(from->QueryInterface(__uuidof(Interface), reinterpret_cast<void**>(&to)))) to = nullptr;
    return ComRef<Interface>(to);
}

// COM on this thread for as long as it lives, when it was not there already in
// another apartment kind (then it is used as it is).
class ComApartment {
public:
    // S_FALSE, meaning COM is already up in the same kind, also counts as initialised and is
    // balanced by CoUninitialize. A thread in another apartment kind fails here and is left as it
    // is.
    ComApartment() : initialised_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment()
    {
        if (initialised_) ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialised_;
};

// A VARIANT holding a copy of a text, cleared at the end.
class TextVariant {
public:
    explicit TextVariant(const std::wstring& text)
    {
        ::VariantInit(&value_);
        value_.vt = VT_BSTR;
        // This is a copy of exactly size() characters. It is null when the allocation fails, which
        // Valid reports.
        value_.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
    ~TextVariant() { ::VariantClear(&value_); }
    TextVariant(const TextVariant&) = delete;
    TextVariant& operator=(const TextVariant&) = delete;
    VARIANT& Get() { return value_; }
    bool Valid() const { return value_.bstrVal != nullptr; }

private:
    VARIANT value_{};
};

// The desktop's shell object (IShellDispatch2), living in the desktop's process: the
// desktop window's shell view, its background object, and the application behind it.
ComRef<IShellDispatch2> DesktopShellDispatch()
{
    IShellWindows* rawWindows = nullptr;
    // A local server is used because the shell-windows list lives in the desktop's process, so the
    // objects reached from it live there too.
    if (FAILED(::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                  reinterpret_cast<void**>(&rawWindows)))) {
        return {};
    }
    const ComRef<IShellWindows> windows(rawWindows);

    VARIANT location;
    ::VariantInit(&location);
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    VARIANT none;
    ::VariantInit(&none);
    long window = 0;
    IDispatch* rawDesktop = nullptr;
    // FindWindowSW reports no matching window with S_FALSE, which is a success code, hence the
    // test against S_OK. Any pointer returned anyway is released.
    if (windows.Get()->FindWindowSW(&location, &none, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, &rawDesktop) != S_OK) {
        if (rawDesktop != nullptr) rawDesktop->Release();
        return {};
    }
    const ComRef<IDispatch> desktop(rawDesktop);

    const ComRef<IServiceProvider> services = QueryAs<IServiceProvider>(desktop.Get());
    if (!services) return {};
    IShellBrowser* rawBrowser = nullptr;
    // The desktop's top-level browser gives the active view. That view's background object is the
    // folder view that exposes the shell application.
    if (FAILED(services.Get()->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                            reinterpret_cast<void**>(&rawBrowser)))) {
        return {};
    }
    const ComRef<IShellBrowser> browser(rawBrowser);
    IShellView* rawView = nullptr;
    if (FAILED(browser.Get()->QueryActiveShellView(&rawView))) return {};
    const ComRef<IShellView> view(rawView);
    IDispatch* rawBackground = nullptr;
    if (FAILED(view.Get()->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, reinterpret_cast<void**>(&rawBackground)))) {
        return {};
    }
    const ComRef<IDispatch> background(rawBackground);
    const ComRef<IShellFolderViewDual> folderView = QueryAs<IShellFolderViewDual>(background.Get());
    if (!folderView) return {};
    IDispatch* rawApplication = nullptr;
    if (FAILED(folderView.Get()->get_Application(&rawApplication))) return {};
    const ComRef<IDispatch> application(rawApplication);
    return QueryAs<IShellDispatch2>(application.Get());
}

}  // namespace

bool OpenAsDesktopUser(const std::wstring& file, const std::wstring& arguments)
{
    const ComApartment apartment;
    const ComRef<IShellDispatch2> shell = DesktopShellDispatch();
    if (!shell) return false;
    TextVariant args(arguments);
    TextVariant folder(L"");
    TextVariant verb(L"open");
    VARIANT show;
    ::VariantInit(&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    // This string is freed by hand on every path, since no TextVariant holds it.
    BSTR target = ::SysAllocStringLen(file.data(), static_cast<UINT>(file.size()));
    if (target == nullptr || !args.Valid() || !folder.Valid() || !verb.Valid()) {
        ::SysFreeString(target);
        return false;
    }
    const HRESULT result = shell.Get()->ShellExecute(target, args.Get(), folder.Get(), verb.Get(), show);
    ::SysFreeString(target);
    // Success means the desktop's shell accepted the request.
    return SUCCEEDED(result);
}
