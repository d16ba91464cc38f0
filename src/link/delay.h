#pragma once

#include <QEventLoop>

class Clock;

// Pauses for `sngSeconds` while the window stays alive: events are dispatched
// during the pause, so handlers may run inside it. 0 or less returns at once.
void Delay(float sngSeconds, Clock &clock,
           QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
void Delay(float sngSeconds);
