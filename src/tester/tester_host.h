#pragma once

#include <QString>

// The main window's side of the tester link: status-bar panel 1 and the data
// log that receives production records.
class TesterHost {
public:
    virtual ~TesterHost() = default;
    virtual void SetTesterPanelText(const QString &text) = 0;
    // A data log is open in production-test mode.
    virtual bool AutoTestLogging() const = 0;
    virtual void LogAutoTestData(QString &sTrace) = 0;
};
