; A real per-user installer that records the command line it was started
; with, for the installer hand-over check. makensis -DUITVOER=<file.exe>
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SilentInstall silent
Name "Crewdesk proefinstaller"
OutFile "${UITVOER}"
InstallDir "$LOCALAPPDATA\Programs\CrewdeskProef"

Section
  SetOutPath "$INSTDIR"
  ReadEnvStr $1 CREWDESK_PROEF_UITVOER
  StrCmp $1 "" klaar
  FileOpen $0 "$1.deel" w
  FileWriteUTF16LE $0 "$CMDLINE"
  FileClose $0
  ; Whole or not at all: the reader sees the file only once it is complete.
  Rename "$1.deel" "$1"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  klaar:
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
