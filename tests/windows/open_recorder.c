/* Stand-in for the program the system opens ".html" files with: notes the
 * file it was asked to open in "opened.txt" beside itself, one line per
 * start, and ends. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(int argc, char **argv) {
  char path[MAX_PATH + 16];
  DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
  char *slash;
  FILE *record;
  if (length == 0 || length >= MAX_PATH) return 2;
  slash = strrchr(path, '\\');
  strcpy(slash != NULL ? slash + 1 : path, "opened.txt");
  record = fopen(path, "a");
  if (record == NULL) return 2;
  fprintf(record, "%s\n", argc > 1 ? argv[1] : "");
  fclose(record);
  return 0;
}
