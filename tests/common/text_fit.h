#pragma once

#include <QStringList>

class QWidget;

// Every caption under `root` that is not shown whole: the text of a label,
// button, check box, option button or frame that needs more room than its
// control gives it, or that reaches past a control holding it. Only controls
// shown with `root` count. One line per cut text, naming the control, the
// text and the room it lacks.
QStringList CutTexts(QWidget *root);
