#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace echomesh {

// Where the texts a user reads find their words in the user's language. The desktop program
// installs one at start; without one (the core's tests, the probe) the English text stands.
// It answers a text it does not know with the text itself.
using Translator = std::string (*)(const char* context, const char* source,
                                   const char* disambiguation, int count);
void installTranslator(Translator translator);

// `source`, a text of `context` as the translation tools find it in the code, in the user's
// language. With a count, "%n" becomes the count, and an English "(s)" an "s" for any count but
// one, so that a text without a translation still reads right.
std::string translated(const char* context, const char* source,
                       const char* disambiguation = nullptr, int count = -1);

// `text` with %1, %2, … standing for `arguments` in order; a translation may move them.
std::string filledIn(std::string_view text, std::initializer_list<std::string_view> arguments);

} // namespace echomesh

// Marks a text for the translation tools where it is written down, to be translated with
// `translated(context, text)` where it is shown.
#define ECHOMESH_TRANSLATABLE(context, text) text
