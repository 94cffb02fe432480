#pragma once
#include <QString>

// The Japanese character conversions of the edit menu, applied to the selected text.
// They behave like LCMapString on a Japanese system; the width conversions may change
// the length of the text, because a voiced kana is one character in full width and two
// (kana and mark) in half width.
namespace editor {

// 全角: ASCII, the blank and half-width katakana to their full-width forms.
QString toFullWidth(const QString &text);
// 半角: the reverse of toFullWidth; kana with no half-width form stay as they are.
QString toHalfWidth(const QString &text);
// Hiragana to katakana.
QString toKatakana(const QString &text);
// Katakana to hiragana; katakana with no hiragana counterpart in CP932 (ヴ, ヵ, ヶ and the
// half-width ones) stay as they are.
QString toHiragana(const QString &text);

} // namespace editor
