#pragma once
#include "core/MainWindow.h"

#include <QString>

namespace test {

// The main window shown for the superuser, logged in as such on the shared
// connection (so no privilege table is read), with the program's end
// caught; it is closed again, and his session ended, when this goes.
class SuperuserMainWindow {
public:
    SuperuserMainWindow();
    ~SuperuserMainWindow();
    SuperuserMainWindow(const SuperuserMainWindow &) = delete;
    SuperuserMainWindow &operator=(const SuperuserMainWindow &) = delete;

    MDIForm1 *get() const { return main_; }
    MDIForm1 *operator->() const { return main_; }

    // Chooses a menu item and gives the window of class T that it opened.
    template <class T>
    T *openFromMenu(const QString &item) {
        main_->menuControl(item)->trigger();
        return dynamic_cast<T *>(Form::instanceOf(typeid(T)));
    }

private:
    MDIForm1 *main_ = nullptr;
};

}  // namespace test
