// The title bars of the frame's document windows. A caption too long for
// its bar is cut where it tells least: a grid's "<purpose>: <table>" keeps
// its table's name whole and cuts the purpose, so windows cut short still
// tell apart. Everything else is drawn as the program's style draws it.
#pragma once

#include <QProxyStyle>
#include <QString>

class QFontMetrics;

class ChildTitleStyle : public QProxyStyle {
public:
    ChildTitleStyle();

    // `title` as it fits in `width` pixels: whole when it fits; else the
    // part before the first ": " cut at its end and the rest kept whole;
    // else the rest alone, cut in its middle.
    static QString Fitted(const QString& title, const QFontMetrics& metrics, int width);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};
