#pragma once
#include <QString>
#include <stdexcept>

namespace db {

// A failed database operation: the number and the description that the
// windows show in their error messages.
class DbError : public std::runtime_error {
public:
    DbError(int number, const QString &description)
        : std::runtime_error(description.toStdString()), number_(number), description_(description) {}

    int number() const { return number_; }
    QString description() const { return description_; }

private:
    int number_;
    QString description_;
};

}  // namespace db
