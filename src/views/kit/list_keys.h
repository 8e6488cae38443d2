#pragma once

class QWidget;

namespace nimbrel {

// The arrow keys keep to a list of rows: Down and Up go to the line of controls below or above (to
// its control nearest the one left), Right and Left to the next or previous control in reading
// order, and at the list's ends they stay where they are. Tab and Shift+Tab are the ways out. Without this a
// button's arrows walk the whole window, so Down past the last row reached the buttons below the
// list and Space could clear the selection.
namespace ListKeys {

// Marks `list` as such a list.
void keepArrowsIn(QWidget* list);

// The control an arrow key (Qt::Key_Up, _Down, _Left, _Right) takes the focus to from `from`, a
// control inside `list`; nothing at an end of the list or for another key.
QWidget* target(QWidget* list, QWidget* from, int key);

}  // namespace ListKeys

}  // namespace nimbrel
