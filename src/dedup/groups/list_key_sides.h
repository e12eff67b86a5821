// An other list's line key brought to the inputs' characters. Each list is
// folded in its own encoding; an input's line is read on one of two sides:
// GBK, or the rest (UTF-8, UTF-16's form, bytes), which compare byte for
// byte. A key crosses to the side of a group by its characters: GBK's codes
// as Windows code page 936 reads them.
#pragma once
#include <string>
#include <string_view>

#include "match/line_fold.h"

namespace chenglan {

// The sides the inputs' lines are on. A union of UTF-8 and GBK inputs has
// both: each group is read on the side of its written copy's input.
struct InputSides {
  bool inForm = false;  // the inputs are UTF-16, in its sortable form
  bool gbk = false;     // some lines are folded in GBK
  bool other = false;   // some lines are folded otherwise
  bool Both() const { return gbk && other; }
};

// The side of a line folded in fold.
inline bool OnGbkSide(FoldEncoding fold) { return fold == FoldEncoding::Gbk; }

class SideKeys {
 public:
  SideKeys(const InputSides& sides, bool listInForm) : sides_(sides), inForm_(listInForm) {
    if (!sides_.gbk) sides_.other = true;
  }
  // Calls f(gbkSide, key) for each side the inputs have and the key (folded
  // in fold) can be brought to. A key with a character that GBK has no code
  // for matches nothing there; bytes that make no character are left as they
  // are; a key folded as bytes stays its bytes.
  template <class F>
  void ForEachSide(std::string_view key, FoldEncoding fold, F&& f) {
    std::string_view to;
    if (sides_.other && To(key, fold, false, to)) f(false, to);
    if (sides_.gbk && To(key, fold, true, to)) f(true, to);
  }

 private:
  bool To(std::string_view key, FoldEncoding fold, bool gbkSide, std::string_view& to);
  InputSides sides_;
  bool inForm_;
  std::string out_, scratch_;
};

// A key of UTF-8 text in the sortable form of UTF-16 (a character past U+FFFF
// as its two surrogates), or back (toForm false); other bytes as they are.
void ConvertKeyForm(std::string_view key, bool toForm, std::string& out);

}  // namespace chenglan
