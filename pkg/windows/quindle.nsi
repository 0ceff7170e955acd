; Quindle's installer: per user, without administrator rights, into the user's
; own programs folder, with a Start-menu entry and an uninstaller that removes
; the program's files and leaves the user's settings and photo logs.
; makensis -DVERSION=x.y.z -DFILES=<files.nsh>
;          -DOUTFILE=<setup.exe> quindle.nsi
; FILES defines the macros InstallFiles and RemoveFiles, one line a file.

; A 64-bit installer for the 64-bit program.
Target amd64-unicode
SetCompressor zlib
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quindle"

Name "Quindle ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quindle"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Quindle"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Quindle ${VERSION} setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "The Quindle developers"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

!include "${FILES}"

Section "Quindle"
  SetShellVarContext current
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Quindle.lnk" "$INSTDIR\Quindle.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quindle"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Quindle"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quindle.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there, and the files the program itself writes
; beside itself (the untranslated-text logs); folders only when empty. The
; settings under Software\Quindle stay.
Section "Uninstall"
  SetShellVarContext current
  !insertmacro RemoveFiles
  Delete "$INSTDIR\Language_unknown_*.log"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR\translations"
  RMDir "$INSTDIR\platforms"
  RMDir "$INSTDIR\styles"
  RMDir "$INSTDIR\imageformats"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Quindle.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
