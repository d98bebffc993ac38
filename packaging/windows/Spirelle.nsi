; Spirelle-Setup.exe: installs Spirelle.scr and makes it the screen saver.
;
; makensis -WX -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DVERSION4=1.0.0.0 -DPUBLISHER=Spirelle
;          -DSCR=Spirelle.scr -DICON=spirelle.ico -DOUTFILE=Spirelle-Setup.exe
;          -DHELP=Spirelle.html -DART=setup_side.bmp [-DHOME_URL=https://...] Spirelle.nsi
;
; For the current user (the default, no administrator rights): the .scr and the
; uninstaller in %LOCALAPPDATA%\Programs\Spirelle, the uninstall entry in HKCU.
; For all users (/AllUsers or the first page, only when run as administrator): the .scr
; in the system folder, where every user's screen-saver list finds it, the uninstaller
; in Program Files, the uninstall entry in HKLM.
; Beside the .scr goes Spirelle.html, the help page that the settings dialog's link opens
; when the build names no home page (HOME_URL empty); the Start menu gets "Spirelle
; settings" (Spirelle.scr /c), for all users or for the running one.
; Either way the running user's screen saver becomes Spirelle; the choice it replaces
; is kept under HKCU\Software\Spirelle (once: an upgrade keeps the first one) and the
; uninstaller puts it back. The uninstaller leaves the settings files unless its
; "settings" component is ticked or /RemoveSettings is given.
; Exit codes: 0 done, 1 cancelled, 2 failed (nothing of Spirelle changed when the
; program file could not be written).

!ifndef VERSION | VERSION4 | PUBLISHER | SCR | ICON | OUTFILE | HELP | ART
  !error "define VERSION, VERSION4, PUBLISHER, SCR, ICON, OUTFILE, HELP and ART (see the top of this file)"
!endif
!ifndef HOME_URL
  !define HOME_URL ""
!endif

Unicode true
Target amd64-unicode
ManifestDPIAware true
; Per-user by default: an all-users install is offered when the setup already runs
; elevated ("Run as administrator"), never by a prompt of its own.
RequestExecutionLevel user
SetCompressor /SOLID lzma

Name "Spirelle"
; No branding line at the foot: at 144 dots per inch NSIS's box for it is too low for
; its text, and the welcome page names the version.
BrandingText " "
; Nor the space lines of the folder page (a megabyte and a half): their boxes are as low.
SpaceTexts none
OutFile "${OUTFILE}"
; Empty: .onInit picks the folder for the mode unless /D= gave one.
InstallDir ""

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=0 "ProductName" "Spirelle"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "Spirelle screen saver setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Spirelle"
!define OWN_KEY "Software\Spirelle"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATE_AND_SEND 3 ; SPIF_UPDATEINIFILE | SPIF_SENDCHANGE
; The Start menu's way back to the settings (in the menu of the mode's users).
!define SETTINGS_LINK "$SMPROGRAMS\Spirelle settings.lnk"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

Var IsAdmin      ; 1 when the process runs with administrator rights
Var AllUsers     ; 1 for the all-users install
Var DirGiven     ; 1 when /D= chose the folder
Var ScrDir       ; the folder of Spirelle.scr
Var ModeAllUsers
Var ModeCurrentUser

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
; The project's own picture (resources/make_artwork.py) on the welcome and finish pages.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${ART}"
; The pages' texts are short enough to fit their boxes at 96 and 144 dots per inch in
; the fonts Windows has (tests/e2e/test_installer.py measures them): NSIS's own
; longer texts are replaced.
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"

!insertmacro MUI_PAGE_WELCOME
Page custom ModePageShow ModePageLeave
!define MUI_PAGE_CUSTOMFUNCTION_PRE DirectoryPre
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(DirectoryText)"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(FinishOpenSettings)"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenSpirelleSettings
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShow
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one for a user whose Windows speaks neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString ModeTitle ${LANG_ENGLISH} "Choose Users"
LangString ModeTitle ${LANG_JAPANESE} "インストールの対象"
LangString ModeSubtitle ${LANG_ENGLISH} "Install Spirelle for you alone or for every user of this computer."
LangString ModeSubtitle ${LANG_JAPANESE} "自分だけにインストールするか、このコンピューターのすべてのユーザーにインストールするかを選んでください。"
LangString ModeText ${LANG_ENGLISH} "This setup runs with administrator rights. Spirelle can go into your own programs folder, for you alone, or into the system folder, where the screen saver settings of every user find it."
LangString ModeText ${LANG_JAPANESE} "このセットアップは管理者の権限で動いています。Spirelle は自分のプログラム フォルダーに入れて自分だけで使うことも、システム フォルダーに入れてすべてのユーザーのスクリーン セーバーの設定に表示させることもできます。"
LangString ModeCurrentUserText ${LANG_ENGLISH} "Just for me"
LangString ModeCurrentUserText ${LANG_JAPANESE} "自分だけ"
LangString ModeAllUsersText ${LANG_ENGLISH} "For all users of this computer"
LangString ModeAllUsersText ${LANG_JAPANESE} "このコンピューターのすべてのユーザー"
LangString NeedAdmin ${LANG_ENGLISH} "An installation for all users needs administrator rights: run the setup as administrator."
LangString NeedAdmin ${LANG_JAPANESE} "すべてのユーザーへのインストールには管理者の権限が必要です。セットアップを管理者として実行してください。"
LangString UnNeedAdmin ${LANG_ENGLISH} "Spirelle is installed for all users: removing it needs administrator rights."
LangString UnNeedAdmin ${LANG_JAPANESE} "Spirelle はすべてのユーザーにインストールされています。削除には管理者の権限が必要です。"
LangString CannotWrite ${LANG_ENGLISH} "Cannot write this file (is the screen saver running?):"
LangString CannotWrite ${LANG_JAPANESE} "次のファイルを書き込めません (スクリーン セーバーが動いていませんか):"
LangString WelcomeText ${LANG_ENGLISH} "This installs Spirelle ${VERSION} and makes it your screen saver.$\r$\n$\r$\nClick Next to continue."
LangString WelcomeText ${LANG_JAPANESE} "Spirelle ${VERSION} をインストールし、スクリーン セーバーにします。$\r$\n$\r$\n続けるには [次へ] を押してください。"
LangString DirectoryText ${LANG_ENGLISH} "Spirelle goes into this folder. To choose another one, click Browse."
LangString DirectoryText ${LANG_JAPANESE} "Spirelle をこのフォルダーにインストールします。別のフォルダーは [参照] で選べます。"
LangString FinishText ${LANG_ENGLISH} "Spirelle is now your screen saver. Its settings open from the Start menu: Spirelle settings."
LangString FinishText ${LANG_JAPANESE} "Spirelle がスクリーン セーバーになりました。設定は [スタート] メニューの「Spirelle settings」から開きます。"
LangString FinishOpenSettings ${LANG_ENGLISH} "Open Spirelle's settings"
LangString FinishOpenSettings ${LANG_JAPANESE} "Spirelle の設定を開く"
LangString UnProgram ${LANG_ENGLISH} "Spirelle (the screen saver and its uninstaller)"
LangString UnProgram ${LANG_JAPANESE} "Spirelle (スクリーン セーバーとアンインストーラー)"
LangString UnSettings ${LANG_ENGLISH} "My settings (Spirelle.ini)"
LangString UnSettings ${LANG_JAPANESE} "自分の設定 (Spirelle.ini)"

; --------------------------------------------------------------------------- install

Function .onInit
    UserInfo::GetAccountType
    Pop $0
    StrCpy $IsAdmin 0
    ${If} $0 == "Admin"
        StrCpy $IsAdmin 1
    ${EndIf}
    StrCpy $DirGiven 0
    ${If} $INSTDIR != ""
        StrCpy $DirGiven 1
    ${EndIf}
    StrCpy $AllUsers 0
    ${GetParameters} $1
    ClearErrors
    ${GetOptions} $1 "/AllUsers" $2
    ${IfNot} ${Errors}
        ${If} $IsAdmin != 1
            MessageBox MB_OK|MB_ICONSTOP "$(NeedAdmin)" /SD IDOK
            SetErrorLevel 2
            Quit
        ${EndIf}
        StrCpy $AllUsers 1
    ${EndIf}
    Call UseMode
FunctionEnd

; Sets the shell context (HKLM or HKCU for SHCTX) and the folder for the mode. A
; former install of the same mode is upgraded where it is.
Function UseMode
    ${If} $AllUsers == 1
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
    ${If} $DirGiven == 1
        Return
    ${EndIf}
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
        StrCpy $INSTDIR $0
    ${ElseIf} $AllUsers == 1
        StrCpy $INSTDIR "$PROGRAMFILES64\Spirelle"
    ${Else}
        GetKnownFolderPath $0 {5CD7AEE2-2219-4A67-B85D-6C9CE15660CB} ; the user's program files
        ${If} $0 == ""
            StrCpy $0 "$LOCALAPPDATA\Programs"
        ${EndIf}
        StrCpy $INSTDIR "$0\Spirelle"
    ${EndIf}
FunctionEnd

Function ModePageShow
    ${If} $IsAdmin != 1
        Abort
    ${EndIf}
    !insertmacro MUI_HEADER_TEXT "$(ModeTitle)" "$(ModeSubtitle)"
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateLabel} 0 0 100% 36u "$(ModeText)"
    Pop $0
    ${NSD_CreateRadioButton} 10u 44u -10u 12u "$(ModeCurrentUserText)"
    Pop $ModeCurrentUser
    ${NSD_CreateRadioButton} 10u 62u -10u 12u "$(ModeAllUsersText)"
    Pop $ModeAllUsers
    ${If} $AllUsers == 1
        ${NSD_Check} $ModeAllUsers
    ${Else}
        ${NSD_Check} $ModeCurrentUser
    ${EndIf}
    nsDialogs::Show
FunctionEnd

Function ModePageLeave
    ${NSD_GetState} $ModeAllUsers $0
    ${If} $0 == ${BST_CHECKED}
        StrCpy $AllUsers 1
    ${Else}
        StrCpy $AllUsers 0
    ${EndIf}
    Call UseMode
FunctionEnd

; All users: the program goes to the system folder and the uninstaller to Program
; Files; there is nothing to choose.
Function DirectoryPre
    ${If} $AllUsers == 1
        Abort
    ${EndIf}
FunctionEnd

; The finish page's box is 10 dialog units high, lower than its text where the dialog
; units do not grow with the font (Wine at 144 dots per inch): twice that fits, and
; the page has the room.
Function FinishPageShow
    System::Call "*(i, i, i, i) p .r1"
    System::Call "user32::GetClientRect(p $mui.FinishPage.Run, p r1)"
    System::Call "*$1(i, i, i .r2, i .r3)"
    System::Free $1
    IntOp $3 $3 * 2
    System::Call "user32::SetWindowPos(p $mui.FinishPage.Run, p 0, i 0, i 0, i r2, i r3, i 6)" ; SWP_NOMOVE | SWP_NOZORDER
FunctionEnd

Function OpenSpirelleSettings
    Exec '"$ScrDir\Spirelle.scr" /c'
FunctionEnd

Section "-Spirelle" SecProgram
    ${If} $AllUsers == 1
        StrCpy $ScrDir $SYSDIR
    ${Else}
        StrCpy $ScrDir $INSTDIR
    ${EndIf}
    ; The program first: when it cannot be written (a running saver holds it), the
    ; setup fails before it changes anything else. In silent mode File does not ask.
    SetOutPath $ScrDir
    ClearErrors
    File "/oname=Spirelle.scr" "${SCR}"
    ${If} ${Errors}
        MessageBox MB_OK|MB_ICONSTOP "$(CannotWrite)$\r$\n$ScrDir\Spirelle.scr" /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}

    File "/oname=Spirelle.html" "${HELP}"
    CreateShortcut "${SETTINGS_LINK}" "$ScrDir\Spirelle.scr" "/c" "$ScrDir\Spirelle.scr" 0

    SetOutPath $INSTDIR
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Spirelle"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$ScrDir\Spirelle.scr,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    ; Quoted: the folder may hold spaces.
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
!if "${HOME_URL}" != ""
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${HOME_URL}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "${HOME_URL}"
!else
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "$ScrDir\Spirelle.html"
!endif
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    SectionGetSize ${SecProgram} $0
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0

    Call ChooseSpirelle
SectionEnd

; $R0 := the name of Spirelle.scr as SCRNSAVE.EXE holds it: the short form, which has
; no spaces (the system starts the value unquoted), or the full one where the volume
; keeps no short names. $R1 := the full name.
!macro SCREEN_SAVER_NAME UN
Function ${UN}ScreenSaverName
    StrCpy $R1 "$ScrDir\Spirelle.scr"
    GetFullPathName /SHORT $R0 $R1
    ${If} $R0 == ""
        StrCpy $R0 $R1
    ${EndIf}
FunctionEnd
!macroend
!insertmacro SCREEN_SAVER_NAME ""
!insertmacro SCREEN_SAVER_NAME "un."

; Makes Spirelle the running user's screen saver. The choice it replaces is kept
; the first time only, so that an upgrade does not keep Spirelle as the choice to go
; back to; a former choice of this very file counts as none.
Function ChooseSpirelle
    Call ScreenSaverName
    ReadRegStr $0 HKCU "${OWN_KEY}" "PreviousKept"
    ${If} $0 != "1"
        ClearErrors
        ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
        StrCpy $2 1
        ${If} ${Errors}
        ${OrIf} $1 == $R0
        ${OrIf} $1 == $R1
            StrCpy $2 0
        ${EndIf}
        ClearErrors
        ReadRegStr $3 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
        StrCpy $4 1
        ${If} ${Errors}
            StrCpy $4 0
        ${EndIf}
        WriteRegStr HKCU "${OWN_KEY}" "PreviousScreenSaverSet" $2
        ${If} $2 == 1
            WriteRegStr HKCU "${OWN_KEY}" "PreviousScreenSaver" $1
        ${EndIf}
        WriteRegStr HKCU "${OWN_KEY}" "PreviousScreenSaveActiveSet" $4
        ${If} $4 == 1
            WriteRegStr HKCU "${OWN_KEY}" "PreviousScreenSaveActive" $3
        ${EndIf}
        WriteRegStr HKCU "${OWN_KEY}" "PreviousKept" "1"
    ${EndIf}
    WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $R0
    ; The system reads the on/off state at logon only: tell it now (this also writes
    ; ScreenSaveActive).
    System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_UPDATE_AND_SEND})'
    WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
FunctionEnd

; ------------------------------------------------------------------------- uninstall

; Puts back the choice Spirelle replaced, when Spirelle is still the choice (a user who
; chose another screen saver since keeps it). Without a kept choice there is no
; screen saver rather than one whose file is gone.
Function un.RestoreChoice
    Call un.ScreenSaverName
    ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ReadRegStr $0 HKCU "${OWN_KEY}" "PreviousKept"
    ${If} $1 == $R0
    ${OrIf} $1 == $R1
        ReadRegStr $2 HKCU "${OWN_KEY}" "PreviousScreenSaverSet"
        ${If} $0 == "1"
        ${AndIf} $2 == "1"
            ReadRegStr $3 HKCU "${OWN_KEY}" "PreviousScreenSaver"
            WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $3
        ${Else}
            DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
        ${EndIf}
        ReadRegStr $2 HKCU "${OWN_KEY}" "PreviousScreenSaveActiveSet"
        ${If} $0 == "1"
        ${AndIf} $2 == "1"
            ReadRegStr $3 HKCU "${OWN_KEY}" "PreviousScreenSaveActive"
            StrCpy $4 1
            ${If} $3 == "0"
                StrCpy $4 0
            ${EndIf}
            System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i $4, p 0, i ${SPIF_UPDATE_AND_SEND})'
            WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" $3
        ${ElseIf} $0 == "1"
            DeleteRegValue HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
        ${EndIf}
    ${EndIf}
    ${If} $0 == "1"
        DeleteRegValue HKCU "${OWN_KEY}" "PreviousKept"
        DeleteRegValue HKCU "${OWN_KEY}" "PreviousScreenSaverSet"
        DeleteRegValue HKCU "${OWN_KEY}" "PreviousScreenSaver"
        DeleteRegValue HKCU "${OWN_KEY}" "PreviousScreenSaveActiveSet"
        DeleteRegValue HKCU "${OWN_KEY}" "PreviousScreenSaveActive"
        DeleteRegKey /ifempty HKCU "${OWN_KEY}"
    ${EndIf}
FunctionEnd

Section "un.$(UnProgram)" SecUnProgram
    SectionIn RO
    Call un.RestoreChoice
    ; A saver still running holds its file: it goes at the next start of Windows.
    Delete /REBOOTOK "$ScrDir\Spirelle.scr"
    Delete "$ScrDir\Spirelle.html"
    Delete "${SETTINGS_LINK}"
    Delete "$INSTDIR\Uninstall.exe"
SectionEnd

; The settings beside the program and the running user's own copy.
Section /o "un.$(UnSettings)" SecUnSettings
    Delete "$ScrDir\Spirelle.ini"
    SetShellVarContext current
    Delete "$APPDATA\Spirelle\Spirelle.ini"
    RMDir "$APPDATA\Spirelle"
    ${If} $AllUsers == 1
        SetShellVarContext all
    ${EndIf}
SectionEnd

; Last: the folder only when empty (a settings file the user keeps stays), then the
; entry, whose going marks the end of the uninstall.
Section "-un.Entry"
    RMDir $INSTDIR
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

; After the sections: it selects one of them.
Function un.onInit
    UserInfo::GetAccountType
    Pop $0
    ; The uninstaller of the all-users install is the one in HKLM's InstallLocation.
    StrCpy $AllUsers 0
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $1 != ""
    ${AndIf} $1 == $INSTDIR
        StrCpy $AllUsers 1
    ${EndIf}
    ${If} $AllUsers == 1
        ${If} $0 != "Admin"
            MessageBox MB_OK|MB_ICONSTOP "$(UnNeedAdmin)" /SD IDOK
            SetErrorLevel 2
            Quit
        ${EndIf}
        SetShellVarContext all
        StrCpy $ScrDir $SYSDIR
    ${Else}
        SetShellVarContext current
        StrCpy $ScrDir $INSTDIR
    ${EndIf}
    ${GetParameters} $2
    ClearErrors
    ${GetOptions} $2 "/RemoveSettings" $3
    ${IfNot} ${Errors}
        SectionSetFlags ${SecUnSettings} ${SF_SELECTED}
    ${EndIf}
FunctionEnd
