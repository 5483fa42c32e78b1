/*
 * Looks up the name of the user SID in this process's token, giving up with an empty string at the
 * first call that fails.
 */
#include "check/account.h"

#include <vector>

#include "platform/handles.h"
#include "platform/win32.h"

std::string AccountName() {
  unique_handle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return "";
  DWORD size = 0;
  // This call has no buffer and is expected to fail: it is made for size alone, which stays 0 if
  // nothing was learned.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) return "";
  char name[256] = {}, domain[256] = {};
  DWORD nameSize = sizeof name, domainSize = sizeof domain;
  SID_NAME_USE use;
  if (!LookupAccountSidA(nullptr, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, name, &nameSize, domain,
                         &domainSize, &use)) {
    return "";
  }
  return domainSize > 0 ? std::string(domain) + "\\" + name : std::string(name);
}
