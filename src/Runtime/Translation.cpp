/*
 * Looks up a text through the installed translator, or takes the source text without one, and then
 * puts counts and arguments in place of their placeholders.
 */
#include "Runtime/Translation.h"

#include <atomic>
#include <vector>

namespace echomesh {

namespace {

std::atomic<Translator> installed{nullptr};

// The search resumes behind the inserted value, so a value that contains the placeholder is not
// replaced again. The placeholder must not be empty.
void replaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

} // namespace

void installTranslator(Translator translator) {
    installed.store(translator);
}

std::string translated(const char* context, const char* source, const char* disambiguation,
                       int count) {
    // Loaded once, so that the pointer tested is the pointer called.
    const auto translator = installed.load();
    auto text = translator != nullptr ? translator(context, source, disambiguation, count)
                                      : std::string(source);
    // A negative count means there is none. "%n device(s)" becomes "1 device" for 1 and "0
    // devices" for 0.
    if (count >= 0) {
        replaceAll(text, "%n", std::to_string(count));
        replaceAll(text, "(s)", count == 1 ? "" : "s");
    }
    return text;
}

// One pass over the text, so a "%1" inside an argument stays as it is. "%2 of %1" with "a" and "b"
// gives "b of a"; a number without an argument stays in the text.
std::string filledIn(std::string_view text, std::initializer_list<std::string_view> arguments) {
    const std::vector<std::string_view> values(arguments);
    std::string result;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // %1 to %9: one digit is enough for any text here, and keeps "%10" from being ambiguous.
        if (text[at] == '%' && at + 1 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9') {
            const auto index = static_cast<std::size_t>(text[at + 1] - '1');
            if (index < values.size()) {
                result += values[index];
                ++at;
                continue;
            }
        }
        result += text[at];
    }
    return result;
}

} // namespace echomesh
