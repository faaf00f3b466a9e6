#include "platform/db/WrittenColumns.h"

#include "platform/db/SchemaModel.h"

#include <QStringList>
#include <optional>

namespace db {

namespace {

// ------------------------------------------------------------ tokens

// A piece of a statement's text: comments and white space are none.
struct Token {
    // Text: a quoted text as written ('…'); Opaque: a text whose value the
    // reader does not take apart (E'…', X'…', $tag$…$tag$); Number: digits,
    // a point, an exponent.
    enum class Kind { Word, Name, Text, Opaque, Number, Param, Punct };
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

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Where the quoted text or name that starts at `i` ends (after its closing
// quote; a doubled quote stands inside it, and so, with `backslashes`, does
// a quote after a backslash).
qsizetype pastQuoted(const QString &s, qsizetype i, bool backslashes = false) {
    const QChar quote = s[i];
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (backslashes && s[j] == QLatin1Char('\\')) {
            ++j;
            continue;
        }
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

// PostgreSQL's dollar quotes: where the text that opens with "$tag$" at `i`
// ends, or -1 when no such quote opens there.
qsizetype pastDollarQuoted(const QString &s, qsizetype i) {
    qsizetype j = i + 1;
    while (j < s.size() && s[j] != QLatin1Char('$')) {
        const QChar c = s[j];
        if (!(c.isLetter() || c == QLatin1Char('_') || c.unicode() > 0x7F || (j > i + 1 && isDigit(c))))
            return -1;
        ++j;
    }
    if (j >= s.size())
        return -1;
    const QString tag = s.mid(i, j + 1 - i);
    const qsizetype close = s.indexOf(tag, j + 1);
    return close < 0 ? s.size() : close + tag.size();
}

// Where the number that starts at `i` ends: digits, a point, more digits, an
// exponent; -1 when a word character follows (0x1F, 1abc), which makes it a
// word.
qsizetype pastNumber(const QString &s, qsizetype i) {
    qsizetype j = i;
    while (j < s.size() && isDigit(s[j]))
        ++j;
    if (j < s.size() && s[j] == QLatin1Char('.'))
        for (++j; j < s.size() && isDigit(s[j]);)
            ++j;
    if (j + 1 < s.size() && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
        qsizetype k = j + 1;
        if (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-'))
            ++k;
        if (k < s.size() && isDigit(s[k])) {
            while (k < s.size() && isDigit(s[k]))
                ++k;
            j = k;
        }
    }
    return j < s.size() && isWordCharacter(s[j]) ? -1 : j;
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
        qsizetype end = -1;
        if (c.isSpace()) {
            ++i;
        } else if ((c == QLatin1Char('-') && next == QLatin1Char('-')) ||
                   (c == QLatin1Char('/') && next == QLatin1Char('*'))) {
            i = pastComment(s, i);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            end = pastQuoted(s, i);
            out.push_back({c == QLatin1Char('\'') ? Token::Kind::Text : Token::Kind::Name, i, end - i, depth});
            i = end;
        } else if (c == QLatin1Char('$') && (end = pastDollarQuoted(s, i)) > 0) {
            out.push_back({Token::Kind::Opaque, i, end - i, depth});
            i = end;
        } else if (c == QLatin1Char('?')) {
            out.push_back({Token::Kind::Param, i, 1, depth, params++});
            ++i;
        } else if ((isDigit(c) || (c == QLatin1Char('.') && isDigit(next))) && (end = pastNumber(s, i)) > 0) {
            out.push_back({Token::Kind::Number, i, end - i, depth});
            i = end;
        } else if (isWordCharacter(c)) {
            end = i + 1;
            while (end < s.size() && isWordCharacter(s[end]))
                ++end;
            if (end == i + 1 && end < s.size() && s[end] == QLatin1Char('\'') &&
                c.unicode() < 0x80 && QByteArrayView("EeXxNnBb").contains(char(c.unicode()))) {
                // A prefixed text (E'…' with backslash escapes, X'…', N'…',
                // B'…'): one piece, whose value is not taken apart.
                const qsizetype past = pastQuoted(s, end, c == QLatin1Char('E') || c == QLatin1Char('e'));
                out.push_back({Token::Kind::Opaque, i, past - i, depth});
                i = past;
                continue;
            }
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

// The column an expression is written to, and what else in it may stand
// for a value the check knows.
struct Target {
    QString column;
    // An UPDATE (or an upsert's DO UPDATE): the column's own name, bare or
    // after one of `names` (the table, its alias), is the row's own value.
    bool keepsOwn = false;
    QStringList names;
    // An upsert's DO UPDATE: the columns its INSERT gives, which
    // "excluded.<column>" stands for.
    const QStringList *inserted = nullptr;
};

class Reader {
public:
    explicit Reader(const QString &sql) : s_(sql), t_(tokensOf(sql)) {}

    WrittenColumns read() {
        const size_t i = pastWith(0);
        if (writesBefore(i) || isWord(i, "MERGE")) {
            out_.unread = true;
            return std::move(out_);
        }
        if (isWord(i, "INSERT") || isWord(i, "REPLACE"))
            readInsert(i);
        else if (isWord(i, "UPDATE"))
            readUpdate(i, i > 0);
        if (out_.table.isEmpty())
            out_ = WrittenColumns();
        return std::move(out_);
    }

private:
    size_t size() const { return t_.size(); }
    QStringView text(size_t i) const { return QStringView(s_).mid(t_[i].start, t_[i].size); }
    bool is(size_t i, Token::Kind kind) const { return i < size() && t_[i].kind == kind; }
    bool isWord(size_t i, const char *w) const {
        return is(i, Token::Kind::Word) && text(i).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isPunct(size_t i, char c) const { return is(i, Token::Kind::Punct) && text(i).front() == QLatin1Char(c); }
    bool isName(size_t i) const { return is(i, Token::Kind::Word) || is(i, Token::Kind::Name); }
    // After the ")" that closes the "(" at `open`.
    size_t pastGroup(size_t open) const {
        for (size_t j = open + 1; j < size(); ++j)
            if (isPunct(j, ')') && t_[j].depth == t_[open].depth)
                return j + 1;
        return size();
    }
    bool opensSubquery(size_t i) const { return isPunct(i, '(') && (isWord(i + 1, "SELECT") || isWord(i + 1, "WITH")); }
    // The text from token `first` to the end of token `last`.
    QString textOf(size_t first, size_t last) const {
        return s_.mid(t_[first].start, t_[last].start + t_[last].size - t_[first].start);
    }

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

    // Whether the WITH clause before `end` writes itself: a common table
    // expression that is PostgreSQL's INSERT, UPDATE, DELETE or MERGE (a
    // "FOR UPDATE" inside a query is none).
    bool writesBefore(size_t end) const {
        for (size_t j = 1; j < end && j < size(); ++j)
            if (isPunct(j - 1, '(') &&
                (isWord(j, "INSERT") || isWord(j, "UPDATE") || isWord(j, "DELETE") || isWord(j, "MERGE")))
                return true;
        return false;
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
    QStringList namesIn(size_t open) const {
        QStringList names;
        for (const Range &c : itemsOf(open))
            if (c.second > c.first)
                names << nameAt(c.second - 1);
        return names;
    }

    // The expression `r` without parentheses around the whole of it (those
    // of a sub-query stay).
    Range unwrapped(Range r) const {
        while (r.second > r.first + 1 && isPunct(r.first, '(') && !opensSubquery(r.first) && pastGroup(r.first) == r.second)
            r = {r.first + 1, r.second - 1};
        return r;
    }

    static bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

    // A quoted text's value: without its quotes, a doubled quote one.
    QString textValue(size_t i) const {
        return text(i).mid(1, t_[i].size - 2).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
    }

    // What an expression of one piece gives, when the check knows it.
    std::optional<Outcome> outcomeOf(Range r, const Target &target) const {
        r = unwrapped(r);
        const size_t i = r.first;
        switch (r.second - r.first) {
        case 1:
            if (is(i, Token::Kind::Param))
                return Outcome{Outcome::Kind::Bound, t_[i].param, {}};
            if (is(i, Token::Kind::Text))
                return Outcome{Outcome::Kind::Literal, -1, textValue(i)};
            if (is(i, Token::Kind::Number))
                return Outcome{Outcome::Kind::Literal, -1, text(i).toString()};
            if (isWord(i, "NULL"))
                return Outcome{Outcome::Kind::Literal, -1, QVariant()};
            if (target.keepsOwn && isName(i) && sameName(nameAt(i), target.column))
                return Outcome{Outcome::Kind::Kept, -1, {}};
            return std::nullopt;
        case 2:
            if ((isPunct(i, '-') || isPunct(i, '+')) && is(i + 1, Token::Kind::Number))
                return Outcome{Outcome::Kind::Literal, -1,
                               (isPunct(i, '-') ? QStringLiteral("-") : QString()) + text(i + 1).toString()};
            return std::nullopt;
        case 3:
            if (!isName(i) || !isPunct(i + 1, '.') || !isName(i + 2) || !sameName(nameAt(i + 2), target.column))
                return std::nullopt;
            if (target.keepsOwn && target.names.contains(nameAt(i), Qt::CaseInsensitive))
                return Outcome{Outcome::Kind::Kept, -1, {}};
            if (target.inserted && sameName(nameAt(i), QStringLiteral("excluded")) &&
                target.inserted->contains(target.column, Qt::CaseInsensitive))
                return Outcome{Outcome::Kind::Kept, -1, {}};
            return std::nullopt;
        default: return std::nullopt;
        }
    }

    // Whether `r` is one CASE … END, whole: its CASE's own END ends it
    // (not "CASE … END || CASE … END").
    bool isCase(Range r) const {
        if (!isWord(r.first, "CASE"))
            return false;
        const int depth = t_[r.first].depth;
        int open = 0;
        for (size_t j = r.first; j < r.second; ++j) {
            if (t_[j].depth != depth)
                continue;
            if (isWord(j, "CASE"))
                ++open;
            else if (isWord(j, "END") && --open == 0)
                return j + 1 == r.second;
        }
        return false;
    }

    // The results of "CASE [x] WHEN … THEN r … [ELSE r] END": each is what
    // the column may receive (the conditions only choose among them); without
    // an ELSE, NULL too.
    bool addCaseOutcomes(Range r, const Target &target, WrittenValue &v) const {
        const int depth = t_[r.first].depth;
        std::vector<Range> results;
        bool hasElse = false;
        int nested = 0;
        size_t from = 0;  // where the result being read starts; 0: none
        const auto close = [&](size_t at) {
            if (from)
                results.push_back({from, at});
            from = 0;
        };
        for (size_t j = r.first + 1; j + 1 < r.second; ++j) {
            if (t_[j].depth != depth)
                continue;
            if (isWord(j, "CASE"))
                ++nested;
            else if (isWord(j, "END"))
                --nested;
            else if (nested == 0 && (isWord(j, "WHEN") || isWord(j, "ELSE")))
                close(j);
            if (nested == 0 && (isWord(j, "THEN") || isWord(j, "ELSE"))) {
                from = j + 1;
                hasElse = hasElse || isWord(j, "ELSE");
            }
        }
        close(r.second - 1);
        if (results.empty())
            return false;
        for (const Range &result : results)
            if (!addOutcomes(result, target, v, false))
                return false;
        if (!hasElse)
            v.outcomes.push_back({Outcome::Kind::Literal, -1, QVariant()});
        return true;
    }

    // What the expression `r` may give the column, into `v`: false when the
    // check cannot tell.
    bool addOutcomes(Range r, const Target &target, WrittenValue &v, bool whole) const {
        r = unwrapped(r);
        if (const std::optional<Outcome> o = outcomeOf(r, target)) {
            v.outcomes.push_back(*o);
            return true;
        }
        if (isCase(r))
            return addCaseOutcomes(r, target, v);
        if ((isWord(r.first, "COALESCE") || isWord(r.first, "IFNULL")) && isPunct(r.first + 1, '(') &&
            pastGroup(r.first + 1) == r.second) {
            for (const Range &item : itemsOf(r.first + 1)) {
                const std::optional<Outcome> o = outcomeOf(item, target);
                if (!o)
                    return false;
                v.outcomes.push_back(*o);
            }
            // Inside a CASE each item counts as a result of its own.
            v.firstNotNull = whole;
            return true;
        }
        return false;
    }

    // What the expression `r` gives `column`.
    void addExpression(Range r, const Target &target) {
        WrittenValue v;
        v.column = target.column;
        v.judged = r.second > r.first && addOutcomes(r, target, v, true);
        if (v.judged) {
            for (const Outcome &o : v.outcomes)
                if (o.kind == Outcome::Kind::Bound)
                    v.params.push_back(o.param);
        } else {
            v.outcomes.clear();
            for (size_t j = r.first; j < r.second; ++j) {
                if (opensSubquery(j))
                    j = pastGroup(j) - 1;
                else if (is(j, Token::Kind::Param))
                    v.params.push_back(t_[j].param);
            }
        }
        out_.values.push_back(std::move(v));
    }
    // Each column's own value of a row; a row whose values do not match the
    // columns one by one gives each column what no check can judge.
    void addTuple(const std::vector<Range> &items, const QStringList &columns, Target target) {
        const bool matched = static_cast<qsizetype>(items.size()) == columns.size();
        for (qsizetype k = 0; k < columns.size(); ++k) {
            target.column = columns[k];
            addExpression(matched ? items[size_t(k)] : Range{0, 0}, target);
        }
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
    void addAssignments(Range r, int depth, Target target) {
        for (const Range &item : split(r, depth)) {
            size_t eq = item.first;
            while (eq < item.second && !(isPunct(eq, '=') && t_[eq].depth == depth))
                ++eq;
            if (eq >= item.second)
                continue;
            if (isPunct(item.first, '(')) {
                const QStringList columns = namesIn(item.first);
                const bool tuple = isPunct(eq + 1, '(') && !opensSubquery(eq + 1) && pastGroup(eq + 1) == item.second;
                addTuple(tuple ? itemsOf(eq + 1) : std::vector<Range>{}, columns, target);
                continue;
            }
            if (eq > item.first && isName(eq - 1)) {
                target.column = nameAt(eq - 1);
                addExpression({eq + 1, item.second}, target);
            }
        }
    }

    // The SELECT lists of the source that starts at `i` and ends at `end`:
    // each branch of a UNION at the source's depth.
    void addSelectLists(size_t i, size_t end, const QStringList &columns) {
        if (isPunct(i, '('))
            ++i;
        i = pastWith(i);
        const int depth = i < size() ? t_[i].depth : 0;
        bool found = false;
        for (size_t k = i; k < end; ++k) {
            if (!isWord(k, "SELECT") || t_[k].depth != depth)
                continue;
            found = true;
            size_t first = k + 1;
            if (isWord(first, "DISTINCT") || isWord(first, "ALL"))
                ++first;
            const size_t last = clauseEnd(first, depth,
                                          {"FROM", "WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "OFFSET", "UNION",
                                           "INTERSECT", "EXCEPT", "WINDOW", "ON", "RETURNING"});
            std::vector<Range> items = split({first, last}, depth);
            for (Range &item : items)  // "? AS name": the value is what counts
                if (item.second >= item.first + 3 && isWord(item.second - 2, "AS") && isName(item.second - 1))
                    item.second -= 2;
            addTuple(items, columns, {});
            k = last > k ? last - 1 : k;
        }
        if (!found)  // a source the reader does not know (VALUES at its depth, a table's rows)
            addTuple({}, columns, {});
    }

    void readInsert(size_t i) {
        ++i;
        if (isWord(i, "OR"))
            i += 2;
        if (!isWord(i, "INTO"))
            return;
        ++i;
        const QString table = qualifiedName(i);
        QStringList names{table};
        if (isWord(i, "AS")) {
            names << nameAt(i + 1);
            i += 2;
        }
        out_.inserts = true;
        QStringList &columns = out_.insertedColumns;
        if (isPunct(i, '(') && !opensSubquery(i)) {
            columns = namesIn(i);
            i = pastGroup(i);
        } else if (isWord(i, "DEFAULT") && isWord(i + 1, "VALUES")) {
            i += 2;
        } else {
            out_.namesColumns = false;
            if (const TableModel *declared = SchemaModel::compiled().table(table))
                columns = declared->columns;
        }
        size_t conflict = i;
        while (conflict < size() && !(isWord(conflict, "ON") && isWord(conflict + 1, "CONFLICT") && t_[conflict].depth == 0))
            ++conflict;
        if (isWord(i, "VALUES")) {
            for (++i; isPunct(i, '('); i = pastGroup(i) + 1) {
                addTuple(itemsOf(i), columns, {});
                if (!isPunct(pastGroup(i), ','))
                    break;
            }
        } else if (i < conflict) {
            addSelectLists(i, conflict, columns);
        }
        // Each ON CONFLICT … DO UPDATE SET writes its columns too: the
        // conflicting row's own values, or what the INSERT gives.
        const Target upsert{QString(), true, names, &columns};
        for (size_t k = conflict; k < size(); ++k) {
            if (!(isWord(k, "DO") && isWord(k + 1, "UPDATE") && isWord(k + 2, "SET") && t_[k].depth == 0))
                continue;
            const size_t end = clauseEnd(k + 3, 0, {"WHERE", "RETURNING", "ON"});
            addAssignments({k + 3, end}, 0, upsert);
            k = end > k ? end - 1 : k;
        }
        out_.table = table;
    }

    void readUpdate(size_t i, bool afterWith) {
        ++i;
        if (isWord(i, "OR"))
            i += 2;
        if (isWord(i, "ONLY"))
            ++i;
        const size_t named = i;
        const QString table = qualifiedName(i);
        Target target{QString(), true, {table}, nullptr};
        if (isWord(i, "AS"))
            ++i;
        if (isName(i) && !isWord(i, "SET"))
            target.names << nameAt(i++);
        if (!isWord(i, "SET") || named >= i)
            return;
        const size_t set = i;
        const size_t end = clauseEnd(set + 1, 0, {"FROM", "WHERE", "RETURNING"});
        addAssignments({set + 1, end}, 0, target);
        out_.table = table;
        if (!afterWith && !isWord(end, "FROM"))
            noteRewrittenRows(named, set, end);
    }

    // The rows a plain UPDATE rewrites: its table as it names it, and its
    // WHERE clause with the values bound there.
    void noteRewrittenRows(size_t named, size_t set, size_t end) {
        out_.rewritten = textOf(named, set - 1);
        if (!isWord(end, "WHERE"))
            return;
        const size_t last = clauseEnd(end + 1, 0, {"RETURNING", "ORDER", "LIMIT"});
        if (last <= end + 1)
            return;
        out_.rewritten += QLatin1Char(' ') + textOf(end, last - 1);
        for (size_t j = end; j < last; ++j)
            if (is(j, Token::Kind::Param))
                out_.rewrittenParams.push_back(t_[j].param);
    }

    const QString &s_;
    std::vector<Token> t_;
    WrittenColumns out_;
};

}  // namespace

WrittenColumns writtenColumns(const QString &sql) { return Reader(sql).read(); }

}  // namespace db
