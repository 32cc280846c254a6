#pragma once

#include "Views/ContentViewModel.h"
#include "Views/PanelColors.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace echomesh {

// The panel's colours and looks, as the view logic has them, for QML to bind to. The colours
// follow the desktop's appearance.
class PanelStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY appearanceChanged)
    // Every colour of the panel by its role's name: primary, secondary, bannerBody, …
    Q_PROPERTY(QVariantMap colors READ colors NOTIFY appearanceChanged)
    Q_PROPERTY(qreal panelWidth READ panelWidth CONSTANT)
    Q_PROPERTY(qreal minimumListHeight READ minimumListHeight CONSTANT)
    Q_PROPERTY(qreal rowMinimumHeight READ rowMinimumHeight CONSTANT)
    Q_PROPERTY(qreal disabledCheckboxOpacity READ disabledCheckboxOpacity CONSTANT)

  public:
    explicit PanelStyle(QObject* parent = nullptr);

    static bool dark();
    // Made anew only when the appearance changes, not at each binding that reads it.
    QVariantMap colors() const { return colors_; }
    static qreal panelWidth() { return echomesh::panelWidth; }
    static qreal minimumListHeight() { return echomesh::minimumListHeight; }
    static qreal rowMinimumHeight() { return echomesh::rowMinimumHeight; }
    static qreal disabledCheckboxOpacity() { return echomesh::disabledCheckboxOpacity; }

    // tone: 0 info, 1 success, 2 warn, 3 error. {bg, stroke, titleColor}
    Q_INVOKABLE QVariantMap bannerColors(int tone, bool dark) const;
    // {background, text, opacity, fontSize, horizontalPadding, verticalPadding, cornerRadius}
    Q_INVOKABLE QVariantMap bannerButtonLook(bool primary, const QColor& titleColor, bool pressed,
                                             bool dark) const;
    // {standardBlue (the fill is the accent fill), backgroundOpacity, whiteText, textOpacity,
    // shadowOpacity, opacity, fontSize, horizontalPadding, verticalPadding, cornerRadius,
    // pressAnimationMs}
    Q_INVOKABLE QVariantMap primaryButtonLook(bool disabled, bool pressed) const;
    // The device row's volume line: "50%", and the speaker symbol.
    Q_INVOKABLE QString percentText(float volume) const;
    Q_INVOKABLE QString millisecondsText(double milliseconds) const;
    Q_INVOKABLE QString speakerSymbol(float volume, bool muted) const;
    // The list's height for the measured height of its content; 0 while unmeasured.
    Q_INVOKABLE qreal listHeight(qreal contentHeight) const;

  signals:
    void appearanceChanged();

  private:
    static QVariantMap colorsFor(Appearance appearance);

    QVariantMap colors_;
};

} // namespace echomesh
