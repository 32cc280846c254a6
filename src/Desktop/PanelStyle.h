#pragma once

#include "Views/ContentViewModel.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace echomesh {

// The panel's colours and looks, as the view logic has them, for QML to bind to.
class PanelStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor cardGreen READ cardGreen CONSTANT)
    Q_PROPERTY(QColor titleGreen READ titleGreen CONSTANT)
    Q_PROPERTY(QColor lightGreen READ lightGreen CONSTANT)
    Q_PROPERTY(QColor systemBlue READ systemBlue CONSTANT)
    Q_PROPERTY(QColor systemOrange READ systemOrange CONSTANT)
    Q_PROPERTY(qreal minimumListHeight READ minimumListHeight CONSTANT)

  public:
    using QObject::QObject;

    static QColor cardGreen();
    static QColor titleGreen();
    static QColor lightGreen();
    static QColor systemBlue();
    static QColor systemOrange();
    static qreal minimumListHeight() { return echomesh::minimumListHeight; }

    // tone: 0 info, 1 success, 2 warn, 3 error. {bg, stroke, titleColor}
    Q_INVOKABLE QVariantMap bannerColors(int tone) const;
    // {background, text, opacity}
    Q_INVOKABLE QVariantMap bannerButtonLook(bool primary, const QColor& titleColor,
                                             bool pressed) const;
    // {standardBlue (the fill is the palette's highlight), backgroundOpacity, whiteText,
    // textOpacity, shadowOpacity, opacity}
    Q_INVOKABLE QVariantMap primaryButtonLook(bool disabled, bool pressed) const;
    // The device row's volume line: "50%", and the speaker symbol.
    Q_INVOKABLE QString percentText(float volume) const;
    Q_INVOKABLE QString speakerSymbol(float volume) const;
    // The list's height for the measured height of its content; 0 while unmeasured.
    Q_INVOKABLE qreal listHeight(qreal contentHeight) const;
};

} // namespace echomesh
