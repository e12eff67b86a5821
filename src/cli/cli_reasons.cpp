#include "cli_reasons.h"

#include <optional>
#include <vector>

namespace chenglan::cli {
namespace {

// The forms of the library's reasons, each "%s" a name or a number; `words`
// is the index of the "%s" that holds a reason in words of its own (the
// system's, or one of ours looked up in turn), or -1.
struct Form {
  const char* english;
  int words;
};

constexpr Form kForms[] = {
    {"cannot open %s: %s", 1},
    {"cannot read %s: %s", 1},
    {"cannot write %s: %s", 1},
    {"cannot flush %s: %s", 1},
    {"cannot keep %s: %s", 1},
    {"cannot replace %s: %s", 1},
    {"cannot set the mode of %s: %s", 1},
    {"cannot close %s: %s", 1},
    {"cannot flush the folder of %s: %s", 1},
    {"cannot name the new %s: %s", 1},
    {"cannot create a scratch file in %s: %s", 1},
    {"cannot write a scratch file in %s: %s", 1},
    {"cannot read a scratch file in %s: %s", 1},
    {"cannot read standard input: %s", 0},
    {"cannot write standard output: %s", 0},
    {"it is the input %s", -1},
    {"a UTF-16 list of an odd number of bytes (%s)", -1},
    {"%s: a UTF-16 list and a list of bytes cannot be joined", -1},
    {"the inputs and this list exceed the memory budget (%s bytes)", -1},
};

// The values of text read as form, or none. Each value but the first ends
// before the text after it begins, the first takes the rest: a name may hold
// ": ", the system's words do not.
std::optional<std::vector<std::string_view>> ReadAs(std::string_view text, std::string_view form) {
  std::vector<std::string_view> literals;
  for (size_t at = 0;;) {
    const size_t sign = form.find("%s", at);
    literals.push_back(form.substr(at, sign == std::string_view::npos ? sign : sign - at));
    if (sign == std::string_view::npos) break;
    at = sign + 2;
  }
  const std::string_view first = literals.front(), last = literals.back();
  if (literals.size() < 2 || text.size() < first.size() + last.size() || !text.starts_with(first) ||
      !text.ends_with(last)) {
    return std::nullopt;
  }
  std::string_view rest = text.substr(first.size(), text.size() - first.size() - last.size());
  std::vector<std::string_view> values(literals.size() - 1);
  for (size_t i = literals.size() - 2; i > 0; --i) {
    const size_t at = rest.rfind(literals[i]);
    if (at == std::string_view::npos) return std::nullopt;
    values[i] = rest.substr(at + literals[i].size());
    rest = rest.substr(0, at);
  }
  values[0] = rest;
  for (std::string_view value : values) {
    if (value.empty()) return std::nullopt;
  }
  return values;
}

size_t LiteralLength(std::string_view form) {
  size_t signs = 0;
  for (size_t at = form.find("%s"); at != std::string_view::npos; at = form.find("%s", at + 2)) {
    ++signs;
  }
  return form.size() - 2 * signs;
}

}  // namespace

Said ReasonSaid(std::string_view reason, const Translate& translate) {
  if (!translate || reason.empty()) return Theirs(reason);
  // A reason of ours said whole ("it is a directory").
  const std::string whole(reason);
  const std::string said = translate(whole.c_str());
  if (said != whole) return Ours(said);
  // Else the form that fits with the most of its own words.
  const Form* best = nullptr;
  std::vector<std::string_view> values;
  for (const Form& form : kForms) {
    if (best && LiteralLength(form.english) <= LiteralLength(best->english)) continue;
    if (auto read = ReadAs(reason, form.english)) {
      best = &form;
      values = std::move(*read);
    }
  }
  if (!best) return Theirs(reason);
  const std::string text = translate(best->english);
  if (text == best->english) return Theirs(reason);
  Said parts[2];
  for (size_t i = 0; i < values.size() && i < 2; ++i) {
    parts[i] =
        static_cast<int>(i) == best->words ? ReasonSaid(values[i], translate) : Theirs(values[i]);
  }
  return values.size() == 1 ? FilledSaid(text, {parts[0]}) : FilledSaid(text, {parts[0], parts[1]});
}

}  // namespace chenglan::cli
