/*
 * Builds the run's progress window: a titled tool window holding one sunken, word-wrapping label,
 * fixed at 360×56 and centred over its owner. Print only stores the text and Show paints it, so
 * callers set how often the screen changes.
 */
#include "forms/frmStatus.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "shell/ProgramInfo.h"

frmStatus::frmStatus(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("frmStatus");
    // Titled as every box of a run is, not by the window system's fallback.
    setWindowTitle(program::kAppTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    picStatus_ = new QLabel;
    picStatus_->setObjectName("picStatus");
    picStatus_->setFrameShape(QFrame::Panel);
    picStatus_->setFrameShadow(QFrame::Sunken);
    picStatus_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    picStatus_->setIndent(5);
    picStatus_->setWordWrap(true);
    picStatus_->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(picStatus_);
    setFixedSize(360, 56);
    if (owner) {
        const QRect frame = owner->geometry();
        // Centres on the owner, e.g. owner at x=100, width 800 gives x = 100 + (800 − 360) / 2 =
        // 320.
        move(frame.x() + (frame.width() - width()) / 2, frame.y() + (frame.height() - height()) / 2);
    }
}

void frmStatus::Print(const QString& text) { text_ = text; }

void frmStatus::Show() {
    // An unchanged text is not painted again.
    if (picStatus_->text() == text_) return;
    picStatus_->setText(text_);
    // repaint paints at once, not at the next pass of the event loop.
    picStatus_->repaint();
}

void frmStatus::closeEvent(QCloseEvent* event) {
    // Only the window system's close is refused; the program's own close() still closes.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
