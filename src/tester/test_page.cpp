#include "test_page.h"

TestPage::TestPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picTest"));
    setAutoFillBackground(true);
}

void TestPage::SetResultsHeader(int) {}

void TestPage::SetLimitLabels() {}

bool TestPage::LoadTestFile(const QString &) { return false; }
