#pragma once
namespace app {
// Registers the windows of every area by name: the program's start and the
// tests that go over every window share this one list.
void registerAllWindows();
}  // namespace app
