// The ready workstation every run's rows start from: a ZEMO platform whose
// firewall tool is registered on drive C: with its program in place, version 1
// installed and version 5 delivered; and the notice a whole update ends with.
#pragma once

#include <string>

namespace ReadyWorkstation {

// Configurations as the firewall tool writes them; the bytes differ even where
// the stamps agree, so that a replaced file shows.
inline const char* const kDeliveredV5 = "[VERSION]\r\nVERSION=5\r\n\r\n[RULES]\r\nallow=tcp:443\r\n";
inline const char* const kInstalledV1 = "[VERSION]\r\nVERSION=1\r\n\r\n[RULES]\r\nallow=tcp:80\r\n";

inline const char* const kToolOnC = "C:\\APP\\FIREWALL";
// The autostart entry as the tool's set-up writes it: its program alone.
inline const char* const kToolProgramOnC = "C:\\APP\\FIREWALL\\Firewall.exe";

// A box as the user sees it.
struct Notice {
  const char* caption;
  std::string text;
};
inline const Notice kFinished{"Information", "Update Firewall finished"};

}  // namespace ReadyWorkstation
