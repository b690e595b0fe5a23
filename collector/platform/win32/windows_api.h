// <windows.h> for the Windows backend, included before any header of the
// program (platform/platform.h takes back the names that <windows.h> makes
// macros of).
#ifndef HARVELLE_PLATFORM_WIN32_WINDOWS_API_H
#define HARVELLE_PLATFORM_WIN32_WINDOWS_API_H

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#endif  // HARVELLE_PLATFORM_WIN32_WINDOWS_API_H
