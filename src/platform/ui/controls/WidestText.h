#pragma once
#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <unordered_map>
#include <vector>

// The width of the widest of many texts, as a font draws them, for columns
// fitted to thousands of rows: each distinct width is measured once, not
// every text. Equal texts are measured once, and so are texts that differ
// only in their digits when the font's digits are all equally wide and kern
// with nothing beside them (as in the sans faces; the serif face's "1" is
// narrower than its "8", so there each such text counts on its own). The
// result is what measuring every text gives.
class WidestText {
public:
    explicit WidestText(const QFont &font);
    void add(const QString &text);
    // In pixels; 0 when nothing (or only empty texts) was added.
    int px() const { return widest_; }

    // What a font tells about its digits, found out once per font.
    struct Digits;

private:
    QFont font_;
    QFontMetrics metrics_;
    Digits &digits_;
    // The keys of the texts measured, by a hash of the key: texts are
    // compared with them where they stand, a key is made only for a text
    // that is measured (a column of 20,000 numbers and dates makes a few).
    std::unordered_map<quint64, std::vector<QString>> measured_;
    int widest_ = 0;
};
