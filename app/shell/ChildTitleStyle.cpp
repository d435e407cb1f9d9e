#include "shell/ChildTitleStyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionTitleBar>
#include <QWidget>

namespace {

// Room a style leaves beside a title (the widest known: 14 pixels).
constexpr int kMargin = 14;

}  // namespace

ChildTitleStyle::ChildTitleStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

QString ChildTitleStyle::Fitted(const QString& title, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(title) <= width) return title;
    const qsizetype colon = title.indexOf(QStringLiteral(": "));
    if (colon <= 0) return metrics.elidedText(title, Qt::ElideRight, width);
    const QString rest = title.mid(colon);
    const int room = width - metrics.horizontalAdvance(rest);
    const QString purpose = room > 0 ? metrics.elidedText(title.left(colon), Qt::ElideRight, room) : QString();
    if (!purpose.isEmpty()) return purpose + rest;
    return metrics.elidedText(rest.mid(2), Qt::ElideMiddle, width);
}

void ChildTitleStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                         const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option);
    if (control != CC_TitleBar || !bar || !widget || widget->windowTitle().isEmpty()) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Measured as styles draw it, in bold and with a margin, so that the
    // style, which cuts what is too long for it at the end, keeps it whole.
    QStyleOptionTitleBar shown(*bar);
    QFont bold = painter->font();
    bold.setBold(true);
    const int width = subControlRect(CC_TitleBar, &shown, SC_TitleBarLabel, widget).width() - kMargin;
    shown.text = Fitted(widget->windowTitle(), QFontMetrics(bold), width);
    QProxyStyle::drawComplexControl(control, &shown, painter, widget);
}
