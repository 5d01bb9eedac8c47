#include "accessible.h"

#include "extctrls.h"
#include "qtstr.h"
#include "stdctrls.h"

#include <QAccessibleWidget>
#include <QRadioButton>

namespace {

// A caption as it reads: "&&" is an ampersand, a single '&' marks the next letter.
QString WithoutMnemonic(const std::string& Caption) {
  std::string S;
  for (size_t I = 0; I < Caption.size(); ++I) {
    if (Caption[I] == '&' && I + 1 < Caption.size())
      ++I;
    else if (Caption[I] == '&')
      continue;
    S += Caption[I];
  }
  return ToQString(S);
}

const TControl* ControlOf(const QWidget* W) {
  return TControl::OfWidget(W);
}

class TControlAccessible : public QAccessibleWidget {
public:
  using QAccessibleWidget::QAccessibleWidget;

  bool AsOne() const {
    const TControl* C = ControlOf(widget());
    return C && C->AccessibleAsOne();
  }

  QString text(QAccessible::Text T) const override {
    const TControl* C = ControlOf(widget());
    if (C && T == QAccessible::Value)
      return ToQString(C->AccessibleValue());
    if (C && T == QAccessible::Name)
      return widget()->accessibleName().isEmpty() ? WithoutMnemonic(C->AccessibleCaption())
                                                  : widget()->accessibleName();
    return QAccessibleWidget::text(T);
  }

  // The parts of a control seen as one stay out of sight.
  int childCount() const override { return AsOne() ? 0 : QAccessibleWidget::childCount(); }
  QAccessibleInterface* child(int Index) const override {
    return AsOne() ? nullptr : QAccessibleWidget::child(Index);
  }
  int indexOfChild(const QAccessibleInterface* Child) const override {
    return AsOne() ? -1 : QAccessibleWidget::indexOfChild(Child);
  }
  QAccessibleInterface* childAt(int X, int Y) const override {
    return AsOne() ? nullptr : QAccessibleWidget::childAt(X, Y);
  }

  QAccessible::State state() const override {
    QAccessible::State S = QAccessibleWidget::state();
    if (const auto* R = qobject_cast<const QRadioButton*>(widget())) {
      S.checkable = true;
      S.checked = R->isChecked();
    }
    return S;
  }
};

} // namespace

QAccessibleInterface* ControlAccessible(const QString&, QObject* Object) {
  auto* W = qobject_cast<QWidget*>(Object);
  const TControl* C = W && !W->isWindow() ? ControlOf(W) : nullptr;
  if (dynamic_cast<const TPanel*>(C) || dynamic_cast<const TLabel*>(C))
    return new TControlAccessible(W, QAccessible::StaticText);
  if (dynamic_cast<const TRadioButton*>(C))
    return new TControlAccessible(W, QAccessible::RadioButton);
  return nullptr;
}
