; Kivrel-setup.exe: puts vis_Kivrel.dll into the media player's Plugins folder, LPTKivrel.exe
; and a default Setup.ini into the companion's fixed folder, a Start menu entry, and an
; uninstaller that takes away exactly what this installer put there.
;
; Built by scripts/make-installer.sh, which passes the files as defines:
;   makensis -DDLL=... -DCOMPANION=... -DSETUPINI=... -DOUTFILE=... Kivrel.nsi
;
; Silent use:  Kivrel-setup.exe /S [/D=PLAYER_FOLDER]
;              Kivrel-uninstall.exe /S [/REMOVESETTINGS]
;
; What an install made is kept in its uninstall key, so the uninstaller removes only that: a
; folder only when this installer created it (and only while it is empty), Setup.ini only when
; this installer wrote it, the plug-in's registry settings only when the user ticks the box.

Unicode true
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!ifndef DLL | COMPANION | SETUPINI | OUTFILE
  !error "define DLL, COMPANION, SETUPINI and OUTFILE (see scripts/make-installer.sh)"
!endif

; The companion reads its INI file from this one absolute folder, wherever the player lives.
!define COMPANION_PARENT "C:\Program Files\Winamp"
!define COMPANION_DIR "C:\Program Files\Winamp\Plugins"
!define UNINSTALLER "Kivrel-uninstall.exe"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kivrel"
!define SETTINGS_KEY "KivrelByTorvan"
!define DRIVER_SERVICE "lptwdmio"
!define STARTMENU_FOLDER "Kivrel"

Name "Kivrel"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
InstallDir ""
ShowInstDetails show
ShowUninstDetails show

!define MUI_ABORTWARNING
!define MUI_LANGDLL_ALLLANGUAGES
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${UNINST_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"

!insertmacro MUI_PAGE_WELCOME
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(PlayerFolderText)"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "$(PlayerFolderLabel)"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE PlayerFolderLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString PlayerFolderText ${LANG_RUSSIAN} "Плагин vis_Kivrel.dll будет установлен в папку Plugins проигрывателя. Ниже указана найденная папка проигрывателя; если он установлен в другом месте, выберите его папку.$\r$\n$\r$\nLPTKivrel.exe и его Setup.ini всегда устанавливаются в ${COMPANION_DIR}: программа ищет их там."
LangString PlayerFolderText ${LANG_ENGLISH} "The plug-in vis_Kivrel.dll goes into the media player's Plugins folder. Below is the player's folder Setup found; if the player lives elsewhere, choose its folder.$\r$\n$\r$\nLPTKivrel.exe and its Setup.ini always go to ${COMPANION_DIR}, where the program looks for them."
LangString PlayerFolderLabel ${LANG_RUSSIAN} "Папка проигрывателя"
LangString PlayerFolderLabel ${LANG_ENGLISH} "Player folder"
LangString NotAPlayerFolder ${LANG_RUSSIAN} "В папке $INSTDIR нет winamp.exe. Всё равно установить плагин в $INSTDIR\Plugins?"
LangString NotAPlayerFolder ${LANG_ENGLISH} "There is no winamp.exe in $INSTDIR. Install the plug-in into $INSTDIR\Plugins anyway?"
LangString ProgramSection ${LANG_RUSSIAN} "Плагин, LPTKivrel и ярлыки"
LangString ProgramSection ${LANG_ENGLISH} "The plug-in, LPTKivrel and the shortcuts"
LangString SettingsSection ${LANG_RUSSIAN} "Настройки плагина в реестре"
LangString SettingsSection ${LANG_ENGLISH} "The plug-in's settings in the registry"
LangString UninstallLink ${LANG_RUSSIAN} "Удалить Kivrel"
LangString UninstallLink ${LANG_ENGLISH} "Uninstall Kivrel"

Var PreviousPlayer
Var MadePlayerFolder
Var MadePlayerPlugins
Var MadeCompanionParent
Var MadeCompanionFolder
Var MadeSetupIni

; --- Finding the player ---------------------------------------------------------------------

; Takes $0 as the player's folder when it holds winamp.exe.
!macro TakePlayerFolderIfThere
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\winamp.exe"
    StrCpy $INSTDIR $0
    Return
  ${EndIf}
!macroend

; A registry path as a plain folder: surrounding quotes and a trailing backslash removed.
Function PlainPath
  Exch $0
  Push $1
  StrCpy $1 $0 1
  ${If} $1 == '"'
    StrCpy $0 $0 "" 1
    StrCpy $1 $0 1 -1
    ${If} $1 == '"'
      StrCpy $0 $0 -1
    ${EndIf}
  ${EndIf}
  StrCpy $1 $0 1 -1
  ${If} $1 == "\"
    StrCpy $0 $0 -1
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; Our own earlier install, then the player's registry entries, then the usual folders under both
; Program Files folders (a 32-bit player on 64-bit Windows lives under "Program Files (x86)").
; Without any, the first usual folder, for the user to change.
Function FindPlayerFolder
  Push $0
  Push $1
  ReadRegStr $0 HKLM "${UNINST_KEY}" "PlayerFolder"
  !insertmacro TakePlayerFolderIfThere
  ReadRegStr $0 HKCU "Software\Winamp" ""
  Push $0
  Call PlainPath
  Pop $0
  !insertmacro TakePlayerFolderIfThere
  ReadRegStr $0 HKLM "Software\Winamp" ""
  Push $0
  Call PlainPath
  Pop $0
  !insertmacro TakePlayerFolderIfThere
  ReadRegStr $0 HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Winamp" "UninstallString"
  ${If} $0 != ""
    Push $0
    Call PlainPath
    Pop $0
    ${GetParent} $0 $0
    !insertmacro TakePlayerFolderIfThere
  ${EndIf}
  StrCpy $0 "$PROGRAMFILES32\Winamp"
  !insertmacro TakePlayerFolderIfThere
  StrCpy $0 "$PROGRAMFILES64\Winamp"
  !insertmacro TakePlayerFolderIfThere
  ; The folder names themselves, for a system whose Program Files variables point elsewhere.
  StrCpy $1 $WINDIR 2
  StrCpy $0 "$1\Program Files (x86)\Winamp"
  !insertmacro TakePlayerFolderIfThere
  StrCpy $0 "$1\Program Files\Winamp"
  !insertmacro TakePlayerFolderIfThere
  StrCpy $INSTDIR "$PROGRAMFILES32\Winamp"
  Pop $1
  Pop $0
FunctionEnd

Function .onInit
  !insertmacro MUI_LANGDLL_DISPLAY
  ; /D= has already set $INSTDIR.
  ${If} $INSTDIR == ""
    Call FindPlayerFolder
  ${EndIf}
FunctionEnd

Function PlayerFolderLeave
  ${IfNot} ${FileExists} "$INSTDIR\winamp.exe"
    MessageBox MB_YESNO|MB_ICONQUESTION "$(NotAPlayerFolder)" /SD IDYES IDYES +2
    Abort
  ${EndIf}
FunctionEnd

; --- Install --------------------------------------------------------------------------------

; Sets the variable to 1 when an earlier install recorded that it made the folder, or when the
; folder does not exist yet (this install is about to make it); else 0.
!macro NoteFolder VAR VALUE_NAME FOLDER
  ReadRegDWORD ${VAR} HKLM "${UNINST_KEY}" "${VALUE_NAME}"
  ${If} ${VAR} != 1
    ${If} ${FileExists} "${FOLDER}\*.*"
      StrCpy ${VAR} 0
    ${Else}
      StrCpy ${VAR} 1
    ${EndIf}
  ${EndIf}
!macroend

Section "-Kivrel"
  SetShellVarContext all

  ; A reinstall into another player folder takes the plug-in out of the old one.
  ReadRegStr $PreviousPlayer HKLM "${UNINST_KEY}" "PlayerFolder"
  ${If} $PreviousPlayer != ""
  ${AndIf} $PreviousPlayer != $INSTDIR
    Delete "$PreviousPlayer\Plugins\vis_Kivrel.dll"
    ReadRegDWORD $0 HKLM "${UNINST_KEY}" "MadePlayerPlugins"
    ${If} $0 == 1
      RMDir "$PreviousPlayer\Plugins"
    ${EndIf}
    ReadRegDWORD $0 HKLM "${UNINST_KEY}" "MadePlayerFolder"
    ${If} $0 == 1
      RMDir "$PreviousPlayer"
    ${EndIf}
    DeleteRegValue HKLM "${UNINST_KEY}" "MadePlayerPlugins"
    DeleteRegValue HKLM "${UNINST_KEY}" "MadePlayerFolder"
  ${EndIf}

  !insertmacro NoteFolder $MadePlayerFolder "MadePlayerFolder" "$INSTDIR"
  !insertmacro NoteFolder $MadePlayerPlugins "MadePlayerPlugins" "$INSTDIR\Plugins"
  !insertmacro NoteFolder $MadeCompanionParent "MadeCompanionParent" "${COMPANION_PARENT}"
  !insertmacro NoteFolder $MadeCompanionFolder "MadeCompanionFolder" "${COMPANION_DIR}"

  SetOutPath "$INSTDIR\Plugins"
  File "/oname=vis_Kivrel.dll" "${DLL}"

  SetOutPath "${COMPANION_DIR}"
  File "/oname=LPTKivrel.exe" "${COMPANION}"
  ; The user's levels and window position stay as they are.
  ReadRegDWORD $MadeSetupIni HKLM "${UNINST_KEY}" "MadeSetupIni"
  ${IfNot} ${FileExists} "${COMPANION_DIR}\Setup.ini"
    File "/oname=Setup.ini" "${SETUPINI}"
    StrCpy $MadeSetupIni 1
  ${ElseIf} $MadeSetupIni != 1
    StrCpy $MadeSetupIni 0
  ${EndIf}

  WriteUninstaller "${COMPANION_DIR}\${UNINSTALLER}"

  CreateDirectory "$SMPROGRAMS\${STARTMENU_FOLDER}"
  CreateShortcut "$SMPROGRAMS\${STARTMENU_FOLDER}\LPTKivrel.lnk" "${COMPANION_DIR}\LPTKivrel.exe"
  ; A reinstall in the other language must not leave the first uninstall link behind.
  ReadRegStr $0 HKLM "${UNINST_KEY}" "UninstallShortcut"
  ${If} $0 != ""
  ${AndIf} $0 != "$(UninstallLink).lnk"
    Delete "$SMPROGRAMS\${STARTMENU_FOLDER}\$0"
  ${EndIf}
  CreateShortcut "$SMPROGRAMS\${STARTMENU_FOLDER}\$(UninstallLink).lnk" \
      "${COMPANION_DIR}\${UNINSTALLER}"

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "Kivrel (vis_Kivrel, LPTKivrel)"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "1.2"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "${COMPANION_DIR}\LPTKivrel.exe"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"${COMPANION_DIR}\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"${COMPANION_DIR}\${UNINSTALLER}" /S'
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  WriteRegStr HKLM "${UNINST_KEY}" "PlayerFolder" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallShortcut" "$(UninstallLink).lnk"
  WriteRegDWORD HKLM "${UNINST_KEY}" "MadePlayerFolder" $MadePlayerFolder
  WriteRegDWORD HKLM "${UNINST_KEY}" "MadePlayerPlugins" $MadePlayerPlugins
  WriteRegDWORD HKLM "${UNINST_KEY}" "MadeCompanionParent" $MadeCompanionParent
  WriteRegDWORD HKLM "${UNINST_KEY}" "MadeCompanionFolder" $MadeCompanionFolder
  WriteRegDWORD HKLM "${UNINST_KEY}" "MadeSetupIni" $MadeSetupIni
SectionEnd

; --- Uninstall ------------------------------------------------------------------------------

Section "un.$(ProgramSection)" UnProgram
  SectionIn RO
  SetShellVarContext all

  ReadRegStr $0 HKLM "${UNINST_KEY}" "PlayerFolder"
  ${If} $0 != ""
    Delete "$0\Plugins\vis_Kivrel.dll"
    ReadRegDWORD $1 HKLM "${UNINST_KEY}" "MadePlayerPlugins"
    ${If} $1 == 1
      RMDir "$0\Plugins"
    ${EndIf}
    ReadRegDWORD $1 HKLM "${UNINST_KEY}" "MadePlayerFolder"
    ${If} $1 == 1
      RMDir "$0"
    ${EndIf}
  ${EndIf}

  Delete "${COMPANION_DIR}\LPTKivrel.exe"
  ReadRegDWORD $1 HKLM "${UNINST_KEY}" "MadeSetupIni"
  ${If} $1 == 1
    Delete "${COMPANION_DIR}\Setup.ini"
  ${EndIf}
  Delete "${COMPANION_DIR}\${UNINSTALLER}"

  ReadRegStr $1 HKLM "${UNINST_KEY}" "UninstallShortcut"
  Delete "$SMPROGRAMS\${STARTMENU_FOLDER}\LPTKivrel.lnk"
  ${If} $1 != ""
    Delete "$SMPROGRAMS\${STARTMENU_FOLDER}\$1"
  ${EndIf}
  RMDir "$SMPROGRAMS\${STARTMENU_FOLDER}"

  ; LPTKivrel registers the port driver's service on its first start, pointing into its folder;
  ; with the program gone nothing would ever use it again.
  ReadRegStr $1 HKLM "SYSTEM\CurrentControlSet\Services\${DRIVER_SERVICE}" "ImagePath"
  ${If} $1 == "${COMPANION_DIR}\LPTWDMIO.SYS"
  ${OrIf} $1 == "\??\${COMPANION_DIR}\LPTWDMIO.SYS"
    nsExec::Exec '"$SYSDIR\sc.exe" stop ${DRIVER_SERVICE}'
    Pop $2
    nsExec::Exec '"$SYSDIR\sc.exe" delete ${DRIVER_SERVICE}'
    Pop $2
  ${EndIf}

  ReadRegDWORD $1 HKLM "${UNINST_KEY}" "MadeCompanionFolder"
  ${If} $1 == 1
    RMDir "${COMPANION_DIR}"
  ${EndIf}
  ReadRegDWORD $1 HKLM "${UNINST_KEY}" "MadeCompanionParent"
  ${If} $1 == 1
    RMDir "${COMPANION_PARENT}"
  ${EndIf}

  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd

Section /o "un.$(SettingsSection)" UnSettings
  DeleteRegKey HKCU "${SETTINGS_KEY}"
SectionEnd

; After the sections, so that their indexes are known.
Function un.onInit
  !insertmacro MUI_UNGETLANGUAGE
  ; /REMOVESETTINGS ticks the settings box (for a silent uninstall).
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSettings}
  ${EndIf}
FunctionEnd
