; Installer of the Lumivar utility, built by the target `dist` (packaging/CMakeLists.txt),
; which defines PRODUCT_NAME, COMPANY_NAME, FILE_DESCRIPTION, COPYRIGHT, EXECUTABLE,
; TASK_NAME, VERSION, VERSION4, STAGE (the files to install), ICON and OUTFILE.
;
; Command line (besides NSIS's own /S and /D=folder):
;   installer  /STARTATLOGON=1|0  start at logon on or off (else the last choice)
;   uninstaller /KEEPSETTINGS     a silent uninstall keeps settings.ini

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumivar"
!define UNINSTALLER "Uninstall.exe"
!define SHORTCUT "${PRODUCT_NAME}.lnk"
; The program's single-instance mutex is named after its file name without extension.
!define PROGRAM_MUTEX "T507Ctrl"
!define SYNCHRONIZE 0x00100000

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Lumivar"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT_NAME} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${COMPANY_NAME}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION4}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXECUTABLE}"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The program speaks English and Simplified Chinese; the installer follows Windows' language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString SecProgramName ${LANG_ENGLISH} "${PRODUCT_NAME}"
LangString SecProgramName ${LANG_SIMPCHINESE} "${PRODUCT_NAME}"
LangString SecLogonName ${LANG_ENGLISH} "Start at logon"
LangString SecLogonName ${LANG_SIMPCHINESE} "登录时启动"
LangString StillRunning ${LANG_ENGLISH} "${PRODUCT_NAME} is running. Close it (also from the tray), then click Retry."
LangString StillRunning ${LANG_SIMPCHINESE} "${PRODUCT_NAME} 正在运行。请关闭它（包括托盘中的图标），然后单击“重试”。"
LangString TaskFailed ${LANG_ENGLISH} "Start at logon could not be set up (Task Scheduler error $0). The program itself is installed."
LangString TaskFailed ${LANG_SIMPCHINESE} "无法设置登录时启动（任务计划程序错误 $0）。程序本身已安装。"
LangString NoDesktopUser ${LANG_ENGLISH} "Start at logon was not set up: no user is signed in at this PC's desktop. Run the installer again once the user who starts the program is signed in. The program itself is installed."
LangString NoDesktopUser ${LANG_SIMPCHINESE} "未设置登录时启动：此电脑的桌面上没有已登录的用户。请在要启动本程序的用户登录后再次运行安装程序。程序本身已安装。"
LangString KeepSettings ${LANG_ENGLISH} "Keep your settings (settings.ini) for a later installation?$\r$\n$\r$\nYes keeps the file in $INSTDIR, No deletes it."
LangString KeepSettings ${LANG_SIMPCHINESE} "是否保留您的设置（settings.ini）以供以后安装使用？$\r$\n$\r$\n“是”将文件保留在 $INSTDIR 中，“否”将其删除。"
LangString TaskDescription ${LANG_ENGLISH} "Starts ${PRODUCT_NAME} ($INSTDIR\${EXECUTABLE}) with the highest privileges when you log on."
LangString TaskDescription ${LANG_SIMPCHINESE} "登录时以最高权限启动 ${PRODUCT_NAME}（$INSTDIR\${EXECUTABLE}）。"

Var KeepSettings

; Waits until the program is closed; a running copy holds its files open. It is never
; ended by force: it may be in the middle of a firmware update. In silent mode the
; installation is aborted instead.
!macro DEFINE_WAIT_FOR_PROGRAM un
Function ${un}WaitForProgramToClose
  retry:
    System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${PROGRAM_MUTEX}") p .r0'
    ${If} $0 == 0
      Return
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r0)'
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(StillRunning)" /SD IDCANCEL IDRETRY retry
    SetErrorLevel 3
    Quit
FunctionEnd
!macroend
!insertmacro DEFINE_WAIT_FOR_PROGRAM ""
!insertmacro DEFINE_WAIT_FOR_PROGRAM "un."

; $R0 with &, < and > written as XML entities.
Function XmlEscape
  ${WordReplace} $R0 "&" "&amp;" "+" $R0
  ${WordReplace} $R0 "<" "&lt;" "+" $R0
  ${WordReplace} $R0 ">" "&gt;" "+" $R0
FunctionEnd

!macro XML_LINE handle text
  FileWriteUTF16LE ${handle} `${text}$\r$\n`
!macroend

; Removes the logon task; a missing task is no error.
!macro DEFINE_REMOVE_TASK un
Function ${un}RemoveLogonTask
  nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Delete /F /TN "${TASK_NAME}"'
  Pop $0
FunctionEnd
!macroend
!insertmacro DEFINE_REMOVE_TASK ""
!insertmacro DEFINE_REMOVE_TASK "un."

; The folder gets the access rules of Program Files, whatever folder was chosen: owned by
; the administrators, who with SYSTEM may change it; users may only read and run. The
; logon task runs the program elevated, so no one else may replace it. Explicit rules
; already there go, and nothing is inherited from a parent that users can write.
!define ICACLS '"$SYSDIR\icacls.exe"'
!define ADMINISTRATORS "*S-1-5-32-544"
!define SYSTEM_ACCOUNT "*S-1-5-18"
!define USERS "*S-1-5-32-545"
Function ProtectInstallFolder
  CreateDirectory "$INSTDIR"
  nsExec::ExecToLog '${ICACLS} "$INSTDIR" /setowner ${ADMINISTRATORS} /C /Q'
  Pop $0
  nsExec::ExecToLog '${ICACLS} "$INSTDIR" /reset /C /Q'
  Pop $0
  nsExec::ExecToLog '${ICACLS} "$INSTDIR" /inheritance:r /grant:r ${ADMINISTRATORS}:(OI)(CI)F ${SYSTEM_ACCOUNT}:(OI)(CI)F ${USERS}:(OI)(CI)RX /C /Q'
  Pop $0
FunctionEnd

; A file or folder the installer wrote takes the folder's rules: one that was there before
; keeps its own when overwritten, which may let its maker change it.
!macro PROTECT_INSTALLED path
  nsExec::ExecToLog '${ICACLS} "${path}" /setowner ${ADMINISTRATORS} /T /C /Q'
  Pop $0
  nsExec::ExecToLog '${ICACLS} "${path}" /reset /T /C /Q'
  Pop $0
!macroend

; The user signed in at the desktop that the installer runs on, as DOMAIN\user in $R0:
; the one whose logon starts the program. Not USERNAME of this process, which is the
; administrator whose credentials were typed when that was someone else. Run as SYSTEM
; by a deployment tool (session 0), the user signed in at the console; empty when no one is.
Function DesktopUser
  StrCpy $R0 ""
  System::Call 'kernel32::GetCurrentProcessId() i .r0'
  System::Call 'kernel32::ProcessIdToSessionId(i r0, *i 0 r1) i .r2'
  ${If} $2 == 0
  ${OrIf} $1 == 0
    System::Call 'kernel32::WTSGetActiveConsoleSessionId() i .r1'
  ${EndIf}
  ${If} $1 == -1
    Return
  ${EndIf}
  ; WTSUserName (5) and WTSDomainName (7) of that session.
  System::Call 'wtsapi32::WTSQuerySessionInformationW(p 0, i r1, i 5, *p 0 r3, *i 0 r4) i .r2'
  ${If} $2 == 0
    Return
  ${EndIf}
  System::Call '*$3(&w256 .r5)'
  System::Call 'wtsapi32::WTSFreeMemory(p r3)'
  ${If} $5 == ""
    Return
  ${EndIf}
  StrCpy $6 ""
  System::Call 'wtsapi32::WTSQuerySessionInformationW(p 0, i r1, i 7, *p 0 r3, *i 0 r4) i .r2'
  ${If} $2 != 0
    System::Call '*$3(&w256 .r6)'
    System::Call 'wtsapi32::WTSFreeMemory(p r3)'
  ${EndIf}
  ${If} $6 != ""
    StrCpy $R0 "$6\$5"
  ${Else}
    StrCpy $R0 "$5"
  ${EndIf}
FunctionEnd

; A Task Scheduler task that starts the program at the desktop user's logon with the
; highest privileges: the program needs administrator rights, and the Run key cannot
; start an elevated program without a prompt. Written as a task definition because the
; command-line options cannot turn off the three-day run-time limit, the stop on battery
; power or the below-normal priority that a task otherwise gets.
Function CreateLogonTask
  Call DesktopUser
  ${If} $R0 == ""
    DetailPrint "$(NoDesktopUser)"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(NoDesktopUser)" /SD IDOK
    Return
  ${EndIf}
  Call XmlEscape
  StrCpy $3 $R0
  StrCpy $R0 "$INSTDIR"
  Call XmlEscape
  StrCpy $4 $R0
  StrCpy $R0 "$(TaskDescription)"
  Call XmlEscape
  StrCpy $5 $R0

  ; In the protected folder, not the plug-ins folder of the installing user's temporary
  ; folder, where a program of that user could rewrite the command before schtasks reads
  ; it. A file someone put there before is deleted, not overwritten (it would keep its
  ; own access rules).
  StrCpy $6 "$INSTDIR\logon-task.xml"
  Delete $6
  FileOpen $7 $6 w
  FileWriteWord $7 0xFEFF
  !insertmacro XML_LINE $7 '<?xml version="1.0" encoding="UTF-16"?>'
  !insertmacro XML_LINE $7 '<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">'
  !insertmacro XML_LINE $7 '  <RegistrationInfo>'
  !insertmacro XML_LINE $7 '    <Author>${COMPANY_NAME}</Author>'
  !insertmacro XML_LINE $7 '    <Description>$5</Description>'
  !insertmacro XML_LINE $7 '  </RegistrationInfo>'
  !insertmacro XML_LINE $7 '  <Triggers>'
  !insertmacro XML_LINE $7 '    <LogonTrigger>'
  !insertmacro XML_LINE $7 '      <Enabled>true</Enabled>'
  !insertmacro XML_LINE $7 '      <UserId>$3</UserId>'
  !insertmacro XML_LINE $7 '    </LogonTrigger>'
  !insertmacro XML_LINE $7 '  </Triggers>'
  !insertmacro XML_LINE $7 '  <Principals>'
  !insertmacro XML_LINE $7 '    <Principal id="Author">'
  !insertmacro XML_LINE $7 '      <UserId>$3</UserId>'
  !insertmacro XML_LINE $7 '      <LogonType>InteractiveToken</LogonType>'
  !insertmacro XML_LINE $7 '      <RunLevel>HighestAvailable</RunLevel>'
  !insertmacro XML_LINE $7 '    </Principal>'
  !insertmacro XML_LINE $7 '  </Principals>'
  !insertmacro XML_LINE $7 '  <Settings>'
  !insertmacro XML_LINE $7 '    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>'
  !insertmacro XML_LINE $7 '    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>'
  !insertmacro XML_LINE $7 '    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>'
  !insertmacro XML_LINE $7 '    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>'
  !insertmacro XML_LINE $7 '    <Priority>4</Priority>'
  !insertmacro XML_LINE $7 '  </Settings>'
  !insertmacro XML_LINE $7 '  <Actions Context="Author">'
  !insertmacro XML_LINE $7 '    <Exec>'
  !insertmacro XML_LINE $7 '      <Command>"$4\${EXECUTABLE}"</Command>'
  !insertmacro XML_LINE $7 '      <WorkingDirectory>$4</WorkingDirectory>'
  !insertmacro XML_LINE $7 '    </Exec>'
  !insertmacro XML_LINE $7 '  </Actions>'
  !insertmacro XML_LINE $7 '</Task>'
  FileClose $7

  nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Create /F /TN "${TASK_NAME}" /XML "$6"'
  Pop $0
  Delete $6
  ${If} $0 != 0
    DetailPrint "schtasks: $0"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(TaskFailed)" /SD IDOK
    Return
  ${EndIf}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "StartAtLogon" 1
FunctionEnd

Section "$(SecProgramName)" SecProgram
  SectionIn RO
  Call WaitForProgramToClose
  Call ProtectInstallFolder

  SetOutPath "$INSTDIR"
  File "${STAGE}/${EXECUTABLE}"
  File "${STAGE}/README.txt"
  File "${STAGE}/LICENSE.txt"
  ; The skin of this version only: pictures an older installation had go (only from
  ; a folder that holds the program, never from a res folder of something else).
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    RMDir /r "$INSTDIR\res"
  ${EndIf}
  SetOutPath "$INSTDIR\res"
  File "${STAGE}/res/*.png"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  !insertmacro PROTECT_INSTALLED "$INSTDIR\${EXECUTABLE}"
  !insertmacro PROTECT_INSTALLED "$INSTDIR\README.txt"
  !insertmacro PROTECT_INSTALLED "$INSTDIR\LICENSE.txt"
  !insertmacro PROTECT_INSTALLED "$INSTDIR\res"
  !insertmacro PROTECT_INSTALLED "$INSTDIR\${UNINSTALLER}"
  ${If} ${FileExists} "$INSTDIR\settings.ini"
    !insertmacro PROTECT_INSTALLED "$INSTDIR\settings.ini"
  ${EndIf}

  ; For every user of the PC, like the program's folder.
  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\${EXECUTABLE}" "" "$INSTDIR\${EXECUTABLE}" 0 \
    SW_SHOWNORMAL "" "${FILE_DESCRIPTION}"

  ; Apps and Features.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXECUTABLE},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; The next section sets the task up again when it is chosen.
  Call RemoveLogonTask
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "StartAtLogon" 0
SectionEnd

Section /o "$(SecLogonName)" SecLogon
  Call CreateLogonTask
SectionEnd

Function .onInit
  ; Start at logon: the command line decides, else the choice of the last installation.
  ClearErrors
  ${GetOptions} $CMDLINE "/STARTATLOGON=" $0
  ${If} ${Errors}
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "StartAtLogon"
  ${EndIf}
  ${If} $0 == 1
    SectionSetFlags ${SecLogon} ${SF_SELECTED}
  ${Else}
    SectionSetFlags ${SecLogon} 0
  ${EndIf}
FunctionEnd

Function un.onInit
  StrCpy $KeepSettings 0
  ClearErrors
  ${un.GetOptions} $CMDLINE "/KEEPSETTINGS" $0
  ${IfNot} ${Errors}
    StrCpy $KeepSettings 1
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.WaitForProgramToClose
  Call un.RemoveLogonTask

  SetShellVarContext all
  Delete "$SMPROGRAMS\${SHORTCUT}"

  Delete "$INSTDIR\${EXECUTABLE}"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  RMDir /r "$INSTDIR\res"
  ${If} ${FileExists} "$INSTDIR\settings.ini"
  ${AndIf} $KeepSettings == 0
    MessageBox MB_YESNO|MB_ICONQUESTION "$(KeepSettings)" /SD IDNO IDNO +2
    StrCpy $KeepSettings 1
  ${EndIf}
  ${If} $KeepSettings == 0
    Delete "$INSTDIR\settings.ini"
  ${EndIf}
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: files the user put there stay.
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
