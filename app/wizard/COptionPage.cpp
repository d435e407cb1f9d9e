/*
 * Turns an options page's Definition into live controls and keeps them in step with the scenario
 * object. The constructor makes a check box, a grouped option button or a line edit for each
 * binding. Wiz binds the scenario once and fills the controls with the loading flag set, then runs
 * every enabling rule. Clicks write the property at once. A number box's text goes through Judge
 * when the box is left, and again for every enabled box on Back and Next, which stores the
 * accepted value and marks the scenario changed. Next also runs the check set through NextCheck
 * before the page hides.
 */
#include "wizard/COptionPage.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cmath>

#include "shell/ProgramInfo.h"
#include "shell/modMerivox.h"
#include "services/ErrorBoundary.h"
#include "ScenarioSchema.h"
#include "ui/UiServices.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "wizard/CZantelsPropWiz.h"

namespace optionpage {

namespace {

bool IsBox(Kind kind) { return kind != Kind::Check && kind != Kind::Option && kind != Kind::OptionElse; }

// A box whose refusal blocks Back and Next (every box but the leading-number one).
bool IsValidated(Kind kind) { return IsBox(kind) && kind != Kind::LeadingNumber; }

// The whole text as a finite number in the C locale; false for anything else
// (a lone point, "1-2", "inf", a hexadecimal prefix).
bool ReadNumber(const std::string& text, double& value) {
    // The text must open with a digit, point or sign before vb::CDbl sees it; a conversion error
    // and a non-finite result both count as unreadable.
    const std::string trimmed = vb::Trim(text);
    if (trimmed.empty()) return false;
    const char first = trimmed[0];
    if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '.' || first == '-' || first == '+'))
        return false;
    try {
        value = vb::CDbl(trimmed);
    } catch (const vb::VbError&) {
        return false;
    }
    return std::isfinite(value);
}

Judgement Refused(std::string message) {
    Judgement j;
    j.ok = false;
    j.message = std::move(message);
    return j;
}

// Leaves ok and store true, so the value is written.
Judgement Stored(vb::Variant value) {
    Judgement j;
    j.value = std::move(value);
    return j;
}

// "Please enter a number between 2 and 50."
std::string RangeMessage(const Binding& b) {
    return "Please enter a number between " + vb::CStr(b.low) + " and " + vb::CStr(b.high) + ".";
}

// The kind's refusal of a text it does not take.
std::string Message(const Binding& b) {
    // Percent and Intervals name fixed ranges that match Judge's hard-coded bounds, Whole and
    // Decimal name the binding's own low and high, and every other kind gets the plain request.
    switch (b.kind) {
        case Kind::Positive:
            return "Please enter a number greater than zero.";
        case Kind::Percent:
            return "Please enter a whole number between 1 and 99.";
        case Kind::Intervals:
            return "Please enter a number between 2 and 50.";
        case Kind::Whole:
        case Kind::Decimal:
            return RangeMessage(b);
        default:
            return "Please enter a number.";
    }
}

// An empty box, as its binding declares.
Judgement WhenEmpty(const Binding& b) {
    // Default stores what a new scenario starts with for the property's column, or Null when the
    // property has no column, and rewrites the box so the user sees what was stored.
    switch (b.blank) {
        case Blank::Refused:
            return Refused(Message(b));
        case Blank::Null:
            return Stored(vb::Variant::Null());
        case Blank::Default: {
            const store::ColumnDef* column = store::PropertyColumn(b.property);
            Judgement j = Stored(column ? store::NewScenarioValue(*column) : vb::Variant::Null());
            j.rewrite = true;
            j.text = StoredText(j.value);
            return j;
        }
    }
    return Refused(Message(b));
}

}  // namespace

// LeadingNumber is never refused: vb::Val takes the number the text begins with, a non-finite
// result becomes 0, and the box is rewritten to the stored number.
Judgement Judge(const Binding& b, const std::string& text, bool frequencyChosen) {
    if (b.kind == Kind::LeadingNumber) {
        const double value = vb::Val(text);
        Judgement j = Stored(vb::Variant(std::isfinite(value) ? value : 0.0));
        j.rewrite = true;
        j.text = vb::CStr(j.value.ToDouble());
        return j;
    }
    // Every kind but Intervals answers empty text by its blank rule. An empty Intervals box is
    // accepted without storing while no frequency output is on. With one on, the empty text drops
    // through to ReadNumber, fails, and gets the 2-to-50 message.
    if (text.empty()) {
        if (b.kind != Kind::Intervals) return WhenEmpty(b);
        if (!frequencyChosen) {
            Judgement j;
            j.store = false;
            return j;
        }
    }
    double x = 0;
    if (!ReadNumber(text, x)) return Refused(Message(b));
    // A kind whose test fails breaks out to the refusal after the switch.
    switch (b.kind) {
        case Kind::Positive:
            if (!(x > 0)) break;
            return Stored(vb::Variant(x));
        case Kind::Percent:
            // Only whole numbers pass: 12.5 or 100 is refused, while 12 is stored as a 16-bit
            // integer.
            if (x != std::trunc(x) || x < 1 || x > 99) break;
            return Stored(vb::Variant(static_cast<int16_t>(x)));
        case Kind::Intervals:
            // The range is tested before rounding: 2.5 passes and stores 2, 3.5 stores 4, and 1.9
            // is refused even though it would round to 2.
            if (x < 2 || x > 50) break;
            return Stored(vb::Variant(vb::CInt(x)));  // halves to the even neighbour
        case Kind::Whole:
            // The bounds are checked on the unrounded number: with low 1 and high 10, 10.4 stores
            // 10 but 0.6 is refused.
            if (x < b.low || x > b.high) break;
            return Stored(vb::Variant(vb::CInt(x)));
        case Kind::Decimal:
            if (x < b.low || x > b.high) break;
            return Stored(vb::Variant(x));
        case Kind::Number:
            return Stored(vb::Variant(x));
        case Kind::Check:
        case Kind::Option:
        case Kind::OptionElse:
        case Kind::LeadingNumber:
            return Stored(vb::Variant());
    }
    return Refused(Message(b));
}

// BoxLeft compares a box's text with this to skip an unchanged box, and SetControlValues fills the
// boxes with it.
std::string StoredText(const vb::Variant& value) {
    if (value.IsEmpty() || value.IsNull() || value.IsMissing()) return {};
    if (value.IsString()) return value.String();
    return vb::CStr(value);
}

}  // namespace optionpage

using namespace optionpage;

namespace {

// A property's value as the text an enabling rule or option group compares.
std::string PropertyText(const CZantelsPropWiz& wiz, const char* property) {
    // Booleans become "True" or "False" so that enabling rules and option literals can compare
    // them as text.
    const vb::Variant v = wiz.GetProperty(property);
    if (v.Type() == vb::vbBoolean) return v.ToBool() ? "True" : "False";
    return StoredText(v);
}

// A leading "!" inverts the whole test; otherwise each "|"-separated piece is matched exactly. For
// example, "C" against "S|C" misses "S", drops it, and matches "C".
bool OneOf(const std::string& value, const char* values) {
    std::string_view rest(values);
    if (rest.starts_with('!')) return !OneOf(value, values + 1);
    while (true) {
        const size_t bar = rest.find('|');
        if (rest.substr(0, bar) == value) return true;
        if (bar == std::string_view::npos) return false;
        rest.remove_prefix(bar + 1);
    }
}

}  // namespace

// def_ is a reference, and the click handlers capture each Binding by reference, so the Definition
// and its tables must outlive the page. Option buttons go into one QButtonGroup per property, so
// buttons bound to the same property exclude each other.
COptionPage::COptionPage(const optionpage::Definition& definition, QWidget* parent)
    : CWizardPage(parent), def_(definition) {
    Guarded(Procedure("Form_Load"), [this] {
        setObjectName(def_.form);
        setWindowTitle(def_.caption);
        for (const Binding& b : def_.bindings) {
            QWidget* w = nullptr;
            if (b.kind == Kind::Check) {
                auto* check = new QCheckBox(QString::fromUtf8(b.caption ? b.caption : ""));
                connect(check, &QCheckBox::clicked, this, [this, &b, check] { Clicked(b, check); });
                w = check;
            } else if (b.kind == Kind::Option || b.kind == Kind::OptionElse) {
                auto* option = new QRadioButton(QString::fromUtf8(b.caption));
                QButtonGroup*& group = groups_[b.property];
                if (!group) group = new QButtonGroup(this);
                group->addButton(option);
                connect(option, &QRadioButton::clicked, this, [this, &b, option] { Clicked(b, option); });
                w = option;
            } else {
                auto* box = new QLineEdit;
                // The filter routes this box's focus and key events through eventFilter.
                box->installEventFilter(this);
                if (b.kind == Kind::LeadingNumber) box->setMaxLength(20);
                w = box;
            }
            w->setObjectName(b.control);
            // Controls are keyed by name, so a repeated name leaves only the last widget reachable
            // through Control.
            controls_[b.control] = w;
        }
    });
}

COptionPage::~COptionPage() {
    // Clearing wiz_ makes the handlers that test it return early.
    Guarded(Procedure("Form_Unload"), [this] { wiz_ = nullptr; });
}

// For example, form "frmQuarn_Options_Describe" and "Form_Load" give
// "frmQuarn_Options_Describe:Form_Load", the name passed to Guarded.
std::string COptionPage::Procedure(const std::string& name) const { return std::string(def_.form) + ":" + name; }

QWidget* COptionPage::Control(const char* name) const {
    auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

const Binding* COptionPage::BindingOf(QObject* control) const {
    for (const Binding& b : def_.bindings)
        if (Control(b.control) == control) return &b;
    return nullptr;
}

QLabel* COptionPage::Label(const char* name, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    if (buddy) label->setBuddy(buddy);
    return label;
}

QGroupBox* COptionPage::Frame(const char* name, const QString& title) {
    auto* frame = new QGroupBox(title);
    frame->setObjectName(name);
    return frame;
}

void COptionPage::Arrange(QLayout* content) {
    auto* nav = new QHBoxLayout;
    // The navigation indices are 0 for Help, 1 for Back, 2 for Next and 4 for Cancel; Help sits
    // left of the stretch.
    AddNavButton(nav, 0, def_.helpCaption);
    nav->addStretch();
    AddNavButton(nav, 1, "< &Back");
    AddNavButton(nav, 2, "&Next >");
    AddNavButton(nav, 4, def_.cancelCaption);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(content);
    layout->addStretch();
    layout->addLayout(nav);

    // The tab order follows the bindings, then Back, Next, Cancel and Help.
    QWidget* previous = nullptr;
    // A button that findChild does not find is skipped without breaking the chain.
    auto chain = [&](QWidget* w) {
        if (!w) return;
        if (previous) setTabOrder(previous, w);
        previous = w;
    };
    for (const Binding& b : def_.bindings) chain(Control(b.control));
    for (const char* nav_ : {"cmdNav_1", "cmdNav_2", "cmdNav_4", "cmdNav_0"}) chain(findChild<QWidget*>(nav_));

    // 9360 by 5310 twips, or what the content needs.
    const QSize wanted = layout->sizeHint().expandedTo(QSize(624, 354));
    // expandedTo keeps the larger value in each dimension, so a 700 by 300 hint gives 700 by 354.
    setFixedSize(wanted);
}

void COptionPage::Wiz(CZantelsPropWiz* wiz) {
    Guarded(Procedure("Set Wiz"), [&] {
        // Only the first non-null scenario binds and fills the controls; later calls, and null, do
        // nothing.
        if (wiz_ || !wiz) return;
        wiz_ = wiz;
        SetControlValues();
    });
}

void COptionPage::ShowModal() {
    // Navigating away set leaving_; clearing it lets focus-out judging and deferred messages work
    // again on this showing.
    leaving_ = false;
    CWizardPage::ShowModal();
}

void COptionPage::SetControlValues() {
    Guarded(Procedure("SetControlValues"), [this] {
        // Clicked ignores buttons while the loading flag is set, so filling never marks the
        // scenario changed. valid_ starts true because every box is about to show a stored value.
        Loading(true);
        valid_ = true;
        for (const Binding& b : def_.bindings) {
            QWidget* w = Control(b.control);
            if (b.kind == Kind::Check) {
                static_cast<QCheckBox*>(w)->setChecked(wiz_->GetProperty(b.property).ToBool());
            } else if (b.kind == Kind::Option || b.kind == Kind::OptionElse) {
                const std::string stored = PropertyText(*wiz_, b.property);
                bool select = stored == b.literal;
                // OptionElse catches the rest. With literals "S" and "C" on the same property and
                // stored text "X", no other button matches, so the OptionElse button is selected.
                // With no OptionElse and no match, no button of the group is set.
                if (b.kind == Kind::OptionElse && !select) {
                    select = true;
                    for (const Binding& other : def_.bindings)
                        if (&other != &b && other.literal && std::string_view(other.property) == b.property &&
                            stored == other.literal)
                            select = false;
                }
                if (select) static_cast<QRadioButton*>(w)->setChecked(true);
            } else {
                static_cast<QLineEdit*>(w)->setText(QString::fromStdString(StoredText(wiz_->GetProperty(b.property))));
            }
        }
        Loading(false);
        RunEnabling(nullptr);
    });
}

void COptionPage::RunEnabling(const char* property) {
    for (const Enabling& rule : def_.enabling) {
        // A null property runs every rule; otherwise only the rules watching the edited property
        // run.
        if (property && std::string_view(rule.property) != property) continue;
        Guarded(Procedure(rule.routine), [&] {
            const bool on = OneOf(PropertyText(*wiz_, rule.property), rule.values);
            // The list stops at the first null or after eight names. Names go through findChild,
            // so unbound labels and frames can be switched too.
            for (const char* name : rule.controls) {
                if (!name) break;
                if (QWidget* w = findChild<QWidget*>(name)) w->setEnabled(on);
            }
        });
    }
}

void COptionPage::Clicked(const Binding& b, QAbstractButton* button) {
    // The handler name defaults to the control's name plus "_Click".
    Guarded(Procedure(b.handler ? b.handler : std::string(b.control) + "_Click"), [&] {
        if (Loading() || !wiz_) return;
        if (b.kind == Kind::Check) {
            wiz_->SetProperty(b.property, vb::Variant(button->isChecked()));
        } else {
            // An option button writes its literal only when it ends up checked.
            if (!button->isChecked()) return;
            wiz_->SetProperty(b.property, vb::Variant(std::string(b.literal)));
        }
        wiz_->Changed(true);
        RunEnabling(b.property);
    });
}

bool COptionPage::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    const Binding* b = box ? BindingOf(box) : nullptr;
    if (!b) return CWizardPage::eventFilter(watched, event);
    // FocusEntersBox decides whether this event counts as entering. Selection waits for a
    // zero-delay timer so that it applies after the focus change has been handled.
    const bool entering = FocusEntersBox(box, event);
    switch (event->type()) {
        case QEvent::FocusIn:
            if (entering) QTimer::singleShot(0, box, [box] { SelectAllText(box); });
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Only a single printable character without Ctrl or Alt goes to the filter. Backspace,
            // paste shortcuts and other control keys pass untouched, which is why pasted text is
            // judged on leaving.
            const bool typed = text.size() == 1 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                               text[0].unicode() >= 0x20;
            if (typed) {
                // Non-ASCII characters go to the filter as 0, and a code of 0 after the filter
                // swallows the key.
                int code = text[0].unicode() < 128 ? text[0].unicode() : 0;
                NumericKeyFilter(code);
                if (code == 0) return true;
            }
            break;
        }
        case QEvent::FocusOut: {
            // Leaving for the Cancel button, for another window (a message
            // box) or because the page closes judges nothing.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (leaving_ || !isVisible() || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                break;
            // Focus moving to Cancel skips judging, so the user can always cancel past a bad box.
            if (QApplication::focusWidget() == findChild<QWidget*>("cmdNav_4")) break;
            BoxLeft(*b, box, true);
            break;
        }
        default:
            break;
    }
    return CWizardPage::eventFilter(watched, event);
}

bool COptionPage::BoxLeft(const Binding& b, QLineEdit* box, bool deferMessage) {
    bool passed = true;
    Guarded(Procedure(std::string(b.control) + "_LostFocus"), [&] {
        if (!wiz_) return;
        // Leaving a box resets valid_ for every box except LeadingNumber, which never refuses.
        if (IsValidated(b.kind)) valid_ = true;
        const std::string text = box->text().toStdString();
        // Text equal to StoredText of the stored value is neither judged nor rewritten, so leaving
        // an untouched box never marks the scenario changed.
        if (text == StoredText(wiz_->GetProperty(b.property))) return;
        const Judgement j = Judge(b, text, wiz_->FreqN() || wiz_->FreqP());
        if (!j.ok) {
            passed = false;
            valid_ = false;
            const std::string message = j.message;
            if (!deferMessage) {
                ui::MsgBox(message, ui::vbOKOnly, program::kAppTitle);
                box->setFocus(Qt::OtherFocusReason);
                return;
            }
            // The focus is on its way elsewhere: tell the user and bring it
            // back once it has arrived.
            messagePending_ = true;
            // messagePending_ makes Back and Next ignore the click that took the focus away until
            // the timer has run. The message is dropped if the page has hidden or is leaving by
            // then, and the focus returns only to a box that is still enabled.
            QTimer::singleShot(0, this, [this, box, message] {
                messagePending_ = false;
                if (!isVisible() || leaving_) return;
                ui::MsgBox(message, ui::vbOKOnly, program::kAppTitle);
                if (box->isEnabled()) box->setFocus(Qt::OtherFocusReason);
            });
            return;
        }
        // An accepted empty Intervals box stores nothing and leaves the scenario unchanged.
        if (!j.store) return;
        wiz_->SetProperty(b.property, j.value);
        if (j.rewrite) box->setText(QString::fromStdString(j.text));
        wiz_->Changed(true);
    });
    // Returns false only on a refusal; the early returns (no scenario, unchanged text) count as
    // passing.
    return passed;
}

bool COptionPage::BoxesValid() {
    // Boxes are judged in binding order, and the first refusal stops the loop with its message
    // shown at once. Disabled boxes are neither judged nor stored.
    for (const Binding& b : def_.bindings) {
        if (!IsBox(b.kind)) continue;
        auto* box = static_cast<QLineEdit*>(Control(b.control));
        if (!box->isEnabled()) continue;
        if (!BoxLeft(b, box, false)) return false;
    }
    return true;
}

bool COptionPage::CheckValues() {
    bool passed = true;
    Guarded(Procedure("CheckValues"), [&] {
        // With no check set, Next passes. The check moves the focus itself; this method only shows
        // its message.
        const std::string message = nextCheck_ ? nextCheck_(*wiz_, this) : std::string();
        if (!message.empty()) ui::MsgBox(message, ui::vbOKOnly, program::kAppTitle);
        passed = message.empty();
    });
    return passed;
}

void COptionPage::NavClicked(int index) {
    Guarded(Procedure("cmdNav_Click"), [&] {
        if (!wiz_) return;
        // Help never leaves the page. Back and Next judge every enabled box first, and Next then
        // runs the check; any failure keeps the page open. Cancel skips all judging.
        switch (index) {
            case 0:
                ShowPageHelp();
                return;
            case 1:
            case 2:
                // The click that left a refused box waits for its message.
                if (messagePending_) return;
                if (!BoxesValid()) return;
                if (index == 2 && !CheckValues()) return;
                NavResult(index);
                // leaving_ is set before hide so that the focus-out raised by hiding, and any
                // queued message, judge and show nothing.
                leaving_ = true;
                hide();
                return;
            case 4:
                NavResult(wizard::kCancel);
                leaving_ = true;
                hide();
                return;
            default:
                return;
        }
    });
}
