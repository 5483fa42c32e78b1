// What the check's tests share: UpdaterCheck.exe started as a console or an
// agent starts it, the configurations they write, the ready workstation the
// check's table starts from (the run's own, ready_workstation.h) with what a
// row can take away from it, and the guide's workstation: a ZEMO platform,
// the tool on E: registered unquoted, its program in place, one configuration
// installed and one delivered.
#pragma once

#include <windows.h>

#include <string>

#include "ready_workstation.h"

namespace CheckRun {

struct CheckOutput {
  DWORD exitCode = STILL_ACTIVE;
  std::string text;
};

std::string CheckProgram();  // UpdaterCheck.exe of this build, as Wine names it
// Starts `program` with exactly `commandLine` in `directory`, as a console
// or a deployment tool would, and collects what it prints.
CheckOutput RunCheckAs(const std::string& program, std::string commandLine, const std::string& directory);
// UpdaterCheck.exe with `arguments`, from `directory`.
CheckOutput RunCheck(const std::string& arguments, const std::string& directory);

std::string Configuration(const std::string& stamp);
// The delivery's bytes differ from any installed file's, also at the same stamp.
std::string Delivery(const std::string& stamp);
// The same configuration as Notepad's "Unicode" saves it.
std::string Utf16WithMark(const std::string& text);

inline const char* const kToolOnE = "E:\\APP\\FIREWALL";
using ReadyWorkstation::kToolOnC;
inline const std::string kOnE = std::string(kToolOnE) + "\\";

// The registry view of HKLM\SOFTWARE that this program, like the updater
// built with it, does not read: the 32-bit one for an x86-64 build, the
// 64-bit one for the PE32 under WoW64; none on 32-bit Windows.
REGSAM OtherView();

// The ready workstation the run's table starts from (ready_workstation.h): a
// ZEMO platform in the run's own view, the tool's program alone registered on
// C:, version 1 installed there and version 5 delivered into caseDirectory.
// A row of the check's table names only what differs from it.
void Ready(const std::string& caseDirectory);
inline const std::string kOnC = std::string(kToolOnC) + "\\";
// What a row can take away from the ready workstation.
void NoPlatform();  // HKLM\SOFTWARE\VORDA gone from the run's view
void NotRegistered();
void NothingDelivered(const std::string& caseDirectory);
void NothingInstalled(const std::string& folder = kToolOnC);
void NoToolFolder();  // C:\APP\FIREWALL with all it holds

// The pieces of either workstation, and the guide's whole (Standard): a ZEMO
// platform in the run's own view; the tool on E: registered unquoted, its
// program in place, installed `installed`; delivered `delivered` into the
// case's folder.
void Zemo();
void Registered(const std::string& entry = "E:\\APP\\FIREWALL\\Firewall.exe -q");
void Tool(const std::string& folder = kToolOnE);
void Installed(const std::string& stamp, const std::string& folder = kToolOnE);
void Delivered(const std::string& directory, const std::string& stamp);
void Standard(const std::string& directory, const std::string& installed, const std::string& delivered);

}  // namespace CheckRun
