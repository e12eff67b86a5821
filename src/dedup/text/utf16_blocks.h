// UTF-16 code units and their sortable form converted many at a time, with the
// processor's vector instructions (x86 with SSSE3, asked when the program
// runs). Where there are none, nothing is converted here and the callers'
// loops of one unit at a time do it all; either way the bytes are the same.
#pragma once
#include <cstddef>

namespace chenglan {

// How far a call went: input bytes taken, output bytes written.
struct BlockSpan {
  size_t read = 0;
  size_t written = 0;
};

// The form of whole code units from the start of bytes (n bytes), eight at a
// time while enough follow; never writes past the form of all n bytes.
BlockSpan DecodeUnitBlocks(const char* bytes, size_t n, bool bigEndian, char* out);

// The packed form (text/packed_units.h) of whole code units from the start of
// bytes (n bytes), eight at a time while enough follow and each eight are
// below 0x80 or ideographs; stores sixteen bytes a block, within the room of
// three bytes a unit.
BlockSpan PackUnitBlocks(const char* bytes, size_t n, bool bigEndian, char* out);

// The bytes of form that whole code units from the start of bytes (n bytes)
// make, eight units at a time while enough follow: written is that size, read
// the bytes counted.
BlockSpan CountFormBlocks(const char* bytes, size_t n, bool bigEndian);

// The units of the characters from the start of form (n bytes, beginning
// where a character begins), in blocks while enough bytes follow; stops
// before any block that is not well formed. out has room for two bytes per
// byte of form.
BlockSpan EncodeFormBlocks(const char* form, size_t n, bool bigEndian, char* out);

}  // namespace chenglan
