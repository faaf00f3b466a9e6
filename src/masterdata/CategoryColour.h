#pragma once
#include "platform/util/ColourValue.h"

#include <QVariant>
#include <optional>

// How 经费类别设置.底色 is read and written, shared by the category window
// and every reader of category colours (the annual plan, the running report).
namespace masterdata::categories {

// A category's colour as a reader of 底色 takes it: none for NULL, for 0
// (written by older versions for "no colour") and for anything that is not a
// plain 00BBGGRR value.
std::optional<OleColorValue> colourFromDb(const QVariant &value);
// What a category without a colour stores: NULL.
QVariant colourToDb(std::optional<OleColorValue> colour);

}  // namespace masterdata::categories
