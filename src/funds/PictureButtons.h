#pragma once
#include "platform/ui/controls/PictureBox.h"

#include <QLabel>
#include <QPixmap>
#include <functional>
#include <vector>

class Form;

// The picture buttons and title band of the fund windows: a small panel
// showing a button face with its caption label on it (Picture2(i) with
// Label5(i)), grouped into toolbars. A button counts as on while its
// caption is enabled; the handler is told every click, on the panel or on
// the caption, and tests isOn itself, as the windows refuse a disabled
// button's click the same way. Moving the pointer over a button that is on
// frames it; moving it over the toolbar's surface takes the frames off.
namespace funds {

struct PictureButton {
    PictureBox *picture = nullptr;
    QLabel *label = nullptr;

    bool isOn() const { return label->isEnabled(); }
    void setOn(bool on) const { label->setEnabled(on); }
    void setCaption(const QString &text) const { label->setText(text); }
    void setFace(const QPixmap &face) const { picture->setPicture(face); }
};

// A button at its design place (twips) with a caption of `points` in teal.
PictureButton makePictureButton(QWidget *parent, const QString &caption, int left, int top, int width = 1380,
                                int height = 390, int points = 12);

// Wires a toolbar: clicks on a button or its caption call `click` with the
// button's index; the hover frame follows the pointer; moving over
// `surface` clears the frames of these buttons.
void wireToolbar(const std::vector<PictureButton> &buttons, QWidget *surface, std::function<void(int)> click);
// Takes the hover frames off.
void clearFrames(const std::vector<PictureButton> &buttons);

// Faces: the ordinary button face, the face of a locked record's lock
// button, and the small lock symbol for list cells (270 x 300 twips).
const QPixmap &ordinaryFace();
const QPixmap &lockedFace();
const QPixmap &lockSymbol();

// The title band across a page (555 twips high, light cyan) with its title
// in 15 pt bold orange at the left. Returns the title label.
QLabel *makeTitleBand(QWidget *page, const QString &title, int width);

// Shows a fund window maximised in the main window's area, without a
// control box: its own 退出 closes it. Call it from the activate hook.
void frameAsMaximizedChild(Form *window);

}  // namespace funds
