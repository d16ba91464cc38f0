#pragma once

#include "flash_grid_access.h"
#include "flash_rows.h"

#include <QWidget>
#include <array>
#include <memory>

struct AppState;
class Bus;
class Dialogs;
class FlashHost;
class FlexGrid;
class QPushButton;

// The Data Flash page: the three flash grids gFlash(0..2), Read All, the two
// Write All buttons and Cancel. The Selected buttons belong to the in-place
// editors and stay disabled here.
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
    // The row of the first grid edited with the date editor.
    int DateRow = 0;

private:
    class Grids;
    // What every pass does before and after its rows.
    void beginPass();
    void endPass();

    AppState &state_;
    Dialogs &dialogs_;
    FlashHost &host_;
    std::unique_ptr<Grids> access_;
    std::unique_ptr<FlashRows> rows_;
};
