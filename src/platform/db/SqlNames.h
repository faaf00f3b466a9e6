#pragma once
#include <QString>

namespace db {

// Whether a table, column or alias name that code puts into a statement text
// is a plain name (letters, digits and '_'), so that nothing else can ride
// along with it.
inline bool isPlainName(const QString &name) {
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return false;
    return true;
}

}  // namespace db
