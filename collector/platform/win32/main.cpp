#include "platform/win32/windows_api.h"

#include <objbase.h>

#include "form1.h"
#include "platform/win32/win32_platform.h"

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE, LPSTR, int) {
  // The program takes no arguments. The shell's "open" may hand the page
  // to a handler that needs COM on this thread.
  const HRESULT Com = CoInitializeEx(
      nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  int ExitCode = 0;
  {
    harvelle::TWin32Platform Platform(Instance);
    ExitCode = harvelle::HarvelleMain(Platform);
  }
  if (SUCCEEDED(Com)) CoUninitialize();
  return ExitCode;
}
