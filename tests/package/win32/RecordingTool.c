/* Stands in for a system tool (icacls.exe, schtasks.exe) in the package check: records
   each command line it is started with in C:\lumivar-records\<tool>.txt (UTF-8, one
   line each), keeps a copy of a task definition given with /XML "file" as
   C:\lumivar-records\task.xml, and succeeds. */
#include <windows.h>

static void Append(const wchar_t* path, const wchar_t* text)
{
    char line[8192];
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, line, sizeof line - 2, NULL, NULL);
    if (n <= 0) return;
    line[n - 1] = '\n';
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line, (DWORD)n, &written, NULL);
    CloseHandle(file);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR arguments, int show)
{
    (void)instance;
    (void)previous;
    (void)show;
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(NULL, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 0;
    const wchar_t* name = self + n;
    while (name > self && name[-1] != L'\\') --name;
    wchar_t tool[MAX_PATH];
    lstrcpynW(tool, name, MAX_PATH);
    for (wchar_t* dot = tool; *dot != L'\0'; ++dot) {
        if (*dot == L'.') *dot = L'\0';
    }

    CreateDirectoryW(L"C:\\lumivar-records", NULL);
    wchar_t log[MAX_PATH * 2];
    lstrcpyW(log, L"C:\\lumivar-records\\");
    lstrcatW(log, tool);
    lstrcatW(log, L".txt");
    Append(log, arguments);

    const wchar_t* xml = arguments;
    for (; *xml != L'\0'; ++xml) {
        if ((xml[0] == L'/' || xml[0] == L'-') && (xml[1] | 0x20) == L'x' && (xml[2] | 0x20) == L'm' &&
            (xml[3] | 0x20) == L'l' && xml[4] == L' ') {
            break;
        }
    }
    if (*xml != L'\0') {
        xml += 5;
        while (*xml == L' ') ++xml;
        wchar_t definition[MAX_PATH * 2];
        int i = 0;
        const wchar_t end = *xml == L'"' ? L'"' : L' ';
        if (*xml == L'"') ++xml;
        while (*xml != L'\0' && *xml != end && i < MAX_PATH * 2 - 1) definition[i++] = *xml++;
        definition[i] = L'\0';
        CopyFileW(definition, L"C:\\lumivar-records\\task.xml", FALSE);
    }
    return 0;
}
