/*
 * zenkode - Kanji code conversion routines with JIS X 0213:2000 support.
 *
 * Plain C functions over caller-owned buffers. The library keeps no state,
 * allocates nothing and may be called from any number of threads at once.
 *
 * Texts are terminated: a byte text ends at its first 0x00 byte, a UCS-2
 * text (16-bit little-endian code units) at its first 0 unit. Only
 * GetKanjiCodeType takes a length.
 *
 * The string converters share one buffer protocol, (out, in, size):
 *   - out == NULL measures: the result is the number of output units the
 *     whole conversion needs, terminator not included; size is ignored.
 *   - otherwise size is the capacity of out in output units (bytes for byte
 *     output, code units for UCS-2 output), terminator included. The result
 *     is the count of units written before the terminator, or -1 when the
 *     buffer was too small. After -1 the buffer holds every piece (one
 *     character, one escape sequence, ...) that fitted whole; it is
 *     terminated only when the piece that did not fit would have ended
 *     exactly one unit short of the end.
 *   - so converting into (measured + 1) units always succeeds. size 0
 *     stores nothing and gives -1; 0xFFFFFFFF works as "unlimited".
 * The UTF-7 routines deviate slightly; see their comments.
 *
 * Sizing a buffer without measuring: the output never exceeds the bound
 * below, so a buffer of bound + 1 units converts in one pass and the
 * measuring pass is needed only to avoid the unused room. n is the length
 * of the input before its terminator, in input units (bytes; UCS-2 code
 * units for the converters that read UCS-2); the bound counts output units,
 * terminator not included; divisions round down, and an empty input gives
 * 0 (but "+-" from _utf7encode).
 *
 *   converter                           bound     reached by
 *   SjisToUnicode                       n         ASCII
 *   UTF8ToUnicode                       n         ASCII
 *   UTF7ToUnicode                       n         direct characters
 *   Iso2022jpToSjis                     n         ASCII
 *   EucToSjis                           n + 1     a lead byte before the
 *                                                 terminator: 2 bytes
 *   UnicodeToSjis                       2n        double-byte characters
 *   X0201ToX0208Kana                    2n        half-width katakana
 *   WinsjisToSzenkode                   2n        half-width katakana
 *   SjisToEuc                           2n + 1    half-width katakana, and a
 *                                                 plane-2 lead byte before
 *                                                 the terminator: 3 bytes
 *   UnicodeToUTF8                       3n        units from U+0800
 *   UnicodeToUTF7, UnicodeToUTF7Strict,
 *   _utf16toutf7                        3n + 2    one-unit runs ("+MEI-")
 *                                                 between direct characters
 *   SjisToIso2022jp3Strict,
 *   SjisToIso2022jp3Compatible,
 *   _sjis2iso2022jp modes other than 0  (9n + 1) / 2
 *                                                 half-width katakana (ESC $ B
 *                                                 and 2 bytes) and ASCII
 *                                                 (ESC ( B and 1) by turns
 *   SjisToIso2022jp3,
 *   _sjis2iso2022jp mode 0              5n + 1    the same under ESC $ ( O;
 *                                                 5n for an even n
 *   _utf7encode (n units)               2 + (8n + 2) / 3, always exactly
 *   _utf7decode (n bytes from the '+')  n / 2     "+-"; a run of digits
 *                                                 gives about 3n / 8
 */
#ifndef ZENKODE_H
#define ZENKODE_H

#if defined(_WIN32) && !defined(_WIN64)
#define ZENKODE_CALL __stdcall
#else
#define ZENKODE_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results of GetKanjiCodeType. */
#define KC_ASCII 0x0000
#define KC_JIS 0x0100
#define KC_SJIS 0x0200
#define KC_EUC 0x0400
#define KC_UNICODE 0x0800
#define KC_UTF8 0x0801
#define KC_UTF7 0x0802
#define KC_UNKNOWN 0x1000
#define KC_BINARY 0x2000

/* Classes returned by _isszenkode; exactly one per code, 0 for none. */
#define SJC_X0208_KANJI1 0x01   /* 0x889F-0x9872: JIS X 0208 level 1 kanji */
#define SJC_X0208_KANJI2 0x02   /* 0x989F-0xEAA4: JIS X 0208 level 2 kanji */
#define SJC_X0213_KANJI3 0x04   /* plane-1 kanji added by JIS X 0213:2000 */
#define SJC_X0213_KANJI4 0x08   /* plane 2 (0xF040-0xFCF4) */
#define SJC_X0208_NONKANJI 0x10 /* rows 1-13, assigned in JIS X 0208 */
#define SJC_X0213_NONKANJI 0x40 /* rows 1-13, added by JIS X 0213:2000 */
#define SJC_UNASSIGNED 0x1000   /* rows 1-13, unassigned in JIS X 0213:2000 */
/* A class with any of these bits is a JIS X 0208 character. */
#define SJC_X0208_MASK 0x13

/* 16-bit code arguments travel in the low 16 bits of an unsigned int and
 * 16-bit results are returned the same way (the high bits are 0). */

/* Always 122: version 1.22 times 100. */
int ZENKODE_CALL GetZenkodeVersion(void);

/* Classifies the first `length` bytes of text as one of the KC_* code
 * types. Looking for escape sequences and UTF-8 it may read the bytes at
 * positions length and length + 1, but never past a 0x00: pass a text whose
 * terminator lies at position length - 1 or later, or make both readable. */
int ZENKODE_CALL GetKanjiCodeType(const char *text, int length);

/* --- Shift_JIS character primitives -------------------------------------
 * An SJIS code is the byte value of a single-byte character, or
 * lead * 0x100 + trail. A JIS code is row * 0x100 + cell (0x21-0x7E each)
 * on plane 1 or 2. */

/* Class of a double-byte code (SJC_*), 0 for none. */
int ZENKODE_CALL _isszenkode(unsigned int code);
/* 1 if the JIS X 0208 kanji must not be sent as JIS X 0208 by the strict
 * ISO-2022-JP-3 encoder, else 0. */
int ZENKODE_CALL _isx0208pullout(unsigned int code);
/* Reads the character at p; *length (required) receives 1 or 2. Half-width
 * katakana are widened, merging a following sound mark where a combined
 * form exists. 0 at the terminator. A lead byte directly before the
 * terminator gives lead * 0x100 with length 2: stop after it. */
unsigned int ZENKODE_CALL _getsjis(const char *p, int *length);
/* Double-byte SJIS code to JIS code; *plane (optional) receives 1 or 2. */
unsigned int ZENKODE_CALL _sjis2jis(unsigned int code, int *plane);
/* JIS code on plane 2 (plane == 2) or plane 1 (any other value) to SJIS
 * code; 0 for a plane-2 row that Shift_JIS cannot hold. */
unsigned int ZENKODE_CALL _jis2sjis(unsigned int code, int plane);
/* SJIS code to UCS-2: U+3013 for a well-formed code without a mapping, 0
 * for a code that is not Shift_JIS. */
unsigned int ZENKODE_CALL _sjis2unicode(unsigned int code);
/* UCS-2 code unit to SJIS code, 0 for none. */
unsigned int ZENKODE_CALL _unicode2sjis(unsigned int unit);
/* Stores code at out (1 or 2 bytes, '?' for 0; no terminator) and returns
 * the byte count. out may be NULL to measure. */
int ZENKODE_CALL _setmbyte(char *out, unsigned int code);
/* JIS X 0212 kanji to its JIS X 0213 SJIS code, 0 for none. */
unsigned int ZENKODE_CALL _x0212_2sjis(unsigned int code);

/* --- UTF-8 character routines ------------------------------------------- */

/* Decodes the UTF-8 sequence at p; *length (optional) receives 1-6, the
 * length its lead byte announces. 0xFFFF for a sequence longer than 3 bytes
 * (its other bytes are not read). The bytes after the lead are taken as
 * continuation bytes whatever they are, but reading stops at a 0x00: it and
 * any byte the sequence would still take count as zero bits, so C3 00 gives
 * U+00C0 and a three-byte lead before a 0x00 (E3 00) gives U+3000. */
unsigned int ZENKODE_CALL _utf8toucs2(const char *p, int *length);
/* Encodes unit as 1-3 UTF-8 bytes at out (room for 4), stores a 0x00 byte
 * after them and returns their number. */
int ZENKODE_CALL _ucs2toutf8(char *out, unsigned int unit);

/* --- UTF-7 inner routines ------------------------------------------------ */

/* Encodes n units (none when n <= 0) as one '+'...'-' run, the last digit
 * filled with zero bits. With out given and size < 2 the result is -1 at
 * once; the '-' and its terminator are stored only when both fit, otherwise
 * -1 and the output (the '+' and the digits that fitted) is not
 * terminated. Exactly n units are read. */
int ZENKODE_CALL _utf7encode(char *out, const unsigned short *units,
                             unsigned int size, int n);
/* Decodes the '+' sequence at in; *consumed (optional) receives the bytes
 * used. Not at '+': 0 units, 0 bytes. "+-" gives '+'. Otherwise the base64
 * digits that follow, and a '-' closing them, are used; the first other
 * byte (the terminator too) is left to the caller, so "+ x" gives nothing
 * and uses 1 byte. Each digit is read with the byte after it, taken as zero
 * bits when that is no digit: "+AB-" gives U+0010. Bits left over and an odd
 * byte at the end are dropped. Standard buffer protocol. */
int ZENKODE_CALL _utf7decode(unsigned short *out, const char *in,
                             unsigned int size, int *consumed);
/* UCS-2 to UTF-7. Only the low byte of strict counts: non-zero encodes the
 * optional direct characters too (! " # $ % & * ; < = > [ ] ^ _ ` { | }),
 * while '@' stays direct. Every run is closed by '-'. A run is one piece
 * that _utf7encode fits into the room left: one that does not fit leaves
 * '+' and the digits that fitted, unterminated, and the result is -1. */
int ZENKODE_CALL _utf16toutf7(char *out, const unsigned short *in,
                              unsigned int size, int strict);

/* --- String converters --------------------------------------------------- */

/* Shift_JIS to ISO-2022-JP-3. mode 0 (plain) puts all of plane 1 under
 * ESC $ ( O; 1 (strict) puts JIS X 0208 under ESC $ B except the kanji
 * that _isx0208pullout lists; 2 (compatible), and any other value, puts all
 * of JIS X 0208 under ESC $ B. Escapes are written only on a change, ESC
 * ( B before every byte 0x7F or below, and no closing ESC ( B. Bytes 0x80,
 * 0xA0, 0xFD-0xFF and a lead byte without a valid trail byte (also one
 * before the terminator) pass as single bytes and keep the designation. */
int ZENKODE_CALL _sjis2iso2022jp(char *out, const char *in, unsigned int size,
                                 int mode);

/* A byte that is not Shift_JIS (0x80, 0xA0, 0xFD-0xFF, a lead byte with a
 * bad trail byte, a lead byte before the terminator) gives a 0 unit that is
 * counted like any other; a lead byte before the terminator is the last. */
int ZENKODE_CALL SjisToUnicode(unsigned short *out, const char *in,
                               unsigned int size);
int ZENKODE_CALL UnicodeToSjis(char *out, const unsigned short *in,
                               unsigned int size);
int ZENKODE_CALL SjisToIso2022jp3(char *out, const char *in, unsigned int size);
int ZENKODE_CALL SjisToIso2022jp3Strict(char *out, const char *in,
                                        unsigned int size);
int ZENKODE_CALL SjisToIso2022jp3Compatible(char *out, const char *in,
                                            unsigned int size);
/* Reads ESC ( B, ESC ( J, ESC ( I, ESC $ @, ESC $ B, ESC $ ( O, ESC $ ( P
 * and ESC $ ( D, and SO/SI between the two JIS X 0201 sets; other escapes
 * and bytes are copied. In a double-byte set a pair takes its second byte
 * whatever it is, a terminator there ending the text; a pair without a
 * Shift_JIS code (also one whose code would hold a 0x00 byte) gives '?'. */
int ZENKODE_CALL Iso2022jpToSjis(char *out, const char *in, unsigned int size);
/* Shift_JIS to EUC-JP, plane 2 behind SS3 (0x8F), which is a piece of its
 * own: a buffer that is too small may end with it. Half-width katakana
 * arrive widened, so SS2 is never written. A lead byte before the
 * terminator is converted with that 0x00 as its trail and is the last
 * character (81 alone gives 81 00). */
int ZENKODE_CALL SjisToEuc(char *out, const char *in, unsigned int size);
/* EUC-JP to Shift_JIS. SS2 gives the single byte; SS3 with a row byte
 * 0xB0-0xED is JIS X 0212 (its JIS X 0213 code, '?' for none), any other
 * row byte plane 2. Second bytes are masked to 7 bits, not checked. A
 * character cut short by the terminator takes the 0x00 as its last byte
 * and is the last; SS3 directly before the terminator gives '?'. */
int ZENKODE_CALL EucToSjis(char *out, const char *in, unsigned int size);
/* Widens half-width katakana, merging a following sound mark where a
 * combined form exists; everything else is copied. A lead byte before the
 * terminator is written with a 0x00 after it and is the last. */
int ZENKODE_CALL X0201ToX0208Kana(char *out, const char *in, unsigned int size);
/* Code page 932 to Shift_JIS with the JIS X 0213 codes: 0x8790-0x879C and
 * the IBM extensions 0xED40-0xEEFC and 0xFA40-0xFC4B become the code of the
 * same character ('?' where JIS X 0213 lacks it); half-width katakana are
 * widened. A lead byte before the terminator is written with a 0x00 after
 * it and is the last, also where its number lies in a range (EE 00). */
int ZENKODE_CALL WinsjisToSzenkode(char *out, const char *in,
                                   unsigned int size);
int ZENKODE_CALL UnicodeToUTF8(char *out, const unsigned short *in,
                               unsigned int size);
/* Ends at a decoded value of 0 (an overlong C0 80 too). Sequences of 4-6
 * bytes give '?'. A sequence cut short by the terminator gives its
 * character as _utf8toucs2 reads it, unless that is 0, and is the last:
 * 41 E3 81 00 gives U+0041 U+3040, E3 00 gives U+3000, C0 00 nothing. */
int ZENKODE_CALL UTF8ToUnicode(unsigned short *out, const char *in,
                               unsigned int size);
int ZENKODE_CALL UnicodeToUTF7(char *out, const unsigned short *in,
                               unsigned int size);
int ZENKODE_CALL UnicodeToUTF7Strict(char *out, const unsigned short *in,
                                     unsigned int size);
/* -1 also for a byte UTF-7 forbids outside a '+' run (0x80 and above, '\',
 * '~', control characters), in the measuring pass too. Runs are decoded by
 * _utf7decode with the room left. The terminator is stored only when the
 * count is below size; after -1 the units that fitted may be followed by the
 * terminator a run stored after its own units, never by another. */
int ZENKODE_CALL UTF7ToUnicode(unsigned short *out, const char *in,
                               unsigned int size);

#ifdef __cplusplus
}
#endif

#endif /* ZENKODE_H */
