/*
 * Cuts a long list of bound values into parts of at most 500 and calls back with each part and its
 * placeholders: 1200 values give parts of 500, 500 and 200, an empty list no call.
 */
#include "platform/db/InLists.h"

namespace db {

QString marks(qsizetype n) {
    return n <= 0 ? QString() : QStringLiteral("?") + QStringLiteral(", ?").repeated(n - 1);
}

void inLists(const QVariantList &values, const std::function<void(const QString &, const QVariantList &)> &run) {
    for (qsizetype first = 0; first < values.size(); first += kValuesPerList) {
        const QVariantList part = values.mid(first, kValuesPerList);
        run(marks(part.size()), part);
    }
}

QVariantList valuesOf(const std::vector<qint64> &ids) {
    QVariantList out;
    out.reserve(qsizetype(ids.size()));
    for (qint64 id : ids)
        out << id;
    return out;
}

}  // namespace db
