// The one place that decides where the Win32 declarations come from: the real
// SDK headers for the Windows builds, our own minimal declarations for the
// native build, where the tests supply the functions themselves.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// ConvertStringSecurityDescriptorToSecurityDescriptorA
#include <sddl.h>
#else
#include "platform/win32_native.h"
#endif
