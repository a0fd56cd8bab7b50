#include "win32/T507CtrlApp.h"

#include "StartupSettings.h"
#include "base/win32/ProfileSettingsStore.h"
#include "monitor/PortAccess.h"
#include "resource.h"
#include "ui/win32/GdiPlusSession.h"
#include "win32/AppEnvironment.h"
#include "win32/T507CtrlDlg.h"

#include <commctrl.h>

#include <memory>

namespace {

constexpr wchar_t kSettingsFileName[] = L"settings.ini";
constexpr wchar_t kSettingsResourceType[] = L"OWNER_DATA";

}  // namespace

int CT507CtrlApp::Run(Hardware& hardware)
{
    const std::wstring executable = ExecutablePath();
    state_.applicationName = ApplicationNameOf(executable);
    SingleInstance instance;
    if (!instance.Claim(state_.applicationName)) {
        ActivateRunningCopy(state_.applicationName);
        return 0;
    }

    INITCOMMONCONTROLSEX classes{8, 0xFF};
    ::InitCommonControlsEx(&classes);

    state_.executableDirectory = DirectoryOf(executable);
    state_.settingsPath = state_.executableDirectory + kSettingsFileName;
    CreateFileFromResourceIfMissing(state_.settingsPath, instance_, kSettingsResourceType, IDR_SETTINGS_TEMPLATE);

    ProfileSettingsStore settings(state_.settingsPath);
    state_.languageCode = ResolveLanguage(settings, ReadUserLocale);
    state_.minimiseToTray = ResolveMinToTray(settings);
    state_.lightsOffWhileAsleep = ReadSettingsFlag(settings, kLightsOffAsleepKey);

    GdiPlusSession graphics;
    // Port access is opened by the sensor host when it starts, not here: it loads a
    // ring-0 driver that nothing else needs.
    const SIZE screen = hardware.measureScreen ? hardware.measureScreen() : MeasureDesktop();
    state_.screenWidth = screen.cx;
    state_.screenHeight = screen.cy;

    {
        auto window = std::make_unique<CT507CtrlDlg>(state_, hardware, settings);
        window->DoModal();
        hardware.ports.Stop();   // nothing to do when the sensors never started
        // Destroying the window stops the sensor host and disconnects the controller.
    }
    // GDI+ is shut down and the single-instance mutex released on the way out.
    return 0;
}
