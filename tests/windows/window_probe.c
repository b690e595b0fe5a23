/* Looks at harvelle's windows from outside, as a user would, or holds one
 * of its pages the way another program may.
 *
 *   window_probe error-box SECONDS
 *     Waits for the message box captioned "Error", prints its text, then
 *     presses its OK button.
 *   window_probe dialog SECONDS RELEASE_FILE
 *     Prints "ready", waits for the dialog and for its label to count the
 *     pages, halts the program's thread so the dialog stays as it is,
 *     prints "client W H", "window X Y W H", "label-place X Y W H" (in the
 *     client area) and "label TEXT" (the label's text in UTF-8), then lets
 *     the program go on once RELEASE_FILE exists (at most SECONDS later).
 *   window_probe lock FILE SECONDS RELEASE_FILE
 *     Opens FILE without sharing it, prints "locked", and keeps it open
 *     until RELEASE_FILE exists (at most SECONDS).
 * Exits non-zero when the window does not appear in time. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static HWND wait_for(const wchar_t *class_name, const wchar_t *caption,
                     double seconds) {
  DWORD until = GetTickCount() + (DWORD)(seconds * 1000);
  for (;;) {
    HWND found = FindWindowW(class_name, caption);
    if (found != NULL && IsWindowVisible(found)) return found;
    if ((LONG)(GetTickCount() - until) > 0) return NULL;
    Sleep(5);
  }
}

static void wait_for_file(const char *release, double seconds) {
  DWORD until = GetTickCount() + (DWORD)(seconds * 1000);
  while (GetFileAttributesA(release) == INVALID_FILE_ATTRIBUTES &&
         (LONG)(GetTickCount() - until) < 0)
    Sleep(20);
}

static void print_utf8(const wchar_t *text) {
  char bytes[1024];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL,
                              NULL);
  printf("%s\n", n > 0 ? bytes : "");
}

static int error_box(double seconds) {
  /* The system's message box: dialog class, its text in the static
   * control 0xFFFF. */
  HWND box = wait_for(L"#32770", L"Error", seconds);
  wchar_t text[512];
  if (box == NULL) {
    fprintf(stderr, "no error box\n");
    return 1;
  }
  text[0] = 0;
  GetDlgItemTextW(box, 0xFFFF, text, 512);
  printf("text ");
  print_utf8(text);
  fflush(stdout);
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               (LPARAM)GetDlgItem(box, IDOK));
  return 0;
}

static int dialog(double seconds, const char *release) {
  HWND form;
  /* The caller starts the program once this is printed. */
  printf("ready\n");
  fflush(stdout);
  form = wait_for(L"HarvelleForm", NULL, seconds);
  HWND label;
  HANDLE thread;
  RECT client, outer;
  wchar_t text[256];
  if (form == NULL) {
    fprintf(stderr, "no dialog\n");
    return 1;
  }
  /* Once the pages are being made, the program has repainted a few times:
   * then the screen shows a progress text too. */
  label = FindWindowExW(form, NULL, L"STATIC", NULL);
  {
    const wchar_t making[] = L"\x751F\x6210\x4E2D"; /* "生成中" */
    DWORD until = GetTickCount() + (DWORD)(seconds * 1000);
    while (label != NULL && IsWindow(label) &&
           (LONG)(GetTickCount() - until) < 0) {
      text[0] = 0;
      GetWindowTextW(label, text, 256);
      if (wcsncmp(text, making, 3) == 0) break;
      Sleep(5);
    }
    Sleep(100);
  }
  thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE,
                      GetWindowThreadProcessId(form, NULL));
  if (thread != NULL) SuspendThread(thread);
  GetClientRect(form, &client);
  GetWindowRect(form, &outer);
  text[0] = 0;
  if (label != NULL) {
    RECT place;
    GetWindowTextW(label, text, 256);
    GetWindowRect(label, &place);
    MapWindowPoints(NULL, form, (POINT *)&place, 2);
    printf("label-place %ld %ld %ld %ld\n", place.left, place.top,
           place.right - place.left, place.bottom - place.top);
  }
  printf("client %ld %ld\n", client.right - client.left,
         client.bottom - client.top);
  printf("window %ld %ld %ld %ld\n", outer.left, outer.top,
         outer.right - outer.left, outer.bottom - outer.top);
  printf("label ");
  print_utf8(text);
  fflush(stdout);
  wait_for_file(release, seconds);
  if (thread != NULL) {
    ResumeThread(thread);
    CloseHandle(thread);
  }
  return 0;
}

static int lock(const char *file, double seconds, const char *release) {
  HANDLE held = CreateFileA(file, GENERIC_READ, 0, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (held == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "cannot open %s: error %lu\n", file, GetLastError());
    return 1;
  }
  printf("locked\n");
  fflush(stdout);
  wait_for_file(release, seconds);
  CloseHandle(held);
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "error-box") == 0)
    return error_box(atof(argv[2]));
  if (argc == 4 && strcmp(argv[1], "dialog") == 0)
    return dialog(atof(argv[2]), argv[3]);
  if (argc == 5 && strcmp(argv[1], "lock") == 0)
    return lock(argv[2], atof(argv[3]), argv[4]);
  fprintf(stderr,
          "usage: window_probe error-box SECONDS | dialog SECONDS FILE |"
          " lock FILE SECONDS RELEASE_FILE\n");
  return 2;
}
