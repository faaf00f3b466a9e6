#pragma once
#include "platform/ui/controls/TreeView.h"

#include <QStringList>
#include <functional>

namespace test {

// A tree's nodes as indented lines, two blanks a level, in the order shown;
// `mark` adds to a node's text what a test wants to see of it (a colour).
QStringList treeLines(TreeView *tree, const std::function<QString(Node *)> &mark = {});

}  // namespace test
