#pragma once
#include <QByteArray>
#include <QByteArrayView>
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
// any file read and written unchanged comes back byte for byte, except the CP932 characters
// that have two forms, which are written in the one form Windows writes.

// What a decode could not read as characters.
struct DecodeReport {
    qsizetype undecodedBytes = 0; // bytes kept as byte markers
    qsizetype nulBytes = 0;       // 0x00 bytes
};

QString fromAnsi(QByteArrayView bytes);
QString fromAnsi(QByteArrayView bytes, DecodeReport *report);

// The marker that stands for an undecodable byte, and back. U+10FF00-U+10FFFF are private-use
// code points that no CP932 text produces (and that a UTF-8 decode never yields).
constexpr char32_t kFirstByteMarker = 0x10FF00;
constexpr char32_t byteMarker(unsigned char byte) { return kFirstByteMarker + byte; }
constexpr bool isByteMarker(char32_t c) { return c >= kFirstByteMarker && c <= 0x10FFFF; }

// Whether bytes with this report look like a text rather than a binary file: no NUL byte, and
// undecodable bytes only as strays, that is fewer than 8 of them or at most 1 % of the file.
bool looksLikeText(const DecodeReport &report, qsizetype totalBytes);

enum class Unencodable { QuestionMark, CharacterReference };
// QuestionMark writes "?" for a character the code page has no form for, as Windows does;
// CharacterReference writes an HTML character reference such as "&#x1F600;".
// A lone surrogate is unencodable too ("?", or the reference of U+FFFD). NUL stays NUL.
QByteArray toAnsi(QStringView text);   // QuestionMark
QByteArray toAnsi(QStringView text, Unencodable mode);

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
// One pass over the text. Byte markers and NUL are encodable.
UnencodableScan findUnencodable(QStringView text, int limit = 5);

// Name of the codec in use, as Qt/ICU knows it (for example "windows-31j").
QString ansiCodecName();

// Picks the codec again from the environment (start-up does this once; tests call it
// after changing TAGLOOM_CODEPAGE). An unknown name is reported on stderr and CP932 is used.
void reloadAnsiCodec();

} // namespace platform
