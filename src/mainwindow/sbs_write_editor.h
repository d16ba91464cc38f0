#pragma once

#include "device_commands.h"
#include "long_operation.h"

#include <QObject>

class Bus;
class Dialogs;
class FlexGrid;
class QLineEdit;
class QWidget;
struct AppState;

// The in-place editor txtSbsWrite over the value cells of the five writable
// registers (rows 1 to 5 of the first SBS grid). A press on such a cell holds
// the scan off (`CommBusy`); the release opens the editor over the cell; Enter
// writes the word and shows what the gauge reads back; Esc abandons the edit.
class SbsWriteEditor : public QObject {
    Q_OBJECT
public:
    SbsWriteEditor(AppState &state, Bus &bus, Dialogs &dialogs, FlexGrid *grid, QWidget *page,
                   ScanTimerSwitch scanTimer, QObject *parent = nullptr);

    // Press and release on the grid, at a position of its viewport.
    void gSBS_MouseDown(const QPoint &pos);
    void gSBS_MouseUp();
    // Enter (13) and Esc (27) act; other keys are typed as usual.
    void txtSbsWrite_KeyPress(int KeyAscii);

    QLineEdit *txtSbsWrite = nullptr;
    int SbsEditRow = 0;
    bool SbsEditPending = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void endEdit();

    AppState &state_;
    Bus &bus_;
    Dialogs &dialogs_;
    FlexGrid *grid_;
    // Compared by address only: events still come while the grid is being
    // destroyed.
    QWidget *viewport_;
    QWidget *page_;
    ScanTimerSwitch scanTimer_;
    // The scan hold of the edit; an edit opened while another command holds
    // the scan off leaves that hold to it.
    CommBusyHold busy_;
    bool writing_ = false;
};
