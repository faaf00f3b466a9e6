#pragma once
class QString;

// Menu items that act on one contract ask for its number first, through an
// input box, and open their window for it only when the contract is in the
// state the window needs; otherwise they say why. Each is registered under
// its window's name followed by "(合同编号)".
namespace contracts {

QString askingForNumber(const QString &windowName);
void registerContractNumberItems();

}  // namespace contracts
