// Reduction of one cached page to its text in Shift_JIS.
#ifndef HARVELLE_PAGE_TEXT_H
#define HARVELLE_PAGE_TEXT_H

#include <string>
#include <string_view>

#include "kanji_converter.h"

namespace harvelle {

// The whole page text (its lines, each followed by CR LF) brought to
// Shift_JIS, stripped of its tags and compacted. The page is converted
// first: tags and blanks can only be found reliably once the bytes are
// known to be Shift_JIS (in ISO-2022-JP the bytes of a character may be
// '<' or '>', in UTF-8 and EUC-JP a byte may look like a Shift_JIS lead
// byte, and decoding can itself produce '<').
std::string ExtractText(const TKanjiConverter& KanjiConverter,
                        std::string Text);

// Asks the library which encoding the text is in and converts ISO-2022-JP,
// EUC-JP, UCS-2, UTF-8 and UTF-7 to Shift_JIS; any other text, and a text
// the library cannot convert, comes back unchanged. A text that begins with
// a UTF-8 byte-order mark is UTF-8, and the mark is dropped.
std::string ToShiftJis(const TKanjiConverter& KanjiConverter, std::string Text);

// Removes every tag: a '<' opens a tag that ends at the first '>' met at
// depth 0 (a '<' inside raises the depth, a '>' lowers it again); an
// unclosed tag runs to the end of the text. Byte by byte, in one pass.
std::string RemoveTags(std::string_view Text);

// Merges each run of line breaks into its last byte (a run at the very end
// stays as it is), then removes blanks, tabs, '<', '>' and ideographic
// spaces (81 40) wherever they begin a character. One pass per step.
std::string CompactText(std::string_view Text);

}  // namespace harvelle

#endif  // HARVELLE_PAGE_TEXT_H
