#pragma once
#include <QString>
#include <stdexcept>

namespace db {

// A failed database operation: the number and the description that the
// windows show in their error messages, and the database's own code of the
// error where it gave one (PostgreSQL's five-character state, "55P03").
class DbError : public std::runtime_error {
public:
    DbError(int number, const QString &description, const QString &code = QString())
        : std::runtime_error(description.toStdString()), number_(number), description_(description), code_(code) {}

    int number() const { return number_; }
    QString description() const { return description_; }
    QString code() const { return code_; }
    // A value refused before it reached the database (too long for its box,
    // beyond what an amount can hold): the user is told it in words, never
    // as an error number that reads like a crash.
    bool isRefusal() const { return refusal_; }

protected:
    void markAsRefusal() { refusal_ = true; }

private:
    int number_;
    QString description_;
    QString code_;
    bool refusal_ = false;
};

}  // namespace db
