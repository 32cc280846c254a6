#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

class QCoreApplication;

namespace echomesh {

// The program's texts in the user's language: the translation of the first of the user's
// languages (LANGUAGE, then the locale) that Echomesh ships, or English when it ships none.
// From its making on it gives the core its texts, and the command line before any application
// exists; once installed, Qt's and the panel's as well.
class Translation {
  public:
    Translation() : Translation(QLocale()) {}
    // The translation for `locale`'s languages rather than the user's.
    explicit Translation(const QLocale& locale);
    ~Translation();
    Translation(const Translation&) = delete;
    Translation& operator=(const Translation&) = delete;

    void install(QCoreApplication& application);
    // The loaded translation's language, "de" say; empty for English.
    QString language() const { return language_; }

  private:
    QTranslator translator_;
    // Qt's own words (the command line's help, the standard buttons), where the system has them.
    QTranslator qtTranslator_;
    QString language_;
};

} // namespace echomesh
