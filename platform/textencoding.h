#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

#include "codec.h"

// The encoding of each document: found when the file is read, kept with the document, and used
// again to write it. The program's own files (set.ini, History.dat, word lists, the side
// editors' files) stay in the program's code page (codec.h).
//
// Every encoding keeps every byte: what does not read as a character, or would not be written
// back as the same bytes, is kept as byte markers (codec.h), so that a file read and written
// unchanged comes back byte for byte whatever it is, a wrong guess included. Only the CP932
// characters with two forms need the CharacterForms of the read to come back in their form.
namespace platform {

enum class Encoding : quint8 {
    ShiftJis,  // CP932: the program's code page when that is a Shift_JIS one, else windows-31j
    Utf8,
    Utf16LE,
    Utf16BE,
    Utf32LE,
    Utf32BE,
    EucJp,
    Iso2022Jp,
    CodePage   // the program's code page when TAGLOOM_CODEPAGE names one that is none of the above
};

// An encoding and whether the file has (or is to be written with) a byte order mark. The mark
// is not part of the text.
struct TextEncoding {
    Encoding encoding = Encoding::ShiftJis;
    bool byteOrderMark = false;
    friend bool operator==(const TextEncoding &, const TextEncoding &) = default;
};

// The program's code page as a text encoding: what new documents and pure ASCII files get.
TextEncoding programEncoding();

// For the status bar: "Shift_JIS", "UTF-8", "EUC-JP", "ISO-2022-JP", "UTF-16LE", ...
QString encodingName(Encoding encoding);
// The same with the byte order mark named: "UTF-8 (BOM 付き)".
QString displayName(TextEncoding encoding);
// The name to put in <meta charset="…"> (and to compare with what a page declares).
QByteArray charsetName(Encoding encoding);
// The encoding a charset label stands for, as browsers read labels (trimmed, any letter case):
// "sjis", "windows-31j", "x-euc-jp", "utf8", "utf-16" (= UTF-16LE)...; nothing for an unknown
// label or one of an encoding the program does not read.
std::optional<Encoding> encodingForLabel(QByteArrayView label);
// Whether the encoding writes ASCII as ASCII bytes (all but UTF-16 and UTF-32).
bool isAsciiCompatible(Encoding encoding);

// ---- detection

enum class DetectedBy {
    ByteOrderMark,
    Declaration,      // <meta charset>, <meta http-equiv="Content-Type">, <?xml encoding?>, @charset
    Utf8Bytes,        // strictly valid UTF-8 with at least one multibyte character
    JapaneseSniffing, // CP932, EUC-JP or ISO-2022-JP by what the bytes read as
    Default           // none of these: the program's code page (pure ASCII files too)
};

enum class Declaration {
    None,         // the file declares nothing
    Followed,     // it declares the encoding it was read in
    Contradicted, // it declares Shift_JIS, EUC-JP or ISO-2022-JP but is UTF-8 (see detectEncoding)
    Unsupported   // it declares an encoding the program does not read; detection went on without it
};

struct Detection {
    TextEncoding encoding;
    DetectedBy by = DetectedBy::Default;
    Declaration declaration = Declaration::None;
    QByteArray declaredLabel;          // the label as the file has it, when it declares one
    std::optional<Encoding> declared;  // what that label stands for, when the program reads it
};

// The first that applies decides:
// 1. a byte order mark (UTF-8, UTF-16LE/BE, UTF-32LE/BE; FF FE 00 00 is UTF-32LE);
// 2. a declaration in the first 1,024 bytes found as browsers prescan (comments skipped, a meta
//    declaring UTF-16 meaning UTF-8), else an XML declaration or a CSS @charset at the start;
//    a declared Shift_JIS, EUC-JP or ISO-2022-JP that does not decode cleanly while the file is
//    strictly valid UTF-8 with multibyte characters loses to 3 (Declaration::Contradicted);
// 3. strictly valid UTF-8 with at least one multibyte character;
// 4. only 7-bit bytes with an ISO-2022-JP escape: ISO-2022-JP; else whichever of CP932 and
//    EUC-JP decodes cleanly, and when both do the one whose text reads more like Japanese;
// 5. the program's code page.
// It looks at a bounded part of the file where it can; readText decodes what it looked at once.
Detection detectEncoding(QByteArrayView bytes);

// ---- decoding and encoding

struct DecodedText {
    QString text;              // the line ends as the file has them
    bool byteOrderMark = false; // the file started with the encoding's mark (not in text)
    DecodeReport report;       // bytes kept as markers (a UTF-16 unit that is no character: 2)
    CharacterForms forms;      // ShiftJis: the forms to give back to encodeText
};

// Decodes bytes in one encoding; a leading byte order mark of that encoding is taken off and
// reported. twoForms as for fromAnsi (ShiftJis only).
DecodedText decodeText(QByteArrayView bytes, Encoding encoding, TwoForms twoForms = TwoForms::Read);

// Writes text in the encoding, with the byte order mark when encoding says so. Byte markers are
// their bytes, literals their characters; what the encoding cannot write is written as mode
// says, in the encoding (UTF-16 "?" is 3F 00). forms: those of the read (ShiftJis).
QByteArray encodeText(QStringView text, TextEncoding encoding, Unencodable mode = Unencodable::QuestionMark,
                      const CharacterForms *forms = nullptr);

// The characters encodeText cannot write in that encoding, as findUnencodable (codec.h) reports
// them. For UTF-8, UTF-16 and UTF-32 only a lone surrogate that is no literal.
UnencodableScan findUnencodable(QStringView text, Encoding encoding, int limit = 5);

// ---- line ends

enum class LineEnd : quint8 { CrLf, Lf, Cr };
enum class LineEndStyle { None, CrLf, Lf, Cr, Mixed };

QByteArrayView lineEndText(LineEnd end); // "\r\n", "\n", "\r"

// The line ends of a text. The editor holds one break a line; this says what each break was in
// the file, so that it is written back so: every break common, or for a mixed file each in
// turn from ends. A break beyond the list (a new line) takes common.
struct LineEnds {
    LineEnd common = LineEnd::CrLf; // the most common one (CR LF, then LF, then CR on a tie)
    bool mixed = false;
    bool any = false;               // the text had a line end at all
    QByteArray ends;                // mixed only: one LineEnd (as a byte) a line break, in order

    LineEndStyle style() const;
    // An edit at line (0-based) took out the breaks ending lines line .. line+removed-1 and put
    // inserted new ones there: the line after a new break keeps the end its text had.
    void edit(qsizetype line, qsizetype removed, qsizetype inserted);
    friend bool operator==(const LineEnds &, const LineEnds &) = default;
};

// A line ends at CR LF, LF or a lone CR. A text without any gets CR LF for its new lines.
LineEnds analyzeLineEnds(QStringView text);
// The text with each of its breaks (CR LF, LF or a lone CR, as the editor gives them) written
// as ends says.
QString withLineEnds(QStringView text, const LineEnds &ends);

// ---- a whole file

struct TextFile {
    QString text;           // the line ends as in the file (see isText)
    TextEncoding encoding;
    Detection detection;    // how the encoding was found (readText(bytes) only)
    DecodeReport report;
    CharacterForms forms;
    LineEnds lineEnds;
    bool isText = true;     // looksLikeText; when false, a lone CR or LF is kept as byte markers
                            // (so only CR LF are line breaks) and no CP932 form is read as
                            // another's character, so that the file is written back as it was
};

// Detects the encoding and decodes, once where it can.
TextFile readText(QByteArrayView bytes);
// Decodes in the encoding asked for (a file opened again in another encoding).
TextFile readText(QByteArrayView bytes, Encoding encoding);
// The bytes to write: the editor's text with the file's line ends put back, in its encoding.
QByteArray writeText(QStringView editorText, TextEncoding encoding, const LineEnds &lineEnds,
                     Unencodable mode = Unencodable::QuestionMark, const CharacterForms *forms = nullptr);

} // namespace platform
