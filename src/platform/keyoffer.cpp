#include "keyoffer.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>
#include <cstdint>
#include <cstdio>
#include <deque>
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

struct THeld {
  uint64_t Id = 0;
  QPointer<QObject> Receiver;
  std::unique_ptr<QKeyEvent> Key;
  TState State = TState::Waiting;
};

class TOffer {
public:
  bool Take(QObject* Receiver, QEvent* E);
  void Use(const QString& Name, int Wait, int Quiet) {
    FConnection = Name;
    FWait = Wait;
    FQuiet = Quiet;
    FQuietSince.invalidate();
    FHeld.clear();
  }

private:
  bool Active();
  QDBusMessage Offer(const QKeyEvent& K) const;
  void Answered(uint64_t Id, bool Consumed);
  void NoAnswer();
  void Deliver();

  QString FConnection;
  int FWait = AnswerWait;
  int FQuiet = QuietTime;
  // Keys in the order typed; each stays until it and all before it are answered.
  std::deque<std::unique_ptr<THeld>> FHeld;
  uint64_t FLastId = 0;
  QElapsedTimer FQuietSince;
  QObject FContext;
};

TOffer& The() {
  static TOffer Offer;
  return Offer;
}

bool TOffer::Active() {
  if (FQuietSince.isValid()) {
    if (FQuietSince.elapsed() < FQuiet)
      return false;
    FQuietSince.invalidate();
  }
  if (FConnection.isEmpty() && !QAccessible::isActive())
    return false;
  return QDBusConnection(FConnection.isEmpty() ? QLatin1String(BridgeConnection) : FConnection)
      .isConnected();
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
  if (!E->spontaneous() ||
      (T != QEvent::KeyPress && T != QEvent::KeyRelease && T != QEvent::ShortcutOverride) ||
      !qobject_cast<QWindow*>(Receiver) || !Active())
    return false;
  // No shortcut acts before the screen reader had its key: the key comes as a key press, which
  // is held, and its shortcut is looked for when it comes back.
  if (T == QEvent::ShortcutOverride) {
    E->accept();
    return true;
  }
  const auto* K = static_cast<QKeyEvent*>(E);
  auto Held = std::make_unique<THeld>();
  Held->Id = ++FLastId;
  Held->Receiver = Receiver;
  Held->Key = std::make_unique<QKeyEvent>(T, K->key(), K->modifiers(), K->nativeScanCode(),
                                          K->nativeVirtualKey(), K->nativeModifiers(), K->text(),
                                          K->isAutoRepeat(), K->count());
  Held->Key->setTimestamp(K->timestamp());
  const uint64_t Id = Held->Id;
  const QDBusMessage Call = Offer(*Held->Key);
  FHeld.push_back(std::move(Held));
  QDBusConnection Bus(FConnection.isEmpty() ? QLatin1String(BridgeConnection) : FConnection);
  auto* Watch = new QDBusPendingCallWatcher(Bus.asyncCall(Call, FWait), &FContext);
  QObject::connect(
      Watch, &QDBusPendingCallWatcher::finished, &FContext, [this, Id](QDBusPendingCallWatcher* W) {
        W->deleteLater();
        const QDBusMessage Reply = W->reply();
        if (Reply.type() == QDBusMessage::ReplyMessage)
          Answered(Id, !Reply.arguments().isEmpty() && Reply.arguments().at(0).toBool());
        else if (Reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
          NoAnswer();
        else
          Answered(Id, false); // no registry to hear it
      });
  return true;
}

void TOffer::Answered(uint64_t Id, bool Consumed) {
  for (const auto& Held : FHeld)
    if (Held->Id == Id && Held->State == TState::Waiting)
      Held->State = Consumed ? TState::Drop : TState::Deliver;
  Deliver();
}

void TOffer::NoAnswer() {
  if (!FQuietSince.isValid() || FQuietSince.elapsed() >= FQuiet) {
    std::fprintf(stderr,
                 "countertest: the screen reader's registry did not answer a key for %d s; keys go "
                 "to the program without it for %d s\n",
                 FWait / 1000, FQuiet / 1000);
    FQuietSince.start();
  }
  for (const auto& Held : FHeld)
    if (Held->State == TState::Waiting)
      Held->State = TState::Deliver;
  Deliver();
}

// Each key leaves the queue before it is delivered: delivering it may open a modal window whose
// event loop delivers the keys after it.
void TOffer::Deliver() {
  while (!FHeld.empty() && FHeld.front()->State != TState::Waiting) {
    std::unique_ptr<THeld> H = std::move(FHeld.front());
    FHeld.pop_front();
    if (H->State == TState::Deliver && H->Receiver &&
        !BlockedByModal(qobject_cast<QWindow*>(H->Receiver)))
      QCoreApplication::sendEvent(H->Receiver, H->Key.get());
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

void UseRegistry(const QString& ConnectionName, int Wait, int Quiet) {
  The().Use(ConnectionName, Wait, Quiet);
}

} // namespace KeyOffer
