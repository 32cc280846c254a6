#include "Panel/Translation.h"

#include "Runtime/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace echomesh {

namespace {

const QTranslator* loaded = nullptr;

std::string fromLoaded(const char* context, const char* source, const char* disambiguation,
                       int count) {
    const auto text = loaded->translate(context, source, disambiguation, count);
    return text.isEmpty() ? std::string(source) : text.toStdString();
}

} // namespace

Translation::Translation(const QLocale& locale) {
    // The system locale's languages are LANGUAGE's before the locale's, as gettext programs
    // have them; the translations live in the program, built from translations/.
    if (translator_.load(locale, QStringLiteral("echomesh"), QStringLiteral("_"),
                         QStringLiteral(":/i18n"))) {
        language_ = translator_.language();
        loaded = &translator_;
        installTranslator(fromLoaded);
        // Qt's in the same language, not in whichever of the user's languages Qt has first.
        (void)qtTranslator_.load(QStringLiteral("qtbase_") + language_,
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
}

Translation::~Translation() {
    if (loaded == &translator_) {
        installTranslator(nullptr);
        loaded = nullptr;
    }
}

void Translation::install(QCoreApplication& application) {
    if (!language_.isEmpty()) {
        if (!qtTranslator_.isEmpty()) {
            application.installTranslator(&qtTranslator_);
        }
        application.installTranslator(&translator_);
    }
}

} // namespace echomesh
