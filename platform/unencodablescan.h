#pragma once
#include "codec.h"

#include <QChar>
#include <QStringView>
#include <algorithm>

namespace platform {

// The characters a scan finds unencodable, with their lines and columns: every code page's scan
// reports through it.
class UnencodableCollector
{
public:
    UnencodableCollector(QStringView text, int limit) : m_text(text), m_limit(std::max(limit, 0)) {}

    void add(qsizetype offset, char32_t c)
    {
        ++m_scan.count;
        if (m_scan.first.size() >= m_limit)
            return;
        // Lines and columns are counted only up to each reported character, and on from the last
        // one, so the whole scan stays one pass.
        const char16_t *in = m_text.utf16();
        for (qsizetype i = m_scanned; i < offset; ++i) {
            const char16_t u = in[i];
            if (u == u'\r' || u == u'\n') {
                if (u == u'\r' && i + 1 < m_text.size() && in[i + 1] == u'\n')
                    ++i;
                ++m_line;
                m_column = 1;
            } else if (!QChar::isLowSurrogate(u) || i == 0 || !QChar::isHighSurrogate(in[i - 1])) {
                ++m_column;
            }
        }
        m_scanned = offset;
        m_scan.first.append({offset, m_line, m_column, c});
    }
    UnencodableScan take() { return std::move(m_scan); }

private:
    QStringView m_text;
    int m_limit;
    UnencodableScan m_scan;
    qsizetype m_scanned = 0; // line and column below are those of this offset
    int m_line = 1;
    int m_column = 1;
};

} // namespace platform
