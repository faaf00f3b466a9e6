/*
 * Walks a tree depth first, each node before its children, and returns one line per node.
 */
#include "support/TreeLines.h"

namespace test {

namespace {

void addLines(Node *first, int depth, const std::function<QString(Node *)> &mark, QStringList &lines) {
    for (Node *n = first; n; n = n->Next()) {
        lines << QString(2 * depth, QLatin1Char(' ')) + n->Text() + (mark ? mark(n) : QString());
        addLines(n->Child(), depth + 1, mark, lines);
    }
}

}  // namespace

QStringList treeLines(TreeView *tree, const std::function<QString(Node *)> &mark) {
    QStringList lines;
    // Item(1) is asked for only when a node exists; its root's first sibling starts the walk.
    if (tree->Nodes().Count() > 0)
        addLines(tree->Nodes().Item(1)->Root()->FirstSibling(), 0, mark, lines);
    return lines;
}

}  // namespace test
