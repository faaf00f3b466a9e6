#pragma once
#include "platform/util/CheckedPath.h"

#include <QByteArray>
#include <QString>

namespace print {

// The toolkit's PDF writer tells a reader which character each glyph stands
// for by taking the lowest code point that the font maps to the glyph. CJK
// fonts draw a Kangxi radical (U+2F00..U+2FDF, U+2E80..U+2EFF) with the same
// glyph as its ideograph, so 示 came back as ⽰ when the PDF was searched or
// copied. This maps such radicals in the PDF's glyph-to-text tables back to
// the ideographs (their compatibility forms), byte for byte in place, so no
// offset of the file moves. Returns how many entries it changed.
int mapRadicalsToIdeographs(QByteArray &pdf);

// Whether `pdf` is a whole PDF file as a writer ends one: it ends with the
// end-of-file mark, and the offset its trailer gives for the cross-reference
// table points at that table, which no file that lost a piece of itself on
// the way to the disk does.
bool isWholePdf(const QByteArray &pdf);

}  // namespace print
