/*
 * Holds the version number, 1.0.0, as three compile-time constants.
 */
#pragma once
namespace core {
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 0;
constexpr int kVersionRevision = 0;
}  // namespace core
