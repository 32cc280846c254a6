/*
 * Joins one Qt tray icon to a context menu: clicks and menu choices go out as signals for others
 * to act on, and the setters write the program's state back into the icon, its tooltip and the
 * checkable items. The constructor makes those items, so the setters need no check for null.
 */
#include "Platform/TrayStatusItem.h"

#include "Panel/QtConversions.h"
#include "Platform/TitleIconEngine.h"

#include <QCoreApplication>

namespace echomesh {

TrayStatusItem::TrayStatusItem(QObject* parent) : QObject(parent) {
    connect(menu_.addAction(QCoreApplication::translate("Tray", "Show Panel")), &QAction::triggered,
            this, &TrayStatusItem::showPanelRequested);
    shareAudio_ = menu_.addAction(QCoreApplication::translate("Tray", "Share Audio"));
    shareAudio_->setCheckable(true);
    connect(shareAudio_, &QAction::triggered, this, &TrayStatusItem::shareAudioRequested);
    connect(menu_.addAction(QCoreApplication::translate("Tray", "Rescan audio devices")),
            &QAction::triggered, this, &TrayStatusItem::rescanRequested);
    menu_.addSeparator();
    startAtLogin_ = menu_.addAction(QCoreApplication::translate("Tray", "Start at login"));
    startAtLogin_->setCheckable(true);
    connect(startAtLogin_, &QAction::triggered, this, &TrayStatusItem::startAtLoginRequested);
    menu_.addSeparator();
    connect(menu_.addAction(QCoreApplication::translate("Tray", "Quit Echomesh")),
            &QAction::triggered, this, &TrayStatusItem::quitRequested);
    icon_.setContextMenu(&menu_);
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other reasons, such as a double or middle click, send nothing.
                if (reason == QSystemTrayIcon::Trigger) {
                    emit clicked();
                }
            });
}

void TrayStatusItem::setTitle(const StatusTitle& title) {
    icon_.setIcon(QIcon(new TitleIconEngine(title)));
    icon_.setToolTip(QString::fromStdString(title.text));
}

std::optional<Rect> TrayStatusItem::buttonFrame() const {
    const auto geometry = icon_.geometry();
    // An empty rectangle means that the tray does not tell where the icon is; passed on, it would
    // look like a real position.
    if (geometry.isEmpty()) {
        return std::nullopt;
    }
    return toRect(geometry);
}

void TrayStatusItem::setStartAtLogin(bool on, bool enabled) {
    // `setChecked` does not emit `triggered`, so following the program's state sends no request
    // back.
    startAtLogin_->setChecked(on);
    startAtLogin_->setEnabled(enabled);
}

void TrayStatusItem::setShareAudio(bool on, bool enabled) {
    shareAudio_->setChecked(on);
    shareAudio_->setEnabled(enabled);
}

} // namespace echomesh
