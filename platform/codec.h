#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

namespace platform {

// The one "ANSI code page" of the program: CP932 unless TAGLOOM_CODEPAGE names another.
// Every file the program reads or writes as text goes through these functions.
//
// Nothing read is lost: a byte that is not part of a character of the code page (a stray or
// truncated lead byte, 0x80, 0xA0, 0xFD-0xFF, an unassigned pair, invalid UTF-8) is kept in the
// text as the byte marker U+10FF00 + byte, and written back as that byte. With CP932 and UTF-8
// any file read and written unchanged comes back byte for byte; the CP932 characters that have
// two forms (NEC row 13, the IBM extensions and the NEC-selected ones) come back in the form the
// file used when the forms it read are given back to the encoder, and in the one form Windows
// writes otherwise.

// What a decode could not read as characters.
struct DecodeReport {
    qsizetype undecodedBytes = 0; // bytes kept as byte markers
    qsizetype nulBytes = 0;       // 0x00 bytes
};

QString fromAnsi(QByteArrayView bytes);
QString fromAnsi(QByteArrayView bytes, DecodeReport *report);

// Which form a file used of each CP932 character it holds in a form other than the one Windows
// writes: the lead and trail bytes (the first one met). Empty for the other code pages.
struct CharacterForms {
    QHash<char16_t, quint16> used;
};
enum class TwoForms {
    Read,   // a pair of a character with two forms reads as the character
    AsBytes // ... stays two byte markers when it is not the form Windows writes (a file that is not text)
};
// forms, when given, is filled with the forms the bytes used.
QString fromAnsi(QByteArrayView bytes, DecodeReport *report, CharacterForms *forms, TwoForms twoForms = TwoForms::Read);

// The marker that stands for an undecodable byte, and back.
constexpr char32_t kFirstByteMarker = 0x10FF00;
constexpr char32_t byteMarker(unsigned char byte) { return kFirstByteMarker + byte; }
constexpr bool isByteMarker(char32_t c) { return c >= kFirstByteMarker && c <= 0x10FFFF; }

// A byte marker in the text always stands for a byte of the file, and nothing else becomes one.
// A real character U+10FF00-U+10FFFF (read from a file whose encoding holds it, or come from
// outside) is held as its literal: the one unpaired unit 0xDE00 + (code point - 0x10FF00). No
// decoder yields an unpaired surrogate, so an unpaired 0xDExx is always and only that character;
// it is written as that character where the code page can write it. (Unpaired 0xDC00-0xDCFF
// belong to the editor widget and mean nothing here.)
constexpr char16_t kFirstReservedLiteral = 0xDE00;
constexpr bool isReservedLiteral(char16_t unit) { return unit >= kFirstReservedLiteral && unit <= 0xDEFF; }
constexpr char16_t reservedLiteral(char32_t c) { return char16_t(kFirstReservedLiteral + (c - kFirstByteMarker)); }
constexpr char32_t literalCodePoint(char16_t unit) { return kFirstByteMarker + (unit - kFirstReservedLiteral); }

// Whether the unit at i of text is a literal, that is a 0xDExx not paired with a high surrogate before it.
inline bool isLiteralAt(QStringView text, qsizetype i)
{
    return isReservedLiteral(text[i].unicode()) && (i == 0 || !text[i - 1].isHighSurrogate());
}

// Text that comes from outside the document (another program's clipboard, a drop, an input
// method, a find field): a character U+10FF00-U+10FFFF becomes its literal, an unpaired
// surrogate U+FFFD; the rest stays. Gives the text itself when nothing changes.
QString outsideText(QString text);
// Text going out to another program (clipboard, drag): each literal becomes its character
// again; byte markers go as the characters U+10FF00 + byte that they are.
QString textForOutside(QString text);
// The decoded text of another file (a CSV file, a word list) as the document takes it: its
// byte markers stand for bytes of that file, not of the document, so they become literals;
// its literals are real characters and stay. The same as outsideText(textForOutside(decoded)).
QString outsideFileText(QString decoded);

// The strict UTF-8 decoding of the codec, whatever the code page: invalid bytes are kept as byte
// markers, U+FEFF is a character wherever it stands (a file's byte order mark is the caller's).
QString fromUtf8(QByteArrayView bytes, DecodeReport *report = nullptr);

// Whether bytes with this report look like a text rather than a binary file: no NUL byte, and
// undecodable bytes only as strays, that is fewer than 8 of them or at most 1 % of the file.
bool looksLikeText(const DecodeReport &report, qsizetype totalBytes);

enum class Unencodable { QuestionMark, CharacterReference, JavaScriptEscape, CssEscape };
// QuestionMark writes "?" for a character the code page has no form for, as Windows does;
// CharacterReference writes an HTML character reference such as "&#x1F600;"; JavaScriptEscape
// "\uD55C" (a character beyond U+FFFF as its two UTF-16 units, "\uD83D\uDE00"); CssEscape
// "\D55C " (hex digits and one blank, which ends them).
// A lone surrogate is unencodable too ("?", or the reference of U+FFFD); a literal is its
// character (CP932 cannot write it: "?" or "&#x10FF41;"). NUL stays NUL.
QByteArray toAnsi(QStringView text);   // QuestionMark
QByteArray toAnsi(QStringView text, Unencodable mode);
// The same, writing each character with two forms in the form forms holds for it, if any.
QByteArray toAnsi(QStringView text, Unencodable mode, const CharacterForms *forms);

// A character toAnsi cannot write: offset in the text (UTF-16 units); line and column 1-based,
// columns counting characters (a surrogate pair is one). A line ends at CR LF, LF or a lone CR.
struct UnencodableChar {
    qsizetype offset;
    int line;
    int column;
    char32_t character;
};
struct UnencodableScan {
    QList<UnencodableChar> first; // the first ones, at most the limit asked for
    qsizetype count = 0;          // all of them, in characters
};
// One pass over the text; it agrees with toAnsi character by character. Byte markers and NUL
// are encodable; a literal is reported as its character.
UnencodableScan findUnencodable(QStringView text, int limit = 5);

// What toAnsi writes for c in that mode (ASCII): "?", "&#x1F600;", "\uD83D\uDE00", "\1F600 ".
// A lone surrogate is the reference of U+FFFD in HTML and CSS, and itself in JavaScript.
QByteArray unencodableText(char32_t c, Unencodable mode);

// Name of the codec in use, as Qt/ICU knows it (for example "windows-31j").
QString ansiCodecName();

// Picks the codec again from the environment (start-up does this once; tests call it
// after changing TAGLOOM_CODEPAGE). An unknown name, or a code page that does not write ASCII
// as ASCII (UTF-16, UTF-32, EBCDIC), is reported on stderr and CP932 is used.
void reloadAnsiCodec();

// Which of the codec's own kinds the code page is: a Shift_JIS one and UTF-8 keep every byte by
// the codec's own tables and rules; any other goes through Qt/ICU.
enum class CodePageKind { ShiftJis, Utf8, Other };
CodePageKind ansiCodecKind();

// CP932 (windows-31j) and UTF-8 with the codec's rules, whatever the code page: for files that
// are in them when the program's code page is another (see textencoding.h).
QString fromCp932(QByteArrayView bytes, DecodeReport *report, CharacterForms *forms,
                  TwoForms twoForms = TwoForms::Read);
QByteArray toCp932(QStringView text, Unencodable mode, const CharacterForms *forms);
UnencodableScan findUnencodableCp932(QStringView text, int limit = 5);
QByteArray toUtf8(QStringView text, Unencodable mode);

} // namespace platform
