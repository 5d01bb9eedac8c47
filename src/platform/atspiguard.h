#pragma once

// Qt 6.4's AT-SPI bridge reads a second argument of every org.freedesktop.DBus.Properties call
// without looking (QTBUG-107897): a GetAll, which has one, crashes the program. Any assistive
// technology client built on zbus sends GetAll.
//
// GuardAccessibilityBus puts a handler in front of the bridge's objects on its D-Bus connection
// once the bridge is up: it answers GetAll itself, refuses other malformed Properties calls, and
// hands everything else to the bridge. Call it once the application object exists.
void GuardAccessibilityBus();

// True once the handler stands in front of the bridge.
bool AccessibilityBusGuarded();
