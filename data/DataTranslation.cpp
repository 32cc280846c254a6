// echomesh-data-translation: the desktop entry's and the metainfo's texts through Qt's
// translation tools.
//
//   echomesh-data-translation texts OUT DESKTOP METAINFO
//       writes the texts of both files as QT_TRANSLATE_NOOP lines, for lupdate to find
//   echomesh-data-translation desktop IN OUT QM...
//   echomesh-data-translation metainfo IN OUT QM...
//       writes IN with each text followed by its translation in every language of QM...
//
// The desktop entry's texts are the values of Name, GenericName, Comment and Keywords. The
// metainfo's are the elements summary, caption and li on one line each, and each p, whose
// lines are one text. Where a translation is missing or says the same, no line is added.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTranslator>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const char* const desktopContext = "DesktopEntry";
const char* const metainfoContext = "AppStream";

// Can only be moved, not copied, because it owns its translator.
struct Language {
    QString code; // "de", from echomesh_de.qm
    std::unique_ptr<QTranslator> translator;
};

// Ends the process at once, so callers need no error path after it; destructors of their local
// objects do not run.
[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "echomesh-data-translation: %s\n", qPrintable(message));
    std::exit(1);
}

QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        fail(QStringLiteral("cannot read %1").arg(path));
    }
    // A final newline yields an empty last element, and write() joins it back into the same final
    // newline, so the file's ending survives the round trip.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// Replaces the whole file. The commands read all their input before they call this.
void write(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) ||
        file.write(lines.join(QLatin1Char('\n')).toUtf8()) < 0) {
        fail(QStringLiteral("cannot write %1").arg(path));
    }
}

std::vector<Language> languagesOf(const QStringList& paths) {
    std::vector<Language> languages;
    for (const auto& path : paths) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(path)) {
            fail(QStringLiteral("cannot load %1").arg(path));
        }
        // Keeps everything after the first underscore: echomesh_de.qm gives "de" and
        // echomesh_pt_BR.qm gives "pt_BR".
        const auto code = QFileInfo(path).completeBaseName().section(QLatin1Char('_'), 1);
        languages.push_back({code, std::move(translator)});
    }
    return languages;
}

// Returns an empty string both when the translator knows no translation and when it equals the
// source, so callers have one test for adding no line.
QString translation(const Language& language, const char* context, const QString& text) {
    const auto translated = language.translator->translate(context, text.toUtf8().constData());
    return translated == text ? QString() : translated;
}

// The equals sign must follow the key directly, so a line that is already translated, such as
// "Name[de]=", does not match and is not translated again.
const QRegularExpression desktopLine(QStringLiteral("^(Name|GenericName|Comment|Keywords)=(.*)$"));
// The closing tag must repeat the opening one, and a tag with attributes does not match, which
// leaves out elements that already carry xml:lang.
const QRegularExpression
    oneLineElement(QStringLiteral("^(\\s*)<(summary|caption|li)>(.*)</\\2>\\s*$"));
// Paragraphs are recognised only with <p> and </p> each alone on its line.
const QRegularExpression paragraphStart(QStringLiteral("^(\\s*)<p>\\s*$"));
const QRegularExpression paragraphEnd(QStringLiteral("^\\s*</p>\\s*$"));

QString unescaped(QString text) {
    // The ampersand comes last: "&amp;lt;" stands for the text "&lt;", and replacing "&amp;" first
    // would turn it into "<".
    return text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&apos;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// Each text of the metainfo, unescaped, with where it starts and ends and how it is indented.
struct MetainfoText {
    // Zero-based line numbers, both inclusive; they are equal for an element on one line.
    qsizetype first;
    qsizetype last;
    QString indent;
    QString element;
    QString text;
};

// The texts come out in file order and never overlap, which translateMetainfo() relies on when it
// copies the lines between them.
std::vector<MetainfoText> metainfoTexts(const QStringList& lines) {
    std::vector<MetainfoText> texts;
    for (qsizetype at = 0; at < lines.size(); ++at) {
        if (const auto match = oneLineElement.match(lines[at]); match.hasMatch()) {
            texts.push_back({at, at, match.captured(1), match.captured(2),
                             unescaped(match.captured(3).trimmed())});
        } else if (const auto start = paragraphStart.match(lines[at]); start.hasMatch()) {
            QStringList words;
            auto end = at + 1;
            for (; end < lines.size() && !paragraphEnd.match(lines[end]).hasMatch(); ++end) {
                // Drops each line's indentation and line break, so rewrapping a paragraph in the
                // source leaves its lookup key, and with it the translation, unchanged.
                words << lines[end].simplified();
            }
            // Running off the end means the closing tag is missing; the message counts lines from
            // 1.
            if (end == lines.size()) {
                fail(QStringLiteral("a <p> on line %1 is not closed").arg(at + 1));
            }
            texts.push_back({at, end, start.captured(1), QStringLiteral("p"),
                             unescaped(words.join(QLatin1Char(' ')))});
            // Goes on from the closing tag, and the loop's own step then moves past it.
            at = end;
        }
    }
    return texts;
}

QString cString(const QString& text) {
    QString quoted = text;
    // Backslashes are doubled first; in the other order the backslash put before a quote would be
    // doubled too and the quote would end the literal early.
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"))
        .replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void writeTexts(const QString& out, const QString& desktop, const QString& metainfo) {
    QStringList lines{
        QStringLiteral("// Written by echomesh-data-translation for lupdate; not built.")};
    for (const auto& line : linesOf(desktop)) {
        if (const auto match = desktopLine.match(line); match.hasMatch()) {
            // The value goes out just as it stands in the file, escapes included, because
            // translateDesktop() looks up that same raw value. Both placeholders are filled in one
            // call, so a "%1" within a text stays as it is.
            lines << QStringLiteral("QT_TRANSLATE_NOOP(\"%1\", %2)")
                         .arg(QLatin1String(desktopContext), cString(match.captured(2)));
        }
    }
    for (const auto& text : metainfoTexts(linesOf(metainfo))) {
        lines << QStringLiteral("QT_TRANSLATE_NOOP(\"%1\", %2)")
                     .arg(QLatin1String(metainfoContext), cString(text.text));
    }
    // The empty last line makes the file end in a newline.
    lines << QString();
    write(out, lines);
}

void translateDesktop(const QString& in, const QString& out,
                      const std::vector<Language>& languages) {
    QStringList lines;
    for (const auto& line : linesOf(in)) {
        lines << line;
        if (const auto match = desktopLine.match(line); match.hasMatch()) {
            for (const auto& language : languages) {
                // Added lines follow their original directly, in the order the .qm files were
                // given, so they stay in the same group of the desktop entry.
                const auto translated = translation(language, desktopContext, match.captured(2));
                if (!translated.isEmpty()) {
                    lines << QStringLiteral("%1[%2]=%3")
                                 .arg(match.captured(1), language.code, translated);
                }
            }
        }
    }
    write(out, lines);
}

void translateMetainfo(const QString& in, const QString& out,
                       const std::vector<Language>& languages) {
    const auto source = linesOf(in);
    const auto texts = metainfoTexts(source);
    QStringList lines;
    // The first source line not yet copied. It only moves forward, so each source line is written
    // exactly once.
    qsizetype next = 0;
    for (const auto& text : texts) {
        while (next <= text.last) {
            lines << source[next++];
        }
        for (const auto& language : languages) {
            const auto translated = translation(language, metainfoContext, text.text);
            if (translated.isEmpty()) {
                continue;
            }
            const auto open =
                QStringLiteral("<%1 xml:lang=\"%2\">").arg(text.element, language.code);
            const auto close = QStringLiteral("</%1>").arg(text.element);
            if (text.element == QLatin1String("p")) {
                // The text was unescaped for the lookup, so the translation is plain text and must
                // be escaped again to keep the XML well formed.
                lines << text.indent + open
                      << text.indent + QStringLiteral("  ") + translated.toHtmlEscaped()
                      << text.indent + close;
            } else {
                lines << text.indent + open + translated.toHtmlEscaped() + close;
            }
        }
    }
    // The rest after the last text, or the whole file if it has none.
    while (next < source.size()) {
        lines << source[next++];
    }
    write(out, lines);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const auto arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 4 && arguments[0] == QLatin1String("texts")) {
        writeTexts(arguments[1], arguments[2], arguments[3]);
    } else if (arguments.size() >= 3 && arguments[0] == QLatin1String("desktop")) {
        // The translators are loaded before the output is opened, so a .qm file that cannot be
        // loaded leaves OUT untouched. With no .qm file the input is copied without additions.
        translateDesktop(arguments[1], arguments[2], languagesOf(arguments.mid(3)));
    } else if (arguments.size() >= 3 && arguments[0] == QLatin1String("metainfo")) {
        translateMetainfo(arguments[1], arguments[2], languagesOf(arguments.mid(3)));
    } else {
        fail(QStringLiteral("usage: texts OUT DESKTOP METAINFO | desktop IN OUT QM... | "
                            "metainfo IN OUT QM..."));
    }
    return 0;
}
