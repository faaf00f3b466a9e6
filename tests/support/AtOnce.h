#pragma once
#include <chrono>

// The time a test gives a step that must end at once (a guard against work
// that grows out of bounds, not a benchmark). The limits are made for an
// ordinary build; a build with the sanitizers runs the same code several
// times slower, so there they are stretched.
namespace test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSlowBuildFactor = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr int kSlowBuildFactor = 5;
#else
inline constexpr int kSlowBuildFactor = 1;
#endif
#else
inline constexpr int kSlowBuildFactor = 1;
#endif

constexpr std::chrono::milliseconds atOnce(std::chrono::milliseconds ordinaryBuild) {
    return ordinaryBuild * kSlowBuildFactor;
}

}  // namespace test
