#pragma once

#include "flash_grid_access.h"
#include "flash_rows.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

struct AppState;
class Bus;
class Dialogs;
class FlashEditors;
class FlashHost;
class FlexGrid;
class frmHexDump;
class QPushButton;

// The Data Flash page: the three flash grids gFlash(0..2), Read All, the two
// Write All buttons and Cancel, the in-place editors with Read and Write
// Selected, and the flash-constant file commands.
class FlashPage : public QWidget {
    Q_OBJECT
public:
    FlashPage(AppState &state, Bus &bus, Dialogs &dialogs, FlashHost &host,
              QWidget *parent = nullptr);
    ~FlashPage() override;

    // Builds the three flash grids (start-up, both modes).
    void InitFlashGrids();
    // Ends in-place editing: txtFlashWrite and mskDateWrite hidden,
    // cmdReadSelectedFlash and cmdWriteSelectedFlash disabled.
    void CloseFlashEditing();
    // Production-test layout: the Read/Write All and Selected buttons hidden,
    // cmdDataFlashHexDump moved to the left edge of the first grid.
    void SetTestModeLayout();
    // "EVM Mfr": the Write All button cmdWriteAllFlash(0) hidden.
    void HideWriteAll();

    // Reads every row from the gauge. Refused while sealed; a row whose read
    // failed shows "{Missing}", and one message names the failed rows.
    void ReadAllFlash();
    // Writes every row with read-back (less the calibration rows when
    // `iIndex` is 1); rows holding "{Missing}" are skipped. One message names
    // the rows that failed.
    void WriteAllFlash(int iIndex);

    void cmdReadAllFlash_Click() { ReadAllFlash(); }
    void cmdWriteAllFlash_Click(int Index) { WriteAllFlash(Index); }
    void cmdCancel_Click();
    // "Hex Dump": the dump window with one dump, the scan loop held off.
    void cmdDataFlashHexDump_Click();
    // Whether the scan timer runs now, so that a dump can give back what it
    // found (unset: taken as off).
    void setScanTimerQuery(std::function<bool()> query) { scanTimerActive_ = std::move(query); }
    // The dump window while it is open.
    frmHexDump *hexDumpWindow() const;

    // File > Open / Save Gas Gauge Flash Constants: a flash-constant file
    // into the grids, or the grids into one. Neither starts while another
    // long operation runs.
    void mnuFileOpenDataFlash_Click();
    void mnuFileSaveDataFlash_Click();
    // A click on the page's background closes the editors.
    void picFlash_Click();

    // The rows behind the grids, for the other data-flash work and the
    // calibrations (a verified value goes in through SetRowValue).
    FlashRows &rows() { return *rows_; }
    FlashGridAccess &gridAccess();

    std::array<FlexGrid *, 3> gFlash{};
    QPushButton *cmdReadAllFlash = nullptr;
    std::array<QPushButton *, 2> cmdWriteAllFlash{};
    QPushButton *cmdReadSelectedFlash = nullptr;
    QPushButton *cmdWriteSelectedFlash = nullptr;
    QPushButton *cmdCancel = nullptr;
    // txtFlashWrite and mskDateWrite, Read and Write Selected.
    FlashEditors *editors = nullptr;
    QPushButton *cmdDataFlashHexDump = nullptr;
    // The row of the first grid edited with the date editor.
    int DateRow = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    class Grids;
    // The six buttons under the grids, Cancel included, side by side.
    void layOutButtonRow();
    // What every pass does before and after its rows.
    void beginPass();
    void endPass();

    AppState &state_;
    Bus &bus_;
    Dialogs &dialogs_;
    FlashHost &host_;
    std::unique_ptr<Grids> access_;
    std::unique_ptr<FlashRows> rows_;
    std::function<bool()> scanTimerActive_;
    QPointer<frmHexDump> hexDump_;
};
