#pragma once

#include <QStringList>

class QWidget;

// Every text under `root` that is not shown whole: the text of a label,
// button, check box, option button or frame that needs more room than its
// control gives it, or that reaches past a control holding it; a grid cell's
// text that needs more room than the cell leaves it; an edit box's text that
// is wider than the box shows. Only controls shown with `root` count. One
// line per cut text, naming the control, the text and the room it lacks.
QStringList CutTexts(QWidget *root);

// Every two controls under `root` that lie over one another, and every
// control that reaches past the one holding it: controls of one parent, both
// shown with `root`, whose faces share a pixel. A control's face is the
// whole control where it takes input or draws a face (a button with a
// caption, an edit box, a grid, a titled frame, a boxed or filled label), a
// bare label's text only. A control lying wholly inside a grid (an editor
// laid over a cell, the boxes standing in its cells) is the grid's own and
// does not count. One line per pair or control.
QStringList OverlappingControls(QWidget *root);
