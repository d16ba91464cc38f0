#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

struct AppState;

// The settings file "vk4410EV.ini": its sections, keys and defaults, and the
// forms its values take. Reading goes through ReadINI (which writes a missing
// key's default back), writing is one key at a time, when a setting changes.
namespace Settings {

// Sections. Names match without regard to letter case: the Comm Port menu
// writes "System" into the section that start-up reads as "system".
inline const QString System = QStringLiteral("system");
inline const QString SystemWritten = QStringLiteral("System");
inline const QString AutoCycle = QStringLiteral("AutoCycle");
inline const QString Logging = QStringLiteral("Logging");
inline const QString Scanning = QStringLiteral("Scanning");
inline const QString Security = QStringLiteral("Security");

// Section "system"
inline const QString WriteDelay = QStringLiteral("Write Delay");
inline const QString WriteDelayDefault = QStringLiteral("0.07");
inline const QString CommPort = QStringLiteral("Comm Port");
inline const QString CommPortDefault = QStringLiteral("1");
inline const QString BackgroundColor = QStringLiteral("Background Color");
inline const QString BackgroundColorDefault = QStringLiteral("15724527"); // 0xEFEFEF
inline const QString AutotestMode = QStringLiteral("Autotest Mode");
inline const QString AutotestModeDefault = QStringLiteral("False");
inline const QString AutotestLogListLength = QStringLiteral("Autotest Log List Length");
inline const QString AutotestLogListLengthDefault = QStringLiteral("50");
inline const QString ScanCedv = QStringLiteral("Scan CEDV");
inline const QString ScanCedvDefault = QStringLiteral("False");
inline const QString EvmMfr = QStringLiteral("EVM Mfr");
inline const QString EvmMfrDefault = QStringLiteral("False");

// Section "AutoCycle"
inline const QString ChgTrigMode = QStringLiteral("ChgTrigMode");
inline const QString ChgTrigModeDefault = QStringLiteral("0");
inline const QString DsgTrigMode = QStringLiteral("DsgTrigMode");
inline const QString DsgTrigModeDefault = QStringLiteral("0");
inline const QString ChgTrigCapacity = QStringLiteral("ChgTrigCapacity");
inline const QString ChgTrigCapacityDefault = QStringLiteral("6");
inline const QString DsgTrigCapacity = QStringLiteral("DsgTrigCapacity");
inline const QString DsgTrigCapacityDefault = QStringLiteral("97");
inline const QString ChgTrigVoltage = QStringLiteral("ChgTrigVoltage");
inline const QString ChgTrigVoltageDefault = QStringLiteral("12600");

// Section "Logging"; it and "Scanning" also hold one flag per scanned
// register, keyed by its short register name, default "True".
inline const QString LogRate = QStringLiteral("Log Rate");
inline const QString LogRateDefault = QStringLiteral("10");
inline const QString RegisterFlagDefault = QStringLiteral("True");

// Section "Security"
inline const QString Password = QStringLiteral("PW");
inline const QString UserId = QStringLiteral("UID");

// One key through ReadINI, in the file that `IniFileName` names.
QString Read(const AppState &state, const QString &section, const QString &key,
             const QString &defaultValue);
// One key written; false when the file could not be written (callers go on).
bool Write(const AppState &state, const QString &section, const QString &key, const QString &value);

// Flags are written "True" and "False".
QString FlagText(bool flag);
// A flag read by comparison: only the exact word "True" is true.
bool IsTrueWord(const QString &text);
// A flag read as a Boolean value: "True"/"False" in any letter case, or a
// number (non-zero is true). Any other text returns false and leaves `flag`.
bool ToBoolean(const QString &text, bool &flag);
// A whole number in 16 bits, the nearest integer (halves to even). A text
// that is no number, or out of range, returns false and leaves `value`.
bool ToInt16(const QString &text, qint16 &value);
// A 32-bit float; the same rules.
bool ToSingle(const QString &text, float &value);
// A colour value 0x00BBGGRR in decimal (or &H hex); false for a text that is
// no number or a value outside 0..0xFFFFFF.
bool ToColorValue(const QString &text, quint32 &value);

// Colour values 0x00BBGGRR and Qt colours.
QColor ColorFromValue(quint32 value);
quint32 ValueFromColor(const QColor &color);

// The Comm Port setting: 10 or more is the USB interface.
bool IsUsbPort(qint16 commPort);
// The item of the Comm Port menu (1..3) that shows the port, or 0 for none
// (serial ports other than 1 and 2 have no item).
int CommPortMenuIndex(qint16 commPort);

} // namespace Settings
