#include "platform/db/WrittenColumns.h"

#include "platform/db/SchemaModel.h"

#include <QStringList>

namespace db {

namespace {

// ------------------------------------------------------------ tokens

// A piece of a statement's text: comments and white space are none.
struct Token {
    enum class Kind { Word, Name, Text, Param, Punct };
    Kind kind;
    qsizetype start;
    qsizetype size;
    // The parentheses open around it: a "(" and its ")" stand outside the
    // group they make.
    int depth;
    int param = -1;  // a `?`: its place among the statement's values
};

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.isSurrogate() ||
           c.unicode() > 0x7F;
}

// Where the quoted text or name that starts at `i` ends (after its closing
// quote; a doubled quote stands inside it).
qsizetype pastQuoted(const QString &s, qsizetype i) {
    const QChar quote = s[i];
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (s[j] != quote)
            continue;
        if (j + 1 < s.size() && s[j + 1] == quote) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return s.size();
}

qsizetype pastComment(const QString &s, qsizetype i) {
    if (s[i + 1] == QLatin1Char('-')) {
        const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
        return end < 0 ? s.size() : end + 1;
    }
    const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
    return end < 0 ? s.size() : end + 2;
}

std::vector<Token> tokensOf(const QString &s) {
    std::vector<Token> out;
    int depth = 0;
    int params = 0;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        const QChar next = i + 1 < s.size() ? s[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
        } else if ((c == QLatin1Char('-') && next == QLatin1Char('-')) ||
                   (c == QLatin1Char('/') && next == QLatin1Char('*'))) {
            i = pastComment(s, i);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const qsizetype end = pastQuoted(s, i);
            out.push_back({c == QLatin1Char('\'') ? Token::Kind::Text : Token::Kind::Name, i, end - i, depth});
            i = end;
        } else if (c == QLatin1Char('?')) {
            out.push_back({Token::Kind::Param, i, 1, depth, params++});
            ++i;
        } else if (isWordCharacter(c)) {
            qsizetype end = i + 1;
            while (end < s.size() && isWordCharacter(s[end]))
                ++end;
            out.push_back({Token::Kind::Word, i, end - i, depth});
            i = end;
        } else {
            if (c == QLatin1Char(')'))
                --depth;
            out.push_back({Token::Kind::Punct, i, 1, depth});
            if (c == QLatin1Char('('))
                ++depth;
            ++i;
        }
    }
    return out;
}

// ------------------------------------------------------------ reading

using Range = std::pair<size_t, size_t>;  // tokens [first, second)

class Reader {
public:
    explicit Reader(const QString &sql) : s_(sql), t_(tokensOf(sql)) {}

    WrittenColumns read() {
        size_t i = pastWith(0);
        if (isWord(i, "INSERT") || isWord(i, "REPLACE"))
            readInsert(i);
        else if (isWord(i, "UPDATE"))
            readUpdate(i);
        if (out_.table.isEmpty())
            out_.values.clear();
        return std::move(out_);
    }

private:
    size_t size() const { return t_.size(); }
    QStringView text(size_t i) const { return QStringView(s_).mid(t_[i].start, t_[i].size); }
    bool isWord(size_t i, const char *w) const {
        return i < size() && t_[i].kind == Token::Kind::Word && text(i).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isPunct(size_t i, char c) const {
        return i < size() && t_[i].kind == Token::Kind::Punct && text(i).front() == QLatin1Char(c);
    }
    bool isName(size_t i) const {
        return i < size() && (t_[i].kind == Token::Kind::Word || t_[i].kind == Token::Kind::Name);
    }
    // After the ")" that closes the "(" at `open`.
    size_t pastGroup(size_t open) const {
        for (size_t j = open + 1; j < size(); ++j)
            if (isPunct(j, ')') && t_[j].depth == t_[open].depth)
                return j + 1;
        return size();
    }
    bool opensSubquery(size_t i) const { return isPunct(i, '(') && (isWord(i + 1, "SELECT") || isWord(i + 1, "WITH")); }

    // A name as written, without its quotes.
    QString nameAt(size_t i) const {
        QString n = text(i).toString();
        if (t_[i].kind == Token::Kind::Name) {
            const QChar quote = n.front();
            n = n.mid(1, n.size() - 2).replace(QString(2, quote), QString(quote));
        }
        return n;
    }
    // A name that may be qualified ("schema.table", "t.column"): its last
    // part; `i` moves past it.
    QString qualifiedName(size_t &i) const {
        QString n;
        while (isName(i)) {
            n = nameAt(i++);
            if (!isPunct(i, '.'))
                break;
            ++i;
        }
        return n;
    }

    // Past "WITH [RECURSIVE] name [(columns)] AS [NOT] [MATERIALIZED] (…), …".
    size_t pastWith(size_t i) const {
        if (!isWord(i, "WITH"))
            return i;
        ++i;
        if (isWord(i, "RECURSIVE"))
            ++i;
        while (isName(i)) {
            ++i;
            if (isPunct(i, '('))
                i = pastGroup(i);
            if (!isWord(i, "AS"))
                return size();
            ++i;
            if (isWord(i, "NOT"))
                ++i;
            if (isWord(i, "MATERIALIZED"))
                ++i;
            if (!isPunct(i, '('))
                return size();
            i = pastGroup(i);
            if (!isPunct(i, ','))
                return i;
            ++i;
        }
        return size();
    }

    // The pieces of `r` between the commas at `depth`.
    std::vector<Range> split(Range r, int depth) const {
        std::vector<Range> out;
        size_t from = r.first;
        for (size_t j = r.first; j < r.second; ++j)
            if (isPunct(j, ',') && t_[j].depth == depth) {
                out.push_back({from, j});
                from = j + 1;
            }
        out.push_back({from, r.second});
        return out;
    }
    // The items of the group opened at `open`.
    std::vector<Range> itemsOf(size_t open) const {
        return split({open + 1, pastGroup(open) - 1}, t_[open].depth + 1);
    }

    // What the expression `r` gives `column`.
    void addExpression(Range r, const QString &column) {
        if (r.second == r.first + 1 &&
            (isWord(r.first, "NULL") || (t_[r.first].kind == Token::Kind::Text && t_[r.first].size == 2)))
            out_.values.push_back({-1, column});
        for (size_t j = r.first; j < r.second; ++j) {
            if (opensSubquery(j))
                j = pastGroup(j) - 1;
            else if (t_[j].kind == Token::Kind::Param)
                out_.values.push_back({t_[j].param, column});
        }
    }
    void addTuple(const std::vector<Range> &items, const QStringList &columns) {
        if (static_cast<qsizetype>(items.size()) != columns.size())
            return;
        for (size_t k = 0; k < items.size(); ++k)
            addExpression(items[k], columns[qsizetype(k)]);
    }

    // The first token from `i` at `depth` or shallower that is one of the
    // words, or the end.
    size_t clauseEnd(size_t i, int depth, std::initializer_list<const char *> words) const {
        for (; i < size(); ++i) {
            if (t_[i].depth < depth || (t_[i].depth == depth && isPunct(i, ';')))
                return i;
            if (t_[i].depth == depth)
                for (const char *w : words)
                    if (isWord(i, w))
                        return i;
        }
        return size();
    }

    // "col = expr, (a, b) = (expr, expr), …" in `r` at depth `depth`.
    void addAssignments(Range r, int depth) {
        for (const Range &item : split(r, depth)) {
            size_t eq = item.first;
            while (eq < item.second && !(isPunct(eq, '=') && t_[eq].depth == depth))
                ++eq;
            if (eq >= item.second)
                continue;
            if (isPunct(item.first, '(')) {
                QStringList columns;
                for (const Range &c : itemsOf(item.first))
                    if (c.second > c.first)
                        columns << nameAt(c.second - 1);
                if (isPunct(eq + 1, '(') && !opensSubquery(eq + 1))
                    addTuple(itemsOf(eq + 1), columns);
                continue;
            }
            if (eq > item.first && isName(eq - 1))
                addExpression({eq + 1, item.second}, nameAt(eq - 1));
        }
    }

    // The SELECT lists of the source that starts at `i` and ends at `end`:
    // each branch of a UNION at the source's depth.
    void addSelectLists(size_t i, size_t end, const QStringList &columns) {
        if (isPunct(i, '('))
            ++i;
        i = pastWith(i);
        const int depth = i < size() ? t_[i].depth : 0;
        for (size_t k = i; k < end; ++k) {
            if (!isWord(k, "SELECT") || t_[k].depth != depth)
                continue;
            size_t first = k + 1;
            if (isWord(first, "DISTINCT") || isWord(first, "ALL"))
                ++first;
            const size_t last = clauseEnd(first, depth,
                                          {"FROM", "WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "OFFSET", "UNION",
                                           "INTERSECT", "EXCEPT", "WINDOW", "ON", "RETURNING"});
            addTuple(split({first, last}, depth), columns);
            k = last > k ? last - 1 : k;
        }
    }

    void readInsert(size_t i) {
        ++i;
        if (isWord(i, "OR"))
            i += 2;
        if (!isWord(i, "INTO"))
            return;
        ++i;
        const QString table = qualifiedName(i);
        if (isWord(i, "AS"))
            i += 2;
        QStringList columns;
        if (isPunct(i, '(') && !opensSubquery(i)) {
            for (const Range &c : itemsOf(i))
                if (c.second > c.first)
                    columns << nameAt(c.second - 1);
            i = pastGroup(i);
        } else if (const TableModel *declared = SchemaModel::compiled().table(table)) {
            columns = declared->columns;
        }
        size_t conflict = i;
        while (conflict < size() && !(isWord(conflict, "ON") && isWord(conflict + 1, "CONFLICT") && t_[conflict].depth == 0))
            ++conflict;
        if (isWord(i, "VALUES")) {
            for (++i; isPunct(i, '('); i = pastGroup(i) + 1) {
                addTuple(itemsOf(i), columns);
                if (!isPunct(pastGroup(i), ','))
                    break;
            }
        } else {
            addSelectLists(i, conflict, columns);
        }
        // Each ON CONFLICT … DO UPDATE SET writes its columns too.
        for (size_t k = conflict; k < size(); ++k) {
            if (!(isWord(k, "DO") && isWord(k + 1, "UPDATE") && isWord(k + 2, "SET") && t_[k].depth == 0))
                continue;
            const size_t end = clauseEnd(k + 3, 0, {"WHERE", "RETURNING", "ON"});
            addAssignments({k + 3, end}, 0);
            k = end > k ? end - 1 : k;
        }
        out_.table = table;
    }

    void readUpdate(size_t i) {
        ++i;
        if (isWord(i, "OR"))
            i += 2;
        if (isWord(i, "ONLY"))
            ++i;
        const QString table = qualifiedName(i);
        if (isWord(i, "AS"))
            ++i;
        if (isName(i) && !isWord(i, "SET"))
            ++i;
        if (!isWord(i, "SET"))
            return;
        const size_t end = clauseEnd(i + 1, 0, {"FROM", "WHERE", "RETURNING"});
        addAssignments({i + 1, end}, 0);
        out_.table = table;
    }

    const QString &s_;
    std::vector<Token> t_;
    WrittenColumns out_;
};

}  // namespace

WrittenColumns writtenColumns(const QString &sql) { return Reader(sql).read(); }

}  // namespace db
