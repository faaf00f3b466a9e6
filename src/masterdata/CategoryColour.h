#pragma once
#include "platform/util/ColourValue.h"

#include <QVariant>
#include <array>
#include <optional>

// How 经费类别设置.底色 is read and written, shared by the category window
// and every reader of category colours (the annual plan, the running report).
namespace masterdata::categories {

// The sixteen colours the category window offers (00BBGGRR), four to a row.
inline constexpr std::array<OleColorValue, 16> kCategoryPalette = {
    0x00B4FEFE, 0x00A5E3FE, 0x00B0CFFD, 0x0082C7F0, 0x00FAFA91, 0x00FAC87D, 0x00FABE69, 0x00FAAA73,
    0x0096FCCB, 0x003EF79E, 0x0081CC6A, 0x0071C758, 0x00FCC0C1, 0x00FA8F93, 0x00F28782, 0x00F0716A,
};
// Whether a category may be given the colour: none, or one of the palette's.
bool isOfferedColour(std::optional<OleColorValue> colour);

// A category's colour as a reader of 底色 takes it: none for NULL, for 0
// (written by older versions for "no colour") and for anything that is not a
// plain 00BBGGRR value.
std::optional<OleColorValue> colourFromDb(const QVariant &value);
// What a category without a colour stores: NULL.
QVariant colourToDb(std::optional<OleColorValue> colour);

}  // namespace masterdata::categories
