#include "system_page.h"

SystemPage::SystemPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picSystem"));
    setAutoFillBackground(true);
}
