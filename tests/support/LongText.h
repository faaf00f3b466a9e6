#pragma once
#include <QString>

namespace test {

// A text of `length` Chinese characters that do not repeat in any pattern,
// so that no compression shrinks it: what a user's long summary or note
// costs a database row or an index entry.
inline QString unrepeatingText(int length) {
    QString out;
    out.reserve(length);
    quint32 x = 1;
    for (int i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        out += QChar(char16_t(0x4E00 + (x >> 16) % 20000));
    }
    return out;
}

}  // namespace test
