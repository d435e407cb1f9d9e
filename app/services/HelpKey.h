// F1 anywhere in the program opens the help topic of the window that has
// the focus: the nearest HelpContextID property up the widget's parents.
#pragma once

#include <QObject>

class QWidget;

// The help topic of a widget: its own or its nearest parent's HelpContextID;
// the frame's topic when none has one.
int HelpTopicOf(QWidget* widget);
// The topic of the window that has the focus now: in the frame, of its
// active document window; while a window that holds every key is the
// modal one, that window's.
int HelpTopicOfFocus();
// Opens the help file at the topic of the focused window (or `widget` when given).
void ShowHelpFor(QWidget* widget = nullptr);
// A window that holds every key while it is the modal one (the status
// window of a run) takes F1 as it takes the others: F1 opens no help.
inline constexpr const char* kHoldsKeys = "merivoxHoldsKeys";

class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
