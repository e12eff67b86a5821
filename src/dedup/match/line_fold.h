// The key of a line under loose matching: lines are equal when their keys are.
// Folding walks the list's characters, never the bytes inside one (in GBK the
// second byte of a character can be an ASCII letter or a backslash).
#pragma once
#include <string>
#include <string_view>
#include <type_traits>

#include "dedup_choices.h"
#include "text/text_encoding.h"

namespace chenglan {

// How a list's lines are walked as characters. UTF-16 lists are folded in
// their sortable form, which walks as UTF-8 does. MaybeGbk: bytes that are no
// UTF-8 where the code page is not GBK, which a list made on a Chinese Windows
// is: compared byte for byte as Bytes, but case leaves an ASCII letter that
// may be the second byte of a GBK character.
enum class FoldEncoding : uint8_t { Utf8, Gbk, Bytes, MaybeGbk };

// Whether lines folded in fold are read as characters that another
// encoding's lines can meet; bytes compare only as bytes.
inline bool ReadAsCharacters(FoldEncoding fold) {
  return fold == FoldEncoding::Utf8 || fold == FoldEncoding::Gbk;
}

// What FoldLine does to a line: the rules of LineMatching that fold, in an
// encoding. A run's rule comes from its matching through FoldRuleFor alone.
struct FoldRule {
  bool ignoreCase = false;
  bool trim = false;
  bool foldWidth = false;
  FoldEncoding encoding = FoldEncoding::Bytes;
  bool Folds() const { return ignoreCase || trim || foldWidth; }
};

// The fold rule of matching, in encoding.
inline FoldRule FoldRuleFor(const LineMatching& matching,
                            FoldEncoding encoding = FoldEncoding::Bytes) {
  return {matching.ignoreCase, matching.trim, matching.foldWidth, encoding};
}

// Whether a line whose key (under matching's fold rule) is key is dropped as
// empty: --skip-empty, and nothing left of it once folded.
// keyIsEmpty() is asked only under --skip-empty, for keys costly to look at.
template <class KeyIsEmpty>
requires std::is_invocable_r_v<bool, KeyIsEmpty>
inline bool SkippedAsEmpty(const LineMatching& matching, KeyIsEmpty&& keyIsEmpty) {
  return matching.skipEmpty && keyIsEmpty();
}
inline bool SkippedAsEmpty(const LineMatching& matching, std::string_view key) {
  return SkippedAsEmpty(matching, [key] { return key.empty(); });
}

// The key of line under rule, in key (replacing what it held). A rule that
// folds nothing gives the line itself.
void FoldLine(std::string_view line, const FoldRule& rule, std::string& key);

// Whether s is valid UTF-8 but perhaps for a character cut at its very end;
// how many bytes at its end are such a cut character (0 when none).
bool ValidUtf8Prefix(std::string_view s);
size_t CutCharacterAtEnd(std::string_view s);

// The fold of a list under auto that is not UTF-8: GBK where that is the
// system's code page, else bytes that may be GBK.
inline FoldEncoding NotUtf8Fold(bool ansiIsGbk) {
  return ansiIsGbk ? FoldEncoding::Gbk : FoldEncoding::MaybeGbk;
}

// The encoding a list is folded in: named, or under Auto by its mark, else by
// whether sample (its first bytes, possibly cut inside a character at the end)
// is valid UTF-8, else GBK when ansiIsGbk, else MaybeGbk.
FoldEncoding FoldEncodingFor(ListEncoding named, TextEncoding marked, std::string_view sample,
                             bool ansiIsGbk);

}  // namespace chenglan
