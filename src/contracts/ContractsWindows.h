#pragma once
class Form;
class QString;

namespace contracts {
// Registers the windows of contracts by name.
void registerContractsWindows();
// The loaded window registered under that name (a window of another area,
// opened by name); nullptr after telling the user it is not installed.
Form *openInstalledWindow(const QString &name);
}  // namespace contracts
