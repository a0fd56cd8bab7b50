#include <windows.h>

// The yardstick: the least a Win32 program does to show and paint a window. Built a
// second time with MINIMAL_WINDOW_BUTTON (and a common-controls manifest) it also holds
// one push button of that id, to tell what such a control costs while idle; built with
// MINIMAL_WINDOW_LEAVE_TRACKING it holds one plain child window of that id which, as the
// skinned buttons do, asks to be told when the pointer leaves it (TME_LEAVE, no hover).
namespace {

#ifdef MINIMAL_WINDOW_LEAVE_TRACKING
LRESULT CALLBACK LeaveTrackingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    static bool tracking = false;
    if (message == WM_MOUSEMOVE && !tracking) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
        tracking = TrackMouseEvent(&track) != FALSE;
    } else if (message == WM_MOUSELEAVE) {
        tracking = false;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
#endif

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        FillRect(dc, &paint.rcPaint, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"MinimalWindow";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Minimal", WS_POPUP | WS_VISIBLE, 100, 100, 800,
                                  600, nullptr, nullptr, instance, nullptr);
#ifdef MINIMAL_WINDOW_BUTTON
    // The same kind of control as the colour plate: a common-controls push button.
    CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 300, 200, 200, 150, window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(MINIMAL_WINDOW_BUTTON)), instance, nullptr);
#endif
#ifdef MINIMAL_WINDOW_LEAVE_TRACKING
    WNDCLASSW childClass{};
    childClass.lpfnWndProc = LeaveTrackingProc;
    childClass.hInstance = instance;
    childClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    childClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    childClass.lpszClassName = L"LeaveTracking";
    RegisterClassW(&childClass);
    CreateWindowExW(0, childClass.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 300, 200, 200, 150, window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(MINIMAL_WINDOW_LEAVE_TRACKING)), instance, nullptr);
#endif
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
