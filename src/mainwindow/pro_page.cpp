/*
 * Builds the empty Pro page, which paints its own background.
 */
#include "pro_page.h"

ProPage::ProPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picPro"));
    setAutoFillBackground(true);
}
