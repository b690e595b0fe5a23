// The bytes the program writes around the pages in temp.html, as the tests
// expect them (the output stream turns each LF into CR LF).
#ifndef HARVELLE_TESTS_PAGE_FORMAT_H
#define HARVELLE_TESTS_PAGE_FORMAT_H

#include <string>

namespace harvelle::testing {

// "<html><head><title>IEキャッシュ文書</title></head><body>" in Shift_JIS.
inline const std::string Header =
    "<html><head><title>IE\x83\x4C\x83\x83\x83\x62\x83\x56\x83\x85\x95\xB6"
    "\x8F\x91</title></head><body>";
inline const std::string Footer = "</body></html>\r\n";
// What follows every line of a page.
inline const std::string LineEnd = "<BR>\r\r\n";

}  // namespace harvelle::testing

#endif  // HARVELLE_TESTS_PAGE_FORMAT_H
