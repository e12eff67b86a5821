/*
 * Brings an other list's key to each side of the inputs. To decides whether a key crosses between
 * GBK and the other side, converting its characters when it does. When it does not cross, only the
 * key's form changes, if the list's form differs from the inputs'. ConvertKeyForm rewrites
 * characters past U+FFFF between four-byte UTF-8 and their two surrogates.
 */
#include "groups/list_key_sides.h"

#include "text/gbk_unicode.h"

namespace chenglan {
namespace {

bool IsLead4(unsigned char c) { return c >= 0xF0 && c <= 0xF4; }
bool IsCont(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

bool SideKeys::To(std::string_view key, FoldEncoding fold, bool gbkSide, std::string_view& to) {
  // A key crosses only when its fold reads characters and the fold's side differs from the one
  // asked for.
  const bool crosses = ReadAsCharacters(fold) && OnGbkSide(fold) != gbkSide;
  const bool sideInForm = sides_.inForm;
  if (!crosses) {
    to = key;
    if (inForm_ != sideInForm) {
      ConvertKeyForm(key, sideInForm, out_);
      // to points into out_, which the next call overwrites, so ForEachSide hands each key on
      // before making the next.
      to = out_;
    }
    return true;
  }
  if (gbkSide) {
    std::string_view utf8 = key;
    if (inForm_) {
      ConvertKeyForm(key, false, scratch_);
      utf8 = scratch_;
    }
    // A character GBK has no code for gives no key on the GBK side.
    if (!Utf8ToGbk(utf8, out_)) return false;
  } else if (sideInForm) {
    GbkToUtf8(key, scratch_);
    ConvertKeyForm(scratch_, true, out_);
  } else {
    GbkToUtf8(key, out_);
  }
  to = out_;
  return true;
}

void ConvertKeyForm(std::string_view key, bool toForm, std::string& out) {
  out.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(key.data());
  const size_t n = key.size();
  for (size_t i = 0; i < n;) {
    // For example, U+1F600 (F0 9F 98 80) becomes ED A0 BD ED B8 80: four bytes grow to six.
    if (toForm && IsLead4(p[i]) && i + 3 < n && IsCont(p[i + 1]) && IsCont(p[i + 2]) &&
        IsCont(p[i + 3])) {
      const uint32_t c = (uint32_t{p[i]} & 0x07) << 18 | (uint32_t{p[i + 1]} & 0x3F) << 12 |
                         (uint32_t{p[i + 2]} & 0x3F) << 6 | (uint32_t{p[i + 3]} & 0x3F);
      // Values below U+10000 or past U+10FFFF are not converted; their bytes are copied one at a
      // time below.
      if (c >= 0x10000 && c <= 0x10FFFF) {
        const uint32_t v = c - 0x10000;
        for (const uint32_t unit : {0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF)}) {
          out.push_back(static_cast<char>(0xE0 | unit >> 12));
          out.push_back(static_cast<char>(0x80 | (unit >> 6 & 0x3F)));
          out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
        i += 4;
        continue;
      }
    }
    // A high surrogate's form (ED A0-AF xx) followed by a low one's (ED B0-BF xx).
    if (!toForm && i + 5 < n && p[i] == 0xED && (p[i + 1] & 0xF0) == 0xA0 && IsCont(p[i + 2]) &&
        p[i + 3] == 0xED && (p[i + 4] & 0xF0) == 0xB0 && IsCont(p[i + 5])) {
      // Each surrogate's ten bits come from the second byte's low nibble and the third's six bits:
      // ED A0 BD ED B8 80 gives 0x3D and 0x200, so U+1F600.
      const uint32_t high = (p[i + 1] & 0x0F) << 6 | (p[i + 2] & 0x3F);
      const uint32_t low = (p[i + 4] & 0x0F) << 6 | (p[i + 5] & 0x3F);
      const uint32_t c = 0x10000 + (high << 10 | low);
      out.push_back(static_cast<char>(0xF0 | c >> 18));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      i += 6;
      continue;
    }
    out.push_back(static_cast<char>(p[i]));
    ++i;
  }
}

}  // namespace chenglan
