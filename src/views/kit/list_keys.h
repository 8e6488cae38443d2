#pragma once

#include <functional>

class QWidget;

namespace nimbrel {

// A list of rows is one stop of Tab, as a list painted as one widget is: Tab and Shift+Tab enter it
// where the keyboard last was in it, while that shows, else at the first control that shows (going
// back, the last), and one more press leaves it. Inside, the arrow keys move: Down and Up go to the
// line of controls below or above (to its control nearest the one left), Right and Left to the next
// or previous control in reading order, and at the list's ends they stay where they are. Without
// this Tab walked a long list row by row, and a button's arrows walked the whole window, so Down
// past the last row reached the buttons below the list and Space could clear the selection.
namespace ListKeys {

// Marks `list` as such a list; a list inside a marked one is part of it. A list that builds its
// rows only while they are in view gives `buildShown`, which builds those that show now: scrolled
// away it holds no control, and Tab brings it into view to enter it.
void mark(QWidget* list, std::function<void()> buildShown = {});
bool isList(const QWidget* w);
void buildShown(QWidget* list);

// The list `w` lies in (the outermost marked widget above it), else nothing.
QWidget* listAround(const QWidget* w);

// The control of `list` the keyboard was on last, while it is still there.
QWidget* current(const QWidget* list);

// The control an arrow key (Qt::Key_Up, _Down, _Left, _Right) takes the focus to from `from`, a
// control inside `list`; nothing at an end of the list or for another key.
QWidget* target(QWidget* list, QWidget* from, int key);

// Moves the focus as an arrow key pressed on `from` does when `from` lies in a list; true when the
// key was the list's (it stays at an end). A control that moves inside itself first (a painted
// list of entries) hands its ends on here.
bool arrow(QWidget* from, int key);

}  // namespace ListKeys

}  // namespace nimbrel
