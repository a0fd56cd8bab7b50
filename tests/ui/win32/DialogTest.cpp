#include "ui/win32/Dialog.h"

#include <gtest/gtest.h>

#include "SkinTestDialog.h"
#include "ui/win32/Button.h"
#include "ui/win32/GdiPlusBitmap.h"
#include "ui/win32/MemDC.h"

#include <memory>
#include <vector>

namespace {

// A modal run of the main template whose initialisation queues what the test wants
// to happen inside the dialog's own message loop.
class ModalDialog : public BkDialog {
public:
    ModalDialog() : BkDialog(IDD_T507CTRL_DIALOG, nullptr) {}

    std::wstring imageFolder;
    int clicks = 0;
    bool initialised = false;

protected:
    BOOL OnInitDialog() override
    {
        initialised = true;
        button_.SubclassDlgItem(Handle(), IDC_DEFAULT);
        ::PostMessageW(button_.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        ::PostMessageW(button_.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        ::PostMessageW(button_.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
        ::PostMessageW(button_.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        ::PostMessageW(Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    bool OnCommand(WORD id, WORD notifyCode, HWND control) override
    {
        if (id == IDC_DEFAULT && notifyCode == BN_CLICKED) ++clicks;
        return BkDialog::OnCommand(id, notifyCode, control);
    }
    void OnRequestDone(int32_t, Message*) override {}

private:
    Button button_;
};

TEST(Dialog, ModalRunEndsWithTheResultAndSeesQueuedMessagesFirst)
{
    ModalDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.initialised);
    // The double click became a second press inside the dialog's own loop.
    EXPECT_EQ(dialog.clicks, 2);
    EXPECT_EQ(dialog.Handle(), nullptr);
}

TEST(Dialog, MissingTemplateFailsWithoutAWindow)
{
    SkinTestDialog dialog(4242, 0);
    EXPECT_FALSE(dialog.Create());
    EXPECT_EQ(dialog.DoModal(), -1);
}

TEST(Window, OneObjectPerWindowAndBackWhenDetached)
{
    SkinTestDialog dialog;
    ASSERT_TRUE(dialog.Open());
    HWND control = ::GetDlgItem(dialog.Handle(), IDC_DEFAULT);
    EXPECT_EQ(Window::FromHandle(dialog.Handle()), &dialog);

    Button first;
    Button second;
    ASSERT_TRUE(first.Subclass(control));
    EXPECT_FALSE(second.Subclass(control));
    EXPECT_FALSE(first.Subclass(::GetDlgItem(dialog.Handle(), IDC_MIN)));
    EXPECT_EQ(Window::FromHandle(control), &first);
    EXPECT_NE(::GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK, 0);  // owner-drawn from now on

    first.Detach();
    EXPECT_EQ(Window::FromHandle(control), nullptr);
    EXPECT_TRUE(second.Subclass(control));
    EXPECT_FALSE(Window().Subclass(nullptr));
}

// A procedure another piece of code sets over the object's, counting what reaches it.
WNDPROC outerPrevious = nullptr;
int outerCalls = 0;
LRESULT CALLBACK OuterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++outerCalls;
    return ::CallWindowProcW(outerPrevious, window, message, wParam, lParam);
}

TEST(Window, ProceduresSetOverTheObjectsKeepTheChainWhicheverLeavesFirst)
{
    SkinTestDialog dialog;
    ASSERT_TRUE(dialog.Open());
    HWND control = ::GetDlgItem(dialog.Handle(), IDC_DEFAULT);
    const LONG_PTR original = ::GetWindowLongPtrW(control, GWLP_WNDPROC);
    // Only the control's own procedure keeps a pushed state; the default one answers 0.
    const auto pushedThroughTheChain = [control](bool pushed) {
        ::SendMessageW(control, BM_SETSTATE, pushed ? TRUE : FALSE, 0);
        return (::SendMessageW(control, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    };

    // The object leaves first: the outer procedure still reaches the control's own.
    auto button = std::make_unique<Button>();
    ASSERT_TRUE(button->Subclass(control));
    outerPrevious = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OuterProc)));
    button.reset();
    EXPECT_EQ(Window::FromHandle(control), nullptr);
    outerCalls = 0;
    EXPECT_TRUE(pushedThroughTheChain(true));
    EXPECT_GT(outerCalls, 0);

    // A new object takes the window while the outer procedure is still set; then the
    // outer one leaves, and detaching gives back the control's own procedure.
    Button second;
    ASSERT_TRUE(second.Subclass(control));
    EXPECT_EQ(Window::FromHandle(control), &second);
    ::SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(outerPrevious));
    EXPECT_FALSE(pushedThroughTheChain(false));
    EXPECT_TRUE(pushedThroughTheChain(true));
    second.Detach();
    EXPECT_EQ(::GetWindowLongPtrW(control, GWLP_WNDPROC), original);
    EXPECT_EQ(Window::FromHandle(control), nullptr);
}

TEST(Window, AWatcherSeesMessagesFirstAndMayLeaveAsTheWindowGoes)
{
    SkinTestDialog dialog;
    ASSERT_TRUE(dialog.Open());
    Button button;
    ASSERT_TRUE(button.SubclassDlgItem(dialog.Handle(), IDC_DEFAULT));
    std::vector<UINT> seen;
    button.SetMessageWatcher([&](UINT message, WPARAM, LPARAM, LRESULT& result) {
        seen.push_back(message);
        if (message == WM_NCDESTROY) button.SetMessageWatcher({});
        if (message != BM_GETSTATE) return false;
        result = 0x4242;   // taken before the button answers
        return true;
    });
    EXPECT_EQ(::SendMessageW(button.Handle(), BM_GETSTATE, 0, 0), 0x4242);
    ::SendMessageW(button.Handle(), BM_SETSTATE, TRUE, 0);   // passed on
    EXPECT_NE(::SendMessageW(button.Handle(), BM_SETSTATE, FALSE, 0), 0x4242);
    ::DestroyWindow(button.Handle());
    EXPECT_EQ(button.Handle(), nullptr);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), static_cast<UINT>(WM_NCDESTROY));
}

TEST(Window, ObjectForgetsAWindowThatIsDestroyed)
{
    SkinTestDialog dialog;
    ASSERT_TRUE(dialog.Open());
    Button button;
    ASSERT_TRUE(button.SubclassDlgItem(dialog.Handle(), IDC_DEFAULT));
    ::DestroyWindow(button.Handle());
    EXPECT_EQ(button.Handle(), nullptr);
}

TEST(MemDC, DrawsOffScreenAndCopiesBackOverTheRectangle)
{
    WindowDc screen(nullptr);
    MemorySurface target(screen.Get(), 40, 30);
    UniqueBrush blue(::CreateSolidBrush(RGB(0, 0, 255)));
    const RECT all{0, 0, 40, 30};
    ::FillRect(target.Get(), &all, blue.Get());
    {
        const RECT area{10, 5, 30, 25};
        MemDC memory(target.Get(), area, true);
        // Starts with the target's pixels, in the target's coordinates.
        EXPECT_EQ(::GetPixel(memory.Get(), 12, 7), RGB(0, 0, 255));
        UniqueBrush red(::CreateSolidBrush(RGB(255, 0, 0)));
        const RECT part{10, 5, 20, 15};
        ::FillRect(memory.Get(), &part, red.Get());
        EXPECT_EQ(::GetPixel(target.Get(), 12, 7), RGB(0, 0, 255));  // nothing shown yet
    }
    EXPECT_EQ(::GetPixel(target.Get(), 12, 7), RGB(255, 0, 0));
    EXPECT_EQ(::GetPixel(target.Get(), 25, 20), RGB(0, 0, 255));
    EXPECT_EQ(::GetPixel(target.Get(), 5, 5), RGB(0, 0, 255));
}

TEST(GdiPlusBitmap, LoadsFilesAndBitmapResources)
{
    GdiPlusBitmapResource bitmap;
    EXPECT_TRUE(bitmap.LoadBitmapResource(::GetModuleHandleW(nullptr), IDB_CUSTOM_COLORS_BACKGROUND));
    EXPECT_EQ(bitmap.Width(), 800);
    EXPECT_EQ(bitmap.Height(), 500);
    EXPECT_FALSE(bitmap.LoadBitmapResource(::GetModuleHandleW(nullptr), 4242));
    EXPECT_FALSE(bitmap);
    EXPECT_FALSE(bitmap.Load(L"Z:\\no\\such\\picture.png"));
    EXPECT_EQ(bitmap.Width(), 0);
}

TEST(GdiPlusBitmap, AnUnchangedFileIsDecodedOnceForAllItsHolders)
{
    TemporaryFolder folder;
    const std::wstring first = folder.Path() + L"first.png";
    const std::wstring second = folder.Path() + L"second.png";
    ASSERT_TRUE(WritePng(first, 2, 2, [](int, int) { return 0xFF112233u; }));
    ASSERT_TRUE(WritePng(second, 2, 2, [](int, int) { return 0xFF112233u; }));
    {
        GdiPlusBitmap a, b, c;
        ASSERT_TRUE(a.Load(first));
        ASSERT_TRUE(b.Load(first));
        ASSERT_TRUE(c.Load(second));
        EXPECT_EQ(a.Get(), b.Get());
        EXPECT_NE(a.Get(), c.Get());
        b.Reset();
        EXPECT_EQ(a.Width(), 2);   // a holder's reset leaves the others their picture
        // A file rewritten while its old picture is held is decoded again (where the
        // system lets it be rewritten at all).
        if (WritePng(first, 3, 1, [](int, int) { return 0xFF445566u; })) {
            GdiPlusBitmap rewritten;
            ASSERT_TRUE(rewritten.Load(first));
            EXPECT_EQ(rewritten.Width(), 3);
            EXPECT_EQ(a.Width(), 2);
        }
    }
    ASSERT_TRUE(WritePng(first, 3, 2, [](int, int) { return 0xFF445566u; }));
    GdiPlusBitmap again;
    ASSERT_TRUE(again.Load(first));
    EXPECT_EQ(again.Height(), 2);
    EXPECT_FALSE(again.Load(folder.Path() + L"missing.png"));
    EXPECT_FALSE(again);
}

TEST(GdiPlusBitmap, APictureLeftForLaterIsTheFileAsItIsWhenFirstNeeded)
{
    TemporaryFolder folder;
    const std::wstring path = folder.Path() + L"later.png";
    GdiPlusBitmap later;
    EXPECT_FALSE(later.LoadWhenNeeded(path));   // no file, no promise
    EXPECT_FALSE(later);

    ASSERT_TRUE(WritePng(path, 2, 2, [](int, int) { return 0xFF112233u; }));
    ASSERT_TRUE(later.LoadWhenNeeded(path));
    // Nothing was decoded yet: the file as it is at the first use counts.
    ASSERT_TRUE(WritePng(path, 5, 1, [](int, int) { return 0xFF445566u; }));
    EXPECT_EQ(later.Width(), 5);
    GdiPlusBitmap shared;
    ASSERT_TRUE(shared.LoadWhenNeeded(path));   // already decoded for a holder: shared
    EXPECT_EQ(shared.Get(), later.Get());

    // A file damaged by then leaves the holder empty instead of failing anything.
    const std::wstring damaged = folder.Path() + L"damaged.png";
    {
        std::FILE* file = _wfopen(damaged.c_str(), L"wb");
        ASSERT_NE(file, nullptr);
        std::fputs("\x89PNG not really", file);
        std::fclose(file);
    }
    GdiPlusBitmap broken;
    ASSERT_TRUE(broken.LoadWhenNeeded(damaged));
    EXPECT_TRUE(broken);
    EXPECT_EQ(broken.Get(), nullptr);
    EXPECT_EQ(broken.Width(), 0);
    EXPECT_FALSE(broken);
}

}  // namespace
