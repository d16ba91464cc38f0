#pragma once

#include <QWidget>

// The Data Flash page: the flash grids, their editors and buttons.
class FlashPage : public QWidget {
    Q_OBJECT
public:
    explicit FlashPage(QWidget *parent = nullptr);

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
};
