#include "flash_page.h"

FlashPage::FlashPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picFlash"));
    setAutoFillBackground(true);
}

void FlashPage::InitFlashGrids() {}

void FlashPage::CloseFlashEditing() {}

void FlashPage::SetTestModeLayout() {}

void FlashPage::HideWriteAll() {}
