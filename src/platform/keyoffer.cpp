#include "keyoffer.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>

namespace KeyOffer {
namespace {

// The accessibility bridge's connection to the AT-SPI bus.
const char* const BridgeConnection = "a11y";

// AT-SPI's modifier bits.
constexpr unsigned ShiftBit = 1u << 0, LockBit = 1u << 1, ControlBit = 1u << 2, AltBit = 1u << 3,
                   MetaBit = 1u << 4, NumLockBit = 1u << 14;
// The X11 (and XKB) masks of Caps Lock and of Num Lock, which Qt passes on as they come.
constexpr unsigned NativeLock = 0x2, NativeNumLock = 0x10;

enum class TState { Waiting, Deliver, Drop };

// A key held for the screen reader, or input held behind keys.
struct THeld {
  uint64_t Id = 0;
  QPointer<QObject> Receiver;
  std::unique_ptr<QEvent> Event;
  TState State = TState::Waiting;
  qint64 OfferedAt = 0;
  qint64 Deadline = 0;
};

bool IsKey(QEvent::Type T) {
  return T == QEvent::KeyPress || T == QEvent::KeyRelease;
}

// Input that must not overtake keys held before it.
bool IsPointerInput(QEvent::Type T) {
  switch (T) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
  case QEvent::Wheel:
  case QEvent::TouchBegin:
  case QEvent::TouchUpdate:
  case QEvent::TouchEnd:
  case QEvent::TouchCancel:
  case QEvent::TabletPress:
  case QEvent::TabletMove:
  case QEvent::TabletRelease:
    return true;
  default:
    return false;
  }
}

// What pairs a release with its press: the key's code where the window system gives one, else
// Qt's key (keys made up by tests have no code).
int KeyIdentity(const QKeyEvent& K) {
  return K.nativeScanCode() != 0 ? int(K.nativeScanCode()) : -K.key();
}

class TOffer {
public:
  bool Take(QObject* Receiver, QEvent* E);
  void Use(const QString& Name, int Wait, int Stalled) {
    FConnection = Name;
    FWait = Wait;
    FStalledWait = Stalled;
    FStalled = false;
    FPresent = true;
    FSeen = false;
    FHeld.clear();
    FDown.clear();
    delete FWatcher.data();
  }

private:
  bool Engaged() const;
  QDBusConnection Bus() const {
    return QDBusConnection(FConnection.isEmpty() ? QLatin1String(BridgeConnection) : FConnection);
  }
  void Watch(const QDBusConnection& C);
  QDBusMessage Offer(const QKeyEvent& K) const;
  void Send(const QKeyEvent& K, uint64_t Id);
  void Answered(uint64_t Id, bool Consumed);
  void Failed(uint64_t Id, const QString& Error);
  void Gone();
  void TimedOut();
  void Blocked(const QWindow* W);
  void Arm();
  void Deliver();

  QString FConnection;
  int FWait = AnswerWait;
  int FStalledWait = StalledWait;
  // A key went unanswered, and no answer has come since.
  bool FStalled = false;
  // Whether the registry is on the bus, as far as is known; and whether it was ever seen there.
  bool FPresent = true;
  bool FSeen = false;
  // Input in the order it came; each stays until it and all before it are answered.
  std::deque<std::unique_ptr<THeld>> FHeld;
  // The keys offered as pressed and not yet as released, each with the window it went to.
  struct TDown {
    QPointer<QObject> Window;
    std::unique_ptr<QKeyEvent> Release;
  };
  std::map<int, TDown> FDown;
  uint64_t FLastId = 0;
  QElapsedTimer FClock;
  // The timer and the watcher go with the application object, before the bus connections do.
  QPointer<QTimer> FTimer;
  QPointer<QDBusServiceWatcher> FWatcher;
  QObject FContext;
};

TOffer& The() {
  static TOffer Offer;
  return Offer;
}

bool TOffer::Engaged() const {
  return !FConnection.isEmpty() || QAccessible::isActive();
}

// The registry's coming and going on the bus.
void TOffer::Watch(const QDBusConnection& C) {
  if (FWatcher || !qApp)
    return;
  FWatcher = new QDBusServiceWatcher(QStringLiteral("org.a11y.atspi.Registry"), C,
                                     QDBusServiceWatcher::WatchForRegistration |
                                         QDBusServiceWatcher::WatchForUnregistration,
                                     qApp);
  QObject::connect(FWatcher, &QDBusServiceWatcher::serviceUnregistered, &FContext,
                   [this] { Gone(); });
  QObject::connect(FWatcher, &QDBusServiceWatcher::serviceRegistered, &FContext, [this] {
    if (!FPresent && FSeen)
      std::fprintf(stderr, "countertest: the screen reader's registry is back; keys go to it "
                           "first again\n");
    FPresent = true;
    FSeen = true;
    FStalled = false;
  });
}

// What the registry hands a screen reader: the key's symbol and code, the modifiers, and its
// text where it types one (a screen reader names the other keys by their symbols).
QDBusMessage TOffer::Offer(const QKeyEvent& K) const {
  const Qt::KeyboardModifiers M = K.modifiers();
  const bool Modifier = K.key() == Qt::Key_Shift || K.key() == Qt::Key_Control ||
                        K.key() == Qt::Key_Alt || K.key() == Qt::Key_Meta;
  unsigned Mods = 0;
  if (!Modifier) {
    Mods |= (M & Qt::ShiftModifier) ? ShiftBit : 0;
    Mods |= (M & Qt::ControlModifier) ? ControlBit : 0;
    Mods |= (M & Qt::AltModifier) ? AltBit : 0;
    Mods |= (M & Qt::MetaModifier) ? MetaBit : 0;
  }
  Mods |= (K.nativeModifiers() & NativeLock) ? LockBit : 0;
  Mods |= (K.nativeModifiers() & NativeNumLock) ? NumLockBit : 0;
  QString Text = K.text();
  if (Text.size() == 1 && (Text.at(0).unicode() < 32 || Text.at(0).unicode() == 127))
    Text.clear();
  QDBusArgument Event;
  Event.beginStructure();
  // (uiiiisb): the registry's code takes this, as Qt's bridge sends it, and refuses the unsigned
  // code and modifiers its introspection gives.
  Event << uint(K.type() == QEvent::KeyPress ? 0 : 1) << int(K.nativeVirtualKey())
        << int(K.nativeScanCode()) << int(Mods) << int(K.timestamp()) << Text << !Text.isEmpty();
  Event.endStructure();
  QDBusMessage Call = QDBusMessage::createMethodCall(
      QStringLiteral("org.a11y.atspi.Registry"),
      QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller"),
      QStringLiteral("org.a11y.atspi.DeviceEventController"),
      QStringLiteral("NotifyListenersSync"));
  Call << QVariant::fromValue(Event);
  return Call;
}

bool TOffer::Take(QObject* Receiver, QEvent* E) {
  const QEvent::Type T = E->type();
  if (T == QEvent::WindowBlocked) {
    if (!FDown.empty())
      Blocked(qobject_cast<QWindow*>(Receiver));
    return false;
  }
  if (!E->spontaneous() || !qobject_cast<QWindow*>(Receiver) || !Engaged())
    return false;
  if (IsPointerInput(T)) {
    // Only behind held keys: otherwise input goes on at once.
    if (FHeld.empty())
      return false;
    auto Held = std::make_unique<THeld>();
    Held->Id = ++FLastId;
    Held->Receiver = Receiver;
    Held->Event.reset(E->clone());
    Held->State = TState::Deliver;
    FHeld.push_back(std::move(Held));
    E->accept();
    // Keys answered while one before them opened a modal window wait for the next delivery;
    // this is one.
    Deliver();
    return true;
  }
  // No shortcut acts before the screen reader had its key: the key comes as a key press, which
  // is held, and its shortcut is looked for when it comes back.
  if (T == QEvent::ShortcutOverride) {
    E->accept();
    return true;
  }
  if (!IsKey(T))
    return false;
  const auto* K = static_cast<QKeyEvent*>(E);
  auto Held = std::make_unique<THeld>();
  Held->Id = ++FLastId;
  Held->Receiver = Receiver;
  auto* Copy =
      new QKeyEvent(T, K->key(), K->modifiers(), K->nativeScanCode(), K->nativeVirtualKey(),
                    K->nativeModifiers(), K->text(), K->isAutoRepeat(), K->count());
  Copy->setTimestamp(K->timestamp());
  Held->Event.reset(Copy);
  // A release is offered only where its press was, so that the screen reader hears them in pairs.
  const int Identity = KeyIdentity(*K);
  bool Offered = false;
  const QDBusConnection C = Bus();
  if (C.isConnected()) {
    Watch(C);
    if (FPresent && (T == QEvent::KeyPress || FDown.count(Identity))) {
      Offered = true;
      if (T == QEvent::KeyPress)
        FDown[Identity] = {Receiver,
                           std::make_unique<QKeyEvent>(QEvent::KeyRelease, K->key(), K->modifiers(),
                                                       K->nativeScanCode(), K->nativeVirtualKey(),
                                                       K->nativeModifiers(), K->text())};
      else
        FDown.erase(Identity);
    }
  }
  if (Offered) {
    if (!FClock.isValid())
      FClock.start();
    Held->OfferedAt = FClock.elapsed();
    Held->Deadline = Held->OfferedAt + (FStalled ? FStalledWait : FWait);
    Send(*Copy, Held->Id);
  } else {
    Held->State = TState::Deliver;
  }
  FHeld.push_back(std::move(Held));
  Arm();
  Deliver();
  return true;
}

// The call outlives the key's own wait: the answer that comes late still tells that the registry
// answers again.
void TOffer::Send(const QKeyEvent& K, uint64_t Id) {
  QDBusConnection C = Bus();
  auto* Watch = new QDBusPendingCallWatcher(C.asyncCall(Offer(K), FWait + FStalledWait), &FContext);
  QObject::connect(
      Watch, &QDBusPendingCallWatcher::finished, &FContext, [this, Id](QDBusPendingCallWatcher* W) {
        W->deleteLater();
        const QDBusMessage Reply = W->reply();
        if (Reply.type() == QDBusMessage::ReplyMessage)
          Answered(Id, !Reply.arguments().isEmpty() && Reply.arguments().at(0).toBool());
        else
          Failed(Id, Reply.errorName());
      });
}

void TOffer::Answered(uint64_t Id, bool Consumed) {
  FSeen = true;
  FPresent = true;
  FStalled = false;
  for (const auto& Held : FHeld)
    if (Held->Id == Id && Held->State == TState::Waiting)
      Held->State = Consumed ? TState::Drop : TState::Deliver;
  Arm();
  Deliver();
}

// An error instead of an answer. Only a bus that has no registry to take the call says the
// registry has gone (its name leaving the bus is watched as well); the call's own time-out, which
// a busy main thread may handle before the key's wait, is that key's wait over, and any other
// error is an answer that takes no key: the offers go on.
void TOffer::Failed(uint64_t Id, const QString& Error) {
  THeld* Key = nullptr;
  for (const auto& Held : FHeld)
    if (Held->Id == Id && Held->State == TState::Waiting)
      Key = Held.get();
  if (!Key)
    return;
  if (Error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      Error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
    Gone();
  } else if (Error == QLatin1String("org.freedesktop.DBus.Error.NoReply")) {
    Key->Deadline = std::min(Key->Deadline, FClock.elapsed());
    TimedOut();
  } else {
    Answered(Id, false);
  }
}

void TOffer::Gone() {
  if (FPresent && FSeen)
    std::fprintf(stderr, "countertest: the screen reader's registry has gone from the bus; keys "
                         "go to the program at once until it comes back\n");
  FPresent = false;
  FStalled = false;
  FDown.clear();
  for (const auto& Held : FHeld)
    if (Held->State == TState::Waiting)
      Held->State = TState::Deliver;
  Arm();
  Deliver();
}

// The keys whose wait is over go to the program; until the registry answers again, those that
// wait longer than StalledWait since they were offered go too, and the next keys wait that long.
void TOffer::TimedOut() {
  const qint64 Now = FClock.elapsed();
  bool Stall = false;
  for (const auto& Held : FHeld)
    if (Held->State == TState::Waiting && Held->Deadline <= Now) {
      Held->State = TState::Deliver;
      Stall = true;
    }
  if (Stall && !FStalled) {
    FStalled = true;
    std::fprintf(stderr,
                 "countertest: the screen reader's registry did not answer a key for %d s; until "
                 "it answers, each key waits for it %.1f s\n",
                 FWait / 1000, FStalledWait / 1000.0);
    for (const auto& Held : FHeld)
      if (Held->State == TState::Waiting)
        Held->Deadline = std::min(Held->Deadline, Held->OfferedAt + FStalledWait);
  }
  Arm();
  Deliver();
}

// A window a modal one now blocks loses the releases of the keys pressed in it (Qt drops them):
// the screen reader hears them now, in pairs with their presses.
void TOffer::Blocked(const QWindow* W) {
  for (auto It = FDown.begin(); It != FDown.end();) {
    if (It->second.Window && It->second.Window.data() != static_cast<const QObject*>(W)) {
      ++It;
      continue;
    }
    Bus().send(Offer(*It->second.Release));
    It = FDown.erase(It);
  }
}

void TOffer::Arm() {
  qint64 Next = -1;
  for (const auto& Held : FHeld)
    if (Held->State == TState::Waiting && (Next < 0 || Held->Deadline < Next))
      Next = Held->Deadline;
  if (!FTimer && qApp) {
    FTimer = new QTimer(qApp);
    FTimer->setSingleShot(true);
    QObject::connect(FTimer, &QTimer::timeout, &FContext, [this] { TimedOut(); });
  }
  if (!FTimer)
    return;
  if (Next < 0)
    FTimer->stop();
  else
    FTimer->start(int(std::max<qint64>(0, Next - FClock.elapsed())));
}

// Each event leaves the queue before it is delivered: delivering it may open a modal window
// whose event loop delivers those after it. A key whose window went meanwhile (the list of a
// completer, hidden by the key before) goes where a key typed now would go.
void TOffer::Deliver() {
  while (!FHeld.empty() && FHeld.front()->State != TState::Waiting) {
    std::unique_ptr<THeld> H = std::move(FHeld.front());
    FHeld.pop_front();
    auto* W = qobject_cast<QWindow*>(H->Receiver);
    if (H->State != TState::Deliver || !W)
      continue;
    if (!W->isVisible()) {
      if (!IsKey(H->Event->type()))
        continue;
      W = QGuiApplication::focusWindow();
    }
    if (W && !BlockedByModal(W))
      QCoreApplication::sendEvent(W, H->Event.get());
  }
}

} // namespace

bool Take(QObject* Receiver, QEvent* E) {
  return The().Take(Receiver, E);
}

bool BlockedByModal(const QWindow* Window) {
  const QWindow* Modal = QGuiApplication::modalWindow();
  if (!Modal || !Window)
    return false;
  // Qt never blocks a popup, and lets input through to any window while one is open.
  if (Window->type() == Qt::Popup || Window->type() == Qt::ToolTip ||
      QApplication::activePopupWidget())
    return false;
  const auto Up = [](const QWindow* W) { return W->parent() ? W->parent() : W->transientParent(); };
  // The modal window and those that belong to it (its menus, its own dialogs) are free.
  for (const QWindow* W = Window; W; W = Up(W))
    if (W == Modal)
      return false;
  if (Modal->modality() != Qt::WindowModal)
    return true;
  for (const QWindow* W = Up(Modal); W; W = Up(W))
    if (W == Window)
      return true;
  return false;
}

void UseRegistry(const QString& ConnectionName, int Wait, int Stalled) {
  The().Use(ConnectionName, Wait, Stalled);
}

} // namespace KeyOffer
