/* The public header compiles as C and the library links and runs from C. */
#include <stdio.h>

#include "zenkode.h"

int main(void) {
  static const char text[] = "\x82\xA0\x82\xA2"; /* two hiragana, Shift_JIS */
  unsigned short wide[8];
  int length = 0;
  int failures = 0;
  if (GetZenkodeVersion() != 122) ++failures;
  if (_getsjis(text, &length) != 0x82A0u || length != 2) ++failures;
  if (SjisToUnicode(NULL, text, 0) != 2) ++failures;
  if (SjisToUnicode(wide, text, 8) != 2 || wide[0] != 0x3042 || wide[2] != 0)
    ++failures;
  if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
  return failures == 0 ? 0 : 1;
}
