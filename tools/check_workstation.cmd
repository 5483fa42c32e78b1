@echo off
rem Says what "Updater.exe SILENT" would do on this workstation, and why,
rem without changing anything. check_workstation.js, beside this file, holds
rem the run's rules; this part reads the two registry values as the run sees
rem them and hands them over, because only reg.exe can name the registry view.
rem
rem   check_workstation.cmd [DELIVERY_FOLDER]
rem   check_workstation.cmd /detect [DELIVERY_FOLDER]
rem   check_workstation.cmd /stamp FILE...
rem See check_workstation.js for what each prints and its exit codes.
setlocal EnableExtensions DisableDelayedExpansion

rem The shipped program is 32-bit: on 64-bit Windows it reads HKLM\SOFTWARE in
rem the 32-bit view (WOW6432Node). 32-bit Windows has one view.
set "view=/reg:32"
if /i "%PROCESSOR_ARCHITECTURE%"=="x86" if not defined PROCESSOR_ARCHITEW6432 set "view="
set "UPDATER_CHECK_VIEW=%view%"

rem reg prints the key's name, then "    NAME    TYPE    DATA"; nothing on
rem standard output when the value is missing. The last line is the value's.
set "UPDATER_CHECK_PLATFORM="
set "UPDATER_CHECK_PLATFORM_64="
set "UPDATER_CHECK_ENTRY="
for /f "delims=" %%l in ('reg query "HKLM\SOFTWARE\VORDA" /v Platform %view% 2^>nul') do set "UPDATER_CHECK_PLATFORM=%%l"
if defined view for /f "delims=" %%l in ('reg query "HKLM\SOFTWARE\VORDA" /v Platform /reg:64 2^>nul') do set "UPDATER_CHECK_PLATFORM_64=%%l"
rem The autostart key is one for 32-bit and 64-bit programs.
for /f "delims=" %%l in ('reg query "HKCU\Software\Microsoft\Windows\CurrentVersion\Run" /v Firewall.exe 2^>nul') do set "UPDATER_CHECK_ENTRY=%%l"

cscript //nologo "%~dp0check_workstation.js" %*
exit /b %errorlevel%
