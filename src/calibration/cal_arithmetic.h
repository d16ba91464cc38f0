#pragma once

#include <QString>
#include <QtGlobal>

// The computations of the calibrations, apart from the bus and the page.
// An arithmetic fault is reported, never thrown: the page shows its text
// ("Overflow 6", "Division by zero 11") and ends the run.

enum class CalcStatus { Ok, Overflow, DivisionByZero };

// The message of a failed computation, "" for Ok.
QString CalcErrorText(CalcStatus status);

// ---- current ----

// SBS Current as a signed reading: words above 32767 are negative.
int SignedCurrentReading(quint8 high, quint8 low);
// The mean of the three signed readings.
double CurrentAverage(int first, int second, int third);
// New gain = old x typed / average, unrounded.
CalcStatus NewCurrentGain(double oldGain, double typed, double average, double &newGain);
// The gain as written: rounded half to even. Overflow when it leaves 32 bits.
CalcStatus GainText(double newGain, QString &text);
// True for a gain the 16-bit constant can hold and the grid can show (1..65535).
bool GainInRange(double gainFromText);
// CC Delta derived from the unrounded gain, held in single precision.
float CcDelta(double newGain);
// The text written for CC Delta: 2^32 x CC Delta, 15 significant digits.
QString CcDeltaText(float ccDelta);
// The accepted ranges of the average reading and the typed current (mA).
bool CurrentAverageInRange(double average);
bool TypedCurrentInRange(double typed);
// Whether a stored value (2^32 x CC Delta) lies within 0.000001 of a CC
// Delta: what goes with a gain. The calibration itself checks its write
// byte for byte, since an old CC Delta can lie that close to a new one.
bool CcDeltaMatches(double readBack, float ccDelta);
// Grid texts: Sense Resistor as 306.25 / gain ohm, CC Delta as value / 2^32.
QString SenseResistorCellText(double gain);
QString CcDeltaCellText(double readBack);

// ---- voltage ----

// The mean of two Voltage readings in single precision.
float VoltageAverage(quint16 first, quint16 second);
// The accepted range of the typed pack voltage (mV).
bool TypedVoltageInRange(float typed);
// New AFE Vref = floor(typed / average x old) as a 16-bit integer.
CalcStatus NewVref(float typed, float average, double oldVref, qint16 &newVref);

// ---- temperature ----

// Temperature word (0.1 K) in degrees C, held in single precision.
float MeasuredTemperature(quint16 word);
// The accepted range of the typed temperature (degrees C).
bool TypedTemperatureInRange(double typed);
// Offset = (typed - measured) x 10, rounded half to even, as a 16-bit integer.
CalcStatus TemperatureOffset(double typed, float measured, qint16 &offset);
// True for an offset the signed 8-bit constant can hold.
bool TemperatureOffsetInRange(int offset);
// Grid text of a Temperature Offset (0.1 degree units) as degrees.
QString TemperatureOffsetCellText(double readBack);

// ---- board offset ----

// external / passes - internal / passes, rounded half to even.
qint32 BoardOffset(qint32 externalTotal, qint32 internalTotal, int passes);
// True for a board offset the signed 8-bit constant can hold.
bool BoardOffsetInRange(qint32 offset);
