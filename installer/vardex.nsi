; The Vardex setup program. Built by installer/CMakeLists.txt, which passes:
;   VARDEX_ARCH      x64 or x86
;   VARDEX_VERSION   the product version, e.g. 1.0.0
;   VARDEX_EXE, VARDEX_SERVICE_EXE, SSVARDEX_SCR, VARDEX_DAT, ALARM_WAV, USER_GUIDE   the files
;                    it installs
;   OUTFILE          the setup program to write
; It puts the program, its default settings, the sound, the user guide and its own uninstaller
; "unins000.exe" into one directory, registers the uninstall entry "Vardex_is1", puts the
; screen saver where Windows looks for screen savers, makes the Start menu folder "Vardex" for
; every user (the program, which shows the running copy's configuration window, and the user
; guide), registers the Vardex service (automatic start, LocalSystem), hands over to
; "vardex.exe Install", which points the entry at "vardex.exe Uninstall", and starts the
; service, which starts the program in every session as its user.
Unicode true
!if "${VARDEX_ARCH}" == "x64"
  Target amd64-unicode
  InstallDir "$PROGRAMFILES64\Vardex"
!else
  Target x86-unicode
  InstallDir "$PROGRAMFILES\Vardex"
!endif

!define ENTRY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vardex_is1"
!define MENU "$SMPROGRAMS\Vardex"
; How long the setup waits for "vardex.exe Install" to rewrite the entry, in tenths of a second.
!define INSTALL_WAIT 300
!define SERVICE "VardexService"
; Safe Mode starts only the services listed here: without them the lock's keeper would not run.
!define SAFEBOOT "SYSTEM\CurrentControlSet\Control\SafeBoot"
; The service's event source: the event log reads the records' texts from its program.
!define EVENTSOURCE "SYSTEM\CurrentControlSet\Services\EventLog\Application\Vardex"

Name "Vardex"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show
BrandingText "Vardex ${VARDEX_VERSION}"

VIProductVersion "${VARDEX_VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Vardex"
VIAddVersionKey /LANG=0 "ProductVersion" "${VARDEX_VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VARDEX_VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Vardex Setup"
VIAddVersionKey /LANG=0 "CompanyName" "The Vardex Team"
VIAddVersionKey /LANG=0 "LegalCopyright" "The Vardex Team"

Page directory
Page instfiles
; "vardex.exe Uninstall" has asked the user already; the uninstaller only shows its progress.
UninstPage instfiles

; The service stopped, then the copies it started ended, so that their files can be replaced
; or removed; the service would start them again otherwise. Nothing happens where none runs.
!macro StopService
  nsExec::Exec '"$SYSDIR\net.exe" stop ${SERVICE}'
  Pop $0
  nsExec::Exec '"$SYSDIR\taskkill.exe" /F /IM vardex.exe'
  Pop $0
!macroend

; Where the Vardex service is registered it is the one writer of the settings and the access
; logs, in its data folder (the common application data's "Vardex", whose access list the
; service sets at its start). They move there from the program's folder; what is there already
; stays, so a reinstall keeps it. Without the service they stay beside the program.
Function MoveSettingsToDataFolder
  ReadRegStr $0 HKLM "SYSTEM\CurrentControlSet\Services\VardexService" "ImagePath"
  StrCmp $0 "" done
  SetShellVarContext all
  CreateDirectory "$APPDATA\Vardex"
  IfFileExists "$APPDATA\Vardex\Vardex.dat" +2 0
    Rename "$INSTDIR\Vardex.dat" "$APPDATA\Vardex\Vardex.dat"
  Delete "$INSTDIR\Vardex.dat"
  FindFirst $1 $2 "$INSTDIR\*.log"
  logs:
    StrCmp $2 "" logsDone
    IfFileExists "$APPDATA\Vardex\$2" +2 0
      Rename "$INSTDIR\$2" "$APPDATA\Vardex\$2"
    FindNext $1 $2
    Goto logs
  logsDone:
  FindClose $1
  SetShellVarContext current
  done:
FunctionEnd

; Under Program Files the folder inherits Windows' own list: users may read and run, not write.
; Anywhere else (the root of a drive lets every user make and change folders) it gets that
; list itself, SYSTEM and Administrators in full and Users to read and run, nothing inherited;
; a folder whose list cannot be set is refused, as users might change the service's program.
Function SecureInstallFolder
  StrCpy $0 "$PROGRAMFILES64"
  Call IsUnderFolder
  StrCmp $1 1 done
  StrCpy $0 "$PROGRAMFILES"
  Call IsUnderFolder
  StrCmp $1 1 done
  CreateDirectory "$INSTDIR"
  nsExec::ExecToLog '"$SYSDIR\icacls.exe" "$INSTDIR" /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX'
  Pop $1
  StrCmp $1 0 done
    MessageBox MB_OK|MB_ICONSTOP "Vardex cannot be installed in $INSTDIR: its access list could not be set, and other users could change the program there. Choose a folder under Program Files." /SD IDOK
    Abort
  done:
FunctionEnd

; $1 = 1 when $INSTDIR is the folder $0 or inside it, else 0.
Function IsUnderFolder
  StrCpy $1 0
  StrLen $2 "$0"
  StrCpy $3 "$INSTDIR" $2
  StrCmp $3 "$0" 0 notUnder
  ; The next character: none (the folder itself) or a separator, not "C:\Program Files2".
  StrCpy $3 "$INSTDIR" 1 $2
  StrCmp $3 "" under
  StrCmp $3 "\" under notUnder
  under:
    StrCpy $1 1
  notUnder:
FunctionEnd

Section "Vardex"
  !insertmacro StopService
  Call SecureInstallFolder
  SetOutPath "$INSTDIR"
  File "/oname=vardex.exe" "${VARDEX_EXE}"
  File "/oname=VardexService.exe" "${VARDEX_SERVICE_EXE}"
  File "/oname=alarm.wav" "${ALARM_WAV}"
  File "/oname=Vardex.html" "${USER_GUIDE}"
  ; The Group Policy templates, for the administrator to copy into the Central Store.
  SetOutPath "$INSTDIR\PolicyDefinitions"
  File "/oname=vardex.admx" "${POLICY_ADMX}"
  SetOutPath "$INSTDIR\PolicyDefinitions\en-US"
  File "/oname=vardex.adml" "${POLICY_ADML}"
  SetOutPath "$INSTDIR"
  ; The settings are the user's once the program has run: a reinstall keeps them.
  SetOverwrite off
  File "/oname=Vardex.dat" "${VARDEX_DAT}"
  SetOverwrite on

  SetOutPath "$SYSDIR"
  File "/oname=SSVardex.scr" "${SSVARDEX_SCR}"

  ; The Start menu of all users, as the entry is the machine's.
  SetShellVarContext all
  ; A shortcut starts in the output directory.
  SetOutPath "$INSTDIR"
  CreateDirectory "${MENU}"
  ; "Show" brings up the configuration window of the copy that runs, or starts one.
  CreateShortcut "${MENU}\Vardex.lnk" "$INSTDIR\vardex.exe" "Show" "$INSTDIR\vardex.exe" 0 SW_SHOWNORMAL "" \
                 "Shows the Vardex configuration window"
  CreateShortcut "${MENU}\Vardex User Guide.lnk" "$INSTDIR\Vardex.html" "" "" 0 SW_SHOWNORMAL "" \
                 "The Vardex user guide"

  WriteUninstaller "$INSTDIR\unins000.exe"
  WriteRegStr HKLM "${ENTRY}" "DisplayName" "Vardex"
  WriteRegStr HKLM "${ENTRY}" "DisplayVersion" "${VARDEX_VERSION}"
  WriteRegStr HKLM "${ENTRY}" "Publisher" "The Vardex Team"
  WriteRegStr HKLM "${ENTRY}" "DisplayIcon" "$INSTDIR\vardex.exe,0"
  WriteRegStr HKLM "${ENTRY}" "InstallLocation" "$INSTDIR\"
  WriteRegStr HKLM "${ENTRY}" "UninstallString" '"$INSTDIR\unins000.exe"'
  ; No "QuietUninstallString": removal goes through "vardex.exe Uninstall" and its administrator
  ; check, never straight to the uninstaller.
  WriteRegDWORD HKLM "${ENTRY}" "NoModify" 1
  WriteRegDWORD HKLM "${ENTRY}" "NoRepair" 1

  ; Registered before "Install", which then ends after its command instead of staying
  ; resident: the service starts the program. A reinstall's service is pointed here again.
  nsExec::Exec '"$SYSDIR\sc.exe" create ${SERVICE} binPath= "\"$INSTDIR\VardexService.exe\"" start= auto DisplayName= "Vardex"'
  Pop $0
  StrCmp $0 0 created
    nsExec::Exec '"$SYSDIR\sc.exe" config ${SERVICE} binPath= "\"$INSTDIR\VardexService.exe\"" start= auto obj= LocalSystem'
    Pop $0
  created:
  WriteRegStr HKLM "${SAFEBOOT}\Minimal\${SERVICE}" "" "Service"
  WriteRegStr HKLM "${SAFEBOOT}\Network\${SERVICE}" "" "Service"
  WriteRegExpandStr HKLM "${EVENTSOURCE}" "EventMessageFile" "$INSTDIR\VardexService.exe"
  ; Error, warning and information.
  WriteRegDWORD HKLM "${EVENTSOURCE}" "TypesSupported" 7
  Call MoveSettingsToDataFolder

  ; "Install" renames the uninstaller's files in its current directory, which Exec takes from
  ; the output directory. The setup waits until the entry has been rewritten.
  SetOutPath "$INSTDIR"
  DeleteRegValue HKLM "${ENTRY}" "OldUninstallString"
  Exec '"$INSTDIR\vardex.exe" Install'
  StrCpy $1 0
  wait:
    ReadRegStr $0 HKLM "${ENTRY}" "OldUninstallString"
    StrCmp $0 "" 0 done
    IntOp $1 $1 + 1
    IntCmp $1 ${INSTALL_WAIT} done
    Sleep 100
    Goto wait
  done:

  nsExec::Exec '"$SYSDIR\sc.exe" start ${SERVICE}'
  Pop $0
SectionEnd

Function un.onInit
  ; Nothing is left to show once the files are gone.
  SetAutoClose true
FunctionEnd

Section "Uninstall"
  !insertmacro StopService
  ; A lock the copies were ended in kept Task Manager from its user: given back before the
  ; service's file of what was there goes.
  nsExec::Exec '"$INSTDIR\VardexService.exe" ReleaseTaskManager'
  Pop $0
  ; Gone from the service manager and its registry key once stopped.
  nsExec::Exec '"$SYSDIR\sc.exe" delete ${SERVICE}'
  Pop $0
  DeleteRegKey HKLM "${SAFEBOOT}\Minimal\${SERVICE}"
  DeleteRegKey HKLM "${SAFEBOOT}\Network\${SERVICE}"
  DeleteRegKey HKLM "${EVENTSOURCE}"
  Delete "$INSTDIR\VardexService.exe"
  SetShellVarContext all
  Delete "${MENU}\Vardex.lnk"
  Delete "${MENU}\Vardex User Guide.lnk"
  RMDir "${MENU}"
  Delete "$SYSDIR\SSVardex.scr"
  Delete "$INSTDIR\vardex.exe"
  Delete "$INSTDIR\Vardex.dat"
  Delete "$INSTDIR\alarm.wav"
  Delete "$INSTDIR\Vardex.html"
  Delete "$INSTDIR\PolicyDefinitions\en-US\vardex.adml"
  RMDir "$INSTDIR\PolicyDefinitions\en-US"
  Delete "$INSTDIR\PolicyDefinitions\vardex.admx"
  RMDir "$INSTDIR\PolicyDefinitions"
  ; The access logs, one per profile.
  Delete "$INSTDIR\*.log"
  Delete "$INSTDIR\unins000.exe"
  Delete "$INSTDIR\unins000.dat"
  Delete "$INSTDIR\unins000.msg"
  ; Only when empty: whatever else the user keeps there stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${ENTRY}"
  ; The service's data folder only when the user says so; a silent run keeps it.
  IfFileExists "$APPDATA\Vardex\Vardex.dat" 0 keepData
    MessageBox MB_YESNO|MB_ICONQUESTION "Delete the Vardex settings and access logs in $APPDATA\Vardex?" \
               /SD IDNO IDNO keepData
    Delete "$APPDATA\Vardex\Vardex.dat"
    Delete "$APPDATA\Vardex\*.log"
    RMDir "$APPDATA\Vardex"
  keepData:
SectionEnd
