#pragma once

// Qt 6.4's AT-SPI bridge reads the arguments of a call without counting them: a
// org.freedesktop.DBus.Properties.GetAll, which has one where Get has two, crashes the program
// (QTBUG-107897), and so does any method called with fewer arguments than it takes. Any
// assistive technology client built on zbus sends GetAll.
//
// GuardAccessibilityBus puts a handler in front of the bridge's objects on its D-Bus connection
// once the bridge is up: it answers GetAll itself, refuses any call whose arguments are not those
// the bridge's own introspection gives for the method, or to an interface the object does not
// list (the bridge serves it all the same), and hands everything else to the bridge.
// Call it once the application object exists.
void GuardAccessibilityBus();

// True once the handler stands in front of the bridge.
bool AccessibilityBusGuarded();
