/*
 * Builds the tray menu and feeds two icons, Qt's and our own StatusNotifierItem. Menu choices and
 * icon clicks leave as signals for others to carry out, and the setters bring the program's state
 * back into the menu. `setTitle` gives both icons the same content, so either can serve: `show`
 * brings up Qt's icon only when no watcher is present, and it is hidden again once our item
 * registers. The constructor's actions stay for good; only the mixes between them are rebuilt.
 */
#include "Platform/Tray/TrayStatusItem.h"

#include "Panel/QtConversions.h"
#include "Platform/Tray/TitleIconEngine.h"

#include <QCoreApplication>
#include <utility>

namespace echomesh {

TrayStatusItem::TrayStatusItem(QDBusConnection bus, QObject* parent)
    : QObject(parent), item_(menu_, std::move(bus)) {
    connect(menu_.addAction(QCoreApplication::translate("Tray", "Show Panel")), &QAction::triggered,
            this, &TrayStatusItem::showPanelRequested);
    shareAudio_ = menu_.addAction(QCoreApplication::translate("Tray", "Share Audio"));
    shareAudio_->setCheckable(true);
    // `triggered` comes from the user's choice and not from `setChecked`, so the setters below can
    // change the mark without sending a request back.
    connect(shareAudio_, &QAction::triggered, this, &TrayStatusItem::shareAudioRequested);
    mixesEnd_ = menu_.addAction(QCoreApplication::translate("Tray", "Rescan audio devices"));
    connect(mixesEnd_, &QAction::triggered, this, &TrayStatusItem::rescanRequested);
    menu_.addSeparator();
    startAtLogin_ = menu_.addAction(QCoreApplication::translate("Tray", "Start at login"));
    startAtLogin_->setCheckable(true);
    connect(startAtLogin_, &QAction::triggered, this, &TrayStatusItem::startAtLoginRequested);
    keepPlaying_ =
        menu_.addAction(QCoreApplication::translate("Tray", "Keep playing when an output goes"));
    keepPlaying_->setCheckable(true);
    connect(keepPlaying_, &QAction::triggered, this, &TrayStatusItem::keepPlayingRequested);
    shortcutSetup_ =
        menu_.addAction(QCoreApplication::translate("Tray", "Set up the shortcut\u2026"));
    // Stays out of the menu until `setShortcutSetupOffered(true)`.
    shortcutSetup_->setVisible(false);
    connect(shortcutSetup_, &QAction::triggered, this, &TrayStatusItem::shortcutSetupRequested);
    menu_.addSeparator();
    connect(menu_.addAction(QCoreApplication::translate("Tray", "Quit Echomesh")),
            &QAction::triggered, this, &TrayStatusItem::quitRequested);
    icon_.setContextMenu(&menu_);
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    // Qt's signal carries no position; our own item below passes on the host's
                    // point.
                    emit clicked(std::nullopt);
                } else if (reason == QSystemTrayIcon::MiddleClick) {
                    emit secondaryClicked();
                }
            });
    connect(&item_, &StatusNotifierItem::activated, this, [this](QPoint point) {
        emit clicked(Point{static_cast<double>(point.x()), static_cast<double>(point.y())});
    });
    connect(&item_, &StatusNotifierItem::secondaryActivated, this,
            &TrayStatusItem::secondaryClicked);
    // A tray host that comes after the program shows our own item; Qt's would stay hidden.
    connect(&item_, &StatusNotifierItem::registeredChanged, this, [this](bool registered) {
        if (registered) {
            icon_.hide();
        }
    });
}

void TrayStatusItem::setNamedMixes(const QStringList& names, const QString& playing, bool enabled) {
    // Names are read back from the actions' data, so the list is rebuilt only when the names or
    // their order changed; a new `playing` or `enabled` alone keeps the actions.
    QStringList shown;
    for (const auto* action : std::as_const(mixes_)) {
        if (!action->isSeparator()) {
            shown << action->data().toString();
        }
    }
    if (shown != names) {
        // The list is emptied before its actions are deleted, so it keeps no dangling pointers; a
        // deleted action leaves the menu by itself.
        qDeleteAll(std::exchange(mixes_, {}));
        for (const auto& name : names) {
            // A name is the user's text: an "&" in it is no mnemonic.
            auto* action = new QAction(QString(name).replace(u'&', QStringLiteral("&&")), &menu_);
            // The name as given, since the text can differ: "R&B" has the text "R&&B", and
            // comparing texts would rebuild the list at each call.
            action->setData(name);
            action->setCheckable(true);
            connect(action, &QAction::triggered, this, [this, action, name] {
                // Checked once it plays, not by the click.
                action->setChecked(name == playing_);
                emit mixRequested(name);
            });
            // Inserting before the same fixed action keeps the order: A, then B, then the
            // separator, then the rescan item.
            menu_.insertAction(mixesEnd_, action);
            mixes_ << action;
        }
        // Some tray hosts draw a hidden separator all the same: there is one only with mixes.
        if (!names.isEmpty()) {
            auto* separator = new QAction(&menu_);
            separator->setSeparator(true);
            menu_.insertAction(mixesEnd_, separator);
            mixes_ << separator;
        }
    }
    // Set even when the list was kept, since the click handlers above compare with it later.
    playing_ = playing;
    for (auto* action : std::as_const(mixes_)) {
        if (!action->isSeparator()) {
            action->setChecked(action->data().toString() == playing);
            action->setEnabled(enabled);
        }
    }
}

bool TrayStatusItem::show() {
    // Our own item serves this tray; showing Qt's as well would give two icons.
    if (item_.watcherPresent()) {
        return true;
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return false;
    }
    icon_.show();
    return true;
}

void TrayStatusItem::setTitle(const StatusTitle& title) {
    // The QIcon takes ownership of the engine.
    const QIcon icon(new TitleIconEngine(title));
    const auto text = QString::fromStdString(title.text);
    icon_.setIcon(icon);
    icon_.setToolTip(text);
    // Read again with the icon, which changes with it.
    item_.setAccessibleDescription(QString::fromStdString(title.accessibleName()));
    item_.setIcon(icon);
    item_.setToolTip(text);
}

std::optional<Rect> TrayStatusItem::buttonFrame() const {
    const auto geometry = icon_.geometry();
    // While Qt's icon is hidden, as when our own item serves the tray, there is no frame to
    // report.
    if (!icon_.isVisible() || geometry.isEmpty()) {
        return std::nullopt;
    }
    return toRect(geometry);
}

void TrayStatusItem::setShortcutSetupOffered(bool offered) {
    shortcutSetup_->setVisible(offered);
}

void TrayStatusItem::setStartAtLogin(bool on, bool enabled) {
    startAtLogin_->setChecked(on);
    startAtLogin_->setEnabled(enabled);
}

void TrayStatusItem::setKeepPlaying(bool on) {
    keepPlaying_->setChecked(on);
}

void TrayStatusItem::setShareAudio(bool on, bool enabled) {
    shareAudio_->setChecked(on);
    shareAudio_->setEnabled(enabled);
}

} // namespace echomesh
