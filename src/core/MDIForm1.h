#pragma once
#include "platform/ui/forms/Form.h"

#include <QMdiArea>
#include <QMenuBar>

// The main window: the frame that holds every working window.
class MDIForm1 : public Form {
public:
    MDIForm1();

    QMenuBar *menuBar;
    QMdiArea *mdiArea;

protected:
    void Form_Load() override;
    void Form_Unload(int &cancel) override;
};
