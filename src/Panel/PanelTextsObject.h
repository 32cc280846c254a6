/*
 * Makes the panel's texts readable from QML as properties of one object named Texts. Each property
 * reads a private member that is filled when the object is made, and being constant it has no
 * change signal, so a binding has no cause to read it twice. A new text needs both a property line
 * and a member with the matching name.
 */
#pragma once

#include "Views/AggregateCardModel.h"
#include "Views/PanelTexts.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace echomesh {

// The panel's fixed texts, for QML: the view logic's, never written twice.
class PanelTextsObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Texts)
    QML_SINGLETON
    Q_PROPERTY(QString title MEMBER title_ CONSTANT)
    Q_PROPERTY(QString rescanTooltip MEMBER rescanTooltip_ CONSTANT)
    Q_PROPERTY(QString quitTooltip MEMBER quitTooltip_ CONSTANT)
    Q_PROPERTY(QString shareAudio MEMBER shareAudio_ CONSTANT)
    Q_PROPERTY(QString errorTitle MEMBER errorTitle_ CONSTANT)
    Q_PROPERTY(QString disconnectBody MEMBER disconnectBody_ CONSTANT)
    Q_PROPERTY(QString dismiss MEMBER dismiss_ CONSTANT)
    Q_PROPERTY(QString syncNoteTitle MEMBER syncNoteTitle_ CONSTANT)
    Q_PROPERTY(QString syncNoteBody MEMBER syncNoteBody_ CONSTANT)
    Q_PROPERTY(QString footer MEMBER footer_ CONSTANT)
    Q_PROPERTY(QString support MEMBER support_ CONSTANT)
    Q_PROPERTY(QString supportTooltip MEMBER supportTooltip_ CONSTANT)
    Q_PROPERTY(QString welcomeTitle MEMBER welcomeTitle_ CONSTANT)
    Q_PROPERTY(QString welcomeBody MEMBER welcomeBody_ CONSTANT)
    Q_PROPERTY(QString allow MEMBER allow_ CONSTANT)
    Q_PROPERTY(QString welcomeFootnote MEMBER welcomeFootnote_ CONSTANT)
    Q_PROPERTY(QString aggregateCardTitle MEMBER aggregateCardTitle_ CONSTANT)
    Q_PROPERTY(QString clock MEMBER clock_ CONSTANT)
    // Where the Support button leads; set when the program is built.
    Q_PROPERTY(QString donationAddress MEMBER donationAddress_ CONSTANT)

  public:
    using QObject::QObject;

  private:
    // These initialisers copy each text once for the object's lifetime; a source that changed
    // afterwards would not show in QML.
    QString title_ = PanelTexts::title;
    QString rescanTooltip_ = PanelTexts::rescanTooltip;
    QString quitTooltip_ = PanelTexts::quitTooltip;
    QString shareAudio_ = PanelTexts::shareAudio;
    QString errorTitle_ = PanelTexts::errorTitle;
    QString disconnectBody_ = PanelTexts::disconnectBody;
    QString dismiss_ = PanelTexts::dismiss;
    QString syncNoteTitle_ = PanelTexts::syncNoteTitle;
    QString syncNoteBody_ = PanelTexts::syncNoteBody;
    QString footer_ = PanelTexts::footer;
    QString support_ = PanelTexts::support;
    QString supportTooltip_ = PanelTexts::supportTooltip;
    QString welcomeTitle_ = PanelTexts::welcomeTitle;
    QString welcomeBody_ = PanelTexts::welcomeBody;
    QString allow_ = PanelTexts::allow;
    QString welcomeFootnote_ = PanelTexts::welcomeFootnote;
    // This text and the next come from names outside PanelTexts. The underscore matters here: a
    // member named just like the constant would hide it and be initialised from itself.
    QString aggregateCardTitle_ = aggregateCardTitle;
    QString clock_ = clockBadge;
    // The build has to define this macro as a quoted string, or whatever includes this header does
    // not compile.
    QString donationAddress_ = ECHOMESH_DONATION_URL;
};

} // namespace echomesh
