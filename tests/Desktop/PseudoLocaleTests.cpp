// The panel in a pseudo-language whose every text is 40 % longer than the English and stands in
// brackets: every preview scene must show each text whole, apart from the others, and within
// the panel; and every text on screen must be bracketed, or it was never marked for translation.

#include "Desktop/PanelHarness.h"
#include "Runtime/Translation.h"

#include <QTranslator>
#include <algorithm>
#include <cmath>

namespace echomesh::testing {
namespace {

// "[Share Audio öööö]": the text, a space, and letters in words of four, so that a line can
// still break among them, to 40 % more than the text's length.
bool hasWords(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar character) { return character.isLetterOrNumber(); });
}

QString pseudo(const QString& source) {
    // A mark such as the decimal point is no text.
    if (!hasWords(source)) {
        return source;
    }
    const auto extra = static_cast<qsizetype>(std::ceil(0.4 * double(source.size())));
    QString padding;
    while (padding.size() + 1 < extra) {
        padding += padding.size() % 5 == 4 ? QLatin1Char(' ') : QChar(0x00F6);
    }
    return QLatin1Char('[') + source + QLatin1Char(' ') + padding + QLatin1Char(']');
}

class PseudoTranslator final : public QTranslator {
  public:
    QString translate(const char*, const char* source, const char*, int) const override {
        return pseudo(QString::fromUtf8(source));
    }
    bool isEmpty() const override { return false; }
};

std::string pseudoCore(const char*, const char* source, const char*, int) {
    return pseudo(QString::fromUtf8(source)).toStdString();
}

// How visible an item is, its ancestors' opacity taken in.
bool shown(const QQuickItem* item) {
    if (!item->isVisible()) {
        return false;
    }
    for (auto* at = item; at != nullptr; at = at->parentItem()) {
        if (at->opacity() <= 0.01) {
            return false;
        }
    }
    return true;
}

// The nearest ancestor that clips what it holds (a scrolling list), if any.
const QQuickItem* clippingAncestor(const QQuickItem* item) {
    for (auto* at = item->parentItem(); at != nullptr; at = at->parentItem()) {
        if (at->clip()) {
            return at;
        }
    }
    return nullptr;
}

// A text, or a mark that text must not run into (a symbol, the switch, a slider).
struct ShownItem {
    const QQuickItem* item = nullptr;
    QString text;   // empty for a mark
    QRectF painted; // in the panel's coordinates
    bool name = false;
};

bool isMark(const QQuickItem* item) {
    return QString::fromLatin1(item->metaObject()->className())
               .startsWith(QLatin1String("Symbol_")) ||
           item->inherits("QQuickSwitch") || item->inherits("QQuickSlider");
}

class PseudoLocale : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        QCoreApplication::installTranslator(&translator_);
        installTranslator(pseudoCore);
    }
    void TearDown() override {
        installTranslator(nullptr);
        QCoreApplication::removeTranslator(&translator_);
        PanelTest::TearDown();
    }

    // Every text and mark on screen, where it is drawn; fails for a text that is cut off.
    static std::vector<ShownItem> shownItems(QQuickItem* root, const std::string& scene) {
        std::vector<ShownItem> items;
        const QRectF panel(0, 0, root->width(), root->height());
        const auto all =
            itemsUnder(root, [](const QQuickItem* item) { return isText(item) || isMark(item); });
        for (auto* item : all) {
            const bool mark = isMark(item);
            const auto text = mark ? QString() : item->property("text").toString();
            if (!shown(item) || (!mark && text.trimmed().isEmpty())) {
                continue;
            }
            const auto painted = root->mapRectFromItem(
                item, mark ? QRectF(0, 0, item->width(), item->height()) : paintedRect(item));
            const auto* clip = clippingAncestor(item);
            const auto visibleArea =
                clip != nullptr
                    ? root->mapRectFromItem(clip, QRectF(0, 0, clip->width(), clip->height()))
                    : panel;
            // Scrolled out of the list: not on screen.
            if (!visibleArea.intersects(painted)) {
                continue;
            }
            // What a list clips away is not drawn, and cannot run into anything.
            const auto drawn = painted.intersected(visibleArea);
            if (mark) {
                items.push_back({item, {}, drawn, false});
                continue;
            }
            const bool name = QString::fromLatin1(item->metaObject()->className())
                                  .startsWith(QLatin1String("NameText"));
            const auto what = scene + ": \"" + text.toStdString() + "\"";
            if (!name) {
                EXPECT_FALSE(item->property("truncated").toBool()) << what << " is cut short";
                EXPECT_LE(item->property("contentWidth").toReal(), item->width() + 0.5)
                    << what << " is wider than its place";
                EXPECT_LE(item->property("contentHeight").toReal(), item->height() + 0.5)
                    << what << " is taller than its place";
                // A list may scroll a row half out of view; anything else lies in the panel.
                if (clip == nullptr) {
                    EXPECT_TRUE(panel.adjusted(-0.5, -0.5, 0.5, 0.5).contains(painted))
                        << what << " reaches out of the panel: " << painted.left() << ", "
                        << painted.top() << " to " << painted.right() << ", " << painted.bottom();
                }
            }
            items.push_back({item, text, drawn, name});
        }
        return items;
    }

  private:
    // Where a text item draws its text, by its content size and its alignment.
    static QRectF paintedRect(const QQuickItem* item) {
        const auto width = item->property("contentWidth").toReal();
        const auto height = item->property("contentHeight").toReal();
        const auto horizontal = item->property("effectiveHorizontalAlignment").toInt();
        const auto vertical = item->property("verticalAlignment").toInt();
        qreal x = 0;
        if ((horizontal & Qt::AlignRight) != 0) {
            x = item->width() - width;
        } else if ((horizontal & Qt::AlignHCenter) != 0) {
            x = (item->width() - width) / 2;
        }
        qreal y = 0;
        if ((vertical & Qt::AlignBottom) != 0) {
            y = item->height() - height;
        } else if ((vertical & Qt::AlignVCenter) != 0) {
            y = (item->height() - height) / 2;
        }
        return {x, y, width, height};
    }

    PseudoTranslator translator_;
};

TEST_F(PseudoLocale, EveryTextOfEverySceneIsTranslatedWholeAndApart) {
    for (const auto& scene : previewScenes()) {
        const ScenePanel panel(scene);
        ASSERT_EQ(panel.view.status(), QQuickView::Ready) << scene.name;
        auto* root = panel.view.rootObject();

        const auto items = shownItems(root, scene.name);
        for (const auto& text : items) {
            if (!text.name && hasWords(text.text)) {
                EXPECT_TRUE(text.text.startsWith(QLatin1Char('[')) &&
                            text.text.endsWith(QLatin1Char(']')))
                    << scene.name << ": \"" << text.text.toStdString() << "\" was not translated";
            }
        }
        const auto described = [](const ShownItem& shown) {
            return shown.text.isEmpty() ? std::string(shown.item->metaObject()->className())
                                        : "\"" + shown.text.toStdString() + "\"";
        };
        for (std::size_t first = 0; first < items.size(); ++first) {
            for (auto second = first + 1; second < items.size(); ++second) {
                const auto& one = items[first];
                const auto& other = items[second];
                // Text over text, or text over a mark; a mark in a mark is its own business.
                if ((one.text.isEmpty() && other.text.isEmpty()) ||
                    one.item->isAncestorOf(other.item) || other.item->isAncestorOf(one.item)) {
                    continue;
                }
                const auto overlap = one.painted.intersected(other.painted);
                EXPECT_FALSE(overlap.width() > 0.5 && overlap.height() > 0.5)
                    << scene.name << ": " << described(one) << " and " << described(other)
                    << " overlap";
            }
        }
    }
}

} // namespace
} // namespace echomesh::testing
