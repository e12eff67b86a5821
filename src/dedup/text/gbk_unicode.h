// GBK as Windows reads it (code page 936) and Unicode, both ways: each
// double-byte code by its table, generated from glibc's iconv "CP936", the
// codes without a character in the private-use area as Windows puts them, and
// the single byte 0x80 as the euro sign.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace chenglan {

// The character of the code lead trail, 0 when they make none.
char16_t GbkCharacter(unsigned char lead, unsigned char trail);

// The code of c: a byte (ASCII, and 0x80 for the euro sign), or lead << 8 |
// trail; 0 when GBK has no code for it (U+0000 is the byte 0).
uint16_t GbkCode(char32_t c);

// GBK text as UTF-8 (out replaced). Bytes that make no character are left as
// they are; none of them can then begin or continue a UTF-8 character.
void GbkToUtf8(std::string_view gbk, std::string& out);

// UTF-8 text as GBK (out replaced); false when a character has no GBK code.
// A surrogate's three bytes are such a character; other bytes that make no
// character are left as they are, but false where GBK would read them as a
// character (0x80, or a lead before a byte GBK takes as a trail).
bool Utf8ToGbk(std::string_view utf8, std::string& out);

}  // namespace chenglan
