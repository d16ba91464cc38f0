#pragma once

#include <QObject>
#include <array>
#include <functional>

class Dialogs;
class FlashHost;
class FlashRows;
class FlexGrid;
class QLineEdit;
class QPushButton;
class QWidget;
struct AppState;

// The in-place editors of the flash grids: a press right of the Name column
// arms editing, the click that follows on a Value cell lays txtFlashWrite (or,
// on the date row of the first grid, mskDateWrite) over the cell. Enter
// writes the row (Write Selected), Esc or a click elsewhere abandons it. The
// editors also decide when Read Selected and Write Selected are usable, and
// run those two commands on the cell the editor was opened on.
class FlashEditors : public QObject {
    Q_OBJECT
public:
    // What the editors need of the page around them.
    struct Controls {
        QWidget *page = nullptr;
        std::array<FlexGrid *, 3> gFlash{};
        QPushButton *cmdReadSelectedFlash = nullptr;
        QPushButton *cmdWriteSelectedFlash = nullptr;
    };
    // Write Selected with the date flag.
    using WriteSelected = std::function<void(bool bDate)>;

    FlashEditors(AppState &state, Dialogs &dialogs, FlashHost &host, FlashRows &rows,
                 const Controls &controls, QObject *parent = nullptr);

    // What Enter runs; WriteSelectedFlash unless replaced.
    void setWriteSelected(WriteSelected write) { writeSelected_ = std::move(write); }

    // Reads row EditFlashRow of grid EditGridIndex from the gauge, then
    // closes the editors.
    void ReadSelectedFlash();
    // Puts the editor's text into the cell the editor was opened on and
    // writes that row: to the gauge with read-back, or only into FlashImage
    // in production-test mode. A failed row is reported as Write All reports
    // it. A refused text ("{Missing}", no number, no date, no gain, bad hex,
    // characters the gauge cannot store) is sent nowhere, gets one message
    // and never reaches the cell: it stays in the open editor, selected, to
    // be corrected or given up with Esc. Nothing happens while another long
    // operation runs.
    void WriteSelectedFlash(bool bDate);
    void cmdReadSelectedFlash_Click();
    void cmdWriteSelectedFlash_Click();

    // A press on gFlash(Index) at x twips from the grid's left edge.
    void gFlash_MouseDown(int Index, int x);
    // The click that follows the press (the grid's current cell is the
    // clicked one).
    void gFlash_Click(int Index);
    // Enter (13) and Esc (27) act; other keys are typed as usual.
    void txtFlashWrite_KeyPress(int KeyAscii);
    void mskDateWrite_KeyPress(int KeyAscii);
    // Both editors hidden, both Selected buttons disabled.
    void CloseFlashEditing();
    // A Value cell got a new text (a read, a write, a calibration, a file):
    // an editor open over it closes, so that Enter never writes a text the
    // cell no longer shows.
    void CellChanged(int page, int row);

    QLineEdit *txtFlashWrite = nullptr;
    QLineEdit *mskDateWrite = nullptr;
    bool FlashEditPending = false;
    // The row of the first grid that takes the date editor.
    int DateRow = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openEditor(int Index);
    // What Write Selected takes from the date editor opened on `cellText`.
    QString dateEditorText(const QString &cellText) const;
    void refuseSealed(QLineEdit *editor);
    // After a refused Enter: the editor open again on its text, all of it
    // selected.
    void keepRefusedText(QLineEdit *editor);
    void resumeScan();
    // One message for a failed Read or Write Selected; `text` the text written.
    void report(bool write, int page, int row, int status, const QString &text = QString());
    int gridIndexOfViewport(QObject *watched) const;

    AppState &state_;
    Dialogs &dialogs_;
    FlashHost &host_;
    FlashRows &rows_;
    Controls c_;
    WriteSelected writeSelected_;
    // Viewports compared by address only: events still come while a grid is
    // being destroyed.
    std::array<QObject *, 3> viewports_{};
    // The cell the open editor lies over.
    int openPage_ = -1;
    int openRow_ = -1;
};
