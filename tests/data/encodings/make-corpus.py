#!/usr/bin/env python3
# Writes the encoding corpus: small files, each named by what it is. Run from this folder.
# Only characters with one form in CP932 are used, so Python's codecs agree with Windows here.
import codecs

def write(name, data):
    with open(name, 'wb') as f:
        f.write(data)

sjis = lambda s: s.encode('cp932')
euc = lambda s: s.encode('euc_jp')
u8 = lambda s: s.encode('utf-8')

body = '<p>日本語のテキストです。カタカナも。</p>'
write('utf8-bom.html', codecs.BOM_UTF8 + u8('<html>\r\n' + body + '\r\n</html>\r\n'))
write('utf8-plain-lf.html', u8('<html>\n' + body + '\n</html>\n'))
write('utf8-meta-charset.html', u8('<meta charset=utf-8>\n' + body + '\n'))
write('utf8-meta-UTF8-quoted.html', u8('<META CHARSET="UTF8">\n' + body + '\n'))
write('utf8-meta-http-equiv.html',
      u8('<meta http-equiv="Content-Type" content="text/html; charset=utf-8">\n' + body + '\n'))
write('utf8-meta-single-quotes.html', u8("<meta charset='utf-8'>\n" + body + '\n'))
write('utf8-meta-after-comment.html',
      u8('<!-- <meta charset="shift_jis"> -->\n<meta charset="utf-8">\n' + body + '\n'))
write('utf8-meta-utf16-means-utf8.html', u8('<meta charset="utf-16">\n' + body + '\n'))
write('utf8-invalid-byte.html', u8('<meta charset="utf-8">\n<p>壊れた') + b'\xff' + u8('バイト</p>\n'))
write('utf16le-bom.txt', codecs.BOM_UTF16_LE + 'ABC 日本語\r\nテスト\r\n'.encode('utf-16-le'))
write('utf16be-bom.txt', codecs.BOM_UTF16_BE + 'ABC 日本語\nテスト\n'.encode('utf-16-be'))
write('utf16le-bom-odd-last-byte.txt', codecs.BOM_UTF16_LE + 'ABC 日本語\r\n'.encode('utf-16-le') + b'\x41')
write('utf16be-bom-lone-surrogate.txt',
      codecs.BOM_UTF16_BE + 'AB'.encode('utf-16-be') + b'\xd8\x00' + 'C 日本\n'.encode('utf-16-be'))
write('utf32le-bom.txt', codecs.BOM_UTF32_LE + 'ABC 日本語\n'.encode('utf-32-le'))
write('cp932-meta-shift_jis.html', sjis('<meta http-equiv="Content-Type" content="text/html;charset=Shift_JIS">\r\n' + body + '\r\n'))
write('cp932-plain-crlf.txt', sjis('日本語のテキストです。\r\n漢字とひらがな、カタカナ。\r\n'))
write('cp932-cr.txt', sjis('日本語の行です。\r二行目です。\r'))
write('cp932-invalid-byte.txt', sjis('日本語の') + b'\x80' + sjis('テキスト\r\n'))
write('cp932-css-charset.css', sjis('@charset "Shift_JIS";\nbody { font-family: "ＭＳ ゴシック"; }\n'))
write('cp932-meta-unsupported-latin1.html', sjis('<meta charset="iso-8859-1">\n<p>日本語のテキストです。</p>\n'))
write('eucjp-plain-lf.txt', euc('日本語のテキストです。\n漢字とひらがな、カタカナ。\n'))
write('eucjp-meta-x-euc-jp.html', euc('<meta charset="x-euc-jp">\n' + body + '\n'))
write('eucjp-xml-declaration.xml', euc('<?xml version="1.0" encoding="EUC-JP"?>\n<a>日本語のテキスト</a>\n'))
write('eucjp-invalid-byte.html', euc('<meta charset="euc-jp">\n<p>日本語の') + b'\xa1' + euc('\n</p>\n'))
write('iso2022jp-plain.txt', '日本語のテキストです。\nABC かな\n'.encode('iso2022_jp'))
write('iso2022jp-old-escape-no-return.txt', b'\x1b$@' + '日本語'.encode('iso2022_jp')[3:-3] + b'\n')
write('declares-sjis-but-utf8.html', u8('<meta charset="shift_jis">\n' + body + '\n'))
write('ascii-mixed-no-final-eol.txt', b'first line\r\nsecond line\nthird line\rlast line')
write('ascii-plain.txt', b'plain ASCII text\r\n')
