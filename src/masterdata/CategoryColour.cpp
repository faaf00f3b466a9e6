#include "masterdata/CategoryColour.h"

#include <algorithm>

namespace masterdata::categories {

namespace {
// Anything above 00FFFFFF is a system colour reference, not a colour of its own.
constexpr OleColorValue kPlainColourMask = 0xFF000000u;
}  // namespace

std::optional<OleColorValue> colourFromDb(const QVariant &value) {
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    if (!ok || v <= 0 || v > 0xFFFFFF)  // 0, system colour references, negatives
        return std::nullopt;
    return OleColorValue(v);
}

bool isOfferedColour(std::optional<OleColorValue> colour) {
    return !colour || std::find(kCategoryPalette.begin(), kCategoryPalette.end(), *colour) != kCategoryPalette.end();
}

QVariant colourToDb(std::optional<OleColorValue> colour) {
    if (!colour || *colour == 0 || (*colour & kPlainColourMask) != 0)
        return QVariant(QMetaType::fromType<int>());
    return QVariant(int(*colour));
}

}  // namespace masterdata::categories
