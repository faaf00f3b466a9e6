#pragma once
namespace app {
// Registers the windows of every area by name: the program's start and the
// tests that go over every window share this one list.
void registerAllWindows();
// Declares, for every area, which of its tables refer to finance subjects,
// fund categories and funds (masterdata/TableReferences.h), so that master
// data's delete guards see them all.
void registerAllReferences();
}  // namespace app
