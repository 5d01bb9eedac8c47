#pragma once

// A screen reader hears every key before the program does. Each key press and release that comes
// from the window system is offered to the AT-SPI registry (NotifyListenersSync), which hands it
// to the screen readers that listen for keys (Orca); the program gets the key only when none of
// them took it, in the order the keys were typed, and only then do its shortcuts, its dialog keys
// and its controls see it. Qt's bridge does the same with a wait of 100 ms, after which it gives
// the program every key it holds while the screen reader still acts on them, and a window-wide
// shortcut fires before the bridge sees its key at all; this offer takes the keys before both, and
// no key ever reaches the bridge.
//
// Input keeps one order: a click, a wheel turn or a touch that comes while keys are held waits
// behind them. Each key waits up to AnswerWait for its answer; one left unanswered goes to the
// program in its place, stderr says once that the registry hangs, and until it answers again each
// key waits StalledWait. A registry gone from the bus is said once; keys then go to the program at
// once until a registry comes back. Without assistive technology every key goes to the program at
// once, as it always did.

#include <QString>

class QEvent;
class QObject;
class QWindow;

namespace KeyOffer {

inline constexpr int AnswerWait = 5000;  // ms
inline constexpr int StalledWait = 1000; // ms

// Called by the application with every event before anything else sees it; true when the event
// was taken: a key held for the screen reader, input held behind such keys, or the shortcut check
// of a key (a shortcut acts only once the key comes back from the screen reader).
bool Take(QObject* Receiver, QEvent* E);

// For tests: the D-Bus connection (by name) on which the registry answers, and the waits; an
// empty name goes back to the accessibility bridge's own connection, used while assistive
// technology is on.
void UseRegistry(const QString& ConnectionName, int Wait = AnswerWait, int Stalled = StalledWait);

// Whether a modal window keeps the window system's input from Window, as Qt judges it: a key
// held while the window was free may come back when a key before it has opened a modal window.
// A popup (a list, a menu) is never blocked, nor is any window while a popup is open.
bool BlockedByModal(const QWindow* Window);

} // namespace KeyOffer
