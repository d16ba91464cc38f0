#pragma once

#include <QString>
#include <QWidget>

// The Test page of production-test mode: status, results list, Start/Stop.
class TestPage : public QWidget {
    Q_OBJECT
public:
    explicit TestPage(QWidget *parent = nullptr);

    // The header line of the results list for a test mode.
    void SetResultsHeader(int testMode);
    // The captions of the test limits.
    void SetLimitLabels();
    // Loads a test plan (*.tst); false when it could not be loaded.
    bool LoadTestFile(const QString &path);
};
