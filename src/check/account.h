// The account a check runs as, as the outcome line names it.
#pragma once

#include <string>

// DOMAIN\user of this process's token, in the ANSI code page (the name alone
// where the account has no domain): the account whose run the check
// foretells, and the owner Windows gives the files it writes. Empty when the
// token or its account cannot be read.
std::string AccountName();
